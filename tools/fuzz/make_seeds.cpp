// Writes the seed modules of the fuzz target into a folder.
#include <cstdio>
#include <string>

#include "tools/fuzz/seed_modules.h"

// Builds each seed module by number and writes them as seed0.xm to seed23.xm into the given
// folder, which must exist already: the first file that cannot be opened ends the run with 1.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    for (int seed = 0; seed < FuzzSeedCount; seed++) {
        std::vector<uint8_t> bytes = WriteXm(FuzzSeedModule(seed));
        std::string name = std::string(argv[1]) + "/seed" + std::to_string(seed) + ".xm";
        FILE* f = std::fopen(name.c_str(), "wb");
        if (!f) return 1;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return 0;
}

/*
 * Keeps one list of the files a run has created, which ties the three functions together. Creating
 * a file adds an entry, and the closing step either renames every entry or deletes them all. Both
 * ways of ending empty the list, so a later cleanup cannot touch finished files.
 */
#include "tools/recorder/output_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Output {
    std::string path;     // the name it gets at the end
    std::string workPath; // the name it is written under
    bool renamed;
};

std::vector<Output> Outputs;

std::string RandomEnding(std::mt19937& generator) {
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The bounds are inclusive: 63 bytes less 2 gives 61, the index of '9', so the terminating
    // zero is never picked.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof Letters) - 2);
    std::string ending(6, 'x');
    for (char& c : ending)
        c = Letters[pick(generator)];
    return ending;
}

} // namespace

bool CreateWorkFile(const std::string& path, std::string* workPath, std::string* error) {
    std::random_device seed;
    std::mt19937 generator(seed() ^ static_cast<unsigned>(getpid()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = path + "." + RandomEnding(generator) + ".partial";
        // O_EXCL: the name is ours alone, or the attempt fails.
        int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            // Listed only once the file exists, so cleanup never deletes a file that another run
            // owns.
            Outputs.push_back({path, candidate, false});
            *workPath = candidate;
            return true;
        }
        // Only a taken name is worth another try; a missing folder, say, would fail all 100 times.
        if (errno != EEXIST) {
            *error = "cannot create " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    *error = "cannot create " + path + ": no free name for its work file";
    return false;
}

bool GiveOutputsTheirNames(std::string* error) {
    for (Output& output : Outputs) {
        if (output.renamed) continue;
        if (std::rename(output.workPath.c_str(), output.path.c_str()) != 0) {
            *error = "cannot give " + output.path + " its name: " + std::strerror(errno);
            RemoveWorkFiles();
            return false;
        }
        // Tells RemoveWorkFiles which of the two names the file has now, should a later rename
        // fail.
        output.renamed = true;
    }
    Outputs.clear();
    return true;
}

void RemoveWorkFiles() {
    for (const Output& output : Outputs)
        std::remove((output.renamed ? output.path : output.workPath).c_str());
    Outputs.clear();
}

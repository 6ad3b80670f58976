// libFuzzer target over the module loader and the mixing of a loaded module.
// Built only by tools/fuzz/run.sh, with clang.
#include "tools/fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunFuzzInput(data, size);
    return 0;
}

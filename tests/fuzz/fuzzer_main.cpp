// A libFuzzer program around one harness, named by RETRACE_HARNESS.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const retrace::fuzz::Harness* const harness =
        retrace::fuzz::find_harness(RETRACE_HARNESS);
    harness->run({data, size});
    return 0;
}

// Every committed input of every fuzz harness, replayed in the ordinary builds: the seed
// corpus, and the findings of earlier fuzzing, minimised, so that a fault once found stays
// fixed without the fuzz preset (and under the sanitizers in build-sanitize/).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fuzz/harnesses.h"

namespace retrace::fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Replay : public ::testing::TestWithParam<Harness> {};

TEST_P(Replay, EveryCommittedInputRunsCleanly) {
    const fs::path folder = fs::path(RETRACE_FUZZ_DIR) / GetParam().name;
    size_t inputs = 0;
    for (const char* kind : {"corpus", "findings"}) {
        if (!fs::is_directory(folder / kind)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder / kind)) {
            SCOPED_TRACE(entry.path().string());
            GetParam().run(bytes_of(entry.path()));
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 0u) << "no seed corpus in " << folder;
    EXPECT_TRUE(fs::is_regular_file(folder / (std::string(GetParam().name) + ".dict")));
}

std::string harness_name(const ::testing::TestParamInfo<Harness>& test) {
    return std::string(test.param.name);
}

INSTANTIATE_TEST_SUITE_P(EveryHarness, Replay, ::testing::ValuesIn(harnesses()), harness_name);

}  // namespace
}  // namespace retrace::fuzz

// Each golden run played afresh and its trace compared with the one kept beside this
// file, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "golden_runs.h"
#include "tests/case_name.h"
#include "trace_difference.h"

namespace retrace::golden {

// Test names carry the run's name, not its bytes.
void PrintTo(const GoldenRun& run, std::ostream* out) { *out << run.name; }

namespace {

namespace fs = std::filesystem;

class GoldenTrace : public testing::TestWithParam<GoldenRun> {};

TEST_P(GoldenTrace, IsWhatAFreshRunWrites) {
    const GoldenRun& run = GetParam();
    const fs::path golden_path = fs::path(RETRACE_GOLDEN_DIR) / (run.name + ".jsonl");
    const fs::path work = fs::path(RETRACE_GOLDEN_WORK_DIR) / run.name;
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path fresh_path = work / "trace.jsonl";

    std::ostringstream err;
    ASSERT_TRUE(write_trace(run, work, fresh_path, err)) << err.str();
    std::ifstream golden(golden_path, std::ios::binary);
    ASSERT_TRUE(golden) << "no golden trace " << golden_path << ": ./dev.sh golden writes it";
    std::ifstream fresh(fresh_path, std::ios::binary);
    ASSERT_TRUE(fresh) << "no trace from " << command_lines(run);

    if (const auto difference = first_difference(golden, fresh)) {
        ADD_FAILURE() << *difference << "\n  `" << command_lines(run) << "` against "
                      << golden_path.string()
                      << "; ./dev.sh golden writes it anew if the change is meant";
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, GoldenTrace, testing::ValuesIn(golden_runs()),
                         testing_support::CaseName());

}  // namespace
}  // namespace retrace::golden

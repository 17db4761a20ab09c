// A headless run of the stored image in a folder of its own, with what it said kept.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "host/run/headless_run.h"
#include "host/run/run_options.h"
#include "tests/scratch_folder.h"

namespace retrace::host {

class HeadlessFixture : public testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::scratch_folder(testing_support::current_test_label());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // The stored run, ended by Space at the first pass that polls for it.
    static RunOptions space_run() {
        RunOptions options;
        options.headless = true;
        options.presses.push_back(*parse_key_press("space@pass:400"));
        options.font_path = RETRACE_DEFAULT_FONT;
        return options;
    }

    int run(const RunOptions& options) {
        std::ostringstream out, err;
        const int code = run_headless(options, out, err);
        out_ = out.str();
        err_ = err.str();
        return code;
    }

    std::filesystem::path dir_;
    std::string out_, err_;
};

}  // namespace retrace::host

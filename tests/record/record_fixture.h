// A folder of its own for each test, the record command run in the test's process, and
// the run's trace read back.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/plugin/study_commands.h"
#include "tests/scratch_folder.h"

namespace retrace::record_test {

namespace fs = std::filesystem;

class RecordFixture : public testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::scratch_folder("record-" + testing_support::current_test_label());
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // `retrace <command> args...`; out_ and err_ keep what it said.
    int command(const std::string& name, const std::vector<std::string>& args) {
        std::vector<const char*> argv{name.c_str()};
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        std::ostringstream out, err;
        const int argc = static_cast<int>(argv.size());
        int code = 0;
        if (name == "record") code = host::run_record_command(argc, argv.data(), out, err);
        if (name == "storyboard") code = host::run_storyboard_command(argc, argv.data(), out, err);
        if (name == "timeline") code = host::run_timeline_command(argc, argv.data(), out, err);
        out_ = out.str();
        err_ = err.str();
        return code;
    }
    int record(const std::vector<std::string>& args) { return command("record", args); }

    // The files in the test's folder, by name.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    std::string out_, err_;
};

// The trace's lines.
inline std::vector<nlohmann::json> read_trace(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// The refresh that pass `number` ended with: the one whose palette it uploaded.
inline std::optional<uint64_t> pass_refresh(const std::vector<nlohmann::json>& trace,
                                            uint64_t number) {
    for (const nlohmann::json& line : trace) {
        if (line.contains("pass") && line["pass"] == number) return line["refresh"];
    }
    return std::nullopt;
}

inline std::optional<nlohmann::json> event(const std::vector<nlohmann::json>& trace,
                                           const std::string& name) {
    for (const nlohmann::json& line : trace) {
        if (line.value("event", "") == name) return line;
    }
    return std::nullopt;
}

}  // namespace retrace::record_test

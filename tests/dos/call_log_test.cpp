// The test build's stand-in sound driver, run in DOSBox by CALLLOG.COM
// (call_log_check.asm): every call comes back as it went in (or the program ends
// early and writes nothing), and the log holds the calls in order, each as the caller
// made it, runs of one call counted up to FFFFh, and counts the calls it had no room
// for instead of dropping them unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "call_log.h"

namespace retrace::dos_test {
namespace {

constexpr int kToolMissing = 77;  // run_in_dosbox.sh: DOSBox, Xvfb or xdotool absent
constexpr uint16_t kFramebufferSegment = 0xA000;
constexpr uint32_t kLongRun = 70000;
constexpr uint16_t kLostAtTheEnd = 3;

TEST(DosboxCallLog, KeepsCallsInOrderAndCountsTheCallsItCannotHold) {
    if (std::string(RETRACE_CALL_LOG_CHECK).empty()) {
        GTEST_SKIP() << "CALLLOG.COM was not built: nasm missing";
    }
    const auto work = std::filesystem::path(RETRACE_DOSBOX_WORK_DIR) / "CallLog";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work / "c");
    const std::string command = std::string(RETRACE_DOSBOX_SCRIPT) + " --no-keys '" +
                                RETRACE_CALL_LOG_CHECK + "' '" + (work / "c").string() + "'";
    const int status = std::system(command.c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == kToolMissing) GTEST_SKIP() << "DOSBox, Xvfb or xdotool is not installed";
    ASSERT_EQ(code, 0) << "see " << (work / "dosbox.log");

    std::ifstream in(work / "c" / "DRIVER.BIN", std::ios::binary);
    ASSERT_TRUE(in) << "CALLLOG.COM wrote no DRIVER.BIN: a call came back changed, or DOS "
                       "refused the file";
    const std::vector<uint8_t> place{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    const CallLog log = read_call_log(place);
    ASSERT_FALSE(log.entries.empty());

    // The program's own segment, DS in every call.
    const uint16_t program = log.entries[0].ds;
    const LoggedCall first{0x0000, 0x0701, 0x0220, 0x3E80, program, kFramebufferSegment, 0, 0, 1};
    std::vector<LoggedCall> expected{first};
    LoggedCall call = first;
    call.flags = kDirectionFlag;
    expected.push_back(call);
    call.flags = 0;
    call.es = program;
    expected.push_back(call);
    call.es = kFramebufferSegment;
    call.driver_word = 0x1234;
    expected.push_back(call);
    call = LoggedCall{4, 0, 0, 0, program, kFramebufferSegment, 0, 0x1234, 0xFFFF};
    expected.push_back(call);
    call.count = kLongRun - 0xFFFF;
    expected.push_back(call);
    call.count = 1;
    for (uint16_t n = 0; expected.size() < log.capacity; ++n) {
        call.ax = static_cast<uint16_t>(0x1000 + n);
        expected.push_back(call);
    }

    EXPECT_EQ(log.entries.size(), expected.size()) << "entries, of room for " << log.capacity;
    const auto differs =
        std::mismatch(log.entries.begin(), log.entries.end(), expected.begin(), expected.end());
    if (differs.first != log.entries.end() && differs.second != expected.end()) {
        EXPECT_EQ(*differs.first, *differs.second)
            << "entry " << differs.first - log.entries.begin() << " differs first";
    }
    EXPECT_EQ(log.lost, kLostAtTheEnd);
}

}  // namespace
}  // namespace retrace::dos_test

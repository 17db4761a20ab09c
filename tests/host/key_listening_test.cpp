// Scripted keys judged against when the intro listened for them.
#include "host/run/key_listening.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace retrace::host {
namespace {

// A run with the sound menu answered at 0.5 s, a pass every 1/70 s from power-on, Space
// polled from pass 399 to 421 and again at the exit screen, ended at 12 s after 600 passes.
Listening listened() {
    Listening listening;
    listening.menu_answered_seconds = 0.5;
    listening.space = {{5.7, 6.0, 399, 421}, {9.0, 11.0, 0, 0}};
    listening.passes = 600;
    for (uint64_t pass = 1; pass <= 600; ++pass)
        listening.pass_begin_seconds[pass] = (pass - 1) / 70.0;
    listening.end_seconds = 12;
    return listening;
}

// Each row sets either press or hold and leaves the other null, so a line can come from one key
// alone.
struct KeyCase {
    const char* press;  // or nullptr
    const char* hold;   // or nullptr
    const char* said;   // nullptr: heard, no line
};

class UnheardKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(UnheardKeys, OneLineForAKeyNothingListenedFor) {
    const KeyCase& c = GetParam();
    std::vector<KeyPress> presses;
    std::vector<KeyHold> holds;
    if (c.press != nullptr) presses.push_back(*parse_key_press(c.press));
    if (c.hold != nullptr) holds.push_back(*parse_key_hold(c.hold));
    const std::vector<std::string> lines = unheard_keys(presses, holds, listened());
    // The streamed front() is evaluated only when the check fails, which is when there is a line
    // to read.
    if (c.said == nullptr) {
        EXPECT_TRUE(lines.empty()) << lines.front();
        return;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front(), c.said);
}

// The quiet rows probe the edges: 5.65 s is 0.05 s before the window opens and still counts, a
// hold from 1 s counts because it reaches 5.7 s, and a key at exactly 0.5 s still belongs to the
// menu. An unheard hold is reported at its start, 6.50 s for 6.5-8.
INSTANTIATE_TEST_SUITE_P(
    Table, UnheardKeys,
    testing::Values(
        KeyCase{"space@pass:420", nullptr, nullptr}, KeyCase{"space@5.65", nullptr, nullptr},
        KeyCase{"space@10", nullptr, nullptr}, KeyCase{nullptr, "space@1-5.7", nullptr},
        KeyCase{"1@0.2", nullptr, nullptr}, KeyCase{"4@0.5", nullptr, nullptr},
        KeyCase{"space@pass:300", nullptr,
                "--press space@pass:300 came at 4.27 s (pass 300), when the intro was not "
                "listening for Space; it listened from 5.70 s (pass 399) to 6.00 s (pass 421) and "
                "from 9.00 s at the exit screen to 11.00 s"},
        KeyCase{nullptr, "space@6.5-8",
                "--hold space@6.5-8 came at 6.50 s, when the intro was not listening for Space; "
                "it listened from 5.70 s (pass 399) to 6.00 s (pass 421) and from 9.00 s at the "
                "exit screen to 11.00 s"},
        KeyCase{"a@0.3", nullptr, nullptr},
        KeyCase{"2@0.75", nullptr,
                "--press 2@0.75 came at 0.75 s, after the sound menu had been answered at 0.50 s; "
                "from then on the intro acts only on Space"},
        KeyCase{nullptr, "enter@3-4",
                "--hold enter@3-4 came at 3.00 s, after the sound menu had been answered at "
                "0.50 s; from then on the intro acts only on Space"},
        KeyCase{"space@30", nullptr,
                "--press space@30 never came: the run ended at 12.00 s, before 30.00 s"},
        KeyCase{"space@pass:700", nullptr,
                "--press space@pass:700 never came: the run ended at 12.00 s after 600 passes"}));

// With no menu time and no Space window set, the reason depends on the key: 1, a and Space each
// get their own wording. The lines follow the order of the presses.
TEST(UnheardKeysIn, ARunWithoutMenuOrSpacePoll) {
    Listening listening;
    listening.end_seconds = 3;
    const std::vector<std::string> lines =
        unheard_keys({*parse_key_press("1@0.5"), *parse_key_press("a@0.5"),
                      *parse_key_press("space@1"), *parse_key_press("space@9")},
                     {}, listening);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "--press 1@0.5 came at 0.50 s, but the intro showed no sound menu to "
                         "answer (the image offers no sound; --sound offers it)",
                         "--press a@0.5 came at 0.50 s, but the intro acts on no key but "
                         "Space in this run",
                         "--press space@1 came at 1.00 s, but the intro never listened for Space "
                         "in this run",
                         "--press space@9 never came: the run ended at 3.00 s, before 9.00 s"}));
    // A run the host cut short says nothing of the keys it never came to.
    listening.cut_short = true;
    // Only space@1 falls within the 3 s, so two presses now give one line.
    EXPECT_EQ(
        unheard_keys({*parse_key_press("space@1"), *parse_key_press("space@9")}, {}, listening),
        (std::vector<std::string>{"--press space@1 came at 1.00 s, and the intro had not "
                                  "listened for Space when the run was stopped"}));
}

}  // namespace
}  // namespace retrace::host

#include "trace_difference.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace retrace::golden {
namespace {

const std::string kMode = R"({"event":"video_mode","mode":19,"time":0.0,"refresh":0})";
const std::string kPass1 = R"({"pass":1,"refresh":2,"steps":["sound_poll"],"fb":10,"time":0.5})";
const std::string kPass2 = R"({"pass":2,"refresh":3,"steps":["sound_poll"],"fb":11,"time":0.6})";
const std::string kHold = R"({"event":"exit_hold","time":8.5,"refresh":613})";

std::optional<std::string> difference(const std::string& golden, const std::string& fresh) {
    std::istringstream g(golden), f(fresh);
    return first_difference(g, f);
}

TEST(TraceDifference, NoneBetweenIdenticalTraces) {
    const std::string trace = kMode + "\n" + kPass1 + "\n" + kPass2 + "\n" + kHold + "\n";
    EXPECT_EQ(difference(trace, trace), std::nullopt);
    EXPECT_EQ(difference("", ""), std::nullopt);
}

TEST(TraceDifference, NamesThePassOrEventTheFieldAndBothValues) {
    const std::string golden = kMode + "\n" + kPass1 + "\n" + kPass2 + "\n" + kHold + "\n";
    const struct {
        const char* what;
        std::string fresh;
        std::string said;
    } cases[] = {
        {"a pass's field",
         kMode + "\n" + kPass1 + "\n" +
             R"({"pass":2,"refresh":3,"steps":["sound_poll"],"fb":12,"time":0.6})",
         "pass 2 (line 3): fb is 11 in the golden trace, 12 in this run"},
        {"the first of two fields",
         kMode + "\n" + R"({"pass":1,"refresh":2,"steps":["space_poll"],"fb":9,"time":0.5})",
         R"(pass 1 (line 2): steps is ["sound_poll"] in the golden trace, ["space_poll"] in this run)"},
        {"an event's field",
         kMode + "\n" + kPass1 + "\n" + kPass2 + "\n" +
             R"({"event":"exit_hold","time":8.5,"refresh":614})",
         "event exit_hold after pass 2 (line 4): refresh is 613 in the golden trace, 614 in this "
         "run"},
        {"an event before the first pass",
         R"({"event":"video_mode","mode":3,"time":0.0,"refresh":0})",
         "event video_mode before pass 1 (line 1): mode is 19 in the golden trace, 3 in this run"},
        {"a number written differently",
         kMode + "\n" +
             R"({"pass":1,"refresh":2,"steps":["sound_poll"],"fb":10,"time":0.50000001})",
         "pass 1 (line 2): time is 0.5 in the golden trace, 0.50000001 in this run"},
        {"a field gone",
         kMode + "\n" + R"({"pass":1,"refresh":2,"steps":["sound_poll"],"time":0.5})",
         "pass 1 (line 2): fb is 10 in the golden trace, missing in this run"},
        {"a field added",
         kMode + "\n" + R"({"pass":1,"refresh":2,"steps":["sound_poll"],"fb":10,"time":0.5,"x":1})",
         "pass 1 (line 2): x is missing in the golden trace, 1 in this run"},
        {"an event where a pass was", kMode + "\n" + kPass1 + "\n" + kHold,
         "the golden trace has pass 2 (line 3) where this run has event exit_hold after pass 1"},
        {"one event where another was", R"({"event":"vector","vector":9,"time":0.0,"refresh":0})",
         "the golden trace has event video_mode before pass 1 (line 1) where this run has event "
         "vector "
         "before pass 1"},
        {"a run that ends early", kMode + "\n" + kPass1 + "\n",
         "this run's trace ends (line 3) where the golden trace goes on with pass 2"},
        {"a run that goes on", golden + kPass2 + "\n",
         "the golden trace ends (line 5) where this run goes on with pass 2"},
        {"a broken line", kMode + "\n" + R"({"pass":1,"refresh")",
         R"(the golden trace has pass 1 (line 2) where this run has a line that is not a JSON object ('{"pass":1,"refresh"'))"},
        {"the same fields in another order",
         kMode + "\n" + R"({"refresh":2,"pass":1,"steps":["sound_poll"],"fb":10,"time":0.5})",
         "pass 1 (line 2): the same fields and values, in another order or spacing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(difference(golden, c.fresh), c.said) << c.what;
    }
}

}  // namespace
}  // namespace retrace::golden

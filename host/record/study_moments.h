// The run's named moments, chosen from its survey: the first refresh, reveal steps at
// even intervals, the fade-in and the reveal complete, the pass in which Space is seen,
// fade-out steps, the exit screen scrolling in and held, the cleared screen. The
// storyboard shows them; the timeline marks them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/record/run_survey.h"

namespace retrace::host::record {

struct StudyMoment {
    std::string what;              // "fade-in complete"
    uint64_t refresh = 0;          // the refresh whose picture shows it
    pc::Time time = 0;             // when it happened
    std::optional<uint64_t> pass;  // the pass it happened in, if any
};

// In the order of the run; moments of one refresh share it, their names joined.
std::vector<StudyMoment> study_moments(const RunSurvey& survey);

// "pass 420, 6.02 s" or "refresh 613, 8.75 s".
std::string when_label(const StudyMoment& moment);

}  // namespace retrace::host::record

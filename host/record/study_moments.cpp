#include "host/record/study_moments.h"

#include <algorithm>
#include <cstdio>

#include "model/flags.h"

namespace retrace::host::record {

constexpr int kRevealSteps = 4;
constexpr int kFadeOutSteps = 3;

namespace {

bool ran(const SurveyedPass& pass, uint8_t bit) { return (pass.record.snapshot & bit) != 0; }
bool cleared(const SurveyedPass& pass, uint8_t bit) {
    return (pass.record.snapshot & bit) != 0 && (pass.record.flags & bit) == 0;
}
bool set(const SurveyedPass& pass, uint8_t bit) {
    return (pass.record.snapshot & bit) == 0 && (pass.record.flags & bit) != 0;
}

StudyMoment at_pass(const SurveyedPass& pass, std::string what) {
    return {std::move(what), pass.record.refresh, pass.time, pass.record.number};
}

// `count` of the passes that ran a step, at even intervals through them.
void steps_of(const RunSurvey& survey, uint8_t bit, int count, const std::string& name,
              std::vector<StudyMoment>& moments) {
    std::vector<const SurveyedPass*> passes;
    for (const SurveyedPass& pass : survey.passes) {
        if (ran(pass, bit)) passes.push_back(&pass);
    }
    if (passes.empty()) return;
    for (int k = 1; k <= count; ++k) {
        const size_t index =
            passes.size() * static_cast<size_t>(k) / static_cast<size_t>(count + 1);
        moments.push_back(at_pass(*passes[index], name + " " + std::to_string(index + 1) + " of " +
                                                      std::to_string(passes.size())));
    }
}

template <typename Test>
void first_pass(const RunSurvey& survey, Test test, const std::string& what,
                std::vector<StudyMoment>& moments) {
    const auto found = std::find_if(survey.passes.begin(), survey.passes.end(), test);
    if (found != survey.passes.end()) moments.push_back(at_pass(*found, what));
}

}  // namespace

std::vector<StudyMoment> study_moments(const RunSurvey& survey) {
    std::vector<StudyMoment> moments;
    if (!survey.refresh_ends.empty()) moments.push_back({"first refresh", 0, 0, std::nullopt});
    steps_of(survey, PICTURE_REVEAL, kRevealSteps, "reveal step", moments);
    first_pass(
        survey, [](const SurveyedPass& p) { return cleared(p, FADE_IN); }, "fade-in complete",
        moments);
    first_pass(
        survey, [](const SurveyedPass& p) { return cleared(p, PICTURE_REVEAL); }, "reveal complete",
        moments);
    first_pass(
        survey, [](const SurveyedPass& p) { return set(p, FADE_OUT); }, "Space seen", moments);
    steps_of(survey, FADE_OUT, kFadeOutSteps, "fade-out step", moments);

    // The exit screen: from the return to text mode to the hold, scrolling in when the
    // Preset Row Scan moves meanwhile.
    std::optional<SurveyedEvent> text_mode;
    bool scrolled = false;
    for (const SurveyedEvent& seen : survey.events) {
        if (seen.event.kind == pc::MachineEvent::Kind::video_mode && seen.event.value == 0x03)
            text_mode = seen;
        if (seen.event.kind == pc::MachineEvent::Kind::preset_row_scan && text_mode &&
            (!survey.exit_hold || seen.time < survey.exit_hold->time)) {
            scrolled = true;
        }
    }
    if (survey.exit_hold) {
        if (text_mode && scrolled && survey.exit_hold->refresh > text_mode->refresh) {
            const uint64_t middle = (text_mode->refresh + survey.exit_hold->refresh) / 2;
            moments.push_back(
                {"exit screen scrolling in", middle, survey.refresh_start(middle), std::nullopt});
        }
        moments.push_back(
            {"exit screen held", survey.exit_hold->refresh, survey.exit_hold->time, std::nullopt});
    }
    if (survey.exit)
        moments.push_back(
            {"screen cleared", survey.exit->refresh, survey.exit->time, std::nullopt});

    std::stable_sort(
        moments.begin(), moments.end(),
        [](const StudyMoment& a, const StudyMoment& b) { return a.refresh < b.refresh; });
    std::vector<StudyMoment> joined;
    for (StudyMoment& moment : moments) {
        if (!joined.empty() && joined.back().refresh == moment.refresh) {
            joined.back().what += ", " + moment.what;
        } else {
            joined.push_back(std::move(moment));
        }
    }
    return joined;
}

std::string when_label(const StudyMoment& moment) {
    char text[64];
    if (moment.pass) {
        std::snprintf(text, sizeof text, "pass %llu, %.2f s",
                      static_cast<unsigned long long>(*moment.pass), pc::to_seconds(moment.time));
    } else {
        std::snprintf(text, sizeof text, "refresh %llu, %.2f s",
                      static_cast<unsigned long long>(moment.refresh), pc::to_seconds(moment.time));
    }
    return text;
}

}  // namespace retrace::host::record

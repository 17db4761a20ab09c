// retrace timeline: the run pass by pass on one time axis, as SVG: a lane per
// EffectFlags bit showing the passes whose step ran, with a mark where a step set or
// cleared its bit; the palette's brightness; the passes that changed the framebuffer;
// the sound driver's calls and the timer's interrupts; the exit screen; and the
// storyboard's moments. Every mark says what it is when pointed at (an SVG title).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>

#include "host/record/interruption.h"
#include "host/record/run_survey.h"
#include "host/record/study_moments.h"
#include "host/record/study_options.h"
#include "host/record/study_output.h"
#include "host/run/refusal.h"
#include "host/trace/trace_writer.h"
#include "output/output_file.h"

namespace retrace::host::record {
namespace {

constexpr double kPlotWidth = 1600;
constexpr double kLeft = 170, kRight = 30, kTop = 70;
constexpr double kLaneHeight = 22, kLaneGap = 6;
constexpr double kCurveHeight = 90;
constexpr int kBits = 8;

const char* const kBitColours[kBits] = {"#4e79a7", "#f28e2b", "#e15759", "#76b7b2",
                                        "#59a14f", "#edc948", "#b07aa1", "#9c755f"};

const char* const kDriverFunctions[] = {"init", "start", "stop", "mode", "poll", "prepare"};

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

class Plot {
public:
    Plot(double end_seconds) : end_(std::max(end_seconds, 1e-3)) {}
    double x(double seconds) const { return kLeft + seconds / end_ * kPlotWidth; }
    double x(pc::Time time) const { return x(pc::to_seconds(time)); }

private:
    double end_;
};

void lane_label(std::ostream& svg, double y, const std::string& text) {
    svg << "<text x=\"" << kLeft - 8 << "\" y=\"" << y + kLaneHeight * 0.7
        << "\" text-anchor=\"end\" class=\"lane\">" << text << "</text>\n";
}

void tick(std::ostream& svg, double x, double y, double height, const char* colour,
          const std::string& title) {
    svg << "<rect x=\"" << x - 0.5 << "\" y=\"" << y << "\" width=\"1\" height=\"" << height
        << "\" fill=\"" << colour << "\"><title>" << title << "</title></rect>\n";
}

// The lanes of the steps: each run of passes whose snapshot had the bit, with a mark
// where a step set or cleared it. Returns the y below them.
double draw_step_lanes(std::ostream& svg, const Plot& plot, const RunSurvey& survey, double y) {
    for (int bit = 0; bit < kBits; ++bit) {
        const auto mask = static_cast<uint8_t>(1u << bit);
        const std::string name(step_name(static_cast<uint8_t>(bit)));
        lane_label(svg, y, name);
        svg << "<g class=\"steps\" data-bit=\"" << bit << "\">\n";
        for (size_t i = 0; i < survey.passes.size();) {
            if (!(survey.passes[i].record.snapshot & mask)) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j + 1 < survey.passes.size() && (survey.passes[j + 1].record.snapshot & mask))
                ++j;
            const double x0 = plot.x(survey.passes[i].begin), x1 = plot.x(survey.passes[j].time);
            svg << "<rect x=\"" << x0 << "\" y=\"" << y + 3 << "\" width=\""
                << std::max(1.0, x1 - x0) << "\" height=\"" << kLaneHeight - 6 << "\" fill=\""
                << kBitColours[bit] << "\"><title>" << name << " in passes "
                << survey.passes[i].record.number << " to " << survey.passes[j].record.number
                << "</title></rect>\n";
            i = j + 1;
        }
        for (const SurveyedPass& pass : survey.passes) {
            const bool was = pass.record.snapshot & mask, is = pass.record.flags & mask;
            if (was == is) continue;
            const double x = plot.x(pass.time);
            svg << "<path d=\"M" << x - 4 << " " << y << " L" << x + 4 << " " << y << " L" << x
                << " " << y + 7 << " Z\" fill=\"#000\" class=\"" << (is ? "set" : "cleared")
                << "\"><title>bit " << bit << " (" << name << ") " << (is ? "set" : "cleared")
                << " in pass " << pass.record.number << " at "
                << seconds_text(pc::to_seconds(pass.time)) << "</title></path>\n";
        }
        svg << "</g>\n";
        y += kLaneHeight + kLaneGap;
    }
    return y;
}

// The palette's brightness: the mean six-bit level of the DAC each pass uploaded.
double draw_brightness(std::ostream& svg, const Plot& plot, const RunSurvey& survey, double y) {
    lane_label(svg, y + kCurveHeight / 2 - kLaneHeight / 2, "palette brightness");
    svg << "<polyline class=\"brightness\" fill=\"none\" stroke=\"#e15759\" stroke-width=\"1.5\" "
           "points=\"";
    for (const SurveyedPass& pass : survey.passes)
        svg << plot.x(pass.time) << "," << y + kCurveHeight * (1 - pass.dac_level / 63) << " ";
    svg << "\"><title>mean DAC level, 0 to 63</title></polyline>\n";
    svg << "<rect x=\"" << kLeft << "\" y=\"" << y << "\" width=\"" << kPlotWidth << "\" height=\""
        << kCurveHeight << "\" fill=\"none\" stroke=\"#ccc\"/>\n";
    y += kCurveHeight + kLaneGap;
    return y;
}

double draw_framebuffer_lane(std::ostream& svg, const Plot& plot, const RunSurvey& survey,
                             double y) {
    lane_label(svg, y, "framebuffer changed");
    svg << "<g class=\"framebuffer\">\n";
    for (const SurveyedPass& pass : survey.passes) {
        if (pass.framebuffer_changed)
            tick(svg, plot.x(pass.time), y + 3, kLaneHeight - 6, "#555",
                 "pass " + std::to_string(pass.record.number) + " changed the framebuffer");
    }
    svg << "</g>\n";
    y += kLaneHeight + kLaneGap;
    return y;
}

double draw_sound_lane(std::ostream& svg, const Plot& plot, const RunSurvey& survey, double y) {
    lane_label(svg, y, "sound driver calls");
    svg << "<g class=\"sound\">\n";
    for (const SurveyedEvent& seen : survey.events) {
        if (seen.event.kind != pc::MachineEvent::Kind::sound_call) continue;
        const uint16_t function = seen.event.registers.ax;
        const std::string name =
            function < std::size(kDriverFunctions) ? kDriverFunctions[function] : "other";
        tick(svg, plot.x(seen.time), y + 3, kLaneHeight - 6, function == 4 ? "#59a14f" : "#000",
             "function " + std::to_string(function) + " (" + name + ") at " +
                 seconds_text(pc::to_seconds(seen.time)));
    }
    svg << "</g>\n";
    y += kLaneHeight + kLaneGap;
    return y;
}

double draw_timer_lane(std::ostream& svg, const Plot& plot, const RunSurvey& survey, double y) {
    lane_label(svg, y, "timer interrupts");
    svg << "<g class=\"timer\">\n";
    for (const SurveyedEvent& seen : survey.events) {
        if (seen.event.kind != pc::MachineEvent::Kind::timer) continue;
        tick(svg, plot.x(seen.time), y + 3, kLaneHeight - 6, "#4e79a7",
             "channel 0 count " + std::to_string(seen.event.count) + " at " +
                 seconds_text(pc::to_seconds(seen.time)));
    }
    svg << "</g>\n";
    y += kLaneHeight + kLaneGap;
    return y;
}

// The exit screen: from the return to text mode, scrolling in, to the hold and the end.
double draw_exit_lane(std::ostream& svg, const Plot& plot, const RunSurvey& survey, double y) {
    lane_label(svg, y, "exit screen");
    std::optional<pc::Time> text_mode;
    for (const SurveyedEvent& seen : survey.events) {
        if (seen.event.kind == pc::MachineEvent::Kind::video_mode && seen.event.value == 0x03)
            text_mode = seen.time;
    }
    if (text_mode && survey.exit_hold && survey.exit_hold->time > *text_mode) {
        svg << "<rect class=\"scroll-in\" x=\"" << plot.x(*text_mode) << "\" y=\"" << y + 3
            << "\" width=\"" << std::max(1.0, plot.x(survey.exit_hold->time) - plot.x(*text_mode))
            << "\" height=\"" << kLaneHeight - 6 << "\" fill=\"#76b7b2\"><title>scroll-in from "
            << seconds_text(pc::to_seconds(*text_mode)) << "</title></rect>\n";
    }
    if (survey.exit_hold) {
        const pc::Time hold_end = survey.exit ? survey.exit->time : survey.end;
        svg << "<rect class=\"hold\" x=\"" << plot.x(survey.exit_hold->time) << "\" y=\"" << y + 3
            << "\" width=\"" << std::max(1.0, plot.x(hold_end) - plot.x(survey.exit_hold->time))
            << "\" height=\"" << kLaneHeight - 6 << "\" fill=\"#edc948\"><title>held from "
            << seconds_text(pc::to_seconds(survey.exit_hold->time)) << " to "
            << seconds_text(pc::to_seconds(hold_end)) << "</title></rect>\n";
    }
    y += kLaneHeight + kLaneGap;
    return y;
}

// The storyboard's moments across every lane, their labels above them.
void draw_moments(std::ostream& svg, const Plot& plot, const std::vector<StudyMoment>& moments,
                  double lanes_bottom) {
    svg << "<g class=\"moments\">\n";
    for (size_t i = 0; i < moments.size(); ++i) {
        const double x = plot.x(moments[i].time);
        const double label_y = kTop - 8 - static_cast<double>(i % 3) * 16;
        // Near the right edge a label reads leftwards from its line.
        const bool right_side = x > kLeft + kPlotWidth * 0.85;
        svg << "<line x1=\"" << x << "\" y1=\"" << label_y + 4 << "\" x2=\"" << x << "\" y2=\""
            << lanes_bottom << "\" stroke=\"#333\" stroke-dasharray=\"3,3\"/>"
            << "<text x=\"" << (right_side ? x - 3 : x + 3) << "\" y=\"" << label_y
            << "\" class=\"moment\"" << (right_side ? " text-anchor=\"end\"" : "") << ">"
            << moments[i].what << "<title>" << when_label(moments[i]) << "</title></text>\n";
    }
    svg << "</g>\n";
}

// The time axis, a tick a second.
std::string axis_of(const Plot& plot, const RunSurvey& survey, double lanes_top,
                    double lanes_bottom) {
    std::ostringstream axis;
    axis << "<g class=\"axis\">\n";
    for (int second = 0; second <= static_cast<int>(pc::to_seconds(survey.end)); ++second) {
        const double x = plot.x(static_cast<double>(second));
        axis << "<line x1=\"" << x << "\" y1=\"" << lanes_top << "\" x2=\"" << x << "\" y2=\""
             << lanes_bottom << "\" stroke=\"#eee\"/><text x=\"" << x << "\" y=\""
             << lanes_bottom + 16 << "\" text-anchor=\"middle\" class=\"axis\">" << second
             << " s</text>\n";
    }
    axis << "</g>\n";
    return axis.str();
}

}  // namespace

int timeline(const StudyOptions& options, std::ostream& out, std::ostream& err) {
    Interruption interruption;
    if (const std::optional<Refusal> refusal =
            study_output_problem(options.output, ".svg", "a timeline is an SVG drawing"))
        return refuse(err, *refusal);
    Result<PreparedRun> run = prepare_run(options.run, false, nullptr, {{"", options.output}});
    if (!run) return refuse(err, run.refusal());
    if (const std::optional<Refusal> refusal = open_outputs(*run)) return refuse(err, *refusal);
    std::vector<pc::Observer*> writers;
    if (run->trace) writers.push_back(run->trace.get());
    if (run->dumper) writers.push_back(run->dumper.get());
    const RunSurvey survey = survey_run(*run, options.run, {}, err, writers);
    if (Interruption::signal() != 0) return Interruption::exit_code();
    if (survey.exit_code != 0) return survey.exit_code;
    const std::vector<StudyMoment> moments = study_moments(survey);

    const Plot plot(pc::to_seconds(survey.end));
    std::ostringstream svg;
    const double lanes_top = kTop;
    double y = draw_step_lanes(svg, plot, survey, lanes_top);
    y = draw_brightness(svg, plot, survey, y);
    y = draw_framebuffer_lane(svg, plot, survey, y);
    y = draw_sound_lane(svg, plot, survey, y);
    y = draw_timer_lane(svg, plot, survey, y);
    const double lanes_bottom = draw_exit_lane(svg, plot, survey, y);
    draw_moments(svg, plot, moments, lanes_bottom);
    const std::string axis = axis_of(plot, survey, lanes_top, lanes_bottom);
    const double width = kLeft + kPlotWidth + kRight, height = lanes_bottom + 30;
    std::ostringstream document;
    document << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\""
             << height << "\" viewBox=\"0 0 " << width << " " << height << "\">\n"
             << "<style>text{font-family:sans-serif;font-size:12px}text.moment{font-size:11px}"
                "text.axis{fill:#666}</style>\n"
             << "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n"
             << "<text x=\"" << kLeft << "\" y=\"16\" font-weight=\"bold\">" << run->image_name
             << ": " << survey.passes.size() << " passes, "
             << seconds_text(pc::to_seconds(survey.end)) << "</text>\n"
             << axis << svg.str() << "</svg>\n";

    if (Interruption::signal() != 0) return Interruption::exit_code();
    if (const auto error = output::write_file(options.output, document.str()))
        return refuse(err, {error->message(), kExitWriteFailed});
    note(out) << "timeline " << options.output << ": " << survey.passes.size() << " passes, "
              << moments.size() << " moments marked\n";
    return finish_run(*run, 0, interruption.stop(), out, err);
}

}  // namespace retrace::host::record

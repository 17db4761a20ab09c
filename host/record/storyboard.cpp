// retrace storyboard: the run's named moments (host/record/study_moments) as one sheet of
// labelled pictures, each the refresh that shows it at the window's 4:3 shape.
#include <algorithm>
#include <map>
#include <ostream>

#include "host/display/png_writer.h"
#include "host/display/processor_scaler.h"
#include "host/display/screen_picture.h"
#include "host/record/interruption.h"
#include "host/record/run_survey.h"
#include "host/record/sheet_text.h"
#include "host/record/study_moments.h"
#include "host/record/study_options.h"
#include "host/record/study_output.h"
#include "host/run/refusal.h"

namespace retrace::host::record {
namespace {

constexpr Size kThumbnail{320, 240};
constexpr int kGap = 16;
constexpr int kLabelLines = 2;
constexpr int kLabelHeight = kLabelLines * pc::kGlyphHeight + 8;
constexpr uint32_t kBackground = 0x202020, kLabel = 0xC0C0C0, kTitle = 0xFFFFFF;

// The pictures of the chosen refreshes, taken as each ends (the last, the program's,
// as it leaves the screen).
class PictureTaker final : public pc::Observer {
public:
    PictureTaker(const std::vector<StudyMoment>& moments, const pc::TextFont& font)
        : picture_(font) {
        for (const StudyMoment& moment : moments) wanted_.push_back(moment.refresh);
    }
    void on_refresh(pc::Machine& machine, uint64_t number) override { take(machine, number); }
    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override {
        if (event.kind == pc::MachineEvent::Kind::exit) take(machine, machine.refresh_count());
    }
    const std::map<uint64_t, std::pair<std::vector<uint32_t>, Size>>& pictures() const {
        return pictures_;
    }

private:
    void take(pc::Machine& machine, uint64_t number) {
        if (std::find(wanted_.begin(), wanted_.end(), number) == wanted_.end() ||
            pictures_.count(number))
            return;
        picture_.take(machine, number);
        pictures_[number] = {{picture_.pixels().begin(), picture_.pixels().end()}, picture_.size()};
    }

    ScreenPicture picture_;
    std::vector<uint64_t> wanted_;
    std::map<uint64_t, std::pair<std::vector<uint32_t>, Size>> pictures_;
};

void draw_thumbnail(Canvas sheet, int x, int y, const std::vector<uint32_t>& pixels, Size size) {
    const Rect place = picture_rect(size, kThumbnail, PictureShape{});
    std::vector<uint32_t> scaled(static_cast<size_t>(place.width) * place.height);
    scale_pixels(pixels, size, scaling_taps(Scaling::sharp, size.width, place.width),
                 scaling_taps(Scaling::sharp, size.height, place.height), scaled.data(),
                 place.width);
    for (int row = 0; row < place.height; ++row) {
        for (int column = 0; column < place.width; ++column) {
            const uint32_t colour = scaled[static_cast<size_t>(row) * place.width + column];
            uint8_t* out = &sheet.rgb[(static_cast<size_t>(y + place.y + row) * sheet.width + x +
                                       place.x + column) *
                                      3];
            out[0] = static_cast<uint8_t>(colour >> 16);
            out[1] = static_cast<uint8_t>(colour >> 8);
            out[2] = static_cast<uint8_t>(colour);
        }
    }
}

}  // namespace

int storyboard(const StudyOptions& options, std::ostream& out, std::ostream& err) {
    Interruption interruption;
    if (const std::optional<Refusal> refusal =
            study_output_problem(options.output, ".png", "a storyboard is a PNG picture"))
        return refuse(err, *refusal);
    Result<PreparedRun> run = prepare_run(options.run, true, nullptr, {{"", options.output}});
    if (!run) return refuse(err, run.refusal());
    const RunSurvey survey = survey_run(*run, options.run, {}, err);
    if (Interruption::signal() != 0) return Interruption::exit_code();
    if (survey.exit_code != 0) return survey.exit_code;
    const std::vector<StudyMoment> moments = study_moments(survey);

    PictureTaker taker(moments, *run->font);
    if (const std::optional<Refusal> refusal = open_outputs(*run)) return refuse(err, *refusal);
    std::vector<pc::Observer*> observers{&taker};
    if (run->trace) observers.push_back(run->trace.get());
    if (run->dumper) observers.push_back(run->dumper.get());
    const int played = play_silently(*run, options.run, observers, {}, err);
    if (played != 0) return played;

    const int columns = std::min<int>(options.columns, static_cast<int>(moments.size()));
    const int rows = (static_cast<int>(moments.size()) + columns - 1) / columns;
    const int cell_width = kThumbnail.width + kGap,
              cell_height = kThumbnail.height + kLabelHeight + kGap;
    const int title_height = pc::kGlyphHeight + kGap;
    const int width = kGap + columns * cell_width;
    const int height = kGap + title_height + rows * cell_height;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = kBackground >> 16 & 0xFF;
        rgb[i + 1] = kBackground >> 8 & 0xFF;
        rgb[i + 2] = kBackground & 0xFF;
    }
    const Canvas sheet{rgb, width, height};
    char title[160];
    std::snprintf(
        title, sizeof title, "%s: %zu moments of %.2f s, %llu refreshes", run->image_name.c_str(),
        moments.size(), pc::to_seconds(survey.end),
        static_cast<unsigned long long>(survey.refresh_ends.size() + (survey.exit ? 1 : 0)));
    draw_text(sheet, kGap, kGap, title, *run->font, kTitle);
    for (size_t i = 0; i < moments.size(); ++i) {
        const int x = kGap + static_cast<int>(i) % columns * cell_width;
        const int y = kGap + title_height + static_cast<int>(i) / columns * cell_height;
        const auto& [pixels, size] = taker.pictures().at(moments[i].refresh);
        draw_thumbnail(sheet, x, y, pixels, size);
        draw_text(sheet, x, y + kThumbnail.height + 4, when_label(moments[i]), *run->font, kLabel);
        draw_text(sheet, x, y + kThumbnail.height + 4 + pc::kGlyphHeight, moments[i].what,
                  *run->font, kLabel);
    }

    // A signal meanwhile: no sheet. Once written, it is whole (written as every output is).
    if (Interruption::signal() != 0) return Interruption::exit_code();
    if (const std::optional<Refusal> refusal = write_rgb_png(
            options.output, static_cast<uint32_t>(width), static_cast<uint32_t>(height), rgb)) {
        return refuse(err, {refusal->message, kExitWriteFailed});
    }
    note(out) << "storyboard " << options.output << ": " << moments.size() << " moments\n";
    for (const StudyMoment& moment : moments)
        out << "  " << when_label(moment) << ": " << moment.what << "\n";
    return finish_run(*run, 0, interruption.stop(), out, err);
}

}  // namespace retrace::host::record

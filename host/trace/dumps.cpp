#include "host/trace/dumps.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "host/display/dac_colours.h"
#include "host/display/png_writer.h"
#include "host/display/text_screen.h"
#include "output/output_file.h"
#include "pc/vga/text_renderer.h"

namespace retrace::host {
namespace {

constexpr uint32_t kGraphicsWidth = 320;
constexpr uint32_t kGraphicsHeight = 200;
constexpr uint32_t kTextWidth = pc::kTextScreenWidth;
constexpr uint32_t kTextHeight = pc::kTextScreenHeight;

namespace fs = std::filesystem;

std::string file_in(const std::string& dir, const std::string& name) {
    return (fs::path(dir) / name).string();
}

}  // namespace

std::optional<Refusal> check_dump_folder(const std::string& dir) {
    std::error_code error;
    fs::path existing = dir;
    while (!fs::exists(existing, error)) {
        if (!existing.has_relative_path()) break;
        existing = existing.has_parent_path() ? existing.parent_path() : fs::path(".");
    }
    if (!fs::is_directory(existing, error)) {
        if (existing == fs::path(dir))
            return Refusal{"the dump folder " + dir + " is not a folder"};
        return Refusal{"cannot create the dump folder " + dir + ": " + existing.string() +
                       " is not a folder"};
    }
    if (::access(existing.c_str(), W_OK | X_OK) != 0) {
        return Refusal{"cannot write in the dump folder " + dir + ": " + std::strerror(errno)};
    }
    return std::nullopt;
}

std::vector<std::string> dump_files(const std::string& dir,
                                    const std::vector<DumpMoment>& moments) {
    std::vector<std::string> files;
    for (const DumpMoment& moment : moments) {
        for (const char* extension : {".png", ".text"})
            files.push_back(file_in(dir, moment_file_stem(moment) + extension));
    }
    return files;
}

bool shows_text_screen(const std::vector<DumpMoment>& moments) {
    return std::any_of(moments.begin(), moments.end(), [](const DumpMoment& moment) {
        return moment.kind != DumpMoment::Kind::pass;
    });
}

Dumper::Dumper(std::string dir, std::vector<DumpMoment> moments, std::optional<pc::TextFont> font,
               uint64_t every)
    : dir_(std::move(dir)), moments_(std::move(moments)), done_(moments_.size(), false),
      font_(std::move(font)), every_(every) {}

// At a refresh's end the screen still shows what that refresh showed.
void Dumper::on_refresh(pc::Machine& machine, uint64_t number) {
    if (problem_) return;
    const double now = pc::to_seconds(machine.now());
    bool refresh_dumped = false;
    for (size_t i = 0; i < moments_.size(); ++i) {
        if (done_[i] || !moment_ends_with_refresh(moments_[i], number, now)) continue;
        done_[i] = true;
        if (moments_[i].kind == DumpMoment::Kind::refresh) refresh_dumped = true;
        if (folder_made()) dump(machine, moment_file_stem(moments_[i]), number);
        if (problem_) return;
    }
    if (every_ != 0 && number % every_ == 0 && !refresh_dumped && folder_made())
        dump(machine, moment_file_stem({DumpMoment::Kind::refresh, 0, number}), number);
}

void Dumper::on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t) {
    switch (what) {
        case Checkpoint::pass_begin: ++pass_; break;
        case Checkpoint::pass_end: dump_if_wanted(machine, {DumpMoment::Kind::pass, pass_}); break;
        case Checkpoint::exit_hold:
            dump_if_wanted(machine, {DumpMoment::Kind::exit_hold, 0});
            break;
        case Checkpoint::step: break;
    }
}

void Dumper::on_event(pc::Machine& machine, const pc::MachineEvent& event) {
    if (event.kind == pc::MachineEvent::Kind::exit)
        dump_if_wanted(machine, {DumpMoment::Kind::exit, 0});
}

void Dumper::dump_if_wanted(pc::Machine& machine, const DumpMoment& moment) {
    if (problem_) return;
    const auto wanted = std::find(moments_.begin(), moments_.end(), moment);
    if (wanted == moments_.end()) return;
    const size_t index = static_cast<size_t>(wanted - moments_.begin());
    if (done_[index]) return;
    done_[index] = true;
    if (folder_made()) dump(machine, moment_file_stem(moment), machine.refresh_count());
}

void Dumper::dump(pc::Machine& machine, const std::string& stem, uint64_t refresh) {
    if (machine.video_mode() == pc::kModeGraphics) {
        dump_graphics(machine, stem);
    } else {
        dump_text(machine, stem, refresh);
    }
}

bool Dumper::folder_made() {
    std::error_code error;
    fs::create_directories(dir_, error);
    if (error) fail("cannot create the dump folder " + dir_ + ": " + error.message());
    return !error;
}

void Dumper::picture_written(const std::optional<Refusal>& refusal) {
    if (!refusal) {
        ++pictures_written_;
    } else {
        fail(refusal->message);
    }
}

void Dumper::fail(std::string why) {
    if (!problem_) problem_ = Refusal{std::move(why), kExitWriteFailed};
}

void Dumper::dump_graphics(pc::Machine& machine, const std::string& stem) {
    const std::array<uint8_t, 768> palette = palette_rgb8(machine.dac());
    picture_written(write_indexed_png(file_in(dir_, stem + ".png"), kGraphicsWidth, kGraphicsHeight,
                                      machine.framebuffer(), palette));
}

void Dumper::dump_text(pc::Machine& machine, const std::string& stem, uint64_t refresh) {
    const std::span<const uint8_t> cells = machine.text_memory();
    if (const auto error =
            output::write_file(file_in(dir_, stem + ".text"),
                               {reinterpret_cast<const char*>(cells.data()), cells.size()})) {
        fail(error->message());
        return;
    }
    if (!font_) return;

    const pc::TextScreen screen = text_screen_of(machine, refresh);
    text_rgb_.resize(pc::kTextScreenRgbBytes);
    pc::render_text_screen(screen, *font_, text_rgb_);
    picture_written(
        write_rgb_png(file_in(dir_, stem + ".png"), kTextWidth, kTextHeight, text_rgb_));
}

std::string Dumper::written() const {
    return "wrote " + std::to_string(pictures_written_) +
           (pictures_written_ == 1 ? " picture" : " pictures") + " to " + dir_;
}

std::vector<std::string> Dumper::unreached(bool after_a_failed_write) const {
    const std::string why = after_a_failed_write
                                ? ": the run stopped before it, when an output could not be written"
                                : ": the run never came to that moment";
    std::vector<std::string> lines;
    for (size_t i = 0; i < moments_.size(); ++i) {
        if (!done_[i]) lines.push_back("no picture of " + moment_label(moments_[i]) + why);
    }
    return lines;
}

}  // namespace retrace::host

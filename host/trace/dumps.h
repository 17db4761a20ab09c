// Pictures of chosen moments of a run: the mode-13h screen as an indexed PNG with the
// DAC as its palette, the text screen as an RGB PNG beside its raw text memory.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/trace/moment_text.h"
#include "pc/machine.h"
#include "pc/vga/text_font.h"
#include "refusal/refusal.h"

namespace retrace::host {

// Makes sure the pictures can go into the folder: it is a folder we may write in, or the
// nearest folder above it that exists is, for the pictures to create it; otherwise the
// reason, in one line naming the folder. Creates nothing: a run that never takes a
// picture leaves no folder behind.
std::optional<Refusal> check_dump_folder(const std::string& dir);

// Every file the moments' pictures may be written to (DIR/STEM.png and DIR/STEM.text).
std::vector<std::string> dump_files(const std::string& dir, const std::vector<DumpMoment>& moments);

// Whether any of the moments may come in text mode (after the return to it, or told by
// a refresh or a time, which may fall before the mode change), so that its picture needs
// a console font.
bool shows_text_screen(const std::vector<DumpMoment>& moments);

// Each picture is written whole as its moment comes, as every output is
// (output/output_file.h); the folder is made for the first.
class Dumper final : public pc::Observer {
public:
    // font: for pictures of the text screen; without it those moments get only their
    // .text file. every: besides the moments, every refresh whose number is a multiple
    // of it (0: none).
    Dumper(std::string dir, std::vector<DumpMoment> moments, std::optional<pc::TextFont> font,
           uint64_t every = 0);

    void on_refresh(pc::Machine& machine, uint64_t number) override;
    void on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t value) override;
    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override;

    // The first file that could not be written, in one line naming it: no more pictures
    // are taken, and the run should stop, with its exit code (kExitWriteFailed).
    const std::optional<Refusal>& problem() const { return problem_; }

    // After the run, in the words the program says them: where the pictures went, and
    // one line for each moment asked for that never came (none when every picture was
    // taken): because the run ended first, or, after_a_failed_write, because an output
    // could not be written and the run stopped there.
    std::string written() const;
    std::vector<std::string> unreached(bool after_a_failed_write = false) const;

private:
    void dump_if_wanted(pc::Machine& machine, const DumpMoment& moment);
    // refresh: the one whose picture it is, for the text screen's blink.
    void dump(pc::Machine& machine, const std::string& stem, uint64_t refresh);
    void dump_graphics(pc::Machine& machine, const std::string& stem);
    void dump_text(pc::Machine& machine, const std::string& stem, uint64_t refresh);
    bool folder_made();
    void picture_written(const std::optional<Refusal>& refusal);
    void fail(std::string why);  // the first problem stays

    std::string dir_;
    std::vector<DumpMoment> moments_;
    std::vector<bool> done_;
    std::optional<pc::TextFont> font_;
    uint64_t every_ = 0;
    std::vector<uint8_t> text_rgb_;
    uint64_t pass_ = 0;
    int pictures_written_ = 0;
    std::optional<Refusal> problem_;
};

}  // namespace retrace::host

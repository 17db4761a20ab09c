// Pictures of chosen moments of a run: the mode-13h screen as an indexed PNG with the
// DAC as its palette, the text screen as an RGB PNG beside its raw text memory.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/run_options.h"
#include "pc/machine.h"
#include "pc/vga/text_font.h"

namespace host {

// Creates the folder if it is missing and makes sure a file can be created in it;
// otherwise the reason, in one line naming the folder.
std::optional<std::string> check_dump_folder(const std::string& dir);

// Whether any of the moments comes after the return to text mode, so that its
// picture needs a console font.
bool shows_text_screen(const std::vector<DumpMoment>& moments);

class Dumper final : public pc::Observer {
public:
    // font: for pictures of the text screen; without it those moments get only their
    // .text file.
    Dumper(std::string dir, std::vector<DumpMoment> moments, std::optional<pc::TextFont> font);

    void on_checkpoint(pc::Machine& machine, retrace::Checkpoint what, uint8_t value) override;
    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override;

    // After the run: where the pictures went, which moments never came, what failed.
    // Returns false when a file could not be written.
    bool report(std::ostream& out, std::ostream& err) const;

    int pictures_written() const { return pictures_written_; }

private:
    void dump_if_wanted(pc::Machine& machine, const DumpMoment& moment);
    void dump_graphics(pc::Machine& machine, const std::string& stem);
    void dump_text(pc::Machine& machine, const std::string& stem);

    std::string dir_;
    std::vector<DumpMoment> moments_;
    std::vector<bool> done_;
    std::optional<pc::TextFont> font_;
    std::vector<uint8_t> text_rgb_;
    uint64_t pass_ = 0;
    int pictures_written_ = 0;
    std::vector<std::string> failures_;
};

}  // namespace host

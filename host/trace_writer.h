// The trace of a run: one JSON object per line for every frame-loop pass and every
// event of the machine, written as the run goes.
#pragma once

#include <cstdint>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pc/machine.h"

namespace host {

// The step operation the frame loop calls for an EffectFlags bit (0 to 7).
std::string_view step_name(uint8_t bit);

// CRC-32 as zlib computes it.
uint32_t crc32_of(std::span<const uint8_t> bytes);

// What one pass did, as its line tells it.
struct PassRecord {
    uint64_t pass = 0;     // from 1
    uint64_t refresh = 0;  // the refresh whose retrace start ended the pass
    double time = 0;       // emulated seconds at the end of the pass
    uint8_t snapshot = 0;  // EffectFlags as the pass read it
    std::vector<uint8_t> steps;  // EffectFlags bits of the steps called, in order
    uint8_t flags = 0;           // EffectFlags after the steps
    uint32_t framebuffer_crc = 0;
    uint32_t palette_crc = 0;
};

nlohmann::ordered_json pass_line(const PassRecord& record);
nlohmann::ordered_json event_line(const pc::MachineEvent& event, double time, uint64_t refresh);
nlohmann::ordered_json exit_hold_line(double time, uint64_t refresh);

struct TraceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TraceWriter final : public pc::Observer {
public:
    // Creates the file; throws TraceError, in one line naming it, when it cannot.
    explicit TraceWriter(const std::string& path);

    void on_checkpoint(pc::Machine& machine, retrace::Checkpoint what, uint8_t value) override;
    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override;

    // Writes out what is buffered; false when any write failed.
    bool finish();
    const std::string& path() const { return path_; }

private:
    void write(const nlohmann::ordered_json& line);

    std::string path_;
    std::vector<char> buffer_;
    std::ofstream out_;
    PassRecord pass_;
};

}  // namespace host

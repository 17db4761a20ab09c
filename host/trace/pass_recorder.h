// A run told pass by pass: the machine's checkpoints and events turned into the records
// the trace writes and whole-run tests compare.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/trace/changing_bytes_crc.h"
#include "pc/machine.h"

namespace retrace::host {

// CRC-32 as zlib computes it.
uint32_t crc32_of(std::span<const uint8_t> bytes);

// When something happened.
struct Moment {
    double time = 0;       // emulated seconds
    uint64_t refresh = 0;  // the refresh shown: retrace starts since power-on
};

// What one frame-loop pass did, as it stood when the pass's frame_sync returned.
struct PassRecord {
    uint64_t number = 0;           // from 1
    uint64_t refresh = 0;          // the refresh whose retrace start ended the pass
    double time = 0;               // emulated seconds at the end of the pass
    uint8_t snapshot = 0;          // EffectFlags as the pass read it
    std::vector<uint8_t> steps;    // EffectFlags bits of the steps called, in order
    uint8_t flags = 0;             // EffectFlags after the steps
    uint32_t framebuffer_crc = 0;  // the 64,000 bytes at A000:0000
    uint32_t palette_crc = 0;      // the 768 DAC bytes the pass uploaded
    bool operator==(const PassRecord&) const = default;
};

// Takes the records as they are made, inside the machine's observer call: the machine
// still shows what it showed at that moment.
class RecordListener {
public:
    virtual void pass_recorded(pc::Machine&, const PassRecord&) {}
    virtual void event_recorded(pc::Machine&, const pc::MachineEvent&, const Moment&) {}
    virtual void exit_hold_recorded(pc::Machine&, const Moment&) {}

protected:
    ~RecordListener() = default;
};

// Passes that end with frame_sync are recorded; a pass the run leaves unfinished is not.
class PassRecorder final : public pc::Observer {
public:
    explicit PassRecorder(RecordListener& listener);

    void on_checkpoint(pc::Machine& machine, Checkpoint what, uint8_t value) override;
    void on_event(pc::Machine& machine, const pc::MachineEvent& event) override;

    // Passes begun so far: during a pass, its number.
    uint64_t passes_begun() const { return pass_.number; }

private:
    RecordListener& listener_;
    PassRecord pass_;
    ChangingBytesCrc framebuffer_crc_;
};

}  // namespace retrace::host

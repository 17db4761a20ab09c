// The lines of a run's trace: one JSON object for every frame-loop pass and every event
// of the machine, without their line ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/trace/pass_recorder.h"
#include "pc/machine.h"

namespace retrace::host {

// The step operation the frame loop calls for an EffectFlags bit (0 to 7).
std::string_view step_name(uint8_t bit);

std::string pass_line(const PassRecord& record);
std::string event_line(const pc::MachineEvent& event, const Moment& at);
std::string exit_hold_line(const Moment& at);

}  // namespace retrace::host

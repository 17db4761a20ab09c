// The keyboard operations: the intro's own keyboard interrupt handler, which reads and
// throws away every key, and the poll of the controller's last byte for Space.
#pragma once

#include <cstdint>

#include "model/segments.h"
#include "platform/pc.h"

namespace retrace {

inline constexpr uint16_t kKeyboardData = 0x60;
inline constexpr uint16_t kSystemControlB = 0x61;
inline constexpr uint8_t kKeyboardAcknowledge = 0x80;  // port 61h bit 7
inline constexpr uint8_t kKeyboardVector = 0x09;
inline constexpr uint8_t kSpaceMake = 0x39;

void install_key_discard_isr(Pc& pc, const Segments& segments);
void restore_key_discard_isr(Pc& pc, const Segments& segments);
// Interrupt 09h while the intro runs: every key is read and thrown away.
void key_discard_isr(Pc& pc);
uint8_t read_keyboard_port(Pc& pc);
// Space as the keyboard's last byte sets FADE_OUT and clears SPACE_POLL.
void space_poll(Pc& pc, const Segments& segments);

}  // namespace retrace

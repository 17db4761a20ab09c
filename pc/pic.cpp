#include "pc/pic.h"

namespace retrace::pc {

namespace {

constexpr uint8_t kIcw1 = 0x10;
constexpr uint8_t kIcw1NeedsIcw4 = 0x01;
constexpr uint8_t kIcw1Single = 0x02;
constexpr uint8_t kOcw3 = 0x08;
constexpr uint8_t kOcw3ReadRegister = 0x02;  // bit 1: bit 0 chooses the register
constexpr uint8_t kOcw3ReadIsr = 0x01;
constexpr uint8_t kEoiSpecific = 0x40;  // with 20h: the line in bits 0-2
constexpr uint8_t kEoi = 0x20;
constexpr uint8_t kBiosMask = 0xB8;  // IRQ 3, 4, 5 and 7 masked

}  // namespace

void Pic::reset() {
    state_ = State{};
    state_.mask = kBiosMask;
}

uint8_t Pic::read(uint16_t port) const {
    if (port == kPicData) return state_.mask;
    return state_.read_in_service ? state_.in_service : state_.request;
}

void Pic::write(uint16_t port, uint8_t value) {
    if (port == kPicCommand) {
        if (value & kIcw1) {
            // Initialisation clears the mask and the in-service bits and selects IRR.
            state_.in_service = 0;
            state_.mask = 0;
            state_.read_in_service = false;
            state_.expect_icw3 = !(value & kIcw1Single);
            state_.expect_icw4 = (value & kIcw1NeedsIcw4) != 0;
            state_.init_step = 2;
        } else if (value & kOcw3) {
            if (value & kOcw3ReadRegister) state_.read_in_service = (value & kOcw3ReadIsr) != 0;
        } else {
            end_of_interrupt(value);
        }
        return;
    }
    switch (state_.init_step) {
        case 2:
            state_.vector_base = value & 0xF8;
            state_.init_step = state_.expect_icw3 ? 3 : (state_.expect_icw4 ? 4 : 0);
            return;
        case 3:  // cascade wiring: nothing is connected
            state_.init_step = state_.expect_icw4 ? 4 : 0;
            return;
        case 4:  // 8086 mode, normal end of interrupt: the only mode modelled
            state_.init_step = 0;
            return;
        default: state_.mask = value; return;
    }
}

uint8_t Pic::acknowledge() {
    const int line = highest(state_.request & static_cast<uint8_t>(~state_.mask));
    const auto bit = static_cast<uint8_t>(1u << line);
    state_.request &= static_cast<uint8_t>(~bit);
    state_.in_service |= bit;
    return static_cast<uint8_t>(state_.vector_base + line);
}

void Pic::end_of_interrupt(uint8_t command) {
    if ((command & 0xE0) == kEoi) {
        const int line = highest(state_.in_service);
        if (line < 8) state_.in_service &= static_cast<uint8_t>(~(1u << line));
    } else if ((command & 0xE0) == (kEoi | kEoiSpecific)) {
        state_.in_service &= static_cast<uint8_t>(~(1u << (command & 0x07)));
    }
    // Rotation and priority commands are not used on a PC and change nothing here.
}

}  // namespace retrace::pc

// Native code at far addresses: the BIOS's interrupt handlers at their ROM addresses
// and the program's handlers in slots the machine hands out inside the program's own
// segment. A vector reaches a handler when it holds the same linear address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/pc.h"

namespace retrace::pc {

class HandlerTable {
public:
    // The program's slots: offsets 0300h, 0310h, ... up to 07F0h of its segment.
    static constexpr uint16_t kFirstSlot = 0x0300;
    static constexpr uint16_t kSlotBytes = 0x10;
    static constexpr uint16_t kSlots = 80;

    void place(FarPtr at, InterruptHandler handler);
    // The slot of this handler in `segment`, given out on first use; nothing when all
    // slots are taken.
    std::optional<FarPtr> slot_for(InterruptHandler handler, uint16_t segment);
    // The handler at this address; nullptr when none is placed there.
    InterruptHandler at(FarPtr address) const;

private:
    struct Placed {
        uint32_t linear = 0;
        FarPtr address;
        InterruptHandler handler = nullptr;
        bool in_slot = false;
    };
    std::vector<Placed> placed_;
    uint16_t slots_used_ = 0;
};

}  // namespace retrace::pc

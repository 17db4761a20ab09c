#include "pc/handler_table.h"

#include "pc/memory.h"

namespace retrace::pc {

namespace {
uint32_t linear(FarPtr address) {
    return ConventionalMemory::linear(address.segment, address.offset);
}
}  // namespace

void HandlerTable::place(FarPtr at, InterruptHandler handler) {
    placed_.push_back({linear(at), at, handler, false});
}

std::optional<FarPtr> HandlerTable::slot_for(InterruptHandler handler, uint16_t segment) {
    for (const Placed& p : placed_) {
        if (p.in_slot && p.handler == handler && p.address.segment == segment) return p.address;
    }
    if (slots_used_ == kSlots) return std::nullopt;
    const FarPtr address{static_cast<uint16_t>(kFirstSlot + slots_used_ * kSlotBytes), segment};
    ++slots_used_;
    placed_.push_back({linear(address), address, handler, true});
    return address;
}

InterruptHandler HandlerTable::at(FarPtr address) const {
    const uint32_t wanted = linear(address);
    for (const Placed& p : placed_) {
        if (p.linear == wanted) return p.handler;
    }
    return nullptr;
}

}  // namespace retrace::pc

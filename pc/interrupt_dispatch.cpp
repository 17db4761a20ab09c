#include "pc/interrupt_dispatch.h"

#include <cstring>

#include "pc/machine_fault.h"

namespace retrace::pc {

void InterruptDispatch::take_vectors_as_reported() {
    std::memcpy(reported_.data(), memory_.bytes().data(), kVectorTableBytes);
}

void InterruptDispatch::set_flag() {
    flag_ = true;
    report_vector_changes();
    serve();
}

void InterruptDispatch::serve() {
    while (pending()) {
        report_vector_changes();
        dispatch(pic_.acknowledge());
    }
}

void InterruptDispatch::dispatch(uint8_t vector) {
    const FarPtr address{memory_.peek16(0, static_cast<uint16_t>(vector * 4)),
                         memory_.peek16(0, static_cast<uint16_t>(vector * 4 + 2))};
    const InterruptHandler handler = handlers_.at(address);
    if (handler == nullptr) {
        machine_fault("interrupt " + hex(vector, 2) + "h vector points to " + far_text(address) +
                      ", where no handler is placed");
    }
    polls_.break_off();
    const bool interrupted_flag = flag_;
    flag_ = false;
    ++depth_;
    handler(processor_);
    --depth_;
    flag_ = interrupted_flag;
    polls_.break_off();
}

void InterruptDispatch::report_vector_changes() {
    const uint8_t* table = memory_.bytes().data();
    if (std::memcmp(table, reported_.data(), kVectorTableBytes) == 0) return;
    for (size_t number = 0; number < kVectorTableBytes / 4; ++number) {
        uint8_t* reported = reported_.data() + number * 4;
        if (std::memcmp(table + number * 4, reported, 4) == 0) continue;
        std::memcpy(reported, table + number * 4, 4);
        listener_.vector_changed(static_cast<uint8_t>(number),
                                 {static_cast<uint16_t>(reported[0] | reported[1] << 8),
                                  static_cast<uint16_t>(reported[2] | reported[3] << 8)});
    }
}

}  // namespace retrace::pc

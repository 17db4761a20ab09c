// The I/O port space: which device answers each port. The machine connects every
// device to the ports it lists once, when it is built; a port access then finds its
// device by indexing a flat table with the port number. A read that no device answers
// finds the bus floating high (FFh); a write that none answers goes nowhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace retrace::pc {

inline constexpr uint8_t kFloatingBus = 0xFF;

// Handlers are plain functions of the context the bus was built with (the machine),
// which gives them the devices and whatever else an access sets off.
template <class Context>
class PortBus {
public:
    using Reader = uint8_t (*)(Context&, uint16_t port);
    using Writer = void (*)(Context&, uint16_t port, uint8_t value);

    static constexpr std::size_t kMaxDevices = 16;

    explicit PortBus(Context& context) : context_(context) {
        devices_[0] = {[](Context&, uint16_t) { return kFloatingBus; },
                       [](Context&, uint16_t, uint8_t) {}};
    }

    // Connects a device to its ports. A null reader leaves its ports' reads floating,
    // a null writer drops their writes. A port that another device answers already is a
    // wiring fault.
    void connect(std::span<const uint16_t> ports, Reader reader, Writer writer) {
        if (connected_ == kMaxDevices) throw std::logic_error("the port bus has no room left");
        const auto slot = static_cast<uint8_t>(connected_++);
        devices_[slot] = {reader != nullptr ? reader : devices_[0].read,
                          writer != nullptr ? writer : devices_[0].write};
        for (const uint16_t port : ports) {
            if (slots_[port] != 0) {
                throw std::logic_error("port " + std::to_string(port) + " is connected twice");
            }
            slots_[port] = slot;
        }
    }

    uint8_t read(uint16_t port) const { return devices_[slots_[port]].read(context_, port); }
    void write(uint16_t port, uint8_t value) const {
        devices_[slots_[port]].write(context_, port, value);
    }

private:
    struct Device {
        Reader read = nullptr;
        Writer write = nullptr;
    };

    Context& context_;
    std::array<uint8_t, 0x10000> slots_{};  // by port: the device's place in devices_
    std::array<Device, kMaxDevices> devices_{};
    std::size_t connected_ = 1;  // devices_[0] is the empty bus
};

}  // namespace retrace::pc

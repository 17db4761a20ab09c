#include "pc/machine.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/handler_table.h"
#include "pc/interrupt_dispatch.h"
#include "pc/machine_fault.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/poll_skipping.h"
#include "pc/port_bus.h"
#include "pc/scheduler.h"
#include "pc/vga/vga.h"

namespace retrace::pc {

namespace {

constexpr uint32_t kImageBytes = 108'944;
constexpr uint32_t kSoundDriverBytes = uint32_t{kSoundDriverParagraphs} * 16;  // 4,128
constexpr uint32_t kLowestDriverAddress = 0x600;  // above the BIOS and DOS data areas
constexpr uint32_t kConventionalTop = 0xA0000;
constexpr double kHighestRefreshHz = 1'000;
constexpr uint32_t kGraphicsMemory = 0xA0000;
constexpr uint32_t kTextMemory = 0xB8000;
// A far call and its return: a few bus cycles' worth of instructions.
constexpr Time kFarCallCost = 4 * kIoCycle;

// What an operation is to the way operations begin.
enum class Operation : uint8_t {
    reading,    // reads memory or a setting: a poll in progress goes on across it
    acting,     // anything else that is no bus cycle: breaks a poll in progress
    bus_cycle,  // out, outs, a far call: pending interrupts first, then breaks a poll
    port_read,  // in: pending interrupts first; the read itself decides about the poll
};

}  // namespace

// Everything the machine is, and the rules of its time: every operation happens at
// now; a port access then takes one I/O cycle, during which the events that fall due
// (retrace starts, keyboard bytes, timer interrupts) happen in time order. With the
// interrupt flag set, an interrupt requested meanwhile is taken when the access
// completes, as the processor takes it after the instruction; inside BIOS and DOS waits
// it is taken at the event itself.
struct Machine::Devices final : Scheduler::Listener, InterruptDispatch::Listener {
    Devices(Machine& owner, const MachineConfig& machine_config)
        : machine(owner), config(machine_config), memory(owner.memory_), halted(owner.halted_),
          scheduler(vga.raster(), keyboard, controller, pit, pic, *this),
          polls(scheduler, vga.raster()), interrupts(pic, memory, handlers, polls, owner, *this),
          bus(*this) {
        connect_ports();
    }

    Machine& machine;
    MachineConfig config;
    ConventionalMemory& memory;  // the machine's own
    bool& halted;                // the machine's own
    Vga vga;
    Keyboard keyboard;
    KeyboardController controller;
    Pic pic;
    Pit pit;
    Dos dos;
    HandlerTable handlers;
    SoundDriver* sound_driver = nullptr;
    std::vector<Observer*> observers;

    Scheduler scheduler;
    PollSkipping polls;
    InterruptDispatch interrupts;
    PortBus<Devices> bus;

    Wait last_wait = Wait::none;

    // Every device on the bus, with what its accesses set off beyond the device itself.
    void connect_ports() {
        bus.connect(
            Pic::kPorts, [](Devices& d, uint16_t port) { return d.pic.read(port); },
            [](Devices& d, uint16_t port, uint8_t value) { d.pic.write(port, value); });
        bus.connect(
            KeyboardController::kPorts,
            [](Devices& d, uint16_t port) {
                const uint8_t value = d.controller.read(port, d.scheduler.now());
                // A freed output buffer lets the next byte come.
                if (port == kKeyboardData) d.scheduler.reschedule();
                return value;
            },
            [](Devices& d, uint16_t port, uint8_t value) { d.controller.write(port, value); });
        bus.connect(
            Pit::kPorts,
            [](Devices& d, uint16_t port) { return d.pit.read(port, d.scheduler.now()); },
            [](Devices& d, uint16_t port, uint8_t value) { d.write_timer(port, value); });
        bus.connect(
            Dac::kPorts, [](Devices& d, uint16_t port) { return d.vga.dac().read(port); },
            [](Devices& d, uint16_t port, uint8_t value) { d.vga.dac().write(port, value); });
        bus.connect(
            Crtc::kPorts, [](Devices& d, uint16_t port) { return d.vga.crtc().read(port); },
            [](Devices& d, uint16_t port, uint8_t value) {
                d.vga.crtc().write(port, value);
                if (port == kCrtcData && d.vga.crtc().index() == kPresetRowScan) {
                    MachineEvent event{MachineEvent::Kind::preset_row_scan};
                    event.value = value;
                    d.emit(event);
                }
            });
        bus.connect(
            Raster::kPorts,
            [](Devices& d, uint16_t) { return d.vga.raster().read(d.scheduler.now()); }, nullptr);
        bus.connect(
            Vga::kPorts, [](Devices& d, uint16_t) { return d.vga.misc_output(); }, nullptr);
    }

    void write_timer(uint16_t port, uint8_t value) {
        if (port == kPitCommand && !Pit::models(value)) {
            machine_fault("PIT control word " + hex(value, 2) +
                          "h: channel 0 is modelled in modes 2 and 3 with binary counting");
        }
        if (pit.write(port, value, scheduler.now())) {
            MachineEvent event{MachineEvent::Kind::timer};
            event.value = pit.state().command;
            event.count = pit.state().reload;
            emit(event);
        }
        scheduler.reschedule();
    }

    void power_on(std::span<const uint8_t> image) {
        bios::power_on(memory);
        handlers.place(bios::kKeyboardHandler, bios::keyboard_interrupt);
        handlers.place(bios::kTimerHandler, bios::timer_interrupt);
        bios::set_video_mode(memory, vga, kModeText, 0, config.refresh_hz);
        dos.show_command_line(memory, vga, config.command_line);
        std::copy(image.begin(), image.end(),
                  memory.bytes().begin() + ConventionalMemory::linear(config.image_segment, 0));
        interrupts.take_vectors_as_reported();
        scheduler.reschedule();
    }

    void emit(const MachineEvent& event) {
        for (Observer* observer : observers) observer->on_event(machine, event);
    }

    void retrace_started(uint64_t ended) override {
        for (Observer* observer : observers) observer->on_refresh(machine, ended);
    }

    void vector_changed(uint8_t number, FarPtr address) override {
        MachineEvent event{MachineEvent::Kind::vector};
        event.number = number;
        event.pointer = address;
        emit(event);
    }

    // --- operations ---

    // How every operation begins: on a machine that still runs; for a port access or a
    // far call, with the interrupts taken that the processor takes before the
    // instruction; and unless it only reads, with a poll in progress broken off.
    void begin(Operation operation) {
        if (halted) [[unlikely]]
            machine.refuse();
        if (operation == Operation::bus_cycle || operation == Operation::port_read) {
            if (interrupts.pending()) interrupts.serve();
        }
        if (operation == Operation::acting || operation == Operation::bus_cycle) polls.break_off();
    }

    // One operation's time, then any interrupt that has become due.
    void step(Time duration) {
        scheduler.pass(duration);
        if (interrupts.pending()) interrupts.serve();
    }

    uint8_t in(uint16_t port) {
        begin(Operation::port_read);
        uint8_t value = bus.read(port);
        if (PollSkipping::polled(port)) {
            if (!interrupts.in_handler())
                last_wait = port == kInputStatus1 ? Wait::retrace : Wait::keyboard_port;
            value = polls.read(port, value, [&] { return bus.read(port); });
            machine.reoffer_bytes();
        } else {
            polls.break_off();
        }
        step(kIoCycle);
        return value;
    }

    void out(uint16_t port, uint8_t value) {
        begin(Operation::bus_cycle);
        bus.write(port, value);
        step(kIoCycle);
    }

    // REP OUTSB: one byte a cycle. A run of DAC data bytes that ends before the next
    // event is written at once; everything else goes byte by byte, so that events and
    // interrupts fall between the right bytes.
    void outs(uint16_t port, uint16_t segment, uint16_t offset, uint16_t count) {
        begin(Operation::bus_cycle);
        uint32_t done = 0;
        while (done < count) {
            const auto at = static_cast<uint16_t>(offset + done);
            if (port == kDacData) {
                const uint32_t quiet = scheduler.quiet_cycles();
                const uint32_t run = std::min({quiet, count - done, 0x10000u - at});
                if (run > 0 &&
                    ConventionalMemory::linear(segment, at) + run <= ConventionalMemory::kSize) {
                    vga.dac().write_data(memory.view(ConventionalMemory::linear(segment, at), run));
                    scheduler.pass_quiet_cycles(run);
                    done += run;
                    continue;
                }
            }
            bus.write(port, memory.peek8(segment, at));
            ++done;
            step(kIoCycle);
        }
    }

    // A BIOS or DOS wait: time moves from event to event, and each interrupt is taken at
    // the event that raises it.
    void wait_until(Time target) {
        scheduler.advance_to(target, [this] { interrupts.serve(); });
    }
};

Machine::Machine(const MachineConfig& config, std::span<const uint8_t> image)
    : devices_(std::make_unique<Devices>(*this, config)) {
    if (image.size() != kImageBytes) {
        throw std::invalid_argument("the intro image has " + std::to_string(image.size()) +
                                    " bytes; the machine loads exactly 108944");
    }
    if (!std::isfinite(config.refresh_hz) || config.refresh_hz < 0 ||
        config.refresh_hz > kHighestRefreshHz) {
        throw std::invalid_argument("refresh rate " + std::to_string(config.refresh_hz) +
                                    " Hz: give 0 for the VGA's own rate or a rate up to 1000 Hz");
    }
    const uint32_t image_start = uint32_t{config.image_segment} << 4;
    if (image_start < kLowestDriverAddress + kSoundDriverBytes ||
        image_start + kImageBytes > kConventionalTop) {
        throw std::invalid_argument("load segment " + hex(config.image_segment, 4) +
                                    "h: the image and the sound driver below it must lie "
                                    "between 0600h and A0000h");
    }
    devices_->power_on(image);
    reoffer_bytes();
}

Machine::~Machine() = default;

// Out of line, so that the operations that only touch memory need no stack frame.
void Machine::refuse() const {
    throw RunStopped(devices_->dos.exited()
                         ? "the program has ended: the machine runs nothing after exit"
                         : "the run was stopped");
}

// --- retrace::Pc ---

uint8_t Machine::in(uint16_t port) { return devices_->in(port); }
void Machine::out(uint16_t port, uint8_t value) { devices_->out(port, value); }
void Machine::outs(uint16_t port, uint16_t segment, uint16_t offset, uint16_t count) {
    devices_->outs(port, segment, offset, count);
}

void Machine::cli() {
    devices_->begin(Operation::acting);
    devices_->interrupts.clear_flag();
}

void Machine::sti() {
    devices_->begin(Operation::acting);
    devices_->interrupts.set_flag();
}

// The memory operations begin as every operation does (Devices::begin), with what that
// needs at hand in the machine itself.
void Machine::begin_reading() const {
    if (halted_) [[unlikely]]
        refuse();
}

void Machine::begin_writing() {
    if (halted_) [[unlikely]]
        refuse();
    devices_->polls.break_off();
}

uint8_t Machine::read8(uint16_t segment, uint16_t offset) {
    begin_reading();
    return memory_.peek8(segment, offset);
}

void Machine::write8(uint16_t segment, uint16_t offset, uint8_t value) {
    begin_writing();
    memory_.poke8(segment, offset, value);
    reoffer_bytes();
}

void Machine::reoffer_bytes() {
    retrace::MemoryCell* const cells = halted_ ? nullptr : memory_.cells();
    offer_bytes(cells, devices_->polls.in_progress() ? nullptr : cells);
}

uint16_t Machine::peek16(uint16_t segment, uint16_t offset) {
    begin_reading();
    return memory_.peek16(segment, offset);
}

void Machine::poke16(uint16_t segment, uint16_t offset, uint16_t value) {
    begin_writing();
    memory_.poke16(segment, offset, value);
}

void Machine::copy(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment,
                   uint16_t from_offset, uint16_t count) {
    begin_writing();
    memory_.copy(to_segment, to_offset, from_segment, from_offset, count);
}

void Machine::fill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) {
    begin_writing();
    memory_.fill(segment, offset, value, count);
}

void Machine::fill16(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
    begin_writing();
    memory_.fill16(segment, offset, value, count);
}

uint16_t Machine::image_segment() {
    devices_->begin(Operation::reading);
    return devices_->config.image_segment;
}

FarPtr Machine::handler_address(InterruptHandler handler) {
    Devices& d = *devices_;
    d.begin(Operation::acting);
    if (handler == nullptr) machine_fault("no handler can be placed for a null function");
    const auto address = d.handlers.slot_for(handler, d.config.image_segment);
    if (!address) {
        machine_fault("all " + std::to_string(HandlerTable::kSlots) + " handler slots are taken");
    }
    return *address;
}

void Machine::bios_set_video_mode(uint8_t mode) {
    Devices& d = *devices_;
    d.begin(Operation::acting);
    const uint8_t number = mode & 0x7F;
    if (number != kModeText && number != kModeGraphics) {
        machine_fault("video mode " + hex(number, 2) + "h is not one this VGA models (03h, 13h)");
    }
    bios::set_video_mode(d.memory, d.vga, mode, d.scheduler.now(), d.config.refresh_hz);
    d.scheduler.reschedule();
    MachineEvent event{MachineEvent::Kind::video_mode};
    event.value = number;
    d.emit(event);
}

// INT 15h function 86h waits with interrupts enabled, whatever the caller had.
void Machine::bios_wait(uint32_t microseconds) {
    Devices& d = *devices_;
    d.begin(Operation::acting);
    if (!d.interrupts.in_handler()) d.last_wait = Wait::bios_wait;
    const bool caller_flag = d.interrupts.flag();
    d.interrupts.set_flag();
    d.wait_until(d.scheduler.now() + from_microseconds(microseconds));
    d.interrupts.restore_flag(caller_flag);
}

void Machine::dos_print(uint16_t segment, uint16_t offset) {
    Devices& d = *devices_;
    d.begin(Operation::acting);
    d.dos.print(d.memory, d.vga, segment, offset);
}

// Function 07h waits for a key with interrupts enabled, so that the keyboard handler
// can fill the BIOS buffer; time moves from event to event meanwhile.
uint8_t Machine::dos_read_key() {
    Devices& d = *devices_;
    d.begin(Operation::acting);
    if (!d.interrupts.in_handler()) d.last_wait = Wait::dos_key;
    if (const auto character = d.dos.read_key(d.memory)) return *character;
    const bool caller_flag = d.interrupts.flag();
    d.interrupts.set_flag();
    for (;;) {
        if (const auto character = d.dos.read_key(d.memory)) {
            d.interrupts.restore_flag(caller_flag);
            return *character;
        }
        d.wait_until(std::max(d.scheduler.next_event(), d.scheduler.now()));
    }
}

void Machine::dos_exit(uint8_t return_code) {
    Devices& d = *devices_;
    d.begin(Operation::acting);
    d.interrupts.report_vector_changes();
    d.dos.exit(return_code);
    d.halted = true;
    reoffer_bytes();
    MachineEvent event{MachineEvent::Kind::exit};
    event.value = return_code;
    d.emit(event);
}

// The sound driver's entry is the one far address with something behind it: the
// driver fitted there, or, with none, nothing that does anything.
void Machine::far_call(FarPtr entry, Registers& registers) {
    Devices& d = *devices_;
    d.begin(Operation::bus_cycle);
    const FarPtr driver_entry{kSoundDriverEntry, sound_driver_segment()};
    if (ConventionalMemory::linear(entry.segment, entry.offset) !=
        ConventionalMemory::linear(driver_entry.segment, driver_entry.offset)) {
        machine_fault("far call to " + far_text(entry) +
                      ", where nothing is placed (the sound driver's entry is " +
                      far_text(driver_entry) + ")");
    }
    MachineEvent event{MachineEvent::Kind::sound_call};
    event.registers = registers;
    d.emit(event);
    if (d.sound_driver != nullptr) {
        d.sound_driver->call({d.memory, driver_entry.segment, d.scheduler.now(), refresh_period()},
                             registers);
    }
    d.step(kFarCallCost);
}

void Machine::checkpoint(Checkpoint what, uint8_t value) {
    Devices& d = *devices_;
    d.begin(Operation::acting);
    for (Observer* observer : d.observers) observer->on_checkpoint(*this, what, value);
}

// --- host side ---

void Machine::add_observer(Observer* observer) {
    if (observer != nullptr) devices_->observers.push_back(observer);
}

Time Machine::now() const { return devices_->scheduler.now(); }
uint64_t Machine::refresh_count() const { return devices_->scheduler.refreshes(); }
double Machine::refresh_hz() const {
    return refresh_rate(devices_->vga.mode(), devices_->config.refresh_hz);
}
Time Machine::refresh_period() const { return devices_->vga.raster().state().period; }

void Machine::set_sound_driver(SoundDriver* driver) { devices_->sound_driver = driver; }

uint16_t Machine::sound_driver_segment() const {
    return static_cast<uint16_t>(devices_->config.image_segment - kSoundDriverParagraphs);
}

void Machine::key_down(Time at, Key key) {
    devices_->keyboard.schedule(std::max(at, devices_->scheduler.now()), key, true);
    devices_->scheduler.reschedule();
}

void Machine::key_up(Time at, Key key) {
    devices_->keyboard.schedule(std::max(at, devices_->scheduler.now()), key, false);
    devices_->scheduler.reschedule();
}

void Machine::set_time_limit(Time limit) { devices_->scheduler.set_limit(limit); }

void Machine::request_stop() {
    halted_ = true;
    reoffer_bytes();
}

bool Machine::exited() const { return devices_->dos.exited(); }
uint8_t Machine::return_code() const { return devices_->dos.return_code(); }
Wait Machine::last_wait() const { return devices_->last_wait; }

uint8_t Machine::video_mode() const { return devices_->vga.mode(); }

std::span<const uint8_t> Machine::framebuffer() const {
    return devices_->memory.view(kGraphicsMemory, kFramebufferBytes);
}

std::span<const uint8_t> Machine::text_memory() const {
    return devices_->memory.view(kTextMemory, kTextBytes);
}

std::span<const uint8_t, 768> Machine::dac() const { return devices_->vga.dac().levels(); }

uint8_t Machine::preset_row_scan() const {
    return devices_->vga.crtc().reg(kPresetRowScan) & kRowScanMask;
}

uint8_t Machine::cursor_row() const {
    return static_cast<uint8_t>(devices_->vga.crtc().cursor_location() / bios::kTextColumns);
}

uint8_t Machine::cursor_column() const {
    return static_cast<uint8_t>(devices_->vga.crtc().cursor_location() % bios::kTextColumns);
}

uint8_t Machine::cursor_start() const {
    return devices_->vga.crtc().reg(kCursorStart) & kRowScanMask;
}

uint8_t Machine::cursor_end() const { return devices_->vga.crtc().reg(kCursorEnd) & kRowScanMask; }

bool Machine::cursor_shown() const {
    return devices_->vga.mode() == kModeText &&
           !(devices_->vga.crtc().reg(kCursorStart) & kCursorOff);
}

std::array<DacColour, 16> Machine::text_colours() const { return text_colour_levels(dac()); }

void Machine::set_poll_skipping(bool enabled) { devices_->polls.set_enabled(enabled); }

ConventionalMemory& Machine::memory() { return memory_; }
const ConventionalMemory& Machine::memory() const { return memory_; }

}  // namespace retrace::pc

#include "pc/machine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/handler_table.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/port_bus.h"
#include "pc/vga/vga.h"

namespace pc {

namespace {

constexpr uint32_t kImageBytes = 108'944;
constexpr uint32_t kSoundDriverBytes = uint32_t{kSoundDriverParagraphs} * 16;  // 4,128
constexpr uint32_t kLowestDriverAddress = 0x600;  // above the BIOS and DOS data areas
constexpr uint32_t kConventionalTop = 0xA0000;
constexpr double kHighestRefreshHz = 1'000;
constexpr size_t kVectorTableBytes = 0x400;
constexpr uint32_t kGraphicsMemory = 0xA0000;
constexpr uint32_t kTextMemory = 0xB8000;
// A far call and its return: a few bus cycles' worth of instructions.
constexpr Time kFarCallCost = 4 * kIoCycle;

std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string far_text(retrace::FarPtr p) { return hex(p.segment, 4) + ":" + hex(p.offset, 4); }

[[noreturn]] void fault(const std::string& what) { throw RunStopped("machine fault: " + what); }

}  // namespace

// Everything the machine is, and the rules of its time: every operation happens at
// now; a port access then takes one I/O cycle, during which the events that fall due
// (retrace starts, keyboard bytes, timer interrupts) happen in time order. With the
// interrupt flag set, an interrupt requested meanwhile is taken when the access
// completes, as the processor takes it after the instruction; inside BIOS and DOS waits
// it is taken at the event itself.
struct Machine::Devices {
    Devices(Machine& owner, const MachineConfig& machine_config)
        : machine(owner), config(machine_config), bus(*this) {
        connect_ports();
    }

    Machine& machine;
    MachineConfig config;
    ConventionalMemory memory;
    Vga vga;
    Keyboard keyboard;
    KeyboardController controller;
    Pic pic;
    Pit pit;
    Dos dos;
    HandlerTable handlers;
    SoundDriver* sound_driver = nullptr;
    std::vector<Observer*> observers;
    PortBus<Devices> bus;

    Time now = 0;
    Time next_event = 0;  // the earliest time any device has something to do
    Time limit = kNever;
    uint64_t refreshes = 0;
    bool interrupts_enabled = true;
    bool stop_requested = false;
    bool halted = false;  // stopped by the host or exited: every operation throws
    int handler_depth = 0;
    Wait last_wait = Wait::none;
    std::array<uint8_t, kVectorTableBytes> reported_vectors{};

    // The poll in progress: the port the last operation read, when that operation was
    // a read of 3DAh or 60h; 0 once anything else happens. Memory reads leave it.
    bool poll_skipping = true;
    uint16_t poll_port = 0;
    uint8_t poll_value = 0;

    void power_on(std::span<const uint8_t> image) {
        bios::power_on(memory);
        handlers.place(bios::kKeyboardHandler, bios::keyboard_interrupt);
        handlers.place(bios::kTimerHandler, bios::timer_interrupt);
        bios::set_video_mode(memory, vga, kModeText, 0, config.refresh_hz);
        dos.show_command_line(memory, vga, config.command_line);
        std::copy(image.begin(), image.end(),
                  memory.bytes().begin() + ConventionalMemory::linear(config.image_segment, 0));
        std::memcpy(reported_vectors.data(), memory.bytes().data(), kVectorTableBytes);
        reschedule();
    }

    // --- time ---

    void check_running() const {
        if (halted) [[unlikely]] {
            throw RunStopped(dos.exited()
                                 ? "the program has ended: the machine runs nothing after exit"
                                 : "the run was stopped");
        }
    }

    void reschedule() {
        next_event = std::min({vga.raster().next_retrace_start(), keyboard.next_event(),
                               controller.next_receive(keyboard), pit.next_interrupt()});
    }

    // Everything due at `now`, the retrace start first: observers see the refresh that
    // has just ended before anything else happens at that moment.
    void run_due_events() {
        if (vga.raster().next_retrace_start() <= now) {
            vga.raster().begin_retrace();
            ++refreshes;
            for (Observer* observer : observers) observer->on_refresh(machine, refreshes - 1);
        }
        if (keyboard.next_event() <= now) keyboard.advance_to(now);
        if (controller.next_receive(keyboard) <= now) {
            controller.receive(keyboard, now);
            pic.raise(kIrqKeyboard);
        }
        if (pit.next_interrupt() <= now) {
            pit.interrupt_raised();
            pic.raise(kIrqTimer);
        }
        reschedule();
    }

    void advance_to(Time target, bool interrupts_at_events) {
        const Time reachable = std::min(target, limit);
        while (next_event <= reachable) {
            now = std::max(now, next_event);
            run_due_events();
            if (interrupts_at_events) serve_interrupts();
        }
        if (target > limit) {
            now = std::max(now, limit);
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.3f", to_seconds(limit));
            throw RunStopped(std::string("the run reached its time limit of ") + seconds +
                             " emulated seconds");
        }
        now = std::max(now, target);
    }

    // One operation's time, then any interrupt that has become due.
    void step(Time duration) {
        const Time target = now + duration;
        if (target < next_event && target <= limit) {
            now = target;
        } else {
            advance_to(target, false);
        }
        if (interrupts_enabled && pic.deliverable()) serve_interrupts();
    }

    // --- interrupts ---

    void serve_interrupts() {
        while (interrupts_enabled && pic.deliverable()) {
            report_vector_changes();
            dispatch(pic.acknowledge());
        }
    }

    void dispatch(uint8_t vector) {
        const retrace::FarPtr address{memory.peek16(0, static_cast<uint16_t>(vector * 4)),
                                      memory.peek16(0, static_cast<uint16_t>(vector * 4 + 2))};
        const retrace::InterruptHandler handler = handlers.at(address);
        if (handler == nullptr) {
            fault("interrupt " + hex(vector, 2) + "h vector points to " + far_text(address) +
                  ", where no handler is placed");
        }
        poll_port = 0;
        const bool interrupted_flag = interrupts_enabled;
        interrupts_enabled = false;
        ++handler_depth;
        handler(machine);
        --handler_depth;
        interrupts_enabled = interrupted_flag;  // IRET restores the flags
        poll_port = 0;
    }

    // Vectors are written a word at a time with interrupts off; each is reported once
    // it is whole, at the next STI or before an interrupt goes through the table.
    void report_vector_changes() {
        const uint8_t* table = memory.bytes().data();
        if (std::memcmp(table, reported_vectors.data(), kVectorTableBytes) == 0) return;
        for (size_t number = 0; number < kVectorTableBytes / 4; ++number) {
            uint8_t* reported = reported_vectors.data() + number * 4;
            if (std::memcmp(table + number * 4, reported, 4) == 0) continue;
            std::memcpy(reported, table + number * 4, 4);
            MachineEvent event{MachineEvent::Kind::vector};
            event.number = static_cast<uint8_t>(number);
            event.pointer = {static_cast<uint16_t>(reported[0] | reported[1] << 8),
                             static_cast<uint16_t>(reported[2] | reported[3] << 8)};
            emit(event);
        }
    }

    void emit(const MachineEvent& event) {
        for (Observer* observer : observers) observer->on_event(machine, event);
    }

    // --- ports ---

    // Every device on the bus, with what its accesses set off beyond the device itself.
    void connect_ports() {
        bus.connect(
            Pic::kPorts, [](Devices& d, uint16_t port) { return d.pic.read(port); },
            [](Devices& d, uint16_t port, uint8_t value) { d.pic.write(port, value); });
        bus.connect(
            KeyboardController::kPorts,
            [](Devices& d, uint16_t port) {
                const uint8_t value = d.controller.read(port, d.now);
                // A freed output buffer lets the next byte come.
                if (port == kKeyboardData) d.reschedule();
                return value;
            },
            [](Devices& d, uint16_t port, uint8_t value) { d.controller.write(port, value); });
        bus.connect(
            Pit::kPorts, [](Devices& d, uint16_t port) { return d.pit.read(port, d.now); },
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
            Raster::kPorts, [](Devices& d, uint16_t) { return d.vga.raster().read(d.now); },
            nullptr);
        bus.connect(
            Vga::kPorts, [](Devices& d, uint16_t) { return d.vga.misc_output(); }, nullptr);
    }

    void write_timer(uint16_t port, uint8_t value) {
        if (port == kPitCommand && !Pit::models(value)) {
            fault("PIT control word " + hex(value, 2) +
                  "h: channel 0 is modelled in modes 2 and 3 with binary counting");
        }
        if (pit.write(port, value, now)) {
            MachineEvent event{MachineEvent::Kind::timer};
            event.value = pit.state().command;
            event.count = pit.state().reload;
            emit(event);
        }
        reschedule();
    }

    // A program that reads the same value from the same port with nothing in between
    // is polling. It reads that value again on every cycle until something changes, so
    // the machine moves straight to its last such read: the one just before the port's
    // next change or the next event of any device (a keyboard byte, a retrace start,
    // and with them any interrupt). What it reads, and when, is what plain polling
    // would give; only the identical reads in between are left out.
    uint8_t skip_to_last_poll(uint16_t port, uint8_t value) {
        Time change = next_event;
        if (port == kInputStatus1) change = std::min(change, vga.raster().next_status_change(now));
        if (change == kNever || change <= now + kIoCycle) return value;
        const uint64_t cycles = (change - 1 - now) / kIoCycle;
        advance_to(now + cycles * kIoCycle, false);
        return bus.read(port);
    }

    uint8_t in(uint16_t port) {
        check_running();
        if (interrupts_enabled && pic.deliverable()) serve_interrupts();
        uint8_t value = bus.read(port);
        if (port == kInputStatus1 || port == kKeyboardData) {
            if (handler_depth == 0)
                last_wait = port == kInputStatus1 ? Wait::retrace : Wait::keyboard_port;
            if (poll_skipping && poll_port == port && poll_value == value) {
                value = skip_to_last_poll(port, value);
            }
            poll_port = port;
            poll_value = value;
        } else {
            poll_port = 0;
        }
        step(kIoCycle);
        return value;
    }

    void out(uint16_t port, uint8_t value) {
        check_running();
        if (interrupts_enabled && pic.deliverable()) serve_interrupts();
        poll_port = 0;
        bus.write(port, value);
        step(kIoCycle);
    }

    // REP OUTSB: one byte a cycle. A run of DAC data bytes that ends before the next
    // event is written at once; everything else goes byte by byte, so that events and
    // interrupts fall between the right bytes.
    void outs(uint16_t port, uint16_t segment, uint16_t offset, uint16_t count) {
        check_running();
        if (interrupts_enabled && pic.deliverable()) serve_interrupts();
        poll_port = 0;
        uint32_t done = 0;
        while (done < count) {
            const auto at = static_cast<uint16_t>(offset + done);
            if (port == kDacData) {
                const uint32_t quiet = quiet_cycles();
                const uint32_t run = std::min({quiet, count - done, 0x10000u - at});
                if (run > 0 &&
                    ConventionalMemory::linear(segment, at) + run <= ConventionalMemory::kSize) {
                    vga.dac().write_data(memory.view(ConventionalMemory::linear(segment, at), run));
                    now += run * kIoCycle;
                    done += run;
                    continue;
                }
            }
            bus.write(port, memory.peek8(segment, at));
            ++done;
            step(kIoCycle);
        }
    }

    // Whole cycles that can pass from now with no event and within the limit.
    uint32_t quiet_cycles() const {
        const Time bound = std::min(next_event == 0 ? 0 : next_event - 1, limit);
        if (bound <= now) return 0;
        return static_cast<uint32_t>(std::min<Time>((bound - now) / kIoCycle, 0x10000));
    }

    void set_interrupt_flag() {
        interrupts_enabled = true;
        report_vector_changes();
        serve_interrupts();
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
}

Machine::~Machine() = default;

// --- retrace::Pc ---

uint8_t Machine::in(uint16_t port) { return devices_->in(port); }
void Machine::out(uint16_t port, uint8_t value) { devices_->out(port, value); }
void Machine::outs(uint16_t port, uint16_t segment, uint16_t offset, uint16_t count) {
    devices_->outs(port, segment, offset, count);
}

void Machine::cli() {
    devices_->check_running();
    devices_->poll_port = 0;
    devices_->interrupts_enabled = false;
}

void Machine::sti() {
    devices_->check_running();
    devices_->poll_port = 0;
    devices_->set_interrupt_flag();
}

uint8_t Machine::peek8(uint16_t segment, uint16_t offset) {
    devices_->check_running();
    return devices_->memory.peek8(segment, offset);
}

void Machine::poke8(uint16_t segment, uint16_t offset, uint8_t value) {
    devices_->check_running();
    devices_->poll_port = 0;
    devices_->memory.poke8(segment, offset, value);
}

uint16_t Machine::peek16(uint16_t segment, uint16_t offset) {
    devices_->check_running();
    return devices_->memory.peek16(segment, offset);
}

void Machine::poke16(uint16_t segment, uint16_t offset, uint16_t value) {
    devices_->check_running();
    devices_->poll_port = 0;
    devices_->memory.poke16(segment, offset, value);
}

void Machine::copy(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment,
                   uint16_t from_offset, uint16_t count) {
    devices_->check_running();
    devices_->poll_port = 0;
    devices_->memory.copy(to_segment, to_offset, from_segment, from_offset, count);
}

void Machine::fill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) {
    devices_->check_running();
    devices_->poll_port = 0;
    devices_->memory.fill(segment, offset, value, count);
}

void Machine::fill16(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
    devices_->check_running();
    devices_->poll_port = 0;
    devices_->memory.fill16(segment, offset, value, count);
}

uint16_t Machine::image_segment() {
    devices_->check_running();
    return devices_->config.image_segment;
}

retrace::FarPtr Machine::handler_address(retrace::InterruptHandler handler) {
    Devices& d = *devices_;
    d.check_running();
    d.poll_port = 0;
    if (handler == nullptr) fault("no handler can be placed for a null function");
    const auto address = d.handlers.slot_for(handler, d.config.image_segment);
    if (!address) fault("all " + std::to_string(HandlerTable::kSlots) + " handler slots are taken");
    return *address;
}

void Machine::bios_set_video_mode(uint8_t mode) {
    Devices& d = *devices_;
    d.check_running();
    d.poll_port = 0;
    const uint8_t number = mode & 0x7F;
    if (number != kModeText && number != kModeGraphics) {
        fault("video mode " + hex(number, 2) + "h is not one this VGA models (03h, 13h)");
    }
    bios::set_video_mode(d.memory, d.vga, mode, d.now, d.config.refresh_hz);
    d.reschedule();
    MachineEvent event{MachineEvent::Kind::video_mode};
    event.value = number;
    d.emit(event);
}

// INT 15h function 86h waits with interrupts enabled, whatever the caller had.
void Machine::bios_wait(uint32_t microseconds) {
    Devices& d = *devices_;
    d.check_running();
    d.poll_port = 0;
    if (d.handler_depth == 0) d.last_wait = Wait::bios_wait;
    const bool caller_flag = d.interrupts_enabled;
    d.set_interrupt_flag();
    d.advance_to(d.now + from_microseconds(microseconds), true);
    d.interrupts_enabled = caller_flag;
}

void Machine::dos_print(uint16_t segment, uint16_t offset) {
    Devices& d = *devices_;
    d.check_running();
    d.poll_port = 0;
    d.dos.print(d.memory, d.vga, segment, offset);
}

// Function 07h waits for a key with interrupts enabled, so that the keyboard handler
// can fill the BIOS buffer; time moves from event to event meanwhile.
uint8_t Machine::dos_read_key() {
    Devices& d = *devices_;
    d.check_running();
    d.poll_port = 0;
    if (d.handler_depth == 0) d.last_wait = Wait::dos_key;
    if (const auto character = d.dos.read_key(d.memory)) return *character;
    const bool caller_flag = d.interrupts_enabled;
    d.set_interrupt_flag();
    for (;;) {
        if (const auto character = d.dos.read_key(d.memory)) {
            d.interrupts_enabled = caller_flag;
            return *character;
        }
        d.advance_to(std::max(d.next_event, d.now), true);
    }
}

void Machine::dos_exit(uint8_t return_code) {
    Devices& d = *devices_;
    d.check_running();
    d.poll_port = 0;
    d.report_vector_changes();
    d.dos.exit(return_code);
    d.halted = true;
    MachineEvent event{MachineEvent::Kind::exit};
    event.value = return_code;
    d.emit(event);
}

// The sound driver's entry is the one far address with something behind it: the
// driver fitted there, or, with none, nothing that does anything.
void Machine::far_call(retrace::FarPtr entry, retrace::Registers& registers) {
    Devices& d = *devices_;
    d.check_running();
    if (d.interrupts_enabled && d.pic.deliverable()) d.serve_interrupts();
    d.poll_port = 0;
    const retrace::FarPtr driver_entry{kSoundDriverEntry, sound_driver_segment()};
    if (ConventionalMemory::linear(entry.segment, entry.offset) !=
        ConventionalMemory::linear(driver_entry.segment, driver_entry.offset)) {
        fault("far call to " + far_text(entry) +
              ", where nothing is placed (the sound driver's entry is " + far_text(driver_entry) + ")");
    }
    MachineEvent event{MachineEvent::Kind::sound_call};
    event.registers = registers;
    d.emit(event);
    if (d.sound_driver != nullptr) {
        d.sound_driver->call({d.memory, driver_entry.segment, d.now, refresh_period()}, registers);
    }
    d.step(kFarCallCost);
}

void Machine::checkpoint(retrace::Checkpoint what, uint8_t value) {
    Devices& d = *devices_;
    d.check_running();
    d.poll_port = 0;
    for (Observer* observer : d.observers) observer->on_checkpoint(*this, what, value);
}

// --- host side ---

void Machine::add_observer(Observer* observer) {
    if (observer != nullptr) devices_->observers.push_back(observer);
}

Time Machine::now() const { return devices_->now; }
uint64_t Machine::refresh_count() const { return devices_->refreshes; }
double Machine::refresh_hz() const {
    return refresh_rate(devices_->vga.mode(), devices_->config.refresh_hz);
}
Time Machine::refresh_period() const { return devices_->vga.raster().state().period; }

void Machine::set_sound_driver(SoundDriver* driver) { devices_->sound_driver = driver; }

uint16_t Machine::sound_driver_segment() const {
    return static_cast<uint16_t>(devices_->config.image_segment - kSoundDriverParagraphs);
}

void Machine::key_down(Time at, Key key) {
    devices_->keyboard.schedule(std::max(at, devices_->now), key, true);
    devices_->reschedule();
}

void Machine::key_up(Time at, Key key) {
    devices_->keyboard.schedule(std::max(at, devices_->now), key, false);
    devices_->reschedule();
}

void Machine::set_time_limit(Time limit) { devices_->limit = limit; }

void Machine::request_stop() {
    devices_->stop_requested = true;
    devices_->halted = true;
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

void Machine::set_poll_skipping(bool enabled) { devices_->poll_skipping = enabled; }

ConventionalMemory& Machine::memory() { return devices_->memory; }
const ConventionalMemory& Machine::memory() const { return devices_->memory; }

}  // namespace pc

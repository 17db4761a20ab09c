// The emulated PC: memory, VGA, keyboard and keyboard controller, PIC, PIT, BIOS, DOS
// and the sound driver's place, driven by virtual time. The intro runs against it
// through retrace::Pc; hosts drive it from the other side (keys, observers, limits, the
// sound driver) and read what it shows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/sound_driver.h"
#include "pc/time/clock.h"
#include "pc/vga/attribute_controller.h"
#include "platform/pc.h"

namespace retrace::pc {

inline constexpr uint8_t kModeText = 0x03;
inline constexpr uint8_t kModeGraphics = 0x13;

inline constexpr uint16_t kGraphicsSegment = 0xA000;
inline constexpr uint16_t kTextSegment = 0xB800;
inline constexpr uint32_t kFramebufferBytes = 64000;
inline constexpr uint32_t kTextBytes = 4000;

struct MachineConfig {
    // Display refresh rate in Hz; 0 keeps the VGA's own rates (mode 13h 25.175 MHz /
    // (800 x 449) = 70.086 Hz, mode 03h 28.322 MHz / (900 x 449) = 70.087 Hz).
    double refresh_hz = 0;
    // Paragraph at which the intro image is loaded; the sound driver's 4,128 bytes
    // lie below it.
    uint16_t image_segment = 0x2000;
    // The command shown at the DOS prompt at power-on.
    std::string command_line = "RETRACE";
};

// Something the machine did that a trace records.
struct MachineEvent {
    enum class Kind : uint8_t {
        video_mode,       // value: the mode set through INT 10h
        vector,           // number: the interrupt; pointer: its new far address
        preset_row_scan,  // value: the Preset Row Scan written to CRTC register 08h
        exit,             // value: the return code given to INT 21h function 4Ch
        timer,            // value: PIT channel 0's control word; count: the count just completed
        sound_call,  // registers: a far call to the sound driver's entry, as the caller set them
    };
    Kind kind;
    uint8_t value = 0;
    uint8_t number = 0;
    FarPtr pointer{};
    uint16_t count = 0;
    Registers registers{};
};

class Machine;

// Hosts watch a run through observers. Calls come on the intro's own thread, from
// inside the Pc operation during which the moment occurs.
class Observer {
public:
    virtual ~Observer() = default;
    // A retrace start has ended refresh `number`. Refresh 0 runs from power-on to the
    // first retrace start, refresh n from the n-th retrace start to the next. What it
    // showed is the framebuffer or text memory as it stands now, through the DAC as it
    // stands now: the palette upload for the next refresh has not begun.
    virtual void on_refresh(Machine&, uint64_t /*number*/) {}
    virtual void on_checkpoint(Machine&, Checkpoint, uint8_t /*value*/) {}
    virtual void on_event(Machine&, const MachineEvent&) {}
};

// Thrown out of a Pc operation when the host stops the run (a time limit reached, a
// window closed). The intro holds no resources, so unwinding through it is safe.
struct RunStopped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the intro was waiting on at its last wait; hosts use it to explain a run that
// does not end.
enum class Wait : uint8_t { none, retrace, keyboard_port, dos_key, bios_wait };

class Machine final : public Pc {
public:
    // Powers on: BIOS data area, vectors, text mode 03h with the DOS prompt, the
    // image (exactly 108,944 bytes) at the load segment.
    Machine(const MachineConfig& config, std::span<const uint8_t> image);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // --- retrace::Pc ---
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;
    void outs(uint16_t port, uint16_t segment, uint16_t offset, uint16_t count) override;
    void cli() override;
    void sti() override;
    uint16_t peek16(uint16_t segment, uint16_t offset) override;
    void poke16(uint16_t segment, uint16_t offset, uint16_t value) override;
    void copy(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment, uint16_t from_offset,
              uint16_t count) override;
    void fill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) override;
    void fill16(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) override;
    uint16_t image_segment() override;
    FarPtr handler_address(InterruptHandler handler) override;
    void bios_set_video_mode(uint8_t mode) override;
    void bios_wait(uint32_t microseconds) override;
    void dos_print(uint16_t segment, uint16_t offset) override;
    uint8_t dos_read_key() override;
    void dos_exit(uint8_t return_code) override;
    void far_call(FarPtr entry, Registers& registers) override;
    void checkpoint(Checkpoint what, uint8_t value) override;

    // --- host side ---
    void add_observer(Observer* observer);
    Time now() const;
    uint64_t refresh_count() const;  // retrace starts since power-on: the refresh now shown
    double refresh_hz() const;       // of the current mode
    Time refresh_period() const;     // of the current mode

    // Fits a sound driver at the driver's entry (not owned; nullptr takes it out).
    void set_sound_driver(SoundDriver* driver);
    // Where the driver lies: kSoundDriverParagraphs below the load segment.
    uint16_t sound_driver_segment() const;

    // Key transitions at a virtual time at or after now(); the keyboard sends the
    // set-1 make code (repeated by typematic while held) and later the break code.
    void key_down(Time at, Key key);
    void key_up(Time at, Key key);

    // A run whose virtual time would pass the limit stops with RunStopped.
    void set_time_limit(Time limit);
    // The next Pc operation throws RunStopped.
    void request_stop();

    bool exited() const;
    uint8_t return_code() const;
    Wait last_wait() const;

    // What the display shows.
    uint8_t video_mode() const;
    std::span<const uint8_t> framebuffer() const;  // 64,000 bytes at A000:0000
    std::span<const uint8_t> text_memory() const;  // 4,000 bytes at B800:0000
    std::span<const uint8_t, 768> dac() const;     // 256 x (red, green, blue), 0 to 63
    uint8_t preset_row_scan() const;               // CRTC register 08h, bits 0 to 4
    uint8_t cursor_row() const;
    uint8_t cursor_column() const;
    uint8_t cursor_start() const;  // CRTC register 0Ah bits 0 to 4
    uint8_t cursor_end() const;    // CRTC register 0Bh bits 0 to 4
    bool cursor_shown() const;     // text mode, and CRTC register 0Ah bit 5 (cursor off) clear
    // The 16 text attribute colours as six-bit DAC levels.
    std::array<DacColour, 16> text_colours() const;

    // Polling loops on 3DAh and 60h jump ahead to their last poll before a change (the
    // default); off, every poll is carried out. The values a loop reads and the times
    // at which it reads a change are the same either way.
    void set_poll_skipping(bool enabled);

    ConventionalMemory& memory();
    const ConventionalMemory& memory() const;

private:
    struct Devices;

    // Byte reads and writes, the intro's most frequent operations, go straight to the
    // memory's bytes while they are plain ones: reads while the machine runs, writes
    // while besides no poll is in progress (a write breaks it off). Otherwise they come
    // here and the machine does what it does on any operation.
    uint8_t read8(uint16_t segment, uint16_t offset) override;
    void write8(uint16_t segment, uint16_t offset, uint8_t value) override;
    // What the bytes are offered for now, after the machine halted or a poll began.
    void reoffer_bytes();

    // How the memory operations begin: on a machine that still runs, and for a write,
    // with a poll in progress broken off.
    void begin_reading() const;
    void begin_writing();
    [[noreturn, gnu::cold, gnu::noinline]] void refuse() const;

    // What the memory operations need lies in the machine itself, one load away, not
    // behind the devices.
    ConventionalMemory memory_;
    bool halted_ = false;  // stopped by the host or exited: every operation throws
    std::unique_ptr<Devices> devices_;
};

}  // namespace retrace::pc

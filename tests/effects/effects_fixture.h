// An intro image in conventional memory with the stored configuration and effect state,
// every other image byte 0, and a framebuffer of colour 0 as the mode change leaves it.
// Each effect's tests fill in the assets they need and change the state they test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>

#include "effects/framebuffer.h"
#include "model/image_layout.h"
#include "model/segments.h"
#include "pc/memory.h"

namespace retrace::testing {

class EffectsTest : public ::testing::Test {
protected:
    // Where a loader would put the image: room below it for the sound driver.
    static constexpr uint16_t kImageSegment = 0x1000;

    EffectsTest()
        : segments{.image = kImageSegment,
                   .picture = static_cast<uint16_t>(kImageSegment + layout::kStoredPictureSegment),
                   .font = static_cast<uint16_t>(kImageSegment + layout::kStoredFontSegment)} {
        set_image8(layout::kEffectFlags, layout::kStoredEffectFlags);
        set_image8(layout::kExitOptions, layout::kStoredExitOptions);

        set_image8(layout::kRevealDivider, 2);
        set_image16(layout::kRevealSourceOffset, 0xF780);
        set_image8(layout::kRevealRowsRemaining, 199);

        set_image8(layout::kScrollerFrameCounter, 2);
        set_image16(layout::kScrollerGlyphOffset, 0);
        set_image16(layout::kScrollerTextPosition, layout::kScrollTextLength);
        set_image8(layout::kScrollTextEndMark, layout::kEndMark);

        set_image8(layout::kFadeInState + layout::kFadeDivider, 1);
        set_image8(layout::kFadeInState + layout::kFadeStepCount, 0);
        set_image8(layout::kFadeOutState + layout::kFadeDivider, 2);
        set_image8(layout::kFadeOutState + layout::kFadeStepCount, 0);

        for (uint16_t entry = 0; entry < 256; ++entry) {
            set_image8(static_cast<uint16_t>(layout::kCurrentPalette + 3 * entry), 30);
        }

        // One entry that rotates entry 0 onto itself, then the end mark.
        set_image16(layout::kCycleTable, 0x0000);
        set_image16(layout::kCycleTable + 2, 0x0000);
        set_image16(layout::kCycleTable + 4, layout::kCycleEndMark);

        set_image16(layout::kStarRowSource, 0);
        set_image8(layout::kStarSpawnAllowed, 1);
        set_image8(layout::kStarSpawnCountdown, 1);
        set_image8(layout::kStarNextSpeed, 6);
    }

    uint8_t image8(uint16_t offset) { return memory.peek8(segments.image, offset); }
    void set_image8(uint16_t offset, uint8_t value) { memory.poke8(segments.image, offset, value); }
    void set_image16(uint16_t offset, uint16_t value) {
        memory.poke16(segments.image, offset, value);
    }
    std::span<const uint8_t> image_bytes(uint16_t offset, uint32_t count) const {
        return memory.view(pc::ConventionalMemory::linear(segments.image, offset), count);
    }

    uint8_t pixel(uint16_t row, uint16_t column) {
        return memory.peek8(kFramebufferSegment, framebuffer_offset(row, column));
    }
    void set_pixel(uint16_t row, uint16_t column, uint8_t value) {
        memory.poke8(kFramebufferSegment, framebuffer_offset(row, column), value);
    }
    // The whole 64 KiB window at A000h, the screen and the bytes after it.
    std::span<const uint8_t> framebuffer_window() const {
        return memory.view(pc::ConventionalMemory::linear(kFramebufferSegment, 0), 0x10000);
    }

    // On the heap: a fixture a whole megabyte long puts later base classes of a test
    // further from its start than the undefined-behaviour checker accepts.
    std::unique_ptr<pc::ConventionalMemory> memory_owner =
        std::make_unique<pc::ConventionalMemory>();
    pc::ConventionalMemory& memory = *memory_owner;
    Segments segments;
};

}  // namespace retrace::testing

// What the DOS test build (RETRACET.EXE) leaves in its folder after a run, read back:
// TRACE.TXT, HOLD.BIN, EXIT.BIN, DRIVER.BIN and RESULT.TXT (dos/recording_pc.h gives
// the formats).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "call_log.h"
#include "run_record.h"

namespace retrace::dos_test {

struct DosRecord {
    // Its driver calls are those of the driver's log, one for each call logged; its
    // Preset Row Scan values those kept.
    RunRecord run;
    CallLog driver_log;
    // Where DOS loaded the program: RESULT.TXT's "segments" line.
    uint16_t driver_segment = 0;
    uint16_t image_segment = 0;
    uint16_t program_segment = 0;
    // RESULT.TXT: each line's first word and the words after it; lines that repeat a
    // first word (preset-row-scan, port-60) add their words to the same entry.
    std::map<std::string, std::vector<std::string>> result;
};

// Throws std::runtime_error naming the file and line that is missing or malformed, and
// when RESULT.TXT lacks its last line "end" (a run cut short, or its record read before
// DOSBox had written it whole).
DosRecord read_dos_record(const std::filesystem::path& folder);

}  // namespace retrace::dos_test

#include "dos_record.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace retrace::dos_test {

namespace {

std::ifstream open(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return in;
}

std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in = open(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t hex(const std::string& word, const std::filesystem::path& path, int line) {
    size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(word, &used, 16);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != word.size()) {
        throw std::runtime_error(path.string() + " line " + std::to_string(line) + ": '" + word +
                                 "' is not hexadecimal");
    }
    return static_cast<uint32_t>(value);
}

// "number snapshot steps flags fb palette", e.g. "1 BA 13457 BA 763EDF24 720F09CF".
PassRecord parse_pass(const std::string& text, const std::filesystem::path& path, int line) {
    std::istringstream words(text);
    std::string number, snapshot, steps, flags, fb, palette, extra;
    if (!(words >> number >> snapshot >> steps >> flags >> fb >> palette) || (words >> extra)) {
        throw std::runtime_error(path.string() + " line " + std::to_string(line) +
                                 ": not six fields: '" + text + "'");
    }
    PassRecord pass;
    pass.number = static_cast<uint32_t>(std::stoul(number));
    pass.snapshot = static_cast<uint8_t>(hex(snapshot, path, line));
    for (char step : steps) {
        if (step < '0' || step > '7') {
            throw std::runtime_error(path.string() + " line " + std::to_string(line) + ": step '" +
                                     step + "' is not a bit number");
        }
        pass.steps.push_back(static_cast<uint8_t>(step - '0'));
    }
    pass.flags = static_cast<uint8_t>(hex(flags, path, line));
    pass.framebuffer_crc = hex(fb, path, line);
    pass.palette_crc = hex(palette, path, line);
    return pass;
}

std::string without_cr(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

DosRecord read_dos_record(const std::filesystem::path& folder) {
    DosRecord record;
    const auto trace_path = folder / "TRACE.TXT";
    std::ifstream trace = open(trace_path);
    int line_number = 0;
    for (std::string line; std::getline(trace, line);) {
        ++line_number;
        record.run.passes.push_back(parse_pass(without_cr(line), trace_path, line_number));
    }
    record.run.text_at_exit_hold = read_bytes(folder / "HOLD.BIN");
    record.run.text_at_exit = read_bytes(folder / "EXIT.BIN");
    const auto result_path = folder / "RESULT.TXT";
    std::ifstream result = open(result_path);
    line_number = 0;
    std::vector<uint32_t> segments;
    for (std::string line; std::getline(result, line);) {
        ++line_number;
        std::istringstream words(without_cr(line));
        std::string key;
        if (!(words >> key)) continue;
        auto& values = record.result[key];
        for (std::string word; words >> word;) {
            values.push_back(word);
            if (key == "preset-row-scan") {
                record.run.preset_row_scans.push_back(
                    static_cast<uint8_t>(hex(word, result_path, line_number)));
            } else if (key == "segments") {
                segments.push_back(hex(word, result_path, line_number));
            }
        }
    }

    if (record.result.count("end") == 0) {
        throw std::runtime_error(result_path.string() + " ends after " +
                                 std::to_string(line_number) +
                                 " lines, before its last line 'end': the record is incomplete");
    }
    if (segments.size() != 3) {
        throw std::runtime_error(result_path.string() +
                                 ": no line 'segments DRIVER IMAGE PROGRAM'");
    }
    record.driver_segment = static_cast<uint16_t>(segments[0]);
    record.image_segment = static_cast<uint16_t>(segments[1]);
    record.program_segment = static_cast<uint16_t>(segments[2]);
    record.driver_log = read_call_log(read_bytes(folder / "DRIVER.BIN"));
    for (const LoggedCall& entry : record.driver_log.entries) {
        const DriverCall call{entry.ax, entry.bx, entry.cx, entry.dx, entry.driver_word};
        record.run.driver_calls.insert(record.run.driver_calls.end(), entry.count, call);
    }
    return record;
}

}  // namespace retrace::dos_test

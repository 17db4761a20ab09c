// write_golden_traces GOLDEN_DIR WORK_DIR: plays every golden run and writes its trace
// into GOLDEN_DIR as NAME.jsonl, saying for each whether, and where first, it changed.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "golden_runs.h"
#include "trace_difference.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: write_golden_traces GOLDEN_DIR WORK_DIR\n";
        return 2;
    }
    const fs::path golden_dir = argv[1];
    const fs::path work = argv[2];
    for (const retrace::golden::GoldenRun& run : retrace::golden::golden_runs()) {
        const fs::path run_work = work / run.name;
        fs::remove_all(run_work);
        fs::create_directories(run_work);
        const fs::path fresh = run_work / "trace.jsonl";
        if (!retrace::golden::write_trace(run, run_work, fresh, std::cerr)) return 1;

        const fs::path golden_path = golden_dir / (run.name + ".jsonl");
        std::string change = "new";
        if (std::ifstream old(golden_path, std::ios::binary); old) {
            std::ifstream written(fresh, std::ios::binary);
            const auto difference = retrace::golden::first_difference(old, written);
            change = difference ? "changed, first at " + *difference : "unchanged";
        }
        fs::copy_file(fresh, golden_path, fs::copy_options::overwrite_existing);
        std::cout << golden_path.string() << ": " << change << "\n";
    }
    return 0;
}

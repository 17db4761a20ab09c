#include "host/record/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace host::record {
namespace {

namespace fs = std::filesystem;

std::string partial_name(const std::string& target) {
    const fs::path path(target);
    return (path.parent_path() /
            ("." + path.filename().string() + ".partial-" + std::to_string(::getpid())))
        .string();
}

}  // namespace

std::optional<std::string> OutputFile::problem(const std::string& target) {
    const fs::path path(target);
    std::error_code error;
    if (path.filename().empty()) return target + " names a folder, not a file";
    if (fs::is_directory(path, error)) return target + " is a folder";
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    if (!fs::is_directory(folder, error))
        return "cannot write " + target + ": the folder " + folder.string() + " does not exist";
    const std::string probe = partial_name(target);
    std::FILE* file = std::fopen(probe.c_str(), "wb");
    if (file == nullptr) return "cannot write " + target + ": " + std::strerror(errno);
    std::fclose(file);
    fs::remove(probe, error);
    return std::nullopt;
}

OutputFile::OutputFile(std::string target)
    : target_(std::move(target)), partial_(partial_name(target_)) {}

OutputFile::~OutputFile() {
    if (!committed_) discard();
}

bool OutputFile::commit(std::string& error) {
    std::error_code failure;
    fs::rename(partial_, target_, failure);
    if (failure) {
        error = "cannot put " + target_ + " in place: " + failure.message();
        discard();
        return false;
    }
    committed_ = true;
    return true;
}

void OutputFile::discard() {
    std::error_code ignored;
    fs::remove(partial_, ignored);
}

}  // namespace host::record

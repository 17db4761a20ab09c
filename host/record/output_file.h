// A file written under a temporary name beside its target and renamed onto it only
// once it is whole, so that nothing that looks finished is ever half written. All the
// recorder's and the study commands' handling of their output's path is here.
#pragma once

#include <optional>
#include <string>

namespace host::record {

class OutputFile {
public:
    // Why `target` cannot be written, in one line naming it: its folder missing, a
    // folder in its place, no file creatable beside it; nothing when it can.
    static std::optional<std::string> problem(const std::string& target);

    explicit OutputFile(std::string target);
    // A file that was never committed is removed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& target() const { return target_; }
    // Where the file is written until it is whole: a hidden name in the target's folder.
    const std::string& partial() const { return partial_; }

    // Renames the whole file onto the target; false with the reason in `error`.
    bool commit(std::string& error);
    // Removes what was written.
    void discard();

private:
    std::string target_;
    std::string partial_;
    bool committed_ = false;
};

}  // namespace host::record

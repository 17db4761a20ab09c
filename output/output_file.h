// One way to write every file the program makes. A regular file, new or old and reached
// through any symbolic links, is written to a temporary file in its own folder, flushed
// to the disk and renamed over it once whole, so that no failure, signal or crash leaves
// half a file under its name. Anything else (a device, a pipe, "-" for standard output)
// is written directly, and never renamed over or removed; so is a name that leads to
// the file the program's standard output or error writes to, which is written through
// that stream, where it stands.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace retrace::output {

// The name that stands for standard output.
inline constexpr std::string_view kStandardOutput = "-";

// "standard output" for "-", otherwise the name as given.
std::string display_name(const std::string& name);

// What went wrong with an output: message() is "cannot write NAME: REASON" (or "cannot
// create"), the reason the system's own words; name and reason are there alone for
// callers that say it their own way. A value handed back, never thrown.
class OutputError {
public:
    OutputError(const std::string& name, const std::string& reason, std::string_view verb);
    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    const std::string& message() const { return message_; }

private:
    std::string name_;
    std::string reason_;
    std::string message_;
};

// A file as the file system knows it, whatever names and links lead to it: its device
// and inode once it exists, otherwise the path it would be created at.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
    bool discards = false;  // the null device, which any number of outputs may share

    bool same_file(const FileIdentity& other) const;
};

FileIdentity identify(const std::string& name);

// A file a run reads or writes, with what the command line calls it ("--trace").
struct RunFile {
    std::string role;
    std::string name;
};

// The first output that is also one of the inputs, or the first two outputs that are
// one file, in one line; nothing when every output is a file of its own.
std::optional<std::string> find_clash(const std::vector<RunFile>& inputs,
                                      const std::vector<RunFile>& outputs);

// Why the output could not be written (a folder, a folder that does not exist, a folder
// that does not let us write in it, ...); nothing when it can be. Creates nothing.
std::optional<OutputError> check_output(const std::string& name);

// An output being written. Writes are buffered; the first that fails is kept as the
// error, the temporary file is removed at once (freeing the disk for the others), and
// nothing more is written. An output that cannot be created is failed from the start.
class OutputFile {
public:
    // Opens the output: a regular file as a temporary file beside the file the name
    // leads to (which keeps its old contents until commit), anything else directly.
    // When it cannot be, failed() at once with "cannot create NAME: REASON".
    explicit OutputFile(const std::string& name);
    // A file not committed is abandoned.
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view bytes);
    // Whether bytes already written can be written again in place (a header filled in
    // at the end): a regular file or a device that seeks, not a pipe.
    bool can_rewrite() const { return can_rewrite_; }
    void rewrite(uint64_t offset, std::string_view bytes);

    // Everything written out and, for a regular file, flushed to the disk; the name
    // still leads to what it held before. False when a write failed.
    bool flush_to_disk();
    // flush_to_disk, then the temporary renamed over the name's file; false when
    // anything failed, and then nothing is left of the temporary.
    bool commit();
    // Drops what was written: the temporary removed, a device or pipe left as it is.
    void abandon();

    // For a writer that opens its file by name (a media library): the name to open and
    // write in place of this object's writes. A regular file's temporary, which commit
    // renames as it does any other; a device, pipe or standard output by its descriptor.
    std::string path_for_writer() const;

    bool failed() const { return error_.has_value(); }
    const std::optional<OutputError>& error() const { return error_; }
    const std::string& name() const { return name_; }
    // Written straight into a device, a pipe or standard output.
    bool direct() const { return !regular_; }

private:
    bool write_out(const char* data, size_t size);
    void fail(int error_number);
    void close_file();

    std::string name_;
    std::string final_path_;  // a regular file: where it is renamed to
    std::string temporary_;   // a regular file: the temporary written meanwhile
    int fd_ = -1;
    bool regular_ = false;
    bool can_rewrite_ = false;
    uint64_t start_ = 0;  // where the output began in a device or standard output
    bool done_ = false;   // committed or abandoned
    std::string buffer_;
    std::optional<OutputError> error_;
};

// A program that catches its stop signals without restarting the calls they interrupt
// says here how to tell that it is stopping. A write into a pipe or a device then waits
// for the other end no more than kStoppingGraceSeconds in all, and an open that waits
// for a pipe's reader gives up at once, each failing as interrupted, so that the
// program ends even when its reader has stalled. Nothing (the default) for never.
inline constexpr double kStoppingGraceSeconds = 0.5;
void set_stopping_check(bool (*stopping)());

// A whole file at once (a picture, an image); why it could not be, or nothing.
std::optional<OutputError> write_file(const std::string& name, std::string_view bytes);

}  // namespace retrace::output

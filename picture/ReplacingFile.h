#pragma once

#include <cstddef>
#include <string>

namespace quarvel {

// A file written whole or not at all: the bytes go to a temporary file of
// our own beside the target, which is flushed to the disk and renamed over
// the target only once all of them are written; the folder is then flushed
// too, so the new name survives a crash. A target that exists and is not a
// regular file (a folder, a device, a FIFO, a socket, also behind a
// symbolic link) is refused before anything is written, and so is a
// regular file the user may not write (read-only to them) or one with
// other names (hard links), which a rename would part from the new file:
// it is never written in place, which could leave it half written. Temporary files
// that an interrupted save of ours left in the folder (older than this
// process, their writer gone) are removed when the next one is opened.
//
// Paths are in the file system's encoding. Every failure keeps its cause
// in words (Failure), taken from the system's error where there is one.
class ReplacingFile {
  public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    // Removes the temporary file unless Commit succeeded.
    ~ReplacingFile();

    bool Open(const std::string& path);
    bool Write(const void* bytes, std::size_t count);
    bool Commit();

    // The temporary file's name while it is open: for a writer of its own
    // (another process) to write the bytes into instead of Write. Commit
    // then flushes and renames whatever it holds.
    const std::string& TemporaryPath() const { return temporary_; }

    // Why the last call failed ("no space is left on the device"), and
    // the system's error number behind it (0 when there is none).
    const std::string& Failure() const { return failure_; }
    int SystemError() const { return error_; }

    // Why `path` must not be replaced ("it is a FIFO (named pipe), not a
    // regular file", "it is read-only to you, ..."), or an empty text when
    // it may be replaced or there is nothing there.
    static std::string Refusal(const std::string& path);

    // The temporary files of this program look so: ".quarvel-save-" PID
    // "-" six letters or digits ".tmp".
    static bool IsOurTemporaryName(const std::string& name);

  private:
    bool Fail(int error, std::string cause = {});
    void Discard();

    std::string target_;     // the final name, symbolic links followed
    std::string temporary_;  // while it exists
    int fd_ = -1;
    std::string failure_;
    int error_ = 0;
};

// The cause of a failed file operation in words, for a message.
std::string DescribeFileError(int error);

}  // namespace quarvel

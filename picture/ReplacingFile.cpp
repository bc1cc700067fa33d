#include "picture/ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quarvel {

namespace {

constexpr char kPrefix[] = ".quarvel-save-";
constexpr char kSuffix[] = ".tmp";
constexpr int kLetters = 6;
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// When this process began, near enough: before main. A temporary file last
// written before it cannot be one that this process is still writing.
const timespec kStarted = [] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO (named pipe)";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "a special file";
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Six letters that differ from call to call and from process to process.
std::string Letters() {
    static std::atomic<unsigned long long> counter{0};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long long mix = (static_cast<unsigned long long>(now.tv_nsec) << 20) ^
                             static_cast<unsigned long long>(now.tv_sec) ^
                             (counter.fetch_add(1) * 0x9e3779b97f4a7c15ULL);
    std::string letters;
    for (int i = 0; i < kLetters; ++i) {
        mix ^= mix >> 29;
        mix *= 0xbf58476d1ce4e5b9ULL;
        letters += kAlphabet[mix % (sizeof kAlphabet - 1)];
    }
    return letters;
}

// Removes the temporary files of saves of ours that were interrupted:
// regular files of this user with our name pattern, last written before
// this process began, whose process is gone.
void RemoveStale(const std::string& folder) {
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        return;  // creating the temporary file then says why
    }
    const int fd = dirfd(directory);
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (!ReplacingFile::IsOurTemporaryName(name)) {
            continue;
        }
        struct stat st {};
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid() || !Before(st.st_mtim, kStarted)) {
            continue;
        }
        const long pid = std::strtol(name.c_str() + sizeof kPrefix - 1, nullptr, 10);
        if (pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) == 0) {
            continue;  // its writer may still be at work
        }
        unlinkat(fd, name.c_str(), 0);
    }
    closedir(directory);
}

}  // namespace

std::string DescribeFileError(int error) {
    switch (error) {
        case ENOSPC:
            return "no space is left on the device";
        case EDQUOT:
            return "the disk quota is exceeded";
        case EROFS:
            return "the file system is read-only";
        case EACCES:
        case EPERM:
            return "permission denied";
        case ENOENT:
            return "the folder does not exist";
        case ENOTDIR:
            return "a part of the path is not a folder";
        case EISDIR:
            return "it is a folder";
        case ENAMETOOLONG:
            return "the name is too long";
        case EFBIG:
            return "the file would be too large for the file system";
        case ENOMEM:
            return "not enough memory";
        case EMFILE:
        case ENFILE:
            return "too many files are open";
        case ELOOP:
            return "too many symbolic links";
        case EIO:
            return "an input/output error of the device";
        default:
            break;
    }
    char buffer[256];
    // The GNU strerror_r: returns the text, in the buffer or elsewhere.
    return strerror_r(error, buffer, sizeof buffer);
}

bool ReplacingFile::IsOurTemporaryName(const std::string& name) {
    const std::size_t prefix = sizeof kPrefix - 1;
    const std::size_t suffix = sizeof kSuffix - 1;
    if (name.size() < prefix + 1 + 1 + kLetters + suffix || name.compare(0, prefix, kPrefix) != 0 ||
        name.compare(name.size() - suffix, suffix, kSuffix) != 0) {
        return false;
    }
    const std::string middle = name.substr(prefix, name.size() - prefix - suffix);
    const std::size_t dash = middle.size() - kLetters - 1;
    if (middle[dash] != '-') {
        return false;
    }
    for (std::size_t i = 0; i < dash; ++i) {
        if (middle[i] < '0' || middle[i] > '9') {
            return false;
        }
    }
    for (std::size_t i = dash + 1; i < middle.size(); ++i) {
        if (std::strchr(kAlphabet, middle[i]) == nullptr || middle[i] == '\0') {
            return false;
        }
    }
    return true;
}

ReplacingFile::~ReplacingFile() {
    Discard();
}

void ReplacingFile::Discard() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool ReplacingFile::Fail(int error, std::string cause) {
    error_ = error;
    failure_ = cause.empty() ? DescribeFileError(error) : std::move(cause);
    Discard();
    return false;
}

namespace {

// What is at `path`: whether something is, where a link leads, why it
// must not be replaced.
struct Target {
    bool exists = false;
    std::string resolved;  // symbolic links followed
    mode_t mode = 0;
    int error = 0;          // the system's, when it could not be told
    std::string refusal;    // in words
};

// A regular file is replaced only where the user could have written it,
// and only when it has no other name: a file made read-only is meant to
// stay, and a rename would part a hard link from the new file.
void RefuseKept(Target& target, const struct stat& st) {
    if (faccessat(AT_FDCWD, target.resolved.c_str(), W_OK, AT_EACCESS) != 0) {
        if (errno == EACCES) {
            target.refusal = "it is read-only to you, so it is left as it is";
        } else if (errno != EROFS) {
            // A read-only file system: creating the new file says so.
            target.error = errno;
            target.refusal = DescribeFileError(errno);
        }
        return;
    }
    if (st.st_nlink > 1) {
        target.refusal = "it has " + std::to_string(st.st_nlink) +
                         " names (hard links), which replacing it would part, so it is left as "
                         "it is";
    }
}

Target Examine(const std::string& path) {
    Target target;
    target.resolved = path;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            target.error = errno;
            target.refusal = DescribeFileError(errno);
        }
        return target;
    }
    target.exists = true;
    target.mode = st.st_mode;
    if (!S_ISLNK(st.st_mode)) {
        if (!S_ISREG(st.st_mode)) {
            target.refusal = "it is " + KindOf(st.st_mode) + ", not a regular file";
        } else {
            RefuseKept(target, st);
        }
        return target;
    }
    // The file the link names is replaced, the link kept.
    if (stat(path.c_str(), &st) != 0) {
        target.error = errno;
        target.refusal =
            errno == ENOENT ? "it is a symbolic link to nothing" : DescribeFileError(errno);
        return target;
    }
    target.mode = st.st_mode;
    if (!S_ISREG(st.st_mode)) {
        target.refusal =
            "it is a symbolic link to " + KindOf(st.st_mode) + ", not a regular file";
        return target;
    }
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        target.error = errno;
        target.refusal = DescribeFileError(errno);
        return target;
    }
    target.resolved = resolved;
    std::free(resolved);
    RefuseKept(target, st);
    return target;
}

}  // namespace

std::string ReplacingFile::Refusal(const std::string& path) {
    return Examine(path).refusal;
}

bool ReplacingFile::Open(const std::string& path) {
    Discard();
    failure_.clear();
    error_ = 0;
    const Target target = Examine(path);
    if (!target.refusal.empty()) {
        return Fail(target.error, target.refusal);
    }
    target_ = target.resolved;

    const std::string folder = FolderOf(target_);
    RemoveStale(folder);
    const std::string start = (folder == "/" ? "" : folder) + "/" + kPrefix +
                              std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        const std::string name = start + Letters() + kSuffix;
        fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = name;
        } else if (errno != EEXIST) {
            return Fail(errno);
        }
    }
    if (fd_ < 0) {
        return Fail(EEXIST);
    }
    if (target.exists) {
        // The new file keeps the old one's permissions.
        fchmod(fd_, target.mode & 07777);
    }
    return true;
}

bool ReplacingFile::Write(const void* bytes, std::size_t count) {
    if (fd_ < 0) {
        return false;
    }
    const auto* next = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = write(fd_, next, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(errno);
        }
        next += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ReplacingFile::Commit() {
    if (fd_ < 0) {
        return false;
    }
    if (fsync(fd_) != 0) {
        return Fail(errno);
    }
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        return Fail(errno);
    }
    // Made something else meanwhile: still never replaced.
    struct stat st {};
    if (lstat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return Fail(0, "it is " + KindOf(st.st_mode) + ", not a regular file");
    }
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        return Fail(errno);
    }
    temporary_.clear();
    const int folder = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        // Some file systems cannot flush a folder (EINVAL): nothing to do there.
        const bool synced = fsync(folder) == 0 || errno == EINVAL;
        const int error = errno;
        close(folder);
        if (!synced) {
            return Fail(error);
        }
    }
    return true;
}

}  // namespace quarvel

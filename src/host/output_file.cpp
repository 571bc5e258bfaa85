#include "host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/shown_text.h"

namespace bg {

namespace {

std::string failure(const std::string& path, const std::string& reason) {
    return "cannot write " + shownName(path) + ": " + reason;
}

// "out/a.png" gives "out", "/a.png" gives "/" and a bare "a.png" gives ".", so the result can be
// passed to system calls in each case.
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Falls back to the path as given when it cannot be resolved, for instance because it does not
// exist.
std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Why a path that exists can never be written, or empty when it can be.
std::string refusal(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (S_ISBLK(st.st_mode)) return "it is a block device";
    if (S_ISSOCK(st.st_mode)) return "it is a socket";
    return {};
}

// The umask can only be read by setting it, so it is changed for a moment and put back. This
// happens once per process; a later change of the umask is not noticed. A mask of 022 gives mode
// 0644.
mode_t newFileMode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// Opens a temporary file of our own beside target: never an existing file, never through a
// symlink.
int openTemporary(const std::string& target, std::string& temporary) {
    static unsigned counter = 0;
    // The temporary file lives in the target's own folder because rename cannot move a file
    // between file systems.
    const std::string stem = folderOf(target) + "/." + baseOf(target) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
        temporary = stem + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" +
                    std::to_string(tick % 1000000) + ".part";
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name already taken is worth another try with a new counter value; other errors go
        // back to the caller in errno.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Runs write on an open descriptor and closes it; errno holds the first failure's reason.
bool fill(int fd, const std::function<bool(std::FILE*)>& write, bool sync, int& reason) {
    // From here on the stream owns the descriptor and fclose closes it. If fdopen fails, the
    // descriptor is still ours to close.
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        reason = errno;
        ::close(fd);
        return false;
    }
    // Cleared so that an old error is not blamed on write. If write fails without setting errno,
    // reason stays 0 and reasonText says "write failed".
    errno = 0;
    bool ok = write(file);
    reason = errno;
    // Buffered bytes may reach the system only now, so a full disk can first show here. fsync must
    // come after this, or it would miss them.
    if (ok && std::fflush(file) != 0) ok = false, reason = errno;
    if (ok && std::ferror(file)) ok = false, reason = reason ? reason : EIO;
    if (ok && sync && ::fsync(fd) != 0) ok = false, reason = errno;
    if (std::fclose(file) != 0 && ok) ok = false, reason = errno;
    return ok;
}

std::string reasonText(int reason) {
    return reason ? std::strerror(reason) : "write failed";
}

// The descriptor a path names for the program itself (/dev/stdout, /dev/fd/N, ...), or -1.
// Opening such a path anew would reach the file behind the descriptor even when the
// descriptor was closed, and would replace a regular file the shell opened for appending.
int ownDescriptor(const std::string& path) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size() ||
            path.size() > prefix.size() + 6)
            continue;
        int fd = 0;
        for (std::size_t k = prefix.size(); k < path.size(); ++k) {
            if (path[k] < '0' || path[k] > '9') return -1;
            fd = fd * 10 + (path[k] - '0');
        }
        return fd;
    }
    return -1;
}

std::string descriptorName(const std::string& path, int fd) {
    if (fd == 1) return "to standard output";
    if (fd == 2) return "to standard error";
    return shownName(path);
}

// Writes through the program's own descriptor, where it stands; one the shell left closed
// (held by a read-only /dev/null) fails as any write to it does.
bool writeDescriptor(const std::string& path, int fd, const std::function<bool(std::FILE*)>& write,
                     std::string& error) {
    const int flags = ::fcntl(fd, F_GETFL);
    int reason = 0;
    bool ok = false;
    if (flags < 0) {
        reason = errno;
    } else if ((flags & O_ACCMODE) == O_RDONLY) {
        reason = EBADF;
    } else if (const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3); copy < 0) {
        reason = errno;
    } else {
        ok = fill(copy, write, false, reason);
    }
    if (!ok) error = "cannot write " + descriptorName(path, fd) + ": " + reasonText(reason);
    return ok;
}

}  // namespace

bool writeOutputFile(const std::string& path, const std::function<bool(std::FILE*)>& write,
                     std::string& error) {
    if (!checkOutputPath(path, error)) return false;
    if (const int fd = ownDescriptor(path); fd >= 0) return writeDescriptor(path, fd, write, error);
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    int reason = 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a FIFO receives the output where it is; it is never replaced.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            error = failure(path, std::strerror(errno));
            return false;
        }
        if (!fill(fd, write, false, reason)) {
            error = failure(path, reasonText(reason));
            return false;
        }
        return true;
    }
    // A symlink to a regular file: the file it names is replaced, the link stays.
    const std::string target = exists ? realPath(path) : path;
    std::string temporary;
    const int fd = openTemporary(target, temporary);
    if (fd < 0) {
        error = failure(path, std::strerror(errno));
        return false;
    }
    bool ok = ::fchmod(fd, exists ? (st.st_mode & 07777) : newFileMode()) == 0;
    if (!ok) {
        reason = errno;
        ::close(fd);
    } else {
        ok = fill(fd, write, true, reason);
    }
    if (ok) {
        // The target may have become something else while the file was written.
        struct stat now {};
        if (::lstat(target.c_str(), &now) == 0 && !S_ISREG(now.st_mode))
            ok = false, reason = EEXIST;
    }
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) ok = false, reason = errno;
    if (!ok) {
        ::unlink(temporary.c_str());
        error = failure(path, reasonText(reason));
    }
    return ok;
}

bool checkOutputPath(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "cannot write '': no file name given";
        return false;
    }
    if (path.back() == '/') {
        error = failure(path, "it is a folder");
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        std::string why = refusal(st);
        if (why.empty() && ::access(path.c_str(), W_OK) != 0) why = std::strerror(errno);
        // A regular file is replaced and not overwritten, so its folder must be writable too. For
        // a symlink, that is the folder of the file it points to.
        if (why.empty() && S_ISREG(st.st_mode) &&
            ::access(folderOf(realPath(path)).c_str(), W_OK | X_OK) != 0)
            why = std::strerror(errno);
        if (!why.empty()) {
            error = failure(path, why);
            return false;
        }
        return true;
    }
    // Only ENOENT means that the file may still be created.
    if (errno != ENOENT) {
        error = failure(path, std::strerror(errno));
        return false;
    }
    // stat follows links and lstat does not, so a name that only lstat finds is a dangling link.
    if (::lstat(path.c_str(), &st) == 0) {
        error = failure(path, "it is a symbolic link to nothing");
        return false;
    }
    const std::string folder = folderOf(path);
    int reason = 0;
    if (::stat(folder.c_str(), &st) != 0)
        reason = errno;
    else if (!S_ISDIR(st.st_mode))
        reason = ENOTDIR;
    else if (::access(folder.c_str(), W_OK | X_OK) != 0)
        reason = errno;
    if (reason) {
        error = failure(path, std::strerror(reason));
        return false;
    }
    return true;
}

// Existing files are compared by device and inode, so hard links and symlinks to one file match.
// If neither exists, the names and resolved folders decide: "a.png" and "./a.png" are the same.
bool sameOutputFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa {
    }, sb{};
    const bool ea = ::stat(a.c_str(), &sa) == 0, eb = ::stat(b.c_str(), &sb) == 0;
    if (ea && eb) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (ea || eb) return false;
    return baseOf(a) == baseOf(b) && realPath(folderOf(a)) == realPath(folderOf(b));
}

}  // namespace bg

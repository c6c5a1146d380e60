#include "platform/NoReplace.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Publishing.h"

namespace platform {
namespace {

std::atomic<PublishWay> publishWay{PublishWay::Best};
std::atomic<void (*)()> placeholderTaken{nullptr};

// The empty placeholder's stamp: its modification time is the creating
// process's id in seconds and this in nanoseconds.
constexpr long kPlaceholderNanoseconds = 314159265;
constexpr unsigned int kPlaceholderMode = 0600;

// The link placeholder's text: the temporary file's name and a '/', which
// never resolves (a regular file holds no entries).
std::string PlaceholderText(const std::string& from) {
    const std::string::size_type slash = from.rfind('/');
    return (slash == std::string::npos ? from : from.substr(slash + 1)) + "/";
}

// Renames `from` over the placeholder that holds `to`; the placeholder goes
// when that fails.
bool RenameOverPlaceholder(const std::string& from, const std::string& to) {
    if (void (*hook)() = placeholderTaken.load()) hook();
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    const int e = errno;
    ::unlink(to.c_str());
    errno = e;
    return false;
}

// For a file system without links of either kind: the name is taken by an
// empty file of our own, stamped with our process id, then the whole file is
// renamed over it. A kill before the stamp leaves an empty 0600 file that
// nothing tells from a user's.
bool EmptyPlaceholderNoReplace(const std::string& from, const std::string& to) {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(kPlaceholderMode));
    if (fd < 0) return false;
    const struct timespec stamp[2] = {{0, UTIME_OMIT},
                                      {publishing::OwnPid(), kPlaceholderNanoseconds}};
    ::futimens(fd, stamp);
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(to.c_str());
        errno = e;
        return false;
    }
    return RenameOverPlaceholder(from, to);
}

// True for the answers of a file system that lacks a way (not of a name taken
// or a path refused).
bool LacksTheWay(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL ||
           error == EMLINK;
}

// The process named by a link placeholder's text, or 0 when it is none.
long LinkPlaceholderOwner(const std::string& path) {
    char text[64];
    const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
    if (n < 2 || n >= static_cast<ssize_t>(sizeof text) || text[n - 1] != '/') return 0;
    return publishing::TemporaryOwner(std::string(text, static_cast<std::size_t>(n - 1)));
}

// The process stamped on an empty placeholder, or 0 when it is none.
long EmptyPlaceholderOwner(const struct stat& st) {
    if (st.st_size != 0 || (st.st_mode & 07777) != kPlaceholderMode || st.st_nlink != 1 ||
        st.st_mtim.tv_nsec != kPlaceholderNanoseconds)
        return 0;
    const long pid = static_cast<long>(st.st_mtim.tv_sec);
    return pid > 0 && pid <= INT_MAX ? pid : 0;
}

// How an unnamed file gets its name: not known yet, by its descriptor
// (AT_EMPTY_PATH, which wants a privilege), through /proc, or not at all.
enum class LinkWay { Unknown, Descriptor, Proc, None };
std::atomic<LinkWay> linkWay{LinkWay::Unknown};

}  // namespace

bool PublishNoReplace(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return false;
    const PublishWay way = publishWay.load();
    if (way == PublishWay::EmptyPlaceholder) return EmptyPlaceholderNoReplace(from, to);
    if (way != PublishWay::LinkPlaceholder) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return true;
        }
        if (!LacksTheWay(errno)) return false;
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (!LacksTheWay(errno)) return false;
    }
    // A link placeholder tells whose it is from its first system call on.
    if (::symlink(PlaceholderText(from).c_str(), to.c_str()) == 0)
        return RenameOverPlaceholder(from, to);
    if (!LacksTheWay(errno)) return false;
    return EmptyPlaceholderNoReplace(from, to);
}

void UsePublishWay(PublishWay way) { publishWay = way; }

void OnPlaceholderTaken(void (*hook)()) { placeholderTaken = hook; }

bool RemoveStalePlaceholder(const std::string& path) {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return false;
    const long pid = S_ISLNK(st.st_mode)   ? LinkPlaceholderOwner(path)
                     : S_ISREG(st.st_mode) ? EmptyPlaceholderOwner(st)
                                           : 0;
    if (pid == 0 || publishing::ProcessRuns(pid)) return false;
    return ::unlink(path.c_str()) == 0;
}

namespace publishing {

int OpenUnnamedIn(const std::string& directory, unsigned int mode) {
    if (publishWay.load() != PublishWay::Best || directory.empty()) return -1;
    LinkWay way = linkWay.load();
    if (way == LinkWay::Unknown && ::access("/proc/self/fd", X_OK) != 0) {
        linkWay = way = LinkWay::None;
    }
    if (way == LinkWay::None) return -1;
    return ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                  static_cast<mode_t>(mode & 07777));
}

bool LinkUnnamed(int fd, const std::string& to) {
    if (linkWay.load() != LinkWay::Proc) {
        if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) {
            linkWay = LinkWay::Descriptor;
            return true;
        }
        if (errno != ENOENT || linkWay.load() == LinkWay::Descriptor) return false;
        linkWay = LinkWay::Proc;
    }
    char path[48];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, path, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace publishing

}  // namespace platform

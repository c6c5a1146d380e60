/*
 * Finds, creates and checks the program's per-user directories on a POSIX system. An environment
 * value is used only when it is an absolute path, and its trailing slashes are cut. Otherwise the
 * home directory is the base for the XDG directories and /tmp is the base for the temporary one.
 * XdgDirectory builds the path and MakeDirectories creates every missing level. TempDirectory
 * creates one level only, then inspects it through a descriptor opened without following links.
 */
#include "platform/Directories.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string ErrnoText(const std::string& what, const std::string& path, int err) {
    return what + " " + path + ": " + std::strerror(err);
}

// An environment value that is an absolute path, else the empty text.
std::string AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    // An unset, empty or relative value (e.g. "tmp") counts as absent.
    if (!v || v[0] != '/') return std::string();
    return v;
}

// A lone "/" is kept, while "/a//" becomes "/a".
std::string WithoutTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string Join(const std::string& dir, const std::string& name) {
    // Avoids a double slash when dir is "/", e.g. "/" and "x" give "/x".
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string UserHome() {
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty()) return WithoutTrailingSlashes(home);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when no limit is known, and 16384 bytes are used then.
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    // The passwd entry of the effective user is used only when its home directory is absolute.
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return WithoutTrailingSlashes(found->pw_dir);
    // With no home found, the root directory is the base.
    return "/";
}

// Creates every missing component of an absolute path with mode 0700 and
// checks that the path is a directory.
bool MakeDirectories(const std::string& path, std::string* error) {
    // Each prefix that ends before a '/' or at the end of the path is checked in turn; e.g. "/a/b"
    // checks "/a" and then "/a/b".
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        std::string part = path.substr(0, pos);
        struct stat st;
        if (::stat(part.c_str(), &st) == 0) continue;
        // EEXIST is accepted because another process may create the level between stat and mkdir.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            SetError(error, ErrnoText("Cannot create directory", part, errno));
            return false;
        }
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        SetError(error, ErrnoText("Cannot read directory", path, errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetError(error, "Not a directory: " + path);
        return false;
    }
    return true;
}

bool XdgDirectory(const char* var, const char* fallback, std::string& path, std::string* error) {
    std::string base = AbsoluteEnv(var);
    base = base.empty() ? Join(UserHome(), fallback) : WithoutTrailingSlashes(base);
    path = Join(base, "harvox");
    return MakeDirectories(path, error);
}

}  // namespace

bool TempDirectory(std::string& path, std::string* error) {
    std::string base = AbsoluteEnv("TMPDIR");
    base = base.empty() ? std::string("/tmp") : WithoutTrailingSlashes(base);
    const uid_t uid = ::geteuid();
    path = Join(base, "harvox-" + std::to_string(uid));

    // Only the last level is created, so a missing base fails here. An entry that already exists
    // is accepted and checked below.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        SetError(error, ErrnoText("Cannot create directory", path, errno));
        return false;
    }
    // Opened without following a symlink, so the checks below are of the
    // directory itself and not of whatever a link points to.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        struct stat lst;
        // O_NOFOLLOW makes the open fail on a symlink, so lstat finds out whether that was the
        // reason.
        if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode))
            SetError(error, "Refused temporary directory (a symbolic link): " + path);
        else if (err == ENOTDIR)
            SetError(error, "Refused temporary directory (not a directory): " + path);
        else
            SetError(error, ErrnoText("Cannot open directory", path, err));
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        SetError(error, ErrnoText("Cannot read directory", path, errno));
    } else if (st.st_uid != uid) {
        SetError(error, "Refused temporary directory (owned by another user): " + path);
        ok = false;
    } else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        SetError(error, ErrnoText("Cannot set the mode of directory", path, errno));
        ok = false;
    }
    ::close(fd);
    return ok;
}

bool ConfigDirectory(std::string& path, std::string* error) {
    return XdgDirectory("XDG_CONFIG_HOME", ".config", path, error);
}

bool DataDirectory(std::string& path, std::string* error) {
    return XdgDirectory("XDG_DATA_HOME", ".local/share", path, error);
}

bool ExecutablePath(std::string& path) {
    std::vector<char> buf(PATH_MAX);
    for (;;) {
        // readlink writes no terminating NUL and truncates without saying so. A result that fills
        // the buffer may be cut, so the buffer is doubled and the call repeated.
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) {
            path.clear();
            return false;
        }
        if (static_cast<size_t>(n) < buf.size()) {
            path.assign(buf.data(), static_cast<size_t>(n));
            return true;
        }
        buf.resize(buf.size() * 2);
    }
}

}  // namespace platform

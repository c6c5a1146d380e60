#include "ui/HXIFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "_H/ProgramId.h"
#include "_H/zstring.h"
#include "platform/Directories.h"
#include "platform/FileSystem.h"

int DeleteDirectoryFiles(const char* directory) {
    if (!directory || !*directory) return 0;
    int dfd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return 0;
    DIR* dir = ::fdopendir(dfd);
    if (!dir) {
        ::close(dfd);
        return 0;
    }
    int result = 1;
    for (;;) {
        errno = 0;
        struct dirent* e = ::readdir(dir);
        if (!e) break;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat st;
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode)) continue;
        if (::unlinkat(dfd, e->d_name, 0) != 0 && errno != ENOENT) result = 0;
    }
    ::closedir(dir);
    return result;
}

namespace {

bool SameDirectory(const struct stat& a, const std::string& path) {
    if (path.empty()) return false;
    struct stat b;
    if (::stat(path.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int IsCleanupDirectoryAllowed(const std::string& directory) {
    if (directory.empty() || directory[0] != '/') return 0;
    struct stat st;
    if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    if (SameDirectory(st, "/")) return 0;
    const char* home = std::getenv("HOME");
    if (home && SameDirectory(st, home)) return 0;
    std::string own;
    if (platform::ConfigDirectory(own) || !own.empty())
        if (SameDirectory(st, own)) return 0;
    own.clear();
    if (platform::DataDirectory(own) || !own.empty())
        if (SameDirectory(st, own)) return 0;
    own.clear();
    if (platform::TempDirectory(own) || !own.empty())
        if (SameDirectory(st, own)) return 0;
    return 1;
}

int IsNewsgroupListReadable() {
    zstring path("newsgroup.list.download");
    TheProductVersion.HomeFile(path);
    int fd = platform::OpenForReading(path.c_str());
    if (fd < 0) return 0;
    ::close(fd);
    return 1;
}

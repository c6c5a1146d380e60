/*
 * Wraps POSIX calls for file metadata, directory listing, opening and writing, and builds on them
 * a buffered stream and a way to publish a file whole. FileBuf buffers reads and writes over one
 * descriptor, and FileStream owns one FileBuf. SaveFile writes into an unnamed file or a named
 * temporary file in the target's directory, and Commit links or renames it into place, optionally
 * syncing the file and the directory. Temporary names carry the creating process id, so a
 * process's first save in a directory sweeps out temporaries whose owner no longer runs. Sync
 * counts, the sync call and forced close failures are process-wide state for tests.
 */
#include "platform/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <set>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

#include "platform/Publishing.h"

namespace platform {
namespace {

// Process-wide totals of successful file and directory syncs, which CountedSyncs reports.
std::atomic<std::uint64_t> fileSyncs{0};
std::atomic<std::uint64_t> directorySyncs{0};
// Test seams: the call that puts a descriptor on disk, and closes that fail.
std::atomic<int (*)(int)> syncCall{&::fsync};
// When MakeClosesFail sets this, ClosedWell still closes the descriptor but reports every close as
// failed with EIO.
std::atomic<bool> closesFail{false};

// Puts what the descriptor holds on disk; counts the sync once it was made.
bool SyncedToDisk(int fd, std::atomic<std::uint64_t>& made) {
    if (syncCall.load()(fd) != 0) return false;
    ++made;
    return true;
}

// Closes the descriptor; false when the system (or a test) reports a failure.
bool ClosedWell(int fd) {
    // EINTR counts as closed and the close is not retried, since on Linux the descriptor is
    // released even then.
    const bool closed = ::close(fd) == 0 || errno == EINTR;
    if (!closesFail.load()) return closed;
    errno = EIO;
    return false;
}

void FillEntry(const struct stat& st, const std::string& name, FileEntry& out) {
    out.name = name;
    out.mode = static_cast<unsigned int>(st.st_mode);
    // A negative size from stat becomes 0.
    out.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // Reset first, so a time that localtime_r cannot convert leaves every field zero.
    out.lastWrite = LocalTimeFields();
    ToLocalTime(st.st_mtime, out.lastWrite);
}

std::string LastComponent(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ToLocalTime(std::time_t t, LocalTimeFields& out) {
    struct tm tm;
    if (!localtime_r(&t, &tm)) return false;
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    // A leap second (60) is reported as 59, which keeps seconds within 0..59.
    out.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    return true;
}

bool FileEntry::IsDirectory() const { return S_ISDIR(mode); }
bool FileEntry::IsRegular() const { return S_ISREG(mode); }
bool FileEntry::IsSymlink() const { return S_ISLNK(mode); }
bool FileEntry::IsReadOnly() const { return !S_ISLNK(mode) && (mode & S_IWUSR) == 0; }

bool StatEntry(const std::string& path, FileEntry& out, bool followLinks) {
    if (path.empty()) return false;
    struct stat st;
    // With followLinks false, lstat describes a symlink itself and not its target. The entry name
    // is the path's last component, e.g. "d/f.txt" gives "f.txt".
    int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) return false;
    FillEntry(st, LastComponent(path), out);
    return true;
}

bool ListDirectory(const std::string& directory, std::vector<FileEntry>& out) {
    out.clear();
    if (directory.empty()) return false;
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return false;
    int dfd = ::dirfd(dir);
    for (;;) {
        // A null readdir result means either the end or an error, and only errno tells them apart,
        // so errno is cleared before each call.
        errno = 0;
        struct dirent* d = ::readdir(dir);
        if (!d) break;
        struct stat st;
        // An entry that vanished, or cannot be examined, between readdir and fstatat is left out
        // instead of failing the listing; "." and ".." are kept.
        if (::fstatat(dfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        FileEntry e;
        FillEntry(st, d->d_name, e);
        out.push_back(std::move(e));
    }
    // errno here comes from the last readdir: a successful fstatat does not change it, and a
    // failed one is followed by another cleared readdir.
    bool ok = errno == 0;
    ::closedir(dir);
    if (!ok) {
        out.clear();
        return false;
    }
    // readdir returns entries in no set order, so they are sorted by byte-wise name.
    std::sort(out.begin(), out.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
    return true;
}

unsigned int CountDirectoryEntries(const std::string& directory) {
    if (directory.empty()) return 0;
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return 0;
    // Every entry counts, "." and ".." included. 0 also means the directory could not be opened.
    unsigned int n = 0;
    while (::readdir(dir)) ++n;
    ::closedir(dir);
    return n;
}

bool CurrentDirectory(std::string& out) {
    char buf[PATH_MAX];
    // getcwd fails when the working directory is longer than PATH_MAX, and false is returned then.
    if (!::getcwd(buf, sizeof buf)) return false;
    out = buf;
    return true;
}

bool ChangeDirectory(const std::string& directory) {
    return !directory.empty() && ::chdir(directory.c_str()) == 0;
}

namespace {

// open(), going on after interruptions; -1 for an empty path.
int OpenPath(const std::string& path, int flags, unsigned int mode = 0) {
    if (path.empty()) return -1;
    int fd;
    do {
        // Only permission and special bits of mode are passed on, and the mode matters only when
        // O_CREAT creates the file.
        fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode & 07777));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

int CreateExclusive(const std::string& path, unsigned int mode) {
    // O_EXCL makes the open fail with EEXIST when the name exists, symlinks included, so a
    // descriptor returned here is always of a file this call created.
    return OpenPath(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
}

int OpenForReading(const std::string& path) {
    // Opened non-blocking so that a FIFO or device at the path cannot stall the open. Anything but
    // a regular file is then refused with EINVAL.
    const int fd = OpenPath(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    // Blocking mode is restored for the reads that follow; if fcntl fails, the descriptor stays
    // non-blocking.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

int OpenForAppend(const std::string& path, unsigned int mode) {
    return OpenPath(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool RemoveFile(const std::string& path) { return !path.empty() && ::unlink(path.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
    return !from.empty() && !to.empty() && ::rename(from.c_str(), to.c_str()) == 0;
}

bool MakeDirectory(const std::string& path, unsigned int mode) {
    return !path.empty() && ::mkdir(path.c_str(), static_cast<mode_t>(mode & 07777)) == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool LastWriteTime(const std::string& path, LocalTimeFields& out) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    return ToLocalTime(st.st_mtime, out);
}

// FileBuf

FileBuf::~FileBuf() { close(); }

void FileBuf::attach(int fd) {
    // Any earlier descriptor is flushed and closed first, and a failure there is not reported.
    close();
    fd_ = fd;
    writeFailed_ = false;
    // The get area starts empty just past the put-back room, so the first read goes to underflow.
    setg(in_ + kPutBack, in_ + kPutBack, in_ + kPutBack);
    // The put area opens with the first write (overflow).
    setp(nullptr, nullptr);
}

bool FileBuf::close() {
    if (fd_ < 0) return true;
    // A flush failure now, or a write failure earlier (writeFailed_), makes close return false
    // even though the descriptor is closed.
    bool ok = FlushOutput() && !writeFailed_;
    if (!ClosedWell(fd_)) ok = false;
    fd_ = -1;
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    return ok;
}

bool FileBuf::FlushOutput() {
    if (fd_ < 0) return false;
    const char* p = pbase();
    const char* end = pptr();
    // The put area is emptied before the write. If the write fails, the unwritten bytes are not
    // kept, and the next character goes through overflow again.
    setp(nullptr, nullptr);
    while (p < end) {
        ssize_t n = ::write(fd_, p, static_cast<size_t>(end - p));
        if (n < 0) {
            if (errno == EINTR) continue;
            writeFailed_ = true;
            return false;
        }
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        p += n;
    }
    return true;
}

FileBuf::int_type FileBuf::underflow() {
    if (fd_ < 0) return traits_type::eof();
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Pending output is written first, so a read sees what this buffer wrote before it.
    if (!FlushOutput()) return traits_type::eof();
    // Keep a few characters for putting back.
    std::size_t keep = 0;
    if (eback() && gptr()) {
        // Up to kPutBack already-read characters are moved in front of the new data; e.g. when
        // only 2 characters have been read, only those 2 are kept.
        keep = std::min<std::size_t>(kPutBack, static_cast<std::size_t>(gptr() - eback()));
        std::memmove(in_ + kPutBack - keep, gptr() - keep, keep);
    }
    ssize_t n;
    do {
        n = ::read(fd_, in_ + kPutBack, kBufferSize);
    } while (n < 0 && errno == EINTR);
    // End of file and a read error both give eof, and the put-back characters stay available.
    if (n <= 0) {
        setg(in_ + kPutBack - keep, in_ + kPutBack, in_ + kPutBack);
        return traits_type::eof();
    }
    setg(in_ + kPutBack - keep, in_ + kPutBack, in_ + kPutBack + n);
    return traits_type::to_int_type(*gptr());
}

FileBuf::int_type FileBuf::overflow(int_type c) {
    if (fd_ < 0) return traits_type::eof();
    // The descriptor stands past the unread buffered bytes, so it is moved back by their count.
    // E.g. with 4096 bytes read and 100 used, it moves back 3996, and the unread bytes are dropped
    // from the buffer.
    if (gptr() < egptr()) {
        // Writing after reading goes where the reader stands, not past its buffer.
        if (::lseek(fd_, -static_cast<off_t>(egptr() - gptr()), SEEK_CUR) < 0)
            return traits_type::eof();
        setg(in_ + kPutBack, in_ + kPutBack, in_ + kPutBack);
    }
    if (!FlushOutput()) return traits_type::eof();
    // Only here does the put area open, over the whole output buffer.
    setp(out_, out_ + kBufferSize);
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    // not_eof lets a call with eof, which only asks for a flush, succeed without writing a
    // character.
    return traits_type::not_eof(c);
}

int FileBuf::sync() {
    if (fd_ < 0) return -1;
    return FlushOutput() ? 0 : -1;
}

FileBuf::pos_type FileBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                   std::ios_base::openmode) {
    // Buffered output is written before the move, so it lands where it was written.
    if (fd_ < 0 || !FlushOutput()) return pos_type(off_type(-1));
    int whence = dir == std::ios_base::beg   ? SEEK_SET
                 : dir == std::ios_base::cur ? SEEK_CUR
                                             : SEEK_END;
    // The descriptor stands past what is buffered for reading.
    const off_type buffered = static_cast<off_type>(egptr() - gptr());
    if (dir == std::ios_base::cur && off == 0) {
        // A position query keeps the buffer (and what can be put back).
        off_t at = ::lseek(fd_, 0, SEEK_CUR);
        if (at < 0) return pos_type(off_type(-1));
        // E.g. 4096 bytes read and 100 used leave the descriptor at 4096 with 3996 bytes buffered,
        // so the stream's position is 100.
        return pos_type(static_cast<off_type>(at) - buffered);
    }
    // A relative move counts from the reader's position, not the descriptor's. With the numbers
    // above, an off of 10 seeks the descriptor by -3986.
    if (dir == std::ios_base::cur) off -= buffered;
    off_t at = ::lseek(fd_, static_cast<off_t>(off), whence);
    // Any real move drops the read buffer, even a move that failed, so the next read comes from
    // the descriptor.
    setg(in_ + kPutBack, in_ + kPutBack, in_ + kPutBack);
    if (at < 0) return pos_type(off_type(-1));
    return pos_type(static_cast<off_type>(at));
}

FileBuf::pos_type FileBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

// FileStream

FileStream::FileStream(int fd) : std::iostream(nullptr) {
    // The base is built with no buffer and pointed at buf_ here, because the base class is
    // constructed before the buf_ member.
    rdbuf(&buf_);
    if (fd >= 0)
        buf_.attach(fd);
    else
        setstate(std::ios_base::failbit);
}

// Errors from this last close are not reported; a caller who needs them calls close first.
FileStream::~FileStream() { buf_.close(); }

void FileStream::close() {
    // Closing a stream that is not open sets failbit, as std::fstream does.
    if (!buf_.is_open()) {
        setstate(std::ios_base::failbit);
        return;
    }
    if (!buf_.close()) setstate(std::ios_base::failbit);
}

SyncCounts CountedSyncs() { return {fileSyncs.load(), directorySyncs.load()}; }

// A null function puts the real fsync back.
void UseSyncCall(int (*sync)(int)) { syncCall = sync ? sync : &::fsync; }

void MakeClosesFail(bool on) { closesFail = on; }

bool FileStream::sync_to_disk() {
    // Buffered bytes go to the descriptor before fsync, so they are part of what reaches the disk.
    // Any earlier stream failure makes this fail as well.
    if (!buf_.is_open() || fail() || buf_.pubsync() != 0) {
        setstate(std::ios_base::failbit);
        return false;
    }
    if (!SyncedToDisk(buf_.fd(), fileSyncs)) {
        setstate(std::ios_base::failbit);
        return false;
    }
    return true;
}

bool FileStream::write_direct(const void* data, std::size_t size) {
    // The stream's buffer is flushed first, so bytes written through the stream come before the
    // direct bytes.
    if (!buf_.is_open() || fail() || buf_.pubsync() != 0 || !WriteAll(buf_.fd(), data, size)) {
        setstate(std::ios_base::failbit);
        return false;
    }
    return true;
}

bool FileStream::write_gathered(const Piece* pieces, std::size_t count) {
    if (!buf_.is_open() || fail() || buf_.pubsync() != 0 ||
        !WriteAllGathered(buf_.fd(), pieces, count)) {
        setstate(std::ios_base::failbit);
        return false;
    }
    return true;
}

namespace {

// Unlinks the regular files of the directory (never through a link) whose
// names `wanted` takes, adding them to removed. False when the directory
// cannot be read or a wanted file stays.
template <typename Wanted>
bool RemoveRegularFilesWhere(const std::string& directory, Wanted wanted, int& removed) {
    if (directory.empty()) return false;
    // The directory is opened once and fdopendir uses that descriptor, so fstatat and unlinkat
    // resolve names in the same directory readdir lists. closedir later closes dfd as well.
    int dfd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return false;
    DIR* dir = ::fdopendir(dfd);
    if (!dir) {
        ::close(dfd);
        return false;
    }
    bool result = true;
    for (;;) {
        struct dirent* e = ::readdir(dir);
        if (!e) break;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (!wanted(e->d_name)) continue;
        struct stat st;
        // AT_SYMLINK_NOFOLLOW examines a link itself, so only real regular files pass the S_ISREG
        // check. Entries that vanished meanwhile are skipped.
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode)) continue;
        // ENOENT means another process removed the file first; it is still gone, so this is not a
        // failure.
        if (::unlinkat(dfd, e->d_name, 0) == 0)
            ++removed;
        else if (errno != ENOENT)
            result = false;
    }
    ::closedir(dir);
    return result;
}

}  // namespace

// Removes every regular file directly in the directory. Returns 1 when the directory was readable
// and every such file went, else 0; the count of removed files is not returned.
int RemoveRegularFilesIn(const std::string& directory) {
    int removed = 0;
    return RemoveRegularFilesWhere(
               directory, [](const char*) { return true; }, removed)
               ? 1
               : 0;
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    struct stat sa, sb;
    // Both paths are followed through links. The same device and inode mean the same file, e.g.
    // two hard links, or a symlink and its target.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool CloseDescriptor(int fd) {
    if (fd < 0) return false;
    // Same close rule as ClosedWell, without the test seam.
    return ::close(fd) == 0 || errno == EINTR;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // After a short write the pointer moves on by what was taken, and EINTR is retried.
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAllGathered(int fd, const Piece* pieces, std::size_t count) {
    constexpr std::size_t kMostPieces = 16;
    while (count > 0) {
        struct iovec iov[kMostPieces];
        // At most 16 pieces go to one writev; a longer list is written in batches.
        const std::size_t n = std::min(count, kMostPieces);
        std::size_t left = 0;
        for (std::size_t i = 0; i < n; ++i) {
            iov[i].iov_base = const_cast<void*>(pieces[i].data);
            iov[i].iov_len = pieces[i].size;
            left += pieces[i].size;
        }
        // A batch of only empty pieces is skipped, so writev is never asked for zero bytes.
        if (left == 0) {
            pieces += n;
            count -= n;
            continue;
        }
        const ssize_t k = ::writev(fd, iov, static_cast<int>(n));
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // What the call did not take is written piece by piece.
        std::size_t done = static_cast<std::size_t>(k);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t size = pieces[i].size;
            const std::size_t taken = std::min(done, size);
            done -= taken;
            if (taken < size &&
                !WriteAll(fd, static_cast<const char*>(pieces[i].data) + taken, size - taken))
                return false;
        }
        pieces += n;
        count -= n;
    }
    return true;
}

bool IsPrivateDirectory(const std::string& path) {
    struct stat st;
    // lstat is used, so a symlink to a directory does not count as a directory.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != ::geteuid()) return false;
    // Group and others may read but not write; e.g. mode 0755 passes and 0775 does not.
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

namespace {

// Reads exactly size bytes; false on an error or an early end.
bool ReadExactly(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::read(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A read of 0 means the file ended before size bytes were read.
        if (n == 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

PrivateRead ReadPrivateFile(const std::string& path, void* data, std::size_t size) {
    if (path.empty()) return PrivateRead::Refused;
    // Non-blocking, so that a FIFO in its place is refused, not waited on.
    const int fd = OpenPath(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Only a missing file gives Missing. A symlink (refused by O_NOFOLLOW) and any other open
    // failure give Refused.
    if (fd < 0) return errno == ENOENT ? PrivateRead::Missing : PrivateRead::Refused;
    struct stat st;
    // The file is read only when it is regular, owned by the effective user, has no group or other
    // permission bits, and is exactly size bytes long. A file of any other size is refused unread.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              (st.st_mode & (S_IRWXG | S_IRWXO)) == 0 && st.st_size == static_cast<off_t>(size) &&
              ReadExactly(fd, data, size);
    ::close(fd);
    return ok ? PrivateRead::Read : PrivateRead::Refused;
}

std::string DirectoryOf(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    // E.g. "f" gives ".", "/f" gives "/", and "a/b/f" gives "a/b".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

namespace {

const char kTempPrefix[] = ".harvox-";
const char kTempSuffix[] = ".tmp";
const std::size_t kTempHexDigits = 12;

bool AllOf(const std::string& s, std::size_t from, std::size_t to, const char* set) {
    for (std::size_t i = from; i < to; ++i)
        if (!std::strchr(set, s[i])) return false;
    return true;
}

}  // namespace

long publishing::TemporaryOwner(const std::string& name) {
    const std::size_t pre = sizeof kTempPrefix - 1;
    const std::size_t suf = sizeof kTempSuffix - 1;
    // The shortest valid name is the prefix, a one-digit id, '-', 12 hex digits and the suffix.
    if (name.size() < pre + 1 + 1 + kTempHexDigits + suf) return 0;
    if (name.compare(0, pre, kTempPrefix) != 0) return 0;
    if (name.compare(name.size() - suf, suf, kTempSuffix) != 0) return 0;
    const std::size_t hexEnd = name.size() - suf;
    const std::size_t hexStart = hexEnd - kTempHexDigits;
    // The 12 characters before the suffix must be lowercase hex, with a '-' in front of them.
    if (name[hexStart - 1] != '-' || !AllOf(name, hexStart, hexEnd, "0123456789abcdef")) return 0;
    const std::size_t digits = hexStart - 1 - pre;
    // The id has 1 to 10 decimal digits and no leading zero, so each id has one spelling; e.g.
    // prefix + "4321-00ff00ff00ff" + suffix gives 4321.
    if (digits < 1 || digits > 10 || name[pre] == '0' ||
        !AllOf(name, pre, hexStart - 1, "0123456789"))
        return 0;
    long pid = std::strtol(name.c_str() + pre, nullptr, 10);
    // A 10-digit id above INT_MAX is rejected.
    return pid > 0 && pid <= INT_MAX ? pid : 0;
}

namespace {

// The process id, asked once per process (a fork's child asks anew), and
// the number of forks this process descends from since it first asked.
std::atomic<long> ownPid{0};
std::atomic<unsigned> forkGeneration{0};

void AfterForkInChild() {
    forkGeneration.fetch_add(1);
    ownPid.store(static_cast<long>(::getpid()));
}

}  // namespace

long publishing::OwnPid() {
    // The fork handler is registered once, on the first call. In a child it refreshes the cached
    // id and bumps forkGeneration.
    static const bool watched = ::pthread_atfork(nullptr, nullptr, AfterForkInChild) == 0;
    (void)watched;
    long pid = ownPid.load();
    // 0 means the id has not been asked for yet.
    if (pid == 0) {
        pid = static_cast<long>(::getpid());
        ownPid.store(pid);
    }
    return pid;
}

bool publishing::ProcessRuns(long pid) {
    if (pid == OwnPid()) return true;
    // Signal 0 only checks that the process exists. EPERM means it exists under another user, so
    // it counts as running.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

namespace {

std::string TemporaryName() {
    // Seeded once from getrandom without blocking; when that fails, the steady clock's count is
    // used instead.
    static const unsigned long long seed = [] {
        unsigned long long r = 0;
        if (::getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r))
            r = static_cast<unsigned long long>(
                std::chrono::steady_clock::now().time_since_epoch().count());
        return r;
    }();
    static std::atomic<unsigned long long> counter{0};
    // Each call takes a new counter step, so two calls in one process differ before the mixing.
    unsigned long long r = seed ^ counter.fetch_add(0x9E3779B97F4A7C15ull);
    r ^= r >> 29;
    r *= 0xBF58476D1CE4E5B9ull;
    r ^= r >> 32;
    char name[64];
    // Only the low 48 bits are printed, which is exactly 12 hex digits (kTempHexDigits), the
    // number TemporaryOwner expects.
    std::snprintf(name, sizeof name, "%s%ld-%012llx%s", kTempPrefix, publishing::OwnPid(),
                  r & 0xFFFFFFFFFFFFull, kTempSuffix);
    return name;
}

}  // namespace

// True only for names in the form TemporaryName produces, with a valid id.
bool IsTemporaryName(const std::string& name) { return publishing::TemporaryOwner(name) != 0; }

namespace {

// True the first time this process asks about the directory (a fork starts
// with none asked).
bool FirstAskAbout(const std::string& directory) {
    static std::mutex lock;
    static std::set<std::string> asked;
    static unsigned askedIn = 0;  // the fork generation `asked` belongs to
    // Called for its side effect of registering the fork handler, so forkGeneration moves in a
    // child before the check below.
    publishing::OwnPid();
    std::lock_guard<std::mutex> guard(lock);
    // In a forked child the inherited set belongs to the parent, so it is emptied and this process
    // sweeps each directory again.
    if (askedIn != forkGeneration.load()) {
        asked.clear();
        askedIn = forkGeneration.load();
    }
    return asked.insert(directory).second;
}

void SweepTemporaries(const std::string& directory) {
    int removed = 0;
    RemoveRegularFilesWhere(
        directory,
        [](const char* name) {
            const long pid = publishing::TemporaryOwner(name);
            return pid != 0 && !publishing::ProcessRuns(pid);
        },
        removed);
}

// The first write of this process in a directory sweeps it.
void SweepOnce(const std::string& directory) {
    if (FirstAskAbout(directory)) SweepTemporaries(directory);
}

}  // namespace

void RemoveLeftoverTemporaries(const std::string& directory) {
    // Marks the directory as asked, so a later save there does not sweep it again, then sweeps now
    // whether or not it was asked before.
    FirstAskAbout(directory);
    SweepTemporaries(directory);
}

int CreateTemporaryBeside(const std::string& target, std::string& path, unsigned int mode) {
    if (target.empty()) return -1;
    const std::string directory = DirectoryOf(target);
    SweepOnce(directory);
    // DirectoryOf returns "/" for the root, which must not get a second slash.
    const std::string dir = directory.back() == '/' ? directory : directory + "/";
    for (int attempt = 0; attempt < 16; ++attempt) {
        path = dir + TemporaryName();
        int fd = CreateExclusive(path, mode);
        if (fd >= 0) return fd;
        // Only a name collision is retried, up to 16 times in all. Any other error ends the
        // attempts, and path is cleared.
        if (errno != EEXIST) break;
    }
    path.clear();
    return -1;
}

namespace {

// Puts the directory's entries on disk; a directory that cannot be opened
// or synced is left as it is.
void SyncDirectory(const std::string& directory) {
    // Syncing the directory makes a name created by rename or link durable; failures are ignored.
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    SyncedToDisk(fd, directorySyncs);
    ::close(fd);
}

// A new file without a name in the directory of `target`, or -1 where the
// file system or the system has none.
int OpenUnnamedBeside(const std::string& target, unsigned int mode) {
    if (target.empty()) return -1;
    const std::string directory = DirectoryOf(target);
    SweepOnce(directory);
    return publishing::OpenUnnamedIn(directory, mode);
}

// The descriptor SaveFile writes to: an unnamed file when it may be one,
// else a named temporary file.
int OpenSaveTemporary(const std::string& target, const SaveOptions& options, std::string& temporary,
                      bool& unnamed) {
    // With replace set, no unnamed file is tried and a named temporary file is used. The named
    // route is also taken when no unnamed file can be opened.
    const int fd = options.replace ? -1 : OpenUnnamedBeside(target, options.mode);
    unnamed = fd >= 0;
    return unnamed ? fd : CreateTemporaryBeside(target, temporary, options.mode);
}

}  // namespace

SaveFile::SaveFile(std::string target, SaveOptions options)
    : target_(std::move(target)),
      options_(options),
      fd_(OpenSaveTemporary(target_, options_, temporary_, unnamed_)) {}

SaveFile::~SaveFile() {
    // A named temporary that is still set was not published by Commit, so it is closed and
    // deleted.
    if (!temporary_.empty()) {
        Close();
        RemoveFile(temporary_);
    } else if (!stream_ && fd_ >= 0) {
        // An unnamed file's descriptor that was never handed to a stream is closed here.
        ClosedWell(fd_);
    }
}

FileStream& SaveFile::stream() {
    if (!stream_) {
        // The descriptor moves into the stream and fd_ becomes -1; from here on, every write goes
        // through stream_.
        stream_.emplace(std::exchange(fd_, -1));
        // A failure from earlier direct writes carries over as failbit.
        if (failed_) stream_->setstate(std::ios_base::failbit);
    }
    return *stream_;
}

bool SaveFile::write_gathered(const Piece* pieces, std::size_t count) {
    if (stream_) return stream_->write_gathered(pieces, count);
    // Once the file has failed, later writes are not attempted and keep returning false.
    if (fd_ < 0 || failed_ || !WriteAllGathered(fd_, pieces, count)) failed_ = true;
    return !failed_;
}

// A stream's flush, or sync to disk; without a stream nothing is buffered.
bool SaveFile::Flushed() {
    // Without syncToDisk, a stream only flushes to the descriptor.
    if (stream_) return options_.syncToDisk ? stream_->sync_to_disk() : stream_->flush().good();
    if (options_.syncToDisk && !SyncedToDisk(fd_, fileSyncs)) failed_ = true;
    return !failed_;
}

// A stream's close: a close that fails leaves the file failed.
void SaveFile::Close() {
    if (stream_) {
        stream_->close();
        return;
    }
    // A close with no descriptor, such as a second close, counts as a failure.
    if (fd_ < 0 || !ClosedWell(fd_)) failed_ = true;
    fd_ = -1;
}

// Gives the unnamed file its name while its descriptor is open; a close
// that fails afterwards takes the name back.
bool SaveFile::PublishUnnamed(bool ok) {
    if (ok) ok = publishing::LinkUnnamed(Descriptor(), target_);
    // errno from the link is saved, because Close may change it.
    const int e = errno;
    Close();
    // The file was linked but the close failed, so the new name is removed again and EIO reported.
    if (ok && Failed()) {
        ::unlink(target_.c_str());
        errno = EIO;
        return false;
    }
    errno = e;
    return ok;
}

// Closes the named temporary file and renames it to the target.
bool SaveFile::PublishNamed(bool ok) {
    Close();
    // A write or close failure skips publishing.
    ok = ok && !Failed();
    if (ok)
        ok = options_.replace ? RenameFile(temporary_, target_)
                              : PublishNoReplace(temporary_, target_);
    // On any failure the temporary file is deleted, and errno keeps the value from the failure.
    if (!ok) {
        const int e = errno;
        RemoveFile(temporary_);
        errno = e;
    }
    // Cleared so that the destructor leaves the file alone.
    temporary_.clear();
    return ok;
}

bool SaveFile::Commit() {
    // unnamed_ is cleared first, so a second Commit finds neither an unnamed file nor a temporary
    // name and fails with EINVAL.
    const bool unnamed = std::exchange(unnamed_, false);
    if (!is_open() || (!unnamed && temporary_.empty())) {
        errno = EINVAL;
        return false;
    }
    const bool written = !Failed() && Flushed();
    if (!written && errno == EEXIST) errno = EIO;  // a name taken is only the publish's answer
    const bool ok = unnamed ? PublishUnnamed(written) : PublishNamed(written);
    // The directory is synced only after a successful publish, so that the new name itself reaches
    // the disk.
    if (ok && options_.syncToDisk) SyncDirectory(DirectoryOf(target_));
    return ok;
}

bool SaveWholeFile(const std::string& target, const void* data, std::size_t size,
                   SaveOptions options) {
    SaveFile file(target, options);
    if (!file.is_open()) return false;
    // write_direct sets failbit on the stream when it cannot write; the result returned is
    // Commit's.
    file.stream().write_direct(data, size);
    return file.Commit();
}

bool SaveWholeFile(const std::string& target, const std::string& bytes, SaveOptions options) {
    return SaveWholeFile(target, bytes.data(), bytes.size(), options);
}

}  // namespace platform

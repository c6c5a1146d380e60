// Files and directories: listings, entry information in local calendar
// fields, the current directory, exclusive creation, removal, a stream over
// an open file descriptor, and the one way a file is written whole (SaveFile).
//
// Paths are native ('/' separates). No function here limits a path's length
// beyond what the system itself refuses.
#pragma once

#include <cstdint>
#include <ctime>
#include <iostream>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/NoReplace.h"

namespace platform {

// A moment in local time as calendar fields (month 1-12, day 1-31).
struct LocalTimeFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Converts seconds since 1970 to local calendar fields; false (fields
// untouched) when the conversion fails.
bool ToLocalTime(std::time_t t, LocalTimeFields& out);

// One directory entry as lstat describes it.
struct FileEntry {
    std::string name;           // last path component
    unsigned int mode = 0;      // st_mode: type and permission bits
    std::uint64_t size = 0;     // bytes
    LocalTimeFields lastWrite;  // modification time, local

    bool IsDirectory() const;
    bool IsRegular() const;
    bool IsSymlink() const;
    // No write permission for the owner.
    bool IsReadOnly() const;
};

// Describes the entry at a path (the link itself when it is a symlink, unless
// followLinks); `name` is the text after the last '/'. False when it is missing.
bool StatEntry(const std::string& path, FileEntry& out, bool followLinks = false);

// Every entry the directory holds, "." and ".." included, sorted by name
// (byte order). Entries that vanish while being listed are left out.
// False and an empty list when the directory cannot be read.
bool ListDirectory(const std::string& directory, std::vector<FileEntry>& out);

// The number of entries the directory reports ("." and ".." included);
// 0 when it cannot be read.
unsigned int CountDirectoryEntries(const std::string& directory);

// The process's current directory; false (out untouched) when it cannot be read.
bool CurrentDirectory(std::string& out);
// Changes the process's current directory; only the GUI thread may call this.
bool ChangeDirectory(const std::string& directory);

// Creates a new file for writing: never opens an existing file or follows a
// symlink (O_CREAT|O_EXCL|O_NOFOLLOW). Returns the descriptor, or -1.
int CreateExclusive(const std::string& path, unsigned int mode = 0644);
// Opens a regular file for reading; never blocks on a FIFO or device, which
// it refuses. Returns the descriptor, or -1.
int OpenForReading(const std::string& path);

// Opens a file for appending, creating it with `mode` (less the umask) when
// it is missing; never through a symlink. Returns the descriptor, or -1.
int OpenForAppend(const std::string& path, unsigned int mode = 0600);

// Deletes a file (not a directory); true when it was deleted.
bool RemoveFile(const std::string& path);
// Gives the file at `from` the name `to`, replacing what is there; true when
// it was renamed.
bool RenameFile(const std::string& from, const std::string& to);
// Creates one directory; true when it was created.
bool MakeDirectory(const std::string& path, unsigned int mode = 0755);
// True when the path names a regular file (symlinks followed).
bool IsRegularFile(const std::string& path);
// True when the path names a directory (symlinks followed).
bool IsDirectory(const std::string& path);
// A file's last-write time in local calendar fields (symlinks followed);
// false (fields untouched) when the file is missing.
bool LastWriteTime(const std::string& path, LocalTimeFields& out);

// Deletes every regular file directly in the directory, found and removed
// relative to the opened directory without following links; subdirectories,
// symlinks and FIFOs stay. 1 unless a deletion failed; 0 when the directory
// cannot be opened.
int RemoveRegularFilesIn(const std::string& directory);

// True when both paths name the same existing file or directory.
bool SameFile(const std::string& a, const std::string& b);

// A piece of a gathered write.
struct Piece {
    const void* data;
    std::size_t size;
};

// Closes a descriptor from CreateExclusive, OpenForReading or OpenForAppend;
// false when the system reported an error (the descriptor is gone anyway).
bool CloseDescriptor(int fd);
// Writes all of data, going on after interruptions; false on an error.
bool WriteAll(int fd, const void* data, std::size_t size);
// Writes the pieces one after the other, in one call when the system takes
// them whole; false on an error.
bool WriteAllGathered(int fd, const Piece* pieces, std::size_t count);

// The directory part of a path (before its last '/'); "." without one, "/"
// for an entry of the root.
std::string DirectoryOf(const std::string& path);

// Temporary files of the program's own writes: ".harvox-<pid>-<12 hex>.tmp"
// in the directory of the file being written. True for such a name.
bool IsTemporaryName(const std::string& name);
// Creates a new temporary file in the directory of `target` (O_EXCL, never
// through a symlink); returns its descriptor and sets path, or -1. The first
// call per process and directory also removes the temporary files that
// processes which no longer run left there.
int CreateTemporaryBeside(const std::string& target, std::string& path, unsigned int mode);
// Removes now the temporary files that processes which no longer run left in
// the directory (a run calls it when it starts, so that a run that writes
// nothing still clears them). The program's writes do the same by themselves
// the first time the process writes in a directory.
void RemoveLeftoverTemporaries(const std::string& directory);

// The syncs to disk made so far by this process: of files (SaveFile's and
// FileStream::sync_to_disk) and of directories (SaveFile's, after publishing).
struct SyncCounts {
    std::uint64_t files = 0;
    std::uint64_t directories = 0;
};
SyncCounts CountedSyncs();
// Tests: the call that puts a descriptor's file on disk (null: fsync); a
// sync counts once this call has answered 0.
void UseSyncCall(int (*sync)(int));
// Tests: true makes every close of a FileStream report a failure (EIO); the
// descriptor is closed all the same.
void MakeClosesFail(bool on);

// A directory of this user that no one else can write into: a real
// directory (not a symlink), owned by the effective user, no group or other
// write bit.
bool IsPrivateDirectory(const std::string& path);

enum class PrivateRead { Read, Missing, Refused };
// Reads a file that only this user may see: a regular file (not a symlink),
// owned by the effective user, no group or other bits, exactly `size` bytes.
// Missing when there is no file of that name (`data` untouched); Refused
// when it fails a check or cannot be read (`data` may hold part of it).
PrivateRead ReadPrivateFile(const std::string& path, void* data, std::size_t size);

// A buffered stream buffer over a file descriptor it owns.
class FileBuf : public std::streambuf {
public:
    FileBuf() = default;
    ~FileBuf() override;
    FileBuf(const FileBuf&) = delete;
    FileBuf& operator=(const FileBuf&) = delete;

    // Takes over a descriptor (closing any held before).
    void attach(int fd);
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Writes what is buffered and closes; false when either failed.
    bool close();

protected:
    int_type underflow() override;
    int_type overflow(int_type c) override;
    int sync() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    static constexpr std::size_t kBufferSize = 8192;
    static constexpr std::size_t kPutBack = 8;
    bool FlushOutput();

    int fd_ = -1;
    bool writeFailed_ = false;
    char in_[kPutBack + kBufferSize];
    char out_[kBufferSize];
};

// A binary input/output stream over an owned descriptor, used like an fstream:
// failed from the start when the descriptor is -1.
class FileStream : public std::iostream {
public:
    explicit FileStream(int fd = -1);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool is_open() const { return buf_.is_open(); }
    // Flushes and closes; the stream is failed when anything could not be
    // written or the close failed.
    void close();
    // Writes what is buffered and has the system put it on disk; false (the
    // stream failed) when either did not work.
    bool sync_to_disk();
    // Writes what is buffered, then `data` straight to the file, never
    // through the buffer (for secrets); false (the stream failed) on an error.
    bool write_direct(const void* data, std::size_t size);
    // Writes what is buffered, then the pieces straight to the file, in one
    // call when nothing was buffered; false (the stream failed) on an error.
    bool write_gathered(const Piece* pieces, std::size_t count);
    int fd() const { return buf_.fd(); }

private:
    FileBuf buf_;
};

// How SaveFile publishes its file.
struct SaveOptions {
    unsigned int mode = 0644;  // of the new file, less the umask
    // Replaces a file of the name; false: never replaces one (PublishNoReplace).
    bool replace = true;
    // Puts the file and then its directory entry on disk; false: flushed to
    // the system only.
    bool syncToDisk = true;
};

// Writes a file whole, so that an interrupted write never leaves a part of
// it under its name: the bytes go to a new temporary file beside the target
// (CreateTemporaryBeside), which Commit flushes, closes and gives the
// target's name. Without replace, where the file system offers it, the
// temporary file has no name at all (O_TMPFILE) and Commit links it under
// the target's name, which never replaces a file; a kill leaves nothing.
// Until then the target is untouched; an object destroyed without a Commit
// that worked removes its temporary file.
class SaveFile {
public:
    explicit SaveFile(std::string target, SaveOptions options = SaveOptions());
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // False when no temporary file could be made (the stream is failed).
    bool is_open() const { return stream_ ? stream_->is_open() : fd_ >= 0; }
    // Where the bytes go, part by part; the stream is made at the first call.
    FileStream& stream();
    // The pieces straight to the file, as stream().write_gathered writes
    // them, without a stream unless one was made.
    bool write_gathered(const Piece* pieces, std::size_t count);
    // True until Commit while the file being written has no name at all.
    bool unnamed() const { return unnamed_; }
    // Publishes the file. False when anything written failed or the name could
    // not be given; the temporary file is then gone and the target untouched,
    // and errno is EEXIST only when (without replace) the name was taken.
    // One call per object: a second one fails.
    bool Commit();

private:
    bool PublishUnnamed(bool ok);
    bool PublishNamed(bool ok);
    // What the file's stream would answer and do, with or without one.
    bool Failed() const { return stream_ ? stream_->fail() : failed_; }
    int Descriptor() const { return stream_ ? stream_->fd() : fd_; }
    bool Flushed();
    void Close();

    std::string target_;
    SaveOptions options_;
    std::string temporary_;  // empty once committed, and for an unnamed file
    bool unnamed_ = false;   // until committed: the file has no name yet
    // The file's descriptor until a stream takes it (-1 then, or when none
    // could be made), and whether anything without the stream failed.
    int fd_;
    bool failed_ = false;
    std::optional<FileStream> stream_;
};

// The file at `target` becomes `data` (a SaveFile written in one piece, the
// bytes never buffered); true when it was published.
bool SaveWholeFile(const std::string& target, const void* data, std::size_t size,
                   SaveOptions options = SaveOptions());
bool SaveWholeFile(const std::string& target, const std::string& bytes,
                   SaveOptions options = SaveOptions());

}  // namespace platform

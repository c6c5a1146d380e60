/*
 * Keeps a File's name as a full path and opens that file for reading through platform streams. It
 * also turns directory entries into Node records whose full path is split into drive, path and
 * name. For a path starting with '/', SetPath leaves drive empty and puts the whole directory in
 * path, so GetFullPath rebuilds the same text. Node::write emits the path, the time fields, the
 * flags and a '+' section with the size halves, which Node::read parses back. WINNode::Stat and
 * ListDirectoryNodes both pass through FullDirectory and SetFromEntry, so their nodes carry a full
 * directory.
 */
#include "_H/File.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Markers that SetPath leaves in path and drive when the text has no separator for them.
const char* const kNoPath = "<NOPATH>";
const char* const kNoDrive = "<NODRIVE>";

// directory + '/' + name, without doubling a '/' the directory ends with.
std::string Join(std::string directory, const std::string& name) {
    while (!directory.empty() && directory.back() == '/') directory.pop_back();
    return directory + "/" + name;
}

// The directory to list as a full path: the current directory when none is
// given, and a relative one placed under it, so every node gets a full path.
bool FullDirectory(const char* directory, std::string& out) {
    std::string cwd;
    if (!directory || !*directory) {
        if (!platform::CurrentDirectory(cwd)) return false;
        out = cwd;
        return true;
    }
    out = directory;
    // When the current directory cannot be read, a relative directory is kept as given and the
    // call still returns true.
    if (out[0] != '/' && platform::CurrentDirectory(cwd)) out = Join(cwd, out);
    return true;
}

}  // namespace

// File

File::File() : name_("default.file") { QualifyPath(name_); }

// The stream is closed here, so a File's descriptor ends with the File.
File::~File() { CloseStream(); }

void File::CloseStream() {
    if (stream_) {
        stream_->close();
        // stream_ is null afterwards, so a second call does nothing.
        stream_.reset();
    }
}

int File::QualifyPath(zstring& path) {
    // Only a bare name is placed in the current directory: "a.txt" under "/home/u" becomes
    // "/home/u/a.txt", while "sub/a.txt" stays relative.
    if (path.find('/') == zstring::npos) {
        std::string cwd;
        if (platform::CurrentDirectory(cwd)) {
            if (cwd.empty() || cwd.back() != '/') cwd += '/';
            path.prepend(cwd.c_str());
        }
    }
    return IsValidName(path, 1);
}

int File::IsValidName(const zstring& name, int pathMode) {
    // A null name is the only thing mode 1 rejects.
    if (name.is_null()) return 0;
    // Linux takes every byte in a path, and every byte but '/' in one name
    // (a zstring holds no NUL).
    if (pathMode == 1) return 1;
    return name.find('/') == zstring::npos ? 1 : 0;
}

int File::SetName(const zstring& path) {
    // Qualifying a copy leaves name_ and the open stream untouched when the path is rejected.
    zstring qualified(path);
    int valid = QualifyPath(qualified);
    if (valid == 1) {
        CloseStream();
        name_ = qualified;
    }
    return valid;
}

int File::Exists() {
    if (name_.is_null()) return 0;
    int fd = platform::OpenForReading(name_.c_str());
    if (fd < 0) return 0;
    // The descriptor is handed to a FileStream only so that closing it releases the descriptor.
    platform::FileStream(fd).close();
    return 1;
}

int File::Remove() {
    // The stream is closed before the file is deleted, so this File no longer holds it open.
    CloseStream();
    if (name_.is_null()) return 0;
    return platform::RemoveFile(name_.c_str()) ? 1 : 0;
}

platform::FileStream* File::Open(std::ios_base::openmode mode) {
    CloseStream();
    // Only the in bit opens the file; any other mode builds the stream on descriptor -1.
    const int fd = (mode & std::ios_base::in) ? platform::OpenForReading(name_.c_str()) : -1;
    stream_.reset(new (std::nothrow) platform::FileStream(fd));
    // When the stream cannot be allocated, the descriptor is closed here, since nothing else owns
    // it.
    if (!stream_ && fd >= 0) platform::CloseDescriptor(fd);
    return stream_.get();
}

// Node

Node::Node()
    : flags(0),
      notOffline(0),
      sizeLow(0),
      sizeHigh(0),
      month(0),
      day(0),
      year(0),
      hour(0),
      minute(0),
      second(0) {}

Node::~Node() = default;

void Node::SetPath(const zstring& fullPath) {
    path = kNoPath;
    drive = kNoDrive;
    std::string copy = fullPath.c_str();
    std::string::size_type last = copy.rfind('/');
    if (last == std::string::npos) {
        name = copy.c_str();
        return;
    }
    name = copy.substr(last + 1).c_str();
    copy.erase(last);
    if (copy.empty()) {
        // An entry of the root directory.
        drive = "";
        path = "/";
        return;
    }
    // For "/home/user/a.txt", first is 0, so drive is empty and path is "/home/user"; name was
    // already set to "a.txt".
    std::string::size_type first = copy.find('/');
    if (first == std::string::npos) {
        drive = copy.c_str();
        return;
    }
    drive = copy.substr(0, first).c_str();
    path = copy.substr(first).c_str();
}

zstring& Node::GetFullPath(zstring& out, char separator) const {
    std::string full = drive.c_str();
    full += path.c_str();
    if (full.empty() || full.back() != '/') full += '/';
    full += name.c_str();
    if (separator != '/') {
        for (char& c : full)
            if (c == '/') c = separator;
    }
    out = full.c_str();
    return out;
}

int Node::ReadFileInfo(const zstring&) { return 0; }

std::istream& Node::read(std::istream& is) {
    zstring full;
    full.read_stream(is);
    // When the path cannot be read, the node is left unchanged.
    if (!is) return is;
    SetPath(full);
    // The fields change only after all seven numbers have been read; by then SetPath has already
    // replaced the path.
    long long v[7];
    for (long long& x : v)
        if (!(is >> x)) return is;
    month = static_cast<unsigned char>(v[0]);
    day = static_cast<unsigned char>(v[1]);
    year = static_cast<unsigned short>(v[2]);
    hour = static_cast<unsigned char>(v[3]);
    minute = static_cast<unsigned char>(v[4]);
    second = static_cast<unsigned char>(v[5]);
    flags = static_cast<unsigned char>(v[6]);
    // The single space after the flags is skipped, so that peek sees the '+' that write puts
    // there.
    if (is.peek() == ' ') is.get();
    // The sizes follow only behind a '+'; the text may end here.
    if (is.peek() != '+') return is;
    is.get();
    long long low, high;
    if (!(is >> low >> high)) return is;
    sizeLow = static_cast<unsigned int>(low);
    sizeHigh = static_cast<unsigned int>(high);
    // Consumes the space write leaves after the high half, so the next record starts cleanly.
    if (is.peek() == ' ') is.get();
    return is;
}

std::ostream& Node::write(std::ostream& os) const {
    zstring full;
    GetFullPath(full, '/');
    full.write_stream(os);
    // The '+' section is always written, so read always finds the sizes in this output.
    os << static_cast<unsigned>(month) << ' ' << static_cast<unsigned>(day) << ' '
       << static_cast<unsigned>(year) << ' ' << static_cast<unsigned>(hour) << ' '
       << static_cast<unsigned>(minute) << ' ' << static_cast<unsigned>(second) << ' '
       << static_cast<unsigned>(flags) << ' ' << "+ " << sizeLow << ' ' << sizeHigh << ' ';
    return os;
}

void Node::UseForwardSlashes(zstring& text) {
    for (unsigned int i = 0, n = text.length(); i < n; ++i)
        if (text[i] == '\\') text[i] = '/';
}

void Node::SetFromEntry(const platform::FileEntry& entry, const zstring& directory) {
    flags = 0;
    if (entry.IsDirectory()) flags |= kDirectory;
    // A name starting with '.' counts as hidden; the size check excludes "." and the comparison
    // excludes "..".
    if (entry.name.size() > 1 && entry.name[0] == '.' && entry.name != "..") flags |= kHidden;
    if (entry.IsReadOnly()) flags |= kReadOnly;
    // Every node filled from a directory entry is marked as not offline.
    notOffline = 1;
    // A 64-bit size is split into halves: 0x140000000 bytes gives sizeLow 0x40000000 and sizeHigh
    // 1.
    sizeLow = static_cast<unsigned int>(entry.size & 0xFFFFFFFFu);
    sizeHigh = static_cast<unsigned int>(entry.size >> 32);
    month = static_cast<unsigned char>(entry.lastWrite.month);
    day = static_cast<unsigned char>(entry.lastWrite.day);
    year = static_cast<unsigned short>(entry.lastWrite.year);
    hour = static_cast<unsigned char>(entry.lastWrite.hour);
    minute = static_cast<unsigned char>(entry.lastWrite.minute);
    second = static_cast<unsigned char>(entry.lastWrite.second);
    SetPath(Join(directory.c_str(), entry.name).c_str());
}

// WINNode

WINNode::~WINNode() = default;

int WINNode::ReadFileInfo(const zstring& path) { return Stat(path); }

int WINNode::Stat(const zstring& path) {
    std::string copy = path.c_str();
    // A path ending in '/' names no entry of its directory.
    if (copy.empty() || copy.back() == '/') return 0;
    platform::FileEntry entry;
    if (!platform::StatEntry(copy, entry)) return 0;
    std::string directory;
    std::string::size_type slash = copy.rfind('/');
    // A bare name is an entry of the current directory.
    if (slash == std::string::npos) {
        if (!platform::CurrentDirectory(directory)) return 0;
    } else {
        // "/a" has its slash at 0, so the directory is "/". For "dir/a" the directory "dir" is
        // made full, so SetPath receives a full path.
        directory = slash == 0 ? std::string("/") : copy.substr(0, slash);
        if (!FullDirectory(directory.c_str(), directory)) return 0;
    }
    SetFromEntry(entry, directory.c_str());
    return 1;
}

// Directory helpers

unsigned int CountDirectoryEntries(const char* directory) {
    std::string dir;
    // Returns 0 only when no directory is given and the current directory cannot be read;
    // otherwise the platform count stands.
    if (!FullDirectory(directory, dir)) return 0;
    return platform::CountDirectoryEntries(dir);
}

std::unique_ptr<Node[]> ListDirectoryNodes(unsigned int& count, unsigned int max,
                                           const char* directory) {
    count = 0;
    std::string dir;
    if (!FullDirectory(directory, dir)) return nullptr;
    // One listing serves as count and walk, so the count is always the number filled.
    std::vector<platform::FileEntry> entries;
    if (!platform::ListDirectory(dir, entries) || entries.empty()) return nullptr;
    unsigned int n =
        entries.size() > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(entries.size());
    // max 0 means no limit; with 10 entries and max 4, the first 4 entries of the listing are
    // filled.
    if (max != 0 && max < n) n = max;
    std::unique_ptr<Node[]> nodes;
    try {
        nodes.reset(new Node[n]);
        zstring zdir(dir.c_str());
        for (unsigned int i = 0; i < n; ++i) nodes[i].SetFromEntry(entries[i], zdir);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // count is set only after every node has been filled.
    count = n;
    return nodes;
}

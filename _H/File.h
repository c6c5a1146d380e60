// File: a validated full path and the stream of one article file.
// Node, WINNode: one directory entry with its full path, attributes, size and
// local last-write time. The directory helpers list a directory into nodes.
//
// Paths are native: '/' separates, and a full path starts with '/'.
#pragma once

#include <ios>
#include <istream>
#include <memory>
#include <ostream>

#include "_H/zstring.h"
#include "platform/FileSystem.h"

class File {
public:
    // The name is "default.file" in the current directory; no stream.
    File();
    virtual ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Puts the current directory and '/' in front of a path without any '/';
    // returns IsValidName of the result in path mode 1.
    static int QualifyPath(zstring& path);
    // 1 when the system takes it: a path (mode 1) that is not empty, or a
    // name (another mode) that is not empty and holds no '/'.
    static int IsValidName(const zstring& name, int pathMode);

    // Takes the qualified path as the name when it is valid (closing the open
    // stream); returns QualifyPath's result and keeps the old name on 0.
    int SetName(const zstring& path);
    // 1 when the name is a regular file that can be opened for reading.
    int Exists();
    // Closes the stream and deletes the named file; 1 when it was deleted.
    int Remove();
    // Closes the stream and opens the name anew for reading (std::ios::in).
    // Nothing is written through a File: files are written whole through
    // platform::SaveFile, so a mode without std::ios::in gives a failed
    // stream. The stream is failed when the file could not be opened (null
    // only when memory runs out).
    platform::FileStream* Open(std::ios_base::openmode mode);
    // The open stream, or null.
    platform::FileStream* Stream() { return stream_.get(); }

    const zstring& Name() const { return name_; }

private:
    void CloseStream();

    std::unique_ptr<platform::FileStream> stream_;
    zstring name_;
};

class Node {
public:
    // Attribute bits of `flags`.
    enum : unsigned char {
        kReadOnly = 0x01,
        kHidden = 0x02,
        kSystem = 0x04,
        kDirectory = 0x10,
        kArchive = 0x20,
    };

    Node();
    virtual ~Node();
    Node(const Node&) = default;
    Node& operator=(const Node&) = default;

    // Splits a full path into drive, path and name.
    void SetPath(const zstring& fullPath);
    // Drive, path, '/' (unless already there) and name, with every '/' turned
    // into the separator; returns out.
    zstring& GetFullPath(zstring& out, char separator = '/') const;
    // Node: does nothing, 0.
    virtual int ReadFileInfo(const zstring& path);
    // Text form: the full path in the stream form, the date, time and flags,
    // then "+" and the two halves of the size.
    virtual std::istream& read(std::istream& is);
    virtual std::ostream& write(std::ostream& os) const;
    // Every '\' becomes '/'.
    static void UseForwardSlashes(zstring& text);

    // Fills attributes, name, sizes and times from an entry; the path fields
    // follow from SetPath(directory + '/' + name).
    void SetFromEntry(const platform::FileEntry& entry, const zstring& directory);

    unsigned char flags;
    unsigned char notOffline;
    unsigned int sizeLow;
    unsigned int sizeHigh;
    zstring name;
    zstring path;
    zstring drive;
    unsigned char month;
    unsigned char day;
    unsigned short year;
    unsigned char hour;
    unsigned char minute;
    unsigned char second;
};

class WINNode : public Node {
public:
    WINNode() = default;
    ~WINNode() override;

    // Stat of the path.
    int ReadFileInfo(const zstring& path) override;
    // Fills the node from the entry at the path; 0 (node unchanged) when
    // there is none.
    int Stat(const zstring& path);
};

// The number of entries of the directory, "." and ".." included; without a
// directory (null or empty), of the current directory.
unsigned int CountDirectoryEntries(const char* directory = nullptr);

// The entries of the directory (or the current directory) sorted by name,
// at most `max` of them unless max is 0; null and count 0 when there are none
// or the directory cannot be read.
std::unique_ptr<Node[]> ListDirectoryNodes(unsigned int& count, unsigned int max,
                                           const char* directory = nullptr);

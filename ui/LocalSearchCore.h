// The local search results window without its widgets: the list of result
// paths, the header fields of the selected file, and the rule of which paths
// may be read or opened: only regular files, not symlinks, inside the result
// directory.
#pragma once

#include <string>
#include <vector>

#include "_H/File.h"
#include "_H/array"

// The three read-only edits of the window.
struct LocalResultFields {
    std::string from;     // ebFrom
    std::string date;     // ebDate
    std::string subject;  // ebSubject
};

class LocalSearchCore {
public:
    // Takes a local search's results: the result directory they were found
    // in is kept for the open rule; returns the list's lines, each result's
    // full path with '/' between the parts. The form selects the first line
    // and shows it as by a click.
    std::vector<std::string> ShowResults(const Array<Node, unsigned int>& results,
                                         const std::string& resultDirectory);

    // Click on a line: the file's From, Date and Subject. 1 when they were
    // read; 0 when the file may not be read or holds no article header (the
    // edits keep what they showed; a refused path also beeps).
    int Click(const std::string& path, LocalResultFields& fields) const;

    // Double click: opens the file with the desktop's handler. A path that
    // may not or cannot be opened gets a box that says why. 1 when it was
    // handed to the desktop.
    int DoubleClick(const std::string& path) const;

    const std::string& ResultDirectory() const { return directory_; }
    void SetResultDirectory(const std::string& directory) { directory_ = directory; }

    // 1 when the path names a regular file (no symlink) that lies inside the
    // directory: no ".." step, and no symlink on the way below the directory.
    // Never opens the file, so a FIFO cannot block.
    static int IsOpenableResult(const std::string& directory, const std::string& path);

    // A header field as one line: the lines of a folded field joined by one
    // blank (the saved file keeps its bytes).
    static std::string OneLine(const std::string& field);

    // F1: the window has no topic of its own; the search types' topic (the
    // Search Filter page) tells of Local Search.
    static constexpr int HelpContext = 119;

private:
    std::string directory_;
};

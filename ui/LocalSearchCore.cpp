/*
 * Implements the local result window's path rule and its reading of result files. ShowResults
 * stores the result directory and lists each node's '/'-joined full path. Click and DoubleClick
 * both judge a path with IsOpenableResult against that stored directory, so ShowResults or
 * SetResultDirectory must run before them. IsOpenableResult tidies both paths with Tidy, requires
 * the file to lie strictly below the directory, then checks every step below it. Click reads the
 * article header and flattens From, Date and Subject with OneLine; DoubleClick hands the file to
 * the desktop or explains in a box why it is not opened.
 */
#include "ui/LocalSearchCore.h"

#include "_H/zstring.h"
#include "newsclient/EMailHeader.h"
#include "platform/FileSystem.h"
#include "platform/WindowServices.h"
#include "ui/DesktopOpen.h"

namespace {

// The path made absolute against the current directory, without empty and
// "." steps and without a trailing '/'. ".." steps are kept.
std::string Tidy(const std::string& given) {
    std::string path = given;
    // A relative path is joined to the current directory; when that cannot be read the result is
    // empty, which IsOpenableResult treats as a refusal.
    if (path.empty() || path[0] != '/') {
        std::string cwd;
        if (!platform::CurrentDirectory(cwd)) return std::string();
        path = cwd + "/" + path;
    }
    std::string out;
    std::size_t i = 0;
    // Splits on '/' and keeps only real steps: "a/./b//c/" under cwd "/home" becomes
    // "/home/a/b/c", and a path of only slashes falls through to "/".
    while (i < path.size()) {
        std::size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        const std::string step = path.substr(i, slash - i);
        if (!step.empty() && step != ".") out += "/" + step;
        i = slash + 1;
    }
    return out.empty() ? std::string("/") : out;
}

}  // namespace

int LocalSearchCore::IsOpenableResult(const std::string& directory, const std::string& path) {
    if (directory.empty() || path.empty()) return 0;
    const std::string dir = Tidy(directory);
    const std::string file = Tidy(path);
    if (dir.empty() || file.empty()) return 0;
    // The trailing '/' stops "/data" from accepting "/data2/f"; the size test needs at least one
    // character past the prefix, so the directory itself is refused.
    const std::string prefix = dir == "/" ? dir : dir + "/";
    if (file.size() <= prefix.size() || file.compare(0, prefix.size(), prefix) != 0) return 0;

    // Each step below the directory: a real directory on the way, a regular
    // file at the end; a ".." step or a symlink anywhere below refuses it.
    std::string at = dir == "/" ? std::string() : dir;
    // The path is rebuilt one step at a time so each stage below the directory is checked on its
    // own; stat is called with false so that IsSymlink can see a link itself.
    std::size_t i = prefix.size();
    while (i < file.size()) {
        std::size_t slash = file.find('/', i);
        const bool last = slash == std::string::npos;
        if (last) slash = file.size();
        const std::string step = file.substr(i, slash - i);
        if (step == "..") return 0;
        at += "/" + step;
        platform::FileEntry entry;
        if (!platform::StatEntry(at, entry, false)) return 0;
        if (entry.IsSymlink()) return 0;
        // Example: dir "/r", file "/r/g/a.txt": "/r/g" must be a directory and "/r/g/a.txt" a
        // regular file, or the result is 0.
        if (last ? !entry.IsRegular() : !entry.IsDirectory()) return 0;
        i = slash + 1;
    }
    return 1;
}

std::vector<std::string> LocalSearchCore::ShowResults(const Array<Node, unsigned int>& results,
                                                      const std::string& resultDirectory) {
    // Kept even when results is empty, so later clicks are judged against this directory.
    directory_ = resultDirectory;
    std::vector<std::string> lines;
    for (unsigned int i = 0; i < results.Count(); ++i) {
        zstring full;
        results[i].GetFullPath(full, '/');
        lines.push_back(full.c_str());
    }
    return lines;
}

std::string LocalSearchCore::OneLine(const std::string& field) {
    std::string line;
    line.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        // CR LF, or a lone CR or LF, between two pieces.
        if (c == '\r' && i + 1 < field.size() && field[i + 1] == '\n') ++i;
        if (!line.empty() && line.back() != ' ') line += ' ';
    }
    return line;
}

int LocalSearchCore::Click(const std::string& path, LocalResultFields& fields) const {
    // A refused path beeps and leaves the fields as they were.
    if (!IsOpenableResult(directory_, path)) {
        platform::Services().Beep();
        return 0;
    }
    EMailHeader header;
    // A file without a readable header gives 0 with no beep and no box.
    if (!header.Load(path.c_str())) return 0;
    fields.from = OneLine(header.from.c_str());
    fields.date = OneLine(header.date.c_str());
    fields.subject = OneLine(header.subject.c_str());
    return 1;
}

int LocalSearchCore::DoubleClick(const std::string& path) const {
    if (!IsOpenableResult(directory_, path)) {
        platform::FileEntry entry;
        // The text depends only on whether the path can be stat'ed: an existing path gets the
        // rule, a missing one is reported as not existing.
        ReportNotOpened(path, platform::StatEntry(path, entry, false)
                                  ? "Only regular files inside the result directory are opened."
                                  : "It does not exist.");
        return 0;
    }
    return OpenOnDesktop(path, OpenKind::File);
}

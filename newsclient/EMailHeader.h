// The header of one news article, the naming of saved-article files, and
// saving and loading them.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "_H/zstring.h"

namespace platform {
class SaveFile;
}

class FetchedLines;

class EMailHeader {
public:
    zstring path;          // "Path:"
    zstring newsgroups;    // "Newsgroups:"
    zstring messageId;     // "Message-ID:"
    zstring to;            // every "To:", one per line
    zstring from;          // "From:"
    zstring subject;       // "Subject:"
    zstring date;          // "Date:", as received
    zstring otherHeaders;  // every other header line, whole
    zstring contentType;   // "Content-Type:"
    zstring mimeVersion;   // "MIME-Version:"
    zstring fileName;      // saved-article file last loaded, saved or named

    EMailHeader();
    EMailHeader(const EMailHeader&) = default;
    EMailHeader& operator=(const EMailHeader&) = default;

    // Parses header lines up to the empty line; 1 when a known field was found.
    virtual int read(std::istream& is);
    // The header lines of a saved-article file, Subject included.
    virtual int write(std::ostream& os) const;
    virtual ~EMailHeader();
    virtual int IsEmpty() const;
    virtual int RemoveFile();
    virtual int HasContent() const;
    virtual int HasMimeVersion() const;
    virtual int GetFromAddress(zstring& out) const;
    virtual std::ostream& write_stream(std::ostream& os) const;
    virtual std::istream& read_stream(std::istream& is);

    int WriteHeaders(std::ostream& os, int withSubject) const;
    int Load(const char* name);
    int Load(const zstring& name) { return Load(name.c_str()); }
    int Save(const char* name);
    int Save(const zstring& name) { return Save(name.c_str()); }
    const char* DescriptiveName(zstring& out, int messageIdFirst) const;
    static int ExtractAddress(zstring& text);
    static int IsAddressDelimiter(char c);

protected:
    void EmptyHeader();
    // read() on the lines of a fetched article's text.
    int ReadFetched(FetchedLines& lines);
    // The longest line read() keeps.
    std::size_t LineLimit() const;
    // Writes the saved-article file into a file being saved (write() on its stream).
    virtual int WriteTo(platform::SaveFile& file) const;
    // The header lines write() writes, appended to the text.
    void AppendHeaderLines(std::string& text) const;

    // Set while Load reads a saved-article file: its body runs to the end of
    // the file and begins with the empty line that Save put before it.
    bool readingSavedFile_ = false;
};

// The path under which the article is saved; also stored in its fileName.
zstring MakeArticleFileName(const zstring& directory, EMailHeader& header,
                            const zstring& extension);
// Replaces the characters a file name may not hold by '_'. In path mode 1
// the separator '/' stays.
void MakeFileSafe(zstring& text, int pathMode);
// Drops leading blanks, then trailing blanks, LFs and CRs.
void TrimLine(zstring& text);
// Adds a trimmed line to a field, CR LF between lines.
void AppendLine(zstring& field, const char* line);
void AppendLine(zstring& field, const zstring& line);

// Longest line an article gives whole, its CR counted; the rest of a longer
// line is dropped.
constexpr std::size_t kArticleLineLimit = 1024 * 1024;
// Longest header line of a saved file, its CR counted: the writer never
// writes a longer one, and an article's line fits once it has gained a blank
// after its colon (or a TAB or blank in front) and its CR back.
constexpr std::size_t kSavedLineLimit = kArticleLineLimit + 2;

// The rules of an article's lines, for every reader of them (the stream
// reader below and the in-place reader of a fetched article's body):
//
// A piece of a line, the raw bytes [bytes, bytes + n) with no LF among
// them, as the line keeps it when it holds `held` bytes already: NUL bytes
// dropped, nothing past the limit. The bytes are in place, or in scratch
// when a NUL had to go.
std::string_view ArticleLinePiece(const char* bytes, std::size_t n, std::size_t held,
                                  std::string& scratch, std::size_t limit = kArticleLineLimit);
// ArticleLinePiece of bytes known to hold no NUL, with room for `room` more.
inline std::string_view ArticleLinePieceWithoutNul(const char* bytes, std::size_t n,
                                                   std::size_t room) {
    return {bytes, n < room ? n : room};
}
// A line without its leading blanks, then without its trailing blanks, LFs
// and CRs (in that order).
inline std::string_view TrimmedArticleLine(std::string_view line) {
    std::size_t first = 0;
    while (first < line.size() && line[first] == ' ') ++first;
    line.remove_prefix(first);
    for (const char c : {' ', '\n', '\r'})
        while (!line.empty() && line.back() == c) line.remove_suffix(1);
    return line;
}

// Reads one line up to LF (taken from the stream, not kept), as getline
// does: nothing left fails the stream, a last line without LF sets its end.
// The line is kept as ArticleLinePiece keeps it. Returns false when nothing
// was read.
bool ReadArticleLine(std::istream& is, std::string& line, std::size_t limit = kArticleLineLimit);
// TrimLine on a std::string.
void TrimArticleLine(std::string& line);

// The lines of a fetched article's text [begin, end), in place, as
// ReadArticleLine reads them from a stream of the text and one NUL after it.
class FetchedLines {
public:
    FetchedLines(const char* begin, const char* end, std::size_t limit);
    // The stream's good(): true until a line took the NUL.
    bool good() const { return !ended_; }
    // The next line, while good; it lasts until the next call, or as long
    // as the text when Lasting (the text holds no NUL).
    std::string_view Next();
    bool Lasting() const { return !nuls_; }
    // Where the text not read yet begins; the end once the NUL was read.
    const char* Rest() const { return next_; }

private:
    const char* next_;
    const char* const end_;
    const std::size_t limit_;
    const bool nuls_;  // the text holds a NUL
    bool ended_ = false;
    std::string scratch_;  // a line that held a NUL
};

#include "newsclient/EMail.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "_H/File.h"
#include "newsclient/EMailHeader.h"
#include "platform/FileSystem.h"

namespace {

// True when a body line ends the body instead of joining it: the end line
// (a dot, then CR) of a fetched article's text, or the empty piece that
// follows the last LF (the text's closing NUL, or nothing left).
bool EndsArticleBody(std::string_view line, bool endedByLf, bool savedFile) {
    if (!savedFile && line.size() >= 2 && line[0] == '.' && line[1] == '\r') return true;
    return !endedByLf && line.empty();
}

// The body lines of a fetched article's text [p, end), taken to be followed
// by one NUL, each as ReadBodyText reads it from the stream.
// emit(line, length, next) is called for each, next being where the line
// after it begins; when it returns false the walk stops there, and the
// result is the start of the line that was not taken (else null).
template <class Emit>
const char* ForEachBodyLine(const char* p, const char* end, Emit emit) {
    std::string scratch;
    // Only a text with a NUL has lines that drop one.
    const bool nuls = std::memchr(p, '\0', static_cast<std::size_t>(end - p)) != nullptr;
    for (;;) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        const char* stop = lf ? lf : end;
        const std::size_t n = static_cast<std::size_t>(stop - p);
        const std::string_view line = nuls ? ArticleLinePiece(p, n, 0, scratch)
                                           : ArticleLinePieceWithoutNul(p, n, kArticleLineLimit);
        if (EndsArticleBody(line, lf != nullptr, false)) return nullptr;
        const std::string_view kept = TrimmedArticleLine(line);
        const char* next = lf ? lf + 1 : end;
        if (!emit(kept.data(), kept.size(), next)) return p;
        if (!lf) return nullptr;
        p = next;
    }
}

// True when each body line of a fetched text [p, end) without a NUL is kept
// as it is, so that its CR LF can stand for the one before the next line:
// it ends with CR LF, has no other CR before that and no blank in front, is
// within the line limit and is no end line.
bool BodyLinesStay(const char* p, const char* end) {
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (!lf) return false;
        const std::size_t n = static_cast<std::size_t>(lf - p);
        if (n == 0 || n > kArticleLineLimit || p[n - 1] != '\r' || p[0] == ' ') return false;
        if (n >= 2 && (p[n - 2] == '\r' || (p[0] == '.' && p[1] == '\r'))) return false;
        p = lf + 1;
    }
    return true;
}

// Writes each line as CR LF and the line at out, advancing it.
struct CopyLines {
    char*& out;
    bool operator()(const char* line, std::size_t n, const char*) const {
        out[0] = '\r';
        out[1] = '\n';
        std::memcpy(out + 2, line, n);
        out += 2 + n;
        return true;
    }
};

// The same in the buffer the lines are read from, which out never passes:
// a line that would reach past its own end (a line ending in a bare LF
// gains a byte) stops the walk before anything of it is written.
struct MoveLines {
    char*& out;
    bool operator()(const char* line, std::size_t n, const char* next) const {
        if (out + 2 + n > next) return false;
        std::memmove(out + 2, line, n);
        out[0] = '\r';
        out[1] = '\n';
        out += 2 + n;
        return true;
    }
};

// The body lines from the stream, each preceded by CR LF, into text.
void ReadBodyText(std::istream& is, std::string& text, bool savedFile) {
    std::string line;
    bool first = true;
    while (is.good()) {
        const bool read = ReadArticleLine(is, line);
        // A saved file has no end line: its body runs to the end of the file.
        if (EndsArticleBody(line, read && !is.eof(), savedFile)) break;
        const std::string_view kept = TrimmedArticleLine(line);
        // The empty line that Save puts between the header and the body.
        if (first && savedFile && kept.empty()) {
            first = false;
            continue;
        }
        first = false;
        text += "\r\n";
        text += kept;
    }
}

}  // namespace

EMail::EMail() : cursor(0) {}

EMail::EMail(const EMail& other) : EMailHeader(other), cursor(0), body(other.body) {}

EMail::~EMail() {}

void EMail::Reset() {
    EmptyHeader();
    readingSavedFile_ = false;
    body = "";
}

int EMail::read(std::istream& is) {
    body = "";
    if (!EMailHeader::read(is)) return 0;
    return ReadBody(is);
}

int EMail::write(std::ostream& os) const {
    if (!EMailHeader::write(os)) return 0;
    os << "\r\n";
    os.write(body.c_str(), static_cast<std::streamsize>(BodyLength()));
    os << "\r\n";
    return os.good() ? 1 : 0;
}

int EMail::IsEmpty() const { return body.is_null() && EMailHeader::IsEmpty() ? 1 : 0; }

std::ostream& EMail::write_stream(std::ostream& os) const {
    EMailHeader::write_stream(os);
    body.write_stream(os);
    return os;
}

std::istream& EMail::read_stream(std::istream& is) {
    EMailHeader::read_stream(is);
    body.read_stream(is);
    return is;
}

int EMail::ReadBody(std::istream& is) {
    body = "";
    if (is.fail()) return 0;
    std::string text;
    ReadBodyText(is, text, readingSavedFile_);
    body = text.c_str();
    return 1;
}

int EMail::TakeText(std::string& text) {
    TextBuffer buffer;
    const bool copied = buffer.Assign(text);
    std::string().swap(text);
    if (!copied) {
        EmptyHeader();
        body = "";
        return 0;
    }
    return TakeText(buffer);
}

int EMail::TakeText(TextBuffer& text) {
    body = "";
    const char* end = text.data() + text.size();
    FetchedLines lines(text.data(), end, LineLimit());
    if (!ReadFetched(lines)) {
        TextBuffer().Swap(text);
        return 0;
    }
    if (!lines.good()) {
        TextBuffer().Swap(text);
        return 1;
    }
    // The body is written over the text it comes from, from its start on,
    // and keeps the text's buffer. Lines that stay as they are move at once,
    // with the CR LF of the empty line before them.
    const char* rest = lines.Rest();
    char* out = text.data();
    const char* left = nullptr;
    if (lines.Lasting() && rest - text.data() >= 2 && rest[-2] == '\r' && rest[-1] == '\n' &&
        BodyLinesStay(rest, end)) {
        std::memmove(out, rest - 2, static_cast<std::size_t>(end - rest));
        out += end - rest;
    } else {
        left = ForEachBodyLine(rest, end, MoveLines{out});
    }
    text.Truncate(static_cast<std::size_t>(out - text.data()));
    if (left) {
        // The rest goes to a buffer of its own, sized first.
        std::size_t more = 0;
        ForEachBodyLine(left, end, [&more](const char*, std::size_t n, const char*) {
            more += 2 + n;
            return true;
        });
        TextBuffer whole;
        if (!whole.ReserveText(text.size() + more) || !whole.Append(text.data(), text.size())) {
            // Short of memory: the body is not to be had whole.
            TextBuffer().Swap(text);
            return 0;
        }
        char* tail = whole.data() + whole.size();
        ForEachBodyLine(left, end, CopyLines{tail});
        whole.Extend(more);
        whole.Swap(text);
    }
    const std::size_t size = text.size();
    const std::size_t allocated = text.allocated();
    body.adopt(text.Release(), size, allocated);
    bodyText_ = body.c_str();
    bodyLength_ = size;
    return 1;
}

std::size_t EMail::BodyLength() const {
    // Known while the body holds the buffer TakeText gave it, its text
    // ending where it ended.
    const char* text = body.c_str();
    if (body.adopted() && text == bodyText_ && bodyLength_ < body.capacity() &&
        text[bodyLength_] == '\0' && (bodyLength_ == 0 || text[bodyLength_ - 1] != '\0'))
        return bodyLength_;
    return body.length();
}

int EMail::WriteTo(platform::SaveFile& file) const {
    std::string lines;
    try {
        AppendHeaderLines(lines);
        lines += "\r\n";
    } catch (const std::bad_alloc&) {
        // Where a stream written in memory fails.
        return 0;
    }
    const platform::Piece pieces[] = {
        {lines.data(), lines.size()}, {body.c_str(), BodyLength()}, {"\r\n", 2}};
    return file.write_gathered(pieces, 3) ? 1 : 0;
}

int EMail::ReadBodyFile(File& file) {
    platform::FileStream* stream = file.Open(std::ios::in);
    const int result = ReadBody(*stream);
    stream->close();
    return result;
}

int EMail::FirstLine(zstring& out) {
    cursor = 0;
    return NextLine(out);
}

int EMail::NextLine(zstring& out) {
    const unsigned int size = body.length();
    if (cursor >= size) return 0;
    const char* start = body.c_str() + cursor;
    const char* crlf = std::strstr(start, "\r\n");
    const std::size_t n = crlf ? static_cast<std::size_t>(crlf - start) + 2 : size - cursor;
    out = std::string(start, n).c_str();
    cursor += static_cast<uint32_t>(n);
    return 1;
}

std::ostream& EMail::write_search_text(std::ostream& os) const {
    write_search_head(os);
    const std::string_view tail = search_body();
    os.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    return os;
}

std::ostream& EMail::write_search_head(std::ostream& os) const {
    return EMailHeader::write_stream(os);
}

std::string_view EMail::search_body() const {
    if (HasMimeVersion()) return {};
    return std::string_view(body.c_str(), BodyLength());
}

EMail& EMail::operator=(const EMail& other) {
    if (this == &other) return *this;
    EMailHeader::operator=(other);
    body = other.body;
    return *this;
}

#include "newsclient/EMail.h"

#include <cstring>
#include <streambuf>
#include <string>

#include "_H/File.h"
#include "newsclient/EMailHeader.h"
#include "platform/Memory.h"

namespace {

// Reads a text in place, then one NUL, as a fetched article's stream ends.
class TextView : public std::streambuf {
public:
    explicit TextView(std::string& text) : end_(text.data() + text.size()) {
        char* begin = text.data();
        setg(begin, begin, begin + text.size());
    }
    // The text not read yet, [Next(), End()); empty once the NUL is reached.
    const char* Next() const { return atNul_ ? End() : gptr(); }
    const char* End() const { return end_; }

protected:
    int_type underflow() override {
        if (atNul_) return traits_type::eof();
        atNul_ = true;
        setg(nul_, nul_, nul_ + 1);
        return traits_type::to_int_type(*gptr());
    }

private:
    const char* end_;
    char nul_[1] = {'\0'};
    bool atNul_ = false;
};

// A body this large is worth the large-page hint.
constexpr std::size_t kLargeBody = 4 * 1024 * 1024;

// The body lines of a fetched article's text [p, end), taken to be followed
// by one NUL, each as ReadBodyText reads it from the stream: NULs dropped,
// cut at the line limit, trimmed, to the end line or the end of the text.
// emit(line, length) is called for each.
template <class Emit>
void ForEachBodyLine(const char* p, const char* end, Emit emit) {
    std::string scratch;
    for (;;) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        const char* stop = lf ? lf : end;
        const char* line = p;
        std::size_t n = static_cast<std::size_t>(stop - p);
        if (std::memchr(line, '\0', n)) {
            scratch.clear();
            for (const char* q = p; q < stop; ++q)
                if (*q != '\0') scratch.push_back(*q);
            line = scratch.data();
            n = scratch.size();
        }
        if (n > kArticleLineLimit) n = kArticleLineLimit;
        if (n >= 2 && line[0] == '.' && line[1] == '\r') return;
        // Without an LF the closing NUL ends the line, and the text.
        if (!lf && n == 0) return;
        std::size_t first = 0;
        while (first < n && line[first] == ' ') ++first;
        std::size_t last = n;
        while (last > first && line[last - 1] == ' ') --last;
        while (last > first && line[last - 1] == '\r') --last;
        emit(line + first, last - first);
        if (!lf) return;
        p = lf + 1;
    }
}

// The body lines from the stream, each preceded by CR LF, into text.
void ReadBodyText(std::istream& is, std::string& text, bool savedFile) {
    std::string line;
    bool first = true;
    while (is.good()) {
        ReadArticleLine(is, line);
        // A saved file has no end line: its body runs to the end of the file.
        if (!savedFile && line.size() >= 2 && line[0] == '.' && line[1] == '\r') break;
        if (is.fail()) break;
        // The NUL that closes a fetched article's text is no line of it.
        if (is.eof() && line.empty()) break;
        TrimArticleLine(line);
        // The empty line that Save puts between the header and the body.
        if (first && savedFile && line.empty()) {
            first = false;
            continue;
        }
        first = false;
        text += "\r\n";
        text += line;
    }
}

}  // namespace

EMail::EMail() : cursor(0) {}

EMail::EMail(const EMail& other) : EMailHeader(other), cursor(0), body(other.body) {}

EMail::~EMail() {}

int EMail::read(std::istream& is) {
    body = "";
    if (!EMailHeader::read(is)) return 0;
    return ReadBody(is);
}

int EMail::write(std::ostream& os) const {
    if (!EMailHeader::write(os)) return 0;
    os << "\r\n";
    os.write(body.c_str(), body.length());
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
    body = "";
    TextView view(text);
    std::istream is(&view);
    if (!EMailHeader::read(is) || is.fail()) {
        std::string().swap(text);
        return 0;
    }
    // The lines go straight from the text into the body: one pass for the
    // size, one to write them.
    if (is.good()) {
        std::size_t size = 0;
        ForEachBodyLine(view.Next(), view.End(),
                        [&size](const char*, std::size_t n) { size += 2 + n; });
        char* out = body.overwrite(size);
        if (out && size >= kLargeBody) platform::AdviseLargeBuffer(out, size);
        if (out)
            ForEachBodyLine(view.Next(), view.End(), [&out](const char* line, std::size_t n) {
                out[0] = '\r';
                out[1] = '\n';
                std::memcpy(out + 2, line, n);
                out += 2 + n;
            });
    }
    std::string().swap(text);
    return 1;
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
    return std::string_view(body.c_str(), body.length());
}

EMail& EMail::operator=(const EMail& other) {
    if (this == &other) return *this;
    EMailHeader::operator=(other);
    body = other.body;
    return *this;
}

#include "newsclient/EMail.h"

#include <cstring>
#include <streambuf>
#include <string>

#include "_H/File.h"

namespace {

// Reads a text in place, then one NUL, as a fetched article's stream ends.
class TextView : public std::streambuf {
public:
    explicit TextView(std::string& text) {
        char* begin = text.data();
        setg(begin, begin, begin + text.size());
    }
    // Bytes of the text not read yet.
    std::size_t Left() const { return atNul_ ? 0 : static_cast<std::size_t>(egptr() - gptr()); }

protected:
    int_type underflow() override {
        if (atNul_) return traits_type::eof();
        atNul_ = true;
        setg(nul_, nul_, nul_ + 1);
        return traits_type::to_int_type(*gptr());
    }

private:
    char nul_[1] = {'\0'};
    bool atNul_ = false;
};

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
    // A line gives at most twice its bytes (an empty one: LF becomes CR LF),
    // so the lines never move; untouched room costs no memory.
    std::string lines;
    lines.reserve(2 * view.Left() + 2);
    ReadBodyText(is, lines, false);
    std::string().swap(text);
    body = lines.c_str();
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
    EMailHeader::write_stream(os);
    if (!HasMimeVersion()) os.write(body.c_str(), body.length());
    return os;
}

EMail& EMail::operator=(const EMail& other) {
    if (this == &other) return *this;
    EMailHeader::operator=(other);
    body = other.body;
    return *this;
}

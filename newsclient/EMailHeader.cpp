#include "newsclient/EMailHeader.h"

#include <cerrno>
#include <cstring>

#include "_H/File.h"
#include "platform/FileSystem.h"

namespace {

// Empty, or only blanks, TABs, LFs, VTs, FFs and CRs (whatever the locale).
bool IsSpaceOnly(const char* text) {
    for (const char* p = text; *p; ++p)
        if (!std::strchr(" \t\n\v\f\r", *p)) return false;
    return true;
}

bool SameNameIgnoringCase(std::string_view name, std::string_view known) {
    const std::size_t n = known.size();
    if (name.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char a = name[i];
        char b = known[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// Adds a line as it is to a field, CR LF between lines.
void AppendKept(std::string& field, std::string_view kept) {
    if (!field.empty()) field += "\r\n";
    field += kept;
}

void AppendTrimmed(std::string& field, std::string_view line) {
    AppendKept(field, TrimmedArticleLine(line));
}

// The header names the reader knows, and the field each fills ("To:" lines
// gather; any other name fills its field only while that is empty).
const struct KnownName {
    std::string_view name;
    zstring EMailHeader::*field;
} kKnownNames[] = {
    {"To:", &EMailHeader::to},
    {"Date:", &EMailHeader::date},
    {"From:", &EMailHeader::from},
    {"Subject:", &EMailHeader::subject},
    {"Path:", &EMailHeader::path},
    {"Newsgroups:", &EMailHeader::newsgroups},
    {"Message-ID:", &EMailHeader::messageId},
    {"Content-Type:", &EMailHeader::contentType},
    {"MIME-Version:", &EMailHeader::mimeVersion},
};

// The known name of a header line's name part ("Name:"), or null.
const KnownName* FindKnownName(std::string_view name) {
    for (const auto& known : kKnownNames)
        if (SameNameIgnoringCase(name, known.name)) return &known;
    return nullptr;
}

// A header's lines from a stream, as ReadArticleLine reads them.
class StreamLines {
public:
    StreamLines(std::istream& is, std::size_t limit) : is_(is), limit_(limit) {}
    bool good() const { return is_.good(); }
    // A line lasts only until the next call.
    bool Lasting() const { return false; }
    std::string_view Next() {
        ReadArticleLine(is_, line_, limit_);
        return line_;
    }

private:
    std::istream& is_;
    const std::size_t limit_;
    std::string line_;
};

// One text per known name, in the order of kKnownNames, then the others.
constexpr std::size_t kOther = sizeof kKnownNames / sizeof kKnownNames[0];

// A field's text as AppendTrimmed gathers it: while it is one line of lines
// that last, the line in place; copied once a second one joins it.
class FieldText {
public:
    bool empty() const { return Text().empty(); }
    void Append(std::string_view line, bool lasting) {
        const std::string_view kept = TrimmedArticleLine(line);
        if (empty() && lasting) {
            piece_ = kept;
            copied_ = false;
            return;
        }
        if (!copied_) {
            text_.assign(piece_);
            copied_ = true;
        }
        AppendKept(text_, kept);
    }
    std::string_view Text() const { return copied_ ? std::string_view(text_) : piece_; }
    // The field becomes the text (which holds no NUL).
    void AssignTo(zstring& field) const {
        const std::string_view text = Text();
        char* at = field.overwrite(text.size());
        if (at && !text.empty()) std::memcpy(at, text.data(), text.size());
    }

private:
    std::string_view piece_;
    std::string text_;
    bool copied_ = false;
};

// The header's fields from its lines, up to the empty line that ends it (or
// the line end of a stream that ends); every field but fileName is given its
// value, empty or not. True when a known field was found.
template <class Lines>
bool ReadHeaderFields(Lines& lines, EMailHeader& h) {
    FieldText fields[kOther + 1];
    std::size_t current = kOther;
    bool found = false;
    const bool lasting = lines.Lasting();
    while (lines.good()) {
        const std::string_view line = lines.Next();
        if (line == "\r") break;
        if (!lines.good()) break;
        if (line.empty()) {
            if (found) break;
            continue;
        }
        if (line[0] == '\t') {
            fields[current].Append(line.substr(1), lasting);
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            fields[kOther].Append(line, lasting);
            continue;
        }
        const KnownName* known = FindKnownName(line.substr(0, colon + 1));
        const std::size_t at = known ? static_cast<std::size_t>(known - kKnownNames) : kOther;
        if (known && (known->field == &EMailHeader::to || fields[at].empty())) {
            fields[at].Append(line.substr(colon + 1), lasting);
            current = at;
            found = true;
        } else {
            fields[kOther].Append(line, lasting);
            current = kOther;
        }
    }
    for (std::size_t i = 0; i < kOther; ++i) fields[i].AssignTo(h.*kKnownNames[i].field);
    fields[kOther].AssignTo(h.otherHeaders);
    return found;
}

// A line of otherHeaders that the reader would not put back there whole: an
// empty line (it ends the header), a TAB line (it continues the field before
// it), a "To:" line and a known name whose field is empty (they would fill
// that field).
bool NeedsShelter(std::string_view line, const EMailHeader& h) {
    if (line.empty() || line[0] == '\t') return true;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    const KnownName* known = FindKnownName(line.substr(0, colon + 1));
    return known && (known->field == &EMailHeader::to || (h.*known->field).is_null());
}

// What the header writers below write, appended to a text as a fresh
// ostringstream would hold it.
class TextOut {
public:
    explicit TextOut(std::string& text) : text_(text) {}
    TextOut& operator<<(const char* s) {
        text_ += s;
        return *this;
    }
    TextOut& write(const char* s, std::streamsize n) {
        text_.append(s, static_cast<std::size_t>(n));
        return *this;
    }

private:
    std::string& text_;
};

// Writes one header line: the lead (a label, a TAB or a blank), then as much
// of the text as keeps the line with its CR within kSavedLineLimit.
template <class Out>
void WriteHeaderLine(Out& os, const char* lead, const char* text, std::size_t size) {
    const std::size_t room = kSavedLineLimit - 1 - std::strlen(lead);
    os << lead;
    os.write(text, static_cast<std::streamsize>(size < room ? size : room));
    os << "\r\n";
}

// Writes a field's text: its first line after the label, every further line
// as a continuation (TAB first), so the reader gives the same field back.
template <class Out>
void WriteField(Out& os, const char* label, const zstring& field) {
    const char* lead = label;
    const char* text = field.c_str();
    for (;;) {
        const char* crlf = std::strstr(text, "\r\n");
        if (!crlf) break;
        WriteHeaderLine(os, lead, text, static_cast<std::size_t>(crlf - text));
        lead = "\t";
        text = crlf + 2;
    }
    WriteHeaderLine(os, lead, text, std::strlen(text));
}

// Each line of otherHeaders whole; a line the reader would take elsewhere
// gets one blank in front, which the reader trims again.
template <class Out>
void WriteOtherLines(Out& os, const EMailHeader& h) {
    const std::string_view text = h.otherHeaders.c_str();
    std::size_t at = 0;
    for (;;) {
        const std::size_t crlf = text.find("\r\n", at);
        const std::string_view line =
            text.substr(at, crlf == std::string_view::npos ? std::string_view::npos : crlf - at);
        WriteHeaderLine(os, NeedsShelter(line, h) ? " " : "", line.data(), line.size());
        if (crlf == std::string_view::npos) break;
        at = crlf + 2;
    }
}

// The header lines of a saved-article file (Subject only withSubject).
template <class Out>
void WriteHeaderLines(Out& os, const EMailHeader& h, int withSubject) {
    const struct {
        const char* label;
        const zstring* field;
    } kLines[] = {
        {"Path: ", &h.path},
        {"From: ", &h.from},
        {"To: ", &h.to},
        {"Newsgroups: ", &h.newsgroups},
        {"Subject: ", withSubject ? &h.subject : nullptr},
        {"Date: ", &h.date},
        {"Message-ID: ", &h.messageId},
        {"Content-Type: ", &h.contentType},
        {"MIME-Version: ", &h.mimeVersion},
        {"", &h.otherHeaders},
    };
    bool known = false;
    for (const auto& l : kLines)
        if (l.field && l.field != &h.otherHeaders && !l.field->is_null()) known = true;
    for (const auto& l : kLines) {
        if (!l.field) continue;
        if (l.field == &h.otherHeaders) {
            if (!l.field->is_null()) WriteOtherLines(os, h);
        } else if (!l.field->is_null()) {
            WriteField(os, l.label, *l.field);
        } else if (!known && l.field == &h.subject) {
            // Without any known field the reader would refuse the file.
            os << l.label << "\r\n";
        }
    }
}

// The bytes a file name may not hold besides the controls.
bool IsReservedInName(char c) {
    switch (c) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|': return true;
    default: return false;
    }
}

// MakeFileSafe on a std::string.
void MakeFileSafeText(std::string& s, int pathMode) {
    for (char& c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' && pathMode == 1) continue;
        if (u < 32 || u == 127 || IsReservedInName(c)) c = '_';
    }
}

// Longest name part of a saved-article file; numbered variants and the
// extension must still fit in a Linux file name.
constexpr std::size_t kNameLimit = 200;

}  // namespace

std::string_view ArticleLinePiece(const char* bytes, std::size_t n, std::size_t held,
                                  std::string& scratch, std::size_t limit) {
    if (held >= limit) return {};
    const std::size_t room = limit - held;
    if (!std::memchr(bytes, '\0', n)) return ArticleLinePieceWithoutNul(bytes, n, room);
    // A text holds no NUL; dropping it keeps the rest of the line.
    scratch.clear();
    for (std::size_t i = 0; i < n && scratch.size() < room; ++i)
        if (bytes[i] != '\0') scratch.push_back(bytes[i]);
    return scratch;
}

bool ReadArticleLine(std::istream& is, std::string& line, std::size_t limit) {
    line.clear();
    if (!is.good()) {
        is.setstate(std::ios::failbit);
        return false;
    }
    std::streambuf* buf = is.rdbuf();
    const int eof = std::char_traits<char>::eof();
    bool any = false;
    char chunk[4096];
    std::size_t used = 0;
    std::string scratch;
    auto keep = [&] {
        line.append(ArticleLinePiece(chunk, used, line.size(), scratch, limit));
        used = 0;
    };
    for (;;) {
        const int c = buf->sbumpc();
        if (c == eof) {
            keep();
            is.setstate(any ? std::ios::eofbit : (std::ios::eofbit | std::ios::failbit));
            return any;
        }
        any = true;
        if (c == '\n') break;
        chunk[used++] = static_cast<char>(c);
        if (used == sizeof chunk) keep();
    }
    keep();
    return true;
}

void TrimArticleLine(std::string& line) {
    const std::string_view kept = TrimmedArticleLine(line);
    const std::size_t first = static_cast<std::size_t>(kept.data() - line.data());
    line.erase(first + kept.size());
    line.erase(0, first);
}

void TrimLine(zstring& text) {
    std::string s = text.c_str();
    TrimArticleLine(s);
    text = s.c_str();
}

void AppendLine(zstring& field, const char* line) {
    std::string s = field.c_str();
    AppendTrimmed(s, line ? line : "");
    field = s.c_str();
}

void AppendLine(zstring& field, const zstring& line) { AppendLine(field, line.c_str()); }

EMailHeader::EMailHeader() {}

EMailHeader::~EMailHeader() {}

void EMailHeader::EmptyHeader() {
    path = "";
    newsgroups = "";
    messageId = "";
    to = "";
    from = "";
    subject = "";
    date = "";
    otherHeaders = "";
    contentType = "";
    mimeVersion = "";
    fileName = "";
}

FetchedLines::FetchedLines(const char* begin, const char* end, std::size_t limit)
    : next_(begin ? begin : ""),
      end_(begin ? end : next_),
      limit_(limit),
      nuls_(std::memchr(next_, '\0', static_cast<std::size_t>(end_ - next_)) != nullptr) {}

std::string_view FetchedLines::Next() {
    const char* lf = next_ < end_ ? static_cast<const char*>(std::memchr(
                                        next_, '\n', static_cast<std::size_t>(end_ - next_)))
                                  : nullptr;
    const char* stop = lf ? lf : end_;
    const std::size_t n = static_cast<std::size_t>(stop - next_);
    const std::string_view line = nuls_ ? ArticleLinePiece(next_, n, 0, scratch_, limit_)
                                        : ArticleLinePieceWithoutNul(next_, n, limit_);
    // Without a LF the line takes the rest and the NUL, and the stream ends.
    next_ = lf ? lf + 1 : end_;
    ended_ = !lf;
    return line;
}

int EMailHeader::read(std::istream& is) {
    EmptyHeader();
    if (!is.good()) return 0;
    StreamLines lines(is, LineLimit());
    return ReadHeaderFields(lines, *this) ? 1 : 0;
}

int EMailHeader::ReadFetched(FetchedLines& lines) {
    // Every other field is given its value, empty or not, by the reading.
    fileName = "";
    return ReadHeaderFields(lines, *this) ? 1 : 0;
}

std::size_t EMailHeader::LineLimit() const {
    return readingSavedFile_ ? kSavedLineLimit : kArticleLineLimit;
}

int EMailHeader::write(std::ostream& os) const { return WriteHeaders(os, 1); }

int EMailHeader::IsEmpty() const {
    return to.is_null() && from.is_null() && subject.is_null() ? 1 : 0;
}

int EMailHeader::HasContent() const {
    return !from.is_null() || !subject.is_null() || !date.is_null() ? 1 : 0;
}

int EMailHeader::HasMimeVersion() const { return mimeVersion.is_null() ? 0 : 1; }

int EMailHeader::GetFromAddress(zstring& out) const {
    out = from;
    return ExtractAddress(out);
}

std::ostream& EMailHeader::write_stream(std::ostream& os) const {
    path.write_stream(os);
    newsgroups.write_stream(os);
    messageId.write_stream(os);
    to.write_stream(os);
    from.write_stream(os);
    subject.write_stream(os);
    date.write_stream(os);
    otherHeaders.write_stream(os);
    return os;
}

std::istream& EMailHeader::read_stream(std::istream& is) {
    path.read_stream(is);
    newsgroups.read_stream(is);
    messageId.read_stream(is);
    to.read_stream(is);
    from.read_stream(is);
    subject.read_stream(is);
    date.read_stream(is);
    otherHeaders.read_stream(is);
    return is;
}

int EMailHeader::RemoveFile() {
    if (fileName.is_null()) {
        EmptyHeader();
        return 1;
    }
    File file;
    if (file.SetName(fileName) != 1) return 0;
    if (!file.Remove()) return 0;
    EmptyHeader();
    return 1;
}

int EMailHeader::Load(const char* name) {
    if (!name || !*name) return 0;
    const zstring given(name);  // name may be our own fileName, which read empties
    File file;
    if (file.SetName(given) != 1) return 0;
    if (!file.Exists()) return 0;
    platform::FileStream* stream = file.Open(std::ios::in);
    readingSavedFile_ = true;
    const int result = read(*stream);
    readingSavedFile_ = false;
    stream->close();
    fileName = given;
    return result;
}

int EMailHeader::Save(const char* name) {
    if (!name || !*name) return 0;
    zstring qualified(name);
    if (File::QualifyPath(qualified) != 1) return 0;
    const zstring before = fileName;
    fileName = name;
    // Written whole, then given its own name, which never replaces a file
    // (the one test that the name is free): a killed save leaves no part of
    // an article under the name. Flushed to the kernel, not synced: a sync
    // per article would cost a run more than its network time.
    platform::SaveFile saved(qualified.c_str(),
                             {.mode = 0644, .replace = false, .syncToDisk = false});
    if (!saved.is_open() || !WriteTo(saved)) return 0;
    if (saved.Commit()) return 1;
    // A name that is taken was never this article's.
    if (errno == EEXIST) fileName = before;
    return 0;
}

int EMailHeader::WriteTo(platform::SaveFile& file) const { return write(file.stream()); }

int EMailHeader::WriteHeaders(std::ostream& os, int withSubject) const {
    WriteHeaderLines(os, *this, withSubject);
    return os.good() ? 1 : 0;
}

void EMailHeader::AppendHeaderLines(std::string& text) const {
    // Room for the fields with their labels and line ends, made at once.
    std::size_t room = text.size();
    for (const zstring* field : {&path, &from, &to, &newsgroups, &subject, &date, &messageId,
                                 &contentType, &mimeVersion, &otherHeaders})
        room += field->length() + 16;
    text.reserve(room);
    TextOut out(text);
    WriteHeaderLines(out, *this, 1);
}

const char* EMailHeader::DescriptiveName(zstring& out, int messageIdFirst) const {
    out = "";
    if (messageIdFirst) out = messageId;
    if (out.length() <= 2) {
        out = subject;
        if (IsSpaceOnly(out.c_str())) {
            out = "Posetd on ";
            out.append(date.is_null() ? zstring("unknown date") : date);
            out.append(" from ");
            if (!from.is_null())
                out.append(from);
            else if (!IsSpaceOnly(path.c_str()))
                out.append(path);
            else
                out.append("unknown source");
        }
    }
    MakeFileSafe(out, 0);
    return out.c_str();
}

int EMailHeader::IsAddressDelimiter(char c) {
    switch (c) {
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case ',':
    case ';':
    case '<':
    case '>': return 1;
    default: return 0;
    }
}

int EMailHeader::ExtractAddress(zstring& text) {
    std::string s = text.c_str();
    for (char& c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) c = ' ';
    }
    const std::size_t at = s.find('@');
    if (at == std::string::npos) {
        text = s.c_str();
        return 0;
    }
    std::size_t begin = at;
    while (begin > 0 && !IsAddressDelimiter(s[begin - 1])) --begin;
    std::size_t end = at + 1;
    while (end < s.size() && !IsAddressDelimiter(s[end])) ++end;
    text = s.substr(begin, end - begin).c_str();
    return 1;
}

void MakeFileSafe(zstring& text, int pathMode) {
    std::string s = text.c_str();
    MakeFileSafeText(s, pathMode);
    text = s.c_str();
}

zstring MakeArticleFileName(const zstring& directory, EMailHeader& header,
                            const zstring& extension) {
    std::string n;
    if (IsSpaceOnly(header.subject.c_str())) {
        zstring name;
        header.DescriptiveName(name, 1);
        n = name.c_str();
    } else {
        n = header.subject.c_str();
        MakeFileSafeText(n, 0);
    }
    // A leading dot would make the saved file hidden.
    if (!n.empty() && n[0] == '.') n[0] = '_';
    if (n.size() > kNameLimit) {
        std::size_t cut = kNameLimit;
        // Do not leave a UTF-8 sequence cut in half.
        while (cut > kNameLimit - 3 && (static_cast<unsigned char>(n[cut]) & 0xC0) == 0x80) --cut;
        if ((static_cast<unsigned char>(n[cut]) & 0xC0) == 0x80) cut = kNameLimit;
        n.erase(cut);
    }

    std::string path = directory.c_str();
    path += '/';
    path += n;
    path += extension.c_str();
    header.fileName = path.c_str();
    return header.fileName;
}

// One whole news article: its header and its body.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "_H/zstring.h"
#include "newsclient/EMailHeader.h"
#include "newsclient/TextBuffer.h"

class File;

class EMail : public EMailHeader {
public:
    uint32_t cursor;  // read position of FirstLine and NextLine in body
    zstring body;     // every body line preceded by CR LF

    EMail();
    EMail(const EMail& other);
    // As the assignment of a new EMail: every field and the body empty,
    // their buffers kept where they fit.
    void Reset();

    // Header, then the body up to the end line or the end of the text.
    int read(std::istream& is) override;
    // read() on a fetched article's text (a NUL taken to follow it). The
    // body is taken from the text in place and keeps its buffer; the text
    // is empty afterwards, so that it and the article are not held together.
    int TakeText(TextBuffer& text);
    int TakeText(std::string& text);
    // body.length(), without counting it while the body is the one TakeText made.
    std::size_t BodyLength() const;
    // The whole saved-article file.
    int write(std::ostream& os) const override;
    ~EMail() override;
    int IsEmpty() const override;
    std::ostream& write_stream(std::ostream& os) const override;
    std::istream& read_stream(std::istream& is) override;

    virtual int ReadBody(std::istream& is);
    virtual int ReadBodyFile(File& file);
    virtual int FirstLine(zstring& out);
    virtual int NextLine(zstring& out);
    // The text the word filter scans: write_search_head, then search_body.
    virtual std::ostream& write_search_text(std::ostream& os) const;
    // The search text before the body: the header's stream form.
    std::ostream& write_search_head(std::ostream& os) const;
    // The body's bytes in the search text (none when the article is MIME).
    std::string_view search_body() const;

    EMail& operator=(const EMail& other);

protected:
    // Header, body and their separators in one write.
    int WriteTo(platform::SaveFile& file) const override;

private:
    // The body's length when TakeText made it, and the text it was made in.
    const char* bodyText_ = nullptr;
    std::size_t bodyLength_ = 0;
};

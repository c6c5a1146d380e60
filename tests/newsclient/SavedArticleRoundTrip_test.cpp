// Every article the program saves loads back with the same known fields and
// the same body: a property over generated articles, and one fixture per
// case that once failed.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "newsclient/EMail.h"
#include "newsclient/EMailHeader.h"
#include "tests/support/TestHome.h"

namespace {

int Parse(EMail& m, const std::string& text) {
    std::istringstream is(text);
    return m.read(is);
}

// Saves the article, loads it back, and compares what must survive.
void ExpectRoundTrip(EMail& m, const std::string& path) {
    ASSERT_EQ(m.Save(path.c_str()), 1);
    EMail back;
    ASSERT_EQ(back.Load(path.c_str()), 1) << ReadFileBytes(path);
    const struct {
        const char* name;
        const zstring& saved;
        const zstring& loaded;
    } fields[] = {
        {"path", m.path, back.path},
        {"newsgroups", m.newsgroups, back.newsgroups},
        {"messageId", m.messageId, back.messageId},
        {"to", m.to, back.to},
        {"from", m.from, back.from},
        {"subject", m.subject, back.subject},
        {"date", m.date, back.date},
        {"contentType", m.contentType, back.contentType},
        {"mimeVersion", m.mimeVersion, back.mimeVersion},
        {"body", m.body, back.body},
    };
    for (const auto& f : fields)
        EXPECT_EQ(std::string(f.loaded.c_str()), std::string(f.saved.c_str()))
            << f.name << " of\n"
            << ReadFileBytes(path);
    // The duplicate test reads the header alone.
    EMailHeader header;
    ASSERT_EQ(header.Load(path.c_str()), 1);
    EXPECT_STREQ(header.messageId.c_str(), m.messageId.c_str());
}

// Fetched texts (status line removed, end line made '#') of random articles.
class ArticleGenerator {
public:
    explicit ArticleGenerator(unsigned seed) : rng_(seed) {}

    std::string Next() {
        std::string text = "\n";
        const int lines = Pick(1, 12);
        for (int i = 0; i < lines; ++i) text += HeaderLine() + "\r\n";
        text += "\r\n";
        const int body = Pick(0, 10);
        for (int i = 0; i < body; ++i) text += BodyLine() + "\r\n";
        return text + "#\r\n" + std::string(1, '\0');
    }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool Chance(int percent) { return Pick(1, 100) <= percent; }

    std::string Cased(std::string name) {
        switch (Pick(0, 3)) {
        case 0:
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            break;
        case 1:
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            break;
        default: break;
        }
        return name;
    }

    // Words, blanks and TABs; now and then a long run or a colon.
    std::string Text(int maxWords) {
        static const char* const words[] = {"hello", "a:b",         "<id@x>",    "  ",
                                            "\t",    "x",           "Re:",       ".",
                                            "..",    "caf\xc3\xa9", "\xe9t\xe9", "#"};
        std::string out;
        const int n = Pick(0, maxWords);
        for (int i = 0; i < n; ++i) {
            if (i) out += Chance(70) ? " " : "\t";
            out += words[Pick(0, static_cast<int>(sizeof words / sizeof *words) - 1)];
        }
        if (Chance(3)) out += std::string(static_cast<std::size_t>(Pick(11000, 20000)), 'L');
        return out;
    }

    std::string HeaderLine() {
        static const char* const known[] = {
            "Path:", "From:",       "To:",           "Newsgroups:",   "Subject:",
            "Date:", "Message-ID:", "Content-Type:", "MIME-Version:", "Mime-Version:"};
        static const char* const other[] = {
            "X-Foo:", "References:", "Organization:", "Lines:", "Subject-Line:", "X:"};
        switch (Pick(0, 9)) {
        case 0:  // a continuation, often of blanks and TABs only
            return "\t" + (Chance(50) ? std::string(static_cast<std::size_t>(Pick(0, 3)),
                                                    Chance(50) ? ' ' : '\t')
                                      : Text(4));
        case 1:  // a line that begins with a blank
            return std::string(static_cast<std::size_t>(Pick(1, 3)), ' ') +
                   (Chance(50) ? Cased(known[Pick(0, 9)]) + " " + Text(3) : Text(3));
        case 2:  // no colon at all
            return Chance(20) ? std::string(static_cast<std::size_t>(Pick(1, 4)), ' ') : Text(4);
        case 3:
        case 4: return other[Pick(0, 5)] + std::string(Chance(80) ? " " : "") + Text(5);
        default: {  // a known name, sometimes with an empty value
            std::string line = Cased(known[Pick(0, 9)]);
            if (Chance(25)) return line + std::string(static_cast<std::size_t>(Pick(0, 3)), ' ');
            return line + (Chance(85) ? " " : "") + Text(6);
        }
        }
    }

    std::string BodyLine() {
        switch (Pick(0, 7)) {
        case 0: return "";
        case 1: return std::string(static_cast<std::size_t>(Pick(1, 3)), Chance(50) ? ' ' : '\t');
        case 2: return ". " + Text(2);  // read as a line of a dot and text, or a lone dot
        case 3: return ".." + Text(2);
        default: return (Chance(30) ? "  " : "") + Text(8) + (Chance(30) ? "  " : "");
        }
    }

    std::mt19937 rng_;
};

TEST(SavedArticle, EveryGeneratedArticleLoadsBackTheSame) {
    TestHome home;
    ArticleGenerator generator(20261216);
    int saved = 0;
    for (int i = 0; i < 250; ++i) {
        const std::string text = generator.Next();
        EMail m;
        if (!Parse(m, text)) continue;  // not an article: never saved
        SCOPED_TRACE(testing::PrintToString(text.substr(0, 400)));
        ExpectRoundTrip(m, home.tmp() + "/a" + std::to_string(i) + ".TXT");
        ++saved;
        if (testing::Test::HasFailure()) break;
    }
    EXPECT_GT(saved, 180);
}

// The cases that once came back different: a continuation line of blanks
// only (an empty line inside the saved header), and an article whose known
// fields are all empty (saved in a form the loader refused).
TEST(SavedArticle, FixturesOfTheKnownCasesLoadBack) {
    struct Case {
        const char* fixture;
        const char* subject;
    } cases[] = {
        {"blank-continuation.bin", "Meeting notes\r\n"},
        {"empty-fields.bin", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TestHome home;
        EMail m;
        ASSERT_EQ(Parse(m, FixtureBytes(std::string("newsclient/") + c.fixture)), 1);
        EXPECT_STREQ(m.subject.c_str(), c.subject);
        ExpectRoundTrip(m, home.tmp() + "/saved.TXT");
    }
    // Nothing at all but an empty known field.
    TestHome home;
    EMail bare;
    ASSERT_EQ(Parse(bare, std::string("\nSubject:\r\n\r\n#\r\n") + '\0'), 1);
    ExpectRoundTrip(bare, home.tmp() + "/bare.TXT");
}

// Header lines of a megabyte and more, as an article gives them: whatever
// the article kept of them, the saved file gives back whole, so a long
// Message-ID still matches its saved file.
TEST(SavedArticle, HeaderLinesAtTheLineLimitLoadBack) {
    const std::size_t limit = kArticleLineLimit;
    const auto id = [](std::size_t size) { return "<" + std::string(size - 2, 'm') + ">"; };
    const struct Case {
        const char* name;
        std::string line;  // without its CR LF
    } cases[] = {
        {"a Message-ID line of the limit without a blank", "Message-ID:" + id(limit - 11)},
        {"a Message-ID line over the limit", "Message-ID:" + id(limit + 500)},
        {"a Subject line over the limit", "Subject:" + std::string(limit, 's')},
        {"a continuation over the limit", "Subject: s\r\n\t" + std::string(limit, 'c')},
        // Read as an other header, saved behind a blank for want of a Subject.
        {"an other header over the limit that needs a blank in front",
         " Subject:" + std::string(limit, 'o')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        EMail m;
        ASSERT_EQ(Parse(m, "\nFrom: a@b\r\n" + c.line + "\r\n\r\nbody\r\n#\r\n" + '\0'), 1);
        ExpectRoundTrip(m, home.tmp() + "/long.TXT");
        EMail back;
        ASSERT_EQ(back.Load((home.tmp() + "/long.TXT").c_str()), 1);
        EXPECT_EQ(std::string(back.otherHeaders.c_str()), std::string(m.otherHeaders.c_str()));
    }
}

// A field longer than any article line is written cut to the saved line
// limit, and what is written reads back whole: a second save is the same.
TEST(SavedArticle, TheWriterKeepsToTheReadersLineLimit) {
    TestHome home;
    EMail m;
    m.from = "a@b";
    m.messageId = ("<" + std::string(3 * kArticleLineLimit, 'w') + ">").c_str();
    m.subject = ("first\r\n" + std::string(2 * kArticleLineLimit, 'c')).c_str();
    m.otherHeaders = std::string(2 * kArticleLineLimit, 'o').c_str();
    m.body = "\r\nbody";
    const std::string first = home.tmp() + "/first.TXT";
    ASSERT_EQ(m.Save(first.c_str()), 1);
    const std::string bytes = ReadFileBytes(first);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t lf = bytes.find('\n', at);
        ASSERT_NE(lf, std::string::npos);
        EXPECT_LE(lf - at, kSavedLineLimit);
        at = lf + 1;
    }
    EMail back;
    ASSERT_EQ(back.Load(first.c_str()), 1);
    EXPECT_EQ(std::string(back.messageId.c_str()).size(), kSavedLineLimit - 1 - 12);
    ExpectRoundTrip(back, home.tmp() + "/second.TXT");
    EXPECT_EQ(ReadFileBytes(home.tmp() + "/second.TXT"), bytes);
}

}  // namespace

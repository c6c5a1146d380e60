// Articles of every shape fetched from the fake server, cut into pieces at
// awkward places, then saved: the saved files and the filter's search texts
// are the golden bytes. Lines too long for a fixture are held by their size
// and a checksum.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "newsclient/EMail.h"
#include "newsclient/EMailHeader.h"
#include "newsclient/Rfc977NewsGroupServer.h"
#include "tests/newsclient/NewsClientHarness.h"
#include "tests/support/FakeNntpServer.h"
#include "tests/support/TestHome.h"

using Script = FakeNntpServer::Script;
using namespace std::string_literals;

namespace {

const std::string kHead =
    "Path: fake!not-for-mail\r\n"
    "From: a@b.invalid\r\n"
    "Newsgroups: t.bytes\r\n"
    "Subject: Shapes\r\n";

std::string Lines(int count, const std::string& stem) {
    std::string out;
    for (int i = 0; i < count; ++i) out += stem + " " + std::to_string(i) + " of the lines\r\n";
    return out;
}

// The article texts as the server sends them after the status line, up to
// and without the end line.
std::vector<std::string> Articles() {
    const std::string limit(kArticleLineLimit, 'L');
    return {
        kHead + "Message-ID: <1@f>\r\n\r\nbody one\r\n..dotted line\r\nlast\r\n",
        "From: lf@only\nSubject: LF only\nMessage-ID: <2@f>\n\nline one\n\nline three\n",
        kHead +
            "Message-ID: <3@f>\r\n\r\n  lead\r\ntrail  \r\nabc \r\nx\r\r\n\r\n\r\n"
            "\t tab \t\r\n \r\n   \r\n\r\r\na\rb\r\n.. \r\n. not the end\r\n",
        kHead + "Message-ID: <4@f>\r\n\r\nnul\0inside\r\n\0\r\n\0\0x\0\r\nend\r\n"s,
        kHead +
            "Message-ID: <5@f>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n"
            "To: one@x\r\nTo: two@x\r\nX-Folded: first\r\n\tsecond\r\n"
            "no colon here\r\n\r\nmime body\r\n",
        kHead + "Message-ID: <6@f>\r\n\r\n",
        kHead + "Message-ID: <7@f>\r\n",
        kHead + "Message-ID: <8@f>\r\n\r\n" + Lines(300, "many"),
        kHead + "Message-ID: <9@f>\r\n\r\nbefore\r\n" + limit + "\r\n" + limit + "+over\r\n" +
            "  " + limit + "  \r\nafter\r\n",
        kHead + "Subject: second subject\r\nMessage-ID: <10@f>\r\n\r\n\r\n\r\nlast line no CR\n",
    };
}

// The reply cut every 997 bytes and around the end line.
std::vector<size_t> Cuts(const std::string& reply) {
    std::vector<size_t> cuts;
    for (size_t at = 997; at < reply.size(); at += 997) cuts.push_back(at);
    for (size_t back : {5, 4, 3, 2, 1})
        if (reply.size() > back && (cuts.empty() || reply.size() - back > cuts.back()))
            cuts.push_back(reply.size() - back);
    return cuts;
}

uint64_t Checksum(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Runs longer than 200 bytes of one byte become "<N x 'c'>".
std::string Shorten(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        size_t j = i;
        while (j < bytes.size() && bytes[j] == bytes[i]) ++j;
        if (j - i > 200)
            out += "<" + std::to_string(j - i) + " x '" + bytes[i] + "'>";
        else
            out.append(bytes, i, j - i);
        i = j;
    }
    return out;
}

}  // namespace

TEST(ArticleBytes, FetchedArticlesSaveAndScanAsTheGoldenBytes) {
    const std::vector<std::string> articles = Articles();
    Script script = Script().Send("200 fake news\r\n");
    for (size_t k = 0; k < articles.size(); ++k) {
        const std::string n = std::to_string(k + 1);
        const std::string reply = "220 " + n + " <" + n + "@f> article\r\n" + articles[k] + ".\r\n";
        script.ExpectLine("ARTICLE " + n).SendSplitAt(reply, Cuts(reply), 0);
    }
    FakeNntpServer server;
    server.AddConnection(std::move(script));
    ASSERT_TRUE(server.Start());
    TestHome home;
    TestClient t(server);
    ASSERT_EQ(t.Connect(), 1);
    t.client.currentGroup.SetName("t.bytes");
    NewsGroup g;
    g.SetName("t.bytes");

    std::string all;
    for (size_t k = 0; k < articles.size(); ++k) {
        SCOPED_TRACE("article " + std::to_string(k + 1));
        EMail article;
        ArticleThunk th;
        th.number = static_cast<long>(k + 1);
        const int fetched = t.client.FetchArticle(g, article, th) == ArticleEnd::Complete ? 1 : 0;
        all += "== article " + std::to_string(k + 1) + " fetched " + std::to_string(fetched) + "\n";
        if (!fetched) continue;
        const std::string name = home.tmp() + "/a" + std::to_string(k + 1) + ".TXT";
        ASSERT_EQ(article.Save(name.c_str()), 1);
        const std::string saved = ReadFileBytes(name);
        std::ostringstream search;
        article.write_search_text(search);
        all += "-- saved " + std::to_string(saved.size()) + " bytes, checksum " +
               std::to_string(Checksum(saved)) + "\n" + Shorten(saved) + "\n-- search text " +
               std::to_string(search.str().size()) + " bytes, checksum " +
               std::to_string(Checksum(search.str())) + "\n" + Shorten(search.str()) + "\n";
    }
    EXPECT_EQ(all, ReadFileBytes(TestDataDir() + "/newsclient/fetched-shapes.golden"));
}

// TakeText reads a fetched text straight into the body: for generated texts
// of every shape it gives what the stream reader gives for the text and its NUL.
TEST(ArticleBytes, TakeTextReadsGeneratedTextsAsTheStreamReader) {
    const std::string pieces[] = {
        "a",      " ",    "\r",    "\n",
        "\r\n",   ".",    "..",    "\t",
        "\0"s,    "#",    ". x",   ".\r\n",
        "  \r\n", "\n\n", "word ", std::string(kArticleLineLimit - 1, 'w')};
    const std::string heads[] = {"\nFrom: a@b\r\nSubject: s\r\n\r\n", "From: a@b\n\n",
                                 "\nFrom: a@b\r\n", "Subject: only\r\n\r\n", ""};
    unsigned seed = 777;
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int round = 0; round < 400; ++round) {
        std::string text = heads[next() % 5];
        const int count = static_cast<int>(next() % 30);
        for (int k = 0; k < count; ++k) {
            const unsigned pick = next() % 16;
            // The longest piece now and then, so that lines meet the limit.
            if (pick == 15 && next() % 8) continue;
            text += pieces[pick];
        }
        EMail want;
        std::istringstream is(text + '\0');
        const int wantResult = want.read(is);
        EMail got;
        got.body = "old";
        std::string taken = text;
        const std::string shown = Shorten(text);
        ASSERT_EQ(got.TakeText(taken), wantResult) << testing::PrintToString(shown);
        ASSERT_EQ(std::string(got.body.c_str()), std::string(want.body.c_str()))
            << testing::PrintToString(shown);
        EXPECT_STREQ(got.subject.c_str(), want.subject.c_str());
        EXPECT_STREQ(got.otherHeaders.c_str(), want.otherHeaders.c_str());
        // The body is held as an assignment would hold it.
        EXPECT_EQ(got.body.capacity(), zstring(want.body.c_str()).capacity());
    }
}

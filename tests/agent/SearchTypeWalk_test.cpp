// What the search type on a run's filter changes in the walk of one group:
// the direction, the resume point, and whether the filter is asked.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "agent/NewsSearch.h"
#include "agent/SearchTypes.h"
#include "newsclient/EMail.h"
#include "newsclient/EMailFilter.h"
#include "platform/FileSystem.h"
#include "tests/newsclient/RecordingStatus.h"
#include "tests/support/FakeNntpServer.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestHome.h"

namespace {

// Rejects every article and counts the questions.
class CountingFilter : public EMailFilter {
public:
    // Counts the Qualify calls. It should equal the number of fetched articles for a search type
    // and stay 0 for a download type.
    int asked = 0;
    int Qualify(EMail&) override {
        ++asked;
        return 0;
    }
};

// The group t.walk of the articles 1 to 3.
std::optional<std::string> Answer(const std::string& line) {
    // An empty line gets an empty answer.
    if (line.empty()) return std::string();
    if (line == "GROUP t.walk") return std::string("211 3 1 3 t.walk\r\n");
    // The article number is read after the first blank. With no blank, find gives npos and npos +
    // 1 wraps to 0, so the whole line is parsed. A command word then yields 0, which draws the 423
    // answer.
    const long n = std::atol(line.c_str() + line.find(' ') + 1);
    const std::string id = "<" + std::to_string(n) + "@walk>";
    if (n < 1 || n > 3) return std::string("423 no such article\r\n");
    if (line.rfind("STAT ", 0) == 0) return "223 " + std::to_string(n) + " " + id + "\r\n";
    // An ARTICLE answer carries Subject and Message-ID headers, a blank line, a one-line body and
    // the closing dot.
    if (line.rfind("ARTICLE ", 0) == 0)
        return "220 " + std::to_string(n) + " " + id + "\r\nSubject: Article " + std::to_string(n) +
               "\r\nMessage-ID: " + id + "\r\n\r\nbody\r\n.\r\n";
    return std::string("500 what\r\n");
}

// The table covers every type and two that lie outside 0 to 6: those walk
// backward and ask the filter, like Search All.
TEST(SearchTypeWalk, TheTypeChoosesDirectionResumeAndFilter) {
    // Each row gives the filter mode, the ARTICLE commands expected in order, lowestSeen after the
    // walk and whether Qualify is called.
    struct Case {
        int mode;
        std::vector<std::string> fetched;
        int lowestAfter;
        bool asksFilter;
    };
    // With lowestSeen 1 and highestSeen 2, a resuming type starts again at 2 and walks up to 3.
    // The other types walk from 3 down to 1.
    const std::vector<std::string> forward = {"ARTICLE 2", "ARTICLE 3"};
    const std::vector<std::string> backward = {"ARTICLE 3", "ARTICLE 2", "ARTICLE 1"};
    const Case cases[] = {
        {SearchNew, forward, 2, true},    {DownloadNew, forward, 2, false},
        {SearchAll, backward, 1, true},   {DownloadAll, backward, 1, false},
        {SearchRange, backward, 1, true}, {DownloadRange, backward, 1, false},
        {LocalSearch, backward, 1, true}, {7, backward, 1, true},
        {255, backward, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        TestHome home;
        FakeWindowServices services;
        const std::string dir = home.path("news");
        ASSERT_TRUE(platform::MakeDirectory(dir, 0700));

        FakeNntpServer server;
        server.AddConnection(FakeNntpServer::Script().Send("200 fake\r\n").Serve(Answer, 3000));
        ASSERT_TRUE(server.Start());
        std::vector<LoggedLine> lines;
        NewsSearch search;
        search.SetStatusObject(new RecordingStatus(&lines));
        HostName host;
        host.host = server.Host().c_str();
        host.port = static_cast<uint16_t>(server.Port());
        ASSERT_EQ(search.Connect(host), 1);

        // The last run examined 1 and 2.
        NewsGroup group;
        group.SetName("t.walk");
        // The seen range 1 to 2 is set before the walk so that the resume point shows in the
        // fetched list.
        group.lowestSeen = 1;
        group.highestSeen = 2;
        CountingFilter filter;
        // SetMode takes an unsigned char, so 255 is the largest mode that reaches the filter
        // unchanged.
        filter.SetMode(static_cast<unsigned char>(c.mode));
        ASSERT_EQ(search.SearchGroup(dir.c_str(), group, filter), NewsSearch::GroupWalk::Walked);
        search.Disconnect();
        // Waiting for the server after Disconnect makes its recorded lines complete before they
        // are read.
        ASSERT_TRUE(server.WaitDone(5000));

        std::vector<std::string> fetched;
        for (const std::string& l : server.Lines(0))
            if (l.rfind("ARTICLE ", 0) == 0) fetched.push_back(l);
        EXPECT_EQ(fetched, c.fetched);
        EXPECT_EQ(group.lowestSeen, c.lowestAfter);
        // highestSeen ends at 3 for every type, whatever the direction of the walk.
        EXPECT_EQ(group.highestSeen, 3);
        const int n = static_cast<int>(c.fetched.size());
        // A search type asks the filter once per fetched article, and a download type never asks.
        EXPECT_EQ(filter.asked, c.asksFilter ? n : 0);
        int matched = 0, rejected = 0;
        for (const LoggedLine& l : lines) {
            matched += l.kind == LogKind::Matched;
            rejected += l.kind == LogKind::Rejected;
        }
        // Download types log each fetched article as matched. Search types, whose filter here
        // rejects everything, log each one as rejected.
        EXPECT_EQ(matched, c.asksFilter ? 0 : n);
        EXPECT_EQ(rejected, c.asksFilter ? n : 0);
    }
}

// Outside 0 to 6 the table row is Search New's, but only 0 and 1 resume.
TEST(SearchTypeWalk, ATypeOutsideTheTableDoesNotResume) {
    // -1 and 1000 check both sides of the range, and 7 and 255 match the modes walked above.
    for (int type : {-1, 7, 255, 1000}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(SearchTypeResumes(type), 0);
        EXPECT_EQ(SearchTypeLimited(type), 0);
        EXPECT_EQ(SearchTypeDownloads(type), 0);
    }
}

}  // namespace

// Walks a group with STAT and fetches each article with ARTICLE, as a search
// run does, and prints the article count, the time and the peak RSS.
// Driven by bench/fetch.sh (usage: bench_fetch HOST PORT GROUP); without
// arguments it does nothing.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/resource.h>

#include "bench/lib/rounds.h"
#include "newsclient/EMail.h"
#include "newsclient/NewsGroup.h"
#include "newsclient/Rfc977NewsGroupServer.h"
#include "newsclient/RfcObjectStatus.h"

namespace {

// Counts the lines a run would show and writes none.
class CountingStatus : public RfcObjectStatus {
public:
    long lines = 0;
    long errors = 0;
    int Log(const char*, int, LogKind kind) override {
        ++lines;
        errors += kind == LogKind::Error;
        return 1;
    }
};

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::printf("bench_fetch: run by bench/fetch.sh (needs a news server)\n");
        return 0;
    }
    Rfc977NewsGroupServer client;
    auto* status = new CountingStatus;
    client.SetStatusObject(status);
    HostName host;
    host.host = argv[1];
    host.port = static_cast<uint16_t>(std::atoi(argv[2]));
    if (!client.Connect(host)) {
        std::fprintf(stderr, "bench_fetch: cannot connect to %s:%s\n", argv[1], argv[2]);
        return 1;
    }
    NewsGroup group;
    group.SetName(argv[3]);

    auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = bench::CpuSeconds();
    if (!client.SelectGroup(group)) {
        std::fprintf(stderr, "bench_fetch: no group %s\n", argv[3]);
        return 1;
    }
    long articles = 0;
    long rssAtTenth = 0;
    const long expected = group.articleCount;
    ArticleThunk thunk;
    EMail article;
    for (int found = client.FirstArticle(group, thunk, 0); found;
         found = client.LocateArticle(group, thunk, 0)) {
        if (client.FetchArticle(group, article, thunk) == ArticleEnd::Complete) ++articles;
        if (articles == expected / 10) rssAtTenth = PeakRssKb();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = bench::CpuSeconds() - cpu0;
    std::printf(
        "articles=%ld seconds=%.4f cpu_seconds=%.4f peak_rss_kb=%ld rss_at_tenth_kb=%ld "
        "errors=%ld\n",
        articles, seconds, cpu, PeakRssKb(), rssAtTenth, status->errors);
    return status->errors ? 1 : 0;
}

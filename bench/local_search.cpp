// Local search over saved articles: 1,000 and 20,000 files in one result
// directory, once with a filter every file matches and once with one no file
// matches (the yardstick: the same files read and qualified, no results kept),
// measured in the same run, and the ratio all/none.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "agent/NewsSearch.h"
#include "agent/uHarvThread.h"
#include "bench/lib/rounds.h"
#include "newsclient/EMailFilter.h"
#include "platform/FileSystem.h"

namespace {

// Swallows every status line the search logs, so nothing is printed while a search is being timed.
class QuietStatus : public RfcObjectStatus {
public:
    int Log(const char*, int, LogKind) override { return 1; }
};

// Writes FILES articles of about 900 bytes each (12 body lines of 70 bytes plus three headers)
// into a new owner-only directory, returning false at the first failure and leaving any files
// already written.
bool Fill(const std::string& dir, int files) {
    if (!platform::MakeDirectory(dir, 0700)) return false;
    std::string body;
    for (int line = 0; line < 12; ++line)
        body += "Some words of an article body, and an apple somewhere in it as well.\r\n";
    for (int i = 0; i < files; ++i) {
        const std::string name = dir + "/Article " + std::to_string(i) + ".TXT";
        // The index in Subject and Message-ID makes each file distinct.
        const std::string text = "From: a@b.invalid\r\nSubject: Article " + std::to_string(i) +
                                 "\r\nMessage-ID: <" + std::to_string(i) + "@bench>\r\n\r\n" + body;
        FILE* f = std::fopen(name.c_str(), "wb");
        // A short write counts as a failure, and the file is closed before returning.
        if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
            if (f) std::fclose(f);
            return false;
        }
        std::fclose(f);
    }
    return true;
}

// Seconds for one local search; found: the number of results.
double Search(const std::string& dir, const char* word, unsigned int& found) {
    Array<zstring, unsigned int> lines;
    // The filter has one line, a must-contain rule for the single word.
    lines[0] = (std::string(" <must contain> ") + word).c_str();
    std::unique_ptr<EMailFilter> filter =
        HarvThread::CreateSearchFilter(LocalSearch, lines, "", ".TXT");
    NewsSearch search;
    search.SetStatusObject(new QuietStatus);
    Array<Node, unsigned int> results;
    // Only LocalSearch is timed; building the filter and counting results stay outside.
    const auto t0 = std::chrono::steady_clock::now();
    search.LocalSearch(dir.c_str(), results, *filter, 0);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    found = results.Count();
    return s;
}

}  // namespace

int main() {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the XXXXXX in the string itself.
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_local.XXXXXX";
    if (!mkdtemp(root.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    std::printf("Local search (must contain one word), saved files of about 1 KB\n");
    std::printf("%8s %16s %16s %10s\n", "files", "all match (s)", "none match (s)", "ratio");
    int rc = 0;
    for (int files : {1000, 20000}) {
        const std::string dir = root + "/" + std::to_string(files);
        if (!Fill(dir, files)) {
            std::fprintf(stderr, "bench_local_search: cannot write %s\n", dir.c_str());
            rc = 1;
            // Stops before the larger size, but the root is still removed below.
            break;
        }
        unsigned int all = 0, none = 0;
        // This untimed pass is discarded, so the first timed round does not pay for a cold cache.
        Search(dir, "zebra", none);  // warm the directory and the files
        std::vector<double> ratios;
        for (int round = 0; round < bench::Rounds(); ++round) {
            const double tNone = Search(dir, "zebra", none);
            const double tAll = Search(dir, "apple", all);
            // Each round yields its own ratio from two back-to-back searches, so drift between
            // rounds affects both times alike.
            ratios.push_back(tAll / tNone);
            std::printf("%8d %16.3f %16.3f %10.2f   (results %u and %u)\n", files, tAll, tNone,
                        tAll / tNone, all, none);
        }
        if (files == 20000)
            bench::Judge("local search of 20,000 files: all match / none match time", ratios, true,
                         2);
    }
    const std::string cmd = "rm -rf '" + root + "'";
    // A failed removal also makes the run exit with 1.
    if (std::system(cmd.c_str()) != 0) rc = 1;
    return rc;
}

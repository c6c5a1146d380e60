// The keyword scanner counts the lines that ripgrep counts (`rg -F -i -c`)
// on both corpora of the benchmark, made small: prose and news articles,
// each with 1 to 1000 keys, mixed (half present) and absent.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "_H/HyperTextSearch01.h"
#include "bench/lib/count_run.h"
#include "bench/lib/scan_lines.h"
#include "bench/lib/text_corpus.h"

namespace {

// The path of `name` on PATH; empty when it is not there.
std::string ProgramOnPath(const std::string& name) {
    // If PATH is unset, the search falls back to /usr/bin and /bin.
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t at = 0;
    // The <= lets the loop reach an empty entry after a trailing colon. The end > at test then
    // skips empty entries, which would otherwise build "/name".
    while (at <= dirs.size()) {
        std::size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(at, end - at) + "/" + name;
        struct stat st {};
        // Only an executable regular file counts, so a directory or a non-executable file named rg
        // is passed over.
        if (end > at && stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return "";
}

// write may accept fewer bytes than asked, so the loop resumes at done. An error or a zero-byte
// write stops it. The result is true only when every byte was written and close succeeded.
bool WriteWhole(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return close(fd) == 0 && done == bytes.size();
}

TEST(ScannerAgainstRipgrep, CountsTheLinesRipgrepCountsOnBothCorpora) {
    const std::string rg = ProgramOnPath("rg");
    ASSERT_FALSE(rg.empty()) << "ripgrep (rg) is not installed: the test command installs it "
                                "(Debian package ripgrep)";
    // TMPDIR must be set, since the corpus, the key list and rg's output file are all written
    // there.
    const char* tmp = std::getenv("TMPDIR");
    ASSERT_NE(tmp, nullptr);
    const std::string dir = tmp;
    const std::string out = dir + "/rg.out";
    for (const std::string kind : {"prose", "articles"}) {
        // Each corpus is 1 << 20 bytes (1 MiB). It is written once per kind and then searched with
        // eight key sets: four sizes, each mixed and absent.
        const std::string text =
            kind == "prose" ? corpus::Prose(1 << 20) : corpus::Articles(1 << 20);
        const std::string textFile = dir + "/" + kind + ".txt";
        ASSERT_TRUE(WriteWhole(textFile, text));
        for (const bool absent : {false, true}) {
            for (const unsigned n : {1u, 10u, 100u, 1000u}) {
                const std::string what =
                    kind + ", " + std::to_string(n) + (absent ? " absent keys" : " mixed keys");
                HyperTextSearch01 scanner;
                std::string list;
                int id = 0;
                for (const std::string& k : corpus::Keys(kind, n, absent)) {
                    // rg -f reads one pattern per line, so a key holding a line end would become
                    // two rg patterns. The check rejects every whitespace byte, not just line
                    // ends.
                    ASSERT_EQ(k.find_first_of(" \t\r\n"), std::string::npos) << what;
                    scanner.AddKey(k.c_str(), id++);
                    list += k + "\n";
                }
                EXPECT_EQ(scanner.KeyCount(), n) << what;
                const std::string keyFile = dir + "/keys.txt";
                ASSERT_TRUE(WriteWhole(keyFile, list));
                std::string error;
                // -F treats the keys as fixed strings, -i ignores case, and -c prints the number
                // of matching lines, which RunCounting returns. A negative value means the run
                // failed, and error holds the reason.
                const long want =
                    bench::RunCounting({rg, "-F", "-i", "-c", "-f", keyFile, textFile}, out, error);
                ASSERT_GE(want, 0) << what << ": " << error;
                // The two counts must be equal, so a line holding several keys has to count once
                // on the scanner's side, as it does for rg -c.
                const corpus::LineCount got = corpus::CountMatchingLines(
                    scanner, text.data(), static_cast<unsigned>(text.size()));
                EXPECT_EQ(got.lines, want) << what;
                // Present words are found, made-up ones never.
                if (absent)
                    EXPECT_EQ(want, 0) << what;
                else
                    EXPECT_GT(want, 0) << what;
            }
        }
    }
}

// Checks that the corpora are the same on every call, exactly the requested size, and free of NUL,
// 0xFF and tab bytes. A NUL byte would make rg treat the file as binary.
TEST(ScannerAgainstRipgrep, CorporaAreTheSameBytesEveryTimeAndPlainText) {
    EXPECT_EQ(corpus::Prose(100000), corpus::Prose(100000));
    EXPECT_EQ(corpus::Articles(100000), corpus::Articles(100000));
    EXPECT_EQ(corpus::Keys("prose", 100, false), corpus::Keys("prose", 100, false));
    EXPECT_EQ(corpus::Prose(300000).find("  "), std::string::npos);
    for (const std::string& text : {corpus::Prose(300000), corpus::Articles(300000)}) {
        EXPECT_EQ(text.size(), 300000u);
        EXPECT_EQ(text.find('\0'), std::string::npos);
        EXPECT_EQ(text.find('\xff'), std::string::npos);
        EXPECT_EQ(text.find('\t'), std::string::npos);
        // More than 3000 line ends in 300000 bytes means lines average under 100 bytes, so the
        // line counts are meaningful.
        EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 3000);
    }
}

}  // namespace

// The keyword scanner as a command, for bench/scanner_peers.sh (the peers'
// grep-scan.sh runs it beside grep and ripgrep):
//   bench_scan_corpus KEYS CORPUS
// loads the keys (one a line) into one scanner, scans the whole corpus,
// visits every match as the word filter does and prints the number of lines
// holding at least one match (what grep -c prints).
// The corpus is read whole into memory first, as an article is.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "_H/HyperTextSearch01.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("bench_scan_corpus: run by bench/scanner_peers.sh (usage: KEYS CORPUS)\n");
        return 0;
    }
    HyperTextSearch01 scanner;
    std::ifstream keys(argv[1]);
    std::string key;
    int id = 0;
    while (std::getline(keys, key))
        if (!key.empty()) scanner.AddKey(key.c_str(), id++);

    const int fd = open(argv[2], O_RDONLY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > 0xFFFFFFFFll) {
        std::fprintf(stderr, "bench_scan_corpus: cannot read %s\n", argv[2]);
        return 2;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    // Read into memory in huge pages: a fresh page costs more to fault in than to scan.
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    const std::size_t room = (size + 2 * kHuge) & ~(kHuge - 1);
    void* map = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
        std::fprintf(stderr, "bench_scan_corpus: out of memory\n");
        return 2;
    }
    char* buffer = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(map) + kHuge - 1) &
                                           ~(std::uintptr_t{kHuge} - 1));
    madvise(buffer, room - kHuge, MADV_HUGEPAGE);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t k = read(fd, buffer + got, size - got);
        if (k <= 0) break;
        got += static_cast<std::size_t>(k);
    }
    if (got != size) {
        std::fprintf(stderr, "bench_scan_corpus: cannot read %s\n", argv[2]);
        return 2;
    }
    const char* text = buffer;
    const unsigned length = static_cast<unsigned>(size);

    // A match starts on a line; the lines are counted once each.
    long lines = 0;
    unsigned line_end = 0;  // the current counted line ends before here
    long matches = 0;
    for (int r = scanner.FindFirst(text, length); r != -1; r = scanner.FindNext()) {
        ++matches;
        const unsigned at = scanner.Position();
        if (lines > 0 && at < line_end) continue;
        ++lines;
        const void* nl = std::memchr(text + at, '\n', length - at);
        line_end = nl ? static_cast<unsigned>(static_cast<const char*>(nl) - text) + 1 : length;
    }
    std::printf("%ld\n", lines);
    if (std::getenv("SCAN_MATCHES")) std::fprintf(stderr, "matches %ld\n", matches);
    munmap(map, room);
    close(fd);
    return 0;
}

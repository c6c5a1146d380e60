// The keyword scanner as a command, for bench/scanner_peers.sh:
//   bench_scan_corpus KEYS CORPUS
// loads the keys (one a line) into one scanner, scans the whole corpus,
// visits every match as the word filter does and prints the number of lines
// holding at least one match (what grep -c prints).
// The corpus is mapped, as ripgrep maps it.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "_H/HyperTextSearch01.h"
#include "bench/lib/scan_lines.h"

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
    // Mapped as ripgrep maps a file, its pages read in at once. The system
    // places it (on a huge-page boundary where it can): a fixed place would
    // cost a TLB miss a page.
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (map == MAP_FAILED) {
        std::fprintf(stderr, "bench_scan_corpus: cannot map %s\n", argv[2]);
        return 2;
    }
    const char* text = static_cast<const char*>(map);
    const unsigned length = static_cast<unsigned>(size);

    const corpus::LineCount count = corpus::CountMatchingLines(scanner, text, length);
    std::printf("%ld\n", count.lines);
    if (std::getenv("SCAN_MATCHES")) std::fprintf(stderr, "matches %ld\n", count.matches);
    munmap(map, size);
    close(fd);
    return 0;
}

// Makes the corpora and key lists of bench/scanner_peers.sh (see
// bench/lib/text_corpus.h):
//   bench_make_corpus prose|articles MIB OUT
//   bench_make_corpus keys prose|articles mixed|absent COUNT OUT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/lib/text_corpus.h"

namespace {

// Checking the stream after close catches a failed open, write or flush alike.
bool Write(const char* path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) std::fprintf(stderr, "bench_make_corpus: cannot write %s\n", path);
    return static_cast<bool>(f);
}

bool IsKind(const std::string& kind) { return kind == "prose" || kind == "articles"; }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && IsKind(argv[1])) {
        const double mib = std::atof(argv[2]);
        // atof gives 0 for text that is not a number, so that case is rejected here too.
        if (mib <= 0 || mib > 4000) {
            std::fprintf(stderr, "bench_make_corpus: size %s MiB out of range\n", argv[2]);
            return 2;
        }
        // For example, 1.5 MiB gives 1,572,864 bytes.
        const std::size_t bytes = static_cast<std::size_t>(mib * 1024 * 1024);
        const std::string text =
            std::strcmp(argv[1], "prose") == 0 ? corpus::Prose(bytes) : corpus::Articles(bytes);
        return Write(argv[3], text) ? 0 : 1;
    }
    if (argc == 6 && std::strcmp(argv[1], "keys") == 0 && IsKind(argv[2]) &&
        (std::strcmp(argv[3], "mixed") == 0 || std::strcmp(argv[3], "absent") == 0)) {
        // atoi gives 0 for text that is not a number, which the check below rejects.
        const int count = std::atoi(argv[4]);
        if (count <= 0) {
            std::fprintf(stderr, "bench_make_corpus: key count %s out of range\n", argv[4]);
            return 2;
        }
        std::string list;
        for (const std::string& k :
             corpus::Keys(argv[2], static_cast<unsigned>(count), argv[3][0] == 'a'))
            list += k + "\n";
        return Write(argv[5], list) ? 0 : 1;
    }
    std::printf(
        "bench_make_corpus: run by bench/scanner_peers.sh (usage: prose|articles MIB OUT, or "
        "keys prose|articles mixed|absent COUNT OUT)\n");
    // With no arguments the usage line is printed and the program succeeds; any other wrong call
    // exits with 2.
    return argc == 1 ? 0 : 2;
}

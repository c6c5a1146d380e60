// The group resume state "LRU_NG.BIN" at 3,000, 10,000 and 30,000 groups, as
// bench/group_state.sh drives it in a home of its own:
//   bench_group_state run
// In each round, for each size (in turn, the order reversed every other
// round), the file first holds one entry per group and no other; then a
// run's load and save of every group (named in another order than the
// file's) is timed, the least of three tries.
// The figure is the time each group adds from 10,000 to 30,000 against the
// time each adds from 3,000 to 10,000: the cost that every load and save
// pays once (the file's sync) drops out, and a cost that grows with the
// number of groups per group (a quadratic state file) shows as about 3x.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "_H/array"
#include "agent/NewsSearch.h"
#include "bench/lib/rounds.h"
#include "newsclient/NewsGroup.h"

namespace {

void Fill(Array<NewsGroup, unsigned int>& groups, unsigned int count) {
    for (unsigned int i = 0; i < count; ++i) {
        // A prime stride through the names: each far from its place in the file.
        const unsigned int k =
            static_cast<unsigned int>((static_cast<unsigned long>(i) * 7919) % count);
        groups[i].SetName(("bench.state.group" + std::to_string(k) + ".name").c_str());
        groups[i].highestSeen = static_cast<int32_t>(k + 10);
        groups[i].lowestSeen = static_cast<int32_t>(k + 1);
        groups[i].examinedTotal = 10;
    }
}

// Seconds of one load and save of the groups, the file holding them (and no
// other) first; -1 on a failure. The least of three tries.
double LoadAndSave(Array<NewsGroup, unsigned int>& groups) {
    double least = -1;
    for (int i = 0; i < 3; ++i) {
        NewsSearch search;
        // The file keeps the groups a run does not name: it starts afresh.
        std::remove(search.GroupStatePath().c_str());
        if (!search.SaveGroupState(groups)) return -1;
        const auto t0 = std::chrono::steady_clock::now();
        if (!search.LoadGroupState(groups) || !search.SaveGroupState(groups)) return -1;
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (least < 0 || s < least) least = s;
    }
    return least;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "run") != 0) {
        std::printf("bench_group_state: run by bench/group_state.sh (in a home of its own)\n");
        return 0;
    }
    // Freed memory stays with the process: the sizes find their pages mapped
    // alike, and the rows weigh the state's work, not the first touch of new
    // pages (dear and uneven in a virtual machine).
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const unsigned int sizes[] = {3000, 10000, 30000};
    std::vector<Array<NewsGroup, unsigned int>> groups(3);
    for (int i = 0; i < 3; ++i) Fill(groups[i], sizes[i]);
    if (LoadAndSave(groups[2]) < 0) return 1;  // maps the pages of the largest
    std::vector<double> ratios;
    // A round whose smaller step cost nothing (or less, from noise) says
    // nothing: it is measured again, at most twice more.
    for (int r = 1, retries = 0; r <= bench::Rounds(); ++r) {
        double seconds[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const int i = r % 2 ? k : 2 - k;
            seconds[i] = LoadAndSave(groups[i]);
            if (seconds[i] < 0) {
                std::fprintf(stderr, "bench_group_state: the state of %u groups was not written\n",
                             sizes[i]);
                return 1;
            }
        }
        const double small = (seconds[1] - seconds[0]) / (sizes[1] - sizes[0]);
        const double large = (seconds[2] - seconds[1]) / (sizes[2] - sizes[1]);
        std::printf("round %d:", r);
        for (int i = 0; i < 3; ++i)
            std::printf(" %u groups %.1f ms (%.2f us per group);", sizes[i], seconds[i] * 1e3,
                        seconds[i] / sizes[i] * 1e6);
        std::printf(
            " each added group %.2f us from 3,000 to 10,000, %.2f us from 10,000 to 30,000\n",
            small * 1e6, large * 1e6);
        if (small <= 0 && retries < 2) {
            ++retries;
            --r;
            continue;
        }
        retries = 0;
        // Still nothing: the round fails the goal.
        ratios.push_back(small > 0 ? large / small : 99);
    }
    bench::Judge("resume state: time per added group, 10,000 to 30,000 / 3,000 to 10,000", ratios,
                 true, 1.5);
    return 0;
}

// The group resume state "LRU_NG.BIN" at 1,000, 10,000 and 30,000 groups, as
// bench/group_state.sh drives it in a home of its own:
//   bench_group_state run
// For each size the file first holds one entry per group; a run's load and
// save of every group (named in another order than the file's) is timed,
// the best of a few rounds. The time per group at 1,000 is the yardstick.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "_H/array"
#include "agent/NewsSearch.h"
#include "newsclient/NewsGroup.h"

namespace {

double LoadAndSave(unsigned int count, int rounds) {
    Array<NewsGroup, unsigned int> groups;
    for (unsigned int i = 0; i < count; ++i) {
        // A prime stride through the names: each far from its place in the file.
        const unsigned int k =
            static_cast<unsigned int>((static_cast<unsigned long>(i) * 7919) % count);
        groups[i].SetName(("bench.state.group" + std::to_string(k) + ".name").c_str());
        groups[i].highestSeen = static_cast<int32_t>(k + 10);
        groups[i].lowestSeen = static_cast<int32_t>(k + 1);
        groups[i].examinedTotal = 10;
    }
    NewsSearch search;
    if (!search.SaveGroupState(groups)) return -1;
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!search.LoadGroupState(groups) || !search.SaveGroupState(groups)) return -1;
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, s);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "run") != 0) {
        std::printf("bench_group_state: run by bench/group_state.sh (in a home of its own)\n");
        return 0;
    }
    const unsigned int sizes[] = {1000, 10000, 30000};
    for (unsigned int n : sizes) {
        const double s = LoadAndSave(n, n >= 30000 ? 3 : 5);
        if (s < 0) {
            std::fprintf(stderr, "bench_group_state: the state of %u groups was not written\n", n);
            return 1;
        }
        std::printf("groups=%u seconds=%.5f\n", n, s);
    }
    return 0;
}

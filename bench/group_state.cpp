// The group resume state "LRU_NG.BIN" at 1,000, 10,000 and 30,000 groups, as
// bench/group_state.sh drives it in a home of its own:
//   bench_group_state run
// In each round, for each size, the file first holds one entry per group;
// then a run's load and save of every group (named in another order than
// the file's) is timed. The time per group at 1,000 in the same round is
// the yardstick; the ratio at 30,000 is judged on its median.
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

// Seconds of one load and save of the groups, the file holding them first; -1 on a failure.
double LoadAndSave(Array<NewsGroup, unsigned int>& groups) {
    NewsSearch search;
    if (!search.SaveGroupState(groups)) return -1;
    const auto t0 = std::chrono::steady_clock::now();
    if (!search.LoadGroupState(groups) || !search.SaveGroupState(groups)) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "run") != 0) {
        std::printf("bench_group_state: run by bench/group_state.sh (in a home of its own)\n");
        return 0;
    }
    const unsigned int sizes[] = {1000, 10000, 30000};
    std::vector<Array<NewsGroup, unsigned int>> groups(3);
    for (int i = 0; i < 3; ++i) Fill(groups[i], sizes[i]);
    std::vector<double> ratios;
    for (int r = 1; r <= bench::Rounds(); ++r) {
        double perGroup[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            const double s = LoadAndSave(groups[i]);
            if (s < 0) {
                std::fprintf(stderr, "bench_group_state: the state of %u groups was not written\n",
                             sizes[i]);
                return 1;
            }
            perGroup[i] = s / sizes[i];
        }
        std::printf("round %d:", r);
        for (int i = 0; i < 3; ++i)
            std::printf(" %u groups %.2f us per group (%.2fx);", sizes[i], perGroup[i] * 1e6,
                        perGroup[i] / perGroup[0]);
        std::printf("\n");
        ratios.push_back(perGroup[2] / perGroup[0]);
    }
    bench::Judge("resume state: time per group at 30,000 / at 1,000", ratios, true, 1.5);
    return 0;
}

// Rounds of a figure and its yardstick measured one after the other: the
// ratio's min / median / max, the goal judged on the median, and a row for
// the table that bench/run.sh ends with (the file named by BENCH_TABLE).
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace bench {

// Rounds of each figure: BENCH_ROUNDS, at least 5.
inline int Rounds() {
    const char* n = std::getenv("BENCH_ROUNDS");
    return std::max(5, n ? std::atoi(n) : 5);
}

// The process's CPU time so far, user and system, all threads.
inline double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

inline Spread SpreadOf(std::vector<double> v) {
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    s.min = v.front();
    s.max = v.back();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return s;
}

// Prints the ratio's spread over the rounds and whether its median meets
// the goal (at most, or at least, `goal`); true when it does. `beside` is
// shown beside the row.
inline bool Judge(const std::string& figure, const std::vector<double>& ratios, bool atMost,
                  double goal, const std::string& beside = "") {
    const Spread s = SpreadOf(ratios);
    const bool met = !ratios.empty() && (atMost ? s.median <= goal : s.median >= goal);
    const char* op = atMost ? "at most" : "at least";
    std::printf(
        "%s: %.2f / %.2f / %.2f (min / median / max of %zu rounds; goal: %s %.2f): %s%s%s\n",
        figure.c_str(), s.min, s.median, s.max, ratios.size(), op, goal, met ? "met" : "NOT met",
        beside.empty() ? "" : "; ", beside.c_str());
    if (const char* table = std::getenv("BENCH_TABLE")) {
        if (std::FILE* f = std::fopen(table, "a")) {
            if (ratios.empty())
                std::fprintf(f, "%s\t-\t%s %.2f\tNO (no rounds ran)\t%s\n", figure.c_str(), op,
                             goal, beside.c_str());
            else
                std::fprintf(f, "%s\t%.2f / %.2f / %.2f\t%s %.2f\t%s\t%s\n", figure.c_str(), s.min,
                             s.median, s.max, op, goal, met ? "yes" : "NO", beside.c_str());
            std::fclose(f);
        }
    }
    std::fflush(stdout);
    return met;
}

}  // namespace bench

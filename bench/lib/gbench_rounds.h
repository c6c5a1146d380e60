// Google Benchmark in rounds: each benchmark repeated bench::Rounds() times,
// the repetitions of all of them interleaved in random order, and every
// repetition's figures kept, so that a figure and its yardstick pair up
// round by round (bench/lib/rounds.h judges the ratios).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/lib/rounds.h"

namespace bench {

// The command line with the repetitions and the interleaving added, unless
// it names them itself. Kept alive by `storage`.
inline std::vector<char*> RoundsArguments(int argc, char** argv,
                                          std::vector<std::string>& storage) {
    bool named = false;
    for (int i = 1; i < argc; ++i)
        named = named || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    storage.clear();
    if (!named) {
        storage.push_back("--benchmark_repetitions=" + std::to_string(Rounds()));
        storage.push_back("--benchmark_enable_random_interleaving=true");
        storage.push_back("--benchmark_report_aggregates_only=false");
    }
    std::vector<char*> out(argv, argv + argc);
    for (std::string& s : storage) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Keeps each repetition's real time (ms), items and bytes per second.
class RoundsReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.run_name.str();
            ms[name].push_back(r.GetAdjustedRealTime());
            auto b = r.counters.find("bytes_per_second");
            auto i = r.counters.find("items_per_second");
            if (b != r.counters.end()) bytes[name].push_back(b->second.value);
            if (i != r.counters.end()) items[name].push_back(i->second.value);
        }
    }
    std::map<std::string, std::vector<double>> ms, bytes, items;
};

// The values of the first benchmark whose name begins with prefix.
inline std::vector<double> Find(const std::map<std::string, std::vector<double>>& m,
                                const std::string& prefix) {
    for (const auto& [name, v] : m)
        if (name.rfind(prefix, 0) == 0) return v;
    return {};
}

// a[i] / b[i], round by round.
inline std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> out;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (b[i] > 0) out.push_back(a[i] / b[i]);
    return out;
}

}  // namespace bench

// The activity window's tick under a burst of queued lines: a tick that takes
// 1,000 or 10,000 lines (counted, listed, shown on the offscreen window),
// next to the same lines put one by one at the top of a plain QListWidget
// trimmed to 150 lines, measured in the same run. Goal: a 1,000-line tick
// within one frame (16 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "agent/ioSetupInfo.h"
#include "bench/lib/gbench_rounds.h"
#include "ui/uHarvoxLog.h"

namespace {

// A main window link that answers every query with an empty string, zero or empty inputs and
// ignores every call, so the log window can be built without the real main window.
class IdleMainWindow : public MainWindowLink {
public:
    zstring HostText() override { return ""; }
    zstring PortText() override { return ""; }
    unsigned int SelectedGroupCount() override { return 0; }
    unsigned int FilterLineCount() override { return 0; }
    int CurrentSearchType() override { return 0; }
    RunWindowInputs GetRunInputs() override { return RunWindowInputs(); }
    void StoreProgramOptions() override {}
    void SetAgentState(int) override {}
    int LoadSearchFile(const zstring&) override { return 0; }
    void ShowLocalResultsWindow() override {}
    void ShowLocalSearchResults(Array<Node, unsigned int>&) override {}
};

// A walk's mix: mostly rejected and matched articles, some written and
// skipped, now and then a group.
struct Burst {
    // One entry per queued line, with the kind it is queued as; a Burst of n holds exactly n
    // lines, in order.
    std::vector<std::pair<zstring, LogKind>> lines;
    explicit Burst(int n) {
        const std::string stamp = "12/15/26  19:46:12    ";
        for (int i = 0; i < n; ++i) {
            std::string id = "<" + std::to_string(i) + ".burst@example.org>";
            // The mix follows i % 10: 0 a group header, 1 to 4 rejected, 5 and 6 matched, 7 a
            // written file, 8 skipped, 9 a located line. For n = 1,000 that is 100 groups, 400
            // rejected, 200 matched, 100 each of the rest.
            switch (i % 10) {
            case 0:
                lines.emplace_back(
                    (stamp + "===== alt.test." + std::to_string(i) + " =====").c_str(),
                    LogKind::GroupStart);
                break;
            case 1:
            case 2:
            case 3:
            case 4:
                lines.emplace_back((stamp + "> Rejected  article " + id).c_str(),
                                   LogKind::Rejected);
                break;
            case 5:
            case 6:
                lines.emplace_back((stamp + "* MATCHED   article " + id).c_str(), LogKind::Matched);
                break;
            case 7:
                lines.emplace_back(
                    (stamp + "Article /tmp/NEWS/Subject " + id + ".TXT written to disk.").c_str(),
                    LogKind::Plain);
                break;
            case 8:
                lines.emplace_back((stamp + "*** Article already downloaded (SKIPPED)").c_str(),
                                   LogKind::Skipped);
                break;
            default:
                lines.emplace_back((stamp + "Located Article #" + std::to_string(i)).c_str(),
                                   LogKind::Plain);
                break;
            }
        }
    }
};

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_activity_tick";
    static char* argv[] = {name, nullptr};
    // Built once on first use. The third argument 0 keeps a platform already set in the
    // environment, else Qt runs offscreen with no display. argc and argv are static because
    // QApplication must be able to use them for its whole life.
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

THarvoxLog& Window() {
    static IdleMainWindow main;
    // Made once and kept for every benchmark and argument, so the list's contents carry over
    // between iterations. App runs first so a QApplication exists before any widget is made.
    static THarvoxLog* window = [] {
        App();
        CreateSetupInfo();
        auto* w = new THarvoxLog(main);
        w->HarvLogTimer->stop();  // the benchmark ticks by itself
        w->show();
        // Lets the first show and layout finish before anything is timed.
        QApplication::processEvents();
        return w;
    }();
    return *window;
}

void BM_ActivityTick(benchmark::State& state) {
    THarvoxLog& w = Window();
    Burst burst(static_cast<int>(state.range(0)));
    // The burst is queued afresh each iteration, outside the timing, so each measured step is only
    // one tick taking all n lines and the events it posted.
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& [line, kind] : burst.lines) w.Core().QueueMessage(line, kind);
        state.ResumeTiming();
        w.HarvLogTimerTimer();
        QApplication::processEvents();  // the repaint the changes ask for
    }
    // Iterations times n, so the reported rate is lines per second of tick.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // The rows the window's list holds after the last tick.
    state.counters["listed"] = w.lbHarvoxMessages->count();
}
// Wall time, which also counts the event processing, for bursts of 1,000 and 10,000.
BENCHMARK(BM_ActivityTick)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Yardstick: each line inserted at the top of a list widget and the list
// trimmed to 150, line by line, as a direct port of the list would do.
void BM_ListWidgetLineByLine(benchmark::State& state) {
    App();
    // Made once, shown, with uniform item sizes and a fixed 560 by 220 size; it keeps its rows
    // between iterations.
    static QListWidget* list = [] {
        auto* l = new QListWidget();
        l->setUniformItemSizes(true);
        l->resize(560, 220);
        l->show();
        return l;
    }();
    Burst burst(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const auto& [line, kind] : burst.lines) {
            list->insertItem(0, QString::fromUtf8(line.c_str()));
            while (list->count() > 150) delete list->takeItem(list->count() - 1);
        }
        // One event pass per burst, as the tick's benchmark does.
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListWidgetLineByLine)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    App();
    std::vector<std::string> storage;
    std::vector<char*> args = bench::RoundsArguments(argc, argv, storage);
    // The count handed to the library leaves out the last entry of args.
    int n = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&n, args.data());
    bench::RoundsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The trailing slash keeps the 1,000-line name from matching the 10,000-line results.
    const std::vector<double> t1k = bench::Find(reporter.ms, "BM_ActivityTick/1000/");
    const std::vector<double> t10k = bench::Find(reporter.ms, "BM_ActivityTick/10000/");
    const std::vector<double> r10k = bench::Find(reporter.items, "BM_ActivityTick/10000/");
    const std::vector<double> y1k = bench::Find(reporter.ms, "BM_ListWidgetLineByLine/1000/");
    const bench::Spread s10k = bench::SpreadOf(t10k), rate = bench::SpreadOf(r10k);
    std::printf("tick of 10,000 lines: median %.2f ms, %.0f lines/s\n", s10k.median, rate.median);
    std::printf(
        "yardstick, 1,000 lines put one by one into a 150-line list widget: median %.2f ms; "
        "ratio tick/yardstick median %.2f\n",
        bench::SpreadOf(y1k).median, bench::SpreadOf(bench::Ratios(t1k, y1k)).median);
    std::vector<double> ofGoal;
    // Each 1,000-line tick as a share of a 16 ms frame: 8 ms gives 0.5, 20 ms gives 1.25, so
    // values under 1 fit in one frame.
    for (double t : t1k) ofGoal.push_back(t / 16.0);
    bench::Judge("activity tick of 1,000 lines / 16 ms (one frame)", ofGoal, true, 1);
    benchmark::Shutdown();
    return 0;
}

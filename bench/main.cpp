// Runs the engine benchmarks and closes with the figures read together: the frame loop against a
// plain loop, routine frames against the number waiting, and how much of a scene load is parsing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Prints the normal console table while keeping one wall time per benchmark name, then derives the
// ratios from those times in Finalize, once every run has been reported.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    SummaryReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            // With repetitions the library also reports mean, standard deviation and the like;
            // only single runs and the median can become a figure.
            if (!median && r.run_type != Run::RT_Iteration) continue;
            // The run name carries arguments, as in "BM_RoutineFrame/1000", but no aggregate
            // suffix, so a median lands on the same entry as its repetitions.
            Figure& f = figures_[r.run_name.str()];
            // A median, once stored, is not overwritten by a single run; without one, the last
            // repetition reported stands.
            if (f.median && !median) continue;
            // Wall time per iteration, in nanoseconds.
            f.ns = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
            f.median = median;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        PrintSummary();
    }

  private:
    struct Figure {
        // Negative means no time stored; Ns returns the same value for an unknown name.
        double ns = -1;
        bool median = false;
    };

    // Names must match the registered ones exactly: registering a benchmark with UseRealTime, for
    // instance, adds a suffix and its summary line would silently vanish.
    double Ns(const std::string& name) const {
        auto it = figures_.find(name);
        return it == figures_.end() ? -1 : it->second.ns;
    }

    // The arguments go through printf-style varargs, so they must match the format and be plain
    // types such as double or const char*. Text beyond 511 characters is cut.
    void Line(const char* fmt, auto... args) {
        char buf[512];
        std::snprintf(buf, sizeof buf, fmt, args...);
        GetOutputStream() << buf << '\n';
    }

    void PrintSummary() {
        bool anyMedian = false;
        for (const auto& [name, f] : figures_)
            anyMedian = anyMedian || f.median;
        GetOutputStream() << "\nSummary (" << (anyMedian ? "medians" : "single runs")
                          << " of wall time per iteration)\n";

        const double engine = Ns("BM_UpdateFrame_Engine");
        const double plain = Ns("BM_UpdateFrame_PlainLoop");
        // A command-line filter can leave out either benchmark, so each comparison is printed only
        // when its figures exist. With 150 us against 50 us this gives 3.00x and (150000 - 50000)
        // / 10000 = 10 ns per component; the divisor must follow the needle count.
        if (engine > 0 && plain > 0) {
            Line(
                "  Update, 10000 needles: engine frame %.1f us, plain loop %.1f us, engine/plain %.2fx "
                "(%.2f ns more per component)",
                engine / 1e3, plain / 1e3, engine / plain, (engine - plain) / 10000.0);
        }
        const double checking = Ns("BM_UpdateFrame_PlainLoopCheckingActive");
        if (checking > 0 && plain > 0)
            Line("  Plain loop testing isActiveAndEnabled first: %.1f us, %.2fx the plain loop",
                 checking / 1e3, checking / plain);
        const double empty = Ns("BM_EngineFrame_Empty");
        if (empty > 0) Line("  Empty engine frame: %.0f ns", empty);

        // The 1000-waiting frame is the yardstick, so its own row reads 1.00x; rows near 1x mean
        // that waiting routines cost little.
        const double base = Ns("BM_RoutineFrame/1000");
        for (const char* n : {"1000", "10000", "100000"}) {
            const double t = Ns(std::string("BM_RoutineFrame/") + n);
            if (t <= 0) continue;
            if (base > 0)
                Line("  Routine frame, 100 due, %6s waiting: %.2f us (%.2fx the 1000-waiting frame)", n,
                     t / 1e3, t / base);
            else
                Line("  Routine frame, 100 due, %6s waiting: %.2f us", n, t / 1e3);
        }

        const double load = Ns("BM_SceneLoad_File");
        const double json = Ns("BM_SceneLoad_JsonOnly");
        if (load > 0) {
            // Parsing is shown as a share of the whole load: 30 ms out of 120 ms prints 25%.
            if (json > 0)
                Line(
                    "  Scene load from disk, 5000 objects: %.2f ms (parsing and freeing the JSON alone %.2f "
                    "ms, %.0f%% of it)",
                    load / 1e6, json / 1e6, 100.0 * json / load);
            else
                Line("  Scene load from disk, 5000 objects: %.2f ms", load / 1e6);
        }
        const double reload = Ns("BM_SceneLoad_Reload");
        if (reload > 0) Line("  Scene reload, file already parsed: %.2f ms", reload / 1e6);

        // Sizes double from row to row, so a cost linear in the object count shows about 2x and a
        // quadratic one about 4x.
        double previous = -1;
        for (const char* n : {"1000", "2000", "4000", "8000"}) {
            const double t = Ns(std::string("BM_SceneUnload/") + n);
            if (t <= 0) continue;
            if (previous > 0)
                Line("  Scene unload, %4s objects: %8.2f ms (%.1fx the half-size scene)", n, t / 1e6,
                     t / previous);
            else
                Line("  Scene unload, %4s objects: %8.2f ms", n, t / 1e6);
            previous = t;
        }
        for (const char* n : {"1000", "10000"}) {
            const double t = Ns(std::string("BM_DestroyFrame/") + n);
            const double idle = Ns(std::string("BM_DestroyFrame_NothingDestroyed/") + n);
            // The idle frame is subtracted to leave the cost of the destruction itself: 80 us
            // against 50 us prints +30.0 us.
            if (t > 0 && idle > 0)
                Line(
                    "  Destroying 100 of %5s objects: frame %.1f us against %.1f us with nothing destroyed "
                    "(+%.1f us)",
                    n, t / 1e3, idle / 1e3, (t - idle) / 1e3);
        }
    }

    std::map<std::string, Figure> figures_;
};

}  // namespace

int main(int argc, char** argv) {
    // Another output format asked for on the command line gets the library's own reporter, unsummarised.
    bool console = true;
    // This scan has to come before Initialize, which removes the flags it recognises from argv.
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a.starts_with("--benchmark_format=") && a != "--benchmark_format=console") console = false;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (console) {
        SummaryReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}

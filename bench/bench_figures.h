#pragma once

// What every bench program shares: the runs kept for the figures printed
// after them, one line a figure that bench/run gathers into its table:
//   FIGURE|what|measured|baseline|goal|met
// and one line a figure left out because a run it is made of did not run
// (--benchmark_filter) or failed:
//   SKIPPED|what|why
#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>

class FigureCollector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the fastest is kept: on a busy machine the others
        // mostly measure the waits for a CPU.
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration)
                continue;
            const std::string name =
                r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            if (r.error_occurred) {
                failed_.emplace(name, r.error_message);
                continue;
            }
            auto it = runs_.find(name);
            if (it == runs_.end() || r.GetAdjustedRealTime() < it->second.GetAdjustedRealTime())
                runs_[name] = r;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    [[nodiscard]] bool has(const std::string& name) const { return runs_.count(name) > 0; }
    // True when every run the figure is made of is there; otherwise the
    // figure is said skipped, with the runs it lacks.
    bool ready(const std::string& figure, std::initializer_list<std::string> names) const
    {
        std::string why;
        for (const std::string& name : names) {
            if (has(name))
                continue;
            auto failed = failed_.find(name);
            why += (why.empty() ? "" : ", ") + name +
                   (failed == failed_.end() ? " not run" : " failed: " + failed->second);
        }
        if (!why.empty())
            std::printf("SKIPPED|%s|%s\n", figure.c_str(), why.c_str());
        return why.empty();
    }
    // The program's exit status: 1 once a run failed.
    [[nodiscard]] int status() const { return failed_.empty() ? 0 : 1; }
    // Seconds of one iteration, wall clock and CPU.
    [[nodiscard]] double real(const std::string& name) const { return seconds(name, false); }
    [[nodiscard]] double cpu(const std::string& name) const { return seconds(name, true); }
    [[nodiscard]] double counter(const std::string& name, const std::string& counter) const
    {
        const Run& r = runs_.at(name);
        auto it = r.counters.find(counter);
        return it == r.counters.end() ? 0 : double(it->second);
    }

private:
    [[nodiscard]] double seconds(const std::string& name, bool cpu) const
    {
        const Run& r = runs_.at(name);
        const double t = cpu ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime();
        return t / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }

    std::map<std::string, Run> runs_;
    std::map<std::string, std::string> failed_;
};

inline void PrintFigure(const std::string& what, const std::string& measured, const std::string& baseline,
                        const std::string& goal, bool met)
{
    std::printf("FIGURE|%s|%s|%s|%s|%s\n", what.c_str(), measured.c_str(), baseline.c_str(), goal.c_str(),
                met ? "met" : "NOT MET");
}

inline std::string Format(const char* format, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Runs the benchmarks asked for; true when the figures can be printed.
inline bool RunBenchmarks(int& argc, char** argv, FigureCollector& collector)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    return true;
}

// A console reporter that keeps the CPU time (and the wall time) of every
// run, so a benchmark program can print its ratios once all runs are in: the
// median aggregate when repetitions are aggregated, else the median of the
// single runs.
#pragma once
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class RunTimeReporter : public benchmark::ConsoleReporter {
public:
    RunTimeReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") {
                    median_[name] = r.GetAdjustedCPUTime();
                    realMedian_[name] = r.GetAdjustedRealTime();
                }
            } else {
                samples_[name].push_back(r.GetAdjustedCPUTime());
                realSamples_[name].push_back(r.GetAdjustedRealTime());
            }
        }
    }

protected:
    // CPU time of the named benchmark, or a negative value when it did not run.
    double CpuTime(const std::string& name) const { return Median(median_, samples_, name); }
    // Wall time of the named benchmark, likewise: for work spread over threads.
    double RealTime(const std::string& name) const { return Median(realMedian_, realSamples_, name); }

private:
    using Medians = std::map<std::string, double>;
    using Samples = std::map<std::string, std::vector<double>>;
    static double Median(const Medians& medians, const Samples& samples, const std::string& name) {
        auto m = medians.find(name);
        if (m != medians.end()) return m->second;
        auto s = samples.find(name);
        if (s == samples.end() || s->second.empty()) return -1;
        std::vector<double> v = s->second;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    }
    Medians median_, realMedian_;
    Samples samples_, realSamples_;
};

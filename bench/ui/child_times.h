// A window benchmark's side measured in a child process of its own: the child prints one time in
// seconds a line, and they become the benchmark's iterations.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace lumiread {

// Runs command and reports its times as state's iterations; empty (the benchmark skipped with an
// error) when the child gave fewer than the iterations asked for.
inline std::vector<double> ReportChildTimes(benchmark::State& state, const std::string& command) {
  FILE* child = ::popen((command + " 2>/dev/null").c_str(), "r");
  std::vector<double> seconds;
  for (double s = 0; child != nullptr && std::fscanf(child, "%lf", &s) == 1;) seconds.push_back(s);
  if (child != nullptr) ::pclose(child);
  if (seconds.size() != static_cast<size_t>(state.max_iterations)) {
    state.SkipWithError("the measuring child failed");
    return {};
  }
  size_t i = 0;
  for (auto _ : state) state.SetIterationTime(seconds[i++]);
  return seconds;
}

}  // namespace lumiread

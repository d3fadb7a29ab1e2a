// What reading the cgroup CPU quota costs: one cpuQuotaCores() call on the
// process's real files, and usableCores(), which reads it again only once
// kQuotaReadEvery has passed, in the cgroups the benchmark is started in.
#include <benchmark/benchmark.h>

#include "engine/cpu_quota.h"

namespace {

void cpuQuotaCores(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(trelvanic::cpuQuotaCores());
}
BENCHMARK(cpuQuotaCores);

void usableCores(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(trelvanic::usableCores());
}
BENCHMARK(usableCores);

}  // namespace

BENCHMARK_MAIN();

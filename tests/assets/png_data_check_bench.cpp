// What the check of where a page's data ends costs: a real page that ends
// with its rows (paid by every page from a file), and a page whose data runs
// on for 256 MiB (refused as soon as the count passes its rows).
#include "png_data_check.h"

#include "fixtures.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

const PngDataEndFixture& fixture(const char* name)
{
    for (int i = 0; i < PNG_DATA_END_FIXTURE_COUNT; ++i)
        if (std::strcmp(PNG_DATA_END_FIXTURES[i].name, name) == 0)
            return PNG_DATA_END_FIXTURES[i];
    return PNG_DATA_END_FIXTURES[0];
}

void pageOf1024x512(benchmark::State& state)
{
    const PngDataEndFixture& page = fixture("page_exact");
    std::string why;
    for (auto _ : state)
        benchmark::DoNotOptimize(pngDataEndsAtLastRow(page.png, page.length, why));
    state.SetBytesProcessed(int64_t(state.iterations()) * page.length);
}
BENCHMARK(pageOf1024x512)->Unit(benchmark::kMillisecond);

void pageRunningOn256MiB(benchmark::State& state)
{
    std::string why;
    for (auto _ : state)
        benchmark::DoNotOptimize(pngDataEndsAtLastRow(PAGE_DATA_BOMB_PNG, PAGE_DATA_BOMB_LENGTH, why));
}
BENCHMARK(pageRunningOn256MiB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Reading and writing the value text of one value with many levels, as the writer lays it
// out. Reading must grow in proportion to the number of levels.

#include <benchmark/benchmark.h>

#include <string>

#include "foundation/CValue.h"
#include "foundation/CValueData.h"
#include "foundation/CValueSerializer.h"

namespace {

constexpr int64_t kKey = 5;

// Values rise by 7 per level from -300000. With 100000 levels the last is 99999 * 7 - 300000 =
// 399993, inside the -1000000 to 1000000 given to the definition below.
CValueData ManyLevels(int32_t levels) {
    CValueData value(kKey, 0);
    for (int32_t level = 0; level < levels; ++level)
        value.values[level] = level * 7 - 300000;
    return value;
}

// Takes a copy because the serializer is handed a pointer to a modifiable value.
std::u16string TextOf(CValueData value) {
    CValueSerializer serializer;
    serializer.SetValue(&value);
    std::u16string text;
    serializer.Write(text);
    return text;
}

void BM_ReadLevels(benchmark::State& state) {
    const auto levels = static_cast<int32_t>(state.range(0));
    const std::u16string text = TextOf(ManyLevels(levels));
    const CValue definition(kKey, u"", u"", u"", -1000000, 1000000, 0, 1, 100, 0, 2, -1, -1, u"",
                            true);
    for (auto _ : state) {
        // A fresh value and serializer in each round keep levels read earlier from changing the
        // work measured.
        CValueData value(kKey, 0);
        CValueSerializer serializer;
        serializer.SetValue(&value);
        serializer.SetEntry(&definition);
        benchmark::DoNotOptimize(serializer.Read(text));
        benchmark::DoNotOptimize(value.values.size());
    }
    // Each UTF-16 unit takes two bytes, so 1000000 units count as 2 MB.
    state.counters["text_MB"] = static_cast<double>(text.size() * 2) / 1e6;
    state.SetItemsProcessed(state.iterations() * levels);
}
// With linear reading, 40000 levels take about twice and 100000 about five times as long as 20000,
// while items per second stay level.
BENCHMARK(BM_ReadLevels)->Arg(20000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_WriteLevels(benchmark::State& state) {
    const auto levels = static_cast<int32_t>(state.range(0));
    CValueData value = ManyLevels(levels);
    for (auto _ : state) {
        CValueSerializer serializer;
        serializer.SetValue(&value);
        // The text starts empty in each round, so its growth is part of the time.
        std::u16string text;
        serializer.Write(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * levels);
}
BENCHMARK(BM_WriteLevels)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

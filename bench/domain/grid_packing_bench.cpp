// packWidgets runs on every change while a widget is dragged over the editor's canvas, so
// a call on a full 8 x 8 layer should stay well under 5 microseconds.

#include "domain/layers/grid_packing.h"

#include <benchmark/benchmark.h>

using namespace zentile;

namespace {

domain::SmartKeyPtr makeWidget(domain::LayerWidgetType type, std::optional<int64_t> col, std::optional<int64_t> row)
{
    const domain::Span span = domain::defaultSpan(type);
    domain::SmartKey::Fields fields;
    fields.type = type;
    fields.colSpan = span.columns;
    fields.rowSpan = span.rows;
    fields.label = std::string(1, 'w');
    fields.col = col;
    fields.row = row;
    return domain::SmartKey::create(std::move(fields));
}

void runPacking(benchmark::State &state, int columns, int rows, const std::vector<domain::SmartKeyPtr> &keys)
{
    std::size_t placed = 0;
    for (auto _ : state) {
        auto result = domain::packWidgets(columns, rows, keys);
        placed = result.size();
        benchmark::DoNotOptimize(result.data());
        benchmark::ClobberMemory();
    }
    state.counters["widgets"] = static_cast<double>(keys.size());
    state.counters["placed"] = static_cast<double>(placed);
}

// 64 floating 1 x 1 widgets: first fit scans further for every widget.
void fullGridFloating(benchmark::State &state)
{
    std::vector<domain::SmartKeyPtr> keys;
    for (int i = 0; i < 64; ++i)
        keys.push_back(makeWidget(domain::LayerWidgetType::key, std::nullopt, std::nullopt));
    runPacking(state, 8, 8, keys);
}
BENCHMARK(fullGridFloating);

// 64 fixed 1 x 1 widgets, each at its own cell.
void fullGridFixed(benchmark::State &state)
{
    std::vector<domain::SmartKeyPtr> keys;
    for (int i = 0; i < 64; ++i)
        keys.push_back(makeWidget(domain::LayerWidgetType::key, i % 8, i / 8));
    runPacking(state, 8, 8, keys);
}
BENCHMARK(fullGridFixed);

// All seven types at their default spans, half fixed, half floating, on an 8 x 8 grid.
void mixedLayer(benchmark::State &state)
{
    std::vector<domain::SmartKeyPtr> keys;
    const auto &types = domain::allWidgetTypes();
    for (int i = 0; i < 21; ++i) {
        const auto type = types[static_cast<std::size_t>(i) % types.size()];
        if (i % 2 == 0)
            keys.push_back(makeWidget(type, (i * 3) % 8, (i * 5) % 8));
        else
            keys.push_back(makeWidget(type, std::nullopt, std::nullopt));
    }
    runPacking(state, 8, 8, keys);
}
BENCHMARK(mixedLayer);

// 64 fixed widgets that all claim the top-left corner: every one but the first falls back
// to first fit, the 2 x 2 ones crowd the grid and some are left out.
void conflictingFixed(benchmark::State &state)
{
    std::vector<domain::SmartKeyPtr> keys;
    for (int i = 0; i < 64; ++i) {
        const auto type = i % 4 == 0 ? domain::LayerWidgetType::dpad : domain::LayerWidgetType::key;
        keys.push_back(makeWidget(type, 0, 0));
    }
    runPacking(state, 8, 8, keys);
}
BENCHMARK(conflictingFixed);

} // namespace

BENCHMARK_MAIN();

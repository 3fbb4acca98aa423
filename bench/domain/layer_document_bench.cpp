// Reading layer documents straight from text (fromJsonText) and writing them without a tree
// (toJsonText), beside the tree readers and writers for scale. Every layer the phone sends
// or receives goes through one of these, and a long macro or a large text block makes a
// document of megabytes.
//  - "8x8": a full grid of keystroke keys with captions, colours and icons;
//  - "macros": a full grid whose keys carry 32-step macros;
//  - "large": every second key a text block of 130 000 bytes, the others 2000-step macros
//    (about 7 MB).

#include "domain/layers/layer_definition.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace zentile;

namespace {

enum class Document { grid, macros, large };

domain::LayerDefinition makeLayer(Document document)
{
    domain::LayerDefinition layer;
    layer.id = "bench";
    layer.displayName = "Bench layer";
    layer.columns = 8;
    layer.rows = 8;
    for (int i = 0; i < 64; ++i) {
        domain::SmartKey::Fields fields;
        fields.label = "Key " + std::to_string(i);
        fields.subLabel = "row " + std::to_string(i / 8);
        fields.backgroundColorValue = 0xFF202030 + i;
        fields.icon = 0xE000 + i;
        fields.col = i % 8;
        fields.row = i / 8;
        const int macroSteps = document == Document::macros ? 32 : 2000;
        if (document == Document::grid) {
            fields.action = std::make_shared<const domain::KeystrokeAction>(4 + i % 26, i % 4);
        } else if (document == Document::large && i % 2 == 1) {
            std::string text;
            while (text.size() < 130000)
                text += "Grüße aus Zürich, \"quoted\"\n\tand a tab; ";
            fields.action = std::make_shared<const domain::TextBlockAction>(std::move(text));
        } else {
            std::vector<domain::MacroStep> steps;
            for (int s = 0; s < macroSteps; ++s)
                steps.emplace_back(domain::HidReport(s % 4, {4 + s % 26}), 20 + s % 30);
            fields.action = std::make_shared<const domain::MacroAction>(std::move(steps));
        }
        layer.keys.push_back(domain::SmartKey::create(std::move(fields)));
    }
    return layer;
}

void setBytes(benchmark::State &state, std::size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void readText(benchmark::State &state, Document document)
{
    const std::string text = makeLayer(document).toJsonText();
    for (auto _ : state) {
        domain::LayerDefinition layer = domain::LayerDefinition::fromJsonText(text);
        benchmark::DoNotOptimize(layer.keys.data());
    }
    setBytes(state, text.size());
}

void readTree(benchmark::State &state, Document document)
{
    const std::string text = makeLayer(document).toJsonText();
    for (auto _ : state) {
        domain::LayerDefinition layer = domain::LayerDefinition::fromJson(domain::parseJson(text));
        benchmark::DoNotOptimize(layer.keys.data());
    }
    setBytes(state, text.size());
}

void writeText(benchmark::State &state, Document document)
{
    const domain::LayerDefinition layer = makeLayer(document);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = layer.toJsonText();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    setBytes(state, bytes);
}

void writeTree(benchmark::State &state, Document document)
{
    const domain::LayerDefinition layer = makeLayer(document);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = layer.toJson().dump();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    setBytes(state, bytes);
}

} // namespace

BENCHMARK_CAPTURE(readText, 8x8, Document::grid);
BENCHMARK_CAPTURE(readText, macros, Document::macros);
BENCHMARK_CAPTURE(readText, large, Document::large)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeText, 8x8, Document::grid);
BENCHMARK_CAPTURE(writeText, macros, Document::macros);
BENCHMARK_CAPTURE(writeText, large, Document::large)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readTree, 8x8, Document::grid);
BENCHMARK_CAPTURE(readTree, macros, Document::macros);
BENCHMARK_CAPTURE(writeTree, 8x8, Document::grid);
BENCHMARK_CAPTURE(writeTree, macros, Document::macros);

BENCHMARK_MAIN();

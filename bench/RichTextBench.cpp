// Reading 1 MB of rich-text markup, as a game that styles texts from a file or from what a player
// typed might: one long span, tens of thousands of "<" that open nothing, deep nesting and
// ordinary styled sentences. Both readings a rich text makes (the text shown, and the spans reduced
// one by one) must stay linear: well under 50 ms for the megabyte.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/graphics/RichTextMarkup.hpp"

namespace {

using com::quorvel::graphics::RichTextMarkup;

std::string megabyteOfMarkup() {
    constexpr std::size_t size = std::size_t{1} << 20;
    std::string text = "<r>" + std::string(256 * 1024, 'a') + "</r>";
    for (int i = 0; i < 40000; ++i) text += "x<y ";
    for (int i = 0; i < 10000; ++i) text += "<r>";
    text += "mot";
    for (int i = 0; i < 10000; ++i) text += "</r>";
    while (text.size() < size) text += "un <b>deux</b> trois <<i>quatre</ cinq ";
    text.resize(size);
    return text;
}

void BM_RichTextStripOnce(benchmark::State& state) {
    const std::string markup = megabyteOfMarkup();
    for (auto _ : state) benchmark::DoNotOptimize(RichTextMarkup::stripOnce(markup));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * markup.size()));
}
BENCHMARK(BM_RichTextStripOnce)->Unit(benchmark::kMillisecond);

void BM_RichTextReduce(benchmark::State& state) {
    const std::string markup = megabyteOfMarkup();
    std::vector<RichTextMarkup::Span> spans;
    for (auto _ : state) {
        spans.clear();
        benchmark::DoNotOptimize(RichTextMarkup::reduce(markup, spans));
    }
    state.counters["spans"] = static_cast<double>(spans.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * markup.size()));
}
BENCHMARK(BM_RichTextReduce)->Unit(benchmark::kMillisecond);

}  // namespace

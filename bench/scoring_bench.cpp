// The core scoring pass at growing lengths, beside memcmp (the limit) and beside a pass that
// writes the labels once per byte and recolours the whole sample (the original's way).
#include "core/integer_text.h"
#include "core/live_scoring.h"
#include "tests/support/element_model.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

using namespace quarvel;

namespace {

/** A sample of Chinese and ASCII, and a typed copy with a wrong byte every 50. */
struct Texts
{
    explicit Texts(std::size_t length)
    {
        std::mt19937 random(7);
        while (sample.size() < length) {
            if (random() % 5 == 0)
                sample += static_cast<char>('a' + random() % 26);
            else {
                sample += static_cast<char>(0xB0 + random() % 0x40);
                sample += static_cast<char>(0xA1 + random() % 0x5E);
            }
        }
        sample.resize(length);
        typed = sample;
        for (std::size_t i = 0; i < typed.size(); i += 50)
            typed[i] = '#';
    }
    std::string sample, typed;
};

/**
 * The whole pass, nothing known of the previous text: every byte of the typed text held
 * against the sample's. A keystroke costs less (the pass counts again only from its block on);
 * this is the figure that must stay near memcmp's.
 */
void ScoringPass(benchmark::State& state)
{
    const Texts texts(static_cast<std::size_t>(state.range(0)));
    core::LiveScore score;
    for (auto _ : state) {
        const core::Score result = score.update(texts.sample, texts.typed, 0);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

/** memcmp over equal bytes, so that it reads them all: the limit of any comparison. */
void Memcmp(benchmark::State& state)
{
    const Texts texts(static_cast<std::size_t>(state.range(0)));
    const std::string copy = texts.sample;
    for (auto _ : state) {
        int result = std::memcmp(texts.sample.data(), copy.data(), texts.sample.size());
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

/** The straightforward pass: labels written per byte, the whole sample recoloured. */
void BaselinePass(benchmark::State& state)
{
    const Texts texts(static_cast<std::size_t>(state.range(0)));
    testing::ElementModel model;
    std::vector<bool> red(texts.sample.size());
    for (auto _ : state) {
        std::int32_t correct = 0, wrong = 0;
        const std::string typed = model.typedText().empty() ? texts.typed : model.typedText();
        const std::string sample = texts.sample;
        model.setText(core::TextElement::srzs, core::IntToStr(typed.size()));
        std::fill(red.begin(), red.end(), false);
        std::fill(red.begin(), red.begin() + static_cast<long>(std::min(typed.size(), red.size())),
                  true);
        for (std::size_t i = 0; i < typed.size(); ++i) {
            if (i < sample.size() && sample[i] == typed[i])
                ++correct;
            else
                ++wrong;
            model.setText(core::TextElement::jczs, core::IntToStr(correct));
            model.setText(core::TextElement::cwzs, core::IntToStr(wrong));
            model.setText(core::TextElement::szdf,
                          core::IntToStr(static_cast<std::int64_t>(typed.size()) - 5 * wrong));
        }
        benchmark::DoNotOptimize(wrong);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(ScoringPass)->RangeMultiplier(10)->Range(1 << 10, 1 << 20);
BENCHMARK(Memcmp)->RangeMultiplier(10)->Range(1 << 10, 1 << 20);
BENCHMARK(BaselinePass)->RangeMultiplier(10)->Range(1 << 10, 1 << 20);

BENCHMARK_MAIN();

// Loading a large RTF sample and a large plain sample from disk.
#include "core/rtf_reader.h"
#include "core/text_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace quarvel;

namespace {

std::string writeTemporary(const std::string& name, const std::string& bytes)
{
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

std::string chineseLine()
{
    // 打字测试 in code page 936, with some ASCII.
    return "\xB4\xF2\xD7\xD6\xB2\xE2\xCA\xD4 typing test \xB4\xF2\xD7\xD6";
}

void LoadRtf1MB(benchmark::State& state)
{
    std::string rtf = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}"
                      "{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs24 ";
    while (rtf.size() < (1 << 20))
        rtf += "{\\cf1\\b \\'b4\\'f2\\'d7\\'d6}\\'b2\\'e2\\'ca\\'d4 typing test\\par\r\n";
    rtf += "}";
    const std::string path = writeTemporary("quarvel-bench.rtf", rtf);
    for (auto _ : state)
        benchmark::DoNotOptimize(core::loadTextFile(path));
    std::filesystem::remove(path);
}

void LoadPlainAtTheCap(benchmark::State& state)
{
    std::string plain;
    const std::string line = chineseLine() + "\n";
    while (plain.size() + line.size() <= core::kLargestTextFile)
        plain += line;
    const std::string path = writeTemporary("quarvel-bench.txt", plain);
    for (auto _ : state)
        benchmark::DoNotOptimize(core::loadTextFile(path));
    std::filesystem::remove(path);
}

/** The worst case of nesting: every byte opens a group. Memory stays bounded by the depth cap. */
void ParseRtfNestedGroups(benchmark::State& state)
{
    const std::string rtf = "{\\rtf1 " + std::string(static_cast<std::size_t>(state.range(0)), '{');
    for (auto _ : state)
        benchmark::DoNotOptimize(core::readRtf(rtf));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(LoadRtf1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPlainAtTheCap)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseRtfNestedGroups)->Arg(4 << 20)->Arg(50'000'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

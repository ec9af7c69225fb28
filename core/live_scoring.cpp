// The scoring pass: one comparison over the texts, then each counter written once.
#include "live_scoring.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quarvel::core {
namespace {

/** Counts the positions where the two ranges hold equal bytes, eight at a time. */
std::int64_t countEqualBytesPortable(const char* a, const char* b, std::size_t n)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    std::int64_t equal = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        const std::uint64_t diff = x ^ y;
        // High bit of each byte set exactly where that byte of diff is zero.
        const std::uint64_t zeroBytes = ~(((diff & low7) + low7) | diff | low7);
        equal += std::popcount(zeroBytes);
    }
    for (; i < n; ++i)
        equal += a[i] == b[i];
    return equal;
}

#if defined(__x86_64__)
// The same with vector compares: each equal byte takes 1 from a byte counter (the compare
// gives -1), and the counters are summed before any can wrap. SSE2 is part of every x86-64
// processor; AVX2 is used where the processor has it.

std::int64_t countEqualBytesSse2(const char* a, const char* b, std::size_t n)
{
    std::int64_t equal = 0;
    std::size_t i = 0;
    while (i + 16 <= n) {
        __m128i counters = _mm_setzero_si128();
        const std::size_t end = i + std::min<std::size_t>((n - i) / 16, 255) * 16;
        for (; i < end; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(x, y));
        }
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        equal += _mm_cvtsi128_si64(sums) + _mm_extract_epi16(sums, 4);
    }
    return equal + countEqualBytesPortable(a + i, b + i, n - i);
}

__attribute__((target("avx2"))) std::int64_t countEqualBytesAvx2(const char* a, const char* b,
                                                                 std::size_t n)
{
    std::int64_t equal = 0;
    std::size_t i = 0;
    while (i + 32 <= n) {
        __m256i counters = _mm256_setzero_si256();
        const std::size_t end = i + std::min<std::size_t>((n - i) / 32, 255) * 32;
        for (; i < end; i += 32) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
            const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
            counters = _mm256_sub_epi8(counters, _mm256_cmpeq_epi8(x, y));
        }
        const __m256i sums = _mm256_sad_epu8(counters, _mm256_setzero_si256());
        equal += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                 _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3);
    }
    return equal + countEqualBytesPortable(a + i, b + i, n - i);
}
#endif

std::int64_t countEqualBytes(const char* a, const char* b, std::size_t n)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? countEqualBytesAvx2(a, b, n) : countEqualBytesSse2(a, b, n);
#else
    return countEqualBytesPortable(a, b, n);
#endif
}

} // namespace

Score scoreTyping(std::string_view sample, std::string_view typed)
{
    Score score;
    score.typed = static_cast<std::int64_t>(typed.size());
    const std::size_t overlap = std::min(sample.size(), typed.size());
    score.correct = countEqualBytes(sample.data(), typed.data(), overlap);
    score.wrong = score.typed - score.correct;
    return score;
}

Score LiveScore::update(std::string_view sample, std::string_view typed, std::size_t unchanged)
{
    // Big enough that the block sums cost nothing beside the texts, small enough that a
    // keystroke at the end counts a few microseconds at most.
    constexpr std::size_t kBlock = 4096;
    const std::size_t overlap = std::min(sample.size(), typed.size());
    // Blocks wholly before the first changed byte keep their counts.
    m_equalBefore.resize(std::min(m_equalBefore.size(), std::min(unchanged, overlap) / kBlock + 1));
    std::size_t at = (m_equalBefore.size() - 1) * kBlock;
    std::int64_t equal = m_equalBefore.back();
    for (; at + kBlock <= overlap; at += kBlock) {
        equal += countEqualBytes(sample.data() + at, typed.data() + at, kBlock);
        m_equalBefore.push_back(equal);
    }
    equal += countEqualBytes(sample.data() + at, typed.data() + at, overlap - at);

    Score score;
    score.typed = static_cast<std::int64_t>(typed.size());
    score.correct = equal;
    score.wrong = score.typed - score.correct;
    return score;
}

} // namespace quarvel::core

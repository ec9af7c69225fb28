// Each flag is measured in the one pass that replays the log: a window of intervals and a
// stretch of entries, whatever the log's length.
#include "typing_flags.h"

#include "local_time.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarvel::board {
namespace {

/** An interval longer than this (a pause) counts as this. */
constexpr std::int64_t kLongestInterval = 1'000'000;

/**
 * Intervals are counted in bands a 25th of their natural logarithm wide (band 0 for 0 ms). A
 * window whose spread is below kMachineRegularity has over half of its intervals within a
 * tenth of their median, a range 0.2 of a logarithm wide, which lies in 7 bands at most: a
 * window without such a run of bands is not even, and is not sorted to be told so. A person's
 * window (a spread of the logarithms of 0.5) holds a fifth of its intervals in 7 bands.
 */
constexpr double kBandsPerUnit = 25;
constexpr std::int64_t kOverHalf = static_cast<std::int64_t>(kRegularityWindow / 2 + 1);

int bandOfLogarithm(std::int64_t ms)
{
    return std::min(FlagWatch::kIntervalBands - 1,
                    1 + static_cast<int>(std::log(static_cast<double>(ms)) * kBandsPerUnit));
}

/** The bands of the intervals keys are typed at, worked out once. */
constexpr std::int64_t kTabledIntervals = 4096;

int bandOf(std::int64_t ms)
{
    static const std::array<std::uint16_t, kTabledIntervals> tabled = [] {
        std::array<std::uint16_t, kTabledIntervals> bands{};
        for (std::int64_t n = 1; n < kTabledIntervals; ++n)
            bands[static_cast<std::size_t>(n)] = static_cast<std::uint16_t>(bandOfLogarithm(n));
        return bands;
    }();
    if (ms <= 0)
        return 0;
    return ms < kTabledIntervals ? tabled[static_cast<std::size_t>(ms)] : bandOfLogarithm(ms);
}

bool entersText(core::EditRoute route)
{
    return route == core::EditRoute::Key || route == core::EditRoute::InputMethodCommit;
}

void join(std::string& text, const std::string& part)
{
    text += (text.empty() ? "" : ", ") + part;
}

} // namespace

std::int64_t charactersOf(std::string_view ansi)
{
    std::int64_t characters = 0;
    for (std::size_t i = 0; i < ansi.size(); ++characters)
        i += static_cast<unsigned char>(ansi[i]) < 0x80 ? 1
                                                        : std::min<std::size_t>(2, ansi.size() - i);
    return characters;
}

FlagWatch::FlagWatch(double speedLimit) : m_speedLimit(speedLimit)
{
    m_intervals.reserve(kRegularityWindow);
}

void FlagWatch::see(const core::KeystrokeEdit& edit, std::string_view textBefore)
{
    const std::int64_t previousMs = m_lastMs;
    const bool afterResume = std::exchange(m_lastWasResume, edit.route == core::EditRoute::Resume);
    m_lastMs = edit.atMs;
    if (core::unpaid(edit.payment.source))
        ++m_flags.nonKeyboard;
    else if (edit.payment.source == core::KeySource::Unconfirmed)
        m_flags.keysUnconfirmed = true;
    if (edit.route == core::EditRoute::RefusedCommit) {
        if (!core::unpaid(edit.payment.source)) // too long, not unpaid: what a keyboard typed
            ++m_flags.refusedCommits;
        return;
    }
    if (edit.route == core::EditRoute::Resume) {
        // A round's test goes on by the round's clock: its resume is where the test's clock
        // stopped and, straight after, where the round's clock stood when the PC came back.
        if (afterResume) {
            m_resumeJumpsMs += std::max<std::int64_t>(0, edit.atMs - previousMs);
            m_flags.resumeGapSeconds = static_cast<std::int32_t>(
                std::min<std::int64_t>((m_resumeJumpsMs + 500) / 1000, INT32_MAX));
            return;
        }
        // The pause is no interval of typing, and a stretch does not run across it.
        ++m_flags.resumes;
        m_intervals.clear();
        m_next = m_sinceJudged = 0;
        m_runHeld.fill(0);
        m_fullRuns = 0;
        m_stretch.clear();
        m_stretchStart = 0;
        m_stretchCharacters = 0;
        m_lastEntryMs = -1;
        return;
    }
    const std::int64_t added = charactersOf(edit.added);
    // An undo puts back what was typed before: neither one insert nor characters entered now.
    const bool undoesRemoval = added > kLongestTypedCommit && edit.position == m_lastRemovedAt &&
                               edit.added == m_lastRemoved;
    if (added > kLongestTypedCommit && !undoesRemoval) {
        m_flags.longestInsert =
            std::max(m_flags.longestInsert,
                     static_cast<std::int32_t>(std::min<std::int64_t>(added, INT32_MAX)));
        if (m_flags.longInserts < INT32_MAX)
            ++m_flags.longInserts;
    }
    if (edit.removed > static_cast<std::size_t>(kLongestTypedCommit)) {
        m_lastRemoved.assign(textBefore.substr(edit.position, edit.removed));
        m_lastRemovedAt = edit.position;
    }
    if (!entersText(edit.route) || edit.added.empty() || undoesRemoval)
        return;
    if (m_lastEntryMs >= 0)
        seeInterval(edit.atMs - m_lastEntryMs);
    m_lastEntryMs = edit.atMs;
    seeEntry(edit.atMs, added);
}

void FlagWatch::seeInterval(std::int64_t ms)
{
    ms = std::clamp<std::int64_t>(ms, 0, kLongestInterval);
    if (m_intervals.size() < kRegularityWindow) {
        m_intervals.push_back(ms);
    } else {
        countInBand(m_intervals[m_next], -1);
        m_intervals[m_next] = ms;
        if (++m_next == kRegularityWindow)
            m_next = 0;
    }
    countInBand(ms, +1);
    // Judged when the window first fills, and after that every few intervals while the bands
    // say it may be even: a window slides by less than a tenth of itself between two
    // judgements, so no even stretch slips through.
    if (m_intervals.size() < kRegularityWindow)
        return;
    if (m_sinceJudged > 0) {
        --m_sinceJudged;
        return;
    }
    if (m_judgedOnce && m_fullRuns == 0)
        return;
    m_sinceJudged = kRegularityStep - 1;
    m_judgedOnce = true;
    judgeRegularity();
}

void FlagWatch::countInBand(std::int64_t ms, int change)
{
    // Each run of kBandsJudged bands that holds this interval's band gains it or loses it: the
    // runs starting at band - kBandsJudged + 1 to band, kept from index band on. Near either end
    // of the bands some of these runs reach past them; such a run holds only what a run within
    // the bands holds too, so whether any run is full is told right, and every interval touches
    // the same number of counts, without a test of where its band lies.
    std::uint16_t* const held = m_runHeld.data() + bandOf(ms);
    int full = 0;
#if defined(__SSE2__)
    // The seven counts in the lanes of one vector, the eighth (the next band's run) kept as it
    // is: one add and one compare for every interval, where a loop of seven had been a fifth
    // of a check.
    const __m128i one = _mm_set_epi16(0, 1, 1, 1, 1, 1, 1, 1);
    const __m128i overHalf = _mm_set1_epi16(static_cast<short>(kOverHalf));
    // The runs among the seven that hold just over half.
    const auto fullLanes = [&](__m128i counts) {
        constexpr unsigned kSevenLanes = (1u << (2 * kBandsJudged)) - 1;
        const unsigned lanes =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(counts, overHalf))) &
            kSevenLanes;
        // Mostly none: no count of bits, which the processor's baseline makes a call of.
        return lanes == 0 ? 0 : std::popcount(lanes) / 2;
    };
    __m128i counts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(held));
    if (change < 0) {
        full -= fullLanes(counts);
        counts = _mm_sub_epi16(counts, one);
    } else {
        counts = _mm_add_epi16(counts, one);
        full += fullLanes(counts);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(held), counts);
    m_fullRuns += full;
#else
    if (change > 0) {
        for (int i = 0; i < kBandsJudged; ++i)
            full += ++held[i] == kOverHalf ? 1 : 0;
        m_fullRuns += full;
    } else {
        for (int i = 0; i < kBandsJudged; ++i)
            full += held[i]-- == kOverHalf ? 1 : 0;
        m_fullRuns -= full;
    }
#endif
}

void FlagWatch::judgeRegularity()
{
    std::array<std::int64_t, kRegularityWindow> sorted;
    std::copy(m_intervals.begin(), m_intervals.end(), sorted.begin());
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    const std::int64_t median = *middle;
    for (std::int64_t& interval : sorted)
        interval = std::abs(interval - median);
    std::nth_element(sorted.begin(), middle, sorted.end());
    const std::int64_t deviation = *middle;
    // Over half of the intervals at 0 ms: keys no hand presses at once, a machine's.
    const double spread =
        median > 0 ? static_cast<double>(deviation) / static_cast<double>(median) : 0;
    if (m_flags.mostRegular >= 0 && spread >= m_flags.mostRegular)
        return;
    m_flags.mostRegular = static_cast<float>(spread);
    m_flags.machineRegular = spread < kMachineRegularity;
}

void FlagWatch::seeEntry(std::int64_t atMs, std::int64_t characters)
{
    // The shortest run of entries, ending at this one, whose characters after its first reach
    // kSustainedCharacters: those characters over the time from its first entry to this one.
    m_stretch.emplace_back(atMs, characters);
    m_stretchCharacters += characters;
    while (m_stretch.size() - m_stretchStart >= 2 && m_stretchCharacters -
                                                             m_stretch[m_stretchStart].second -
                                                             m_stretch[m_stretchStart + 1].second >=
                                                         kSustainedCharacters) {
        m_stretchCharacters -= m_stretch[m_stretchStart].second;
        ++m_stretchStart;
    }
    // Entries before the stretch are dropped now and then, not one by one, and soon enough
    // that the list stays a few KB: grown to a whole test's entries, it was given back to the
    // system at each test's end and its pages faulted in again for the next, a third of the
    // time a board's check took.
    if (m_stretchStart > 256 && m_stretchStart * 2 > m_stretch.size()) {
        m_stretch.erase(m_stretch.begin(),
                        m_stretch.begin() + static_cast<std::ptrdiff_t>(m_stretchStart));
        m_stretchStart = 0;
    }
    const std::int64_t after = m_stretchCharacters - m_stretch[m_stretchStart].second;
    if (after < kSustainedCharacters)
        return;
    const std::int64_t span = std::max<std::int64_t>(1, atMs - m_stretch[m_stretchStart].first);
    // A division a character was most of the flag's cost: a stretch well below what it must
    // beat is passed by on a product, which a rounding of the rate could not bring above it.
    const double aMinute = static_cast<double>(after) * 60000.0;
    const double toBeat = std::max<double>(m_speedLimit, m_flags.fastestRate);
    if (aMinute <= toBeat * static_cast<double>(span) * (1 - 1e-9))
        return;
    const double rate = aMinute / static_cast<double>(span);
    if (rate > m_speedLimit && rate > m_flags.fastestRate)
        m_flags.fastestRate = static_cast<float>(std::min(rate, 1e9));
}

void flagTimes(TypingFlags& flags, std::int64_t lastMs, std::int32_t minutes,
               const std::string& startedUtc, const std::string& finishedUtc,
               const std::string& arrivedUtc)
{
    const std::int64_t lastSecond = (lastMs + 999) / 1000;
    std::int64_t beyond = 0;
    if (minutes > 0)
        beyond = lastSecond - std::int64_t{minutes} * 60;
    const std::optional<std::time_t> started = secondsOfIsoUtc(startedUtc);
    const std::optional<std::time_t> finished = secondsOfIsoUtc(finishedUtc);
    if (started && finished) {
        const std::int64_t wall = static_cast<std::int64_t>(*finished - *started);
        beyond = std::max(beyond, lastSecond - wall);
        // A round's test gains no time by a pause: its log says how long it stood still.
        if (flags.resumes > 0 && minutes > 0)
            flags.resumeGapSeconds = std::max(
                flags.resumeGapSeconds, static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                            wall - std::int64_t{minutes} * 60, 0, INT32_MAX)));
    }
    if (beyond > kLogTimeSlackSeconds)
        flags.beyondTestSeconds =
            static_cast<std::int32_t>(std::min<std::int64_t>(beyond, INT32_MAX));
    const std::optional<std::time_t> arrived = secondsOfIsoUtc(arrivedUtc);
    if (arrived && finished) {
        const std::int64_t apart = static_cast<std::int64_t>(*arrived - *finished);
        if (std::abs(apart) > kFarArrivalSeconds)
            flags.arrivalMinutes = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(apart / 60, INT32_MIN / 2, INT32_MAX / 2));
    }
}

std::string flagsText(const TypingFlags& flags)
{
    std::string text;
    if (flags.longestInsert > 0 || flags.refusedCommits > 0) {
        std::string how;
        if (flags.longestInsert > 0)
            how = "一次加入 " + std::to_string(flags.longestInsert) + " 字";
        if (flags.longInserts > 1)
            how += ", 超过 " + std::to_string(kLongestTypedCommit) + " 字的共 " +
                   std::to_string(flags.longInserts) + " 次";
        if (flags.refusedCommits > 0)
            how += (how.empty() ? "" : "; ") + std::string("拒收 ") +
                   std::to_string(flags.refusedCommits) + " 次";
        join(text, "整段输入 (" + how + ")");
    }
    if (flags.nonKeyboard > 0)
        join(text, "非键盘输入 " + std::to_string(flags.nonKeyboard) + " 处");
    if (flags.keysUnconfirmed)
        join(text, "按键来源无法确认");
    if (flags.machineRegular) {
        // In the organiser's words: how close to their median half of the intervals lie.
        const long percent =
            std::lround(std::ceil(static_cast<double>(flags.mostRegular) * 100 - 1e-6));
        join(text, percent == 0 ? std::string("按键间隔过于均匀 (过半的间隔完全相同)")
                                : "按键间隔过于均匀 (半数间隔与中位数相差不超过 " +
                                      std::to_string(percent) + "%)");
    }
    if (flags.fastestRate > 0)
        join(text, "速度超过上限 (" + std::to_string(std::llround(flags.fastestRate)) + " 字/分)");
    if (flags.resumes > 0)
        join(text, "续测, 中断 " + std::to_string(flags.resumeGapSeconds) + " 秒");
    if (flags.resumeShortSeconds > 0)
        join(text, "续测时间不符 (从开始到完成比测试时间短 " +
                       std::to_string(flags.resumeShortSeconds) + " 秒, 续测的剩余时间被改过?)");
    if (flags.copiedLog)
        join(text, std::string("按键记录与另一次测试的完全相同 (复制的成绩)"));
    if (flags.beyondTestSeconds > 0)
        join(text, "按键时间超出测试时间 " + std::to_string(flags.beyondTestSeconds) + " 秒");
    if (flags.arrivalMinutes != 0)
        join(text, std::string(flags.arrivalMinutes > 0 ? "到达晚于完成 " : "到达早于完成 ") +
                       std::to_string(std::abs(flags.arrivalMinutes)) + " 分钟");
    if (flags.progress == ProgressAgreement::LogDiffers)
        join(text, "与进度不符 (按键记录不是比赛中所报进度的延续)");
    else if (flags.progress == ProgressAgreement::CountsDiffer)
        join(text, "与进度不符 (所报的字数不是其按键记录的重算)");
    if (flags.missingFromHistory)
        join(text, "成绩文件中的这一行在历史记录中没有");
    return text;
}

} // namespace quarvel::board

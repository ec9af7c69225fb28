// Each flag is measured in the one pass that replays the log: a window of intervals and a
// stretch of entries, whatever the log's length.
#include "typing_flags.h"

#include "local_time.h"

#include "core/input_commit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quarvel::board {
namespace {

/** An interval longer than this (a pause) counts as this: the sums stay exact in 64 bits. */
constexpr std::int64_t kLongestInterval = 1'000'000;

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
        // The pause is no interval of typing, and a stretch does not run across it.
        ++m_flags.resumes;
        m_intervals.clear();
        m_next = m_sum = m_sumOfSquares = 0;
        m_stretch.clear();
        m_stretchStart = 0;
        m_stretchCharacters = 0;
        m_lastEntryMs = -1;
        return;
    }
    const std::int64_t added = charactersOf(edit.added);
    if (added > static_cast<std::int64_t>(core::kLongestInputMethodCommit)) {
        const bool undoesRemoval = edit.position == m_lastRemovedAt && edit.added == m_lastRemoved;
        if (!undoesRemoval)
            m_flags.longestInsert =
                std::max(m_flags.longestInsert,
                         static_cast<std::int32_t>(std::min<std::int64_t>(added, INT32_MAX)));
    }
    if (edit.removed > core::kLongestInputMethodCommit) {
        m_lastRemoved.assign(textBefore.substr(edit.position, edit.removed));
        m_lastRemovedAt = edit.position;
    }
    if (!entersText(edit.route) || edit.added.empty())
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
        const std::int64_t old = m_intervals[m_next];
        m_sum -= old;
        m_sumOfSquares -= old * old;
        m_intervals[m_next] = ms;
        if (++m_next == kRegularityWindow)
            m_next = 0;
    }
    m_sum += ms;
    m_sumOfSquares += ms * ms;
    if (m_intervals.size() < kRegularityWindow)
        return;
    // The squared coefficient of variation, n·Σx² − (Σx)² over (Σx)², exact in 64 bits
    // (each interval is at most 10^6 ms); its root is taken only for a new lowest.
    const auto n = static_cast<std::int64_t>(kRegularityWindow);
    const std::int64_t spread = n * m_sumOfSquares - m_sum * m_sum;
    const double squared =
        m_sum > 0 ? static_cast<double>(spread) / (static_cast<double>(m_sum) * m_sum) : 0;
    if (m_lowestSquared >= 0 && squared >= m_lowestSquared)
        return;
    m_lowestSquared = squared;
    m_flags.mostRegular = static_cast<float>(std::sqrt(std::max(0.0, squared)));
    m_flags.machineRegular = m_flags.mostRegular < kMachineRegularity;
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
    // Entries before the stretch are dropped now and then, not one by one.
    if (m_stretchStart > 4096) {
        m_stretch.erase(m_stretch.begin(),
                        m_stretch.begin() + static_cast<std::ptrdiff_t>(m_stretchStart));
        m_stretchStart = 0;
    }
    const std::int64_t after = m_stretchCharacters - m_stretch[m_stretchStart].second;
    if (after < kSustainedCharacters)
        return;
    const std::int64_t span = std::max<std::int64_t>(1, atMs - m_stretch[m_stretchStart].first);
    const double rate = static_cast<double>(after) * 60000.0 / static_cast<double>(span);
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
        if (flags.resumes > 0 && minutes > 0)
            flags.resumeGapSeconds = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(wall - std::int64_t{minutes} * 60, 0, INT32_MAX));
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
        char variation[32];
        std::snprintf(variation, sizeof variation, "%.2f", flags.mostRegular);
        join(text, std::string("按键间隔过于均匀 (变异系数 ") + variation + ")");
    }
    if (flags.fastestRate > 0)
        join(text, "速度超过上限 (" + std::to_string(std::llround(flags.fastestRate)) + " 字/分)");
    if (flags.resumes > 0)
        join(text, "续测, 中断 " + std::to_string(flags.resumeGapSeconds) + " 秒");
    if (flags.beyondTestSeconds > 0)
        join(text, "按键时间超出测试时间 " + std::to_string(flags.beyondTestSeconds) + " 秒");
    if (flags.arrivalMinutes != 0)
        join(text, std::string(flags.arrivalMinutes > 0 ? "到达晚于完成 " : "到达早于完成 ") +
                       std::to_string(std::abs(flags.arrivalMinutes)) + " 分钟");
    if (flags.progress == ProgressAgreement::LogDiffers)
        join(text, "与进度不符 (按键记录不是比赛中所报进度的延续)");
    else if (flags.progress == ProgressAgreement::CountsDiffer)
        join(text, "与进度不符 (所报的字数不是其按键记录的重算)");
    return text;
}

} // namespace quarvel::board

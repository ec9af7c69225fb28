// A line is checked in one pass over its log: the text replayed and the flags measured
// together, then the text scored once, as the typing box's last change scored it.
#include "verdict.h"

#include "local_time.h"

#include "core/character_count.h"
#include "core/key_figures.h"
#include "core/keystroke_log_reader.h"
#include "core/live_scoring.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace quarvel::board {
namespace {

/** A speed differs when its one decimal shown would, an accuracy when its percentage would. */
constexpr double kSpeedTolerance = 0.05;
constexpr double kAccuracyTolerance = 0.0005;
/** The times are kept to the second and the clock may be set by a second meanwhile. */
constexpr std::int64_t kResumeClockSlackSeconds = 2;

const char* faultText(core::LogFault fault)
{
    using core::LogFault;
    switch (fault) {
    case LogFault::OverBound:
        return "超过按键记录的长度上限";
    case LogFault::Truncated:
        return "记录不完整";
    case LogFault::BadMagic:
        return "不是按键记录";
    case LogFault::BadVersion:
        return "版本不可读";
    case LogFault::UnknownFlags:
        return "标志未知";
    case LogFault::BadNumber:
        return "数字超出 64 位";
    case LogFault::NotCanonical:
        return "数字的写法不规范";
    case LogFault::TimeBackwards:
        return "时间倒退";
    case LogFault::TimeTooLate:
        return "时间过晚";
    case LogFault::PositionBeyondText:
        return "改动位置超出文本";
    case LogFault::RemovalBeyondText:
        return "删除超出文本";
    case LogFault::EmptyChange:
        return "有不改变文本的改动";
    case LogFault::RefusedRemoves:
        return "拒收的输入删除了文本";
    case LogFault::UnknownKeySource:
        return "按键来源未知";
    case LogFault::BackspacesBeyondPresses:
        return "退格多于按键";
    }
    return "格式有误";
}

std::string oneDecimal(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

void differs(std::string& detail, const char* what, const std::string& recorded,
             const std::string& replayed)
{
    detail +=
        (detail.empty() ? "" : "; ") + std::string(what) + " " + recorded + ", 重算 " + replayed;
}

void unverifiable(BoardRow& row, UncheckedReason reason, std::string detail = {})
{
    row.verdict.kind = VerdictKind::Unverifiable;
    row.verdict.reason = reason;
    row.verdict.detail = std::move(detail);
}

/** The figures of the replayed text against the recorded ones; the line takes the replay's. */
void compare(BoardRow& row, const core::AnsiString& sample, const core::AnsiString& typed,
             std::string detail)
{
    const core::Score score = core::scoreTyping(sample, typed);
    const std::int64_t recordedTyped = row.typed.value_or(core::typedOf(row.score, row.wrong));
    if (row.score != score.points())
        differs(detail, "得分", std::to_string(row.score), std::to_string(score.points()));
    if (row.correct != score.correct)
        differs(detail, "正确", std::to_string(row.correct), std::to_string(score.correct));
    if (row.wrong != score.wrong)
        differs(detail, "错误", std::to_string(row.wrong), std::to_string(score.wrong));
    if (recordedTyped != score.typed)
        differs(detail, "输入", std::to_string(recordedTyped), std::to_string(score.typed));
    const core::CharacterCount characters = core::countCharacters(sample, typed);
    const double accuracy = characters.typed > 0 ? static_cast<double>(characters.correct) /
                                                       static_cast<double>(characters.typed)
                                                 : 0;
    if (row.accuracy && std::fabs(*row.accuracy - accuracy) > kAccuracyTolerance)
        differs(detail, "正确率", oneDecimal(*row.accuracy * 100) + "%",
                oneDecimal(accuracy * 100) + "%");
    // A test broken off counts its speed by the seconds it ran, which the line does not hold.
    const bool fullTime = row.status == "finished" || row.status == "resumed";
    const double speed =
        row.minutes > 0 ? static_cast<double>(characters.correct) / row.minutes : 0;
    if (fullTime && row.speed && std::fabs(*row.speed - speed) > kSpeedTolerance)
        differs(detail, "速度", oneDecimal(*row.speed), oneDecimal(speed));
    if (detail.empty()) {
        row.verdict.kind = VerdictKind::Verified;
        row.verdict.reason = UncheckedReason::NotChecked;
        return;
    }
    row.verdict.kind = VerdictKind::Mismatch;
    row.verdict.detail = std::move(detail);
    row.score = score.points();
    row.correct = score.correct;
    row.wrong = score.wrong;
    row.typed = score.typed;
    if (row.accuracy)
        row.accuracy = accuracy;
    if (fullTime && row.speed)
        row.speed = speed;
}

/**
 * The text the log shows typed within the test: the changes up to its end (and the last tick's
 * delay), without any bytes a resume put back that no key typed. The whole replay goes on
 * beside it, for the flags and for the positions of the changes after.
 */
class TypedWithinTheTest
{
public:
    explicit TypedWithinTheTest(std::int32_t minutes)
        : m_endMs(minutes > 0 ? (std::int64_t{minutes} * 60 + kLogTimeSlackSeconds) * 1000
                              : INT64_MAX)
    {
    }

    /** The change, seen before it is applied to `text` (the whole replay). */
    void see(const core::KeystrokeEdit& edit, const core::AnsiString& text)
    {
        if (!edit.changesText())
            return;
        if (edit.atMs > m_endMs) {
            if (!m_atEnd)
                m_atEnd = keyed(text);
            m_lateMs = edit.atMs;
            return;
        }
        const bool putBack = edit.route == core::EditRoute::Resume;
        if (putBack && (edit.removed > 0 || !edit.added.empty())) {
            m_putBackBytes += static_cast<std::int64_t>(edit.removed + edit.added.size());
            if (m_origin.empty())
                m_origin.assign(text.size(), kKeyed);
        }
        if (!m_origin.empty())
            m_origin.replace(edit.position, edit.removed,
                             std::string(edit.added.size(), putBack ? kPutBack : kKeyed));
    }

    /** What was typed by the end of the test, given the whole replay's text. */
    core::AnsiString typed(const core::AnsiString& text) const
    {
        return m_atEnd ? *m_atEnd : keyed(text);
    }
    /** Whether the whole replay is what was typed within the test (most tests). */
    bool keepsAll() const { return !m_atEnd && m_origin.empty(); }
    std::int64_t putBackBytes() const { return m_putBackBytes; }
    /** Seconds by which the log's last change lies beyond the test's end; 0: none does. */
    std::int64_t lateSeconds() const
    {
        return m_lateMs > m_endMs ? (m_lateMs - m_endMs + kLogTimeSlackSeconds * 1000 + 999) / 1000
                                  : 0;
    }

private:
    static constexpr char kKeyed = 0;
    static constexpr char kPutBack = 1;

    core::AnsiString keyed(const core::AnsiString& text) const
    {
        if (m_origin.empty())
            return text;
        core::AnsiString kept;
        kept.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i)
            if (m_origin[i] == kKeyed)
                kept += text[i];
        return kept;
    }

    std::int64_t m_endMs;
    std::int64_t m_lateMs = 0;
    std::int64_t m_putBackBytes = 0;
    /** Where any text was put back: for each byte of the text, whether a key typed it. */
    std::string m_origin;
    std::optional<core::AnsiString> m_atEnd;
};

/**
 * A 64-bit digest of the log's bytes, never 0 (which stands for no log). Only equal logs are
 * looked for, among a room's: a fast hash does, where SHA-256 took seconds over a board's
 * hundreds of megabytes of logs.
 */
std::uint64_t digestOf(std::string_view log)
{
    const std::uint64_t digest = std::hash<std::string_view>{}(log);
    return digest == 0 ? 1 : digest;
}

/**
 * What a replay grows, kept by each thread from one line to the next. Made anew for every line,
 * the text and the keys' counts were given back to the system at each line's end and their
 * pages faulted in again for the next: on a machine whose page faults are dear (a virtual one),
 * twice the replay itself.
 */
struct ReplayBuffers
{
    core::AnsiString text;
    core::KeyCount keys;
};

/** Beyond this a line's buffers go with it: a thread keeps no 10-hour test's for the next. */
constexpr std::size_t kLargestKeptText = 256 * 1024;

ReplayBuffers& replayBuffers()
{
    thread_local ReplayBuffers buffers;
    return buffers;
}

/**
 * A resume only adds a pause to the test's minutes: a start to finish shorter than them means
 * the journal's time left was raised while the program was down.
 */
void flagShortResume(BoardRow& row)
{
    if (row.verdict.flags.resumes == 0 || row.minutes <= 0)
        return;
    const std::optional<std::time_t> started = secondsOfIsoUtc(row.startedUtc);
    const std::optional<std::time_t> finished = secondsOfIsoUtc(row.finishedUtc);
    if (!started || !finished)
        return;
    const std::int64_t short_ =
        std::int64_t{row.minutes} * 60 - static_cast<std::int64_t>(*finished - *started);
    if (short_ > kResumeClockSlackSeconds)
        row.verdict.flags.resumeShortSeconds =
            static_cast<std::int32_t>(std::min<std::int64_t>(short_, INT32_MAX));
}

} // namespace

void checkLine(BoardRow& row, const SampleLibrary& samples, const VerdictSettings& settings)
{
    // The log and the digest go once the line is checked: 100,000 lines keep neither. Swapped
    // out, not assigned an empty string: a string assigned one keeps its buffer (libstdc++
    // copies a short string into the buffer it has), and every line kept its whole log.
    struct DropAfterwards
    {
        BoardRow& row;
        ~DropAfterwards()
        {
            std::string().swap(row.keystrokeLog);
            std::string().swap(row.sampleSha256);
        }
    } drop{row};
    row.verdict = {};
    if (!row.arrivedUtc.empty()) // a hall's row: its arrival, whether it has a log or not
        flagTimes(row.verdict.flags, 0, 0, {}, row.finishedUtc, row.arrivedUtc);
    if (row.keystrokeLog.empty()) {
        unverifiable(row, row.sourceKind == SourceKind::ResultsFile ? UncheckedReason::ResultsFile
                                                                    : UncheckedReason::NoLog);
        return;
    }
    row.logDigest = digestOf(row.keystrokeLog);
    ReplayBuffers& buffers = replayBuffers();
    const struct GiveBackLarge
    {
        ReplayBuffers& buffers;
        ~GiveBackLarge()
        {
            if (buffers.text.capacity() > kLargestKeptText)
                buffers = {};
        }
    } giveBack{buffers};
    core::AnsiString& text = buffers.text;
    text.clear();
    // The text is never longer than the bytes the log adds: it grows in place.
    text.reserve(row.keystrokeLog.size());
    core::KeyCount& keys = buffers.keys;
    keys.restart();
    FlagWatch watch(settings.speedLimit);
    TypedWithinTheTest within(row.minutes);
    bool cut = false;
    try {
        core::KeystrokeLogReader reader(row.keystrokeLog);
        core::KeystrokeEdit edit;
        while (reader.next(edit)) {
            watch.see(edit, text);
            within.see(edit, text);
            keys.see(edit, text);
            core::applyEdit(text, edit);
        }
        cut = reader.cut();
        // Counted again as the other figures are: the line has what its log gives.
        row.keys = keys.figures(row.minutes, text);
    } catch (const core::KeystrokeLogError& error) {
        unverifiable(row, UncheckedReason::BadLog,
                     std::string(faultText(error.fault())) + ", 在第 " +
                         std::to_string(error.offset()) + " 字节");
        return;
    }
    const std::int32_t arrival = row.verdict.flags.arrivalMinutes;
    row.verdict.flags = watch.flags();
    flagTimes(row.verdict.flags, watch.lastMs(), row.minutes, row.startedUtc, row.finishedUtc,
              row.arrivedUtc);
    row.verdict.flags.arrivalMinutes = arrival;
    flagShortResume(row);
    if (cut)
        return unverifiable(row, UncheckedReason::CutLog);
    if (row.sampleSha256.empty())
        return unverifiable(row, UncheckedReason::NoSample);
    const core::AnsiString* sample = samples.sampleOf(row.sampleSha256);
    // Where the organiser named the samples, a test on any other (a PC's own file, changed
    // there) proves nothing, whatever its figures.
    const bool organisers =
        !settings.organisersSamples || settings.organisersSamples->sampleOf(row.sampleSha256);
    if (!sample)
        return unverifiable(
            row, organisers ? UncheckedReason::UnknownSample : UncheckedReason::NotOrganisersSample,
            row.sampleSha256.substr(0, 12));
    // A log that runs past the test (its minutes lowered in the history, or keys typed after
    // the end) is not what was recorded: its figures are what was typed by the end.
    std::string detail;
    if (const std::int64_t late = within.lateSeconds(); late > 0)
        detail = "按键记录比测试时间 (" + std::to_string(row.minutes) + " 分钟) 长 " +
                 std::to_string(late) + " 秒, 只计到测试结束";
    if (within.putBackBytes() > 0)
        detail += (detail.empty() ? "" : "; ") + std::string("续测时放回的文本有 ") +
                  std::to_string(within.putBackBytes()) + " 字节不是按键所打";
    if (within.keepsAll())
        compare(row, *sample, text, std::move(detail));
    else
        compare(row, *sample, within.typed(text), std::move(detail));
    if (!organisers && row.verdict.kind == VerdictKind::Verified)
        unverifiable(row, UncheckedReason::NotOrganisersSample);
}

std::string verdictText(const LineVerdict& verdict)
{
    switch (verdict.kind) {
    case VerdictKind::Verified:
        return "已核对";
    case VerdictKind::Mismatch:
        return "与记录不符: " + verdict.detail;
    case VerdictKind::Unverifiable:
        break;
    }
    switch (verdict.reason) {
    case UncheckedReason::NotChecked:
        return "无法核对: 未经核对";
    case UncheckedReason::ResultsFile:
        return "无法核对: 成绩文件 (Note.ini) 没有按键记录";
    case UncheckedReason::NoLog:
        return "无法核对: 没有按键记录 (旧版本的记录, 或手工添加)";
    case UncheckedReason::NoSample:
        return "无法核对: 测试没有使用范文文件";
    case UncheckedReason::UnknownSample:
        return "无法核对: 没有找到这篇范文 (SHA-256 " + verdict.detail + "...)";
    case UncheckedReason::BadLog:
        return "无法核对: 按键记录无法读取 (" + verdict.detail + ")";
    case UncheckedReason::CutLog:
        return "无法核对: 按键记录在长度上限处截断";
    case UncheckedReason::NotOrganisersSample:
        return "无法核对: 范文不是组织者给的";
    }
    return "无法核对";
}

} // namespace quarvel::board

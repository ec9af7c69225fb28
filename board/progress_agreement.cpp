// Both logs are read side by side, change by change: a byte prefix would not do, since the
// header's flags of a log cut at its bound differ while its changes agree.
#include "progress_agreement.h"

#include "live_witness.h"

#include "core/keystroke_log_reader.h"
#include "core/live_scoring.h"

namespace quarvel::board {
namespace {

bool sameEdit(const core::KeystrokeEdit& a, const core::KeystrokeEdit& b)
{
    return a.atMs == b.atMs && a.position == b.position && a.removed == b.removed &&
           a.added == b.added && a.route == b.route;
}

} // namespace

ProgressAgreement agreementOf(std::string_view finalLog, const SeatReport& streamed,
                              const core::AnsiString* sample)
{
    core::AnsiString text;
    try {
        if (!streamed.keystrokeLog.empty()) {
            if (finalLog.empty())
                return ProgressAgreement::LogDiffers;
            core::KeystrokeLogReader sent(streamed.keystrokeLog);
            core::KeystrokeLogReader kept(finalLog);
            core::KeystrokeEdit early;
            core::KeystrokeEdit late;
            while (sent.next(early)) {
                if (!kept.next(late) || !sameEdit(early, late))
                    return ProgressAgreement::LogDiffers;
                core::applyEdit(text, early);
            }
        }
    } catch (const core::KeystrokeLogError&) {
        return ProgressAgreement::LogDiffers;
    }
    const auto typed = static_cast<std::int64_t>(text.size());
    if (streamed.typedBytes != typed || streamed.correctBytes + streamed.wrongBytes != typed)
        return ProgressAgreement::CountsDiffer;
    if (sample) {
        const core::Score score = core::scoreTyping(*sample, text);
        if (score.correct != streamed.correctBytes || score.wrong != streamed.wrongBytes)
            return ProgressAgreement::CountsDiffer;
    }
    return ProgressAgreement::Agrees;
}

void checkRoundLine(BoardRow& row, const SampleLibrary& samples, const VerdictSettings& settings,
                    const SeatReport* streamed)
{
    // Worked out before the check, which drops the log and the digest once it is done.
    ProgressAgreement agreement = ProgressAgreement::NotChecked;
    if (streamed && !row.roundId.empty())
        agreement =
            agreementOf(row.keystrokeLog, *streamed,
                        row.sampleSha256.empty() ? nullptr : samples.sampleOf(row.sampleSha256));
    const LiveWitness witness = liveWitnessOf(row);
    checkLine(row, samples, settings);
    row.verdict.flags.progress = agreement;
    row.verdict.flags.witness = witness;
}

} // namespace quarvel::board

#include "typist_fixture.h"

#include "core/character_count.h"
#include "core/keystroke_log.h"
#include "core/live_scoring.h"
#include "core/sha256.h"
#include "core/text_file.h"
#include "core/typed_change.h"

namespace quarvel::testing {

std::string poemSampleFile()
{
    return core::ansiFromUtf8("春眠不觉晓处处闻啼鸟夜来风雨声");
}

std::string logThrough(const std::vector<BoxText>& texts)
{
    core::KeystrokeLog log;
    core::AnsiString before;
    for (const BoxText& text : texts) {
        const core::AnsiString after = core::ansiFromUtf8(text.utf8);
        log.record(text.atMs, core::changeBetween(before, after));
        before = after;
    }
    return log.bytes();
}

core::FinishedTest poemTest(const std::string& name, const std::vector<BoxText>& texts,
                            std::int32_t minutes)
{
    const core::AnsiString sample = core::textFromFileBytes(poemSampleFile()).text;
    const core::AnsiString typed =
        texts.empty() ? core::AnsiString() : core::ansiFromUtf8(texts.back().utf8);
    const core::Score score = core::scoreTyping(sample, typed);
    const core::CharacterCount characters = core::countCharacters(sample, typed);
    core::FinishedTest test;
    test.id = name + "-test";
    test.name = name;
    test.startedUtc = "2026-12-16T09:00:00.000Z";
    test.finishedUtc = "2026-12-16T09:0" + std::to_string(minutes) + ":00.000Z";
    test.minutes = minutes;
    test.sampleDigit = 3;
    test.sampleSha256 = core::sha256Hex(poemSampleFile());
    test.typedBytes = score.typed;
    test.correctBytes = score.correct;
    test.wrongBytes = score.wrong;
    test.score = score.points();
    test.charsTyped = characters.typed;
    test.charsCorrect = characters.correct;
    test.speed = static_cast<double>(characters.correct) / minutes;
    test.accuracy = characters.typed > 0 ? static_cast<double>(characters.correct) /
                                               static_cast<double>(characters.typed)
                                         : 0;
    test.host = "pc";
    test.keystrokeLog = logThrough(texts);
    return test;
}

} // namespace quarvel::testing

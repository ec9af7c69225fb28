// The intervals are random around an even pace that ends the test a little early: a log that
// ran past its minutes would be checked as late typing, which no benchmark means to measure.
#include "typed_test.h"

#include "core/ansi_text.h"
#include "core/character_count.h"
#include "core/keystroke_log.h"
#include "core/text_file.h"

#include <random>

namespace quarvel::bench {

TypedTest typedTest(int characters, int minutes, unsigned seed)
{
    TypedTest test;
    for (int i = 0; i < characters + 200; ++i)
        test.sampleFile += i % 2 ? std::string("a") : core::ansiFromUtf8("字");
    const std::string sample = core::textFromFileBytes(test.sampleFile).text;
    const std::int64_t pace = std::int64_t{minutes} * 60'000 * 9 / 10 / characters;
    std::mt19937 random(seed);
    core::KeystrokeLog log;
    std::string typed;
    std::int64_t at = 0;
    for (int i = 0; i < characters; ++i) {
        at += pace / 2 + static_cast<std::int64_t>(random() % static_cast<unsigned>(pace));
        std::string after = typed + sample.substr(typed.size(), i % 2 ? 1 : 2);
        if (i % 50 == 49) {
            log.record(at, core::changeBetween(typed, typed + "x"));
            log.record(at += pace / 2, core::changeBetween(typed + "x", typed));
        }
        log.record(at, core::changeBetween(typed, after));
        typed = std::move(after);
    }
    test.log = log.bytes();
    test.score = core::scoreTyping(sample, typed);
    const core::CharacterCount count = core::countCharacters(sample, typed);
    test.charactersTyped = count.typed;
    test.charactersCorrect = count.correct;
    return test;
}

} // namespace quarvel::bench

// The keystroke log: its encoding read back field by field, random edits replayed to the text,
// and the reader refusing every kind of malformed log.
#include "core/ansi_text.h"
#include "core/keystroke_log.h"
#include "core/keystroke_log_reader.h"
#include "core/typed_change.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace quarvel::core;

namespace {

AnsiString A(const char* utf8)
{
    return ansiFromUtf8(utf8);
}

struct Timed
{
    std::int64_t atMs;
    TypedChange change;
};

std::vector<KeystrokeEdit> readAll(std::string_view log)
{
    KeystrokeLogReader reader(log);
    std::vector<KeystrokeEdit> edits;
    KeystrokeEdit edit;
    while (reader.next(edit))
        edits.push_back(edit);
    return edits;
}

/** The log written anew from what was read of it. */
std::string reencoded(std::string_view log)
{
    KeystrokeLog again;
    for (const KeystrokeEdit& edit : readAll(log))
        again.record(edit.atMs, {edit.position, edit.removed, AnsiString(edit.added), edit.route,
                                 edit.payment});
    return again.bytes();
}

TEST(KeystrokeLog, EveryFieldReadsBackAsWritten)
{
    const std::string long15(15, 'x');
    const std::string long200(200, 'y');
    const std::vector<Timed> changes = {
        {0, {0, 0, "a", EditRoute::Key}},     // at the start, at the cursor
        {0, {1, 0, A("中"), EditRoute::Key}}, // the same millisecond
        {150, {3, 0, A("文字打字"), EditRoute::InputMethodCommit}},
        {9000, {0, 1, "", EditRoute::Key}},     // a deletion at the start
        {9001, {2, 3, long15, EditRoute::Key}}, // the length escape's first
        {70'000, {17, 0, long200, EditRoute::InputMethodCommit}},
        {70'000, {5, 0, "refused text", EditRoute::RefusedCommit}},
        {3'600'000, {5, 0, "", EditRoute::Resume}}, // a resume that changes nothing
        {36'000'000, {0, 100, "Z", EditRoute::Resume}},
    };
    KeystrokeLog log;
    AnsiString text;
    for (const Timed& t : changes) {
        log.record(t.atMs, t.change);
        if (t.change.route != EditRoute::RefusedCommit)
            text.replace(t.change.position, t.change.removed, t.change.added);
        EXPECT_EQ(log.textSize(), text.size());
    }
    const std::vector<KeystrokeEdit> read = readAll(log.bytes());
    ASSERT_EQ(read.size(), changes.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].atMs, changes[i].atMs);
        EXPECT_EQ(read[i].position, changes[i].change.position);
        EXPECT_EQ(read[i].removed, changes[i].change.removed);
        EXPECT_EQ(read[i].added, changes[i].change.added);
        EXPECT_EQ(read[i].route, changes[i].change.route);
    }
    EXPECT_EQ(replayKeystrokeLog(log.bytes()), text);
    EXPECT_EQ(reencoded(log.bytes()), log.bytes()) << "one log, one form";
    EXPECT_FALSE(log.cut());
}

TEST(KeystrokeLog, ChangesThatDoNotFitAreFittedToTheText)
{
    KeystrokeLog log;
    log.record(100, {0, 0, "abc", EditRoute::Key});
    log.record(50, {9, 7, "d", EditRoute::Key}); // before the last time, past the end
    log.record(60, {1, 0, "", EditRoute::Key});  // nothing at all
    const std::vector<KeystrokeEdit> read = readAll(log.bytes());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].atMs, 100);
    EXPECT_EQ(read[1].position, 3u);
    EXPECT_EQ(read[1].removed, 0u);
    EXPECT_EQ(replayKeystrokeLog(log.bytes()), "abcd");
}

TEST(KeystrokeLog, ARefusedCommitIsShownButChangesNothing)
{
    KeystrokeLog log;
    log.record(10, {0, 0, "ab", EditRoute::Key});
    log.record(20, {1, 5, std::string(5000, 'p'), EditRoute::RefusedCommit});
    log.record(30, {2, 0, "c", EditRoute::Key});
    const std::vector<KeystrokeEdit> read = readAll(log.bytes());
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].route, EditRoute::RefusedCommit);
    EXPECT_EQ(read[1].position, 1u);
    EXPECT_EQ(read[1].removed, 0u) << "a refused commit replaces nothing";
    EXPECT_EQ(read[1].added.size(), kRefusedCommitBytesKept);
    EXPECT_EQ(replayKeystrokeLog(log.bytes()), "abc");
    EXPECT_EQ(replayKeystrokeLog(log.bytes(), 2), "ab");
}

/** A model typing box: what a typist, an input method and the box's own undo do to its text. */
class ModelBox
{
public:
    explicit ModelBox(unsigned seed) : m_random(seed) {}

    /** One random edit; returns the change it made, by its route. */
    TypedChange edit()
    {
        static const AnsiString pieces[] = {"a",     "Z",     " ",     "\r\n",  A("中"),
                                            A("文"), A("啊"), A("阿"), A("，"), "\x81\x30\x81\x30"};
        const auto piece = [&] { return pieces[pick(std::size(pieces))]; };
        const AnsiString before = text;
        TypedChange change;
        switch (pick(10)) {
        case 0:
        case 1:
        case 2: // a key at the end
            text += piece();
            break;
        case 3: { // an input method commits a phrase at the caret
            AnsiString phrase;
            for (std::size_t n = 1 + pick(8); n > 0; --n)
                phrase += piece();
            text.insert(pick(text.size() + 1), phrase);
            snapshots.push_back(text);
            change = changeBetween(before, text);
            change.route = EditRoute::InputMethodCommit;
            return change;
        }
        case 4: // Backspace at the end, or Delete in the middle
            if (!text.empty()) {
                const std::size_t at = pick(text.size());
                text.erase(at, 1 + pick(std::min<std::size_t>(3, text.size() - at)));
            }
            break;
        case 5: { // a selection replaced by what is typed over it
            const std::size_t at = pick(text.size() + 1);
            text.replace(at, pick(text.size() - at + 1), piece());
            break;
        }
        case 6: // undo or redo: an earlier text restored
            if (!snapshots.empty())
                text = snapshots[pick(snapshots.size())];
            break;
        case 7: // a commit too long to be typing, kept out of the box
            return {pick(text.size() + 1), 0, std::string(100 + pick(2000), 'r'),
                    EditRoute::RefusedCommit};
        case 8: // a key in the middle
            text.insert(pick(text.size() + 1), piece());
            break;
        default: // select all and type
            if (pick(20) == 0)
                text = piece();
            break;
        }
        if (pick(4) == 0)
            snapshots.push_back(text);
        return changeBetween(before, text);
    }

    std::size_t pick(std::size_t n)
    {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random);
    }

    AnsiString text;
    std::vector<AnsiString> snapshots;

private:
    std::mt19937 m_random;
};

TEST(KeystrokeLog, RandomEditsReplayToTheBoxTextAtEveryPoint)
{
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        ModelBox box(seed);
        KeystrokeLog log;
        std::vector<AnsiString> texts{""}; // the text after each change kept
        std::int64_t now = 0;
        for (int step = 0; step < 400; ++step) {
            now += static_cast<std::int64_t>(box.pick(900));
            const std::size_t before = log.bytes().size();
            log.record(now, box.edit());
            if (log.bytes().size() != before)
                texts.push_back(box.text);
            ASSERT_EQ(log.textSize(), box.text.size());
        }
        ASSERT_EQ(replayKeystrokeLog(log.bytes()), box.text);
        for (std::size_t n = 0; n < texts.size(); n += 1 + box.pick(40))
            ASSERT_EQ(replayKeystrokeLog(log.bytes(), n), texts[n]) << "after " << n;
        EXPECT_EQ(reencoded(log.bytes()), log.bytes());
        // Taken up again, it goes on as if it had never stopped.
        KeystrokeLog continued = KeystrokeLog::continuing(log.bytes());
        log.record(now + 5, {box.text.size(), 0, "end", EditRoute::Key});
        continued.record(now + 5, {box.text.size(), 0, "end", EditRoute::Key});
        EXPECT_EQ(continued.bytes(), log.bytes());
    }
}

TEST(KeystrokeLog, TenHoursAtThreeHundredCharactersAMinuteFitTheBound)
{
    // Chinese typed a character at a time, 200 ms apart, a Backspace after every tenth and the
    // character typed again: the largest log such a test makes.
    KeystrokeLog log;
    const AnsiString character = A("字");
    std::int64_t now = 0;
    std::size_t at = 0;
    for (int typed = 0; typed < 10 * 60 * 300; ++typed) {
        now += 200;
        log.record(now, {at, 0, character, EditRoute::Key});
        at += 2;
        if (typed % 10 == 9) {
            log.record(now + 150, {at - 2, 2, "", EditRoute::Key});
            log.record(now + 190, {at - 2, 0, character, EditRoute::Key});
        }
    }
    EXPECT_FALSE(log.cut());
    EXPECT_LT(log.bytes().size(), std::size_t{1'100'000}) << "the figure kept in the docs";
    EXPECT_LE(log.bytes().size(), kLongestKeystrokeLog / 3);
    EXPECT_EQ(replayKeystrokeLog(log.bytes()).size(), 10u * 60 * 300 * 2);
}

TEST(KeystrokeLog, PastTheBoundTheLogIsCutAndSaysSo)
{
    KeystrokeLog log;
    const std::string block(60'000, 'k');
    std::int64_t now = 0;
    while (!log.cut())
        log.record(now += 10, {log.textSize(), 0, block, EditRoute::Key});
    EXPECT_LE(log.bytes().size(), kLongestKeystrokeLog);
    const std::size_t size = log.bytes().size();
    log.record(now += 10, {0, 0, "x", EditRoute::Key});
    EXPECT_EQ(log.bytes().size(), size) << "nothing after the cut";
    KeystrokeLogReader reader(log.bytes());
    EXPECT_TRUE(reader.cut());
    EXPECT_EQ(replayKeystrokeLog(log.bytes()).size(), log.textSize());
}

/** Header and records written by hand, so that each malformed field can be set alone. */
std::string logOf(std::initializer_list<unsigned> bytes, char version = '\x01')
{
    std::string log = std::string("QKLG") + version;
    log.push_back('\0');
    for (const unsigned byte : bytes)
        log.push_back(static_cast<char>(byte));
    return log;
}

TEST(KeystrokeLogReader, RefusesMalformedLogs)
{
    // Tags: route in bits 0-1, 0x04 a position follows, 0x08 a removed count, added length << 4.
    KeystrokeLog valid;
    valid.record(120, {0, 0, A("中文"), EditRoute::Key});
    valid.record(300, {2, 2, "x", EditRoute::Key});
    std::string overBound = logOf({});
    overBound.resize(kLongestKeystrokeLog + 1, '\0');
    struct Case
    {
        const char* name;
        std::string log;
        LogFault fault;
    };
    const Case cases[] = {
        {"robustness: nothing at all", "", LogFault::Truncated},
        {"robustness: the header cut", "QKLG\x01", LogFault::Truncated},
        {"robustness: the added bytes cut", valid.bytes().substr(0, valid.bytes().size() - 1),
         LogFault::Truncated},
        {"robustness: a time cut", logOf({0x10, 0x80}), LogFault::Truncated},
        {"robustness: a record's tag alone", logOf({0x10}), LogFault::Truncated},
        {"robustness: bad magic", "QKLX\x01" + std::string(1, '\0'), LogFault::BadMagic},
        {"robustness: another file altogether", "SQLite format 3", LogFault::BadMagic},
        {"robustness: bad version", "QKLG\x03" + std::string(1, '\0'), LogFault::BadVersion},
        {"robustness: unknown flags", "QKLG\x01\x02", LogFault::UnknownFlags},
        {"robustness: position beyond the text", logOf({0x14, 0x00, 0x02, 'a'}),
         LogFault::PositionBeyondText},
        {"robustness: position before the start", logOf({0x14, 0x00, 0x01, 'a'}),
         LogFault::PositionBeyondText},
        {"robustness: position at the far end of 64 bits",
         logOf({0x14, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 'a'}),
         LogFault::PositionBeyondText},
        {"robustness: removal beyond the text", logOf({0x18, 0x00, 0x01, 'a'}),
         LogFault::RemovalBeyondText},
        {"robustness: removal past the end of text there is",
         logOf({0x20, 0x00, 'a', 'b', 0x0C, 0x00, 0x03, 0x03}), LogFault::RemovalBeyondText},
        {"robustness: time going backwards", logOf({0x10, 0x0A, 'a', 0x10, 0x01, 'b'}),
         LogFault::TimeBackwards},
        {"robustness: time beyond any test",
         logOf({0x10, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 'a'}), LogFault::TimeTooLate},
        {"robustness: over the size bound", overBound, LogFault::OverBound},
        {"robustness: a number beyond 64 bits",
         logOf({0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}),
         LogFault::BadNumber},
        {"robustness: a number longer than ten bytes",
         logOf({0x10, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 'a'}),
         LogFault::BadNumber},
        {"robustness: an overlong number", logOf({0x10, 0x80, 0x00, 'a'}), LogFault::NotCanonical},
        {"robustness: a position that does not move", logOf({0x14, 0x00, 0x00, 'a'}),
         LogFault::NotCanonical},
        {"robustness: a removed count of zero", logOf({0x18, 0x00, 0x00, 'a'}),
         LogFault::NotCanonical},
        {"robustness: a short length written long", logOf({0xF0, 0x00, 0x01, 'a'}),
         LogFault::NotCanonical},
        {"robustness: a key that changes nothing", logOf({0x00, 0x00}), LogFault::EmptyChange},
        {"robustness: a refused commit of nothing", logOf({0x03, 0x00}), LogFault::EmptyChange},
        {"robustness: a refused commit that removes",
         logOf({0x10, 0x00, 'a', 0x1F, 0x00, 0x01, 0x01, 'b'}), LogFault::RefusedRemoves},
        // Version 2: added length in bits 4-6, 0x80 a payment follows (source | presses << 3 |
        // backspaces << 6).
        {"robustness: a payment cut", logOf({0x90, 0x00}, '\x02'), LogFault::Truncated},
        {"robustness: a key source unknown", logOf({0x90, 0x00, 0x07, 'a'}, '\x02'),
         LogFault::UnknownKeySource},
        {"robustness: more Backspace presses than presses", logOf({0x90, 0x00, 0x40, 'a'}, '\x02'),
         LogFault::BackspacesBeyondPresses},
        {"robustness: a payment as the one before, written again",
         logOf({0x90, 0x00, 0x08, 'a'}, '\x02'), LogFault::NotCanonical},
        {"robustness: presses written long", logOf({0x90, 0x00, 0x38, 0x06, 'a'}, '\x02'),
         LogFault::NotCanonical},
        {"robustness: Backspace presses written long",
         logOf({0x90, 0x00, 0xF8, 0x07, 0x02, 'a'}, '\x02'), LogFault::NotCanonical},
        {"robustness: a version 2 length written long", logOf({0xF0, 0x00, 0x06, 'a'}, '\x02'),
         LogFault::NotCanonical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            replayKeystrokeLog(c.log);
            ADD_FAILURE() << "read as a log";
        } catch (const KeystrokeLogError& error) {
            EXPECT_EQ(error.fault(), c.fault) << error.what();
            EXPECT_LE(error.offset(), std::max(c.log.size(), kLongestKeystrokeLog));
        }
        EXPECT_THROW(KeystrokeLog::continuing(c.log), KeystrokeLogError);
    }
    // And the near-copies that are logs.
    EXPECT_EQ(replayKeystrokeLog(valid.bytes()), A("中x"));
    EXPECT_EQ(replayKeystrokeLog(logOf({})), "");
    EXPECT_EQ(replayKeystrokeLog(logOf({0x02, 0x00})), "") << "a resume may change nothing";
    EXPECT_EQ(replayKeystrokeLog(logOf({0x10, 0x0A, 'a', 0x10, 0x00, 'b'})), "ab");
    EXPECT_EQ(replayKeystrokeLog(logOf({0x20, 0x00, 'a', 'b', 0x0C, 0x00, 0x03, 0x02})), "")
        << "a removal to the text's very end";
    EXPECT_EQ(replayKeystrokeLog(logOf({0x90, 0x00, 0x11, 'a'}, '\x02')), "a")
        << "XTEST's key, two keyboard presses";
}

TEST(KeystrokeLog, EachChangeKeepsWhatPaidForIt)
{
    const std::vector<Timed> changes = {
        {10, {0, 0, "a", EditRoute::Key, {KeySource::Keyboard, 1, 0}}}, // as the first is taken
        {20, {1, 0, "b", EditRoute::Key, {KeySource::Keyboard, 1, 0}}},
        {30, {1, 1, "", EditRoute::Key, {KeySource::Keyboard, 1, 1}}},
        {40, {1, 0, A("你好"), EditRoute::InputMethodCommit, {KeySource::Keyboard, 6, 0}}},
        {50,
         {5,
          0,
          A("中华人民共和国"),
          EditRoute::InputMethodCommit,
          {KeySource::Keyboard, 300, 200}}}, // both counts past their bits
        {60, {19, 0, "xyz", EditRoute::Key, {KeySource::Xtest, 0, 0}}},
        {70, {22, 0, std::string(40, 'c'), EditRoute::RefusedCommit, {KeySource::TooFewKeys, 3}}},
        {80, {22, 0, "s", EditRoute::RefusedCommit, {KeySource::Synthetic, 0, 0}}},
        {90, {22, 0, "n", EditRoute::Key, {KeySource::NoKey, 7, 3}}},
        {100, {23, 0, "w", EditRoute::Key, {KeySource::Unconfirmed, 0, 0}}},
        {110, {24, 0, "", EditRoute::Resume, {}}},
    };
    KeystrokeLog log;
    for (const Timed& t : changes)
        log.record(t.atMs, t.change);
    EXPECT_EQ(log.bytes().substr(0, 6), std::string("QKLG\x02") + '\0');
    const std::vector<KeystrokeEdit> read = readAll(log.bytes());
    ASSERT_EQ(read.size(), changes.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].payment, changes[i].change.payment);
        EXPECT_EQ(read[i].added, changes[i].change.added);
        EXPECT_EQ(read[i].route, changes[i].change.route);
    }
    EXPECT_EQ(reencoded(log.bytes()), log.bytes()) << "one log, one form";
    // A key paid as the one before costs the log no more than it did before payments.
    KeystrokeLog typed;
    typed.record(0, changes[0].change);
    const std::size_t one = typed.bytes().size();
    typed.record(5, changes[1].change);
    EXPECT_EQ(typed.bytes().size() - one, 3u) << "tag, time, character";
    // Taken up again, it goes on as if it had never stopped.
    KeystrokeLog continued = KeystrokeLog::continuing(log.bytes());
    const TypedChange next{24, 0, "z", EditRoute::Key, {KeySource::Keyboard, 1, 0}};
    log.record(200, next);
    continued.record(200, next);
    EXPECT_EQ(continued.bytes(), log.bytes());
}

TEST(KeystrokeLog, ALogWrittenBeforePaymentsReadsAsBefore)
{
    // Version 1: the added length in bits 4-7, 14 of them in the tag alone; no payments.
    const std::string old = logOf({0xE0, 0x0A, 'a', 'b', 'c', 'd',  'e',  'f', 'g',  'h',  'i',
                                   'j',  'k',  'l', 'm', 'n', 0x11, 0x0A, 'o', 0x13, 0x0A, 'q'});
    const std::vector<KeystrokeEdit> read = readAll(old);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].added, "abcdefghijklmn");
    EXPECT_EQ(read[1].route, EditRoute::InputMethodCommit);
    EXPECT_EQ(read[2].route, EditRoute::RefusedCommit);
    for (const KeystrokeEdit& edit : read)
        EXPECT_EQ(edit.payment, KeyPayment{}) << "nothing recorded of the keys";
    EXPECT_EQ(replayKeystrokeLog(old), "abcdefghijklmno");
    // Taken up again, it goes on in its own version: the reader reads it whole as before.
    KeystrokeLog continued = KeystrokeLog::continuing(old);
    continued.record(100, {15, 0, "p", EditRoute::Key, {KeySource::Xtest, 0, 0}});
    EXPECT_EQ(continued.bytes(), old + std::string("\x10\xAA\x01p"));
    EXPECT_EQ(replayKeystrokeLog(continued.bytes()), "abcdefghijklmnop");
}

} // namespace

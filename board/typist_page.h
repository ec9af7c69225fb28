// A typist's own page (成绩单): the figures of their test, and what its log shows of it.
#pragma once

#include "board_row.h"

#include "core/ansi_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::board {

/** A character of the sample the typist got wrong, and how often. */
struct MissedCharacter
{
    std::string character; ///< UTF-8, as the sample has it
    std::int64_t times = 0;

    bool operator==(const MissedCharacter&) const = default;
};

/** At most this many missed characters go on a page: the ones to practise, not a list. */
inline constexpr std::size_t kMissedCharactersShown = 10;

/** What a typist's page says, every text UTF-8. */
struct TypistPage
{
    std::string name;
    std::string date;   ///< the local date of the test, "YYYY-MM-DD"; empty where none
    std::string sample; ///< "范文 N" and the sample's first words, where known
    std::int32_t minutes = 0;
    std::optional<double> speed; ///< correct characters a minute
    std::int64_t correct = 0;
    std::int64_t wrong = 0;
    std::optional<double> accuracy; ///< 0 to 1
    std::string verdict;            ///< as the board shows it (verdictText)
    core::KeyFigures keys;          ///< as the board counted them from the log
    int place = 0;                  ///< in the ranking the pages were taken from; 0: none
    /**
     * Characters gained in each minute of the test, from the log's replay: correct ones where
     * the sample is known, else every one typed. Empty without a log that reads.
     */
    std::vector<double> speedEachMinute;
    /** The sample's characters typed wrong most often, most first; empty without both. */
    std::vector<MissedCharacter> mostMissed;
};

/**
 * The page of a checked line (checkLine), its log and its sample given beside it, since the
 * check drops them: the line's figures as the board ranks it, and the log replayed for the
 * minutes and the missed characters. A log that does not read leaves those empty.
 */
TypistPage typistPageOf(const BoardRow& line, std::string_view keystrokeLog,
                        const core::AnsiString* sample);

} // namespace quarvel::board

// The pages of a whole class at once: each typist's ranked test read with its log.
#pragma once

#include "board_row.h"
#include "ranking.h"
#include "sample_library.h"
#include "typist_page.h"
#include "verdict.h"

#include <string>
#include <vector>

namespace quarvel::board {

/** The pages, in the ranking's order, and what the sources said as they were read. */
struct TypistPages
{
    std::vector<TypistPage> pages;
    BoardData read; ///< its rows empty: errors, notes and unreadable lines as a board has them
};

/**
 * Reads the sources as the board does (each line checked against `samples` and those beside
 * a history), keeping each test's log and sample beside its checked line until its page is
 * made: one page per line of the ranking, placed as the ranking places it.
 */
TypistPages readTypistPages(const std::vector<std::string>& sources, const SampleLibrary& samples,
                            const VerdictSettings& settings, RankBy by);

/**
 * The same with a contest hall's lines beside the sources (a round's results, each with its
 * log): each checked against `samples`, which hold the rounds' texts, and paged with the rest.
 */
TypistPages readTypistPages(const std::vector<std::string>& sources, const SampleLibrary& samples,
                            const VerdictSettings& settings, RankBy by,
                            std::vector<BoardRow> hallLines);

} // namespace quarvel::board

// A small made-up test, typed key by key onto a short sample, for the typists' pages.
#pragma once

#include "core/ansi_text.h"
#include "core/finished_test.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel::testing {

/** The sample file's bytes, code page 936 (Text3.txt). */
std::string poemSampleFile();

/** The box's whole text after a change, at a time. */
struct BoxText
{
    std::int64_t atMs;
    std::string utf8;
};

/** The log of the box going through these texts, each change from the one before. */
std::string logThrough(const std::vector<BoxText>& texts);

/**
 * The history's test of `name` for the box's texts on the poem, its figures those the typing
 * program's own scoring gives the last text.
 */
core::FinishedTest poemTest(const std::string& name, const std::vector<BoxText>& texts,
                            std::int32_t minutes);

} // namespace quarvel::testing

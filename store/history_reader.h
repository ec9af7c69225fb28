// Reading a history as it is, never migrating or writing it: for the board and for start-up.
#pragma once

#include "core/finished_test.h"
#include "core/running_test.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::store {

/** How much of each test a read takes. */
enum class HistoryDetail
{
    Full,
    /** What a results board shows: no curve (most of a file's bytes), digest or host. */
    Summary,
    /**
     * What a results board shows and checks: every field but the curve and the host, so that
     * the sample's digest and the keystroke log come with the figures they verify.
     */
    Checked
};

/** Every test of a history file, oldest first; throws core::Exception when it cannot read. */
std::vector<core::FinishedTest> readHistory(const std::string& path,
                                            HistoryDetail detail = HistoryDetail::Full);

/**
 * The same, one test at a time, for a reader that keeps them in a form of its own: `expect`
 * first hears how many tests follow, then `take` gets each, oldest first.
 */
void forEachTest(const std::string& path, HistoryDetail detail,
                 const std::function<void(std::size_t count)>& expect,
                 const std::function<void(core::FinishedTest&& test)>& take);

/** The ten-second curve of one test; empty when the file has no such test. */
std::vector<std::int64_t> curveOf(const std::string& path, const std::string& id);

/**
 * The latest running test of the file that never ended and that `claim` takes (every one
 * when no claim is given); none where there is no file.
 */
std::optional<core::RunningTest>
unfinishedTest(const std::string& path,
               const std::function<bool(const std::string& id)>& claim = {});

} // namespace quarvel::store

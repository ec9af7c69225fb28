// Several programs storing records into one results file at once: the file they start from and
// what it must hold after, the same on every system; how each system starts them is its own.
#pragma once

#include "core/ansi_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel::testing {

/** A results file large enough that a read-modify-write takes a while. */
inline std::string crowdedResults()
{
    std::string base = "[" + core::ansiFromUtf8("成绩记录") + "]\r\n";
    for (int n = 0; n < 20000; ++n)
        base += "OLD" + std::to_string(n) + "=1;1;0;1\r\n";
    return base;
}

/** The entry the writer child stores for its `n`th name, with `prefix` before the number. */
inline std::string writerEntry(const std::string& prefix, int n)
{
    return prefix + std::to_string(n) + "=" + std::to_string(n) + ";1;0;1\r\n";
}

/**
 * That `content` is `base`, whole and in place, followed by each entry of writers "W0N" to
 * "W<writers-1>N" with `names` names each, every one once, and nothing else.
 */
inline void expectEveryEntryOnce(const std::string& content, const std::string& base, int writers,
                                 int names)
{
    ASSERT_TRUE(content.starts_with(base)) << "the old entries are whole and in place";
    std::size_t added = 0;
    for (int w = 0; w < writers; ++w)
        for (int n = 0; n < names; ++n) {
            const std::string entry = writerEntry("W" + std::to_string(w) + "N", n);
            const std::size_t at = content.find("\r\n" + entry);
            ASSERT_NE(at, std::string::npos) << entry;
            EXPECT_EQ(content.find("\r\n" + entry, at + 1), std::string::npos)
                << "twice: " << entry;
            added += entry.size();
        }
    EXPECT_EQ(content.size(), base.size() + added);
}

} // namespace quarvel::testing

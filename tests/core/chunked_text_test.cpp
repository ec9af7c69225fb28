// The replay's chunked text gives what a plain string gives, across its chunks' edges.
#include "core/chunked_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using quarvel::core::ChunkedText;

namespace {

/** Random changes of every size, from a byte to several chunks, checked after each. */
void replayAgainstAString(std::uint32_t seed, std::size_t changes, std::size_t longest)
{
    std::mt19937 random(seed);
    ChunkedText chunked;
    std::string plain;
    for (std::size_t n = 0; n < changes; ++n) {
        const std::size_t position = plain.empty() ? 0 : random() % (plain.size() + 1);
        const std::size_t removed =
            position == plain.size() ? 0
                                     : random() % (std::min(longest, plain.size() - position) + 1);
        std::string added(random() % (longest + 1), '\0');
        for (char& byte : added)
            byte = static_cast<char>('a' + random() % 26);
        // Growing more than it shrinks, so that the text spans many chunks.
        if (random() % 3 == 0)
            added.clear();
        chunked.replace(position, removed, added);
        plain.replace(position, removed, added);
        ASSERT_EQ(chunked.size(), plain.size()) << "change " << n;
    }
    EXPECT_EQ(chunked.text(), plain);
}

} // namespace

TEST(ChunkedText, GivesWhatAPlainStringGives)
{
    struct Case
    {
        const char* name;
        std::uint32_t seed;
        std::size_t changes;
        std::size_t longest;
    };
    const Case cases[] = {
        {"nominal: key by key", 1, 20000, 3},
        {"nominal: phrases", 2, 5000, 40},
        {"edges: changes across several chunks at once", 3, 400, 40000},
        {"edges: whole chunks removed and put back", 4, 2000, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replayAgainstAString(c.seed, c.changes, c.longest);
    }
}

TEST(ChunkedText, EmptiedAndFilledAgain)
{
    ChunkedText text;
    text.replace(0, 0, std::string(50000, 'x'));
    text.replace(0, 50000, "");
    EXPECT_EQ(text.size(), 0u);
    EXPECT_EQ(text.text(), "");
    text.replace(0, 0, "ab");
    text.replace(1, 0, "c");
    EXPECT_EQ(text.text(), "acb");
}

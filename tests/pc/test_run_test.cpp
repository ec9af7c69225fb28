// The running test without a window: saved each second of the loop's clock, kept by the history
// at its finish, and saved as it stands when the program ends in the middle of it.
#include "core/ansi_text.h"
#include "pc_fixture.h"

#include <gtest/gtest.h>

using namespace quarvel;

namespace {

class TestRunTest : public ::testing::Test, protected quarvel::testing::PcFixture
{
protected:
    void startOneMinute()
    {
        elements.setText(core::TextElement::Edit1, core::ansiFromUtf8("张三"));
        elements.setText(core::TextElement::MaskEdit1, "1");
        elements.setText(core::TextElement::MaskEdit3, "3");
        run.test().Button1Click();
        ASSERT_TRUE(run.test().running());
    }
};

TEST_F(TestRunTest, TheJournalHoldsTheTestAsItStoodAtEachSecond)
{
    startOneMinute();
    ASSERT_EQ(journal.saves.back().secondsLeft, 60); // from its first moment
    elements.type("sam");
    for (std::int32_t left = 59; left >= 1; --left) {
        if (left == 40)
            elements.type("sample");
        loop.advance(1000);
        ASSERT_EQ(journal.saves.back().secondsLeft, left);
        EXPECT_EQ(journal.saves.back().typed, left > 40 ? "sam" : "sample");
    }
    EXPECT_EQ(journal.saves.back().typed, "sample");
    EXPECT_TRUE(history.rows.empty()) << "nothing is kept as finished before the end";
}

TEST_F(TestRunTest, TheFinishHandsTheTestToTheHistoryOnce)
{
    startOneMinute();
    elements.type("sampXe");
    loop.advance(60'000);
    EXPECT_FALSE(run.test().running());
    ASSERT_EQ(history.rows.size(), 1u);
    EXPECT_EQ(history.rows[0].name, "张三");
    EXPECT_EQ(history.rows[0].typedBytes, 6);
    EXPECT_EQ(history.rows[0].wrongBytes, 1);
    EXPECT_EQ(history.rows[0].id, journal.saves.back().id);
    EXPECT_NE(folder.read("Note.ini").find(core::ansiFromUtf8("张三=")), std::string::npos);
    loop.advance(10'000);
    EXPECT_EQ(history.rows.size(), 1u) << "the timer stops with the test";
}

TEST_F(TestRunTest, AProgramEndingMidTestSavesItAsItStandsAndFinishesNothing)
{
    startOneMinute();
    loop.advance(20'500);
    elements.type("samp");
    run.saveNow();
    EXPECT_EQ(journal.saves.back().typed, "samp");
    EXPECT_EQ(journal.saves.back().secondsLeft, 40);
    run.stop();
    loop.advance(60'000);
    EXPECT_TRUE(history.rows.empty());
    EXPECT_EQ(journal.saves.back().typed, "samp");
    EXPECT_TRUE(folder.read("Note.ini").empty());
}

} // namespace

// The key figures on the contest hall's real server: a seat sends them with its other figures,
// the board reads them back, a test without them has none, and the server takes none that no
// test can give.
#include "core/key_figure_fields.h"
#include "hall/hall_error.h"
#include "hall/hall_listener.h"
#include "hall/hall_sender.h"
#include "store/history_store.h"
#include "tests/hall/hall_fixture.h"
#include "tests/hall/plausible_row.h"
#include "tests/hall/status_log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace quarvel;
using namespace quarvel::testing;

namespace {

std::optional<core::ReportedTest> boardsRow(const std::string& database, const std::string& id)
{
    for (hall::HallRow& row : hall::readHallOnce(cluster().admin(database)).rows)
        if (row.row.id == id)
            return std::move(row.row);
    return std::nullopt;
}

TEST(HallKeyFigures, ATestsKeyFiguresArriveAndComeBackToTheBoard)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"KF1"});
    const HallPc& pc = *pcs[0];
    core::FinishedTest keyed = finishedTest("键盘");
    keyed.keys = {4.25, 2.5, 12, 15, 0.925};
    core::FinishedTest none = finishedTest("旧版");
    {
        store::HistoryStore history(pc.history());
        history.append(keyed);
        history.append(none);
    }
    {
        StatusLog log;
        hall::HallSender sender(pc.settings, pc.history(), log.report());
        ASSERT_TRUE(eventually([&] { return log.last().waiting == 0; })) << log.last().problem;
    }
    for (const core::FinishedTest* test : {&keyed, &none}) {
        SCOPED_TRACE(test->name);
        const std::optional<core::ReportedTest> row = boardsRow(database, test->id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->keys, test->keys);
    }
}

TEST(HallKeyFigures, TheServerRefusesAFigureNoTestCanGive)
{
    const std::string database = freshHallDatabase();
    const auto pcs = hallPcs(database, {"KF2"});
    hall::PgConnection seat = seatLogin(*pcs[0]);
    seat.exec(plausibleInsert({{"keys_a_second", "5.5"}, {"key_accuracy", "0.9"}}));
    struct Case
    {
        const char* what;
        SqlColumn column;
    };
    const Case cases[] = {
        {"a share over the whole", {"key_accuracy", "1.5"}},
        {"a share that is no number", {"key_accuracy", "'NaN'"}},
        {"keys beyond any hand", {"keys_a_second", "'Infinity'"}},
        {"Backspaces below none", {"backspaces", "-1"}},
        {"corrections below none", {"corrections", "-3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(seat.exec(plausibleInsert({c.column})), hall::HallError);
    }
    const auto rows = hall::readHallOnce(cluster().admin(database)).rows;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].row.keys.keysASecond, 5.5);
    EXPECT_EQ(rows[0].row.keys.keyAccuracy, 0.9);
    EXPECT_FALSE(rows[0].row.keys.backspaces) << "a figure the seat did not send is none";
}

} // namespace

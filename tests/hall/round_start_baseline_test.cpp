// The baseline of a round's start: as many sessions of the bare server as the hall has PCs,
// each asked ahead to answer at one moment with its clock and a stored text of the round's
// size, and nothing of the hall's (no rules, no roster, no round). A PC's start comes after its
// server session has woken, answered and been heard, so this figure, printed beside the
// round's, is what the machine itself gives the hall (reported, not judged).
#include "hall/pg_connection.h"
#include "tests/hall/hall_fixture.h"
#include "tests/hall/load_hall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace quarvel;
using namespace quarvel::testing;

namespace {

TEST(RoundLoad, BareServerSessionsAnsweringAtOneMomentAreTheBaselineOfTheStart)
{
    raiseOpenFileLimit();
    const std::string database = freshHallDatabase();
    hall::PgConnection admin(cluster().admin(database));
    admin.exec("CREATE TABLE public.texts AS"
               " SELECT convert_to(repeat('a', 20000), 'UTF8') AS sample");
    admin.exec("CREATE FUNCTION public.text_at(at_ms bigint, OUT now_ms bigint, OUT sample bytea)"
               " LANGUAGE plpgsql AS $$"
               " BEGIN"
               "   PERFORM pg_sleep(greatest(0, at_ms / 1000.0"
               "                               - extract(epoch FROM clock_timestamp())));"
               "   SELECT (extract(epoch FROM clock_timestamp()) * 1000)::bigint,"
               "          t.sample INTO now_ms, sample FROM public.texts t;"
               " END $$");
    // Each session has answered once already, as each PC asks once ahead on its connection:
    // a session's first answer reads the catalogues and would be measured instead.
    std::vector<std::unique_ptr<hall::PgConnection>> sessions;
    for (int i = 0; i < kPcs; ++i) {
        sessions.push_back(std::make_unique<hall::PgConnection>(cluster().admin(database)));
        sessions.back()->exec("SELECT * FROM public.text_at(0)");
    }
    const std::int64_t at = serverNowMs(database) + 3000;
    std::vector<double> answered(sessions.size());
    std::vector<double> heard(sessions.size());
    std::vector<std::thread> askers;
    for (std::size_t i = 0; i < sessions.size(); ++i)
        askers.emplace_back([&, i] {
            // In binary form, as the PCs have the text: the clock's text is its own bytes.
            const auto answer = sessions[i]->exec(
                "SELECT now_ms::text, sample FROM public.text_at(" + std::to_string(at) + ")", {},
                hall::ResultForm::binary);
            heard[i] = static_cast<double>(systemMs() - at);
            answered[i] = static_cast<double>(std::stoll(answer.text(0, 0)) - at);
        });
    for (std::thread& asker : askers)
        asker.join();

    std::sort(answered.begin(), answered.end());
    std::sort(heard.begin(), heard.end());
    std::printf("round start's baseline, %d bare server sessions answering 20 KB at one moment: the"
                " server answered p50 %.0f ms, p99 %.0f ms; the askers had it p50 %.0f ms, p99"
                " %.0f ms, earliest %.0f ms after it\n",
                kPcs, quantile(answered, 0.5), quantile(answered, 0.99), quantile(heard, 0.5),
                quantile(heard, 0.99), heard.front());
    EXPECT_GE(answered.front(), 0);
}

} // namespace

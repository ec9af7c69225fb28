// A hall set up by an older program migrates forward by the same steps as one set up today:
// each step's text is the one the halls at its version have run, whatever it is made from now.
#include "hall/hall_schema.h"
#include "hall/key_figures_schema.h"
#include "hall/result_columns.h"

#include "core/key_figure_fields.h"
#include "core/sha256.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace quarvel;

TEST(HallMigrations, EachStepIsTheTextHallsHaveRun)
{
    // The SHA-256 of each step's SQL, from version 0 up.
    const char* const kRun[] = {
        "e38439076ffc4eda8e65b7d9bd7330b754f1f89bbf3e722fcd51fb5e479d0838", // the results, the
                                                                            // seats
        "499250aaefdba382bd6bf8aee6525f1a16a43124fc2103c74fafc6ce8f8a0247", // the database's logins
        "f4333a2b985216332702d977b1459661558b85bf9df63a84fb77581c0a77f5a1", // the figures'
                                                                            // relations
        "980aac77871bc11bdfb9d90c361f9496d80c99e1583c0ce964e84d8fe8c9ec84", // the keystroke logs
        "eaf60c9b6cf1baace3528902b498c56f3a04083987f2d23e7deb3424c44b79e3", // the rounds
        "36e7e070d5e7758ddcdb7d140d5c6130b9688d2390cf8c0f94ceb71870f6c785", // the held sample
        "00d0842fe41ce20a9b6e926982140407ceae4abbf7d20a433f01dc76d427308f", // the seats' bounds
        "8609e87bb069df24257881c2f849e186d3de3bc189ee3c0fb757e5c7eab17094", // the live records
        "cd04223dda80009fa840d82cd25875a1eb71c809ac954a72af85b02c3bd12c7d", // the key figures
    };
    // A step newer than these has run on no hall yet.
    ASSERT_LE(std::size(kRun), static_cast<std::size_t>(hall::kHallVersion));
    for (int version = 0; version < static_cast<int>(std::size(kRun)); ++version)
        EXPECT_EQ(core::sha256Hex(hall::hallMigration(version)), kRun[version])
            << "the step from version " << version;
}

TEST(HallMigrations, AFigureMoreIsItsLineAndAVersion)
{
    // A figure of the key figures' table brought by a hall's tenth version: the step to it is
    // made from its line, and the ninth stays what the halls ran.
    const core::KeyFigureColumn later{
        core::field<&core::KeyFigures::keysASecond>("keys_a_minute", core::FieldType::Real,
                                                    core::kInSummary | core::kToHall, 9),
        "击键每分", core::FigureForm::TwoDecimals, 60000, 10};
    std::vector<hall::ResultColumn> columns = hall::resultColumns();
    columns.push_back(hall::resultColumnOf(later));
    EXPECT_EQ(hall::keyFiguresMigration(columns, 9), hall::hallMigration(8));
    EXPECT_EQ(hall::keyFiguresMigration(columns, 10),
              "\nALTER TABLE quarvel_hall.results\n"
              "  ADD COLUMN IF NOT EXISTS keys_a_minute double precision"
              " CHECK (keys_a_minute BETWEEN 0 AND 60000);\n"
              "GRANT INSERT (keys_a_minute) ON quarvel_hall.results TO quarvel_seat;\n");
}

} // namespace

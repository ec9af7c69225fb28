// The results table of a hall set up by this program is the one its description makes: each
// field a seat sends has its column, of the field's kind and as nullable as described, and a
// seat may insert exactly those columns.
#include "core/finished_test_fields.h"
#include "hall/hall_schema.h"
#include "hall/pg_connection.h"
#include "hall/result_columns.h"
#include "tests/hall/hall_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace quarvel;
using namespace quarvel::testing;

namespace {

/** The kinds of the server's types each kind of field may be kept in. */
bool keeps(core::FieldType type, const std::string& dataType)
{
    switch (type) {
    case core::FieldType::Text:
        return dataType == "text" || dataType == "uuid" || dataType == "timestamp with time zone";
    case core::FieldType::Bytes:
        return dataType == "bytea";
    case core::FieldType::Integer:
        return dataType == "integer" || dataType == "bigint";
    case core::FieldType::Real:
        return dataType == "double precision";
    }
    return false;
}

/** The type a definition begins with, as information_schema names it. */
std::string typeNamed(const std::string& definition)
{
    const std::string first = definition.substr(0, definition.find(' '));
    if (first == "timestamptz")
        return "timestamp with time zone";
    if (first == "double")
        return "double precision";
    return first;
}

TEST(HallSchema, TheResultsTableIsItsDescription)
{
    const std::string database = freshHallDatabase();
    hall::PgConnection admin(cluster().admin(database));
    hall::migrateHall(admin);
    struct Held
    {
        std::string dataType;
        bool nullable = false;
    };
    std::map<std::string, Held> held;
    hall::PgResult columns =
        admin.exec("SELECT column_name, data_type, is_nullable FROM information_schema.columns"
                   " WHERE table_schema = 'quarvel_hall' AND table_name = 'results'");
    for (int r = 0; r < columns.rows(); ++r)
        held[columns.text(r, 0)] = {columns.text(r, 1), columns.text(r, 2) == "YES"};
    std::set<std::string> insertable;
    hall::PgResult rights =
        admin.exec("SELECT column_name FROM information_schema.column_privileges"
                   " WHERE table_schema = 'quarvel_hall' AND table_name = 'results'"
                   " AND grantee = 'quarvel_seat' AND privilege_type = 'INSERT'");
    for (int r = 0; r < rights.rows(); ++r)
        insertable.insert(rights.text(r, 0));

    std::set<std::string> described;
    for (const hall::ResultColumn& column : hall::resultColumns()) {
        SCOPED_TRACE(column.column);
        described.insert(column.column);
        const auto found = held.find(column.column);
        ASSERT_NE(found, held.end());
        EXPECT_EQ(found->second.dataType, typeNamed(column.definition));
        EXPECT_EQ(found->second.nullable, column.definition.find("NOT NULL") == std::string::npos);
    }
    for (const auto& field : core::finishedTestFields()) {
        if (!field.usedFor(core::kToHall))
            continue;
        SCOPED_TRACE(field.column);
        EXPECT_TRUE(described.contains(field.column));
        EXPECT_TRUE(keeps(field.type, held[field.column].dataType)) << held[field.column].dataType;
    }
    EXPECT_EQ(insertable, described);
}

} // namespace

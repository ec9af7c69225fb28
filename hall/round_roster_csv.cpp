// A roster as a spreadsheet saves it: quoted fields, CR LF line ends, a byte-order mark, and
// from a Chinese Excel also code page 936 rather than UTF-8.
#include "contest_round.h"

#include "contest_settings.h"
#include "hall_error.h"
#include "hall_rows.h"

#include "core/ansi_text.h"

#include <map>

namespace quarvel::hall {

namespace {

// Strips spaces and tabs only, at both ends. Once `first` is found the last such character exists
// too, so the length can't underflow: " A01 " gives first 1, last 3, and a length of 3.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

/** One record's fields; a quoted field may hold commas, quotes ("") and line ends. */
struct Record
{
    std::vector<std::string> fields;
    int line = 0; ///< where it starts, from 1
};

// One pass over the bytes, with `quoted` deciding whether a comma, CR or line end is structure or
// text. A record starts with one empty field, so `fields.back()` and `fields.front()` are valid
// even for an empty line.
std::vector<Record> recordsOf(const std::string& text)
{
    std::vector<Record> records;
    Record record{{""}, 1};
    int line = 1;
    bool quoted = false;
    // Stays true while a line holds nothing but spaces, tabs and CR; such a line gives no record,
    // though it is still counted. A lone comma or quote makes it a record.
    bool blank = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Must be tested before the closing quote: `"a ""b"""` yields a "b", the second quote
            // of each pair skipped by `++i`.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                record.fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                line += c == '\n';
                record.fields.back() += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            blank = false;
        } else if (c == ',') {
            record.fields.emplace_back();
            blank = false;
        } else if (c == '\n') {
            if (!blank)
                records.push_back(std::move(record));
            record = Record{{""}, ++line};
            blank = true;
        } else if (c != '\r') {
            record.fields.back() += c;
            blank = blank && (c == ' ' || c == '\t');
        }
    }
    // The last line may lack a line end, so its record is still pending here.
    if (!blank)
        records.push_back(std::move(record));
    return records;
}

bool isHeader(const Record& record)
{
    const std::string first = trimmed(record.fields.front());
    return first == "座位" || first == "seat" || first == "Seat" || first == "SEAT";
}

// Never returns, so the checks that call it need no else and later ones may rely on earlier ones
// having passed.
[[noreturn]] void refuse(const Record& record, const std::string& why)
{
    throw HallError("名单第 " + std::to_string(record.line) + " 行" + why);
}

} // namespace

namespace {

/** What Excel writes as "Unicode 文本": UTF-16, a byte-order mark first, fields between tabs. */
bool isUtf16(const std::string& file)
{
    // Asked before any decoding: these marks are not valid UTF-8, so the file would otherwise be
    // converted as ANSI text into nonsense.
    return file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF");
}

/** A line of fields between tabs, no comma: a spreadsheet's "文本文件 (制表符分隔)". */
bool isTabSeparated(const Record& record)
{
    return record.fields.size() == 1 && record.fields.front().find('\t') != std::string::npos;
}

constexpr const char* kSaveAsCsv = "请在 Excel 中用 \"另存为\" 存成 \"CSV UTF-8 (逗号分隔) "
                                   "(*.csv)\" 或 \"CSV (逗号分隔) (*.csv)\"";

} // namespace

std::vector<RosterEntry> rosterFromCsv(const std::string& file)
{
    if (isUtf16(file))
        throw HallError(std::string("名单文件是 Unicode 文本 (UTF-16), 不是 CSV: ") + kSaveAsCsv);
    std::string text = file;
    // A mark left in place would stick to the first field and hide the header or spoil the first
    // seat's name. Without one, UTF-8 is tried first, and plain ASCII passes as it is.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    else if (!core::isValidUtf8(text))
        text = core::utf8FromAnsi(text);
    std::vector<Record> records = recordsOf(text);
    std::vector<RosterEntry> roster;
    std::map<std::string, int> lineOfSeat;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        if (isTabSeparated(record))
            refuse(record,
                   std::string("的字段用制表符分开, 不是逗号: 名单应是 CSV 文件, ") + kSaveAsCsv);
        // Blank lines are already dropped, so a header is recognised even below some.
        if (i == 0 && isHeader(record))
            continue;
        // Empty fields count: "A01,Li,G1," has four and is refused. Missing ones pass here, and a
        // missing name is caught below.
        if (record.fields.size() > 3)
            refuse(record, "不是名单的一行: 应是 座位,姓名,组别 (组别可以不写)");
        RosterEntry entry;
        entry.seat = trimmed(record.fields[0]);
        entry.name = record.fields.size() > 1 ? trimmed(record.fields[1]) : "";
        entry.group = record.fields.size() > 2 ? trimmed(record.fields[2]) : "";
        if (entry.seat.empty())
            refuse(record, "没有座位");
        if (!isSeatName(entry.seat))
            refuse(record, "的座位名 \"" + validUtf8(entry.seat, 80) +
                               "\" 无效: 以字母开头, 只用字母, 数字和 _, 最多 40 个");
        if (entry.name.empty())
            refuse(record, "没有姓名 (座位 " + entry.seat + ")");
        if (const auto [seen, added] = lineOfSeat.emplace(entry.seat, record.line); !added)
            refuse(record, "的座位 " + entry.seat + " 已在第 " + std::to_string(seen->second) +
                               " 行出现过");
        roster.push_back(std::move(entry));
    }
    return roster;
}

// `rosterFromCsv` returns an empty roster for an empty or header-only file; here that is an error.
std::vector<RosterEntry> rosterOfGivenFile(const std::string& text)
{
    std::vector<RosterEntry> roster = rosterFromCsv(text);
    if (roster.empty())
        throw HallError("名单里没有座位: 每行应是 座位,姓名,组别 (组别可以不写)");
    return roster;
}

} // namespace quarvel::hall

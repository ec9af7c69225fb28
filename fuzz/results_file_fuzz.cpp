// An arbitrary existing results file, name and record through the INI writer: every line
// that is not the written entry stays byte for byte, and a name the start accepts is there
// exactly once afterwards.
#include "core/ini_text.h"
#include "core/results_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using quarvel::core::AnsiString;

const AnsiString kSection = "\xB3\xC9\xBC\xA8\xBC\xC7\xC2\xBC"; // 成绩记录

std::string_view trimmed(std::string_view s)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string oneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    return text;
}

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        if (x >= 0x81 && x != 0xFF && i + 1 < a.size()) { // a two-byte character, whole
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
            continue;
        }
        if (std::tolower(x) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool isAscii(std::string_view s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

/** Counts the entries of `key` in the first section named like ours. */
int entriesOf(std::string_view content, std::string_view key)
{
    bool inSection = false, seenSection = false;
    int count = 0;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t lf = content.find('\n', pos);
        std::string_view line = content.substr(pos, lf == std::string_view::npos ? lf : lf - pos);
        pos = lf == std::string_view::npos ? content.size() : lf + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string_view t = trimmed(line);
        if (!t.empty() && t.front() == '[') {
            if (inSection)
                break;
            const std::string_view name = trimmed(t.substr(1, t.find(']') - 1));
            inSection = !seenSection && sameIgnoringAsciiCase(name, kSection);
            seenSection = seenSection || inSection;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inSection && equals != std::string_view::npos &&
            sameIgnoringAsciiCase(trimmed(line.substr(0, equals)), key))
            ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input is the file, the name and the record, separated by two NUL-free cuts.
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t cut1 = all.find('\x01');
    const std::size_t cut2 = cut1 == std::string_view::npos ? cut1 : all.find('\x01', cut1 + 1);
    if (cut2 == std::string_view::npos)
        return 0;
    const std::string before(all.substr(0, cut1));
    const AnsiString name(all.substr(cut1 + 1, cut2 - cut1 - 1));
    const AnsiString record(all.substr(cut2 + 1));

    const std::string after = quarvel::core::withProfileString(before, kSection, name, record);
    // A file in a Unicode encoding stays in it (UTF-8 without a mark too, which the unmarked
    // text's rule tells apart); the layout is checked on code page 936 files.
    for (const std::string_view mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"})
        if (before.starts_with(mark)) {
            if (!after.starts_with(mark))
                std::abort();
            return 0;
        }
    if (quarvel::core::profileEncodingOf(before) == quarvel::core::ProfileEncoding::Utf8Unmarked) {
        if (!quarvel::core::isValidUtf8(after))
            std::abort();
        return 0;
    }
    const std::string key(trimmed(oneLine(name)));
    const std::string value = "=" + oneLine(record) + "\r\n";
    const std::string entry = key + value;

    // Every name the start lets through reads back as itself (the oracle folds ASCII only, so
    // the property is checked where no other letters take part).
    if (quarvel::core::keyReadsBack(name) && isAscii(before) && isAscii(key) &&
        entriesOf(before, key) <= 1 && entriesOf(after, key) != 1)
        std::abort();

    // Everything but the entry's line is the file as it was: the entry replaced a line (keeping
    // that line's key), went in between two lines, or came at the end, under a new section when
    // there was none.
    const std::string header = "[" + kSection + "]\r\n";
    const std::string joint = !before.empty() && before.back() != '\n' ? "\r\n" : "";
    if (after == before + joint + entry || after == before + joint + header + entry)
        return 0;
    std::size_t common = 0;
    while (common < before.size() && common < after.size() && before[common] == after[common])
        ++common;
    for (std::size_t q = common + 1; q-- > 0;) {
        if (q != 0 && before[q - 1] != '\n')
            continue;
        const std::size_t lf = before.find('\n', q);
        const std::size_t lineEnd = lf == std::string::npos ? before.size() : lf + 1;
        const std::string head = before.substr(0, q);
        const std::string line = before.substr(q, lineEnd - q);
        const std::string oldKey(trimmed(line.substr(0, line.find('='))));
        if (after == head + entry + before.substr(q) ||
            after == head + oldKey + value + before.substr(lineEnd))
            return 0;
    }
    std::abort();
}

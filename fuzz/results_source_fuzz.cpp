// An arbitrary results file as a source of the board: every line it takes is a record with a
// name and minutes above zero, every text it shows is UTF-8 of one line, its damaged lines are
// listed in order, at most a thousand, and a file that gives nothing says why.
#include "board/sources.h"
#include "core/ansi_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

bool isOneLineOfUtf8(const std::string& text)
{
    return quarvel::core::isValidUtf8(text) && text.find_first_of("\r\n") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = "pc1/Note.ini";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    quarvel::board::BoardData read;
    quarvel::board::readResultsBytes(path, bytes, read);

    for (const quarvel::board::BoardRow& row : read.rows) {
        require(!row.name.empty() && isOneLineOfUtf8(row.name));
        require(row.minutes > 0);
        require(row.source == path && row.sourceKind == quarvel::board::SourceKind::ResultsFile);
    }
    require(read.unreadable.size() <= 1000);
    int lastLine = 0;
    for (const quarvel::board::UnreadableLine& line : read.unreadable) {
        require(line.source == path && line.lineNumber > lastLine);
        require(!line.text.empty() && isOneLineOfUtf8(line.text));
        lastLine = line.lineNumber;
    }
    for (const std::string& text : read.notes)
        require(quarvel::core::isValidUtf8(text));
    require(read.errors.empty() || (read.rows.empty() && read.unreadable.empty()));
    if (read.rows.empty() && read.unreadable.empty())
        require(!read.errors.empty() || !read.notes.empty());
    return 0;
}

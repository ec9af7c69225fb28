// Writing the results file: one entry stored under the lock of every copy of the program.
#include "results_file.h"

#include "core/platform/locked_rewrite.h"
#include "errors.h"
#include "ini_text.h"

namespace quarvel::core {
namespace {

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string scratchPrefix(const std::string& path)
{
    return "." + nameOf(path) + ".new-";
}

void writeProfileString(const std::string& path, const AnsiString& section, const AnsiString& key,
                        const AnsiString& value, std::chrono::milliseconds lockWait)
{
    const bool stored = platform::rewriteLocked(path, lockWait, [&](const std::string& content) {
        return withProfileString(content, section, key, value);
    });
    if (!stored)
        throw EIniFileError("Unable to write to " + ansiFromUtf8(path));
}

} // namespace quarvel::core

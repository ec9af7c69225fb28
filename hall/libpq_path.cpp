// A connection string is rebuilt only when one of its paths changes form, so that what libpq
// is given stays what the organiser wrote wherever the system takes UTF-8 paths.
#include "libpq_path.h"

#include "libpq.h"

#include <memory>
#include <string_view>

namespace quarvel::hall {

bool isLibpqFileKeyword(const std::string& keyword)
{
    static constexpr std::string_view kFileKeywords[] = {"passfile",    "sslcert", "sslkey",
                                                         "sslrootcert", "sslcrl",  "sslcrldir"};
    for (const std::string_view file : kFileKeywords)
        if (keyword == file)
            return true;
    return false;
}

// Escaping goes character by character, so a\b'c becomes 'a\\b\'c'. An empty value still gives '',
// which keeps the keyword=value form whole.
std::string conninfoValue(const std::string& value)
{
    std::string quoted = "'";
    for (const char c : value) {
        if (c == '\\' || c == '\'')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

std::string withLibpqPaths(const std::string& conninfo)
{
    char* error = nullptr;
    PQconninfoOption* options = libpq().PQconninfoParse(conninfo.c_str(), &error);
    // A null result means the string did not parse. libpq allocated the message in error, so it is
    // freed here before the string goes back unchanged.
    if (options == nullptr) {
        libpq().PQfreemem(error);
        return conninfo;
    }
    // The guard frees the option array on every way out, including when libpqPath() throws inside
    // the loop.
    std::unique_ptr<PQconninfoOption, decltype(libpq().PQconninfoFree)> kept(
        options, libpq().PQconninfoFree);
    std::string rebuilt;
    bool changed = false;
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        // The parser lists every keyword it knows and leaves val null for those the string does
        // not set. Writing them out would override libpq's own defaults with empty values.
        if (option->val == nullptr)
            continue;
        const std::string keyword = option->keyword;
        std::string value = option->val;
        if (isLibpqFileKeyword(keyword)) {
            std::string opened = libpqPath(value);
            changed = changed || opened != value;
            value = std::move(opened);
        }
        rebuilt += (rebuilt.empty() ? "" : " ") + keyword + "=" + conninfoValue(value);
    }
    return changed ? rebuilt : conninfo;
}

} // namespace quarvel::hall

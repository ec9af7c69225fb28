// Each check is one libpq makes quietly (or one that makes it fail quietly), said aloud.
#include "password_file.h"

#include "password_file_access.h"

#include "store/file_path.h"

#include <fstream>
#include <vector>

namespace quarvel::hall {

namespace {

/** The line's fields, split at the colons that are not escaped; escapes removed. */
std::vector<std::string> fieldsOf(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size())
            fields.back() += line[++i];
        else if (line[i] == ':')
            fields.emplace_back();
        else
            fields.back() += line[i];
    }
    return fields;
}

bool hasLineFor(std::ifstream& file, const std::string& seat)
{
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> fields = fieldsOf(line);
        if (fields.size() >= 5 && (fields[3] == seat || fields[3] == "*"))
            return true;
    }
    return false;
}

} // namespace

std::string passwordFileProblem(const std::string& path, const std::string& seat)
{
    if (std::string problem = passwordFileAccessProblem(path, seat); !problem.empty())
        return problem;
    const std::string named = "密码文件 " + path;
    std::ifstream file(store::filePath(path), std::ios::binary);
    if (!file)
        return named + " 读不了: 请让本帐户能读它";
    if (!hasLineFor(file, seat))
        return named + " 里没有座位 " + seat + " 的密码: 请换成组织者给座位 " + seat +
               " 的 Contest.pgpass";
    return {};
}

} // namespace quarvel::hall

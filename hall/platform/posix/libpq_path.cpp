// POSIX systems open a path by its bytes: the UTF-8 path is libpq's as it is.
#include "hall/libpq_path.h"

namespace quarvel::hall {

std::string libpqPath(const std::string& path)
{
    return path;
}

} // namespace quarvel::hall

// gethostname, its result always terminated.
#include "core/host_name.h"

#include <unistd.h>

namespace quarvel::core {

std::string hostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

} // namespace quarvel::core

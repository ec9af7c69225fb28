// The executable's folder, from the kernel's link to the running image.
#include "core/program_folder.h"

#include <climits>
#include <unistd.h>

namespace quarvel::core {

std::string programFolder()
{
    std::string path(PATH_MAX, '\0');
    const ssize_t len = ::readlink("/proc/self/exe", path.data(), path.size());
    if (len <= 0)
        return "./";
    path.resize(static_cast<std::size_t>(len));
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace quarvel::core

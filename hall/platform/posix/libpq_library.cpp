// libpq by its soname, from the system's libraries (the libpq5 package).
#include "hall/libpq_library.h"

#include <dlfcn.h>

namespace quarvel::hall {

/** libpq's major version is part of its soname: a libpq of another one is another library. */
const char* const kLibpqLibraryName = "libpq.so.5";

void* openLibpqLibrary(std::string& failure)
{
    void* library = ::dlopen(kLibpqLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        failure = std::string("找不到 PostgreSQL 客户端库 ") + kLibpqLibraryName +
                  " (请安装 libpq5): " + (why ? why : "");
    }
    return library;
}

void* libpqLibraryCall(void* library, const char* name)
{
    return ::dlsym(library, name);
}

} // namespace quarvel::hall

// Random bytes from the system's preferred random source.
#include "core/random_bytes.h"

#include <windows.h>

#include <bcrypt.h>

#include <stdexcept>

namespace quarvel::core {

void randomBytes(unsigned char* bytes, std::size_t count)
{
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(count),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        throw std::runtime_error("no random bytes for an id");
}

} // namespace quarvel::core

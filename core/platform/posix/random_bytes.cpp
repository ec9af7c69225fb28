// Random bytes from the kernel's random source.
#include "core/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace quarvel::core {

void randomBytes(unsigned char* bytes, std::size_t count)
{
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = getrandom(bytes + got, count - got, 0);
        if (n < 0 && errno != EINTR)
            throw std::runtime_error("no random bytes for an id");
        if (n > 0)
            got += static_cast<std::size_t>(n);
    }
}

} // namespace quarvel::core

// Bytes from the system's random source: the one part of a random id each system gives its own way.
#pragma once

#include <cstddef>

namespace quarvel::core {

/** Fills `bytes` from the system's random source; throws std::runtime_error when it has none. */
void randomBytes(unsigned char* bytes, std::size_t count);

} // namespace quarvel::core

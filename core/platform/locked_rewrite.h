// Rewriting a file under an exclusive lock, replaced whole where that keeps the file as it is.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace quarvel::core::platform {

/** Makes a file's new bytes from its old ones (empty for a file just created). */
using Rewrite = std::function<std::string(const std::string& oldBytes)>;

/**
 * Rewrites the file at `path`, creating it when it is missing, under an exclusive lock held
 * from its read to its replacement, so that no other writer's change is lost. The new bytes
 * replace the file atomically, keeping its owner and its rights, where that keeps the file
 * as it is (one name, a folder that can be written); otherwise they are written in place and
 * flushed. Scratch files that a killed writer left beside the file (scratchPrefix) go.
 *
 * Returns false when the file cannot be opened, is no regular file or is marked read-only,
 * the writer holding the lock shows no progress for `lockWait` (where the system lets that be
 * seen; elsewhere the lock is not had within it), or a read or write fails.
 */
bool rewriteLocked(const std::string& path, std::chrono::milliseconds lockWait,
                   const Rewrite& rewrite);

} // namespace quarvel::core::platform

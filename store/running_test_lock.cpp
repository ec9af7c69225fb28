// The lock file's name: one per running test, beside the history. Taking and letting go of the
// lock is each system's own (store/platform/).
#include "running_test_lock.h"

#include "core/sha256.h"

namespace quarvel::store {
namespace {

/** A test's id is a UUID of ours; anything else (a row made by hand) is named by its digest. */
bool plainId(const std::string& id)
{
    if (id.empty() || id.size() > 64)
        return false;
    for (const char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              c == '-'))
            return false;
    return true;
}

} // namespace

std::string RunningTestLock::pathFor(const std::string& historyPath, const std::string& id)
{
    return historyPath + ".running-" + (plainId(id) ? id : core::sha256Hex(id).substr(0, 32));
}

} // namespace quarvel::store

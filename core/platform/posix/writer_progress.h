// Whether the writer that holds a results file's lock is getting on with its rewrite.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace quarvel::core::platform {

/**
 * What a waiting writer can see of the one that holds the lock: the file and the replacements
 * beside it (their identity, size and time), and the holder itself as /proc/locks names it
 * (its processor time, and whether it runs or waits on the disk). A rewrite of a results file
 * of 50 MB on a busy machine takes longer than any wait fixed beforehand; one that shows
 * nothing of this for a while is stuck.
 */
class WriterProgress
{
public:
    /** Starts from what is seen now of the file `target`, locked as `locked` tells. */
    WriterProgress(std::string target, const struct stat& locked);

    /** True when the holder got on since the previous look, or is at work at this moment. */
    bool gotOn();

private:
    /** What is seen now; `atWork` is set when the holder runs or waits on the disk. */
    std::string look(bool& atWork) const;

    std::string m_target;
    dev_t m_device;
    ino_t m_inode;
    std::string m_seen;
};

} // namespace quarvel::core::platform

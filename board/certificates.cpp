#include "certificates.h"

#include "local_time.h"

namespace quarvel::board {

std::vector<Certificate> certificatesOf(const BoardLines& lines, const std::vector<int>& placed,
                                        int places)
{
    std::vector<Certificate> certificates;
    for (std::size_t i = 0; i < lines.size() && i < placed.size() && placed[i] <= places; ++i) {
        const BoardRow& line = lines[i];
        const std::string& when = line.finishedUtc.empty() ? line.startedUtc : line.finishedUtc;
        certificates.push_back({line.name, placed[i], line.score,
                                when.empty() ? std::string() : localTimeText(when).substr(0, 10)});
    }
    return certificates;
}

} // namespace quarvel::board

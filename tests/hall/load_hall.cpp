// The load tests' hall set-up, made once for both.
#include "load_hall.h"

#include <sys/resource.h>

#include <cstdlib>

namespace quarvel::testing {

// Text that is no number gives 0 through atoi, and then no seats are made.
const int kPcs = std::getenv("QUARVEL_HALL_PCS") ? std::atoi(std::getenv("QUARVEL_HALL_PCS")) : 500;

double quantile(const std::vector<double>& sorted, double q)
{
    // The index is cut down, not rounded: 500 figures at 0.99 give 494.01, so index 494. The list
    // must hold at least one figure.
    return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
}

void raiseOpenFileLimit()
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // Raising the soft limit up to the hard one needs no privilege.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
}

std::vector<std::unique_ptr<HallPc>> loadHallPcs(const std::string& database,
                                                 const std::string& prefix)
{
    raiseOpenFileLimit();

    std::vector<std::string> seats;
    for (int i = 1; i <= kPcs; ++i)
        seats.push_back(prefix + std::to_string(i));
    return hallPcs(database, seats);
}

} // namespace quarvel::testing

// The hall the load tests fill: as many PCs as QUARVEL_HALL_PCS says (500 unless), each with a
// login of its own.
#pragma once

#include "tests/hall/hall_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace quarvel::testing {

/** 500 PCs; QUARVEL_HALL_PCS sets another number, to see how the figures grow. */
extern const int kPcs;

/** The figure at `q` (0.5 for the median, 0.99 for p99) of figures sorted in ascending order. */
double quantile(const std::vector<double>& sorted, double q);

/** Raises the open-file limit as far as it goes: a load test holds hundreds of connections. */
void raiseOpenFileLimit();

/**
 * Raises the open-file limit as far as it goes (each PC holds connections of its own), then
 * sets up kPcs seats in `database`, named `prefix` and a number from 1, each with its folder.
 */
std::vector<std::unique_ptr<HallPc>> loadHallPcs(const std::string& database,
                                                 const std::string& prefix);

} // namespace quarvel::testing

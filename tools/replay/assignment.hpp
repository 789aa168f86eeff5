// The assignment solvers of the scores: the identity matching of IDF1 and
// the per-frame assignments of CLEAR-MOT and HOTA.
#ifndef QOR_REPLAY_ASSIGNMENT_HPP
#define QOR_REPLAY_ASSIGNMENT_HPP

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qor_replay {

// Largest total weight of a one-to-one matching of (row, column, weight)
// pairs, row << 32 | column: the identity matching of IDF1.
int64_t MaxWeightMatching(const std::vector<std::pair<uint64_t, int64_t>>& pairs);

// Which column each row of a rows x cols matrix of scores (row by row)
// gets, cols when none, so that the total of the chosen scores is greatest.
std::vector<size_t> MaxScoreAssignment(const std::vector<double>& score, size_t rows, size_t cols);

}  // namespace qor_replay

#endif  // QOR_REPLAY_ASSIGNMENT_HPP

// The assignment solver of the identity figures.
#ifndef QOR_REPLAY_ASSIGNMENT_HPP
#define QOR_REPLAY_ASSIGNMENT_HPP

#include <cstdint>
#include <utility>
#include <vector>

namespace qor_replay {

// Largest total weight of a one-to-one matching of (row, column, weight)
// pairs, row << 32 | column: the identity matching of IDF1.
int64_t MaxWeightMatching(const std::vector<std::pair<uint64_t, int64_t>>& pairs);

}  // namespace qor_replay

#endif  // QOR_REPLAY_ASSIGNMENT_HPP

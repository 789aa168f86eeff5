// The assignment solvers of the scores: the identity matching of IDF1 (a
// maximum-weight one-to-one matching, solved group by group), and the
// per-frame assignments of CLEAR-MOT and HOTA; all by the Hungarian method.
#include "assignment.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <unordered_map>
#include <utility>

namespace qor_replay {

namespace {

// No cost reaches it: a quarter of the range for integers, so that sums of
// potentials cannot overflow; infinity for floating point.
template <typename Cost>
Cost Unreached() {
  return std::numeric_limits<Cost>::has_infinity ? std::numeric_limits<Cost>::infinity()
                                                 : std::numeric_limits<Cost>::max() / 4;
}

// The assignment of every row of a dense rows x cols matrix of costs to a
// distinct column, rows <= cols, of least total cost: the column of each row
// in *pick. Shortest augmenting paths with row and column potentials (the
// Hungarian method in O(rows^2 cols)); index 0 is the virtual start column.
template <typename Cost>
void Hungarian(const std::vector<Cost>& cost, size_t rows, size_t cols, std::vector<size_t>* pick) {
  const Cost inf = Unreached<Cost>();
  std::vector<Cost> u(rows + 1, 0), v(cols + 1, 0), minv(cols + 1);
  std::vector<size_t> match(cols + 1, 0), way(cols + 1, 0);
  std::vector<char> used(cols + 1);
  for (size_t i = 1; i <= rows; ++i) {
    match[0] = i;
    size_t j0 = 0;
    std::fill(minv.begin(), minv.end(), inf);
    std::fill(used.begin(), used.end(), 0);
    do {
      used[j0] = 1;
      const size_t i0 = match[j0];
      Cost delta = inf;
      size_t j1 = 0;
      for (size_t j = 1; j <= cols; ++j) {
        if (used[j]) continue;
        const Cost cur = cost[(i0 - 1) * cols + (j - 1)] - u[i0] - v[j];
        if (cur < minv[j]) {
          minv[j] = cur;
          way[j] = j0;
        }
        if (minv[j] < delta) {
          delta = minv[j];
          j1 = j;
        }
      }
      for (size_t j = 0; j <= cols; ++j) {
        if (used[j]) {
          u[match[j]] += delta;
          v[j] -= delta;
        } else {
          minv[j] -= delta;
        }
      }
      j0 = j1;
    } while (match[j0] != 0);
    do {
      const size_t j1 = way[j0];
      match[j0] = match[j1];
      j0 = j1;
    } while (j0 != 0);
  }
  pick->assign(rows, cols);
  for (size_t j = 1; j <= cols; ++j) {
    if (match[j] != 0) (*pick)[match[j] - 1] = j - 1;
  }
}

// Which column each row of a rows x cols matrix gets (cols when none), so
// that the total of the chosen scores is greatest: the least cost of the
// negated scores, on the transpose when there are more rows than columns.
template <typename Score>
std::vector<size_t> MaxAssignment(const std::vector<Score>& score, size_t rows, size_t cols) {
  std::vector<size_t> pick(rows, cols);
  if (rows == 0 || cols == 0) return pick;
  const bool flip = rows > cols;
  const size_t r = flip ? cols : rows;
  const size_t c = flip ? rows : cols;
  std::vector<Score> cost(r * c);
  for (size_t i = 0; i < rows; ++i) {
    for (size_t j = 0; j < cols; ++j) {
      cost[flip ? j * c + i : i * c + j] = -score[i * cols + j];
    }
  }
  std::vector<size_t> p;
  Hungarian(cost, r, c, &p);
  for (size_t k = 0; k < r; ++k) {
    if (flip) {
      pick[p[k]] = k;
    } else {
      pick[k] = p[k];
    }
  }
  return pick;
}

size_t Root(std::vector<size_t>* parent, size_t x) {
  while ((*parent)[x] != x) {
    (*parent)[x] = (*parent)[(*parent)[x]];
    x = (*parent)[x];
  }
  return x;
}

}  // namespace

int64_t MaxWeightMatching(const std::vector<std::pair<uint64_t, int64_t>>& pairs) {
  // Rows and columns that share no pair cannot affect each other's choice, so
  // each connected group is matched on its own small dense matrix.
  std::unordered_map<uint32_t, size_t> rowIndex, colIndex;
  for (const auto& p : pairs) {
    rowIndex.emplace(static_cast<uint32_t>(p.first >> 32), rowIndex.size());
    colIndex.emplace(static_cast<uint32_t>(p.first), colIndex.size());
  }
  const size_t rows = rowIndex.size();
  std::vector<size_t> parent(rows + colIndex.size());
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = i;
  for (const auto& p : pairs) {
    const size_t a = Root(&parent, rowIndex[static_cast<uint32_t>(p.first >> 32)]);
    const size_t b = Root(&parent, rows + colIndex[static_cast<uint32_t>(p.first)]);
    if (a != b) parent[a] = b;
  }
  std::unordered_map<size_t, std::vector<size_t>> groups;  // root -> pair indices
  for (size_t i = 0; i < pairs.size(); ++i) {
    groups[Root(&parent, rowIndex[static_cast<uint32_t>(pairs[i].first >> 32)])].push_back(i);
  }
  int64_t total = 0;
  for (const auto& g : groups) {
    std::unordered_map<size_t, size_t> r, c;
    for (size_t i : g.second) {
      r.emplace(rowIndex[static_cast<uint32_t>(pairs[i].first >> 32)], r.size());
      c.emplace(colIndex[static_cast<uint32_t>(pairs[i].first)], c.size());
    }
    const size_t nr = r.size(), nc = c.size();
    std::vector<int64_t> weight(nr * nc, 0);
    for (size_t i : g.second) {
      weight[r[rowIndex[static_cast<uint32_t>(pairs[i].first >> 32)]] * nc +
             c[colIndex[static_cast<uint32_t>(pairs[i].first)]]] = pairs[i].second;
    }
    const std::vector<size_t> pick = MaxAssignment(weight, nr, nc);
    for (size_t a = 0; a < nr; ++a) {
      if (pick[a] < nc) total += weight[a * nc + pick[a]];
    }
  }
  return total;
}

std::vector<size_t> MaxScoreAssignment(const std::vector<double>& score, size_t rows, size_t cols) {
  return MaxAssignment(score, rows, cols);
}

}  // namespace qor_replay

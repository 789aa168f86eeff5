/*
 * Turns ground-truth rows and a tracker's boxes into the CLEAR-MOT, identity and HOTA figures.
 * Parsing leaves the rows sorted by frame, and the scorer walks them once with a cursor, so boxes
 * must arrive in rising frame order, with Finish last. Prepare reduces each frame to dense
 * identifiers and an IoU matrix, and the three Score methods work from those stored frames without
 * looking at a box again. Finish totals the boxes first, because the identity and HOTA figures are
 * derived from those totals.
 */
#include "mot_score.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "assignment.hpp"
#include "mot_text.hpp"
#include "recording.hpp"
#include "summary.hpp"

namespace qor_replay {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
// The localisation thresholds of HOTA, computed as TrackEval's
// np.arange(0.05, 0.99, 0.05) computes them, so that a similarity exactly
// at a threshold falls on the same side.
constexpr size_t kAlphas = 19;
double Alpha(size_t a) { return 0.05 + static_cast<double>(a) * 0.05; }

}  // namespace

double BoxIou(const MotBox& a, const MotBox& b) {
  // Negative when the boxes lie apart on this axis. Boxes at left 0 and 5, both 10 wide and 10
  // high on the same top, overlap 5 by 10: 50 / (100 + 100 - 50) = 1/3.
  const double w = std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
  const double h = std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
  // Each side is cut at 0 on its own: for boxes apart on both axes, two negative extents would
  // multiply to a positive area.
  const double inter = std::max(w, 0.0) * std::max(h, 0.0);
  const double uni = a.width * a.height + b.width * b.height - inter;
  // Two boxes without area have an empty union, and the division would be 0 / 0.
  if (uni <= kEps) return 0;
  return inter / uni;
}

bool IsDistractorClass(int32_t cls) { return cls == 2 || cls == 7 || cls == 8 || cls == 12; }

namespace {

// Within a frame an identifier names one box: refuses any repeat in rows
// sorted by frame.
void CheckOneBoxPerIdentifier(const std::string& name, const std::vector<GtRow>& rows) {
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].frame != rows[i - 1].frame) continue;
    // Looks back to the frame's first row, so row i is compared with each earlier row of its
    // frame. The cost grows with the square of a frame's rows, not of the file's.
    size_t first = i - 1;
    while (first > 0 && rows[first - 1].frame == rows[i].frame) --first;
    for (size_t k = first; k < i; ++k) {
      if (rows[k].id == rows[i].id) {
        // GtRow keeps no line number, so 0 stands in the line's place and the frame and identifier
        // locate the row.
        throw BadInput(name + ":0: frame " + std::to_string(rows[i].frame) + " holds identifier " +
                       std::to_string(rows[i].id) + " twice");
      }
    }
  }
}

}  // namespace

GroundTruth ParseGroundTruth(const std::string& name, std::string_view content) {
  MotReading reading;
  // minConf keeps its default, so rows of conf 0 are read too; they become the rows not
  // considered, which Prepare still needs for its assignment.
  reading.withClass = true;
  reading.quoteFields = false;
  std::vector<MotRow> rows;
  ParseMotRows(name, content, reading, 1, &rows);
  for (const MotRow& r : rows) {
    // Checked before sorting, so the first such row in file order is the one named. A width or
    // height of 0 passes, and BoxIou copes with it.
    if (r.width < 0 || r.height < 0) {
      throw BadInput(name + ":" + std::to_string(r.line) + ": a box of negative width or height");
    }
  }
  SortMotRows(&rows);  // the scorer walks frames
  GroundTruth gt;
  gt.rows.reserve(rows.size());
  for (const MotRow& r : rows) {
    // The identifier fits int32 without loss, as ReadRow has refused any other.
    gt.rows.push_back(GtRow{r.frame, static_cast<int32_t>(r.id), MotBox{r.left, r.top, r.width, r.height},
                            r.conf != 0, r.cls});
  }
  // Needs the sorted rows: it finds a frame's rows by their being neighbours.
  CheckOneBoxPerIdentifier(name, gt.rows);
  return gt;
}

GroundTruth ReadGroundTruth(const std::string& path) {
  // A ground truth file of an hour is some megabytes.
  return ParseGroundTruth(path, ReadWholeFile(path, size_t{1} << 30));
}

// Keeps the pointer, not a copy: the ground truth must outlive the scorer and stay unchanged until
// Finish has returned.
MotScorer::MotScorer(const GroundTruth* gt, double threshold) : gt_(gt), threshold_(threshold) {}

void MotScorer::AddFrame(int64_t frame, const ScoredBox* boxes, size_t count) {
  // Skipped frames are prepared without boxes so that their ground truth counts as missed. With
  // nextFrame_ at 1, AddFrame(4) prepares 1, 2 and 3 empty, then 4. A frame number must not go
  // back, as the row cursor is already past its rows.
  for (; nextFrame_ < frame; ++nextFrame_) Prepare(nextFrame_, nullptr, 0);
  Prepare(frame, boxes, count);
  nextFrame_ = frame + 1;
}

void MotScorer::Prepare(int64_t frame, const ScoredBox* boxes, size_t count) {
  // The ground truth of this frame that takes part: pedestrians and
  // distractors, considered or not.
  std::vector<const GtRow*> pool;
  for (; nextRow_ < gt_->rows.size() && gt_->rows[nextRow_].frame <= frame; ++nextRow_) {
    const GtRow& row = gt_->rows[nextRow_];
    // Rows of other classes are passed over entirely, so a box lying on one is not taken out.
    if (row.frame == frame && (row.cls == kPedestrianClass || IsDistractorClass(row.cls))) {
      pool.push_back(&row);
    }
  }
  std::vector<char> removed(count, 0);
  // Pedestrians compete with distractors for the boxes here: a box that the best assignment gives
  // to a pedestrian stays, even if it also overlaps a distractor.
  if (!pool.empty() && count > 0) {
    std::vector<double> score(pool.size() * count);
    for (size_t g = 0; g < pool.size(); ++g) {
      for (size_t t = 0; t < count; ++t) {
        const double iou = BoxIou(pool[g]->box, boxes[t].box);
        // The kEps slack lets in an IoU that rounding has put just under the threshold.
        score[g * count + t] = iou < threshold_ - kEps ? 0 : iou;
      }
    }
    const std::vector<size_t> pick = MaxScoreAssignment(score, pool.size(), count);
    for (size_t g = 0; g < pool.size(); ++g) {
      // The assignment may still pair a row with a box of score 0; that is no match, so the score
      // is tested again before the box is removed.
      if (pick[g] < count && score[g * count + pick[g]] > kEps && IsDistractorClass(pool[g]->cls)) {
        removed[pick[g]] = 1;
        ++removed_;
      }
    }
  }
  Frame f;
  std::vector<const GtRow*> kept;
  for (const GtRow* row : pool) {
    // Pedestrians not considered leave only now, after the assignment. A box paired with one is
    // not removed and stays among the reported boxes.
    if (!row->considered || row->cls != kPedestrianClass) continue;
    kept.push_back(row);
    // A new identifier gets the next free number, a known one keeps its own: identifiers 7, 3, 7
    // become 0, 1, 0. The Score methods can then use plain vectors indexed by identifier.
    f.gt.push_back(gtIndex_.emplace(row->id, static_cast<uint32_t>(gtIndex_.size())).first->second);
  }
  std::vector<const MotBox*> reported;
  for (size_t t = 0; t < count; ++t) {
    if (removed[t]) continue;
    reported.push_back(&boxes[t].box);
    f.tracker.push_back(trackerIndex_.emplace(boxes[t].id, static_cast<uint32_t>(trackerIndex_.size())).first->second);
  }
  // A frame empty on both sides would add nothing to any count.
  if (f.gt.empty() && f.tracker.empty()) return;
  f.iou.resize(f.gt.size() * f.tracker.size());
  for (size_t g = 0; g < kept.size(); ++g) {
    // Stored without the threshold applied, because HOTA also counts matches far below it, from
    // 0.05 on.
    for (size_t t = 0; t < reported.size(); ++t) f.iou[g * reported.size() + t] = BoxIou(kept[g]->box, *reported[t]);
  }
  frames_.push_back(std::move(f));
}

namespace {

uint64_t PairKey(uint32_t g, uint32_t t) { return (static_cast<uint64_t>(g) << 32) | t; }

}  // namespace

MotScores MotScorer::Finish() {
  // Ground truth after the last reported frame still counts as missed. This must come before the
  // index sizes are read, as these frames can bring new identifiers.
  for (; nextFrame_ <= gt_->LastFrame(); ++nextFrame_) Prepare(nextFrame_, nullptr, 0);
  MotScores s;
  s.removed = removed_;
  const size_t nGt = gtIndex_.size(), nTr = trackerIndex_.size();
  s.gtIds = static_cast<int64_t>(nGt);
  s.ids = static_cast<int64_t>(nTr);
  std::vector<int64_t> gtCount(nGt, 0), trCount(nTr, 0);
  for (const Frame& f : frames_) {
    for (uint32_t g : f.gt) ++gtCount[g];
    for (uint32_t t : f.tracker) ++trCount[t];
    s.gtDets += static_cast<int64_t>(f.gt.size());
    s.dets += static_cast<int64_t>(f.tracker.size());
  }

  ScoreClear(gtCount, &s);
  ScoreIdentity(&s);
  ScoreHota(gtCount, trCount, &s);
  return s;
}

// CLEAR-MOT: per frame, the assignment that keeps last frame's pairs where
// it can (a bonus of 1000), then the greatest total IoU.
void MotScorer::ScoreClear(const std::vector<int64_t>& gtCount, MotScores* scores) const {
  MotScores& s = *scores;
  const size_t nGt = gtIndex_.size();
  constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
  // The two memories differ: this one survives gaps and finds identity switches, while prevTracker
  // forgets an unmatched identifier and serves the bonus and the fragments.
  std::vector<uint32_t> lastTracker(nGt, kNone);   // last matched, ever
  std::vector<uint32_t> prevTracker(nGt, kNone);   // matched in the previous scored frame
  std::vector<int64_t> matched(nGt, 0), fragments(nGt, 0);
  double iouSum = 0;
  for (const Frame& f : frames_) {
    const size_t ng = f.gt.size(), nt = f.tracker.size();
    // Without ground truth or without boxes nothing is matched, and the
    // previous frame's pairs carry over to the next.
    if (ng == 0) {
      s.fp += static_cast<int64_t>(nt);
      continue;
    }
    if (nt == 0) {
      s.fn += static_cast<int64_t>(ng);
      continue;
    }
    std::vector<double> score(ng * nt);
    for (size_t g = 0; g < ng; ++g) {
      for (size_t t = 0; t < nt; ++t) {
        const double iou = f.iou[g * nt + t];
        // The bonus outweighs the IoU, which is at most 1: last frame's pair at IoU 0.5 scores
        // 1000.5 and beats a new pair at 0.9. A pair that has fallen below the threshold gets no
        // bonus.
        score[g * nt + t] = iou < threshold_ - kEps ? 0 : (prevTracker[f.gt[g]] == f.tracker[t] ? 1000 : 0) + iou;
      }
    }
    const std::vector<size_t> pick = MaxScoreAssignment(score, ng, nt);
    std::vector<uint32_t> now(nGt, kNone);
    int64_t matches = 0;
    for (size_t g = 0; g < ng; ++g) {
      if (pick[g] >= nt || !(score[g * nt + pick[g]] > kEps)) continue;
      const uint32_t gid = f.gt[g], tid = f.tracker[pick[g]];
      // Compared with the last match ever, so tracker 4, then a frame unmatched, then tracker 9 is
      // one switch. A first match is none.
      if (lastTracker[gid] != kNone && lastTracker[gid] != tid) ++s.idsw;
      lastTracker[gid] = tid;
      now[gid] = tid;
      ++matched[gid];
      ++matches;
      iouSum += f.iou[g * nt + pick[g]];
    }
    for (size_t g = 0; g < nGt; ++g) {
      // A run of matches starts where the previous scored frame had none. Matched, missed, matched
      // gives two runs, and one fragmentation once the first run is taken off below.
      if (prevTracker[g] == kNone && now[g] != kNone) ++fragments[g];
    }
    prevTracker.swap(now);
    s.tp += matches;
    s.fn += static_cast<int64_t>(ng) - matches;
    s.fp += static_cast<int64_t>(nt) - matches;
  }
  for (size_t g = 0; g < nGt; ++g) {
    if (fragments[g] > 0) s.frag += fragments[g] - 1;
    if (gtCount[g] == 0) continue;
    // The limits are not alike: 9 of 10 frames matched is mostly tracked, 8 of 10 partly, 2 of 10
    // still partly, 1 of 10 mostly lost.
    const double ratio = static_cast<double>(matched[g]) / static_cast<double>(gtCount[g]);
    if (ratio > 0.8) {
      ++s.mt;
    } else if (ratio >= 0.2) {
      ++s.pt;
    }
  }
  s.ml = s.gtIds - s.mt - s.pt;
  const double denom = std::max<double>(1, static_cast<double>(s.tp + s.fn));
  // With tp 80, fn 20, fp 10 and 2 switches this is 68 / 100 = 0.68. It falls below 0 when false
  // positives and switches outnumber the matches. The floor of 1 in the denominators avoids 0 / 0.
  s.mota = static_cast<double>(s.tp - s.fp - s.idsw) / denom;
  s.moda = static_cast<double>(s.tp - s.fp) / denom;
  s.recall = static_cast<double>(s.tp) / denom;
  s.precision = static_cast<double>(s.tp) / std::max<double>(1, static_cast<double>(s.tp + s.fp));
  // The mean IoU of the matched pairs, so higher is better.
  s.motp = iouSum / std::max<double>(1, static_cast<double>(s.tp));
}

// Identity: the one-to-one pairing of true and reported identifiers with
// the most frames in which their boxes overlap at the threshold.
void MotScorer::ScoreIdentity(MotScores* scores) const {
  MotScores& s = *scores;
  std::unordered_map<uint64_t, int64_t> together;
  for (const Frame& f : frames_) {
    const size_t nt = f.tracker.size();
    for (size_t g = 0; g < f.gt.size(); ++g) {
      for (size_t t = 0; t < nt; ++t) {
        // Counts every overlapping pair of a frame, so a box can count for several partners here;
        // the matching afterwards leaves each identifier one.
        if (f.iou[g * nt + t] >= threshold_) ++together[PairKey(f.gt[g], f.tracker[t])];
      }
    }
  }
  const std::vector<std::pair<uint64_t, int64_t>> pairs(together.begin(), together.end());
  s.idtp = MaxWeightMatching(pairs);
  // With 100 true boxes, 90 reported and idtp 70, idfn is 30 and idfp 20, so idf1 = 70 / (70 + 10
  // + 15), about 0.737.
  s.idfn = s.gtDets - s.idtp;
  s.idfp = s.dets - s.idtp;
  const double idtp = static_cast<double>(s.idtp);
  s.idr = idtp / std::max<double>(1, idtp + static_cast<double>(s.idfn));
  s.idp = idtp / std::max<double>(1, idtp + static_cast<double>(s.idfp));
  s.idf1 = idtp / std::max(1.0, idtp + 0.5 * static_cast<double>(s.idfp) + 0.5 * static_cast<double>(s.idfn));
}

// HOTA: every frame's assignment weighs IoU by how well the two
// identifiers align over the whole sequence; then, per threshold, the
// detection accuracy and the association accuracy of the matches.
void MotScorer::ScoreHota(const std::vector<int64_t>& gtCount, const std::vector<int64_t>& trCount,
                          MotScores* scores) const {
  MotScores& s = *scores;
  std::unordered_map<uint64_t, double> potential;
  for (const Frame& f : frames_) {
    const size_t ng = f.gt.size(), nt = f.tracker.size();
    std::vector<double> rowSum(ng, 0), colSum(nt, 0);
    for (size_t g = 0; g < ng; ++g) {
      for (size_t t = 0; t < nt; ++t) {
        rowSum[g] += f.iou[g * nt + t];
        colSum[t] += f.iou[g * nt + t];
      }
    }
    for (size_t g = 0; g < ng; ++g) {
      for (size_t t = 0; t < nt; ++t) {
        const double iou = f.iou[g * nt + t];
        const double denom = rowSum[g] + colSum[t] - iou;
        // Adds the pair's share of all overlap its two boxes have in this frame. Alone, the share
        // is 1 at any IoU; at IoU 0.6, with a rival of 0.2 in the row, it is 0.6 / 0.8 = 0.75.
        if (denom > kEps && iou != 0) potential[PairKey(f.gt[g], f.tracker[t])] += iou / denom;
      }
    }
  }
  auto alignment = [&](uint32_t g, uint32_t t) {
    const auto it = potential.find(PairKey(g, t));
    if (it == potential.end()) return 0.0;
    // The shares over the frames either identifier appears in: a total of 10 with 20 true and 15
    // reported boxes gives 10 / (35 - 10) = 0.4.
    return it->second / (static_cast<double>(gtCount[g] + trCount[t]) - it->second);
  };
  std::array<int64_t, kAlphas> tp{}, fn{}, fp{};
  std::array<double, kAlphas> loc{};
  std::unordered_map<uint64_t, std::array<int32_t, kAlphas>> matches;
  for (const Frame& f : frames_) {
    const size_t ng = f.gt.size(), nt = f.tracker.size();
    if (ng == 0 || nt == 0) {
      for (size_t a = 0; a < kAlphas; ++a) {
        fp[a] += static_cast<int64_t>(nt);
        fn[a] += static_cast<int64_t>(ng);
      }
      continue;
    }
    std::vector<double> score(ng * nt);
    for (size_t g = 0; g < ng; ++g) {
      for (size_t t = 0; t < nt; ++t) score[g * nt + t] = alignment(f.gt[g], f.tracker[t]) * f.iou[g * nt + t];
    }
    // One assignment serves all thresholds; they decide afterwards which of its pairs count.
    const std::vector<size_t> pick = MaxScoreAssignment(score, ng, nt);
    std::array<int64_t, kAlphas> found{};
    for (size_t g = 0; g < ng; ++g) {
      if (pick[g] >= nt) continue;
      const double iou = f.iou[g * nt + pick[g]];
      std::array<int32_t, kAlphas>* m = nullptr;
      for (size_t a = 0; a < kAlphas; ++a) {
        // An IoU of 0.62 counts for the 12 thresholds 0.05 to 0.60 and stops at 0.65.
        if (!(iou >= Alpha(a) - kEps)) break;  // the thresholds rise
        ++found[a];
        loc[a] += iou;
        if (m == nullptr) {
          // Looked up once per pair, and only when it reaches the first threshold, so pairs
          // without a match take no entry.
          m = &matches.emplace(PairKey(f.gt[g], f.tracker[pick[g]]), std::array<int32_t, kAlphas>{}).first->second;
        }
        ++(*m)[a];
      }
    }
    for (size_t a = 0; a < kAlphas; ++a) {
      tp[a] += found[a];
      fn[a] += static_cast<int64_t>(ng) - found[a];
      fp[a] += static_cast<int64_t>(nt) - found[a];
    }
  }
  std::array<double, kAlphas> assA{}, assRe{}, assPr{};
  for (const auto& m : matches) {
    const uint32_t g = static_cast<uint32_t>(m.first >> 32), t = static_cast<uint32_t>(m.first);
    for (size_t a = 0; a < kAlphas; ++a) {
      const double c = m.second[a];
      if (c == 0) continue;
      // Squared because each of the pair's c matches contributes the same ratio. For c = 10 with
      // counts 20 and 15 the sum is 10 * 10 / 25 = 4, and over 10 matches the mean is 0.4.
      assA[a] += c * c / std::max(1.0, static_cast<double>(gtCount[g] + trCount[t]) - c);
      assRe[a] += c * c / std::max<double>(1, static_cast<double>(gtCount[g]));
      assPr[a] += c * c / std::max<double>(1, static_cast<double>(trCount[t]));
    }
  }
  for (size_t a = 0; a < kAlphas; ++a) {
    const double t = static_cast<double>(tp[a]);
    const double ass = assA[a] / std::max(1.0, t);
    const double det = t / std::max(1.0, t + static_cast<double>(fn[a] + fp[a]));
    s.assA += ass;
    s.assRe += assRe[a] / std::max(1.0, t);
    s.assPr += assPr[a] / std::max(1.0, t);
    s.detA += det;
    s.detRe += t / std::max(1.0, t + static_cast<double>(fn[a]));
    s.detPr += t / std::max(1.0, t + static_cast<double>(fp[a]));
    // The root is taken per threshold and then averaged, so the final HOTA is not the root of the
    // final DetA times AssA.
    s.hota += std::sqrt(det * ass);
    // A threshold without matches gives 1e-10 / 1e-10 = 1, not 0.
    s.locA += std::max(1e-10, loc[a]) / std::max(1e-10, t);
  }
  // Turns the sums over the thresholds into means.
  for (double* v : {&s.hota, &s.detA, &s.assA, &s.detRe, &s.detPr, &s.assRe, &s.assPr, &s.locA}) *v /= kAlphas;
}

}  // namespace qor_replay

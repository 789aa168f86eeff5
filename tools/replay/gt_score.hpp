// The ground-truth figures of a replay (run --gt, sweep --gt): the boxes the
// library reported, scored against a MOTChallenge ground truth file.
#ifndef QOR_REPLAY_GT_SCORE_HPP
#define QOR_REPLAY_GT_SCORE_HPP

#include <vector>

#include "boxes.hpp"
#include "mot_score.hpp"
#include "replay.hpp"
#include "summary.hpp"

namespace qor_replay {

class GtScore : public FrameSink {
 public:
  // bodies: score the reported bodies, else the faces. Every reported box
  // counts, kept ones included: the host draws them.
  GtScore(const Recording& rec, bool bodies, const GroundTruth* gt, double threshold)
      : boxes_(rec, bodies), scorer_(gt, threshold) {}
  void Add(size_t frame, const FrameOutcome& outcome) override;
  MotScores Finish() { return scorer_.Finish(); }

 private:
  ReportedBoxes boxes_;
  MotScorer scorer_;
  std::vector<ReportedBox> frame_;
  std::vector<ScoredBox> scored_;
};

// Appends the figures under "gt." and TrackEval's names (gt.MOTA, gt.IDF1,
// gt.HOTA, ...).
void AppendGtFigures(const MotScores& scores, Figures* figures);

}  // namespace qor_replay

#endif  // QOR_REPLAY_GT_SCORE_HPP

// Scores of a tracker's boxes against MOTChallenge ground truth, with the
// definitions TrackEval uses for its MOT17 results: the CLEAR-MOT figures
// (MOTA, MOTP, FP, FN, IDSW, Frag, MT/PT/ML), the identity figures (IDF1,
// IDP, IDR) and HOTA with its detection and association parts.
#ifndef QOR_REPLAY_MOT_SCORE_HPP
#define QOR_REPLAY_MOT_SCORE_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor_replay {

// A box as MOTChallenge writes it: corner and extent, in pixels.
struct MotBox {
  double left = 0, top = 0, width = 0, height = 0;
};

// Intersection over union of two boxes; 0 when the union is empty.
double BoxIou(const MotBox& a, const MotBox& b);

// MOTChallenge classes: 1 a pedestrian, the only class scored; boxes
// reported on a person on a vehicle (2), a static person (7), a distractor
// (8) or a reflection (12) are neither right nor wrong and are taken out.
constexpr int32_t kPedestrianClass = 1;
bool IsDistractorClass(int32_t cls);

struct GtRow {
  int64_t frame;  // counted from 1
  int32_t id;
  MotBox box;
  bool considered;  // the conf column is not 0
  int32_t cls;
};

// A ground truth file, its rows in frame order (within a frame, file order).
struct GroundTruth {
  std::vector<GtRow> rows;
  int64_t LastFrame() const { return rows.empty() ? 0 : rows.back().frame; }
};

// frame,id,left,top,width,height[,conf[,class[,visibility]]]; a missing conf
// or class is 1. Throws BadInput ("FILE:LINE: ...").
GroundTruth ParseGroundTruth(const std::string& name, std::string_view content);
GroundTruth ReadGroundTruth(const std::string& path);

// The figures, under TrackEval's names. Shares are fractions (0 to 1), not
// percentages; HOTA, DetA, AssA and LocA are means over the localisation
// thresholds 0.05, 0.10, ..., 0.95.
struct MotScores {
  int64_t gtDets = 0, dets = 0, gtIds = 0, ids = 0;
  int64_t tp = 0, fn = 0, fp = 0, idsw = 0, frag = 0, mt = 0, pt = 0, ml = 0;
  double mota = 0, moda = 0, motp = 0, recall = 0, precision = 0;
  int64_t idtp = 0, idfn = 0, idfp = 0;
  double idf1 = 0, idp = 0, idr = 0;
  double hota = 0, detA = 0, assA = 0, detRe = 0, detPr = 0, assRe = 0, assPr = 0, locA = 0;
  int64_t removed = 0;  // reported boxes taken out on distractors
};

// One reported object of a frame.
struct ScoredBox {
  int32_t id;
  MotBox box;
};

// Takes the tracker's boxes frame by frame and scores them at the end. Each
// frame is first brought into the form TrackEval scores: reported boxes
// that the optimal one-to-one assignment (IoU at least the threshold) pairs
// with a distractor are removed, then only the considered pedestrians stay.
class MotScorer {
 public:
  MotScorer(const GroundTruth* gt, double threshold);
  // Frames in order, counted from 1; a frame not given has no reported box.
  void AddFrame(int64_t frame, const ScoredBox* boxes, size_t count);
  MotScores Finish();

 private:
  struct Frame {
    std::vector<uint32_t> gt;       // dense ground-truth identifiers
    std::vector<uint32_t> tracker;  // dense tracker identifiers
    std::vector<double> iou;        // gt.size() x tracker.size(), row by row
  };
  void Prepare(int64_t frame, const ScoredBox* boxes, size_t count);
  // Finish's three families of figures, from the frames and each
  // identifier's count of boxes.
  void ScoreClear(const std::vector<int64_t>& gtCount, MotScores* s) const;
  void ScoreIdentity(MotScores* s) const;
  void ScoreHota(const std::vector<int64_t>& gtCount, const std::vector<int64_t>& trCount, MotScores* s) const;

  const GroundTruth* gt_;
  double threshold_;
  size_t nextRow_ = 0;
  int64_t nextFrame_ = 1;
  int64_t removed_ = 0;
  std::vector<Frame> frames_;
  std::unordered_map<int32_t, uint32_t> gtIndex_, trackerIndex_;
};

}  // namespace qor_replay

#endif  // QOR_REPLAY_MOT_SCORE_HPP

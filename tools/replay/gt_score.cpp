/*
 * Turns each replayed frame's reported boxes into the scorer's form and feeds them to it, then
 * lists the finished scores as summary figures. GtScore::Add runs once per frame and reuses two
 * member buffers; the result of Finish() goes to AppendGtFigures, which needs no replay state.
 */
#include "gt_score.hpp"

#include <limits>
#include <string>

namespace qor_replay {

void GtScore::Add(size_t frame, const FrameOutcome& outcome) {
  // frame_ holds this frame's boxes as reported, scored_ the same boxes as doubles in the same
  // order.
  boxes_.Frame(outcome, &frame_);
  scored_.clear();
  for (const ReportedBox& b : frame_) {
    scored_.push_back(ScoredBox{b.id, MotBox{static_cast<double>(b.left), static_cast<double>(b.top),
                                             static_cast<double>(b.width), static_cast<double>(b.height)}});
  }
  // The replay counts frames from 0 and MOTChallenge files from 1, so frame 0 is scored as 1. A
  // frame without boxes is handed over too, with size 0.
  scorer_.AddFrame(static_cast<int64_t>(frame) + 1, scored_.data(), scored_.size());
}

void AppendGtFigures(const MotScores& s, Figures* f) {
  struct Row {
    const char* name;
    const char* label;
    double value;
    int better;
    bool count;
  };
  auto n = [](int64_t v) { return static_cast<double>(v); };
  // The fourth column gives the direction: +1 higher is better, -1 lower is better, 0 a plain
  // count without a preference. The last marks whole numbers.
  const Row rows[] = {
      {"HOTA", "HOTA", s.hota, +1, false},
      {"DetA", "HOTA detection accuracy DetA", s.detA, +1, false},
      {"AssA", "HOTA association accuracy AssA", s.assA, +1, false},
      {"DetRe", "HOTA detection recall DetRe", s.detRe, +1, false},
      {"DetPr", "HOTA detection precision DetPr", s.detPr, +1, false},
      {"AssRe", "HOTA association recall AssRe", s.assRe, +1, false},
      {"AssPr", "HOTA association precision AssPr", s.assPr, +1, false},
      {"LocA", "HOTA localisation accuracy LocA", s.locA, +1, false},
      {"MOTA", "MOTA", s.mota, +1, false},
      {"MOTP", "MOTP (mean IoU of the matches)", s.motp, +1, false},
      {"MODA", "MODA", s.moda, +1, false},
      {"CLR_Re", "recall", s.recall, +1, false},
      {"CLR_Pr", "precision", s.precision, +1, false},
      {"CLR_TP", "true positives", n(s.tp), 0, true},
      {"CLR_FN", "false negatives (misses)", n(s.fn), -1, true},
      {"CLR_FP", "false positives", n(s.fp), -1, true},
      {"IDSW", "identity switches IDSW", n(s.idsw), -1, true},
      {"Frag", "fragmentations Frag", n(s.frag), -1, true},
      {"MT", "mostly tracked people MT", n(s.mt), +1, true},
      {"PT", "partly tracked people PT", n(s.pt), 0, true},
      {"ML", "mostly lost people ML", n(s.ml), -1, true},
      {"IDF1", "IDF1", s.idf1, +1, false},
      {"IDP", "identity precision IDP", s.idp, +1, false},
      {"IDR", "identity recall IDR", s.idr, +1, false},
      {"IDTP", "identity true positives IDTP", n(s.idtp), +1, true},
      {"IDFN", "identity false negatives IDFN", n(s.idfn), -1, true},
      {"IDFP", "identity false positives IDFP", n(s.idfp), -1, true},
      {"GT_Dets", "true boxes scored", n(s.gtDets), 0, true},
      {"Dets", "reported boxes scored", n(s.dets), 0, true},
      {"GT_IDs", "true identities", n(s.gtIds), 0, true},
      {"IDs", "reported identities", n(s.ids), 0, true},
      {"removed", "reported boxes removed on distractors", n(s.removed), 0, true},
  };
  for (const Row& r : rows) {
    // Ground-truth scores have no raw-input counterpart, so raw is NaN, which the HTML page shows
    // as an empty cell. Counts get 0 decimals, ratios 4.
    f->metrics.push_back(Metric{std::string("gt.") + r.name, std::string("ground truth: ") + r.label, r.value,
                                std::numeric_limits<double>::quiet_NaN(), r.better, r.count ? 0 : 4});
  }
}

}  // namespace qor_replay

#include "summary.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <map>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "gt_score.hpp"

namespace qor_replay {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int64_t kNever = std::numeric_limits<int64_t>::min() / 2;

// The seven property groups of a face, in FaceResult order.
enum Prop { kDir, kAge, kGender, kGaze, kBlink, kExpression, kUser, kPropCount };
const char* const kPropNames[kPropCount] = {"direction", "age",        "gender",     "gaze",
                                             "blink",     "expression", "recognition"};
int32_t ExecuteFlags::*const kPropFlags[kPropCount] = {
    &ExecuteFlags::direction, &ExecuteFlags::age,        &ExecuteFlags::gender,
    &ExecuteFlags::gaze,      &ExecuteFlags::blink,      &ExecuteFlags::expression,
    &ExecuteFlags::recognition};

// Several words of one value folded into one number to compare.
int64_t Pack(int32_t a, int32_t b = 0, int32_t c = 0) {
  return ((static_cast<int64_t>(a) + 4096) << 26) | ((static_cast<int64_t>(b) + 4096) << 13) |
         (static_cast<int64_t>(c) + 4096);
}

bool RawValue(const FrameFace& f, int p, int64_t* v) {
  switch (p) {
    case kDir:
      if (f.dirConfidence == QOR_NO_VALUE) return false;
      *v = Pack(f.dirLR, f.dirUD, f.dirRoll);
      return true;
    case kAge:
      *v = f.age;
      return f.age != QOR_NO_VALUE;
    case kGender:
      *v = f.gender;
      return f.gender != QOR_NO_VALUE;
    case kGaze:
      *v = Pack(f.gazeLR, f.gazeUD);
      return f.gazeLR != QOR_NO_VALUE && f.gazeUD != QOR_NO_VALUE;
    case kBlink:
      *v = Pack(f.blinkLeft, f.blinkRight);
      return f.blinkLeft != QOR_NO_VALUE && f.blinkRight != QOR_NO_VALUE;
    case kExpression:
      *v = ExpressionOf(f.expressionScore);
      return f.expressionDegree != QOR_NO_VALUE;
    default:
      *v = f.userId;
      return f.userId != QOR_NO_VALUE && f.userId != QOR_NOT_RECOGNISED;
  }
}

// The value a result shows; false while its status is QOR_STATUS_NONE.
bool ShownValue(const FaceResult& r, int p, int64_t* v) {
  switch (p) {
    case kDir:
      *v = Pack(r.dirLR, r.dirUD, r.dirRoll);
      return r.dirStatus != QOR_STATUS_NONE;
    case kAge:
      *v = r.age;
      return r.ageStatus != QOR_STATUS_NONE;
    case kGender:
      *v = r.gender;
      return r.genderStatus != QOR_STATUS_NONE;
    case kGaze:
      *v = Pack(r.gazeLR, r.gazeUD);
      return r.gazeStatus != QOR_STATUS_NONE;
    case kBlink:
      *v = Pack(r.blinkLeft, r.blinkRight);
      return r.blinkStatus != QOR_STATUS_NONE;
    case kExpression:
      *v = r.expression;
      return r.expressionStatus != QOR_STATUS_NONE;
    default:
      *v = r.userId;
      return r.recognitionStatus != QOR_STATUS_NONE;
  }
}

struct Changes {
  bool has = false;
  int64_t last = 0;
  void See(int64_t v, int64_t* changes) {
    if (has && v != last) ++*changes;
    has = true;
    last = v;
  }
};

// The three values that settle: age, gender, recognised user.
enum Settle { kSettleAge, kSettleGender, kSettleUser, kSettleCount };
int32_t SettleStatus(const FaceResult& r, int k) {
  return k == kSettleAge ? r.ageStatus : k == kSettleGender ? r.genderStatus : r.recognitionStatus;
}
const char* const kSettleNames[kSettleCount] = {"age", "gender", "user"};
const int kSettleProp[kSettleCount] = {kAge, kGender, kUser};

struct Track {
  int64_t first = 0;
  int64_t frames = 0;
  Changes raw[kPropCount];
  Changes shown[kPropCount];
  int64_t settled[kSettleCount] = {-1, -1, -1};
  Changes user;  // the settled or held user
  int64_t userChanges = 0;
};

struct KindCounts {
  int64_t objects = 0;   // object-frames reported
  int64_t detected = 0;  // input detections of the frames worked on
  int64_t maxPerFrame = 0;
  int64_t kept = 0;           // object-frames kept while undetected
  int64_t framesWithKept = 0;
  std::unordered_map<int32_t, Track> tracks;
};

struct Person {
  int64_t lastSeen = kNever;
  int32_t lastTrack = -1;
  int64_t visitStart = 0;
  uint32_t visit = 0;  // counted over all people
  std::vector<int32_t> visitTracks;
  bool settled[kSettleCount] = {false, false, false};
};

struct TruthCounts {
  std::unordered_map<int32_t, Person> persons;
  // Co-occurrences of IDF1: real person << 32 | trackingId. A person's true
  // trajectory is the whole recording, however often they leave and return.
  std::unordered_map<uint64_t, int64_t> pairs;
  // The same with each visit as a trajectory of its own: visit << 32 | trackingId.
  std::unordered_map<uint64_t, int64_t> visitPairs;
  int64_t truthObjects = 0;                      // detections carrying truth
  int64_t reported = 0;                          // of them, reported by an object
  int64_t settledFrames[kSettleCount] = {0, 0, 0};  // reported faces of people with the value settled or held
  int64_t switches = 0;
  int64_t fragmented = 0;
  int64_t visits = 0;
  int64_t settleSum[kSettleCount] = {0, 0, 0};
  int64_t settleCount[kSettleCount] = {0, 0, 0};
  // Attribute errors: sums and counts, raw and shown.
  double errSum[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
  int64_t errCount[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};

  void CloseVisit(Person* p) {
    if (p->visitTracks.size() > 1) ++fragmented;
    p->visitTracks.clear();
  }
};

}  // namespace

struct Summary::State {
  const Recording& rec;
  Settings settings;
  SummaryOptions options;
  bool truth = false;
  int64_t frames = 0;
  int64_t refused = 0;
  int64_t executeFailed = 0;
  std::map<std::string, int64_t> refusedBy;
  int64_t costSum = 0;
  int64_t costMax = 0;
  int64_t rawChanges[kPropCount] = {0};
  int64_t shownChanges[kPropCount] = {0};
  KindCounts kinds[2];   // faces, bodies
  TruthCounts truths[2];
  std::unique_ptr<GtScore> gt;

  State(const Recording& r, const Settings& s, const SummaryOptions& o)
      : rec(r), settings(s), options(o), truth(r.HasTruth()) {
    if (o.gt != nullptr) gt.reset(new GtScore(r, o.gtBodies, o.gt, o.gtThreshold));
  }

  bool FlagOn(int32_t ExecuteFlags::*flag) const { return settings.flags.*flag == 1; }
  // The figures of a kind the recording never holds are all zero: they are
  // left out (unless the recording holds nothing at all).
  bool Holds(int kind) const {
    if (rec.faces.empty() && rec.bodies.empty()) return true;
    return kind == 0 ? !rec.faces.empty() : !rec.bodies.empty();
  }

  // Which group of a refused frame the library's value check fails on.
  std::string RefusalGroup(size_t frame) {
    FrameResult fr;
    rec.Fill(frame, &fr);
    bool anyProperty = false;
    for (auto flag : kPropFlags) anyProperty = anyProperty || FlagOn(flag);
    struct Probe {
      const char* name;
      bool on;
      int32_t ExecuteFlags::*flag;
    };
    const Probe probes[] = {
        {"body values", FlagOn(&ExecuteFlags::bodyTracking), &ExecuteFlags::bodyTracking},
        {"face values", FlagOn(&ExecuteFlags::faceTracking) || anyProperty, &ExecuteFlags::faceTracking},
        {"direction", anyProperty, &ExecuteFlags::direction},
        {"age", FlagOn(&ExecuteFlags::age), &ExecuteFlags::age},
        {"gender", FlagOn(&ExecuteFlags::gender), &ExecuteFlags::gender},
        {"gaze", FlagOn(&ExecuteFlags::gaze), &ExecuteFlags::gaze},
        {"blink", FlagOn(&ExecuteFlags::blink), &ExecuteFlags::blink},
        {"expression", FlagOn(&ExecuteFlags::expression), &ExecuteFlags::expression},
        {"recognition", FlagOn(&ExecuteFlags::recognition), &ExecuteFlags::recognition},
    };
    for (const Probe& p : probes) {
      if (!p.on) continue;
      ExecuteFlags one;
      memset(&one, 0, sizeof(one));
      one.*p.flag = 1;
      if (QOR_IsValidValue(&fr, &one) != 1) return p.name;
    }
    return "other";
  }

  void SeeTruth(int kind, int64_t frame, int32_t truthId, int32_t trackId, const FrameFace* raw,
                const FaceResult* shown) {
    TruthCounts& t = truths[kind];
    Person& p = t.persons[truthId];
    if (p.lastSeen == kNever || frame - p.lastSeen > options.viewGap) {
      t.CloseVisit(&p);
      p.visit = static_cast<uint32_t>(t.visits);
      ++t.visits;
      p.visitStart = frame;
      for (bool& s : p.settled) s = false;
    } else if (p.lastTrack != trackId) {
      ++t.switches;
    }
    if (std::find(p.visitTracks.begin(), p.visitTracks.end(), trackId) == p.visitTracks.end()) {
      p.visitTracks.push_back(trackId);
    }
    p.lastTrack = trackId;
    p.lastSeen = frame;
    ++t.pairs[(static_cast<uint64_t>(static_cast<uint32_t>(truthId)) << 32) | static_cast<uint32_t>(trackId)];
    ++t.visitPairs[(static_cast<uint64_t>(p.visit) << 32) | static_cast<uint32_t>(trackId)];
    ++t.reported;
    if (shown == nullptr) return;
    for (int k = 0; k < kSettleCount; ++k) {
      if (SettleStatus(*shown, k) >= QOR_STATUS_SETTLED) ++t.settledFrames[k];
      if (!p.settled[k] && SettleStatus(*shown, k) >= QOR_STATUS_SETTLED) {
        p.settled[k] = true;
        t.settleSum[k] += frame - p.visitStart + 1;
        ++t.settleCount[k];
      }
    }
    if (options.people == nullptr) return;
    auto it = options.people->find(truthId);
    if (it == options.people->end()) return;
    const PersonTruth& real = it->second;
    const int32_t want[4] = {real.age, real.gender, real.expression, real.userId};
    const int props[4] = {kAge, kGender, kExpression, kUser};
    for (int a = 0; a < 4; ++a) {
      if (want[a] == QOR_NO_VALUE || !FlagOn(kPropFlags[props[a]])) continue;
      int64_t v;
      if (RawValue(*raw, props[a], &v)) {
        t.errSum[0][a] += a == 0 ? std::fabs(static_cast<double>(v - want[a])) : (v != want[a] ? 1 : 0);
        ++t.errCount[0][a];
      }
      if (ShownValue(*shown, props[a], &v)) {
        t.errSum[1][a] += a == 0 ? std::fabs(static_cast<double>(v - want[a])) : (v != want[a] ? 1 : 0);
        ++t.errCount[1][a];
      }
    }
  }
};

Summary::Summary(const Recording& rec, const Settings& settings, const SummaryOptions& options)
    : s_(new State(rec, settings, options)) {}

Summary::~Summary() { delete s_; }

void Summary::Add(size_t frame, const FrameOutcome& o) {
  State& s = *s_;
  const int64_t f = static_cast<int64_t>(frame);
  ++s.frames;
  if (s.gt) s.gt->Add(frame, o);
  if (o.set != QOR_OK) {
    ++s.refused;
    ++s.refusedBy[s.RefusalGroup(frame)];
  }
  if (o.execute != QOR_OK) ++s.executeFailed;
  s.costSum += o.costNs;
  s.costMax = std::max(s.costMax, o.costNs);
  const FrameSlot* used = o.used != kNoFrame ? &s.rec.frames[o.used] : nullptr;

  for (int kind = 0; kind < 2; ++kind) {
    KindCounts& k = s.kinds[kind];
    const int32_t n = kind == 0 ? o.faceCount : o.bodyCount;
    k.objects += n;
    k.maxPerFrame = std::max<int64_t>(k.maxPerFrame, n);
    if (used != nullptr) k.detected += kind == 0 ? used->faceCount : used->bodyCount;
    bool anyKept = false;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t detectIndex = kind == 0 ? o.faces[i].detectIndex : o.bodies[i].detectIndex;
      const int32_t id = kind == 0 ? o.faces[i].trackingId : o.bodies[i].trackingId;
      auto inserted = k.tracks.emplace(id, Track{});
      Track& t = inserted.first->second;
      if (inserted.second) t.first = f;
      ++t.frames;
      const bool detected = detectIndex >= 0 && used != nullptr;
      if (!detected) {
        ++k.kept;
        anyKept = true;
      }
      const size_t at = detected ? (kind == 0 ? used->faceStart : used->bodyStart) +
                                       static_cast<size_t>(detectIndex)
                                 : 0;
      const FrameFace* raw = detected && kind == 0 ? &s.rec.faces[at] : nullptr;
      if (kind == 0) {
        const FaceResult& r = o.faces[i];
        for (int p = 0; p < kPropCount; ++p) {
          if (!s.FlagOn(kPropFlags[p])) continue;
          int64_t v;
          if (raw != nullptr && RawValue(*raw, p, &v)) t.raw[p].See(v, &s.rawChanges[p]);
          if (ShownValue(r, p, &v)) t.shown[p].See(v, &s.shownChanges[p]);
        }
        for (int st = 0; st < kSettleCount; ++st) {
          if (t.settled[st] < 0 && s.FlagOn(kPropFlags[kSettleProp[st]]) &&
              SettleStatus(r, st) == QOR_STATUS_SETTLED) {
            t.settled[st] = f - t.first + 1;
          }
        }
        if (s.FlagOn(&ExecuteFlags::recognition) && r.recognitionStatus >= QOR_STATUS_SETTLED) {
          t.user.See(r.userId, &t.userChanges);
        }
      }
      if (detected && s.truth) {
        const int32_t truthId = (kind == 0 ? s.rec.faceTruth : s.rec.bodyTruth)[at];
        if (truthId != kNoTruth) {
          s.SeeTruth(kind, f, truthId, id, raw, kind == 0 ? &o.faces[i] : nullptr);
        }
      }
    }
    if (anyKept) ++k.framesWithKept;
    if (used != nullptr && s.truth) {
      const std::vector<int32_t>& truths = kind == 0 ? s.rec.faceTruth : s.rec.bodyTruth;
      const uint32_t start = kind == 0 ? used->faceStart : used->bodyStart;
      const int32_t count = kind == 0 ? used->faceCount : used->bodyCount;
      for (int32_t i = 0; i < count; ++i) {
        if (truths[start + static_cast<size_t>(i)] != kNoTruth) ++s.truths[kind].truthObjects;
      }
    }
  }
}

namespace {

void Put(Figures* f, const std::string& key, const std::string& label, double value, int better,
         int decimals, double raw = kNaN) {
  f->metrics.push_back(Metric{key, label, value, raw, better, decimals});
}

double Ratio(double a, double b) { return b != 0 ? a / b : kNaN; }

}  // namespace

Figures Summary::Finish() {
  State& s = *s_;
  Figures f;
  const double frames = static_cast<double>(s.frames);
  Put(&f, "frames", "frames", frames, 0, 0);
  Put(&f, "refused", "frames refused", static_cast<double>(s.refused), -1, 0);
  for (const auto& r : s.refusedBy) f.refusedBy.emplace_back(r.first, r.second);
  if (s.executeFailed > 0) {
    Put(&f, "execute_failed", "frames whose execution failed", static_cast<double>(s.executeFailed), -1, 0);
  }
  const char* kindNames[2] = {"faces", "bodies"};
  const int32_t ExecuteFlags::*kindFlags[2] = {&ExecuteFlags::faceTracking, &ExecuteFlags::bodyTracking};
  bool anyProperty = false;
  for (auto flag : kPropFlags) anyProperty = anyProperty || s.FlagOn(flag);
  for (int kind = 0; kind < 2; ++kind) {
    const KindCounts& k = s.kinds[kind];
    const bool on = s.settings.flags.*kindFlags[kind] == 1 || (kind == 0 && anyProperty);
    if (!on || !s.Holds(kind)) continue;
    const std::string n = kindNames[kind];
    std::vector<int64_t> lengths;
    lengths.reserve(k.tracks.size());
    for (const auto& t : k.tracks) lengths.push_back(t.second.frames);
    std::sort(lengths.begin(), lengths.end());
    double mean = 0, median = 0, max = 0;
    if (!lengths.empty()) {
      for (int64_t l : lengths) mean += static_cast<double>(l);
      mean /= static_cast<double>(lengths.size());
      const size_t m = lengths.size() / 2;
      median = lengths.size() % 2 == 1 ? static_cast<double>(lengths[m])
                                       : static_cast<double>(lengths[m - 1] + lengths[m]) / 2.0;
      max = static_cast<double>(lengths.back());
    }
    Put(&f, n + ".per_frame", n + " per frame, mean", Ratio(static_cast<double>(k.objects), frames), 0, 2,
        Ratio(static_cast<double>(k.detected), frames));
    Put(&f, n + ".per_frame_max", n + " per frame, max", static_cast<double>(k.maxPerFrame), 0, 0);
    Put(&f, n + ".ids", n + ": distinct tracking identifiers", static_cast<double>(k.tracks.size()), -1, 0);
    Put(&f, n + ".track_mean", n + ": track length mean (frames)", mean, +1, 1);
    Put(&f, n + ".track_median", n + ": track length median (frames)", median, +1, 1);
    Put(&f, n + ".track_max", n + ": track length max (frames)", max, +1, 0);
    Put(&f, n + ".ids_per_1000", n + ": identifiers started per 1000 frames",
        Ratio(static_cast<double>(k.tracks.size()) * 1000.0, frames), -1, 2);
    Put(&f, n + ".kept_frames", n + ": frames with an object kept while undetected",
        static_cast<double>(k.framesWithKept), 0, 0);
    Put(&f, n + ".kept_objects", n + ": objects kept while undetected (object-frames)",
        static_cast<double>(k.kept), 0, 0);
  }
  // Flicker: value changes per 100 reported face-frames, shown against raw.
  const KindCounts& faces = s.kinds[0];
  const bool faceFigures = s.Holds(0);
  for (int p = 0; p < kPropCount; ++p) {
    if (!faceFigures || !s.FlagOn(kPropFlags[p])) continue;
    const std::string name = kPropNames[p];
    Put(&f, "flicker." + name, "flicker " + name + " (changes per 100 face-frames)",
        Ratio(static_cast<double>(s.shownChanges[p]) * 100.0, static_cast<double>(faces.objects)), -1, 2,
        Ratio(static_cast<double>(s.rawChanges[p]) * 100.0, static_cast<double>(faces.objects)));
  }
  for (int st = 0; st < kSettleCount; ++st) {
    if (!faceFigures || !s.FlagOn(kPropFlags[kSettleProp[st]])) continue;
    int64_t sum = 0, count = 0;
    for (const auto& t : faces.tracks) {
      if (t.second.settled[st] >= 0) {
        sum += t.second.settled[st];
        ++count;
      }
    }
    const std::string name = kSettleNames[st];
    Put(&f, "settle." + name, "frames until " + name + " first settles (mean per track)",
        Ratio(static_cast<double>(sum), static_cast<double>(count)), -1, 1);
    Put(&f, "settled." + name, "tracks whose " + name + " settled (share)",
        Ratio(static_cast<double>(count), static_cast<double>(faces.tracks.size())), +1, 3);
  }
  if (faceFigures && s.FlagOn(&ExecuteFlags::recognition)) {
    int64_t changes = 0;
    for (const auto& t : faces.tracks) changes += t.second.userChanges;
    Put(&f, "user_changes", "recognised-user changes per track", Ratio(static_cast<double>(changes), static_cast<double>(faces.tracks.size())), -1, 3);
  }
  Put(&f, "cost_us", "library cost per frame (us, mean)", Ratio(static_cast<double>(s.costSum) / 1000.0, frames), -1, 2);
  Put(&f, "cost_us_max", "library cost per frame (us, max)", static_cast<double>(s.costMax) / 1000.0, -1, 1);

  if (s.truth) {
    for (int kind = 0; kind < 2; ++kind) {
      TruthCounts& t = s.truths[kind];
      if (t.truthObjects == 0) continue;
      for (auto& p : t.persons) t.CloseVisit(&p.second);
      std::vector<std::pair<uint64_t, int64_t>> pairs(t.pairs.begin(), t.pairs.end());
      const double idtp = static_cast<double>(MaxWeightMatching(pairs));
      const double gt = static_cast<double>(t.truthObjects);
      const double hyp = static_cast<double>(s.kinds[kind].objects);
      const std::string n = kindNames[kind];
      Put(&f, n + ".switches", n + ": identity switches", static_cast<double>(t.switches), -1, 0);
      Put(&f, n + ".fragmented", n + ": visits split over several identifiers",
          static_cast<double>(t.fragmented), -1, 0);
      Put(&f, n + ".visits", n + ": visits of real people", static_cast<double>(t.visits), 0, 0);
      Put(&f, n + ".idp", n + ": identity precision IDP", Ratio(idtp, hyp), +1, 4);
      Put(&f, n + ".idr", n + ": identity recall IDR", Ratio(idtp, gt), +1, 4);
      Put(&f, n + ".idf1", n + ": IDF1", Ratio(2 * idtp, gt + hyp), +1, 4);
      std::vector<std::pair<uint64_t, int64_t>> visitPairs(t.visitPairs.begin(), t.visitPairs.end());
      const double visitIdtp = static_cast<double>(MaxWeightMatching(visitPairs));
      Put(&f, n + ".idf1_visit", n + ": IDF1, each visit its own trajectory", Ratio(2 * visitIdtp, gt + hyp), +1, 4);
      Put(&f, n + ".coverage", n + ": true objects reported (share)", Ratio(static_cast<double>(t.reported), gt), +1, 4);
      if (kind != 0) continue;
      const char* attr[4] = {"age_mae", "gender_error", "expression_error", "user_error"};
      const char* attrLabel[4] = {"age mean absolute error (years)", "gender error rate",
                                  "expression error rate", "recognised-user error rate"};
      const int props[4] = {kAge, kGender, kExpression, kUser};
      for (int a = 0; a < 4; ++a) {
        if (!s.FlagOn(kPropFlags[props[a]]) || (t.errCount[0][a] == 0 && t.errCount[1][a] == 0)) continue;
        Put(&f, attr[a], attrLabel[a],
            Ratio(t.errSum[1][a], static_cast<double>(t.errCount[1][a])), -1, a == 0 ? 2 : 4,
            Ratio(t.errSum[0][a], static_cast<double>(t.errCount[0][a])));
      }
      // Beside the errors, how much is scored: an error rate falls when
      // fewer values settle.
      for (int st = 0; st < kSettleCount; ++st) {
        if (!s.FlagOn(kPropFlags[kSettleProp[st]])) continue;
        const std::string name = kSettleNames[st];
        Put(&f, "coverage." + name, "reported faces of real people with a settled " + name + " (share)",
            Ratio(static_cast<double>(t.settledFrames[st]), static_cast<double>(t.reported)), +1, 4);
      }
      for (int st = 0; st < kSettleCount; ++st) {
        if (!s.FlagOn(kPropFlags[kSettleProp[st]])) continue;
        const std::string name = kSettleNames[st];
        Put(&f, "person_settle." + name, "frames until a person's " + name + " first settles (mean per visit)",
            Ratio(static_cast<double>(t.settleSum[st]), static_cast<double>(t.settleCount[st])), -1, 1);
      }
    }
  }
  if (s.gt) AppendGtFigures(s.gt->Finish(), &f);
  return f;
}

namespace {

// Hungarian method (shortest augmenting paths with potentials) on a dense
// rows x cols cost matrix, rows <= cols; returns the least total cost.
int64_t MinCostAssignment(const std::vector<int64_t>& cost, size_t rows, size_t cols) {
  const int64_t inf = std::numeric_limits<int64_t>::max() / 4;
  std::vector<int64_t> u(rows + 1, 0), v(cols + 1, 0);
  std::vector<size_t> match(cols + 1, 0), way(cols + 1, 0);
  for (size_t i = 1; i <= rows; ++i) {
    match[0] = i;
    size_t j0 = 0;
    std::vector<int64_t> minv(cols + 1, inf);
    std::vector<char> used(cols + 1, 0);
    do {
      used[j0] = 1;
      const size_t i0 = match[j0];
      int64_t delta = inf;
      size_t j1 = 0;
      for (size_t j = 1; j <= cols; ++j) {
        if (used[j]) continue;
        const int64_t cur = cost[(i0 - 1) * cols + (j - 1)] - u[i0] - v[j];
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
  int64_t total = 0;
  for (size_t j = 1; j <= cols; ++j) {
    if (match[j] != 0) total += cost[(match[j] - 1) * cols + (j - 1)];
  }
  return total;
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
    const bool flip = r.size() > c.size();
    const size_t nr = flip ? c.size() : r.size();
    const size_t nc = flip ? r.size() : c.size();
    std::vector<int64_t> cost(nr * nc, 0);
    for (size_t i : g.second) {
      size_t a = r[rowIndex[static_cast<uint32_t>(pairs[i].first >> 32)]];
      size_t b = c[colIndex[static_cast<uint32_t>(pairs[i].first)]];
      if (flip) std::swap(a, b);
      cost[a * nc + b] = -pairs[i].second;
    }
    total -= MinCostAssignment(cost, nr, nc);
  }
  return total;
}

std::string PeoplePathFor(const std::string& recordingPath) {
  const size_t slash = recordingPath.find_last_of('/');
  const size_t dot = recordingPath.find_last_of('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExt ? recordingPath.substr(0, dot) : recordingPath) + ".people.json";
}

std::string GroundTruthPathFor(const std::string& recordingPath) {
  const std::string people = PeoplePathFor(recordingPath);
  return people.substr(0, people.size() - std::string(".people.json").size()) + ".gt.txt";
}

std::string EncodePeople(const People& people) {
  std::vector<int32_t> ids;
  for (const auto& p : people) ids.push_back(p.first);
  std::sort(ids.begin(), ids.end());
  std::string out = "{\"people\":[";
  for (size_t i = 0; i < ids.size(); ++i) {
    const PersonTruth& t = people.at(ids[i]);
    if (i > 0) out += ",";
    out += "\n{\"truth\":" + std::to_string(ids[i]) + ",\"age\":" + std::to_string(t.age) +
           ",\"gender\":" + std::to_string(t.gender) + ",\"expression\":" +
           std::to_string(t.expression) + ",\"userId\":" + std::to_string(t.userId) + "}";
  }
  out += "\n]}\n";
  return out;
}

namespace {

// The JSON reader's message in the tool's words: its code and position
// ("[json.exception.parse_error.101] parse error at line 3, column 5: ")
// left out, the input's bytes in it escaped.
std::string ReaderWords(const std::string& what) {
  size_t start = what.find("] ");
  start = start == std::string::npos ? 0 : start + 2;
  if (what.compare(start, 12, "parse error ") == 0) {
    const size_t colon = what.find(": ", start);
    if (colon != std::string::npos) start = colon + 2;
  }
  return EscapeText(what.substr(start, 200));
}

// An integer of 32 bits at key of entry, or QOR_NO_VALUE when absent.
int32_t PersonField(const std::string& where, const nlohmann::json& entry, const char* key,
                    bool required) {
  const auto it = entry.find(key);
  if (it == entry.end()) {
    if (required) throw BadInput(where + ": the key \"" + key + "\" is missing");
    return QOR_NO_VALUE;
  }
  const bool integer = it->is_number_integer();
  const int64_t v = integer && it->is_number_unsigned() && it->get<uint64_t>() > INT32_MAX ? INT64_MAX
                    : integer ? it->get<int64_t>() : 0;
  if (!integer || v < INT32_MIN || v > INT32_MAX) {
    throw BadInput(where + "." + key + ": expected an integer of 32 bits");
  }
  return static_cast<int32_t>(v);
}

}  // namespace

People ParsePeople(const std::string& name, const std::string& content) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(content);
  } catch (const nlohmann::json::parse_error& e) {
    const size_t at = std::min(content.size(), e.byte > 0 ? static_cast<size_t>(e.byte - 1) : 0);
    const auto line = std::count(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
    throw BadInput(name + ":" + std::to_string(line) + ": not JSON: " + ReaderWords(e.what()));
  }
  const auto list = doc.is_object() ? doc.find("people") : doc.end();
  if (!doc.is_object() || list == doc.end() || !list->is_array()) {
    throw BadInput(name + ":1: expected {\"people\":[...]}");
  }
  People people;
  for (size_t i = 0; i < list->size(); ++i) {
    const nlohmann::json& p = (*list)[i];
    const std::string where = name + ":1: people[" + std::to_string(i) + "]";
    if (!p.is_object()) throw BadInput(where + ": expected an object");
    PersonTruth t;
    t.age = PersonField(where, p, "age", false);
    t.gender = PersonField(where, p, "gender", false);
    t.expression = PersonField(where, p, "expression", false);
    t.userId = PersonField(where, p, "userId", false);
    people[PersonField(where, p, "truth", true)] = t;
  }
  return people;
}

People PeopleFromEstimates(const Recording& rec) {
  std::unordered_map<int32_t, std::map<int32_t, int64_t>> votes[4];
  for (size_t i = 0; i < rec.faces.size(); ++i) {
    const int32_t id = rec.faceTruth[i];
    if (id == kNoTruth) continue;
    const FrameFace& f = rec.faces[i];
    if (f.age != QOR_NO_VALUE) ++votes[0][id][f.age];
    if (f.gender != QOR_NO_VALUE) ++votes[1][id][f.gender];
    if (f.expressionDegree != QOR_NO_VALUE) ++votes[2][id][ExpressionOf(f.expressionScore)];
    if (f.userId != QOR_NO_VALUE && f.userId != QOR_NOT_RECOGNISED) ++votes[3][id][f.userId];
  }
  People people;
  for (int a = 0; a < 4; ++a) {
    for (const auto& person : votes[a]) {
      int32_t value = QOR_NO_VALUE;
      if (a == 0) {  // median age
        int64_t total = 0, seen = 0;
        for (const auto& v : person.second) total += v.second;
        for (const auto& v : person.second) {
          seen += v.second;
          if (seen * 2 >= total) {
            value = v.first;
            break;
          }
        }
      } else {
        int64_t best = 0;
        for (const auto& v : person.second) {
          if (v.second > best) {
            best = v.second;
            value = v.first;
          }
        }
      }
      PersonTruth& t = people[person.first];
      (a == 0 ? t.age : a == 1 ? t.gender : a == 2 ? t.expression : t.userId) = value;
    }
  }
  return people;
}

namespace {

std::string Number(double v, int decimals) {
  if (std::isnan(v)) return "-";
  std::ostringstream s;
  s << std::fixed << std::setprecision(decimals) << v;
  return s.str();
}

}  // namespace

void PrintSummary(const Figures& figures, const std::string& title, std::ostream& out) {
  out << title << "\n";
  size_t width = 0;
  for (const Metric& m : figures.metrics) width = std::max(width, m.label.size());
  for (const Metric& m : figures.metrics) {
    out << "  " << m.label << std::string(width - m.label.size() + 2, ' ') << Number(m.value, m.decimals);
    if (!std::isnan(m.raw)) out << "   (raw input " << Number(m.raw, m.decimals) << ")";
    out << "\n";
    if (m.key == "refused") {
      for (const auto& r : figures.refusedBy) {
        out << "    " << r.first << ": " << r.second << "\n";
      }
    }
  }
}

std::string SummaryJson(const Figures& figures, const std::string& recording, const Settings& settings) {
  nlohmann::ordered_json doc;
  doc["recording"] = recording;
  doc["settings"] = settings.Describe();
  // Counts (the figures without decimals) as integers, the rest as numbers.
  auto value = [](double v, int decimals) {
    if (std::isnan(v)) return nlohmann::ordered_json();
    if (decimals == 0 && std::fabs(v) < 9.0e15) return nlohmann::ordered_json(static_cast<int64_t>(v));
    return nlohmann::ordered_json(v);
  };
  for (const Metric& m : figures.metrics) {
    doc[m.key] = value(m.value, m.decimals);
    if (!std::isnan(m.raw)) doc[m.key + ".raw"] = value(m.raw, m.decimals);
  }
  nlohmann::ordered_json refused = nlohmann::ordered_json::object();
  for (const auto& r : figures.refusedBy) refused[r.first] = r.second;
  doc["refused_by"] = refused;
  return doc.dump(2) + "\n";
}

const Metric* Figures::Find(const std::string& key) const {
  for (const Metric& m : metrics) {
    if (m.key == key) return &m;
  }
  return nullptr;
}

int32_t ExpressionOf(const int32_t* scores) {
  int32_t best = 0, index = 0;
  for (int32_t i = 0; i < QOR_EXPRESSIONS; ++i) {
    if (scores[i] > best && scores[i] != QOR_NO_VALUE) {
      best = scores[i];
      index = i;
    }
  }
  return index;
}

}  // namespace qor_replay

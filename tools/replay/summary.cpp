/*
 * Adds up the outcome of each replayed frame and turns the totals into named figures. Add folds
 * one frame into State: counts per kind, a Track per tracking identifier and, where detections
 * carry truth, a Person per real person through SeeTruth. Frames have to come in increasing order,
 * because value changes, visits and settling times are measured against what was seen before.
 * Finish writes the figures group by group, some with the same measure on the recorded input
 * beside them as raw. It also closes the open visits, so it belongs after the last Add.
 */
#include "summary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

#include "assignment.hpp"
#include "gt_score.hpp"

namespace qor_replay {

namespace {

// Stands for "no value": a ratio over nothing, or a figure without a raw counterpart.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Halved so that subtracting it from a frame number cannot overflow int64_t.
constexpr int64_t kNever = std::numeric_limits<int64_t>::min() / 2;

// The seven property groups of a face, in FaceResult order.
enum Prop { kDir, kAge, kGender, kGaze, kBlink, kExpression, kUser, kPropCount };
// Indexed by Prop, like kPropFlags below; the three must keep one order.
const char* const kPropNames[kPropCount] = {"direction", "age",        "gender",     "gaze",
                                             "blink",     "expression", "recognition"};
int32_t ExecuteFlags::*const kPropFlags[kPropCount] = {
    &ExecuteFlags::direction, &ExecuteFlags::age,        &ExecuteFlags::gender,
    &ExecuteFlags::gaze,      &ExecuteFlags::blink,      &ExecuteFlags::expression,
    &ExecuteFlags::recognition};

// Several words of one value folded into one number to compare.
int64_t Pack(int32_t a, int32_t b = 0, int32_t c = 0) {
  // b and c get 13 bits each and must lie in -4096 to 4095: the offset of 4096 moves that range to
  // 0 to 8191, so negative angles stay clear of the neighbouring fields. Pack(1, -1) gives the
  // fields 4097, 4095 and 4096.
  return ((static_cast<int64_t>(a) + 4096) << 26) | ((static_cast<int64_t>(b) + 4096) << 13) |
         (static_cast<int64_t>(c) + 4096);
}

// Reads group p of a recorded detection; false when the recording has no value for it. *v may be
// written even then, so the return value has to be tested first.
bool RawValue(const FrameFace& f, int p, int64_t* v) {
  switch (p) {
    case kDir:
      // The confidence alone tells whether a direction is present.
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
      // Presence is judged by the degree, not by the scores the value was taken from.
      return f.expressionDegree != QOR_NO_VALUE;
    default:
      *v = f.userId;
      // An unrecognised face counts as no value, so user 3, unrecognised, user 3 is no change.
      return f.userId != QOR_NO_VALUE && f.userId != QOR_NOT_RECOGNISED;
  }
}

// The value a result shows; false while its status is QOR_STATUS_NONE.
bool ShownValue(const FaceResult& r, int p, int64_t* v) {
  // *v is written before the status is looked at, so it means something only when true is
  // returned.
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
      // The status alone decides here; RawValue also looks at the user identifier itself.
      return r.recognitionStatus != QOR_STATUS_NONE;
  }
}

// Counts how often a sequence of values changes. The first value is no change, and missing values
// are not passed in, so a value is compared with the last known one across a gap: 5, 5, 7, 5 makes
// two changes. The counter is the caller's, so many tracks can add to one total.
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
// Any k other than age and gender gives the recognition status.
int32_t SettleStatus(const FaceResult& r, int k) {
  return k == kSettleAge ? r.ageStatus : k == kSettleGender ? r.genderStatus : r.recognitionStatus;
}
// A value settled, or held since it settled.
bool IsSettled(int32_t status) { return status >= QOR_STATUS_SETTLED; }
const char* const kSettleNames[kSettleCount] = {"age", "gender", "user"};
// Leads from a Settle index to the Prop whose flag switches that value on.
const int kSettleProp[kSettleCount] = {kAge, kGender, kUser};

// What is remembered of one tracking identifier over the whole replay.
struct Track {
  int64_t first = 0;
  // Frames in which it was reported, those while undetected included; not the span from first to
  // last.
  int64_t frames = 0;
  Changes raw[kPropCount];
  Changes shown[kPropCount];
  // Frames from the first report to the first settling, both ends counted; -1 until then.
  int64_t settled[kSettleCount] = {-1, -1, -1};
  Changes user;  // the settled or held user
  int64_t userChanges = 0;
};

// Totals for faces or for bodies. An object-frame is one object in one frame: an object reported
// in three frames counts three.
struct KindCounts {
  int64_t objects = 0;   // object-frames reported
  int64_t detected = 0;  // input detections of the frames worked on
  int64_t maxPerFrame = 0;
  int64_t kept = 0;           // object-frames kept while undetected
  // A frame counts once here, however many objects it keeps.
  int64_t framesWithKept = 0;
  std::unordered_map<int32_t, Track> tracks;
};

// One real person as seen by one kind. A visit is a stretch of sightings without a gap above
// options.viewGap.
struct Person {
  int64_t lastSeen = kNever;
  // Survives the end of a visit, but is compared only within one.
  int32_t lastTrack = -1;
  int64_t visitStart = 0;
  // Unique over all people, so it can stand without the person in the keys of visitPairs.
  uint32_t visit = 0;  // counted over all people
  // The distinct identifiers of the current visit.
  std::vector<int32_t> visitTracks;
  // Starts anew with each visit, so only the first settling of a visit is timed.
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
  // Changes of identifier within a visit.
  int64_t switches = 0;
  int64_t fragmented = 0;
  int64_t visits = 0;
  int64_t settleSum[kSettleCount] = {0, 0, 0};
  // Visits in which the value settled, the divisor of settleSum.
  int64_t settleCount[kSettleCount] = {0, 0, 0};
  // Attribute errors: sums and counts, raw and shown.
  double errSum[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
  // First index 0 for raw and 1 for shown; second index age, gender, expression, user.
  int64_t errCount[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};

  // Counts the visit once if it used more than one identifier, be it two or five. Clearing the
  // list makes a second call harmless, and a person just created has an empty list, which counts
  // nothing.
  void CloseVisit(Person* p) {
    if (p->visitTracks.size() > 1) ++fragmented;
    p->visitTracks.clear();
  }
};

// better is +1 where a larger figure is better, -1 where a smaller one is, and 0 where neither
// holds.
void Put(Figures* f, const std::string& key, const std::string& label, double value, int better,
         int decimals, double raw = kNaN) {
  f->metrics.push_back(Metric{key, label, value, raw, better, decimals});
}

// NaN keeps "nothing to measure" apart from a true 0, such as a settling time when nothing
// settled.
double Ratio(double a, double b) { return b != 0 ? a / b : kNaN; }

const char* const kKindNames[2] = {"faces", "bodies"};

}  // namespace

// Holds the recording by reference, so it must outlive the Summary; settings and options are
// copied.
struct Summary::State {
  const Recording& rec;
  Settings settings;
  SummaryOptions options;
  bool truth = false;
  int64_t frames = 0;
  int64_t refused = 0;
  int64_t executeFailed = 0;
  // An ordered map, so the groups are listed by name and not by first appearance.
  std::map<std::string, int64_t> refusedBy;
  int64_t costSum = 0;
  int64_t costMax = 0;
  int64_t rawChanges[kPropCount] = {0};
  int64_t shownChanges[kPropCount] = {0};
  KindCounts kinds[2];   // faces, bodies
  TruthCounts truths[2];
  std::unique_ptr<GtScore> gt;
  bool anyProperty = false;  // a property group is on
  bool facesOn = false;      // faces are tracked: faceTracking or any property group is on

  State(const Recording& r, const Settings& s, const SummaryOptions& o)
      : rec(r), settings(s), options(o), truth(r.HasTruth()) {
    // Stays null without ground truth, which Add and Finish test for.
    if (o.gt != nullptr) gt.reset(new GtScore(r, o.gtBodies, o.gt, o.gtThreshold));
    for (auto flag : kPropFlags) anyProperty = anyProperty || FlagOn(flag);
    facesOn = FlagOn(&ExecuteFlags::faceTracking) || anyProperty;
  }

  bool FlagOn(int32_t ExecuteFlags::*flag) const { return settings.flags.*flag == 1; }
  // The figures of a kind the recording never holds are all zero: they are
  // left out (unless the recording holds nothing at all).
  bool Holds(int kind) const {
    // A recording with bodies only gives no face figures; an empty one keeps the zero figures of
    // both kinds.
    if (rec.faces.empty() && rec.bodies.empty()) return true;
    return kind == 0 ? !rec.faces.empty() : !rec.bodies.empty();
  }

  // Which group of a refused frame the library's value check fails on.
  std::string RefusalGroup(size_t frame) {
    // The frame is filled again and checked with one flag at a time. The first group to fail gets
    // the frame, so one with several bad groups is counted once, under the earliest in probes.
    FrameResult fr;
    rec.Fill(frame, &fr);
    struct Probe {
      const char* name;
      bool on;
      int32_t ExecuteFlags::*flag;
    };
    // The switch that makes a probe apply is not always the flag it tests: with only age on, the
    // face values, the direction and the age are probed.
    const Probe probes[] = {
        {"body values", FlagOn(&ExecuteFlags::bodyTracking), &ExecuteFlags::bodyTracking},
        {"face values", facesOn, &ExecuteFlags::faceTracking},
        {"direction", anyProperty, &ExecuteFlags::direction},
        {"age", FlagOn(&ExecuteFlags::age), &ExecuteFlags::age},
        {"gender", FlagOn(&ExecuteFlags::gender), &ExecuteFlags::gender},
        {"gaze", FlagOn(&ExecuteFlags::gaze), &ExecuteFlags::gaze},
        {"blink", FlagOn(&ExecuteFlags::blink), &ExecuteFlags::blink},
        {"expression", FlagOn(&ExecuteFlags::expression), &ExecuteFlags::expression},
        {"recognition", FlagOn(&ExecuteFlags::recognition), &ExecuteFlags::recognition},
    };
    for (const Probe& p : probes) {
      // A group that is off must not take the blame for a refusal.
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
    // Called for a detected object whose detection names a real person; raw and shown are null for
    // bodies.
    TruthCounts& t = truths[kind];
    Person& p = t.persons[truthId];
    // lastSeen moves only when an object reports the person, so a detection nobody reported counts
    // as absence. With viewGap 30 and a last sighting at frame 100, frame 130 continues the visit
    // and 131 opens a new one.
    if (p.lastSeen == kNever || frame - p.lastSeen > options.viewGap) {
      t.CloseVisit(&p);
      p.visit = static_cast<uint32_t>(t.visits);
      ++t.visits;
      p.visitStart = frame;
      for (bool& s : p.settled) s = false;
    } else if (p.lastTrack != trackId) {
      // Reached only within a visit, so coming back under another identifier after a long absence
      // is no switch.
      ++t.switches;
    }
    // Identifiers 4, 9, 4 in one visit make two switches but only two entries here, and one
    // fragmented visit.
    if (std::find(p.visitTracks.begin(), p.visitTracks.end(), trackId) == p.visitTracks.end()) {
      p.visitTracks.push_back(trackId);
    }
    p.lastTrack = trackId;
    p.lastSeen = frame;
    // The casts to uint32_t come first so that a negative identifier cannot spread its sign bits
    // over the other half of the key.
    ++t.pairs[(static_cast<uint64_t>(static_cast<uint32_t>(truthId)) << 32) | static_cast<uint32_t>(trackId)];
    ++t.visitPairs[(static_cast<uint64_t>(p.visit) << 32) | static_cast<uint32_t>(trackId)];
    ++t.reported;
    if (shown == nullptr) return;
    for (int k = 0; k < kSettleCount; ++k) {
      // Counts every frame with a settled value, for the coverage; the block below runs once per
      // visit and value.
      if (IsSettled(SettleStatus(*shown, k))) ++t.settledFrames[k];
      if (!p.settled[k] && IsSettled(SettleStatus(*shown, k))) {
        p.settled[k] = true;
        // Both ends count: a visit from frame 100 that settles at 104 adds 5.
        t.settleSum[k] += frame - p.visitStart + 1;
        ++t.settleCount[k];
      }
    }
    if (options.people == nullptr) return;
    auto it = options.people->find(truthId);
    // People without an entry still count for identity, but not for attribute errors.
    if (it == options.people->end()) return;
    const PersonTruth& real = it->second;
    const int32_t want[4] = {real.age, real.gender, real.expression, real.userId};
    const int props[4] = {kAge, kGender, kExpression, kUser};
    for (int a = 0; a < 4; ++a) {
      // QOR_NO_VALUE in the truth means that attribute is unknown for this person.
      if (want[a] == QOR_NO_VALUE || !FlagOn(kPropFlags[props[a]])) continue;
      int64_t v;
      if (RawValue(*raw, props[a], &v)) {
        // Age adds its distance in years, the others 1 per mismatch: a true age of 30 read as 34
        // adds 4. Raw and shown have separate counts, since either can be missing alone.
        t.errSum[0][a] += a == 0 ? std::fabs(static_cast<double>(v - want[a])) : (v != want[a] ? 1 : 0);
        ++t.errCount[0][a];
      }
      if (ShownValue(*shown, props[a], &v)) {
        t.errSum[1][a] += a == 0 ? std::fabs(static_cast<double>(v - want[a])) : (v != want[a] ? 1 : 0);
        ++t.errCount[1][a];
      }
    }
  }
  // Frames, refusals and failures.
  void PutFrameFigures(Figures* f) const {
    const double n = static_cast<double>(frames);
    Put(f, "frames", "frames", n, 0, 0);
    Put(f, "refused", "frames refused", static_cast<double>(refused), -1, 0);
    for (const auto& r : refusedBy) f->refusedBy.emplace_back(r.first, r.second);
    // Left out when nothing failed, so Find returns null for this key on a good run.
    if (executeFailed > 0) {
      Put(f, "execute_failed", "frames whose execution failed", static_cast<double>(executeFailed), -1, 0);
    }
  }

  // Objects per frame and track lengths of a kind that is on and held.
  void PutTrackFigures(int kind, Figures* f) const {
    const KindCounts& k = kinds[kind];
    const bool on = kind == 0 ? facesOn : FlagOn(&ExecuteFlags::bodyTracking);
    // Find gives null for the keys of a kind skipped here.
    if (!on || !Holds(kind)) return;
    const double n = static_cast<double>(frames);
    const std::string name = kKindNames[kind];
    std::vector<int64_t> lengths;
    lengths.reserve(k.tracks.size());
    for (const auto& t : k.tracks) lengths.push_back(t.second.frames);
    // Both the median and the maximum below rely on this order.
    std::sort(lengths.begin(), lengths.end());
    double mean = 0, median = 0, max = 0;
    if (!lengths.empty()) {
      for (int64_t l : lengths) mean += static_cast<double>(l);
      mean /= static_cast<double>(lengths.size());
      // Lengths 2, 4, 10, 20 give m = 2 and a median of (4 + 10) / 2 = 7.
      const size_t m = lengths.size() / 2;
      median = lengths.size() % 2 == 1 ? static_cast<double>(lengths[m])
                                       : static_cast<double>(lengths[m - 1] + lengths[m]) / 2.0;
      max = static_cast<double>(lengths.back());
    }
    // The raw value is the mean number of detections in the frames the library worked on.
    Put(f, name + ".per_frame", name + " per frame, mean", Ratio(static_cast<double>(k.objects), n), 0, 2,
        Ratio(static_cast<double>(k.detected), n));
    Put(f, name + ".per_frame_max", name + " per frame, max", static_cast<double>(k.maxPerFrame), 0, 0);
    Put(f, name + ".ids", name + ": distinct tracking identifiers", static_cast<double>(k.tracks.size()), -1, 0);
    Put(f, name + ".track_mean", name + ": track length mean (frames)", mean, +1, 1);
    Put(f, name + ".track_median", name + ": track length median (frames)", median, +1, 1);
    Put(f, name + ".track_max", name + ": track length max (frames)", max, +1, 0);
    Put(f, name + ".ids_per_1000", name + ": identifiers started per 1000 frames",
        Ratio(static_cast<double>(k.tracks.size()) * 1000.0, n), -1, 2);
    Put(f, name + ".kept_frames", name + ": frames with an object kept while undetected",
        static_cast<double>(k.framesWithKept), 0, 0);
    Put(f, name + ".kept_objects", name + ": objects kept while undetected (object-frames)",
        static_cast<double>(k.kept), 0, 0);
  }

  // Flicker: value changes per 100 reported face-frames, shown against raw.
  void PutFlickerFigures(Figures* f) const {
    const KindCounts& faces = kinds[0];
    for (int p = 0; p < kPropCount; ++p) {
      // Six changes in 300 reported face-frames give 2.00. Raw and shown share the divisor, so the
      // two can be compared directly.
      if (!Holds(0) || !FlagOn(kPropFlags[p])) continue;
      const std::string name = kPropNames[p];
      Put(f, "flicker." + name, "flicker " + name + " (changes per 100 face-frames)",
          Ratio(static_cast<double>(shownChanges[p]) * 100.0, static_cast<double>(faces.objects)), -1, 2,
          Ratio(static_cast<double>(rawChanges[p]) * 100.0, static_cast<double>(faces.objects)));
    }
  }

  // How soon each track's age, gender and user settle, and the user's changes.
  void PutSettleFigures(Figures* f) const {
    const KindCounts& faces = kinds[0];
    const bool faceFigures = Holds(0);
    for (int st = 0; st < kSettleCount; ++st) {
      if (!faceFigures || !FlagOn(kPropFlags[kSettleProp[st]])) continue;
      int64_t sum = 0, count = 0;
      for (const auto& t : faces.tracks) {
        // Tracks that never settled are left out of the mean, hence the share beside it: tracks
        // settling at 3, at 5 and never give a mean of 4 and a share of 0.667.
        if (t.second.settled[st] >= 0) {
          sum += t.second.settled[st];
          ++count;
        }
      }
      const std::string name = kSettleNames[st];
      Put(f, "settle." + name, "frames until " + name + " first settles (mean per track)",
          Ratio(static_cast<double>(sum), static_cast<double>(count)), -1, 1);
      Put(f, "settled." + name, "tracks whose " + name + " settled (share)",
          Ratio(static_cast<double>(count), static_cast<double>(faces.tracks.size())), +1, 3);
    }
    if (faceFigures && FlagOn(&ExecuteFlags::recognition)) {
      int64_t changes = 0;
      // The divisor is all tracks, those that never had a settled user included.
      for (const auto& t : faces.tracks) changes += t.second.userChanges;
      Put(f, "user_changes", "recognised-user changes per track",
          Ratio(static_cast<double>(changes), static_cast<double>(faces.tracks.size())), -1, 3);
    }
  }

  void PutCostFigures(Figures* f) const {
    // Nanoseconds to microseconds; refused frames count too, as their calls ran as well.
    Put(f, "cost_us", "library cost per frame (us, mean)",
        Ratio(static_cast<double>(costSum) / 1000.0, static_cast<double>(frames)), -1, 2);
    Put(f, "cost_us_max", "library cost per frame (us, max)", static_cast<double>(costMax) / 1000.0, -1, 1);
  }

  // Identity switches, fragmentation and IDF1 of a kind whose detections
  // name real people; closes the visits still open.
  void PutIdentityFigures(int kind, Figures* f) {
    TruthCounts& t = truths[kind];
    // Without this the last visit of each person would be missing from fragmented.
    for (auto& p : t.persons) t.CloseVisit(&p.second);
    std::vector<std::pair<uint64_t, int64_t>> pairs(t.pairs.begin(), t.pairs.end());
    // The matching gives each person at most one identifier and each identifier at most one
    // person; its weight is the frames they share.
    const double idtp = static_cast<double>(MaxWeightMatching(pairs));
    const double truthTotal = static_cast<double>(t.truthObjects);
    // Every reported object counts, those kept while undetected or without truth included, so they
    // lower precision and IDF1.
    const double hyp = static_cast<double>(kinds[kind].objects);
    const std::string n = kKindNames[kind];
    Put(f, n + ".switches", n + ": identity switches", static_cast<double>(t.switches), -1, 0);
    Put(f, n + ".fragmented", n + ": visits split over several identifiers",
        static_cast<double>(t.fragmented), -1, 0);
    Put(f, n + ".visits", n + ": visits of real people", static_cast<double>(t.visits), 0, 0);
    Put(f, n + ".idp", n + ": identity precision IDP", Ratio(idtp, hyp), +1, 4);
    Put(f, n + ".idr", n + ": identity recall IDR", Ratio(idtp, truthTotal), +1, 4);
    Put(f, n + ".idf1", n + ": IDF1", Ratio(2 * idtp, truthTotal + hyp), +1, 4);
    // A person with two visits of 50 frames under identifiers 4 and 9, all reported, matches 50
    // frames above and gets IDF1 2 * 50 / 200 = 0.5; here both visits match and the figure is 1.
    std::vector<std::pair<uint64_t, int64_t>> visitPairs(t.visitPairs.begin(), t.visitPairs.end());
    const double visitIdtp = static_cast<double>(MaxWeightMatching(visitPairs));
    Put(f, n + ".idf1_visit", n + ": IDF1, each visit its own trajectory", Ratio(2 * visitIdtp, truthTotal + hyp), +1, 4);
    Put(f, n + ".coverage", n + ": true objects reported (share)", Ratio(static_cast<double>(t.reported), truthTotal), +1, 4);
  }

  // The faces' attribute errors against the people, with how much is
  // scored beside them: an error rate falls when fewer values settle.
  void PutAttributeFigures(Figures* f) const {
    const TruthCounts& t = truths[0];
    const char* attr[4] = {"age_mae", "gender_error", "expression_error", "user_error"};
    const char* attrLabel[4] = {"age mean absolute error (years)", "gender error rate",
                                "expression error rate", "recognised-user error rate"};
    const int props[4] = {kAge, kGender, kExpression, kUser};
    for (int a = 0; a < 4; ++a) {
      // Skipped only when neither side was scored; if just one was, the other becomes NaN.
      if (!FlagOn(kPropFlags[props[a]]) || (t.errCount[0][a] == 0 && t.errCount[1][a] == 0)) continue;
      Put(f, attr[a], attrLabel[a],
          Ratio(t.errSum[1][a], static_cast<double>(t.errCount[1][a])), -1, a == 0 ? 2 : 4,
          Ratio(t.errSum[0][a], static_cast<double>(t.errCount[0][a])));
    }
    for (int st = 0; st < kSettleCount; ++st) {
      if (!FlagOn(kPropFlags[kSettleProp[st]])) continue;
      const std::string name = kSettleNames[st];
      // Measured against all reported faces of real people, not only those in options.people.
      Put(f, "coverage." + name, "reported faces of real people with a settled " + name + " (share)",
          Ratio(static_cast<double>(t.settledFrames[st]), static_cast<double>(t.reported)), +1, 4);
    }
    for (int st = 0; st < kSettleCount; ++st) {
      if (!FlagOn(kPropFlags[kSettleProp[st]])) continue;
      const std::string name = kSettleNames[st];
      // Averaged over the visits in which the value settled, unlike settle.*, which goes by track.
      Put(f, "person_settle." + name, "frames until a person's " + name + " first settles (mean per visit)",
          Ratio(static_cast<double>(t.settleSum[st]), static_cast<double>(t.settleCount[st])), -1, 1);
    }
  }
};

Summary::Summary(const Recording& rec, const Settings& settings, const SummaryOptions& options)
    : s_(new State(rec, settings, options)) {}

// State is defined in this file only, so the delete has to stand here.
Summary::~Summary() { delete s_; }

void Summary::Add(size_t frame, const FrameOutcome& o) {
  State& s = *s_;
  const int64_t f = static_cast<int64_t>(frame);
  ++s.frames;
  if (s.gt) s.gt->Add(frame, o);
  // A refused frame is still counted in full below, because the library went on with the last
  // accepted one.
  if (o.set != QOR_OK) {
    ++s.refused;
    ++s.refusedBy[s.RefusalGroup(frame)];
  }
  if (o.execute != QOR_OK) ++s.executeFailed;
  s.costSum += o.costNs;
  s.costMax = std::max(s.costMax, o.costNs);
  // detectIndex refers to the frame the library worked on, so detections and truth must be looked
  // up there and not in the current frame. Null until a frame has been accepted.
  const FrameSlot* used = o.used != kNoFrame ? &s.rec.frames[o.used] : nullptr;

  for (int kind = 0; kind < 2; ++kind) {
    KindCounts& k = s.kinds[kind];
    const int32_t n = kind == 0 ? o.faceCount : o.bodyCount;
    k.objects += n;
    k.maxPerFrame = std::max<int64_t>(k.maxPerFrame, n);
    // After a refusal the detections of the last accepted frame count again, matching what the
    // reported objects are based on.
    if (used != nullptr) k.detected += kind == 0 ? used->faceCount : used->bodyCount;
    bool anyKept = false;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t detectIndex = kind == 0 ? o.faces[i].detectIndex : o.bodies[i].detectIndex;
      const int32_t id = kind == 0 ? o.faces[i].trackingId : o.bodies[i].trackingId;
      // emplace leaves an existing track untouched; first is set only when the identifier is new.
      auto inserted = k.tracks.emplace(id, Track{});
      Track& t = inserted.first->second;
      if (inserted.second) t.first = f;
      ++t.frames;
      // A negative detectIndex marks an object kept without a detection.
      const bool detected = detectIndex >= 0 && used != nullptr;
      if (!detected) {
        ++k.kept;
        anyKept = true;
      }
      // Turns the index within the frame into one into the whole recording: faceStart 120 and
      // detectIndex 2 give 122. The 0 is a filler that is not read when nothing was detected.
      const size_t at = detected ? (kind == 0 ? used->faceStart : used->bodyStart) +
                                       static_cast<size_t>(detectIndex)
                                 : 0;
      const FrameFace* raw = detected && kind == 0 ? &s.rec.faces[at] : nullptr;
      if (kind == 0) {
        const FaceResult& r = o.faces[i];
        for (int p = 0; p < kPropCount; ++p) {
          if (!s.FlagOn(kPropFlags[p])) continue;
          int64_t v;
          // Raw values need a detection, while shown values are followed through kept frames too.
          if (raw != nullptr && RawValue(*raw, p, &v)) t.raw[p].See(v, &s.rawChanges[p]);
          if (ShownValue(r, p, &v)) t.shown[p].See(v, &s.shownChanges[p]);
        }
        for (int st = 0; st < kSettleCount; ++st) {
          if (t.settled[st] < 0 && s.FlagOn(kPropFlags[kSettleProp[st]]) &&
              IsSettled(SettleStatus(r, st))) {
            // Set once per track: first reported at frame 10 and settled at 14 gives 5.
            t.settled[st] = f - t.first + 1;
          }
        }
        // Only settled users are compared, so guesses before settling are no changes.
        if (s.FlagOn(&ExecuteFlags::recognition) && IsSettled(r.recognitionStatus)) {
          t.user.See(r.userId, &t.userChanges);
        }
      }
      // A kept object has no detection to name a person, so it adds to no pair.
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
        // Counts true detections whether or not an object reported them, which makes this the
        // divisor for recall and coverage.
        if (truths[start + static_cast<size_t>(i)] != kNoTruth) ++s.truths[kind].truthObjects;
      }
    }
  }
}

Figures Summary::Finish() {
  State& s = *s_;
  Figures f;
  s.PutFrameFigures(&f);
  for (int kind = 0; kind < 2; ++kind) s.PutTrackFigures(kind, &f);
  s.PutFlickerFigures(&f);
  s.PutSettleFigures(&f);
  s.PutCostFigures(&f);
  for (int kind = 0; kind < 2 && s.truth; ++kind) {
    // Without true detections of a kind, its identity figures would be ratios over nothing.
    if (s.truths[kind].truthObjects == 0) continue;
    s.PutIdentityFigures(kind, &f);
    if (kind == 0) s.PutAttributeFigures(&f);
  }
  if (s.gt) AppendGtFigures(s.gt->Finish(), &f);
  return f;
}

// Returns the first match, or null for a figure that was left out. The pointer leads into metrics,
// so it holds only while this Figures lives and its metrics are not changed.
const Metric* Figures::Find(const std::string& key) const {
  for (const Metric& m : metrics) {
    if (m.key == key) return &m;
  }
  return nullptr;
}

}  // namespace qor_replay

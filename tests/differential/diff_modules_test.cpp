// Differential test of the module APIs: QOR_Tr_*, QOR_Pe_* and QOR_Fr_* of
// the library against the reference modules on the same seeded streams.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "diff_scene.h"
#include "diff_support.h"
#include "fr_handle.h"
#include "lib_hooks.h"
#include "pe_handle.h"
#include "tr_handle.h"

namespace diff {
namespace {

// Drives the library and the reference modules side by side and compares return codes and output
// words. One seed makes one scenario: a run object creates a handle on each side, feeds both the
// same random input with occasional bad values, null pointers, setting changes and clears, and
// leaves its loop once the checker has seen a difference. The random draws come from a single
// generator in a fixed order, so adding, removing or moving a draw changes what a seed produces.
// Tracking input comes from moving scenes, the input of the two history modules from IdStream, and
// the Windows record tells these generators which settings are in force. Output buffers are filled
// alike beforehand, so stray writes count as differences.
constexpr int32_t kDefaultTrackingScenarios = 400;
constexpr int32_t kDefaultPropertyScenarios = 300;
constexpr int32_t kDefaultRecognitionScenarios = 500;

// Fills records with random words, so that entries and fields left unset hold arbitrary values and
// a side that reads them is likely to give itself away. T must consist of int32_t words alone,
// without pointers: a record of four words with n = 3 takes 12 draws.
template <typename T>
void Junk(Rng& rng, T* records, size_t n) {
  int32_t* w = static_cast<int32_t*>(static_cast<void*>(records));
  for (size_t i = 0; i < sizeof(T) / sizeof(int32_t) * n; ++i) {
    w[i] = static_cast<int32_t>(rng.Next());
  }
}

// ---------------------------------------------------------------- tracking

class TrackingRun {
 public:
  explicit TrackingRun(uint64_t seed) : rng_(seed), ck_("tracking module", seed) {}
  void Run();

 private:
  void Frame(const std::vector<Detection>& faces, const std::vector<Detection>& bodies,
             bool allowBreak);
  void CompareGetters();
  void Probe();
  void ProbeLimit();
  void ProbeTie();
  void SetLimit();
  void SetShowCount();
  void SetNewBeforeLost();

  Rng rng_;
  Checker ck_;
  // Kept after creation because Frame passes the handle's own flags to the validity check.
  ExecuteFlags flags_{};
  // Both handles stay null if creation is refused; Run then skips the stream but still reaches the
  // delete calls.
  TrackingHandle lib_ = nullptr;
  qor_ref::TrackingHandle ref_ = nullptr;
  // Here just the retry count is kept up to date, for the scenes to read.
  Windows w_;
  // The capacity the handle was asked for. The probes and the over-long body list depend on it.
  int32_t maxDetect_ = 0;
  // Changes the fill pattern of the output buffers from frame to frame.
  int32_t salt_ = 0;
};

// Reads the settings back from both handles and stops at the first difference. 0x7777 marks an
// output that was not written, so writing on an error path is compared as well.
void TrackingRun::CompareGetters() {
  int32_t a = 0x7777;
  int32_t b = 0x7777;
  // One draw for the three getters with a single output, so all of them get a null pointer in the
  // same frame.
  const bool nul = rng_.Chance(4);
  if (!ck_.Code("QOR_Tr_GetRetryCount", QOR_Tr_GetRetryCount(lib_, nul ? nullptr : &a),
                qor_ref::TrGetRetryCount(ref_, nul ? nullptr : &b)) ||
      !ck_.Word("QOR_Tr_GetRetryCount", "value", a, b)) {
    return;
  }
  int32_t la[2] = {0x7777, 0x7777};
  int32_t ra[2] = {0x7777, 0x7777};
  // -1 passes both pointers, 0 or 1 replaces that one by null. The other output is compared even
  // then, which shows whether it was written before the error was returned.
  const int32_t which = rng_.Chance(6) ? rng_.Range(0, 1) : -1;
  if (!ck_.Code("QOR_Tr_GetStedinessParam",
                QOR_Tr_GetStedinessParam(lib_, which == 0 ? nullptr : &la[0],
                                         which == 1 ? nullptr : &la[1]),
                qor_ref::TrGetStedinessParam(ref_, which == 0 ? nullptr : &ra[0],
                                             which == 1 ? nullptr : &ra[1]))) {
    return;
  }
  if (!ck_.Word("QOR_Tr_GetStedinessParam", "position", la[0], ra[0]) ||
      !ck_.Word("QOR_Tr_GetStedinessParam", "size", la[1], ra[1])) {
    return;
  }
  // Back to the marker, or the values of the previous getter would pass for output of this one.
  la[0] = la[1] = ra[0] = ra[1] = 0x7777;
  const int32_t gap = rng_.Chance(6) ? rng_.Range(0, 1) : -1;
  if (!ck_.Code("QOR_Tr_GetMatchLimit",
                QOR_Tr_GetMatchLimit(lib_, gap == 0 ? nullptr : &la[0], gap == 1 ? nullptr : &la[1]),
                qor_ref::TrGetMatchLimit(ref_, gap == 0 ? nullptr : &ra[0],
                                         gap == 1 ? nullptr : &ra[1])) ||
      !ck_.Word("QOR_Tr_GetMatchLimit", "position", la[0], ra[0]) ||
      !ck_.Word("QOR_Tr_GetMatchLimit", "size", la[1], ra[1])) {
    return;
  }
  a = b = 0x7777;
  if (!ck_.Code("QOR_Tr_GetLostShowCount", QOR_Tr_GetLostShowCount(lib_, nul ? nullptr : &a),
                qor_ref::TrGetLostShowCount(ref_, nul ? nullptr : &b)) ||
      !ck_.Word("QOR_Tr_GetLostShowCount", "value", a, b)) {
    return;
  }
  // The value is compared only when the codes agree. The result of the chain is dropped, as the
  // checker remembers a difference by itself.
  a = b = 0x7777;
  ck_.Code("QOR_Tr_GetNewBeforeLost", QOR_Tr_GetNewBeforeLost(lib_, nul ? nullptr : &a),
           qor_ref::TrGetNewBeforeLost(ref_, nul ? nullptr : &b)) &&
      ck_.Word("QOR_Tr_GetNewBeforeLost", "value", a, b);
}

// Compares the codes alone. What the setting did shows later, in the getters and in the tracking
// results. In most calls both limits are the same number.
void TrackingRun::SetLimit() {
  const int32_t pos = LimitValue(rng_);
  const int32_t size = rng_.Chance(70) ? pos : LimitValue(rng_);
  ck_.Code("QOR_Tr_SetMatchLimit", QOR_Tr_SetMatchLimit(lib_, pos, size),
           qor_ref::TrSetMatchLimit(ref_, pos, size));
}

void TrackingRun::SetShowCount() {
  const int32_t n = ShowCountValue(rng_);
  ck_.Code("QOR_Tr_SetLostShowCount", QOR_Tr_SetLostShowCount(lib_, n),
           qor_ref::TrSetLostShowCount(ref_, n));
}

void TrackingRun::SetNewBeforeLost() {
  const int32_t on = NewBeforeLostValue(rng_);
  ck_.Code("QOR_Tr_SetNewBeforeLost", QOR_Tr_SetNewBeforeLost(lib_, on),
           qor_ref::TrSetNewBeforeLost(ref_, on));
}

// One complete round on both handles: build the source, validate it, set it, execute, then compare
// results and settings. allowBreak permits damaged input and repeated execution; the probes turn
// it off because they depend on exact frames.
void TrackingRun::Frame(const std::vector<Detection>& faces, const std::vector<Detection>& bodies,
                        bool allowBreak) {
  // One entry more than the maximum, so that a count of QOR_MAX_DETECTIONS + 1 still points at
  // memory that exists.
  TrDetection faceIn[QOR_MAX_DETECTIONS + 1];
  TrDetection bodyIn[QOR_MAX_DETECTIONS + 1];
  Junk(rng_, faceIn, QOR_MAX_DETECTIONS + 1);
  Junk(rng_, bodyIn, QOR_MAX_DETECTIONS + 1);
  TrSource src{static_cast<int32_t>(faces.size()), faceIn, static_cast<int32_t>(bodies.size()),
               bodyIn};
  for (size_t i = 0; i < faces.size(); ++i) {
    faceIn[i] = TrDetection{faces[i].x, faces[i].y, faces[i].size, faces[i].confidence};
  }
  for (size_t i = 0; i < bodies.size(); ++i) {
    bodyIn[i] = TrDetection{bodies[i].x, bodies[i].y, bodies[i].size, bodies[i].confidence};
  }
  if (allowBreak && rng_.Chance(5)) {
    // Out of range, over the capacity, or without an array.
    TrDetection* d = rng_.Chance(50) ? faceIn : bodyIn;
    // Cases 0 to 3 damage the first entry of the chosen array. The later cases change the source
    // itself, whichever array was chosen.
    switch (rng_.Range(0, 6)) {
      case 0:
        d[0].x = 8192;
        break;
      case 1:
        d[0].y = -1;
        break;
      case 2:
        d[0].size = 19;
        break;
      case 3:
        d[0].confidence = 1001;
        break;
      case 4:
        src.faceCount = rng_.Chance(50) ? -1 : QOR_MAX_DETECTIONS + 1;
        break;
      case 5:
        src.bodyCount = maxDetect_ + 1;
        break;
      default:
        src.faces = nullptr;
        break;
    }
    // An empty list would hide the damaged entry, so it is counted in. Its other fields are then
    // still junk.
    if (d == faceIn && src.faceCount == 0) src.faceCount = 1;
    if (d == bodyIn && src.bodyCount == 0) src.bodyCount = 1;
  }
  // A null source goes to SetDetect alone; the validity checks still get the real one.
  const TrSource* pass = allowBreak && rng_.Chance(1) ? nullptr : &src;
  const ExecuteFlags other = RandomFlags(rng_, 60);
  // The frame is left only when the codes differ. If both sides refuse the input with the same
  // code, execution and results follow all the same, so what a refused SetDetect leaves behind is
  // compared too.
  if (!ck_.Code("QOR_TrIsValidValue", QOR_TrIsValidValue(&src, &flags_),
                qor_ref::TrIsValidValue(&src, &flags_)) ||
      !ck_.Code("QOR_TrIsValidValue(other flags)", QOR_TrIsValidValue(&src, &other),
                qor_ref::TrIsValidValue(&src, &other)) ||
      !ck_.Code("QOR_Tr_SetDetect", QOR_Tr_SetDetect(lib_, pass),
                qor_ref::TrSetDetect(ref_, pass))) {
    return;
  }
  // A probe builds on the state after exactly one execution of its previous frame.
  const int32_t runs = allowBreak ? Repeats(rng_) : 1;
  for (int32_t r = 0; r < runs; ++r) {
    if (!ck_.Code("QOR_Tr_Execute", QOR_Tr_Execute(lib_), qor_ref::TrExecute(ref_))) return;
  }

  ++salt_;
  TrackingObject libF[QOR_MAX_DETECTIONS];
  TrackingObject refF[QOR_MAX_DETECTIONS];
  TrackingObject libB[QOR_MAX_DETECTIONS];
  TrackingObject refB[QOR_MAX_DETECTIONS];
  // Both sides get the same pattern. Entries that neither writes stay equal, and an entry written
  // by one side alone stands out.
  Prefill(libF, QOR_MAX_DETECTIONS, salt_);
  Prefill(refF, QOR_MAX_DETECTIONS, salt_);
  Prefill(libB, QOR_MAX_DETECTIONS, salt_ + 1);
  Prefill(refB, QOR_MAX_DETECTIONS, salt_ + 1);
  TrResult lf{-99, libF};
  TrResult rf{-99, refF};
  TrResult lb{-99, libB};
  TrResult rb{-99, refB};
  // 0 leaves out the face result, 1 the body result, and 2 passes a face result without an array.
  const int32_t missing = rng_.Chance(3) ? rng_.Range(0, 2) : -1;
  if (missing == 2) {
    lf.entries = nullptr;
    rf.entries = nullptr;
  }
  if (!ck_.Code(
          "QOR_Tr_GetResult",
          QOR_Tr_GetResult(lib_, missing == 0 ? nullptr : &lf, missing == 1 ? nullptr : &lb),
          qor_ref::TrGetResult(ref_, missing == 0 ? nullptr : &rf, missing == 1 ? nullptr : &rb)) ||
      !ck_.Word("QOR_Tr_GetResult", "faces.count", lf.count, rf.count) ||
      !ck_.Word("QOR_Tr_GetResult", "bodies.count", lb.count, rb.count) ||
      !ck_.Records("QOR_Tr_GetResult", "faces", libF, refF, QOR_MAX_DETECTIONS, kObjectNames) ||
      !ck_.Records("QOR_Tr_GetResult", "bodies", libB, refB, QOR_MAX_DETECTIONS, kObjectNames)) {
    return;
  }
  CompareGetters();
}

// Clears the handle, shows a pair of faces but just one of them as a body, changes the stediness
// and then shows a single detection. When no probe is found, nothing is sent and the frame is used
// up.
void TrackingRun::Probe() {
  // Qualified because the member function of the same name hides the type inside this class.
  diff::Probe p;
  if (maxDetect_ < 2 || !FindProbe(rng_, &p)) return;
  if (!ck_.Code("QOR_Tr_Clear", QOR_Tr_Clear(lib_), qor_ref::TrClear(ref_))) return;
  Frame({p.pair[0], p.pair[1]}, {p.pair[p.edge]}, false);
  const int32_t size = rng_.Range(0, 100);
  // Set between the two frames, so that the new value first applies when the second frame meets
  // what the first one left.
  if (!ck_.Code("QOR_Tr_SetStedinessParam", QOR_Tr_SetStedinessParam(lib_, p.steady, size),
                qor_ref::TrSetStedinessParam(ref_, p.steady, size))) {
    return;
  }
  Frame({p.det}, {p.det}, false);
}

// Cleared handle, then two frames whose match turns on the bound of the
// match limit.
void TrackingRun::ProbeLimit() {
  LimitProbe p;
  // The second frame carries two detections, hence the capacity of at least 2.
  if (maxDetect_ < 2 || !FindLimitProbe(rng_, &p)) return;
  // The limit is not put back afterwards, so later frames start from the probe's value.
  if (!ck_.Code("QOR_Tr_Clear", QOR_Tr_Clear(lib_), qor_ref::TrClear(ref_)) ||
      !ck_.Code("QOR_Tr_SetMatchLimit", QOR_Tr_SetMatchLimit(lib_, p.limit, p.limit),
                qor_ref::TrSetMatchLimit(ref_, p.limit, p.limit))) {
    return;
  }
  Frame({p.prev}, {p.prev}, false);
  Frame({p.near, p.edge}, {p.near, p.edge}, false);
}

// Cleared handle, then two frames whose match turns on a tie of scores,
// faces and bodies alike.
void TrackingRun::ProbeTie() {
  TieProbe p;
  // The second frame needs room for low, guess and far.
  if (maxDetect_ < 3 || !FindTieProbe(rng_, &p)) return;
  // The fillers go in together or not at all. With a capacity of 6 and four of them, 3 + 4 = 7
  // does not fit, so they are dropped and the tie is still tested.
  if (maxDetect_ < 3 + static_cast<int32_t>(p.fillers.size())) p.fillers.clear();
  if (!ck_.Code("QOR_Tr_Clear", QOR_Tr_Clear(lib_), qor_ref::TrClear(ref_)) ||
      !ck_.Code("QOR_Tr_SetStedinessParam",
                QOR_Tr_SetStedinessParam(lib_, p.steady, p.sizeSteady),
                qor_ref::TrSetStedinessParam(ref_, p.steady, p.sizeSteady))) {
    return;
  }
  // far is first in this list and last among the three of the next one, so its place in the list
  // changes between the frames.
  std::vector<Detection> first{p.far, p.prev};
  std::vector<Detection> second{p.low, p.guess, p.far};
  first.insert(first.end(), p.fillers.begin(), p.fillers.end());
  second.insert(second.end(), p.fillers.begin(), p.fillers.end());
  Frame(first, first, false);
  Frame(second, second, false);
}

// Plays one tracking scenario: choose capacities, create both handles, call the API with null
// handles, then stream frames mixed with setting changes, clears and probes.
void TrackingRun::Run() {
  const Style styles[] = {Style::kSteady, Style::kCrowded, Style::kRestless, Style::kMixed};
  const Style style = rng_.Pick(styles);
  flags_ = RandomFlags(rng_, 70);
  const int32_t maxTrack = rng_.Chance(40) ? rng_.Range(1, 6) : rng_.Range(1, 35);
  // Normally between 1 and maxTrack, so that more objects may be tracked than detected in one
  // frame.
  maxDetect_ = rng_.Chance(50) ? maxTrack : rng_.Range(1, maxTrack);
  if (rng_.Chance(5)) {
    // Zero, 36, or one more than may be tracked: a maxTrack of 10 gives 11. With a maxTrack of 35
    // the last two coincide.
    const int32_t bad[] = {0, 36, maxTrack + 1};
    maxDetect_ = rng_.Pick(bad);
  }
  lib_ = QOR_Tr_CreateHandle(&flags_, maxDetect_, maxTrack);
  ref_ = qor_ref::TrCreateHandle(&flags_, maxDetect_, maxTrack);
  // The two handles are separate objects of different types, so what can be compared is whether
  // each is null.
  ck_.Null("QOR_Tr_CreateHandle", lib_, ref_);
  ck_.Null("QOR_Tr_CreateHandle(null flags)", QOR_Tr_CreateHandle(nullptr, 1, 1),
           qor_ref::TrCreateHandle(nullptr, 1, 1));
  if (lib_ != nullptr && ref_ != nullptr) {
    // A valid target for the getters below, so that in most of them the null handle is the one
    // thing wrong.
    int32_t v = 0;
    ck_.Code("QOR_Tr_SetDetect(null)", QOR_Tr_SetDetect(nullptr, nullptr),
             qor_ref::TrSetDetect(nullptr, nullptr));
    ck_.Code("QOR_Tr_Execute(null)", QOR_Tr_Execute(nullptr), qor_ref::TrExecute(nullptr));
    ck_.Code("QOR_Tr_GetResult(null)", QOR_Tr_GetResult(nullptr, nullptr, nullptr),
             qor_ref::TrGetResult(nullptr, nullptr, nullptr));
    ck_.Code("QOR_Tr_Clear(null)", QOR_Tr_Clear(nullptr), qor_ref::TrClear(nullptr));
    ck_.Code("QOR_Tr_SetRetryCount(null)", QOR_Tr_SetRetryCount(nullptr, 1),
             qor_ref::TrSetRetryCount(nullptr, 1));
    ck_.Code("QOR_Tr_GetRetryCount(null)", QOR_Tr_GetRetryCount(nullptr, &v),
             qor_ref::TrGetRetryCount(nullptr, &v));
    ck_.Code("QOR_Tr_SetStedinessParam(null)", QOR_Tr_SetStedinessParam(nullptr, 1, 1),
             qor_ref::TrSetStedinessParam(nullptr, 1, 1));
    ck_.Code("QOR_Tr_GetStedinessParam(null)", QOR_Tr_GetStedinessParam(nullptr, &v, &v),
             qor_ref::TrGetStedinessParam(nullptr, &v, &v));
    ck_.Code("QOR_Tr_SetMatchLimit(null)", QOR_Tr_SetMatchLimit(nullptr, -2, 1),
             qor_ref::TrSetMatchLimit(nullptr, -2, 1));
    ck_.Code("QOR_Tr_GetMatchLimit(null)", QOR_Tr_GetMatchLimit(nullptr, &v, nullptr),
             qor_ref::TrGetMatchLimit(nullptr, &v, nullptr));
    ck_.Code("QOR_Tr_SetLostShowCount(null)", QOR_Tr_SetLostShowCount(nullptr, 301),
             qor_ref::TrSetLostShowCount(nullptr, 301));
    // Handle and output are both null here, as in some calls above, so the codes also depend on
    // which of the two is checked first.
    ck_.Code("QOR_Tr_GetLostShowCount(null)", QOR_Tr_GetLostShowCount(nullptr, nullptr),
             qor_ref::TrGetLostShowCount(nullptr, nullptr));
    ck_.Code("QOR_Tr_SetNewBeforeLost(null)", QOR_Tr_SetNewBeforeLost(nullptr, 2),
             qor_ref::TrSetNewBeforeLost(nullptr, 2));
    ck_.Code("QOR_Tr_GetNewBeforeLost(null)", QOR_Tr_GetNewBeforeLost(nullptr, &v),
             qor_ref::TrGetNewBeforeLost(nullptr, &v));
    ck_.Code("QOR_Tr_DeleteHandle(null)", QOR_Tr_DeleteHandle(nullptr),
             qor_ref::TrDeleteHandle(nullptr));
    // The settings of scenes with several people, from the first frame in
    // many scenarios; changed mid-stream in others.
    if (rng_.Chance(45)) SetLimit();
    if (rng_.Chance(30)) SetShowCount();
    if (rng_.Chance(30)) SetNewBeforeLost();

    // A crowded scenario asks for 35 faces; the other styles and the bodies draw their number.
    Scene faceScene(rng_, style, style == Style::kCrowded ? 35 : rng_.Range(0, 35));
    Scene bodyScene(rng_, style, rng_.Range(0, 35));
    const int32_t frames = rng_.Range(30, 120);
    // Counters near the wrap from the start, or moved there part way
    // through while the first identifiers are still tracked.
    const int32_t wrapAt = rng_.Chance(45) ? rng_.Range(0, frames / 2) : -1;
    std::vector<Detection> faces;
    std::vector<Detection> bodies;
    std::vector<const Traits*> traits;
    for (int32_t f = 0; f < frames && ck_.ok(); ++f) {
      ck_.SetFrame(f);
      if (f == wrapAt) {
        // Drawn once and given to both sides; a draw for each would set the counters apart. The
        // offset reaches from 40 below INT32_MAX to INT32_MAX itself.
        const int32_t faceId = INT32_MAX - rng_.Range(0, 40);
        const int32_t bodyId = INT32_MAX - rng_.Range(0, 40);
        LibSetNextIds(lib_, faceId, bodyId);
        // The reference has its counters written directly, while the library goes through a test
        // hook. This must come before the frame is executed.
        ref_->nextFaceId = faceId;
        ref_->nextBodyId = bodyId;
      }
      if (rng_.Chance(10)) {
        const int32_t n = rng_.Chance(70) ? rng_.Range(0, 5) : SettingValue(rng_, 0, 300, 10);
        // The code is kept so that w_ follows only when both sides accepted the value. Otherwise
        // the scenes would work with a retry count that is not in force.
        const int32_t a = QOR_Tr_SetRetryCount(lib_, n);
        if (ck_.Code("QOR_Tr_SetRetryCount", a, qor_ref::TrSetRetryCount(ref_, n)) && a == 0) {
          w_.retry = n;
        }
      }
      if (rng_.Chance(8)) {
        const int32_t pos = SettingValue(rng_, 0, 100, 100);
        const int32_t size = SettingValue(rng_, 0, 100, 100);
        ck_.Code("QOR_Tr_SetStedinessParam", QOR_Tr_SetStedinessParam(lib_, pos, size),
                 qor_ref::TrSetStedinessParam(ref_, pos, size));
      }
      if (rng_.Chance(3)) SetLimit();
      if (rng_.Chance(2)) SetShowCount();
      if (rng_.Chance(2)) SetNewBeforeLost();
      // The scenes are not reset with the handle, so the same people go on into a cleared tracker.
      if (rng_.Chance(3)) ck_.Code("QOR_Tr_Clear", QOR_Tr_Clear(lib_), qor_ref::TrClear(ref_));
      // A probe takes the place of the ordinary frame. The scenes do not step meanwhile and later
      // resume where they stood.
      if (rng_.Chance(style == Style::kMixed ? 6 : 2)) {
        Probe();
        continue;
      }
      if (rng_.Chance(2)) {
        ProbeLimit();
        continue;
      }
      if (rng_.Chance(2)) {
        ProbeTie();
        continue;
      }
      // The traits are an output of Step that tracking has no use for; the second call may reuse
      // the vector.
      faceScene.Step(rng_, w_, maxDetect_, &faces, &traits);
      bodyScene.Step(rng_, w_, maxDetect_, &bodies, &traits);
      // Emptied after the step, so the people move on unseen and can be found again at a new
      // place.
      if (rng_.Chance(4)) faces.clear();
      if (rng_.Chance(4)) bodies.clear();
      Frame(faces, bodies, true);
    }
  }
  // Reached with null handles too, after a refused creation or when just one side refused.
  QOR_Tr_DeleteHandle(lib_);
  qor_ref::TrDeleteHandle(ref_);
}

// ---------------------------------------------------------------- faces by identifier

// One entry of a property or recognition frame.
struct Entry {
  // The position in the list when the entry was made, or a negative number for a face without a
  // detection.
  int32_t detectIndex;
  int32_t trackingId;
  Report report;
};

// Faces known only by tracking identifier, as the two history modules see
// them: each present in most frames, some missing single frames, some
// reported several times in one frame (more than 20 times now and then). A
// calm stream reports every face once per frame, as the tracker does, so that
// what a module carries from frame to frame lives for many frames.
class IdStream {
 public:
  // Draws the faces once; they keep identifier, presence and traits from frame to frame. capacity
  // is the face limit of the handle under test.
  IdStream(Rng& rng, int32_t capacity, bool calm = false) : capacity_(capacity), calm_(calm) {
    // kSteady stands twice to make it more likely than the other styles.
    const Style styles[] = {Style::kSteady, Style::kSteady, Style::kMixed, Style::kRestless};
    style_ = rng.Pick(styles);
    const int32_t n = rng.Range(1, 10);
    // Negative and extreme identifiers, used for about one face in ten.
    const int32_t odd[] = {INT32_MAX, INT32_MIN, -1, -2, 1000000};
    for (int32_t i = 0; i < n; ++i) {
      Face f;
      // Nothing prevents two faces from drawing the same identifier, so one identifier can carry
      // two sets of traits even in a calm stream.
      f.id = rng.Chance(10) ? rng.Pick(odd) : rng.Range(0, 40);
      f.presence = rng.Range(75, 100);
      f.traits = RandomTraits(rng);
      faces_.push_back(f);
    }
    const int32_t repeats[] = {0, 5, 20};
    // A calm stream takes no draw here; a chance of 0 later means one copy of each face.
    repeatPercent_ = calm ? 0 : rng.Pick(repeats);
  }

  // Builds one frame: choose a face to flood, add the copies of those present, perhaps shuffle,
  // then cut to the capacity.
  void Step(Rng& rng, const Windows& w, std::vector<Entry>* out) {
    out->clear();
    // One face reported many times in this frame.
    const int32_t flood = !calm_ && rng.Chance(12)
                              ? rng.Range(0, static_cast<int32_t>(faces_.size()) - 1)
                              : -1;
    for (size_t i = 0; i < faces_.size(); ++i) {
      Face& f = faces_[i];
      if (!rng.Chance(f.presence)) continue;
      int32_t copies = rng.Chance(repeatPercent_) ? rng.Range(2, 4) : 1;
      // Replaces the number drawn above: 18 to 35 copies lie on both sides of the frame count of
      // 20 used for settings.
      if (static_cast<int32_t>(i) == flood) copies = rng.Range(18, 35);
      // Changes the stored face, not just this report, so the new user lasts into later frames.
      if (style_ == Style::kRestless && rng.Chance(5)) f.traits.user = rng.Range(0, 499);
      for (int32_t c = 0; c < copies; ++c) {
        Entry e;
        // Counts across all faces. The shuffle below moves entries without renumbering them, so
        // index and place in the list can then differ.
        e.detectIndex = static_cast<int32_t>(out->size());
        e.trackingId = f.id;
        e.report = MakeReport(rng, f.traits, style_, w);
        if (rng.Chance(8)) {
          // Kept by the tracker without a detection: a cleared record, or
          // now and then one that still carries values.
          e.detectIndex = rng.Chance(80) ? -1 : rng.Range(-50, -2);
          if (rng.Chance(70)) {
            Report& r = e.report;
            r.dirLR = r.dirUD = r.dirRoll = QOR_NO_ANGLE;
            r.dirConfidence = QOR_NO_VALUE;
            r.age = r.ageConfidence = r.gender = r.genderConfidence = QOR_NO_VALUE;
            r.gazeLR = r.gazeUD = r.blinkLeft = r.blinkRight = QOR_NO_VALUE;
            for (int32_t& s : r.expressionScore) s = QOR_NO_VALUE;
            r.expressionDegree = QOR_NO_VALUE;
            r.userId = QOR_NO_VALUE;
            r.recognitionScore = QOR_NO_VALUE;
          }
        }
        // Takes away the angles alone and keeps the confidence as it was, so a face may look sure
        // of a direction it does not have.
        if (rng.Chance(3)) e.report.dirLR = e.report.dirUD = e.report.dirRoll = QOR_NO_ANGLE;
        out->push_back(e);
      }
    }
    if (rng.Chance(30)) {
      // Shuffles with the stream's own generator, so a seed repeats the order. With three entries,
      // index 2 swaps with one of 0 to 2, then index 1 with one of 0 to 1.
      for (size_t i = out->size(); i > 1; --i) std::swap((*out)[i - 1], (*out)[rng.Next() % i]);
    }
    // Now and then one entry too many for the handle. The callers' arrays hold QOR_MAX_FACES + 1
    // records, so capacity_ must not exceed QOR_MAX_FACES.
    const size_t cap = static_cast<size_t>(rng.Chance(3) ? capacity_ + 1 : capacity_);
    // The tail is cut after the shuffle, so which faces are lost varies when the order was
    // changed.
    if (out->size() > cap) out->resize(cap);
  }

 private:
  struct Face {
    int32_t id;
    int32_t presence;
    Traits traits;
  };
  int32_t capacity_;
  bool calm_;
  Style style_;
  int32_t repeatPercent_;
  std::vector<Face> faces_;
};

// ---------------------------------------------------------------- property

PeInfo ToPeInfo(Rng& rng, const Entry& e) {
  // Copies the report field by field. p starts uninitialised, so a new field in PeInfo has to be
  // set here as well.
  const Report& r = e.report;
  PeInfo p;
  p.detectIndex = e.detectIndex;
  p.trackingId = e.trackingId;
  p.dirLR = r.dirLR;
  p.dirUD = r.dirUD;
  p.dirRoll = r.dirRoll;
  p.dirConfidence = r.dirConfidence;
  p.age = r.age;
  p.ageConfidence = r.ageConfidence;
  p.ageStatus = static_cast<int32_t>(rng.Next());  // never read
  p.gender = r.gender;
  p.genderConfidence = r.genderConfidence;
  p.genderStatus = static_cast<int32_t>(rng.Next());
  p.gazeLR = r.gazeLR;
  p.gazeUD = r.gazeUD;
  p.blinkLeft = r.blinkLeft;
  p.blinkRight = r.blinkRight;
  // The size is that of the destination, so both score arrays need the same length.
  memcpy(p.expressionScore, r.expressionScore, sizeof(p.expressionScore));
  p.expressionDegree = r.expressionDegree;
  return p;
}

// Damages one field of one record, so that a refusal can be traced to a single check. Whether it
// is refused may depend on the flags; the test just requires both sides to agree.
void BreakPeInfo(Rng& rng, PeInfo* p) {
  switch (rng.Range(0, 8)) {
    case 0:
      p->dirLR = 180;
      break;
    case 1:
      p->dirConfidence = -1;
      break;
    case 2:
      p->age = 76;
      break;
    case 3:
      p->ageConfidence = 1001;
      break;
    case 4:
      p->gender = 2;
      break;
    case 5:
      p->gazeUD = -91;
      break;
    case 6:
      p->blinkRight = 0;
      break;
    case 7:
      p->expressionScore[4] = 101;
      break;
    default:
      p->expressionDegree = -101;
      break;
  }
}

class PropertyRun {
 public:
  explicit PropertyRun(uint64_t seed) : rng_(seed), ck_("property module", seed) {}
  void Run();

 private:
  void CompareGetters();
  void ChangeSetting();

  Rng rng_;
  Checker ck_;
  PropertyHandle lib_ = nullptr;
  qor_ref::PropertyHandle ref_ = nullptr;
  // Direction window and threshold as last accepted; IdStream builds its reports with them.
  Windows w_;
};

// Changes one setting on both handles. w_ follows only when the codes agree and are QOR_OK, or the
// reports would be aimed at refused values. Run calls this in a while loop: at 8 in 100, about one
// frame in 156 gets two or more changes.
void PropertyRun::ChangeSetting() {
  int32_t v[4];
  switch (rng_.Range(0, 2)) {
    case 0: {
      AngleValues(rng_, v);
      const int32_t a = QOR_Pe_SetFaceDirMinMax(lib_, v[0], v[1], v[2], v[3]);
      if (ck_.Code("QOR_Pe_SetFaceDirMinMax", a,
                   qor_ref::PeSetFaceDirMinMax(ref_, v[0], v[1], v[2], v[3])) &&
          a == QOR_OK) {
        ApplyWindow(v, &w_);
      }
      return;
    }
    case 1: {
      const int32_t t = SettingValue(rng_, 0, 1000, 1000);
      const int32_t a = QOR_Pe_SetFaceDirThreshold(lib_, t);
      if (ck_.Code("QOR_Pe_SetFaceDirThreshold", a, qor_ref::PeSetFaceDirThreshold(ref_, t)) &&
          a == QOR_OK) {
        w_.threshold = t;
      }
      return;
    }
    default: {
      // The frame count is not kept in w_. The range given here begins at 1, where the recognition
      // run begins at 0.
      const int32_t n = SettingValue(rng_, 1, 20, 20);
      ck_.Code("QOR_Pe_SetFrameCount", QOR_Pe_SetFrameCount(lib_, n),
               qor_ref::PeSetFrameCount(ref_, n));
      return;
    }
  }
}

void PropertyRun::CompareGetters() {
  int32_t a[4] = {0x7777, 0x7777, 0x7777, 0x7777};
  int32_t b[4] = {0x7777, 0x7777, 0x7777, 0x7777};
  // Index of the one output passed as null, or -1 for none. Both sides get the null in the same
  // place.
  const int32_t nul = rng_.Chance(6) ? rng_.Range(0, 3) : -1;
  int32_t* pa[4];
  int32_t* pb[4];
  for (int32_t k = 0; k < 4; ++k) {
    pa[k] = k == nul ? nullptr : &a[k];
    pb[k] = k == nul ? nullptr : &b[k];
  }
  if (!ck_.Code("QOR_Pe_GetFaceDirMinMax",
                QOR_Pe_GetFaceDirMinMax(lib_, pa[0], pa[1], pa[2], pa[3]),
                qor_ref::PeGetFaceDirMinMax(ref_, pb[0], pb[1], pb[2], pb[3]))) {
    return;
  }
  // Runs after an error code as well, so outputs written before the null was noticed are compared.
  for (int32_t k = 0; k < 4; ++k) {
    if (!ck_.Word("QOR_Pe_GetFaceDirMinMax", "output " + std::to_string(k), a[k], b[k])) return;
  }
  int32_t x = 0x7777;
  int32_t y = 0x7777;
  const bool n1 = rng_.Chance(4);
  if (!ck_.Code("QOR_Pe_GetFaceDirThreshold", QOR_Pe_GetFaceDirThreshold(lib_, n1 ? nullptr : &x),
                qor_ref::PeGetFaceDirThreshold(ref_, n1 ? nullptr : &y)) ||
      !ck_.Word("QOR_Pe_GetFaceDirThreshold", "value", x, y)) {
    return;
  }
  x = y = 0x7777;
  ck_.Code("QOR_Pe_GetFrameCount", QOR_Pe_GetFrameCount(lib_, n1 ? nullptr : &x),
           qor_ref::PeGetFrameCount(ref_, n1 ? nullptr : &y)) &&
      ck_.Word("QOR_Pe_GetFrameCount", "value", x, y);
}

// Plays one property scenario: create, null handle calls, then frames from an IdStream with
// setting changes, clears and damaged lists in between.
void PropertyRun::Run() {
  const ExecuteFlags flags = RandomFlags(rng_, 75);
  int32_t maxFaces = rng_.Chance(50) ? 35 : rng_.Range(1, 35);
  // One below or one above the range from which the face count is otherwise drawn.
  if (rng_.Chance(4)) maxFaces = rng_.Chance(50) ? 0 : 36;
  lib_ = QOR_Pe_CreateHandle(&flags, maxFaces);
  ref_ = qor_ref::PeCreateHandle(&flags, maxFaces);
  ck_.Null("QOR_Pe_CreateHandle", lib_, ref_);
  ck_.Null("QOR_Pe_CreateHandle(null flags)", QOR_Pe_CreateHandle(nullptr, 5),
           qor_ref::PeCreateHandle(nullptr, 5));
  if (lib_ != nullptr && ref_ != nullptr) {
    int32_t v = 0;
    ck_.Code("QOR_Pe_SetDetect(null)", QOR_Pe_SetDetect(nullptr, nullptr),
             qor_ref::PeSetDetect(nullptr, nullptr));
    ck_.Code("QOR_Pe_Execute(null)", QOR_Pe_Execute(nullptr), qor_ref::PeExecute(nullptr));
    ck_.Code("QOR_Pe_GetResult(null)", QOR_Pe_GetResult(nullptr, nullptr),
             qor_ref::PeGetResult(nullptr, nullptr));
    ck_.Code("QOR_Pe_Clear(null)", QOR_Pe_Clear(nullptr), qor_ref::PeClear(nullptr));
    ck_.Code("QOR_Pe_SetFaceDirMinMax(null)", QOR_Pe_SetFaceDirMinMax(nullptr, 0, 0, 0, 0),
             qor_ref::PeSetFaceDirMinMax(nullptr, 0, 0, 0, 0));
    ck_.Code("QOR_Pe_GetFaceDirMinMax(null)", QOR_Pe_GetFaceDirMinMax(nullptr, &v, &v, &v, &v),
             qor_ref::PeGetFaceDirMinMax(nullptr, &v, &v, &v, &v));
    ck_.Code("QOR_Pe_SetFaceDirThreshold(null)", QOR_Pe_SetFaceDirThreshold(nullptr, 1),
             qor_ref::PeSetFaceDirThreshold(nullptr, 1));
    ck_.Code("QOR_Pe_GetFaceDirThreshold(null)", QOR_Pe_GetFaceDirThreshold(nullptr, &v),
             qor_ref::PeGetFaceDirThreshold(nullptr, &v));
    ck_.Code("QOR_Pe_SetFrameCount(null)", QOR_Pe_SetFrameCount(nullptr, 1),
             qor_ref::PeSetFrameCount(nullptr, 1));
    ck_.Code("QOR_Pe_GetFrameCount(null)", QOR_Pe_GetFrameCount(nullptr, &v),
             qor_ref::PeGetFrameCount(nullptr, &v));
    ck_.Code("QOR_Pe_DeleteHandle(null)", QOR_Pe_DeleteHandle(nullptr),
             qor_ref::PeDeleteHandle(nullptr));
    // The other half keep the frame count the handle was created with until ChangeSetting draws
    // another.
    if (rng_.Chance(50)) {
      const int32_t n = rng_.Range(1, 6);
      ck_.Code("QOR_Pe_SetFrameCount", QOR_Pe_SetFrameCount(lib_, n),
               qor_ref::PeSetFrameCount(ref_, n));
    }

    IdStream stream(rng_, maxFaces);
    std::vector<Entry> entries;
    const int32_t frames = rng_.Range(30, 100);
    for (int32_t f = 0; f < frames && ck_.ok(); ++f) {
      ck_.SetFrame(f);
      while (rng_.Chance(8)) ChangeSetting();
      if (rng_.Chance(3)) ck_.Code("QOR_Pe_Clear", QOR_Pe_Clear(lib_), qor_ref::PeClear(ref_));
      stream.Step(rng_, w_, &entries);
      if (rng_.Chance(3)) entries.clear();
      // Has room for the over-long list of IdStream; entries past the count stay junk.
      PeInfo in[QOR_MAX_FACES + 1];
      Junk(rng_, in, QOR_MAX_FACES + 1);
      for (size_t i = 0; i < entries.size(); ++i) in[i] = ToPeInfo(rng_, entries[i]);
      PeInfoList list{static_cast<int32_t>(entries.size()), in};
      // The index is taken from the counted entries, so the damage is in the part that is passed.
      if (!entries.empty() && rng_.Chance(3)) BreakPeInfo(rng_, &in[rng_.Next() % entries.size()]);
      // This and the next line can strike in the same frame, together with a damaged entry, so the
      // order of the checks matters too.
      if (rng_.Chance(2)) list.count = rng_.Range(-3, -1);
      if (rng_.Chance(1)) list.entries = nullptr;
      const PeInfoList* pass = rng_.Chance(1) ? nullptr : &list;
      // Drawn anew for each frame, so the validity check also meets flags that differ from those
      // of the handle.
      const ExecuteFlags other = RandomFlags(rng_, 50);
      if (!ck_.Code("QOR_PeIsValidValue", QOR_PeIsValidValue(&list, &other),
                    qor_ref::PeIsValidValue(&list, &other)) ||
          !ck_.Code("QOR_Pe_SetDetect", QOR_Pe_SetDetect(lib_, pass),
                    qor_ref::PeSetDetect(ref_, pass))) {
        // Left only on a difference. A refusal both sides share goes on to execution and results.
        break;
      }
      const int32_t runs = Repeats(rng_);
      for (int32_t r = 0; r < runs && ck_.ok(); ++r) {
        ck_.Code("QOR_Pe_Execute", QOR_Pe_Execute(lib_), qor_ref::PeExecute(ref_));
      }
      PeResult libOut[QOR_MAX_FACES];
      PeResult refOut[QOR_MAX_FACES];
      // The frame number varies the pattern, so results left over from an earlier frame are not
      // taken for untouched entries.
      Prefill(libOut, QOR_MAX_FACES, f);
      Prefill(refOut, QOR_MAX_FACES, f);
      PeResultList lo{-99, libOut};
      PeResultList ro{-99, refOut};
      if (rng_.Chance(2)) {
        lo.entries = nullptr;
        ro.entries = nullptr;
      }
      // With no result list the counts of both sides stay at -99 and still compare equal.
      const bool nullOut = rng_.Chance(1);
      if (!ck_.Code("QOR_Pe_GetResult", QOR_Pe_GetResult(lib_, nullOut ? nullptr : &lo),
                    qor_ref::PeGetResult(ref_, nullOut ? nullptr : &ro)) ||
          !ck_.Word("QOR_Pe_GetResult", "count", lo.count, ro.count) ||
          !ck_.Records("QOR_Pe_GetResult", "entries", libOut, refOut, QOR_MAX_FACES,
                       kPeResultNames)) {
        break;
      }
      CompareGetters();
    }
  }
  QOR_Pe_DeleteHandle(lib_);
  qor_ref::PeDeleteHandle(ref_);
}

// ---------------------------------------------------------------- recognition

FrInfo ToFrInfo(Rng& rng, const Entry& e) {
  const Report& r = e.report;
  // The values go in by position, so this order must follow the fields of FrInfo.
  return FrInfo{
      e.detectIndex, e.trackingId,       r.dirLR,
      r.dirUD,       r.dirRoll,          r.dirConfidence,
      r.userId,      r.recognitionScore, static_cast<int32_t>(rng.Next())};  // status: never read
}

class RecognitionRun {
 public:
  explicit RecognitionRun(uint64_t seed) : rng_(seed), ck_("recognition module", seed) {}
  void Run();

 private:
  void CompareGetters();
  void ChangeSetting();

  Rng rng_;
  Checker ck_;
  RecognitionHandle lib_ = nullptr;
  qor_ref::RecognitionHandle ref_ = nullptr;
  Windows w_;
};

// Works as in the property run, with the minimum ratio as a fourth setting. Window and threshold
// go into w_ once accepted; frame count and ratio do not, as the stream does not follow them.
void RecognitionRun::ChangeSetting() {
  int32_t v[4];
  switch (rng_.Range(0, 3)) {
    case 0: {
      AngleValues(rng_, v);
      const int32_t a = QOR_Fr_SetFaceDirMinMax(lib_, v[0], v[1], v[2], v[3]);
      if (ck_.Code("QOR_Fr_SetFaceDirMinMax", a,
                   qor_ref::FrSetFaceDirMinMax(ref_, v[0], v[1], v[2], v[3])) &&
          a == QOR_OK) {
        ApplyWindow(v, &w_);
      }
      return;
    }
    case 1: {
      const int32_t t = SettingValue(rng_, 0, 1000, 1000);
      const int32_t a = QOR_Fr_SetFaceDirThreshold(lib_, t);
      if (ck_.Code("QOR_Fr_SetFaceDirThreshold", a, qor_ref::FrSetFaceDirThreshold(ref_, t)) &&
          a == QOR_OK) {
        w_.threshold = t;
      }
      return;
    }
    case 2: {
      const int32_t n = SettingValue(rng_, 0, 20, 20);
      ck_.Code("QOR_Fr_SetFrameCount", QOR_Fr_SetFrameCount(lib_, n),
               qor_ref::FrSetFrameCount(ref_, n));
      return;
    }
    default: {
      const int32_t n = SettingValue(rng_, 0, 100, 100);
      ck_.Code("QOR_Fr_SetMinRatio", QOR_Fr_SetMinRatio(lib_, n), qor_ref::FrSetMinRatio(ref_, n));
      return;
    }
  }
}

void RecognitionRun::CompareGetters() {
  int32_t a[4] = {0x7777, 0x7777, 0x7777, 0x7777};
  int32_t b[4] = {0x7777, 0x7777, 0x7777, 0x7777};
  const int32_t nul = rng_.Chance(6) ? rng_.Range(0, 3) : -1;
  int32_t* pa[4];
  int32_t* pb[4];
  for (int32_t k = 0; k < 4; ++k) {
    pa[k] = k == nul ? nullptr : &a[k];
    pb[k] = k == nul ? nullptr : &b[k];
  }
  if (!ck_.Code("QOR_Fr_GetFaceDirMinMax",
                QOR_Fr_GetFaceDirMinMax(lib_, pa[0], pa[1], pa[2], pa[3]),
                qor_ref::FrGetFaceDirMinMax(ref_, pb[0], pb[1], pb[2], pb[3]))) {
    return;
  }
  for (int32_t k = 0; k < 4; ++k) {
    if (!ck_.Word("QOR_Fr_GetFaceDirMinMax", "output " + std::to_string(k), a[k], b[k])) return;
  }
  // Pairs the library getter with its reference. Any getter with a handle and one output can join
  // the table without another block of checks.
  struct One {
    const char* name;
    int32_t (*lib)(RecognitionHandle, int32_t*);
    int32_t (*ref)(qor_ref::RecognitionHandle, int32_t*);
  };
  const One ones[] = {
      {"QOR_Fr_GetFaceDirThreshold", QOR_Fr_GetFaceDirThreshold, qor_ref::FrGetFaceDirThreshold},
      {"QOR_Fr_GetFrameCount", QOR_Fr_GetFrameCount, qor_ref::FrGetFrameCount},
      {"QOR_Fr_GetMinRatio", QOR_Fr_GetMinRatio, qor_ref::FrGetMinRatio},
  };
  // Drawn once before the loop, so the three getters get a null output together.
  const bool n1 = rng_.Chance(4);
  for (const One& g : ones) {
    // Declared inside the loop, so each getter starts from the marker and not from the value of
    // the one before.
    int32_t x = 0x7777;
    int32_t y = 0x7777;
    if (!ck_.Code(g.name, g.lib(lib_, n1 ? nullptr : &x), g.ref(ref_, n1 ? nullptr : &y)) ||
        !ck_.Word(g.name, "value", x, y)) {
      return;
    }
  }
}

// Plays one recognition scenario along the same lines as the property run, but without execute
// flags, for creation and validity check alike.
void RecognitionRun::Run() {
  int32_t maxFaces = rng_.Chance(50) ? 35 : rng_.Range(1, 35);
  if (rng_.Chance(4)) maxFaces = rng_.Chance(50) ? 0 : 36;
  lib_ = QOR_Fr_CreateHandle(maxFaces);
  ref_ = qor_ref::FrCreateHandle(maxFaces);
  ck_.Null("QOR_Fr_CreateHandle", lib_, ref_);
  if (lib_ != nullptr && ref_ != nullptr) {
    int32_t v = 0;
    ck_.Code("QOR_Fr_SetDetect(null)", QOR_Fr_SetDetect(nullptr, nullptr),
             qor_ref::FrSetDetect(nullptr, nullptr));
    ck_.Code("QOR_Fr_Execute(null)", QOR_Fr_Execute(nullptr), qor_ref::FrExecute(nullptr));
    ck_.Code("QOR_Fr_GetResult(null)", QOR_Fr_GetResult(nullptr, nullptr),
             qor_ref::FrGetResult(nullptr, nullptr));
    ck_.Code("QOR_Fr_Clear(null)", QOR_Fr_Clear(nullptr), qor_ref::FrClear(nullptr));
    ck_.Code("QOR_Fr_SetFaceDirMinMax(null)", QOR_Fr_SetFaceDirMinMax(nullptr, 0, 0, 0, 0),
             qor_ref::FrSetFaceDirMinMax(nullptr, 0, 0, 0, 0));
    ck_.Code("QOR_Fr_GetFaceDirMinMax(null)", QOR_Fr_GetFaceDirMinMax(nullptr, &v, &v, &v, &v),
             qor_ref::FrGetFaceDirMinMax(nullptr, &v, &v, &v, &v));
    ck_.Code("QOR_Fr_SetFaceDirThreshold(null)", QOR_Fr_SetFaceDirThreshold(nullptr, 1),
             qor_ref::FrSetFaceDirThreshold(nullptr, 1));
    ck_.Code("QOR_Fr_GetFaceDirThreshold(null)", QOR_Fr_GetFaceDirThreshold(nullptr, &v),
             qor_ref::FrGetFaceDirThreshold(nullptr, &v));
    ck_.Code("QOR_Fr_SetFrameCount(null)", QOR_Fr_SetFrameCount(nullptr, 1),
             qor_ref::FrSetFrameCount(nullptr, 1));
    ck_.Code("QOR_Fr_GetFrameCount(null)", QOR_Fr_GetFrameCount(nullptr, &v),
             qor_ref::FrGetFrameCount(nullptr, &v));
    ck_.Code("QOR_Fr_SetMinRatio(null)", QOR_Fr_SetMinRatio(nullptr, 1),
             qor_ref::FrSetMinRatio(nullptr, 1));
    ck_.Code("QOR_Fr_GetMinRatio(null)", QOR_Fr_GetMinRatio(nullptr, &v),
             qor_ref::FrGetMinRatio(nullptr, &v));
    ck_.Code("QOR_Fr_DeleteHandle(null)", QOR_Fr_DeleteHandle(nullptr),
             qor_ref::FrDeleteHandle(nullptr));

    // A calm run: faces reported once each, settings and clears seldom, so
    // that decisions and votes are carried through whole histories.
    const bool calm = rng_.Chance(25);
    IdStream stream(rng_, maxFaces, calm);
    std::vector<Entry> entries;
    const int32_t frames = rng_.Range(30, 100);
    for (int32_t f = 0; f < frames && ck_.ok(); ++f) {
      ck_.SetFrame(f);
      while (rng_.Chance(calm ? 1 : 8)) ChangeSetting();
      // A clear ends the histories, so a calm run has fewer of them.
      if (rng_.Chance(calm ? 1 : 3)) {
        ck_.Code("QOR_Fr_Clear", QOR_Fr_Clear(lib_), qor_ref::FrClear(ref_));
      }
      stream.Step(rng_, w_, &entries);
      if (rng_.Chance(calm ? 1 : 3)) entries.clear();
      FrInfo in[QOR_MAX_FACES + 1];
      Junk(rng_, in, QOR_MAX_FACES + 1);
      for (size_t i = 0; i < entries.size(); ++i) in[i] = ToFrInfo(rng_, entries[i]);
      FrInfoList list{static_cast<int32_t>(entries.size()), in};
      if (!entries.empty() && rng_.Chance(3)) {
        FrInfo& e = in[rng_.Next() % entries.size()];
        // One field is damaged per record. For the user, 500 is one past the largest number
        // IdStream draws for a change of user, and -2 lies below zero.
        const int32_t which = rng_.Range(0, 3);
        if (which == 0) e.dirUD = -181;
        if (which == 1) e.dirConfidence = 1001;
        if (which == 2) e.userId = rng_.Chance(50) ? 500 : -2;
        if (which == 3) e.recognitionScore = -1;
      }
      if (rng_.Chance(2)) list.count = rng_.Range(-3, -1);
      if (rng_.Chance(1)) list.entries = nullptr;
      const FrInfoList* pass = rng_.Chance(1) ? nullptr : &list;
      if (!ck_.Code("QOR_FrIsValidValue", QOR_FrIsValidValue(&list),
                    qor_ref::FrIsValidValue(&list)) ||
          !ck_.Code("QOR_Fr_SetDetect", QOR_Fr_SetDetect(lib_, pass),
                    qor_ref::FrSetDetect(ref_, pass))) {
        break;
      }
      // Repeated execution without new input is part of the test; the results are read once, after
      // the last one.
      const int32_t runs = Repeats(rng_);
      for (int32_t r = 0; r < runs && ck_.ok(); ++r) {
        ck_.Code("QOR_Fr_Execute", QOR_Fr_Execute(lib_), qor_ref::FrExecute(ref_));
      }
      FrResult libOut[QOR_MAX_FACES];
      FrResult refOut[QOR_MAX_FACES];
      Prefill(libOut, QOR_MAX_FACES, f);
      Prefill(refOut, QOR_MAX_FACES, f);
      FrResultList lo{-99, libOut};
      FrResultList ro{-99, refOut};
      // The arrays are still compared below and must then show the untouched fill on both sides.
      if (rng_.Chance(2)) {
        lo.entries = nullptr;
        ro.entries = nullptr;
      }
      const bool nullOut = rng_.Chance(1);
      if (!ck_.Code("QOR_Fr_GetResult", QOR_Fr_GetResult(lib_, nullOut ? nullptr : &lo),
                    qor_ref::FrGetResult(ref_, nullOut ? nullptr : &ro)) ||
          !ck_.Word("QOR_Fr_GetResult", "count", lo.count, ro.count) ||
          !ck_.Records("QOR_Fr_GetResult", "entries", libOut, refOut, QOR_MAX_FACES,
                       kFrResultNames)) {
        break;
      }
      CompareGetters();
    }
  }
  QOR_Fr_DeleteHandle(lib_);
  qor_ref::FrDeleteHandle(ref_);
}

// Runs one scenario per seed and stops after the first failing one, so its messages are not
// buried. With a first seed of 100, scenario 3 has seed 103 whatever the count, and a new Run
// object for each seed keeps scenarios independent of each other.
template <typename Run>
void RunSuite(int32_t fallback) {
  const int32_t count = ScenarioCount(fallback);
  const uint64_t first = FirstSeed();
  for (int32_t i = 0; i < count && !::testing::Test::HasFailure(); ++i) {
    Run(first + static_cast<uint64_t>(i)).Run();
  }
}

TEST(Differential, TrackingModule) { RunSuite<TrackingRun>(kDefaultTrackingScenarios); }
TEST(Differential, PropertyModule) { RunSuite<PropertyRun>(kDefaultPropertyScenarios); }
TEST(Differential, RecognitionModule) { RunSuite<RecognitionRun>(kDefaultRecognitionScenarios); }

}  // namespace
}  // namespace diff

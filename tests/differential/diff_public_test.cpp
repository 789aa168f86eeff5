// Differential test of the public API: the library's QOR_* functions against
// the reference stabiliser on the same seeded frame streams, every return
// code, every output word and every getter compared.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "diff_scene.h"
#include "diff_support.h"
#include "lib_hooks.h"
#include "qor_handle.h"
#include "tr_handle.h"

namespace diff {
namespace {

// Passed to ScenarioCount by both tests below. A scenario is one seed, and the seeds run upward
// from FirstSeed().
constexpr int32_t kDefaultScenarios = 200;

// Joins the place from a Detection and the attributes from a Report into the public input layout.
// Fields not assigned here keep what the caller's frame held: random words in PublicRun::Frame,
// zeros in RunCallOrders. So a new field in FrameFace has to be copied here too, or frames carry
// junk inside the counted entries. The memcpy takes its length from the destination, so the score
// array in Report must be at least as long.
void FillFace(FrameFace* f, const Detection& d, const Report& r) {
  f->x = d.x;
  f->y = d.y;
  f->size = d.size;
  f->confidence = d.confidence;
  f->dirLR = r.dirLR;
  f->dirUD = r.dirUD;
  f->dirRoll = r.dirRoll;
  f->dirConfidence = r.dirConfidence;
  f->age = r.age;
  f->ageConfidence = r.ageConfidence;
  f->gender = r.gender;
  f->genderConfidence = r.genderConfidence;
  f->gazeLR = r.gazeLR;
  f->gazeUD = r.gazeUD;
  f->blinkLeft = r.blinkLeft;
  f->blinkRight = r.blinkRight;
  memcpy(f->expressionScore, r.expressionScore, sizeof(f->expressionScore));
  f->expressionDegree = r.expressionDegree;
  f->userId = r.userId;
  f->recognitionScore = r.recognitionScore;
}

// One field of one frame out of its range (or a count out of range).
void BreakFrame(Rng& rng, FrameResult* fr) {
  // Both counts are read before anything is changed, since they bound the random indexes below and
  // the first two cases overwrite them with values that must not be used as an index.
  const int32_t faces = fr->faces.faceCount;
  const int32_t bodies = fr->bodies.bodyCount;
  const int32_t which = rng.Range(0, 12);
  if (which == 0) {
    fr->faces.faceCount = rng.Chance(50) ? QOR_MAX_FACES + 1 : -1;
    return;
  }
  if (which == 1) {
    fr->bodies.bodyCount = rng.Chance(50) ? QOR_MAX_BODIES + 1 : -1;
    return;
  }
  // With no bodies a draw of 2 falls through to the faces, where the switch has no case 2 and the
  // default breaks userId instead.
  if (which == 2 && bodies > 0) {
    FrameDetection& b = fr->bodies.body[rng.Range(0, bodies - 1)];
    // One value past each end of the coordinate range; the sizes 19 and 8193 below do the same for
    // the size.
    const int32_t bad[] = {8192, -1};
    if (rng.Chance(50))
      b.x = rng.Pick(bad);
    else
      b.size = rng.Chance(50) ? 19 : 8193;
    return;
  }
  // With no face to damage the frame goes out unbroken. That does no harm, as the callers never
  // expect a refusal; they only require the library and the reference to return the same code.
  if (faces == 0) return;
  FrameFace& f = fr->faces.face[rng.Range(0, faces - 1)];
  switch (which) {
    case 3:
      f.y = 8192;
      break;
    case 4:
      f.size = 19;
      break;
    case 5:
      f.confidence = 1001;
      break;
    case 6:
      f.dirLR = rng.Chance(50) ? 180 : -181;
      break;
    case 7:
      // The direction angles are left as the report gave them, so QOR_NO_VALUE ends up beside
      // whatever angles are already in the face.
      f.dirConfidence = rng.Chance(50) ? -1 : QOR_NO_VALUE;
      break;
    case 8:
      f.age = 76;
      break;
    case 9:
      f.gender = 2;
      break;
    case 10:
      f.blinkLeft = 0;
      break;
    case 11:
      f.expressionScore[rng.Range(0, 4)] = 101;
      break;
    default:
      f.userId = rng.Chance(50) ? 500 : -2;
      break;
  }
}

// One scenario, used once: Run creates a library handle and a reference handle from the same
// flags, gives both the same calls and deletes them. Every random choice comes from rng_, so a
// seed replays the same calls only while the order and number of draws stay as they are; an added
// draw changes everything after it. The checker's methods return true when both sides agree, even
// if they agree on an error code, and most callers stop at the first false.
class PublicRun {
 public:
  PublicRun(uint64_t seed) : rng_(seed), ck_("public API", seed) {}
  void Run();

 private:
  void ChangeSetting();
  void TrackingSetting(int32_t which);
  void CompareGetters();
  void CompareNullHandle();
  void Frame(const std::vector<Detection>& faces, const std::vector<Detection>& bodies,
             const std::vector<const Traits*>& traits, bool allowBreak);
  void Probe();
  void ProbeLimit();
  void ProbeTie();
  // Chooses which module's acceptance window a report is aimed at. It takes a draw on each call,
  // so the faces of one frame can be aimed at different windows.
  const Windows& AimedWindow() { return rng_.Chance(50) ? pe_ : fr_; }

  Rng rng_;
  Checker ck_;
  Style style_ = Style::kSteady;
  QorHandle lib_ = nullptr;
  qor_ref::QorHandle ref_ = nullptr;
  // The test's own copy of the settings that steer report making: pe_ for property estimation, fr_
  // for recognition. They change only after both sides returned QOR_OK, so a refused value never
  // moves the aim away from what the handles really use.
  Windows pe_;
  Windows fr_;
  FaceResult libFaces_[QOR_MAX_FACES];
  FaceResult refFaces_[QOR_MAX_FACES];
  BodyResult libBodies_[QOR_MAX_BODIES];
  BodyResult refBodies_[QOR_MAX_BODIES];
  // Goes up once per frame before the result arrays are prefilled. Both sides get the same salt,
  // so entries that neither side writes still compare equal, while the fill differs from the one
  // of the frame before.
  int32_t salt_ = 0;
};

// The tracking settings for scenes with several people: match limit (0),
// lost-show count (1), newcomers before lost objects (2).
void PublicRun::TrackingSetting(int32_t which) {
  // The position and size limits are usually equal; the other draws give them separate values,
  // which would show the two being swapped.
  if (which == 0) {
    const int32_t pos = LimitValue(rng_);
    const int32_t size = rng_.Chance(70) ? pos : LimitValue(rng_);
    ck_.Code("QOR_SetTrMatchLimit", QOR_SetTrMatchLimit(lib_, pos, size),
             qor_ref::SetTrackingMatchLimit(ref_, pos, size));
  } else if (which == 1) {
    const int32_t n = ShowCountValue(rng_);
    ck_.Code("QOR_SetTrLostShowCount", QOR_SetTrLostShowCount(lib_, n),
             qor_ref::SetTrackingLostShowCount(ref_, n));
  } else {
    const int32_t on = NewBeforeLostValue(rng_);
    ck_.Code("QOR_SetTrNewBeforeLost", QOR_SetTrNewBeforeLost(lib_, on),
             qor_ref::SetTrackingNewBeforeLost(ref_, on));
  }
}

// Gives one random setting to both sides. Values may be refused, in which case the codes must
// still agree. Settings that pe_ and fr_ do not mirror, such as steadiness and the frame counts,
// are only compared by code here; their stored value is checked by CompareGetters and their effect
// by the results of later frames.
void PublicRun::ChangeSetting() {
  int32_t a = 0;
  int32_t b = 0;
  int32_t v[4];
  switch (rng_.Range(0, 11)) {
    case 0: {
      const int32_t n = SettingValue(rng_, 0, 300, 5);
      a = QOR_SetTrRetryCount(lib_, n);
      b = qor_ref::SetTrackingRetryCount(ref_, n);
      if (ck_.Code("QOR_SetTrRetryCount", a, b) && a == QOR_OK) {
        // The retry count is a single tracking setting, but either window may be the one aimed at,
        // so both copies take it.
        pe_.retry = n;
        fr_.retry = n;
      }
      return;
    }
    case 1: {
      const int32_t pos = SettingValue(rng_, 0, 100, 100);
      const int32_t size = SettingValue(rng_, 0, 100, 100);
      a = QOR_SetTrSteadinessParam(lib_, pos, size);
      b = qor_ref::SetTrackingSteadinessParam(ref_, pos, size);
      ck_.Code("QOR_SetTrSteadinessParam", a, b);
      return;
    }
    case 2: {
      const int32_t t = SettingValue(rng_, 0, 1000, 1000);
      a = QOR_SetPeThresholdUse(lib_, t);
      b = qor_ref::SetPropertyThreshold(ref_, t);
      if (ck_.Code("QOR_SetPeThresholdUse", a, b) && a == QOR_OK) pe_.threshold = t;
      return;
    }
    case 3:
      AngleValues(rng_, v);
      a = QOR_SetPeAngleUse(lib_, v[0], v[1], v[2], v[3]);
      b = qor_ref::SetPropertyAngle(ref_, v[0], v[1], v[2], v[3]);
      // The window is changed only once the angles are accepted by both sides; moving it on a
      // refusal would aim reports at bounds that neither handle has.
      if (ck_.Code("QOR_SetPeAngleUse", a, b) && a == QOR_OK) ApplyWindow(v, &pe_);
      return;
    case 4: {
      const int32_t n = SettingValue(rng_, 1, 20, 20);
      a = QOR_SetPeCompleteFrameCount(lib_, n);
      b = qor_ref::SetPropertyFrameCount(ref_, n);
      ck_.Code("QOR_SetPeCompleteFrameCount", a, b);
      return;
    }
    case 5: {
      const int32_t t = SettingValue(rng_, 0, 1000, 1000);
      a = QOR_SetFrThresholdUse(lib_, t);
      b = qor_ref::SetRecognitionThreshold(ref_, t);
      if (ck_.Code("QOR_SetFrThresholdUse", a, b) && a == QOR_OK) fr_.threshold = t;
      return;
    }
    case 6:
      AngleValues(rng_, v);
      a = QOR_SetFrAngleUse(lib_, v[0], v[1], v[2], v[3]);
      b = qor_ref::SetRecognitionAngle(ref_, v[0], v[1], v[2], v[3]);
      if (ck_.Code("QOR_SetFrAngleUse", a, b) && a == QOR_OK) ApplyWindow(v, &fr_);
      return;
    case 7: {
      const int32_t n = SettingValue(rng_, 0, 20, 20);
      a = QOR_SetFrCompleteFrameCount(lib_, n);
      b = qor_ref::SetRecognitionFrameCount(ref_, n);
      ck_.Code("QOR_SetFrCompleteFrameCount", a, b);
      return;
    }
    case 8: {
      const int32_t n = SettingValue(rng_, 0, 100, 100);
      a = QOR_SetFrMinRatio(lib_, n);
      b = qor_ref::SetRecognitionRatio(ref_, n);
      ck_.Code("QOR_SetFrMinRatio", a, b);
      return;
    }
    case 9:
      TrackingSetting(0);
      return;
    case 10:
      TrackingSetting(1);
      return;
    default:
      TrackingSetting(2);
      return;
  }
}

// Every getter; now and then with a null output, which must be refused
// with nothing written.
void PublicRun::CompareGetters() {
  // Drawn once for the whole table, so on such a call all the single-output getters get a null
  // pointer together.
  const bool null1 = rng_.Chance(4);
  struct One {
    const char* name;
    int32_t (*lib)(QorHandle, int32_t*);
    int32_t (*ref)(qor_ref::QorHandle, int32_t*);
  };
  const One ones[] = {
      {"QOR_GetTrRetryCount", QOR_GetTrRetryCount, qor_ref::GetTrackingRetryCount},
      {"QOR_GetPeThresholdUse", QOR_GetPeThresholdUse, qor_ref::GetPropertyThreshold},
      {"QOR_GetPeCompleteFrameCount", QOR_GetPeCompleteFrameCount, qor_ref::GetPropertyFrameCount},
      {"QOR_GetFrThresholdUse", QOR_GetFrThresholdUse, qor_ref::GetRecognitionThreshold},
      {"QOR_GetFrCompleteFrameCount", QOR_GetFrCompleteFrameCount,
       qor_ref::GetRecognitionFrameCount},
      {"QOR_GetFrMinRatio", QOR_GetFrMinRatio, qor_ref::GetRecognitionRatio},
      {"QOR_GetTrLostShowCount", QOR_GetTrLostShowCount, qor_ref::GetTrackingLostShowCount},
      {"QOR_GetTrNewBeforeLost", QOR_GetTrNewBeforeLost, qor_ref::GetTrackingNewBeforeLost},
  };
  for (const One& g : ones) {
    // Both words start from the same marker, so a getter that returns the right code without
    // storing its value leaves 0x7777 and differs from the reference. With null outputs neither
    // word is touched and the comparison passes.
    int32_t a = 0x7777;
    int32_t b = 0x7777;
    const int32_t ra = g.lib(lib_, null1 ? nullptr : &a);
    const int32_t rb = g.ref(ref_, null1 ? nullptr : &b);
    if (!ck_.Code(g.name, ra, rb) || !ck_.Word(g.name, "value", a, b)) return;
  }
  {
    int32_t a[2] = {0x7777, 0x7777};
    int32_t b[2] = {0x7777, 0x7777};
    // Picks the output to pass as null, or -1 for neither. The other output is the interesting
    // one: with nul at 1, a library that stored output 0 before noticing the null would leave the
    // setting in a[0], while b[0] still holds 0x7777.
    const int32_t nul = rng_.Chance(6) ? rng_.Range(0, 1) : -1;
    const int32_t ra =
        QOR_GetTrSteadinessParam(lib_, nul == 0 ? nullptr : &a[0], nul == 1 ? nullptr : &a[1]);
    const int32_t rb = qor_ref::GetTrackingSteadinessParam(ref_, nul == 0 ? nullptr : &b[0],
                                                           nul == 1 ? nullptr : &b[1]);
    if (!ck_.Code("QOR_GetTrSteadinessParam", ra, rb)) return;
    for (int32_t k = 0; k < 2; ++k) {
      if (!ck_.Word("QOR_GetTrSteadinessParam", "output " + std::to_string(k), a[k], b[k])) return;
    }
  }
  {
    int32_t a[2] = {0x7777, 0x7777};
    int32_t b[2] = {0x7777, 0x7777};
    const int32_t nul = rng_.Chance(6) ? rng_.Range(0, 1) : -1;
    const int32_t ra =
        QOR_GetTrMatchLimit(lib_, nul == 0 ? nullptr : &a[0], nul == 1 ? nullptr : &a[1]);
    const int32_t rb = qor_ref::GetTrackingMatchLimit(ref_, nul == 0 ? nullptr : &b[0],
                                                      nul == 1 ? nullptr : &b[1]);
    if (!ck_.Code("QOR_GetTrMatchLimit", ra, rb)) return;
    for (int32_t k = 0; k < 2; ++k) {
      if (!ck_.Word("QOR_GetTrMatchLimit", "output " + std::to_string(k), a[k], b[k])) return;
    }
  }
  // Property angles first, then recognition angles, through the same check. Four outputs give four
  // places for the null, so a partial write before or after it is caught in the same way as above.
  for (int32_t module = 0; module < 2; ++module) {
    int32_t a[4] = {0x7777, 0x7777, 0x7777, 0x7777};
    int32_t b[4] = {0x7777, 0x7777, 0x7777, 0x7777};
    const int32_t nul = rng_.Chance(6) ? rng_.Range(0, 3) : -1;
    int32_t* pa[4];
    int32_t* pb[4];
    for (int32_t k = 0; k < 4; ++k) {
      pa[k] = k == nul ? nullptr : &a[k];
      pb[k] = k == nul ? nullptr : &b[k];
    }
    const char* name = module == 0 ? "QOR_GetPeAngleUse" : "QOR_GetFrAngleUse";
    const int32_t ra = module == 0 ? QOR_GetPeAngleUse(lib_, pa[0], pa[1], pa[2], pa[3])
                                   : QOR_GetFrAngleUse(lib_, pa[0], pa[1], pa[2], pa[3]);
    const int32_t rb = module == 0 ? qor_ref::GetPropertyAngle(ref_, pb[0], pb[1], pb[2], pb[3])
                                   : qor_ref::GetRecognitionAngle(ref_, pb[0], pb[1], pb[2], pb[3]);
    if (!ck_.Code(name, ra, rb)) return;
    for (int32_t k = 0; k < 4; ++k) {
      if (!ck_.Word(name, "output " + std::to_string(k), a[k], b[k])) return;
    }
  }
}

// Calls made with no handle, where only the return codes count; v is shared by both sides and
// never compared. Several calls also pass null outputs, so two checks could refuse them, and the
// code shows which one the library makes first. Run calls this once per scenario, after the
// handles exist but before any setting or frame.
void PublicRun::CompareNullHandle() {
  int32_t v = 0;
  FrameResult frame;
  // Zero counts make this an empty frame, so the null handle is the only thing left to object to.
  memset(&frame, 0, sizeof(frame));
  ck_.Code("QOR_SetFrameResult(null)", QOR_SetFrameResult(nullptr, &frame),
           qor_ref::SetFrameResult(nullptr, &frame));
  ck_.Code("QOR_ClearFrameResults(null)", QOR_ClearFrameResults(nullptr), qor_ref::Clear(nullptr));
  ck_.Code("QOR_Execute(null)", QOR_Execute(nullptr), qor_ref::Execute(nullptr));
  ck_.Code("QOR_GetFaces(null)", QOR_GetFaces(nullptr, nullptr, nullptr),
           qor_ref::GetFaces(nullptr, nullptr, nullptr));
  ck_.Code("QOR_GetBodies(null)", QOR_GetBodies(nullptr, &v, libBodies_),
           qor_ref::GetBodies(nullptr, &v, refBodies_));
  ck_.Code("QOR_SetTrRetryCount(null)", QOR_SetTrRetryCount(nullptr, 1),
           qor_ref::SetTrackingRetryCount(nullptr, 1));
  ck_.Code("QOR_GetTrRetryCount(null)", QOR_GetTrRetryCount(nullptr, &v),
           qor_ref::GetTrackingRetryCount(nullptr, &v));
  ck_.Code("QOR_SetTrSteadinessParam(null)", QOR_SetTrSteadinessParam(nullptr, 1, 1),
           qor_ref::SetTrackingSteadinessParam(nullptr, 1, 1));
  ck_.Code("QOR_GetTrSteadinessParam(null)", QOR_GetTrSteadinessParam(nullptr, &v, nullptr),
           qor_ref::GetTrackingSteadinessParam(nullptr, &v, nullptr));
  ck_.Code("QOR_SetTrMatchLimit(null)", QOR_SetTrMatchLimit(nullptr, 10001, 1),
           qor_ref::SetTrackingMatchLimit(nullptr, 10001, 1));
  ck_.Code("QOR_GetTrMatchLimit(null)", QOR_GetTrMatchLimit(nullptr, nullptr, &v),
           qor_ref::GetTrackingMatchLimit(nullptr, nullptr, &v));
  ck_.Code("QOR_SetTrLostShowCount(null)", QOR_SetTrLostShowCount(nullptr, -2),
           qor_ref::SetTrackingLostShowCount(nullptr, -2));
  ck_.Code("QOR_GetTrLostShowCount(null)", QOR_GetTrLostShowCount(nullptr, &v),
           qor_ref::GetTrackingLostShowCount(nullptr, &v));
  ck_.Code("QOR_SetTrNewBeforeLost(null)", QOR_SetTrNewBeforeLost(nullptr, 1),
           qor_ref::SetTrackingNewBeforeLost(nullptr, 1));
  ck_.Code("QOR_GetTrNewBeforeLost(null)", QOR_GetTrNewBeforeLost(nullptr, nullptr),
           qor_ref::GetTrackingNewBeforeLost(nullptr, nullptr));
  ck_.Code("QOR_SetPeThresholdUse(null)", QOR_SetPeThresholdUse(nullptr, 1),
           qor_ref::SetPropertyThreshold(nullptr, 1));
  ck_.Code("QOR_GetPeThresholdUse(null)", QOR_GetPeThresholdUse(nullptr, nullptr),
           qor_ref::GetPropertyThreshold(nullptr, nullptr));
  ck_.Code("QOR_SetPeAngleUse(null)", QOR_SetPeAngleUse(nullptr, 0, 0, 0, 0),
           qor_ref::SetPropertyAngle(nullptr, 0, 0, 0, 0));
  ck_.Code("QOR_GetPeAngleUse(null)", QOR_GetPeAngleUse(nullptr, &v, &v, &v, &v),
           qor_ref::GetPropertyAngle(nullptr, &v, &v, &v, &v));
  ck_.Code("QOR_SetPeCompleteFrameCount(null)", QOR_SetPeCompleteFrameCount(nullptr, 1),
           qor_ref::SetPropertyFrameCount(nullptr, 1));
  ck_.Code("QOR_GetPeCompleteFrameCount(null)", QOR_GetPeCompleteFrameCount(nullptr, &v),
           qor_ref::GetPropertyFrameCount(nullptr, &v));
  ck_.Code("QOR_SetFrThresholdUse(null)", QOR_SetFrThresholdUse(nullptr, 1),
           qor_ref::SetRecognitionThreshold(nullptr, 1));
  ck_.Code("QOR_GetFrThresholdUse(null)", QOR_GetFrThresholdUse(nullptr, &v),
           qor_ref::GetRecognitionThreshold(nullptr, &v));
  ck_.Code("QOR_SetFrAngleUse(null)", QOR_SetFrAngleUse(nullptr, 0, 0, 0, 0),
           qor_ref::SetRecognitionAngle(nullptr, 0, 0, 0, 0));
  ck_.Code("QOR_GetFrAngleUse(null)", QOR_GetFrAngleUse(nullptr, &v, &v, nullptr, &v),
           qor_ref::GetRecognitionAngle(nullptr, &v, &v, nullptr, &v));
  ck_.Code("QOR_SetFrCompleteFrameCount(null)", QOR_SetFrCompleteFrameCount(nullptr, 1),
           qor_ref::SetRecognitionFrameCount(nullptr, 1));
  ck_.Code("QOR_GetFrCompleteFrameCount(null)", QOR_GetFrCompleteFrameCount(nullptr, &v),
           qor_ref::GetRecognitionFrameCount(nullptr, &v));
  ck_.Code("QOR_SetFrMinRatio(null)", QOR_SetFrMinRatio(nullptr, 1),
           qor_ref::SetRecognitionRatio(nullptr, 1));
  ck_.Code("QOR_GetFrMinRatio(null)", QOR_GetFrMinRatio(nullptr, &v),
           qor_ref::GetRecognitionRatio(nullptr, &v));
  int32_t libVersion[2] = {0, 0};
  int32_t refVersion[2] = {0, 0};
  ck_.Code("QOR_GetVersion", QOR_GetVersion(&libVersion[0], &libVersion[1]),
           qor_ref::GetVersion(&refVersion[0], &refVersion[1]));
  ck_.Word("QOR_GetVersion", "major", libVersion[0], refVersion[0]);
  ck_.Word("QOR_GetVersion", "minor", libVersion[1], refVersion[1]);
  ck_.Code("QOR_GetVersion(null)", QOR_GetVersion(nullptr, &v), qor_ref::GetVersion(nullptr, &v));
}

// One frame through both: set, execute, read faces and bodies. Words beyond
// the counts hold junk, which nobody may read.
void PublicRun::Frame(const std::vector<Detection>& faces, const std::vector<Detection>& bodies,
                      const std::vector<const Traits*>& traits, bool allowBreak) {
  FrameResult frame;
  // The whole frame is filled before the real counts and entries go in; the other order would wipe
  // them out. This treats FrameResult as a plain run of int32_t words. It also takes one draw per
  // word, so a change in the size of FrameResult shifts every later choice of a seed.
  int32_t* words = static_cast<int32_t*>(static_cast<void*>(&frame));
  for (size_t i = 0; i < sizeof(frame) / sizeof(int32_t); ++i) {
    words[i] = static_cast<int32_t>(rng_.Next());
  }
  frame.faces.faceCount = static_cast<int32_t>(faces.size());
  for (size_t i = 0; i < faces.size(); ++i) {
    // An empty traits list means new random traits for each face, which is what the probes ask
    // for. Otherwise traits[i] belongs to faces[i] and the list must be at least as long as faces;
    // it may be longer, as when Run has emptied the faces.
    const Traits t = traits.empty() ? RandomTraits(rng_) : *traits[i];
    FillFace(&frame.faces.face[i], faces[i], MakeReport(rng_, t, style_, AimedWindow()));
  }
  frame.bodies.bodyCount = static_cast<int32_t>(bodies.size());
  for (size_t i = 0; i < bodies.size(); ++i) {
    frame.bodies.body[i] =
        FrameDetection{bodies[i].x, bodies[i].y, bodies[i].size, bodies[i].confidence};
  }
  // The probes pass allowBreak as false here, since the match they set up needs both of their
  // frames to be accepted and executed exactly once.
  if (allowBreak && rng_.Chance(4)) BreakFrame(rng_, &frame);

  // These flags are drawn afresh and need not be those the handle was made with. The check takes
  // no handle, so it can be compared for flag sets that this scenario's handles do not have.
  const ExecuteFlags other = RandomFlags(rng_, 50);
  if (!ck_.Code("QOR_IsValidValue", QOR_IsValidValue(&frame, &other),
                qor_ref::IsValidValue(&frame, &other))) {
    return;
  }
  // Agreement on a refusal also passes, and the frame then goes on to execution and reading. That
  // compares what both sides do when the newest frame was turned down.
  if (!ck_.Code("QOR_SetFrameResult", QOR_SetFrameResult(lib_, &frame),
                qor_ref::SetFrameResult(ref_, &frame))) {
    return;
  }
  // A refused null right after a frame was set: if it disturbed the stored frame on one side only,
  // the execution and reads below would differ.
  if (allowBreak && rng_.Chance(2)) {
    ck_.Code("QOR_SetFrameResult(null frame)", QOR_SetFrameResult(lib_, nullptr),
             qor_ref::SetFrameResult(ref_, nullptr));
  }
  // Several executions without a new frame in between test that both sides treat the repeated
  // input alike; a probe needs exactly one.
  const int32_t runs = allowBreak ? Repeats(rng_) : 1;
  for (int32_t r = 0; r < runs; ++r) {
    if (!ck_.Code("QOR_Execute", QOR_Execute(lib_), qor_ref::Execute(ref_))) return;
  }

  ++salt_;
  // The record comparisons cover the whole arrays, not just the counted entries. With three faces,
  // entries from index 3 on must still hold the fill, so a write past the count shows up.
  Prefill(libFaces_, QOR_MAX_FACES, salt_);
  Prefill(refFaces_, QOR_MAX_FACES, salt_);
  int32_t libCount = -99;
  int32_t refCount = -99;
  // The failed reads come before the real one and use the same arrays, so anything they write
  // beyond the final count is still seen by the comparison below. The counts are compared only
  // after the real read.
  if (rng_.Chance(2)) {
    ck_.Code("QOR_GetFaces(null count)", QOR_GetFaces(lib_, nullptr, libFaces_),
             qor_ref::GetFaces(ref_, nullptr, refFaces_));
    ck_.Code("QOR_GetFaces(null array)", QOR_GetFaces(lib_, &libCount, nullptr),
             qor_ref::GetFaces(ref_, &refCount, nullptr));
  }
  if (!ck_.Code("QOR_GetFaces", QOR_GetFaces(lib_, &libCount, libFaces_),
                qor_ref::GetFaces(ref_, &refCount, refFaces_)) ||
      !ck_.Word("QOR_GetFaces", "count", libCount, refCount) ||
      !ck_.Records("QOR_GetFaces", "faces", libFaces_, refFaces_, QOR_MAX_FACES,
                   kFaceResultNames)) {
    return;
  }
  Prefill(libBodies_, QOR_MAX_BODIES, salt_);
  Prefill(refBodies_, QOR_MAX_BODIES, salt_);
  // Without the reset the face count would still be here. With three faces and three bodies, a
  // library that never stored the body count would then pass.
  libCount = -99;
  refCount = -99;
  if (!ck_.Code("QOR_GetBodies", QOR_GetBodies(lib_, &libCount, libBodies_),
                qor_ref::GetBodies(ref_, &refCount, refBodies_)) ||
      !ck_.Word("QOR_GetBodies", "count", libCount, refCount) ||
      !ck_.Records("QOR_GetBodies", "bodies", libBodies_, refBodies_, QOR_MAX_BODIES,
                   kObjectNames)) {
    return;
  }
  // Run after each frame and not only after a setting change, so a setting altered by setting,
  // executing or reading a frame is caught as well.
  CompareGetters();
}

// Cleared handles, then two frames whose match turns on one rounding step of
// the score: faces take the tie, bodies the dead band.
void PublicRun::Probe() {
  // The qualifier is needed because inside the class the plain name Probe finds this method and
  // not the struct.
  diff::Probe p;
  // When no probe is found nothing is sent, and Run still moves on to its next frame number.
  if (!FindProbe(rng_, &p)) return;
  if (!ck_.Code("QOR_ClearFrameResults", QOR_ClearFrameResults(lib_), qor_ref::Clear(ref_))) {
    return;
  }
  const std::vector<const Traits*> none;
  // The faces get both candidates of the pair, the bodies only the one that p.edge selects, so
  // p.edge must be 0 or 1.
  Frame({p.pair[0], p.pair[1]}, {p.pair[p.edge]}, none, false);
  const int32_t size = rng_.Range(0, 100);
  // Set between the two frames so that it is in force when p.det is matched. The size part is
  // random, as the probe fixes only the position part. The test does not put the old values back,
  // so later frames of the scenario start from these.
  if (!ck_.Code("QOR_SetTrSteadinessParam", QOR_SetTrSteadinessParam(lib_, p.steady, size),
                qor_ref::SetTrackingSteadinessParam(ref_, p.steady, size))) {
    return;
  }
  Frame({p.det}, {p.det}, none, false);
}

// Cleared handles, then two frames whose match turns on a tie of scores,
// faces and bodies alike.
void PublicRun::ProbeTie() {
  TieProbe p;
  if (!FindTieProbe(rng_, &p)) return;
  if (!ck_.Code("QOR_ClearFrameResults", QOR_ClearFrameResults(lib_), qor_ref::Clear(ref_)) ||
      !ck_.Code("QOR_SetTrSteadinessParam",
                QOR_SetTrSteadinessParam(lib_, p.steady, p.sizeSteady),
                qor_ref::SetTrackingSteadinessParam(ref_, p.steady, p.sizeSteady))) {
    return;
  }
  const std::vector<const Traits*> none;
  // p.far comes first in the first frame and third in the second, behind p.low and p.guess, so the
  // order of input changes between the frames. The fillers are the same in both. Frame does not
  // check lengths, so the three leading entries plus the fillers must fit both QOR_MAX_FACES and
  // QOR_MAX_BODIES.
  std::vector<Detection> first{p.far, p.prev};
  std::vector<Detection> second{p.low, p.guess, p.far};
  first.insert(first.end(), p.fillers.begin(), p.fillers.end());
  second.insert(second.end(), p.fillers.begin(), p.fillers.end());
  Frame(first, first, none, false);
  Frame(second, second, none, false);
}

// Cleared handles, then two frames whose match turns on the bound of the
// match limit.
void PublicRun::ProbeLimit() {
  LimitProbe p;
  if (!FindLimitProbe(rng_, &p)) return;
  // The clear comes first so that objects from the scene cannot take part in the match. One limit
  // serves for position and size, and it stays in force after the probe.
  if (!ck_.Code("QOR_ClearFrameResults", QOR_ClearFrameResults(lib_), qor_ref::Clear(ref_)) ||
      !ck_.Code("QOR_SetTrMatchLimit", QOR_SetTrMatchLimit(lib_, p.limit, p.limit),
                qor_ref::SetTrackingMatchLimit(ref_, p.limit, p.limit))) {
    return;
  }
  const std::vector<const Traits*> none;
  // One object to track, then two candidates for it in the next frame, p.near listed ahead of
  // p.edge.
  Frame({p.prev}, {p.prev}, none, false);
  Frame({p.near, p.edge}, {p.near, p.edge}, none, false);
}

// Creates the handles, runs the calls without a handle, then loops over frames in which a setting
// change, a clear or a probe may come before or instead of a scene frame. The loop ends at the
// first difference, because two handles that have drifted apart would only go on to report the
// same cause again.
void PublicRun::Run() {
  const Style styles[] = {Style::kSteady, Style::kCrowded, Style::kRestless, Style::kMixed};
  style_ = rng_.Pick(styles);
  const ExecuteFlags flags = RandomFlags(rng_, 80);
  lib_ = QOR_CreateHandle(&flags);
  ref_ = qor_ref::CreateHandle(&flags);
  ck_.Null("QOR_CreateHandle", lib_, ref_);
  ck_.Null("QOR_CreateHandle(null)", QOR_CreateHandle(nullptr), qor_ref::CreateHandle(nullptr));
  if (lib_ != nullptr && ref_ != nullptr) {
    // The hook gives the latest tracking handle the library made, so it has to be read before
    // anything else creates one. The call with null flags just above must therefore not have made
    // any.
    TrackingHandle libTracking = LibLastTrackingHandle();
    qor_ref::TrackingHandle refTracking = qor_ref::TrackingOf(ref_);
    // A usable public handle must have made a tracking handle whatever the random flags were,
    // since the identifier counters are moved through it. A failed ASSERT returns from Run, which
    // works only because Run returns void.
    ASSERT_NE(nullptr, libTracking) << "the QOR_Tr_CreateHandle hook saw no handle";
    CompareNullHandle();
    // The settings of scenes with several people, from the first frame in
    // many scenarios; ChangeSetting changes them mid-stream.
    if (rng_.Chance(45)) TrackingSetting(0);
    if (rng_.Chance(30)) TrackingSetting(1);
    if (rng_.Chance(30)) TrackingSetting(2);

    // Crowded scenes get a target of 35. The other styles get it half of the time and otherwise 1
    // to 35, while the body scene may have a target of 0.
    const int32_t target = style_ == Style::kCrowded || rng_.Chance(50) ? 35 : rng_.Range(1, 35);
    Scene faceScene(rng_, style_, target);
    Scene bodyScene(rng_, style_, rng_.Range(0, 35));
    const int32_t frames = rng_.Range(20, 70);
    // Identifier counters moved near the wrap part way through, so that new
    // identifiers wrap to 0 while the first ones are still tracked.
    const int32_t wrapAt = rng_.Chance(35) ? rng_.Range(0, frames - 1) : -1;
    std::vector<Detection> faces;
    std::vector<Detection> bodies;
    std::vector<const Traits*> traits;
    std::vector<const Traits*> bodyTraits;
    for (int32_t f = 0; f < frames && ck_.ok(); ++f) {
      ck_.SetFrame(f);
      // True at most once in a scenario, and never when wrapAt is -1.
      if (f == wrapAt) {
        // An offset of 5 gives 2147483642, so a handful of newcomers is enough to reach the wrap.
        // Faces and bodies draw separately and usually wrap at different times. Both sides must be
        // given the same numbers, or every new identifier would differ.
        const int32_t faceId = INT32_MAX - rng_.Range(0, 5);
        const int32_t bodyId = INT32_MAX - rng_.Range(0, 5);
        LibSetNextIds(libTracking, faceId, bodyId);
        refTracking->nextFaceId = faceId;
        refTracking->nextBodyId = bodyId;
      }
      while (rng_.Chance(12)) ChangeSetting();
      // Only the handles are cleared. The scenes carry on, so people already in view come back to
      // both sides as newcomers.
      if (rng_.Chance(3)) {
        ck_.Code("QOR_ClearFrameResults", QOR_ClearFrameResults(lib_), qor_ref::Clear(ref_));
      }
      // A probe takes the place of the scene frame: the continue skips both Step calls, so the
      // scenes stand still while the probe clears the handles and sends its own two frames under
      // one frame number.
      if (rng_.Chance(style_ == Style::kMixed ? 10 : 3)) {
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
      // Step fills the detections and the traits in matching order. Bodies carry no attributes in
      // the frame, so bodyTraits is filled but not passed on.
      faceScene.Step(rng_, AimedWindow(), QOR_MAX_FACES, &faces, &traits);
      bodyScene.Step(rng_, pe_, QOR_MAX_BODIES, &bodies, &bodyTraits);
      // Empties the frame but not the scene, which makes everyone vanish for a moment. The traits
      // stay, which is fine because Frame reads them only for faces it has.
      if (rng_.Chance(4)) faces.clear();
      if (rng_.Chance(4)) bodies.clear();
      Frame(faces, bodies, traits, true);
    }
  }
  // Outside the null test above, so a handle is released even when only one of the two sides
  // managed to create its own.
  QOR_DeleteHandle(lib_);
  qor_ref::DeleteHandle(ref_);
}

// Each seed gets a fresh PublicRun and the loop stops after the first scenario that fails. With a
// first seed of 1000, a failure at i = 3 belongs to seed 1003 and can be replayed from that seed
// alone.
TEST(Differential, PublicApi) {
  const int32_t count = ScenarioCount(kDefaultScenarios);
  const uint64_t first = FirstSeed();
  for (int32_t i = 0; i < count && !::testing::Test::HasFailure(); ++i) {
    PublicRun(first + static_cast<uint64_t>(i)).Run();
  }
}

// Public calls in random order, library against reference: frames set
// (some refused) and executed any number of times, results read at any point
// (before any execution, after a clear, twice in a row, after a frame set but
// not executed), clears, settings, and the identifier counters moved near
// the wrap, forward only, once after each clear. The results are read in
// place from the modules' lists, so they must be right in every order.
void RunCallOrders(uint64_t seed) {
  // A local generator and checker take the place of PublicRun's members, but the rule is the same:
  // the order of the draws is part of what a seed means.
  Rng rng(seed);
  Checker ck("public call orders", seed);
  const Style styles[] = {Style::kSteady, Style::kCrowded, Style::kRestless, Style::kMixed};
  const Style style = rng.Pick(styles);
  const ExecuteFlags flags = RandomFlags(rng, 80);
  QorHandle lib = QOR_CreateHandle(&flags);
  qor_ref::QorHandle ref = qor_ref::CreateHandle(&flags);
  TrackingHandle libTracking = LibLastTrackingHandle();
  qor_ref::TrackingHandle refTracking = qor_ref::TrackingOf(ref);
  // Stays at its defaults for the whole run. Angle and retry changes made below do not move the
  // aim of the reports, unlike pe_ and fr_ in PublicRun.
  const Windows w;
  Scene faceScene(rng, style, rng.Chance(50) ? QOR_MAX_FACES : rng.Range(1, QOR_MAX_FACES));
  Scene bodyScene(rng, style, rng.Range(0, QOR_MAX_BODIES));
  std::vector<Detection> faces;
  std::vector<Detection> bodies;
  std::vector<const Traits*> faceTraits;
  std::vector<const Traits*> bodyTraits;
  FaceResult libFaces[QOR_MAX_FACES];
  FaceResult refFaces[QOR_MAX_FACES];
  BodyResult libBodies[QOR_MAX_BODIES];
  BodyResult refBodies[QOR_MAX_BODIES];
  int32_t salt = 0;
  // True from a counter move until the next clear. A second move could set the counter back: if it
  // went to INT32_MAX - 1 and has since wrapped, returning there could give a newcomer an
  // identifier that an older object still holds.
  bool moved = false;
  const int32_t steps = rng.Range(20, 200);
  for (int32_t step = 0; step < steps && ck.ok(); ++step) {
    ck.SetFrame(step);
    // Out of 100 draws, 30 set a frame, 25 execute, 25 read, 5 clear, 2 move the counters and 13
    // change a setting. No step depends on the one before, which is how reads come before any
    // execution and executions come without a new frame.
    const int32_t op = rng.Range(0, 99);
    if (op < 30) {
      // The scenes advance only when a frame is set, so the next frame follows on from the last
      // one sent however many other calls lie between.
      faceScene.Step(rng, w, QOR_MAX_FACES, &faces, &faceTraits);
      bodyScene.Step(rng, w, QOR_MAX_BODIES, &bodies, &bodyTraits);
      if (rng.Chance(10)) faces.clear();
      FrameResult fr;
      // Unused entries are zero here, not random as in PublicRun::Frame.
      memset(&fr, 0, sizeof(fr));
      fr.faces.faceCount = static_cast<int32_t>(faces.size());
      for (size_t i = 0; i < faces.size(); ++i) {
        FillFace(&fr.faces.face[i], faces[i], MakeReport(rng, *faceTraits[i], style, w));
      }
      fr.bodies.bodyCount = static_cast<int32_t>(bodies.size());
      for (size_t i = 0; i < bodies.size(); ++i) {
        fr.bodies.body[i] =
            FrameDetection{bodies[i].x, bodies[i].y, bodies[i].size, bodies[i].confidence};
      }
      // Broken far more often than in PublicRun::Frame, so that refused frames fall between all
      // the other calls. Later executions and reads show which frame each side kept.
      if (rng.Chance(15)) BreakFrame(rng, &fr);
      ck.Code("QOR_SetFrameResult", QOR_SetFrameResult(lib, &fr), qor_ref::SetFrameResult(ref, &fr));
    } else if (op < 55) {
      ck.Code("QOR_Execute", QOR_Execute(lib), qor_ref::Execute(ref));
    } else if (op < 80) {
      ++salt;
      Prefill(libFaces, QOR_MAX_FACES, salt);
      Prefill(refFaces, QOR_MAX_FACES, salt);
      Prefill(libBodies, QOR_MAX_BODIES, salt);
      Prefill(refBodies, QOR_MAX_BODIES, salt);
      // A count that one side leaves unwritten stays at -9 and differs from the other side's.
      int32_t libCount = -9;
      int32_t refCount = -9;
      // A difference in the faces does not skip the bodies; both are reported for this step, and
      // ck.ok() then ends the loop.
      if (ck.Code("QOR_GetFaces", QOR_GetFaces(lib, &libCount, libFaces),
                  qor_ref::GetFaces(ref, &refCount, refFaces)) &&
          ck.Word("QOR_GetFaces", "count", libCount, refCount)) {
        ck.Records("QOR_GetFaces", "faces", libFaces, refFaces, QOR_MAX_FACES, kFaceResultNames);
      }
      libCount = -9;
      refCount = -9;
      if (ck.Code("QOR_GetBodies", QOR_GetBodies(lib, &libCount, libBodies),
                  qor_ref::GetBodies(ref, &refCount, refBodies)) &&
          ck.Word("QOR_GetBodies", "count", libCount, refCount)) {
        ck.Records("QOR_GetBodies", "bodies", libBodies, refBodies, QOR_MAX_BODIES,
                   kObjectNames);
      }
    } else if (op < 85) {
      ck.Code("QOR_ClearFrameResults", QOR_ClearFrameResults(lib), qor_ref::Clear(ref));
      // After a clear no earlier object is tracked any longer, so a repeated identifier cannot
      // clash and the counters may be moved again.
      moved = false;
    } else if (op < 87) {
      // The step is used up without any call.
      if (moved) continue;
      moved = true;
      const int32_t id = INT32_MAX - rng.Range(0, 5);
      // Faces and bodies get the same number here, so new ones of both kinds carry equal
      // identifiers near the wrap; mixing up the two counters is left to PublicRun to show.
      LibSetNextIds(libTracking, id, id);
      refTracking->nextFaceId = id;
      refTracking->nextBodyId = id;
    } else {
      int32_t v[4];
      // A setting can land between setting a frame, executing it and reading it, so the next read
      // shows whether a change alone alters results already made. The single values use v[0]; only
      // the angle cases fill all four. Steadiness and the two confidence thresholds are not varied
      // here.
      switch (rng.Range(0, 8)) {
        case 0:
          v[0] = ShowCountValue(rng);
          ck.Code("QOR_SetTrLostShowCount", QOR_SetTrLostShowCount(lib, v[0]),
                  qor_ref::SetTrackingLostShowCount(ref, v[0]));
          break;
        case 1:
          v[0] = LimitValue(rng);
          ck.Code("QOR_SetTrMatchLimit", QOR_SetTrMatchLimit(lib, v[0], v[0]),
                  qor_ref::SetTrackingMatchLimit(ref, v[0], v[0]));
          break;
        case 2:
          v[0] = NewBeforeLostValue(rng);
          ck.Code("QOR_SetTrNewBeforeLost", QOR_SetTrNewBeforeLost(lib, v[0]),
                  qor_ref::SetTrackingNewBeforeLost(ref, v[0]));
          break;
        case 3:
          v[0] = SettingValue(rng, 0, 300, 5);
          ck.Code("QOR_SetTrRetryCount", QOR_SetTrRetryCount(lib, v[0]),
                  qor_ref::SetTrackingRetryCount(ref, v[0]));
          break;
        case 4:
          v[0] = SettingValue(rng, 1, 20, 20);
          ck.Code("QOR_SetPeCompleteFrameCount", QOR_SetPeCompleteFrameCount(lib, v[0]),
                  qor_ref::SetPropertyFrameCount(ref, v[0]));
          break;
        case 5:
          v[0] = SettingValue(rng, 0, 20, 20);
          ck.Code("QOR_SetFrCompleteFrameCount", QOR_SetFrCompleteFrameCount(lib, v[0]),
                  qor_ref::SetRecognitionFrameCount(ref, v[0]));
          break;
        case 6:
          v[0] = SettingValue(rng, 0, 100, 100);
          ck.Code("QOR_SetFrMinRatio", QOR_SetFrMinRatio(lib, v[0]),
                  qor_ref::SetRecognitionRatio(ref, v[0]));
          break;
        case 7:
          AngleValues(rng, v);
          ck.Code("QOR_SetPeAngleUse", QOR_SetPeAngleUse(lib, v[0], v[1], v[2], v[3]),
                  qor_ref::SetPropertyAngle(ref, v[0], v[1], v[2], v[3]));
          break;
        default:
          AngleValues(rng, v);
          ck.Code("QOR_SetFrAngleUse", QOR_SetFrAngleUse(lib, v[0], v[1], v[2], v[3]),
                  qor_ref::SetRecognitionAngle(ref, v[0], v[1], v[2], v[3]));
          break;
      }
    }
  }
  QOR_DeleteHandle(lib);
  qor_ref::DeleteHandle(ref);
}

// Takes its seeds in the same way as PublicApi, but a seed means a different stream here because
// the draws are made in another order. A failing seed has to be replayed in the test that reported
// it.
TEST(Differential, PublicCallOrders) {
  const int32_t count = ScenarioCount(kDefaultScenarios);
  const uint64_t first = FirstSeed();
  for (int32_t i = 0; i < count && !::testing::Test::HasFailure(); ++i) {
    RunCallOrders(first + static_cast<uint64_t>(i));
  }
}

}  // namespace
}  // namespace diff

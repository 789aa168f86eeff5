// pe_stabilize.cpp - history of the property module and the per-face
// stabilisation of direction, age, gender, gaze, blink and expression.
#include "pe_stabilize.h"

#include <cstddef>
#include <string.h>

#include "pe_handle.h"
#include "qor_history.h"

namespace qor {

namespace {

// One sample per history frame is the normal case. A tracking identifier that
// occurs more than once in a frame could give more; gathering stops here so
// the buffers never overflow.
constexpr int32_t kPeMaxSamples = QOR_HISTORY_FRAMES;

// What one gathered sample is taken from.
enum class PeSample {
  kAge,
  kGender,
  kGazeLR,
  kGazeUD,
  kExpression,
  kBlinkLeft,
  kBlinkRight,
  kDirLR,
  kDirUD,
  kDirRoll,
};

struct PeSamples {
  int32_t n;
  int32_t value[kPeMaxSamples];
  int32_t confidence[kPeMaxSamples];
};

// Age or gender as found in the face's entry of the previous frame.
struct PePrevious {
  int32_t status;
  int32_t value;
  int32_t confidence;
};

// Outcome of one age or gender cycle step.
struct PeCycle {
  int32_t status;
  int32_t value;             // reported and, when settled or held, stored
  int32_t resultConfidence;  // -1 unless held
  int32_t storedConfidence;  // written to frame 0 when settled or held
};

using PeHistory = HistoryRing<PeInfoList>;

// The property's own condition and its value; false when the entry holds none.
bool PeSampleOf(const PeInfo& e, PeSample kind, int32_t* value, int32_t* confidence) {
  *confidence = QOR_NONE;
  switch (kind) {
    case PeSample::kAge:
      if (e.age == QOR_NO_VALUE || e.ageConfidence == QOR_NO_VALUE) return false;
      *value = e.age;
      *confidence = e.ageConfidence;
      return true;
    case PeSample::kGender:
      if (e.gender == QOR_NO_VALUE || e.genderConfidence == QOR_NO_VALUE) return false;
      *value = e.gender;
      *confidence = e.genderConfidence;
      return true;
    case PeSample::kGazeLR:
      *value = e.gazeLR;
      return e.gazeLR != QOR_NO_VALUE;
    case PeSample::kGazeUD:
      *value = e.gazeUD;
      return e.gazeUD != QOR_NO_VALUE;
    case PeSample::kExpression:
      if (e.expressionDegree == QOR_NO_VALUE) return false;
      *value = PeExpressID(e.expressionScore);
      return true;
    case PeSample::kBlinkLeft:
      *value = e.blinkLeft;
      return e.blinkLeft != QOR_NO_VALUE;
    case PeSample::kBlinkRight:
      *value = e.blinkRight;
      return e.blinkRight != QOR_NO_VALUE;
    case PeSample::kDirLR:
      *value = e.dirLR;
      return true;
    case PeSample::kDirUD:
      *value = e.dirUD;
      return true;
    case PeSample::kDirRoll:
      *value = e.dirRoll;
      return true;
  }
  return false;
}

// Samples of one property of one face, newest frame first, entry order within
// a frame.
void PeGather(const PeHistory& history, int32_t trackingId, const DirWindow& w, PeSample kind,
              PeSamples* out) {
  out->n = 0;
  for (int32_t f = 0; f < QOR_HISTORY_FRAMES; ++f) {
    const PeInfoList& frame = history[f];
    for (int32_t i = 0; i < frame.count; ++i) {
      if (out->n == kPeMaxSamples) return;
      const PeInfo& e = frame.entries[i];
      if (e.trackingId != trackingId || !InDirWindow(e, w)) continue;
      if (PeSampleOf(e, kind, &out->value[out->n], &out->confidence[out->n])) ++out->n;
    }
  }
}

// Integer mean truncated toward zero; no samples give 0. Every count is at
// most kPeMaxSamples (gathering stops there, and the kept sums are regathered
// beyond it), and every sum is of at most that many fields of the record.
int32_t PeMean(int32_t sum, int32_t n) { return SampleMean(sum, n); }

int32_t PeMeanValue(const PeSum& s) { return PeMean(s.value, s.n); }

// 1 only when more than half of the samples are 1; a tie gives 0.
int32_t PeMajority(const PeSum& s) { return 2 * s.value > s.n ? 1 : 0; }

// One step of the age or gender cycle: a value settled or held in the previous
// frame is held; otherwise the samples decide (none, collecting, settled).
PeCycle PeRunCycle(const PeSum& s, int32_t frameCount, int32_t (*combine)(const PeSum&),
                   const PePrevious& prev) {
  if (IsHeldStatus(prev.status)) {
    return PeCycle{QOR_STATUS_HELD, prev.value, prev.confidence, prev.confidence};
  }
  int32_t status = QOR_STATUS_SETTLED;
  if (s.n == 0) {
    status = QOR_STATUS_NONE;
  } else if (s.n < frameCount) {
    status = QOR_STATUS_COLLECTING;
  }
  // The mean confidence is stored only on settling.
  const int32_t stored = status == QOR_STATUS_SETTLED ? PeMean(s.confidence, s.n) : QOR_NONE;
  return PeCycle{status, combine(s), QOR_NONE, stored};
}

// Status of a property without memory: collecting while any sample exists.
int32_t PeWindowStatus(int32_t n) { return n > 0 ? QOR_STATUS_COLLECTING : QOR_STATUS_NONE; }

template <int32_t kSign>
void PeCountSum(PeSum* s, int32_t value, int32_t confidence) {
  s->n += kSign;
  s->value += kSign * value;
  s->confidence += kSign * confidence;
}

// Age and gender count only with both their value and their confidence.
template <int32_t kSign>
void PeCountPair(PeSum* s, int32_t value, int32_t confidence) {
  if (value != QOR_NO_VALUE && confidence != QOR_NO_VALUE) PeCountSum<kSign>(s, value, confidence);
}

// Adds (kSign 1) or takes away (kSign -1) the samples of one entry that meets
// the window: each property's own condition as in PeSampleOf; code is the
// entry's PeExpressID. Age and gender follow `on`: they are left out while
// their value is held (PeKept). The direction's words are taken whatever the
// flags, and the words of any other disabled group hold -1 from creation on
// (see PeCurFaces), so counting them keeps their sums small; sums of a
// disabled group are never reported.
template <int32_t kSign>
[[gnu::always_inline]] inline void PeCountInline(PeSums* s, const PeInfo& e, int32_t code,
                                                 const FaceGroups& on) {
  s->windowN += kSign;
  s->dirLR += kSign * e.dirLR;
  s->dirUD += kSign * e.dirUD;
  s->dirRoll += kSign * e.dirRoll;
  if (on.age) PeCountPair<kSign>(&s->age, e.age, e.ageConfidence);
  if (on.gender) PeCountPair<kSign>(&s->gender, e.gender, e.genderConfidence);
  if (e.gazeLR != QOR_NO_VALUE) PeCountSum<kSign>(&s->gazeLR, e.gazeLR, 0);
  if (e.gazeUD != QOR_NO_VALUE) PeCountSum<kSign>(&s->gazeUD, e.gazeUD, 0);
  if (e.blinkLeft != QOR_NO_VALUE) PeCountSum<kSign>(&s->blinkLeft, e.blinkLeft, 0);
  if (e.blinkRight != QOR_NO_VALUE) PeCountSum<kSign>(&s->blinkRight, e.blinkRight, 0);
  if (e.expressionDegree != QOR_NO_VALUE) {
    s->expressionN += kSign;
    s->votes[code] += kSign;
  }
}

// PeCountInline where the compiler chooses; the per-face step of every frame
// takes the inline form.
template <int32_t kSign>
void PeCount(PeSums* s, const PeInfo& e, int32_t code, const FaceGroups& on) {
  PeCountInline<kSign>(s, e, code, on);
}

// The groups whose kept sums an identifier maintains, given its status in
// `entry`, its first entry in the frame before the one counted for (null
// when there is none). An age or gender that settled or was held there is
// held now and reads no sums, and it stays held in every following frame
// that holds the identifier; a frame without it, a clear or new settings
// rebuild its sums from the history. So the age (gender) sums of an
// identifier are exact whenever its first frame-0 entry has an age (gender)
// status other than 1 or 2, and are not kept otherwise: neither its
// entries' samples nor a value written back are counted.
FaceGroups PeKept(const FaceGroups& on, const PeInfo* entry) {
  FaceGroups kept = on;
  if (entry != nullptr) {
    if (IsHeldStatus(entry->ageStatus)) kept.age = false;
    if (IsHeldStatus(entry->genderStatus)) kept.gender = false;
  }
  return kept;
}

// The gathered samples of one property as a count and sums.
PeSum PeGatherSum(const PeHistory& history, int32_t trackingId, const DirWindow& w,
                  PeSample kind) {
  PeSamples g;
  PeGather(history, trackingId, w, kind, &g);
  PeSum s{g.n, 0, 0};
  for (int32_t i = 0; i < g.n; ++i) {
    s.value += g.value[i];
    s.confidence += g.confidence[i];
  }
  return s;
}

// Replaces every enabled property with more than `above` samples by the
// samples that gathering takes: the first kPeMaxSamples, newest frame first.
void PeGatherAbove(PeSums* s, const PeHistory& history, int32_t trackingId, const DirWindow& w,
                const FaceGroups& on, int32_t above) {
  const auto gather = [&](PeSum* sum, PeSample kind) {
    if (sum->n > above) *sum = PeGatherSum(history, trackingId, w, kind);
  };
  if (on.age) gather(&s->age, PeSample::kAge);
  if (on.gender) gather(&s->gender, PeSample::kGender);
  if (on.gaze) {
    gather(&s->gazeLR, PeSample::kGazeLR);
    gather(&s->gazeUD, PeSample::kGazeUD);
  }
  if (on.blink) {
    gather(&s->blinkLeft, PeSample::kBlinkLeft);
    gather(&s->blinkRight, PeSample::kBlinkRight);
  }
  if (on.direction && s->windowN > above) {
    // Every window entry is a direction sample.
    const PeSum lr = PeGatherSum(history, trackingId, w, PeSample::kDirLR);
    s->windowN = lr.n;
    s->dirLR = lr.value;
    s->dirUD = PeGatherSum(history, trackingId, w, PeSample::kDirUD).value;
    s->dirRoll = PeGatherSum(history, trackingId, w, PeSample::kDirRoll).value;
  }
  if (on.expression && s->expressionN > above) {
    PeSamples g;
    PeGather(history, trackingId, w, PeSample::kExpression, &g);
    s->expressionN = g.n;
    for (int32_t k = 0; k < QOR_EXPRESSIONS; ++k) s->votes[k] = 0;
    for (int32_t i = 0; i < g.n; ++i) ++s->votes[g.value[i]];
  }
}

// Writes the result of one face from its samples, and the age and gender
// status (and a settled or held value) back into its frame-0 entry; e1 is the
// face's first entry in frame 1, or null.
void PeReport(const PeSums& s, const PeInfo* e1, int32_t frameCount, const FaceGroups& on,
              PeResult* r, PeInfo* e0) {
  PePrevious prevAge{QOR_STATUS_NONE, 0, QOR_NONE};
  PePrevious prevGender{QOR_STATUS_NONE, 0, QOR_NONE};
  if (e1 != nullptr) {
    prevAge = PePrevious{e1->ageStatus, e1->age, e1->ageConfidence};
    prevGender = PePrevious{e1->genderStatus, e1->gender, e1->genderConfidence};
  }
  if (on.age) {
    const PeCycle c = PeRunCycle(s.age, frameCount, PeMeanValue, prevAge);
    r->ageStatus = c.status;
    r->age = c.value;
    r->ageConfidence = c.resultConfidence;
    e0->ageStatus = c.status;
    if (IsHeldStatus(c.status)) {
      e0->age = c.value;
      e0->ageConfidence = c.storedConfidence;
    }
  }
  if (on.gender) {
    const PeCycle c = PeRunCycle(s.gender, frameCount, PeMajority, prevGender);
    r->genderStatus = c.status;
    r->gender = c.value;
    r->genderConfidence = c.resultConfidence;
    e0->genderStatus = c.status;
    if (IsHeldStatus(c.status)) {
      e0->gender = c.value;
      e0->genderConfidence = c.storedConfidence;
    }
  }
  if (on.gaze) {
    r->gazeStatus = PeWindowStatus(s.gazeLR.n);
    r->gazeConfidence = QOR_NONE;
    r->gazeLR = PeMeanValue(s.gazeLR);
    r->gazeUD = PeMeanValue(s.gazeUD);
  }
  if (on.expression) {
    r->expression = PeExpressID(s.votes);
    r->expressionConfidence = QOR_NONE;
    r->expressionStatus = PeWindowStatus(s.expressionN);
  }
  if (on.blink) {
    r->blinkStatus = PeWindowStatus(s.blinkLeft.n);
    r->blinkLeft = PeMeanValue(s.blinkLeft);
    r->blinkRight = PeMeanValue(s.blinkRight);
  }
  if (on.direction) {
    // Every window entry is a direction sample.
    r->dirStatus = PeWindowStatus(s.windowN);
    r->dirConfidence = QOR_NONE;
    r->dirLR = PeMean(s.dirLR, s.windowN);
    r->dirRoll = PeMean(s.dirRoll, s.windowN);
    r->dirUD = PeMean(s.dirUD, s.windowN);
  }
}

// The vote codes of the entries of one history frame.
int8_t* PeCodesOf(const PeRunning* run, const PeInfoList& frame) {
  return run->codes + (frame.entries - run->entries);
}

// PeFirstEntry by the index of the frame, built at the first search.
int32_t PeSearchEntry(PeRunning* run, int32_t slot, const PeInfoList& frame, int32_t id) {
  if (run->indexed[slot] == 0) {
    IdIndexBuild(run->index[slot], run->indexBits, frame, nullptr);
    run->indexed[slot] = 1;
  }
  return IdIndexFind(run->index[slot], run->indexBits, frame, id);
}

// Entry number of the first entry of history frame `slot` (0 or 1) that
// holds `id`, or -1; `guess` is where the caller expects it.
inline int32_t PeFirstEntry(PeRunning* run, int32_t slot, const PeInfoList& frame, int32_t id,
                            int32_t guess) {
  // In a frame without a repeated identifier, an entry that holds `id` is
  // its first.
  if (run->distinct[slot] != 0 && guess < frame.count && frame.entries[guess].trackingId == id) {
    return guess;
  }
  return PeSearchEntry(run, slot, frame, id);
}

// Removes the oldest frame, which the next shift drops, from the sums of the
// identifiers of frame 0.
void PeLeaveOldest(const PeHistory& history, PeRunning* run, const DirWindow& w,
                   const FaceGroups& on) {
  const PeInfoList& oldest = history[QOR_HISTORY_FRAMES - 1];
  const PeInfoList& now = history[0];
  const int8_t* codes = PeCodesOf(run, oldest);
  for (int32_t i = 0; i < oldest.count; ++i) {
    const PeInfo& e = oldest.entries[i];
    if (!InDirWindow(e, w)) continue;
    const int32_t s = PeFirstEntry(run, 0, now, e.trackingId, i);
    if (s >= 0) PeCount<-1>(&run->sums[0][s], e, codes[i], PeKept(on, &now.entries[s]));
  }
}

// Adds every window entry of frames 1..19 to the sums of its identifier in
// frame 0 when `need` marks that identifier's first entry: one pass over the
// window for all identifiers that do not bring sums from frame 1.
void PeAddWindow(const PeHistory& history, PeRunning* run, const DirWindow& w,
                 const FaceGroups& on, const bool* need) {
  const PeInfoList& now = history[0];
  for (int32_t f = 1; f < QOR_HISTORY_FRAMES; ++f) {
    const PeInfoList& frame = history[f];
    const int8_t* codes = PeCodesOf(run, frame);
    for (int32_t i = 0; i < frame.count; ++i) {
      const PeInfo& e = frame.entries[i];
      if (!InDirWindow(e, w)) continue;
      const int32_t s = PeFirstEntry(run, 0, now, e.trackingId, i);
      if (s >= 0 && need[s]) PeCount<1>(&run->sums[0][s], e, codes[i], on);
    }
  }
}

}  // namespace

namespace {

// Whether every word of an entry is taken: the identity and the direction
// always are, and every group whose words follow them is on.
bool PeTakesEveryWord(const ExecuteFlags* flags) {
#define QOR_GROUP_TAKEN(flag, faceFirst, faceWords, peFirst, peWords) \
  (peWords == 0 || offsetof(PeInfo, peFirst) < offsetof(PeInfo, age) || FlagOn(flags->flag)) &&
  return QOR_PROPERTY_GROUPS(QOR_GROUP_TAKEN) true;
#undef QOR_GROUP_TAKEN
}

}  // namespace

void PeCopyInput(PeInfo* dst, const PeInfo* src, int32_t count, const ExecuteFlags* flags) {
  const bool gender = FlagOn(flags->gender);
  const bool age = FlagOn(flags->age);
  if (PeTakesEveryWord(flags)) {
    // Every property is on, so every word is taken: copy the entries whole.
    if (count > 0) memcpy(dst, src, sizeof(PeInfo) * static_cast<size_t>(count));
  } else {
    // The identity and the direction are always taken (every property
    // selects its samples by the direction); a direction group that is on
    // copies the same words again.
    for (int32_t i = 0; i < count; ++i) {
      CopyAlignedWords(&dst[i], 0, &src[i], 0, offsetof(PeInfo, age));
#define QOR_COPY_GROUP(flag, faceFirst, faceWords, peFirst, peWords)                      \
  if (peWords > 0 && FlagOn(flags->flag)) {                                               \
    CopyAlignedWords(&dst[i], offsetof(PeInfo, peFirst), &src[i], offsetof(PeInfo, peFirst), \
                     sizeof(int32_t) * (peWords));                                        \
  }
      QOR_PROPERTY_GROUPS(QOR_COPY_GROUP)
#undef QOR_COPY_GROUP
    }
  }
  // The statuses belong to the module, never to the caller.
  for (int32_t i = 0; i < count; ++i) {
    if (gender) dst[i].genderStatus = QOR_NONE;
    if (age) dst[i].ageStatus = QOR_NONE;
  }
}

namespace {

// Moves every history frame one older; the oldest frame is lost and its array
// becomes frame 0.
void PeSlideFacesRec(PeRunning* run) {
  // Frames are re-linked, not copied: the ring of headers starts one earlier,
  // so the oldest frame's header and array become frame 0, which PeCurFaces
  // then fills. Each frame keeps its array and only its first `count`
  // entries are ever read, so no entry needs to move.
  run->history.Turn();
}

// Copies the current frame into history frame 0.
void PeCurFaces(const PeHistory& history, const PeInfoList* currentFaces,
                const ExecuteFlags* flags) {
  // The flags are not needed: PeSetDetect took the words of the enabled
  // properties into currentFaces with PeCopyInput and set their statuses;
  // the words of disabled ones are never written there after creation, so
  // copying the entries whole gives what PeCopyInput with the flags would.
  // The parameter keeps the step's signature.
  (void)flags;
  history[0].count = currentFaces->count;
  if (currentFaces->count > 0) {
    memcpy(history[0].entries, currentFaces->entries,
           sizeof(PeInfo) * static_cast<size_t>(currentFaces->count));
  }
}

// Every enabled property of one face gathered afresh from the history.
PeSums PeGatherAll(const PeHistory& history, int32_t trackingId, const DirWindow& w,
                   const FaceGroups& on) {
  // Zero counts are above -1, so every enabled property is gathered.
  PeSums s{};
  PeGatherAbove(&s, history, trackingId, w, on, -1);
  return s;
}

// What PeQorFaceEasy knows of each entry of frame 0 while it links the frame
// to frame 1.
struct PeLinks {
  int8_t first[QOR_MAX_FACES];      // the first entry of its identifier in frame 0
  bool repeated[QOR_MAX_FACES];     // its identifier occurs more than once
  int32_t previous[QOR_MAX_FACES];  // its identifier's first entry in frame 1, or -1
  bool need[QOR_MAX_FACES];         // a first entry whose sums come from the window
  bool anyNeed;
  bool anyRepeated;
};

// Links frame 0 to frame 1 and hands each identifier of frame 0 its sums of
// frames 1..19: kept in place when frame 0 keeps the places of frame 1,
// moved from frame 1's identifiers otherwise, and left to PeAddWindow (need)
// for an identifier that frame 1 does not hold.
void PeCarrySums(const PeHistory& history, PeRunning* run, PeLinks* k) {
  const PeInfoList& now = history[0];
  const PeInfoList& before = history[1];
  k->anyNeed = false;
  k->anyRepeated = false;
  if (SamePlaces(run->distinct[1] != 0, now, before)) {
    // Each identifier's sums of frames 1..19 are already at its entry (the
    // oldest frame was taken out before the shift).
    for (int32_t i = 0; i < now.count; ++i) k->previous[i] = i;
    run->indexed[0] = 0;
    run->distinct[0] = 1;
    return;
  }
  IdIndexBuild(run->index[0], run->indexBits, now, k->first);
  run->indexed[0] = 1;
  // The sums of frame 1 move to the entries of frame 0 that continue them.
  PeSums* kept = run->sums[0];
  run->sums[0] = run->sums[1];
  run->sums[1] = kept;
  for (int32_t i = 0; i < now.count; ++i) {
    const int32_t f = k->first[i];
    if (f != i) {
      // f < i, so this overrides the false stored at f.
      k->repeated[i] = true;
      k->repeated[f] = true;
      k->previous[i] = k->previous[f];
      k->anyRepeated = true;
      continue;
    }
    k->repeated[i] = false;
    k->previous[i] = PeFirstEntry(run, 1, before, now.entries[i].trackingId, i);
    // An identifier of frame 1 brings its sums of frames 1..19 along; any
    // other starts from the window.
    k->need[i] = run->valid == 0 || k->previous[i] < 0;
    if (k->need[i]) {
      run->sums[0][i] = PeSums{};
      k->anyNeed = true;
    } else {
      run->sums[0][i] = kept[k->previous[i]];
    }
  }
  run->distinct[0] = k->anyRepeated ? 0 : 1;
}

// The result of the only frame-0 entry of its identifier from the sums of
// frames 1..19 at `kept`, which then count the entry too.
void PeReportSingle(const PeHistory& history, PeSums* kept, const PeInfo* e1, int32_t code,
                    const DirWindow& w, int32_t frameCount, const FaceGroups& on, PeResult* r,
                    PeInfo* e0) {
  // Frame 0 holds no other entry of this identifier, so its sums of frames
  // 1..19 plus this entry are all its samples (those of a held age or
  // gender are not kept, and not read).
  if (InDirWindow(*e0, w)) PeCountInline<1>(kept, *e0, code, PeKept(on, e1));
  if (kept->windowN <= kPeMaxSamples) {
    PeReport(*kept, e1, frameCount, on, r, e0);
  } else {
    // More window entries than gathering takes (an identifier repeated in
    // an older frame): the properties with too many samples are gathered.
    PeSums samples = *kept;
    PeGatherAbove(&samples, history, e0->trackingId, w, on, kPeMaxSamples);
    PeReport(samples, e1, frameCount, on, r, e0);
  }
  // A value written back to e0 settled or was held, so the sums of its group
  // are no longer kept (PeKept) and need no recount.
}

#if defined(QOR_ASSERTS) && QOR_ASSERTS
// The sums of each identifier of frame 0 (at its first entry) recounted from
// every window entry of the history: what the kept sums must equal, the age
// and gender sums only where they are kept.
bool PeSumsMatchHistory(const PeHistory& history, const PeRunning* run, const DirWindow& w,
                        const FaceGroups& on) {
  const PeInfoList& now = history[0];
  for (int32_t i = 0; i < now.count; ++i) {
    const int32_t id = now.entries[i].trackingId;
    int32_t first = 0;
    while (now.entries[first].trackingId != id) ++first;
    if (first != i) continue;
    PeSums recount{};
    const FaceGroups kept = PeKept(on, &now.entries[i]);
    if (!kept.age) recount.age = run->sums[0][i].age;
    if (!kept.gender) recount.gender = run->sums[0][i].gender;
    for (int32_t f = 0; f < QOR_HISTORY_FRAMES; ++f) {
      const PeInfoList& frame = history[f];
      const int8_t* codes = PeCodesOf(run, frame);
      for (int32_t j = 0; j < frame.count; ++j) {
        const PeInfo& e = frame.entries[j];
        if (e.trackingId == id && InDirWindow(e, w)) PeCount<1>(&recount, e, codes[j], kept);
      }
    }
    if (memcmp(&recount, &run->sums[0][i], sizeof(recount)) != 0) return false;
  }
  return true;
}
#endif

// Computes one result per face of history frame 0 from the running sums of
// `run`, which it brings up to date with frame 0.
void PeQorFaceEasy(PeResultList* resultFaces, const PeHistory& history, const DirWindow& w,
                   int32_t frameCount, PeRunning* run) {
  // The groups of the flags, read once at creation: the flag copy is fixed.
  const FaceGroups on = run->groups;
  PeInfoList& now = history[0];
  const PeInfoList& before = history[1];
  int8_t* codes = PeCodesOf(run, now);
  if (run->valid == 0) {
    // Nothing is known of frame 1 (created, cleared or new settings).
    run->indexed[1] = 0;
    run->distinct[1] = 0;
  }
  PeLinks k;
  PeCarrySums(history, run, &k);
  PeSums* sums = run->sums[0];
  if (k.anyNeed) PeAddWindow(history, run, w, on, k.need);

  resultFaces->count = now.count;
  for (int32_t s = 0; s < now.count; ++s) {
    PeInfo& e0 = now.entries[s];
    PeResult& r = resultFaces->entries[s];
    // Scores never change once in the history, so each entry's code is taken
    // once, whether it counts now or not (new settings may count it).
    codes[s] = static_cast<int8_t>(PeExpressID(e0.expressionScore));
    r.trackingId = e0.trackingId;
    const PeInfo* e1 = k.previous[s] >= 0 ? &before.entries[k.previous[s]] : nullptr;
    if (k.anyRepeated && k.repeated[s]) {
      // Each entry of a repeated identifier sees what the ones before it
      // wrote back, as in a face-by-face computation.
      PeReport(PeGatherAll(history, e0.trackingId, w, on), e1, frameCount, on, &r, &e0);
    } else {
      PeReportSingle(history, &sums[s], e1, codes[s], w, frameCount, on, &r, &e0);
    }
  }

  // A repeated identifier's sums count its frame-0 entries as written back.
  for (int32_t i = 0; k.anyRepeated && i < now.count; ++i) {
    if (k.repeated[i] && InDirWindow(now.entries[i], w)) {
      PeCount<1>(&sums[k.first[i]], now.entries[i], codes[i], on);
    }
  }
  run->valid = 1;
  run->window = w;
  QOR_ASSERT(PeSumsMatchHistory(history, run, w, on));
}

}  // namespace

int32_t QorPeExec(PropertyHandleRec* handle) {
  PeRunning* run = handle->running;
  const DirWindow w = WindowOf(handle);
  // Sums made under other settings count other samples: rebuild them.
  if (run->valid != 0 && !SameWindow(run->window, w)) run->valid = 0;
  if (run->valid != 0) PeLeaveOldest(run->history, run, w, run->groups);
  PeSlideFacesRec(run);
  // What is known of frame 0 now belongs to frame 1.
  int8_t* index = run->index[0];
  run->index[0] = run->index[1];
  run->index[1] = index;
  run->indexed[1] = run->indexed[0];
  run->distinct[1] = run->distinct[0];
  PeCurFaces(run->history, &handle->currentFaces, handle->execFlags);
  // Every loop over a frame's entries relies on it.
  QOR_ASSERT(RingCountsFit(run->history, handle->maxFaces));
  PeQorFaceEasy(&handle->resultFaces, run->history, w, handle->frameCount, run);
  return QOR_OK;
}

}  // namespace qor

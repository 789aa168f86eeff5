// pe_stabilize.cpp - history of the property module and the per-face
// stabilisation of direction, age, gender, gaze, blink and expression.
#include "pe_stabilize.h"

#include "pe_handle.h"
#include "ref_handles.h"

namespace qor_ref {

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

// The conditions every sample must meet, whatever its property.
struct PeWindow {
  int32_t threshold;
  int32_t udMin;
  int32_t udMax;
  int32_t lrMin;
  int32_t lrMax;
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

bool PeIsWindowEntry(const PeInfo& e, int32_t trackingId, const PeWindow& w) {
  return e.trackingId == trackingId && e.detectIndex >= 0 && e.dirConfidence >= w.threshold &&
         e.dirUD >= w.udMin && e.dirUD <= w.udMax && e.dirLR >= w.lrMin && e.dirLR <= w.lrMax;
}

// The property's own condition and its value; false when the entry holds none.
bool PeTakeSample(const PeInfo& e, PeSample kind, int32_t* value, int32_t* confidence) {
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
void PeGather(const PeInfoList* history, int32_t trackingId, const PeWindow& w, PeSample kind,
              PeSamples* out) {
  out->n = 0;
  for (int32_t f = 0; f < QOR_HISTORY_FRAMES; ++f) {
    const PeInfoList& frame = history[f];
    for (int32_t i = 0; i < frame.count; ++i) {
      if (out->n == kPeMaxSamples) return;
      const PeInfo& e = frame.entries[i];
      if (!PeIsWindowEntry(e, trackingId, w)) continue;
      if (PeTakeSample(e, kind, &out->value[out->n], &out->confidence[out->n])) ++out->n;
    }
  }
}

// Integer mean truncated toward zero; no samples give 0.
int32_t PeMean(const int32_t* values, int32_t n) {
  int32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += values[i];
  return sum / (n > 0 ? n : 1);
}

int32_t PeMeanValue(const PeSamples& s) { return PeMean(s.value, s.n); }

// 1 only when more than half of the samples are 1; a tie gives 0.
int32_t PeMajority(const PeSamples& s) {
  int32_t sum = 0;
  for (int32_t i = 0; i < s.n; ++i) sum += s.value[i];
  return 2 * sum > s.n ? 1 : 0;
}

bool PeIsFrozen(int32_t status) {
  return status == QOR_STATUS_SETTLED || status == QOR_STATUS_HELD;
}

// One step of the age or gender cycle: a value settled or held in the previous
// frame is held; otherwise the window decides (none, collecting, settled).
PeCycle PeRunCycle(const PeInfoList* history, int32_t trackingId, const PeWindow& w,
                   int32_t frameCount, PeSample kind, int32_t (*combine)(const PeSamples&),
                   const PePrevious& prev) {
  if (PeIsFrozen(prev.status)) {
    return PeCycle{QOR_STATUS_HELD, prev.value, prev.confidence, prev.confidence};
  }
  PeSamples s;
  PeGather(history, trackingId, w, kind, &s);
  int32_t status = QOR_STATUS_SETTLED;
  if (s.n == 0) {
    status = QOR_STATUS_NONE;
  } else if (s.n < frameCount) {
    status = QOR_STATUS_COLLECTING;
  }
  return PeCycle{status, combine(s), QOR_NONE, PeMean(s.confidence, s.n)};
}

// Status of a property without memory: collecting while any sample exists.
int32_t PeWindowStatus(const PeSamples& s) {
  return s.n > 0 ? QOR_STATUS_COLLECTING : QOR_STATUS_NONE;
}

// Copies the words the flags select, statuses included.
void PeCopySelected(PeInfo* dst, const PeInfo* src, const ExecuteFlags* flags) {
  dst->detectIndex = src->detectIndex;
  dst->trackingId = src->trackingId;
  dst->dirLR = src->dirLR;
  dst->dirUD = src->dirUD;
  dst->dirRoll = src->dirRoll;
  dst->dirConfidence = src->dirConfidence;
  if (PeFlagOn(flags->gender)) {
    dst->gender = src->gender;
    dst->genderConfidence = src->genderConfidence;
    dst->genderStatus = src->genderStatus;
  }
  if (PeFlagOn(flags->age)) {
    dst->age = src->age;
    dst->ageConfidence = src->ageConfidence;
    dst->ageStatus = src->ageStatus;
  }
  if (PeFlagOn(flags->expression)) {
    for (int32_t k = 0; k < QOR_EXPRESSIONS; ++k) dst->expressionScore[k] = src->expressionScore[k];
    dst->expressionDegree = src->expressionDegree;
  }
  if (PeFlagOn(flags->gaze)) {
    dst->gazeLR = src->gazeLR;
    dst->gazeUD = src->gazeUD;
  }
  if (PeFlagOn(flags->blink)) {
    dst->blinkLeft = src->blinkLeft;
    dst->blinkRight = src->blinkRight;
  }
}

}  // namespace

void PeCopyInput(PeInfo* dst, const PeInfo* src, const ExecuteFlags* flags) {
  PeCopySelected(dst, src, flags);
  if (PeFlagOn(flags->gender)) dst->genderStatus = QOR_NONE;
  if (PeFlagOn(flags->age)) dst->ageStatus = QOR_NONE;
}

int32_t PeExpressID(const int32_t* values) {
  int32_t bestValue = 0;
  int32_t bestIndex = 0;
  for (int32_t i = 0; i < QOR_EXPRESSIONS; ++i) {
    if (values[i] > bestValue && values[i] != QOR_NO_VALUE) {
      bestValue = values[i];
      bestIndex = i;
    }
  }
  return bestIndex;
}

void PeSlideFacesRec(PeInfoList* history, const ExecuteFlags* flags) {
  for (int32_t f = QOR_HISTORY_FRAMES - 2; f >= 0; --f) {
    history[f + 1].count = history[f].count;
    for (int32_t i = 0; i < history[f].count; ++i) {
      PeCopySelected(&history[f + 1].entries[i], &history[f].entries[i], flags);
    }
  }
}

void PeCurFaces(PeInfoList* history, const PeInfoList* currentFaces, const ExecuteFlags* flags) {
  history[0].count = currentFaces->count;
  for (int32_t i = 0; i < currentFaces->count; ++i) {
    PeCopyInput(&history[0].entries[i], &currentFaces->entries[i], flags);
  }
}

void PeQorFaceEasy(PeResultList* resultFaces, PeInfoList* history, int32_t dirThreshold,
                   int32_t dirUDMax, int32_t dirUDMin, int32_t dirLRMax, int32_t dirLRMin,
                   int32_t frameCount, const ExecuteFlags* flags) {
  const PeWindow w{dirThreshold, dirUDMin, dirUDMax, dirLRMin, dirLRMax};
  PeInfoList& now = history[0];
  const PeInfoList& before = history[1];
  resultFaces->count = now.count;
  for (int32_t s = 0; s < now.count; ++s) {
    PeInfo& e0 = now.entries[s];
    PeResult& r = resultFaces->entries[s];
    const int32_t id = e0.trackingId;
    r.trackingId = id;

    PePrevious prevAge{QOR_STATUS_NONE, 0, QOR_NONE};
    PePrevious prevGender{QOR_STATUS_NONE, 0, QOR_NONE};
    if (PeFlagOn(flags->age) || PeFlagOn(flags->gender)) {
      for (int32_t i = 0; i < before.count; ++i) {
        const PeInfo& p = before.entries[i];
        if (p.trackingId != id) continue;
        prevAge = PePrevious{p.ageStatus, p.age, p.ageConfidence};
        prevGender = PePrevious{p.genderStatus, p.gender, p.genderConfidence};
        break;
      }
    }

    if (PeFlagOn(flags->age)) {
      const PeCycle c =
          PeRunCycle(history, id, w, frameCount, PeSample::kAge, PeMeanValue, prevAge);
      r.ageStatus = c.status;
      r.age = c.value;
      r.ageConfidence = c.resultConfidence;
      e0.ageStatus = c.status;
      if (PeIsFrozen(c.status)) {
        e0.age = c.value;
        e0.ageConfidence = c.storedConfidence;
      }
    }

    if (PeFlagOn(flags->gender)) {
      const PeCycle c =
          PeRunCycle(history, id, w, frameCount, PeSample::kGender, PeMajority, prevGender);
      r.genderStatus = c.status;
      r.gender = c.value;
      r.genderConfidence = c.resultConfidence;
      e0.genderStatus = c.status;
      if (PeIsFrozen(c.status)) {
        e0.gender = c.value;
        e0.genderConfidence = c.storedConfidence;
      }
    }

    PeSamples samples;
    if (PeFlagOn(flags->gaze)) {
      PeGather(history, id, w, PeSample::kGazeLR, &samples);
      r.gazeStatus = PeWindowStatus(samples);
      r.gazeConfidence = QOR_NONE;
      r.gazeLR = PeMeanValue(samples);
      PeGather(history, id, w, PeSample::kGazeUD, &samples);
      r.gazeUD = PeMeanValue(samples);
    }

    if (PeFlagOn(flags->expression)) {
      PeGather(history, id, w, PeSample::kExpression, &samples);
      int32_t votes[QOR_EXPRESSIONS] = {0, 0, 0, 0, 0};
      for (int32_t i = 0; i < samples.n; ++i) ++votes[samples.value[i]];
      r.expression = PeExpressID(votes);
      r.expressionConfidence = QOR_NONE;
      r.expressionStatus = PeWindowStatus(samples);
    }

    if (PeFlagOn(flags->blink)) {
      PeGather(history, id, w, PeSample::kBlinkLeft, &samples);
      r.blinkStatus = PeWindowStatus(samples);
      r.blinkLeft = PeMeanValue(samples);
      PeGather(history, id, w, PeSample::kBlinkRight, &samples);
      r.blinkRight = PeMeanValue(samples);
    }

    if (PeFlagOn(flags->direction)) {
      PeGather(history, id, w, PeSample::kDirLR, &samples);
      r.dirStatus = PeWindowStatus(samples);
      r.dirConfidence = QOR_NONE;
      r.dirLR = PeMeanValue(samples);
      PeGather(history, id, w, PeSample::kDirRoll, &samples);
      r.dirRoll = PeMeanValue(samples);
      PeGather(history, id, w, PeSample::kDirUD, &samples);
      r.dirUD = PeMeanValue(samples);
    }
  }
}

int32_t QorPeExec(PropertyHandleRec* handle) {
  PeSlideFacesRec(handle->history, handle->execFlags);
  PeCurFaces(handle->history, &handle->currentFaces, handle->execFlags);
  PeQorFaceEasy(&handle->resultFaces, handle->history, handle->dirThreshold, handle->dirUDMax,
                handle->dirUDMin, handle->dirLRMax, handle->dirLRMin, handle->frameCount,
                handle->execFlags);
  return QOR_OK;
}

}  // namespace qor_ref

// fr_stabilize.cpp - the recognition vote: per tracking identifier, a vote over
// the qualifying faces of the history, and a hold once a user has won it.
#include "fr_stabilize.h"

#include "fr_handle.h"
#include "ref_handles.h"

namespace qor_ref {

namespace {

constexpr int32_t kFrPercent = 100;

// The direction window and confidence a face needs for its report to count.
struct FrVoteWindow {
  int32_t dirThreshold;
  int32_t dirUDMax;
  int32_t dirUDMin;
  int32_t dirLRMax;
  int32_t dirLRMin;
};

// A vote needs a face that was detected in its frame (the tracker also keeps
// undetected faces), turned towards the camera and measured confidently, and
// a reported user: -128 and -127 are no answers.
bool FrIsVote(const FrInfo& e, int32_t trackingId, const FrVoteWindow& w) {
  return e.trackingId == trackingId && e.detectIndex >= 0 && e.dirConfidence >= w.dirThreshold &&
         e.dirUD >= w.dirUDMin && e.dirUD <= w.dirUDMax && e.dirLR >= w.dirLRMin &&
         e.dirLR <= w.dirLRMax && e.userId != QOR_NO_VALUE && e.userId != QOR_NOT_RECOGNISED;
}

// First entry of a frame for a tracking identifier, or null.
const FrInfo* FrFindTracked(const FrInfoList& frame, int32_t trackingId) {
  for (int32_t i = 0; i < frame.count; ++i) {
    if (frame.entries[i].trackingId == trackingId) return &frame.entries[i];
  }
  return nullptr;
}

// Votes of one identifier, newest frame first; one per frame at most.
struct FrVotes {
  int32_t count;
  int32_t userId[QOR_HISTORY_FRAMES];
  int32_t score[QOR_HISTORY_FRAMES];
};

void FrCollectVotes(const FrInfoList* history, int32_t trackingId, const FrVoteWindow& w,
                    int32_t frameCount, FrVotes* votes) {
  votes->count = 0;
  for (int32_t f = 0; f < QOR_HISTORY_FRAMES; ++f) {
    const FrInfoList& frame = history[f];
    for (int32_t i = 0; i < frame.count; ++i) {
      if (FrIsVote(frame.entries[i], trackingId, w)) {
        votes->userId[votes->count] = frame.entries[i].userId;
        votes->score[votes->count] = frame.entries[i].recognitionScore;
        ++votes->count;
        break;
      }
    }
    // Checked after each frame, so a frameCount of 0 that the current frame
    // already passes with a vote never stops the collection early.
    if (votes->count == frameCount) break;
  }
}

// Mean score of all votes, whichever user they name; 0 without votes.
int32_t FrMeanScore(const FrVotes& votes) {
  if (votes.count == 0) return 0;
  int32_t sum = 0;
  for (int32_t v = 0; v < votes.count; ++v) sum += votes.score[v];
  return sum / votes.count;
}

// The user with the most votes. Users are tallied in the order they first
// occur among the votes, newest first, and only a strictly greater count
// takes the lead, so a tie goes to the user voted for most recently.
void FrLeader(const FrVotes& votes, int32_t* leaderId, int32_t* leaderCount) {
  int32_t users[QOR_HISTORY_FRAMES];
  int32_t counts[QOR_HISTORY_FRAMES];
  int32_t distinct = 0;
  for (int32_t v = 0; v < votes.count; ++v) {
    int32_t k = 0;
    while (k < distinct && users[k] != votes.userId[v]) ++k;
    if (k == distinct) {
      users[distinct] = votes.userId[v];
      counts[distinct] = 0;
      ++distinct;
    }
    ++counts[k];
  }
  *leaderId = QOR_TALLY_EMPTY;
  *leaderCount = 0;
  for (int32_t k = 0; k < distinct; ++k) {
    if (counts[k] > *leaderCount) {
      *leaderId = users[k];
      *leaderCount = counts[k];
    }
  }
}

void FrSetResult(FrResult* r, int32_t userId, int32_t score, int32_t status) {
  r->userId = userId;
  r->recognitionScore = score;
  r->recognitionStatus = status;
}

}  // namespace

void FrCopyReport(FrInfo* dst, const FrInfo* src) {
  dst->detectIndex = src->detectIndex;
  dst->trackingId = src->trackingId;
  dst->dirLR = src->dirLR;
  dst->dirUD = src->dirUD;
  dst->dirRoll = src->dirRoll;
  dst->dirConfidence = src->dirConfidence;
  dst->userId = src->userId;
  dst->recognitionScore = src->recognitionScore;
}

void FrSlideFacesRec(FrInfoList* history) {
  for (int32_t f = QOR_HISTORY_FRAMES - 2; f >= 0; --f) {
    FrInfoList& older = history[f + 1];
    const FrInfoList& newer = history[f];
    older.count = newer.count;
    for (int32_t i = 0; i < newer.count; ++i) older.entries[i] = newer.entries[i];
  }
}

void FrCurFaces(FrInfoList* frame0, const FrInfoList* currentFaces) {
  frame0->count = currentFaces->count;
  for (int32_t i = 0; i < currentFaces->count; ++i) {
    FrCopyReport(&frame0->entries[i], &currentFaces->entries[i]);
    frame0->entries[i].recognitionStatus = QOR_STATUS_NONE;
  }
}

void FrQorFaceEasy(FrResultList* resultFaces, FrInfoList* history, int32_t dirThreshold,
                   int32_t dirUDMax, int32_t dirUDMin, int32_t dirLRMax, int32_t dirLRMin,
                   int32_t frameCount, int32_t minRatio) {
  const FrVoteWindow window = {dirThreshold, dirUDMax, dirUDMin, dirLRMax, dirLRMin};
  const int32_t required = frameCount * minRatio / kFrPercent;
  FrInfoList& frame0 = history[0];
  resultFaces->count = frame0.count;
  for (int32_t r = 0; r < frame0.count; ++r) {
    FrInfo& entry = frame0.entries[r];
    FrResult& result = resultFaces->entries[r];
    result.trackingId = entry.trackingId;

    // The camera module's "not recognised" ends any hold at once; the face
    // votes again from the next frame on.
    if (entry.userId == QOR_NOT_RECOGNISED) {
      FrSetResult(&result, QOR_NOT_RECOGNISED, QOR_NONE, QOR_STATUS_NONE);
      entry.recognitionScore = QOR_NONE;
      entry.recognitionStatus = QOR_STATUS_NONE;
      continue;
    }

    // Only the previous frame counts: a face missing for one frame loses its
    // hold.
    const FrInfo* previous = FrFindTracked(history[1], entry.trackingId);
    if (previous != nullptr && (previous->recognitionStatus == QOR_STATUS_SETTLED ||
                                previous->recognitionStatus == QOR_STATUS_HELD)) {
      const int32_t userId = previous->userId;
      const int32_t score = previous->recognitionScore;
      FrSetResult(&result, userId, score, QOR_STATUS_HELD);
      entry.userId = userId;
      entry.recognitionScore = score;
      entry.recognitionStatus = QOR_STATUS_HELD;
      continue;
    }

    FrVotes votes;
    FrCollectVotes(history, entry.trackingId, window, frameCount, &votes);
    if (votes.count == 0) {
      FrSetResult(&result, QOR_NONE, QOR_NONE, QOR_STATUS_NONE);
      entry.recognitionStatus = QOR_STATUS_NONE;
      continue;
    }
    int32_t leaderId = QOR_TALLY_EMPTY;
    int32_t leaderCount = 0;
    FrLeader(votes, &leaderId, &leaderCount);
    if (leaderCount < required) {
      FrSetResult(&result, leaderId, QOR_NONE, QOR_STATUS_COLLECTING);
      entry.recognitionStatus = QOR_STATUS_COLLECTING;
      continue;
    }
    // The decided user and score replace the report in the history, so a
    // later re-vote of this face finds them.
    const int32_t mean = FrMeanScore(votes);
    FrSetResult(&result, leaderId, mean, QOR_STATUS_SETTLED);
    entry.userId = leaderId;
    entry.recognitionScore = mean;
    entry.recognitionStatus = QOR_STATUS_SETTLED;
  }
}

int32_t QorFrExec(RecognitionHandleRec* handle) {
  FrSlideFacesRec(handle->history);
  FrCurFaces(&handle->history[0], &handle->currentFaces);
  FrQorFaceEasy(&handle->resultFaces, handle->history, handle->dirThreshold, handle->dirUDMax,
                handle->dirUDMin, handle->dirLRMax, handle->dirLRMin, handle->frameCount,
                handle->minRatio);
  return QOR_OK;
}

}  // namespace qor_ref

// qor_history.h - the history machinery that the property and recognition
// modules share: the ring of frame headers, the identifier index, and the
// tests that decide which history entries count (the direction window), which
// face keeps its previous decision (held) and when a frame keeps the places
// of the one before it. Each module adds only what is its own: the property
// sums and groups, the recognition votes.
#ifndef QOR_CORE_QOR_HISTORY_H
#define QOR_CORE_QOR_HISTORY_H

#include <stdint.h>

#include "qor_common.h"

namespace qor {

// The place of frame f in a ring whose frame 0 is at `newest`, and the place
// of frame 0 after a turn (the oldest frame's).
inline int32_t HistoryPlace(int32_t newest, int32_t f) {
  const int32_t p = newest + f;
  return p < QOR_HISTORY_FRAMES ? p : p - QOR_HISTORY_FRAMES;
}
inline int32_t HistoryShift(int32_t newest) {
  return newest > 0 ? newest - 1 : QOR_HISTORY_FRAMES - 1;
}

// The QOR_HISTORY_FRAMES frame headers of a module form a ring: frame 0, the
// newest, is at place `newest`, frame f the f-th place after it (wrapping).
// A turn makes the oldest frame's place the new frame 0's, so no header and
// no entry moves. Every reader of a frame by its age goes through operator[].
template <typename List>
struct HistoryRing {
  List* headers;
  int32_t newest;

  int32_t Place(int32_t f) const {
    QOR_ASSERT(InRange(newest, 0, QOR_HISTORY_FRAMES - 1));
    QOR_ASSERT(InRange(f, 0, QOR_HISTORY_FRAMES - 1));
    return HistoryPlace(newest, f);
  }
  List& operator[](int32_t f) const { return headers[Place(f)]; }
  // One frame older each: the oldest frame's place becomes frame 0's.
  void Turn() {
    QOR_ASSERT(InRange(newest, 0, QOR_HISTORY_FRAMES - 1));
    newest = HistoryShift(newest);
  }
};

// Every frame of a ring holds at most `capacity` entries; a negative count
// holds none.
template <typename List>
bool RingCountsFit(const HistoryRing<List>& ring, int32_t capacity) {
  for (int32_t p = 0; p < QOR_HISTORY_FRAMES; ++p) {
    if (ring.headers[p].count > capacity) return false;
  }
  return true;
}

// An entry counts for its identifier when the face was detected in its frame
// (the tracker also keeps undetected faces), with a direction confidence at
// or above the threshold and the up-down and left-right angles inside the
// window. The setters keep both windows ordered.
template <typename Entry>
bool InDirWindow(const Entry& e, const DirWindow& w) {
  return e.detectIndex >= 0 && e.dirConfidence >= w.threshold &&
         InRange(e.dirUD, w.udMin, w.udMax) && InRange(e.dirLR, w.lrMin, w.lrMax);
}

// A decision that settled or was held in the previous frame is held.
inline bool IsHeldStatus(int32_t status) {
  return status == QOR_STATUS_SETTLED || status == QOR_STATUS_HELD;
}

// True when `before` holds no identifier twice (beforeDistinct) and `now`
// holds its identifiers at the same places as `before` (its count may be
// smaller). Then `now` holds none twice either, and the first entry of each
// of its identifiers in `before` is at the same place.
template <typename List>
bool SamePlaces(bool beforeDistinct, const List& now, const List& before) {
  if (!beforeDistinct || now.count > before.count) return false;
  for (int32_t i = 0; i < now.count; ++i) {
    if (now.entries[i].trackingId != before.entries[i].trackingId) return false;
  }
  return true;
}

// ---- the identifier index: open addressing with linear probing -----------
// A table of 2^bits slots, at least twice the identifiers it holds, so that a
// probe meets an empty slot soon. Fibonacci hashing: the top bits of the
// product spread neighbouring identifiers over the table.
inline uint32_t IdHome(int32_t id, int32_t bits) {
  return (static_cast<uint32_t>(id) * 0x9E3779B1u) >> (32 - bits);
}

// Least bits of a table for `entries` identifiers.
inline int32_t IdIndexBits(int32_t entries) {
  int32_t bits = 1;
  while ((1 << bits) < 2 * entries) ++bits;
  return bits;
}

// An index of the entries of one frame: per slot, the number of the first
// entry that holds the slot's identifier, or -1 for an empty slot.
constexpr int8_t kIdEmptySlot = -1;

// The linear probe of a table of 2^bits slots by identifier: from the home
// of `id` on, the first slot that is empty or holds `id`, as the table's
// tests tell (t.Empty(slot), t.Holds(slot)). The tables keep at least one
// slot empty, so a probe never comes round again.
template <typename Tests>
[[gnu::always_inline]] inline uint32_t ProbeSlot(int32_t id, int32_t bits, const Tests& t) {
  const uint32_t mask = (1u << bits) - 1u;
  uint32_t slot = IdHome(id, bits);
  [[maybe_unused]] uint32_t probes = 0;
  for (;;) {
    if (t.Empty(slot) || t.Holds(slot)) return slot;
    slot = (slot + 1u) & mask;
    QOR_ASSERT(++probes <= mask);
  }
}

// The probe tests of an index of `frame` for `id`, inlined into the probe
// so that it compiles to the loop it replaces.
template <typename List>
struct IdIndexTests {
  const int8_t* index;
  const List& frame;
  int32_t id;
  [[gnu::always_inline]] bool Empty(uint32_t s) const { return index[s] == kIdEmptySlot; }
  [[gnu::always_inline]] bool Holds(uint32_t s) const {
    return frame.entries[index[s]].trackingId == id;
  }
};

// The slot of an index of `frame` that holds `id`, or the empty slot where
// it would go.
template <typename List>
uint32_t IdSlotOf(const int8_t* index, int32_t bits, const List& frame, int32_t id) {
  return ProbeSlot(id, bits, IdIndexTests<List>{index, frame, id});
}

// Entry number of the first entry of `frame` that holds `id`, or -1.
template <typename List>
int32_t IdIndexFind(const int8_t* index, int32_t bits, const List& frame, int32_t id) {
  return index[IdSlotOf(index, bits, frame, id)];
}

// Indexes the entries of `frame` in entry order, so that each identifier
// keeps its first entry; first[i], when given, receives that entry for entry
// i. Returns the number of distinct identifiers.
template <typename List>
int32_t IdIndexBuild(int8_t* index, int32_t bits, const List& frame, int8_t* first) {
  QOR_ASSERT(frame.count <= (1 << bits) / 2);
  const uint32_t slots = 1u << bits;
  for (uint32_t s = 0; s < slots; ++s) index[s] = kIdEmptySlot;
  int32_t distinct = 0;
  for (int32_t i = 0; i < frame.count; ++i) {
    const int32_t id = frame.entries[i].trackingId;
    const uint32_t s = IdSlotOf(index, bits, frame, id);
    if (index[s] == kIdEmptySlot) {
      index[s] = static_cast<int8_t>(i);
      ++distinct;
    }
    if (first != nullptr) first[i] = index[s];
  }
  return distinct;
}

// The result list of the last execution copied out whole (the caller sizes
// its array for maxFaces). Results would be written through a missing array:
// that is refused before writing, as the input check refuses a missing array
// under a positive count.
template <typename Handle, typename ResultList>
int32_t CopyResultList(const Handle* h, ResultList* out) {
  if (h == nullptr) return QOR_ERR_HANDLE;
  if (out == nullptr) return QOR_ERR_VALUE;
  if (h->resultFaces.count > 0 && out->entries == nullptr) return QOR_ERR_VALUE;
  out->count = h->resultFaces.count;
  for (int32_t i = 0; i < h->resultFaces.count; ++i) out->entries[i] = h->resultFaces.entries[i];
  return QOR_OK;
}

// The frame count of the property and recognition modules: how many history
// entries a decision needs. Null handle first, then the value (or the output
// pointer, before anything is written); each module gives its own range.
template <typename Handle>
int32_t SetHistoryFrameCount(Handle* h, int32_t frameCount, int32_t lo, int32_t hi) {
  if (h == nullptr) return QOR_ERR_HANDLE;
  if (!InRange(frameCount, lo, hi)) return QOR_ERR_VALUE;
  h->frameCount = frameCount;
  return QOR_OK;
}

template <typename Handle>
int32_t GetHistoryFrameCount(const Handle* h, int32_t* frameCount) {
  if (h == nullptr) return QOR_ERR_HANDLE;
  if (frameCount == nullptr) return QOR_ERR_VALUE;
  *frameCount = h->frameCount;
  return QOR_OK;
}

}  // namespace qor

#endif  // QOR_CORE_QOR_HISTORY_H

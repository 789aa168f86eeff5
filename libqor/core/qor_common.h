// qor_common.h - what every part of libqor shares inside the library: reading
// a flag, the range check and the value rules of the checks, the direction
// window of the property and recognition modules, and the carving of a
// workspace block.
#ifndef QOR_CORE_QOR_COMMON_H
#define QOR_CORE_QOR_COMMON_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "qor_types.h"

// QOR_ASSERT(cond) states an invariant that a fast path relies on. In the
// asan and fuzz builds (QOR_ASSERTS) a broken one traps at once: no printing
// and no libc, so the check fits anywhere in the library. Elsewhere it
// compiles to nothing and `cond` is not evaluated.
#if defined(QOR_ASSERTS) && QOR_ASSERTS
#define QOR_ASSERT(cond) ((cond) ? (void)0 : __builtin_trap())
#else
#define QOR_ASSERT(cond) ((void)0)
#endif

// The seven property groups, each selected by the ExecuteFlags flag of its
// name, described once: per group its first field and number of words in
// the face record (FaceRecord) and in the property module's entry (PeInfo,
// which has no recognition words). Within each of these records the words
// of a group follow each other, so the copies and clears of whole groups
// walk this list.
//   X(flag, face record's first field, words, PeInfo's first field, words)
#define QOR_PROPERTY_GROUPS(X)                            \
  X(gender, genderStatus, 3, gender, 3)                   \
  X(age, ageStatus, 3, age, 3)                            \
  X(recognition, recognitionStatus, 3, detectIndex, 0)    \
  X(expression, expressionStatus, 8, expressionScore, 6)  \
  X(gaze, gazeUD, 4, gazeLR, 2)                           \
  X(direction, dirRoll, 5, dirLR, 4)                      \
  X(blink, blinkLeft, 3, blinkLeft, 2)

// The stabilised words of each group, in the order in which FaceResult and
// PeResult hold them (the two agree within every group; the face record
// orders them its own way): X(flag, field). A group's words follow each
// other there, so each group is one run, found from this list. The property
// module returns the first six groups, the recognition module the last.
#define QOR_PROPERTY_RESULT_FIELDS(X)                                                   \
  X(direction, dirStatus) X(direction, dirConfidence) X(direction, dirLR)               \
  X(direction, dirUD) X(direction, dirRoll)                                             \
  X(age, ageStatus) X(age, ageConfidence) X(age, age)                                   \
  X(gender, genderStatus) X(gender, genderConfidence) X(gender, gender)                 \
  X(gaze, gazeStatus) X(gaze, gazeConfidence) X(gaze, gazeUD) X(gaze, gazeLR)           \
  X(blink, blinkStatus) X(blink, blinkLeft) X(blink, blinkRight)                        \
  X(expression, expressionStatus) X(expression, expressionConfidence)                   \
  X(expression, expression)
#define QOR_RECOGNITION_RESULT_FIELDS(X)                                                \
  X(recognition, recognitionStatus) X(recognition, recognitionScore)                    \
  X(recognition, userId)

namespace qor {

// A flag is on only when it holds exactly 1; 2 or -1 count as off.
inline bool FlagOn(int32_t flag) { return flag == 1; }

// The tracker's hidden marks of a tracked list (at most 64 places): place i
// is left out of the reported results when bit i is set, and the places
// shown are packed to the front.
inline bool IsHidden(uint64_t hidden, int32_t place) { return ((hidden >> place) & 1u) != 0; }

// True when any per-face property (including recognition) is selected.
inline bool AnyFaceProperty(const ExecuteFlags* flags) {
#define QOR_FLAG_ON(flag, faceFirst, faceWords, peFirst, peWords) FlagOn(flags->flag) ||
  return QOR_PROPERTY_GROUPS(QOR_FLAG_ON) false;
#undef QOR_FLAG_ON
}

// The seven property groups of ExecuteFlags, read once: a conversion that writes
// records word by word would otherwise read the flags again after each store,
// since both are int32.
struct FaceGroups {
#define QOR_GROUP_BOOL(flag, faceFirst, faceWords, peFirst, peWords) bool flag;
  QOR_PROPERTY_GROUPS(QOR_GROUP_BOOL)
#undef QOR_GROUP_BOOL
};

inline FaceGroups GroupsOf(const ExecuteFlags* flags) {
  FaceGroups g;
#define QOR_GROUP_READ(flag, faceFirst, faceWords, peFirst, peWords) g.flag = FlagOn(flags->flag);
  QOR_PROPERTY_GROUPS(QOR_GROUP_READ)
#undef QOR_GROUP_READ
  return g;
}

// The same as bits of one word, one per group in the order of the list, for
// a loop that tests them for every record: in one register rather than
// reloaded truth values.
#define QOR_GROUP_INDEX(flag, faceFirst, faceWords, peFirst, peWords) kGroupIndex_##flag,
enum GroupIndex : uint32_t { QOR_PROPERTY_GROUPS(QOR_GROUP_INDEX) };
#undef QOR_GROUP_INDEX

inline uint32_t GroupBitsOf(const FaceGroups& g) {
  uint32_t bits = 0;
#define QOR_GROUP_SET(flag, faceFirst, faceWords, peFirst, peWords) \
  if (g.flag) bits |= 1u << kGroupIndex_##flag;
  QOR_PROPERTY_GROUPS(QOR_GROUP_SET)
#undef QOR_GROUP_SET
  return bits;
}

// The bit of group `flag` (a group list name) in GroupBitsOf's word.
#define QOR_GROUP_BIT(flag) (1u << ::qor::kGroupIndex_##flag)

// Whole groups of words of a record, at a byte offset into it: copied from
// a record of the same or another type, with the words' alignment stated,
// so that the compiler moves a few words inline with multiple loads and
// stores instead of calling memcpy; or every word set to -1 (of one record,
// or of a run of records from its start).
template <typename Dst, typename Src>
inline void CopyAlignedWords(Dst* dst, size_t dstOffset, const Src* src, size_t srcOffset,
                             size_t bytes) {
  unsigned char* to = static_cast<unsigned char*>(static_cast<void*>(dst)) + dstOffset;
  const unsigned char* from =
      static_cast<const unsigned char*>(static_cast<const void*>(src)) + srcOffset;
  memcpy(__builtin_assume_aligned(to, alignof(int32_t)),
         __builtin_assume_aligned(from, alignof(int32_t)), bytes);
}
template <typename Record>
void ClearWords(Record* dst, size_t offset, int32_t words) {
  // All bits set is -1 in every int32_t word.
  static_assert(QOR_NONE == -1, "every byte of -1 is 0xFF");
  memset(static_cast<unsigned char*>(static_cast<void*>(dst)) + offset, 0xFF,
         sizeof(int32_t) * static_cast<size_t>(words));
}

// lo <= v <= hi, bounds included, for lo <= hi (every range of the library
// and every window the setters accept), in one unsigned comparison: below
// lo, v - lo wraps to a value above hi - lo.
inline bool InRange(int32_t v, int32_t lo, int32_t hi) {
  return static_cast<uint32_t>(v) - static_cast<uint32_t>(lo) <=
         static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
}

// The value rules of the checks, one per rule, for any record that holds the
// fields under these names (the frame's entries and the module entries made
// from them). Each is true when the record fails it, so that every test of a
// valid record is a branch not taken; each is a pure truth value, so the
// checks may judge a record's fields in any order.

inline bool Outside(int32_t v, int32_t lo, int32_t hi) { return !InRange(v, lo, hi); }

// A property value or confidence that may hold no value is compared with the
// marker only where its range fails. The empty asm statement keeps that
// comparison on a branch of its own: without it the compiler folds it into
// the range test as a conditional compare (an IT block on Thumb-2), which
// costs every real value two more instructions to spare the marker one.
inline bool OutsideNorNoValue(int32_t v, int32_t lo, int32_t hi) {
  if (InRange(v, lo, hi)) return false;
  __asm__("");
  return v != QOR_NO_VALUE;
}

// A direction angle of a module record: its range, or no angle (-128 is an
// angle like any other here).
inline bool OutsideNorNoAngle(int32_t v) {
  return Outside(v, QOR_ANGLE_MIN, QOR_ANGLE_MAX) && v != QOR_NO_ANGLE;
}

// x and y share a range 0 to 2^k - 1: a negative word has its sign bit set,
// a word above the range a bit at k or higher, so their OR lies in the
// range exactly when both words do, and one comparison judges the pair.
static_assert(QOR_POS_MIN == 0 && ((QOR_POS_MAX + 1) & QOR_POS_MAX) == 0,
              "the position range is 0 to a power of two less one");

// One detected object: position, size and confidence, none of them optional.
template <typename Record>
bool BadDetection(const Record& r) {
  return Outside(r.x | r.y, QOR_POS_MIN, QOR_POS_MAX) ||
         Outside(r.size, QOR_SIZE_MIN, QOR_SIZE_MAX) ||
         Outside(r.confidence, QOR_CONF_MIN, QOR_CONF_MAX);
}

// The direction of a property or recognition entry, which a face kept while
// undetected carries cleared: each angle or no angle, the confidence or no
// value.
template <typename Record>
bool BadEntryDirection(const Record& r) {
  return OutsideNorNoAngle(r.dirLR) || OutsideNorNoAngle(r.dirUD) ||
         OutsideNorNoAngle(r.dirRoll) ||
         OutsideNorNoValue(r.dirConfidence, QOR_CONF_MIN, QOR_CONF_MAX);
}

// One tag type per property group, named after its flag, so that what
// belongs to a group is found from the group list.
namespace group {
#define QOR_GROUP_TAG(flag, faceFirst, faceWords, peFirst, peWords) \
  struct flag {};
QOR_PROPERTY_GROUPS(QOR_GROUP_TAG)
#undef QOR_GROUP_TAG
}  // namespace group

// Each group's own values.
template <typename Record>
bool BadGroupValues(const Record& r, group::age) {
  return OutsideNorNoValue(r.age, QOR_AGE_MIN, QOR_AGE_MAX) ||
         OutsideNorNoValue(r.ageConfidence, QOR_CONF_MIN, QOR_CONF_MAX);
}

template <typename Record>
bool BadGroupValues(const Record& r, group::gender) {
  return OutsideNorNoValue(r.gender, QOR_GENDER_MIN, QOR_GENDER_MAX) ||
         OutsideNorNoValue(r.genderConfidence, QOR_CONF_MIN, QOR_CONF_MAX);
}

template <typename Record>
bool BadGroupValues(const Record& r, group::gaze) {
  return OutsideNorNoValue(r.gazeLR, QOR_GAZE_MIN, QOR_GAZE_MAX) ||
         OutsideNorNoValue(r.gazeUD, QOR_GAZE_MIN, QOR_GAZE_MAX);
}

template <typename Record>
bool BadGroupValues(const Record& r, group::blink) {
  return OutsideNorNoValue(r.blinkLeft, QOR_BLINK_MIN, QOR_BLINK_MAX) ||
         OutsideNorNoValue(r.blinkRight, QOR_BLINK_MIN, QOR_BLINK_MAX);
}

// The degree first, then the five scores.
template <typename Record>
bool BadGroupValues(const Record& r, group::expression) {
  if (OutsideNorNoValue(r.expressionDegree, QOR_EXPRESSION_DEGREE_MIN,
                        QOR_EXPRESSION_DEGREE_MAX)) {
    return true;
  }
  // Unrolled: the loop's own count and branch would cost as much as a test.
#pragma GCC unroll 5
  for (int32_t k = 0; k < QOR_EXPRESSIONS; ++k) {
    if (OutsideNorNoValue(r.expressionScore[k], QOR_EXPRESSION_SCORE_MIN,
                          QOR_EXPRESSION_SCORE_MAX)) {
      return true;
    }
  }
  return false;
}

// userId: 0 to 499 or -1 (one range, -1 to 499), or -127 and -128 (a
// second range, -128 to -127); recognitionScore: 0 to 1000, or the same two.
// -1 is a user like any other for the vote; -127 and -128 never vote.
static_assert(QOR_NONE + 1 == QOR_USER_ID_MIN && QOR_NO_VALUE + 1 == QOR_NOT_RECOGNISED,
              "the accepted users and markers form two ranges");

template <typename Record>
bool BadRecognition(const Record& r) {
  return (Outside(r.userId, QOR_NONE, QOR_USER_ID_MAX) &&
          Outside(r.userId, QOR_NO_VALUE, QOR_NOT_RECOGNISED)) ||
         (Outside(r.recognitionScore, QOR_CONF_MIN, QOR_CONF_MAX) &&
          Outside(r.recognitionScore, QOR_NO_VALUE, QOR_NOT_RECOGNISED));
}
template <typename Record>
bool BadGroupValues(const Record& r, group::recognition) {
  return BadRecognition(r);
}

// The direction group's words are the direction itself, which every group
// brings in and each check judges by its own direction rule.
template <typename Record>
bool BadGroupValues(const Record&, group::direction) {
  return false;
}

// The own values of every group whose flag is on, in the order of the list.
// Inlined into the property check's per-entry loop, where the call alone
// would cost more than the tests of a group whose flag is off.
template <typename Record>
[[gnu::always_inline]] inline bool BadEnabledGroups(const Record& r, const FaceGroups& g) {
#define QOR_GROUP_BAD(flag, faceFirst, faceWords, peFirst, peWords) \
  (g.flag && BadGroupValues(r, group::flag())) ||
  return QOR_PROPERTY_GROUPS(QOR_GROUP_BAD) false;
#undef QOR_GROUP_BAD
}

// Sums of at most QOR_HISTORY_FRAMES samples, each of magnitude below 2^21
// (every field of the library is far smaller), stay below this magnitude.
constexpr int32_t kMeanSumLimit = int32_t{1} << 26;

// ceil(2^31 / n) for the sample counts n = 1 .. QOR_HISTORY_FRAMES; no
// samples divide by 1.
constexpr uint32_t MeanReciprocal(int32_t n) {
  return n <= 1 ? uint32_t{1} << 31
                : static_cast<uint32_t>(((uint64_t{1} << 31) + static_cast<uint64_t>(n) - 1) /
                                        static_cast<uint64_t>(n));
}
static_assert(QOR_HISTORY_FRAMES == 20, "one reciprocal per sample count");
constexpr uint32_t kMeanReciprocal[QOR_HISTORY_FRAMES + 1] = {
    MeanReciprocal(0),  MeanReciprocal(1),  MeanReciprocal(2),  MeanReciprocal(3),
    MeanReciprocal(4),  MeanReciprocal(5),  MeanReciprocal(6),  MeanReciprocal(7),
    MeanReciprocal(8),  MeanReciprocal(9),  MeanReciprocal(10), MeanReciprocal(11),
    MeanReciprocal(12), MeanReciprocal(13), MeanReciprocal(14), MeanReciprocal(15),
    MeanReciprocal(16), MeanReciprocal(17), MeanReciprocal(18), MeanReciprocal(19),
    MeanReciprocal(20)};

// sum / max(n, 1), truncated toward zero, for 0 <= n <= QOR_HISTORY_FRAMES and
// |sum| < kMeanSumLimit, by a multiply and a shift: for a target without a
// divide instruction, where the library call costs about 40 instructions.
// Exact: with M = ceil(2^31 / n) = (2^31 + e) / n, 0 <= e < n <= 20, and
// a = |sum| = q n + r (0 <= r < n), a M / 2^31 = q + r / n + a e / (n 2^31)
// lies in [q, q + 1) because a e < 2^26 x 20 < 2^31; so the shift gives q,
// and the sign is put back on the truncated magnitude, as `/` does.
inline int32_t ReciprocalMean(int32_t sum, int32_t n) {
  const uint32_t a = sum < 0 ? 0u - static_cast<uint32_t>(sum) : static_cast<uint32_t>(sum);
  const uint32_t q = static_cast<uint32_t>((static_cast<uint64_t>(a) * kMeanReciprocal[n]) >> 31);
  return sum < 0 ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

// The mean of n samples (none count as one), truncated toward zero: the
// reciprocal on 32-bit ARM without a divide instruction, `/` where the
// target divides in one instruction. The two agree on every input of the
// library (tests/core/sample_mean_test.cpp).
inline int32_t SampleMean(int32_t sum, int32_t n) {
  // The reciprocal's table and exactness bound, checked on every host.
  QOR_ASSERT(n >= 0 && n <= QOR_HISTORY_FRAMES && sum > -kMeanSumLimit && sum < kMeanSumLimit);
#if defined(__arm__) && !defined(__ARM_FEATURE_IDIV)
  return ReciprocalMean(sum, n);
#else
  return sum / (n > 0 ? n : 1);
#endif
}

// The settings that decide which entries of the property and recognition
// histories count: the least direction confidence and the direction window,
// bounds included, in the order of the setters' arguments.
struct DirWindow {
  int32_t threshold;
  int32_t udMin;
  int32_t udMax;
  int32_t lrMin;
  int32_t lrMax;
};
static_assert(sizeof(DirWindow) == 5 * sizeof(int32_t), "DirWindow is 5 int32");

inline bool SameWindow(const DirWindow& a, const DirWindow& b) {
  return a.threshold == b.threshold && a.udMin == b.udMin && a.udMax == b.udMax &&
         a.lrMin == b.lrMin && a.lrMax == b.lrMax;
}

// The window of a module handle, taken field by field by name.
template <typename Handle>
DirWindow WindowOf(const Handle* h) {
  return DirWindow{h->dirThreshold, h->dirUDMin, h->dirUDMax, h->dirLRMin, h->dirLRMax};
}

// The direction window and threshold settings of the property and
// recognition modules, whose handles hold the same fields and accept the same
// values: each bound -90 to 90, a maximum not below its minimum, the four
// stored or none; a threshold 0 to 1000. Null handle first, then the values
// (or the output pointers, before anything is written).
constexpr int32_t kDirWindowMin = -90;
constexpr int32_t kDirWindowMax = 90;

template <typename Handle>
int32_t SetDirWindow(Handle* h, int32_t udMin, int32_t udMax, int32_t lrMin, int32_t lrMax) {
  if (h == nullptr) return QOR_ERR_HANDLE;
  if (!InRange(udMin, kDirWindowMin, kDirWindowMax) ||
      !InRange(udMax, kDirWindowMin, kDirWindowMax) || udMax < udMin ||
      !InRange(lrMin, kDirWindowMin, kDirWindowMax) ||
      !InRange(lrMax, kDirWindowMin, kDirWindowMax) || lrMax < lrMin) {
    return QOR_ERR_VALUE;
  }
  h->dirUDMin = udMin;
  h->dirUDMax = udMax;
  h->dirLRMin = lrMin;
  h->dirLRMax = lrMax;
  return QOR_OK;
}

template <typename Handle>
int32_t GetDirWindow(const Handle* h, int32_t* udMin, int32_t* udMax, int32_t* lrMin,
                     int32_t* lrMax) {
  if (h == nullptr) return QOR_ERR_HANDLE;
  if (udMin == nullptr || udMax == nullptr || lrMin == nullptr || lrMax == nullptr) {
    return QOR_ERR_VALUE;
  }
  *udMin = h->dirUDMin;
  *udMax = h->dirUDMax;
  *lrMin = h->dirLRMin;
  *lrMax = h->dirLRMax;
  return QOR_OK;
}

template <typename Handle>
int32_t SetDirThreshold(Handle* h, int32_t threshold) {
  if (h == nullptr) return QOR_ERR_HANDLE;
  if (!InRange(threshold, QOR_CONF_MIN, QOR_CONF_MAX)) return QOR_ERR_VALUE;
  h->dirThreshold = threshold;
  return QOR_OK;
}

template <typename Handle>
int32_t GetDirThreshold(const Handle* h, int32_t* threshold) {
  if (h == nullptr) return QOR_ERR_HANDLE;
  if (threshold == nullptr) return QOR_ERR_VALUE;
  *threshold = h->dirThreshold;
  return QOR_OK;
}

// Walks a workspace block region by region in a fixed order. Without a block
// it only measures, so a module's size computation and its carving are one
// walk and cannot disagree. Every region starts at the alignment of what it
// holds, so headers with pointers stay aligned after an odd number of int32
// on 32- and 64-bit hosts alike; malloc aligns the block for anything.
class WorkspaceCarver {
 public:
  explicit WorkspaceCarver(void* block) : block_(static_cast<unsigned char*>(block)), used_(0) {}

  // Carves the next `count` objects of T: their address, or null while
  // measuring.
  template <typename T>
  T* Carve(int32_t count) {
    const size_t align = alignof(T);
    used_ = (used_ + align - 1) / align * align;
    T* at = nullptr;
    if (block_ != nullptr) at = static_cast<T*>(static_cast<void*>(block_ + used_));
    used_ += sizeof(T) * static_cast<size_t>(count);
    return at;
  }
  bool Carving() const { return block_ != nullptr; }
  size_t Used() const { return used_; }

 private:
  unsigned char* block_;
  size_t used_;
};

}  // namespace qor

#endif  // QOR_CORE_QOR_COMMON_H

/*
 * qor.hpp - libqor for C++17 hosts: a thin, header-only layer over the C API
 * of qor.h.
 *
 * Everything here is inline and calls the QOR_ functions, so the library
 * itself stays C (no C++ runtime, no new symbol). Nothing throws, allocates or
 * needs RTTI: the header builds with -fno-exceptions -fno-rtti. Failures come
 * back as a qor::Status, which names the library's code and must not be
 * ignored ([[nodiscard]]).
 *
 *     static qor::Stabiliser st{qor::Flags{}.faceTracking().age()};
 *     static FrameResult frame;
 *     if (!st.created()) return 1;                 // out of memory
 *     QOR_ClearFrameResult(&frame);                // ... then fill the frame
 *     if (!st.setFrame(frame) || !st.execute()) return 1;
 *     for (const FaceResult& face : st.faces()) use(face);
 *
 * A Stabiliser owns one QorHandle (the library's allocations, made when it is
 * constructed) and holds the results of its last execute() in arrays of its
 * own: sizeof(qor::Stabiliser) is 5,052 bytes on 32-bit ARM (5,056 on x86-64),
 * too big for a small thread stack - make it static or a member. It moves (the
 * handle and the results go to the new object) but does not copy. Calls on
 * one Stabiliser must be serialised, as calls on one handle.
 */
#ifndef QOR_HPP
#define QOR_HPP

#include "qor.h"

namespace qor {

// ---- codes, statuses and special values -----------------------------------

// The return codes of every call that takes a handle.
enum class Code : int32_t {
  kOk = QOR_OK,
  kErrValue = QOR_ERR_VALUE,
  kErrHandle = QOR_ERR_HANDLE,
  kErrCapacity = QOR_ERR_CAPACITY,
};

constexpr const char* name(Code code) noexcept {
  switch (code) {
    case Code::kOk: return "QOR_OK";
    case Code::kErrValue: return "QOR_ERR_VALUE";
    case Code::kErrHandle: return "QOR_ERR_HANDLE";
    case Code::kErrCapacity: return "QOR_ERR_CAPACITY";
  }
  return "unknown code";
}

// The outcome of one call: its code, true only for QOR_OK.
class [[nodiscard]] Status {
 public:
  constexpr explicit Status(int32_t raw) noexcept : raw_(raw) {}
  constexpr bool ok() const noexcept { return raw_ == QOR_OK; }
  constexpr explicit operator bool() const noexcept { return ok(); }
  constexpr Code code() const noexcept { return static_cast<Code>(raw_); }
  constexpr int32_t raw() const noexcept { return raw_; }
  // "QOR_OK", "QOR_ERR_VALUE", ...
  constexpr const char* name() const noexcept { return qor::name(code()); }

 private:
  int32_t raw_;
};

// What a getter read, with the status of the read; `value` holds 0 (every
// word 0) when the status is a failure.
template <typename T>
struct [[nodiscard]] Got {
  T value;
  Status status;
};

// The status of a stabilised property or recognition result (the words
// ageStatus, genderStatus, ... recognitionStatus of FaceResult).
enum class Stability : int32_t {
  kNone = QOR_STATUS_NONE,
  kCollecting = QOR_STATUS_COLLECTING,
  kSettled = QOR_STATUS_SETTLED,
  kHeld = QOR_STATUS_HELD,
};

constexpr Stability stability(int32_t statusWord) noexcept {
  return static_cast<Stability>(statusWord);
}

constexpr const char* name(Stability stability) noexcept {
  switch (stability) {
    case Stability::kNone: return "QOR_STATUS_NONE";
    case Stability::kCollecting: return "QOR_STATUS_COLLECTING";
    case Stability::kSettled: return "QOR_STATUS_SETTLED";
    case Stability::kHeld: return "QOR_STATUS_HELD";
  }
  return "unknown status";
}

// Special field values and capacities, typed as the record words.
inline constexpr int32_t kNoValue = QOR_NO_VALUE;
inline constexpr int32_t kNotRecognised = QOR_NOT_RECOGNISED;
inline constexpr int32_t kNone = QOR_NONE;
inline constexpr int32_t kNoAngle = QOR_NO_ANGLE;
inline constexpr int32_t kMaxFaces = QOR_MAX_FACES;
inline constexpr int32_t kMaxBodies = QOR_MAX_BODIES;
inline constexpr int32_t kHistoryFrames = QOR_HISTORY_FRAMES;

// ---- values of the settings -----------------------------------------------

struct Version {
  int32_t major;
  int32_t minor;
};

// Tracking steadiness and match limit.
struct PositionSize {
  int32_t positionPercent;
  int32_t sizePercent;
};

// The direction window of the property and recognition samples.
struct AngleWindow {
  int32_t udMin;
  int32_t udMax;
  int32_t lrMin;
  int32_t lrMax;
};

// ---- flags -----------------------------------------------------------------

// ExecuteFlags built by name: Flags{}.faceTracking().age(). All off to begin
// with; each setter turns its flag on (or off with `false`).
class Flags {
 public:
  constexpr Flags() noexcept = default;
  // Every flag the library reads (the two reserved ones stay off).
  static constexpr Flags all() noexcept {
    Flags f;
    f.bodyTracking().faceTracking().gender().age().recognition();
    f.expression().gaze().direction().blink();
    return f;
  }

  constexpr Flags& bodyTracking(bool on = true) noexcept { return set(raw_.bodyTracking, on); }
  constexpr Flags& faceTracking(bool on = true) noexcept { return set(raw_.faceTracking, on); }
  constexpr Flags& gender(bool on = true) noexcept { return set(raw_.gender, on); }
  constexpr Flags& age(bool on = true) noexcept { return set(raw_.age, on); }
  constexpr Flags& recognition(bool on = true) noexcept { return set(raw_.recognition, on); }
  constexpr Flags& expression(bool on = true) noexcept { return set(raw_.expression, on); }
  constexpr Flags& gaze(bool on = true) noexcept { return set(raw_.gaze, on); }
  constexpr Flags& direction(bool on = true) noexcept { return set(raw_.direction, on); }
  constexpr Flags& blink(bool on = true) noexcept { return set(raw_.blink, on); }

  constexpr const ExecuteFlags& raw() const noexcept { return raw_; }

 private:
  constexpr Flags& set(int32_t& flag, bool on) noexcept {
    flag = on ? 1 : 0;
    return *this;
  }

  ExecuteFlags raw_{};
};

// ---- free functions ----------------------------------------------------------

inline Got<Version> version() noexcept {
  Version v{};
  const Status status(QOR_GetVersion(&v.major, &v.minor));
  return {v, status};
}

// QOR_IsValidValue: whether the frame passes the checks that the flags make
// relevant (a Stabiliser checks against its working flags, which add
// direction and faceTracking to any face property).
inline bool isValidValue(const FrameResult& frame, const Flags& flags) noexcept {
  return QOR_IsValidValue(&frame, &flags.raw()) == 1;
}

// ---- results -----------------------------------------------------------------

// The first size() entries of an array the view does not own; range-for
// walks them.
template <typename T>
class View {
 public:
  constexpr View(const T* data, int32_t count) noexcept : data_(data), count_(count) {}
  constexpr const T* begin() const noexcept { return data_; }
  constexpr const T* end() const noexcept { return data_ + count_; }
  constexpr int32_t size() const noexcept { return count_; }
  constexpr bool empty() const noexcept { return count_ == 0; }
  constexpr const T& operator[](int32_t i) const noexcept { return data_[i]; }

 private:
  const T* data_;
  int32_t count_;
};

// ---- the stabiliser ----------------------------------------------------------

class Stabiliser {
 public:
  // Creates the handle; created() tells whether that worked (it fails only
  // when memory runs out). Every call on a Stabiliser that was not created,
  // or was moved from, returns Code::kErrHandle.
  explicit Stabiliser(const Flags& flags) noexcept : handle_(QOR_CreateHandle(&flags.raw())) {}
  ~Stabiliser() { QOR_DeleteHandle(handle_); }

  Stabiliser(Stabiliser&& other) noexcept { take(other); }
  Stabiliser& operator=(Stabiliser&& other) noexcept {
    if (this != &other) {
      QOR_DeleteHandle(handle_);
      take(other);
    }
    return *this;
  }
  Stabiliser(const Stabiliser&) = delete;
  Stabiliser& operator=(const Stabiliser&) = delete;

  bool created() const noexcept { return handle_ != nullptr; }
  // For C calls this header does not wrap; the Stabiliser keeps ownership.
  QorHandle handle() const noexcept { return handle_; }

  // QOR_SetFrameResult: checks the frame and copies it for the next execute().
  Status setFrame(const FrameResult& frame) noexcept {
    return Status(QOR_SetFrameResult(handle_, &frame));
  }

  // QOR_Execute, then QOR_GetFaces and QOR_GetBodies into the Stabiliser's
  // arrays. After a failure faces() and bodies() are empty.
  Status execute() noexcept {
    Status status(QOR_Execute(handle_));
    if (status) status = Status(QOR_GetFaces(handle_, &faceCount_, faces_));
    if (status) status = Status(QOR_GetBodies(handle_, &bodyCount_, bodies_));
    if (!status) faceCount_ = bodyCount_ = 0;
    return status;
  }

  // The tracked faces and bodies of the last execute(). A view stays valid
  // until the next execute(), clear(), move or destruction.
  View<FaceResult> faces() const noexcept { return {faces_, faceCount_}; }
  View<BodyResult> bodies() const noexcept { return {bodies_, bodyCount_}; }

  // QOR_ClearFrameResults: forgets every tracked object and all history
  // (settings and the last accepted frame stay); the views become empty.
  Status clear() noexcept {
    const Status status(QOR_ClearFrameResults(handle_));
    if (status) faceCount_ = bodyCount_ = 0;
    return status;
  }

  // Settings: the C function's name without QOR_, with its bounds and
  // defaults (qor_api.h). A setting of one word takes and gives an int32_t,
  // one of several words the struct of those words, in the C order. Each
  // setting is one line for the setter and one for the getter.
  Status setTrRetryCount(int32_t count) noexcept { return set(QOR_SetTrRetryCount, count); }
  Got<int32_t> getTrRetryCount() const noexcept { return get(QOR_GetTrRetryCount); }
  Status setTrSteadinessParam(PositionSize p) noexcept { return set(QOR_SetTrSteadinessParam, p); }
  Got<PositionSize> getTrSteadinessParam() const noexcept { return get(QOR_GetTrSteadinessParam); }
  Status setTrMatchLimit(PositionSize p) noexcept { return set(QOR_SetTrMatchLimit, p); }
  Got<PositionSize> getTrMatchLimit() const noexcept { return get(QOR_GetTrMatchLimit); }
  Status setTrLostShowCount(int32_t frames) noexcept { return set(QOR_SetTrLostShowCount, frames); }
  Got<int32_t> getTrLostShowCount() const noexcept { return get(QOR_GetTrLostShowCount); }
  Status setTrNewBeforeLost(int32_t on) noexcept { return set(QOR_SetTrNewBeforeLost, on); }
  Got<int32_t> getTrNewBeforeLost() const noexcept { return get(QOR_GetTrNewBeforeLost); }
  Status setPeThresholdUse(int32_t threshold) noexcept { return set(QOR_SetPeThresholdUse, threshold); }
  Got<int32_t> getPeThresholdUse() const noexcept { return get(QOR_GetPeThresholdUse); }
  Status setPeAngleUse(AngleWindow w) noexcept { return set(QOR_SetPeAngleUse, w); }
  Got<AngleWindow> getPeAngleUse() const noexcept { return get(QOR_GetPeAngleUse); }
  Status setPeCompleteFrameCount(int32_t count) noexcept { return set(QOR_SetPeCompleteFrameCount, count); }
  Got<int32_t> getPeCompleteFrameCount() const noexcept { return get(QOR_GetPeCompleteFrameCount); }
  Status setFrThresholdUse(int32_t threshold) noexcept { return set(QOR_SetFrThresholdUse, threshold); }
  Got<int32_t> getFrThresholdUse() const noexcept { return get(QOR_GetFrThresholdUse); }
  Status setFrAngleUse(AngleWindow w) noexcept { return set(QOR_SetFrAngleUse, w); }
  Got<AngleWindow> getFrAngleUse() const noexcept { return get(QOR_GetFrAngleUse); }
  Status setFrCompleteFrameCount(int32_t count) noexcept { return set(QOR_SetFrCompleteFrameCount, count); }
  Got<int32_t> getFrCompleteFrameCount() const noexcept { return get(QOR_GetFrCompleteFrameCount); }
  Status setFrMinRatio(int32_t percent) noexcept { return set(QOR_SetFrMinRatio, percent); }
  Got<int32_t> getFrMinRatio() const noexcept { return get(QOR_GetFrMinRatio); }

 private:
  // The three shapes of the C settings: one word, a position and size pair,
  // an angle window. The function's type picks the overload.
  using Set1 = int32_t (*)(QorHandle, int32_t);
  using Get1 = int32_t (*)(QorHandle, int32_t*);
  using Set2 = int32_t (*)(QorHandle, int32_t, int32_t);
  using Get2 = int32_t (*)(QorHandle, int32_t*, int32_t*);
  using Set4 = int32_t (*)(QorHandle, int32_t, int32_t, int32_t, int32_t);
  using Get4 = int32_t (*)(QorHandle, int32_t*, int32_t*, int32_t*, int32_t*);

  Status set(Set1 setter, int32_t v) noexcept { return Status(setter(handle_, v)); }
  Status set(Set2 setter, PositionSize v) noexcept {
    return Status(setter(handle_, v.positionPercent, v.sizePercent));
  }
  Status set(Set4 setter, AngleWindow v) noexcept {
    return Status(setter(handle_, v.udMin, v.udMax, v.lrMin, v.lrMax));
  }
  Got<int32_t> get(Get1 getter) const noexcept {
    int32_t v = 0;
    const Status status(getter(handle_, &v));
    return {v, status};
  }
  Got<PositionSize> get(Get2 getter) const noexcept {
    PositionSize v{};
    const Status status(getter(handle_, &v.positionPercent, &v.sizePercent));
    return {v, status};
  }
  Got<AngleWindow> get(Get4 getter) const noexcept {
    AngleWindow v{};
    const Status status(getter(handle_, &v.udMin, &v.udMax, &v.lrMin, &v.lrMax));
    return {v, status};
  }

  // Moves other's handle and results here and leaves other empty, without
  // a handle.
  void take(Stabiliser& other) noexcept {
    handle_ = other.handle_;
    faceCount_ = other.faceCount_;
    bodyCount_ = other.bodyCount_;
    for (int32_t i = 0; i < kMaxFaces; ++i) faces_[i] = other.faces_[i];
    for (int32_t i = 0; i < kMaxBodies; ++i) bodies_[i] = other.bodies_[i];
    other.handle_ = nullptr;
    other.faceCount_ = other.bodyCount_ = 0;
  }

  QorHandle handle_ = nullptr;
  int32_t faceCount_ = 0;
  int32_t bodyCount_ = 0;
  FaceResult faces_[QOR_MAX_FACES]{};
  BodyResult bodies_[QOR_MAX_BODIES]{};
};

// The size the header's comment gives: the two result arrays, the two counts
// and the handle.
static_assert(sizeof(Stabiliser) == (sizeof(QorHandle) == 4 ? 5052 : 5056),
              "the size of qor::Stabiliser differs from the one stated above");

}  // namespace qor

#endif /* QOR_HPP */

/*
 * Runs a recording through the library frame by frame and passes the outcomes on as JSON lines,
 * sink calls and MOT text. ReplayAll calls Replayer::Step on its own thread, in frame order,
 * filling a ring of reusable blocks. Each full block is formatted as JSON on one thread, while
 * another runs Ordered, which first waits for the block before it, so sinks and output file see
 * the frames in order. A block is filled again only after its Ordered stage has ended, and a
 * failure there travels down the chain to the caller.
 */
#include "replay.hpp"

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <stdexcept>

#include "boxes.hpp"
#include "input_text.hpp"
#include "output.hpp"
#include "threads.hpp"

namespace qor_replay {

Replayer::Replayer(const Settings& settings) : handle_(QOR_CreateHandle(&settings.flags)) {
  if (handle_ == nullptr) throw std::runtime_error("cannot create a library handle");
  if (ApplySettings(handle_, settings) >= 0) {
    // The destructor does not run when a constructor throws, so the handle has to be released
    // here.
    QOR_DeleteHandle(handle_);
    throw std::runtime_error(CheckSettings(settings));
  }
}

Replayer::~Replayer() { QOR_DeleteHandle(handle_); }

void Replayer::Step(const Recording& rec, size_t frame, FrameOutcome* out) {
  rec.Fill(frame, &frame_);
  // The clock starts after Fill, so costNs covers the four library calls and not the copying out
  // of the recording.
  const auto start = std::chrono::steady_clock::now();
  out->set = QOR_SetFrameResult(handle_, &frame_);
  out->execute = QOR_Execute(handle_);
  QOR_GetFaces(handle_, &out->faceCount, out->faces);
  QOR_GetBodies(handle_, &out->bodyCount, out->bodies);
  const auto stop = std::chrono::steady_clock::now();
  out->costNs = std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count();
  // A refused frame leaves lastAccepted_ alone: if frame 5 is accepted and 6 is not, the outcome
  // of 6 has used = 5. This needs Step to be called in frame order.
  if (out->set == QOR_OK) lastAccepted_ = frame;
  out->used = lastAccepted_;
}

namespace {

// Keys with their separators, so a result line is a run of appends.
struct Field {
  const char* key;  // ",\"name\":"
  int32_t FaceResult::*member;
};

// Makes key and member from one name, so they cannot differ: QOR_FIELD(age) gives ,"age": and
// &FaceResult::age. The leading comma is right because detectIndex always comes first in the
// object.
#define QOR_FIELD(name) {",\"" #name "\":", &FaceResult::name}
const Field kTracked[] = {QOR_FIELD(trackingId), QOR_FIELD(x), QOR_FIELD(y), QOR_FIELD(size),
                          QOR_FIELD(confidence)};
const Field kDirection[] = {QOR_FIELD(dirStatus), QOR_FIELD(dirConfidence), QOR_FIELD(dirLR),
                            QOR_FIELD(dirUD), QOR_FIELD(dirRoll)};
const Field kAge[] = {QOR_FIELD(ageStatus), QOR_FIELD(ageConfidence), QOR_FIELD(age)};
const Field kGender[] = {QOR_FIELD(genderStatus), QOR_FIELD(genderConfidence), QOR_FIELD(gender)};
const Field kGaze[] = {QOR_FIELD(gazeStatus), QOR_FIELD(gazeConfidence), QOR_FIELD(gazeUD),
                       QOR_FIELD(gazeLR)};
const Field kBlink[] = {QOR_FIELD(blinkStatus), QOR_FIELD(blinkLeft), QOR_FIELD(blinkRight)};
const Field kExpression[] = {QOR_FIELD(expressionStatus), QOR_FIELD(expressionConfidence),
                             QOR_FIELD(expression)};
const Field kRecognition[] = {QOR_FIELD(recognitionStatus), QOR_FIELD(recognitionScore),
                              QOR_FIELD(userId)};
#undef QOR_FIELD

struct Group {
  int32_t ExecuteFlags::*flag;
  const Field* fields;
  size_t count;
};
#define QOR_GROUP(flag, table) {&ExecuteFlags::flag, table, sizeof(table) / sizeof(table[0])}
// In FaceResult order.
const Group kGroups[] = {QOR_GROUP(direction, kDirection), QOR_GROUP(age, kAge),
                         QOR_GROUP(gender, kGender),       QOR_GROUP(gaze, kGaze),
                         QOR_GROUP(blink, kBlink),         QOR_GROUP(expression, kExpression),
                         QOR_GROUP(recognition, kRecognition)};
#undef QOR_GROUP

void AppendFields(const FaceResult& f, const Field* fields, size_t count, std::string* out) {
  for (size_t i = 0; i < count; ++i) {
    out->append(fields[i].key);
    AppendInt(out, f.*fields[i].member);
  }
}

}  // namespace

void AppendResultLine(size_t frame, const FrameOutcome& o, const ExecuteFlags& flags,
                      std::string* out) {
  out->append("{\"frame\":");
  AppendInt(out, static_cast<int64_t>(frame));
  out->append(",\"set\":");
  AppendInt(out, o.set);
  out->append(",\"execute\":");
  AppendInt(out, o.execute);
  out->append(",\"faces\":[");
  for (int32_t i = 0; i < o.faceCount; ++i) {
    const FaceResult& f = o.faces[i];
    out->append(i == 0 ? "{\"detectIndex\":" : ",{\"detectIndex\":");
    AppendInt(out, f.detectIndex);
    AppendFields(f, kTracked, sizeof(kTracked) / sizeof(kTracked[0]), out);
    for (const Group& g : kGroups) {
      // A group is written only when its flag is exactly 1; otherwise its keys are left out of the
      // line altogether, not written as zeros.
      if (flags.*g.flag == 1) AppendFields(f, g.fields, g.count, out);
    }
    out->push_back('}');
  }
  out->append("],\"bodies\":[");
  for (int32_t i = 0; i < o.bodyCount; ++i) {
    const BodyResult& b = o.bodies[i];
    out->append(i == 0 ? "{\"detectIndex\":" : ",{\"detectIndex\":");
    AppendInt(out, b.detectIndex);
    out->append(",\"trackingId\":");
    AppendInt(out, b.trackingId);
    out->append(",\"x\":");
    AppendInt(out, b.x);
    out->append(",\"y\":");
    AppendInt(out, b.y);
    out->append(",\"size\":");
    AppendInt(out, b.size);
    out->append(",\"confidence\":");
    AppendInt(out, b.confidence);
    out->push_back('}');
  }
  out->append("]}\n");
}

namespace {

constexpr size_t kBlockFrames = 2048;
// Bounds the memory: at most 6 times 2048, or 12288, outcomes exist at once, however long the
// recording is.
constexpr size_t kBlocksInFlight = 6;

struct Block {
  size_t first = 0;
  size_t count = 0;
  std::vector<FrameOutcome> outcomes;
  std::future<std::string> json;     // formatted on its own thread
  std::shared_future<void> ordered;  // sinks and writing, chained block to block

  // The groups whose flag is off are never written by the library: zero
  // once, they stay zero.
  Block() : outcomes(kBlockFrames) {
    for (FrameOutcome& o : outcomes) {
      memset(o.faces, 0, sizeof(o.faces));
      memset(o.bodies, 0, sizeof(o.bodies));
    }
  }
};

// The in-order stage of one block: every sink sees the frames in order, then
// the block's results are written.
void Ordered(Block* b, const ReplayOutput* out, std::shared_future<void> previous) {
  // Besides waiting, get() rethrows a failure of the block before, so nothing is written after a
  // gap. As the stages run one after another, no two blocks call the sinks at the same time.
  if (previous.valid()) previous.get();
  std::string mot;
  for (size_t i = 0; i < b->count; ++i) {
    for (FrameSink* sink : out->sinks) sink->Add(b->first + i, b->outcomes[i]);
    if (out->mot != nullptr) out->mot->Append(b->first + i, b->outcomes[i], &mot);
  }
  if (out->file == nullptr) return;
  // Waits for the formatting thread if it is still busy. Taking the text leaves the future
  // invalid, which the clean-up in ReplayAll checks for.
  if (b->json.valid()) out->file->Write(b->json.get());
  out->file->Write(mot);
}

}  // namespace

void ReplayAll(const Recording& rec, Replayer* replayer, const ReplayOutput& output) {
  std::vector<std::unique_ptr<Block>> blocks;
  for (size_t i = 0; i < kBlocksInFlight; ++i) blocks.emplace_back(new Block);
  std::shared_future<void> previous;
  const size_t frames = rec.FrameCount();
  // The threads keep this pointer, so output must outlive them; ReplayAll therefore waits for the
  // chain before it returns.
  const ReplayOutput* out = &output;
  size_t index = 0;
  try {
    for (size_t first = 0; first < frames; first += kBlockFrames, ++index) {
      Block* b = blocks[index % kBlocksInFlight].get();
      if (b->ordered.valid()) b->ordered.get();  // the block this one reuses is done
      b->first = first;
      // The last block may be short: 5000 frames give blocks of 2048, 2048 and 904, and outcomes
      // past count are leftovers not to be read.
      b->count = std::min(kBlockFrames, frames - first);
      for (size_t i = 0; i < b->count; ++i) replayer->Step(rec, first + i, &b->outcomes[i]);
      if (output.progress != nullptr) output.progress->Draw(first + b->count, Progress::Clock::now());
      if (output.jsonFlags != nullptr) {
        b->json = Launch([b, out]() {
          std::string text;
          text.reserve(b->count * 1024);
          for (size_t i = 0; i < b->count; ++i) {
            AppendResultLine(b->first + i, b->outcomes[i], *out->jsonFlags, &text);
          }
          return text;
        });
      }
      // Shared because two sides wait on it: the next block's Ordered, and this loop when the ring
      // comes round to the block again.
      b->ordered = Launch(Ordered, b, out, previous).share();
      previous = b->ordered;
    }
    if (previous.valid()) previous.get();  // chained: every block is done
  } catch (...) {
    // Let every thread finish with its block before the blocks go.
    for (auto& b : blocks) {
      // The ordered stage is waited for first, since it may itself be taking json. It can also
      // fail before it gets that far, leaving a formatting thread that still reads the block,
      // hence the second wait. Neither wait rethrows, so the first exception is the one passed on.
      if (b->ordered.valid()) b->ordered.wait();
      if (b->json.valid()) b->json.wait();
    }
    throw;
  }
}

}  // namespace qor_replay

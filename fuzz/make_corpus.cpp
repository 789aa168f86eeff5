// Writes the seed corpus of the fuzz targets: one directory per target, one
// file per scenario. The scenarios below are stated as records and
// operations; the bytes come from the grammar of fuzz_input.h through
// FuzzWriter, and every seed is read back through FuzzReader and must give
// its scenario again. A scenario that the reader can no longer express stops
// the run.
//
//   qor_make_corpus <dir>          writes <dir>/<target>/<scenario>
//   qor_make_corpus --check <dir>  fails unless <dir> holds exactly these
//                                  seeds (a CTest test runs it on fuzz/corpus)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz_input.h"

namespace {

using namespace qor_fuzz;
namespace fs = std::filesystem;

// One corpus file: `target` is the directory, `name` the file inside it and `bytes` the whole
// content. Since main finds files by this pair, it must be unique; a second seed with the same
// pair would overwrite the first.
struct Seed {
  std::string target;
  std::string name;
  std::vector<uint8_t> bytes;
};

// Set by Problem and read once in main, after all seeds are built and before anything is written
// or compared, so a single bad scenario keeps the whole corpus untouched.
bool g_failed = false;

// Reports and carries on instead of exiting, so one run lists the problems of all scenarios.
void Problem(const std::string& seed, const char* what) {
  fprintf(stderr, "make_corpus: %s: %s\n", seed.c_str(), what);
  g_failed = true;
}

// Encodes a header and a list of operations, then reads the bytes back and
// compares: the seed must be exactly the scenario as the targets read it.
template <typename Header, typename Op, typename HeaderGrammar, typename OpGrammar>
Seed Encode(const std::string& target, const std::string& name, Header header,
            const std::vector<Op>& ops, HeaderGrammar headerGrammar, OpGrammar opGrammar) {
  // Problems are reported as target/name, which is also the seed's path below the corpus
  // directory.
  const std::string id = target + "/" + name;
  // FuzzWriter::Another stops at the same limit, so operations past it would be dropped from the
  // bytes; this makes such a scenario an error.
  if (ops.size() > static_cast<size_t>(kMaxOperations)) Problem(id, "too many operations");
  FuzzWriter w;
  headerGrammar(w, header);
  // The grammars take their records by non-const reference because the reader fills them in. The
  // writer only searches for bytes that match, so this copy exists to satisfy the signature and
  // keeps its values.
  std::vector<Op> written = ops;
  // The writer goes on while n is below the number of operations; the reader below goes on while
  // bytes are left. Both agree because each operation writes at least its kind byte, even when
  // that byte is 0.
  for (int32_t n = 0; w.Another(n, static_cast<int32_t>(ops.size()), kMaxOperations); ++n) {
    opGrammar(w, written[static_cast<size_t>(n)]);
  }
  // Find clears `ok` when no byte or word decodes to the wanted value, and writes nothing for that
  // field. The bytes after it are then shifted, so further messages for the same seed may only be
  // consequences of this one.
  if (!w.ok) Problem(id, "a value that the input format cannot express");

  FuzzReader r(w.bytes.data(), w.bytes.size());
  // Starts from zero like the scenario's header, because the comparison covers the whole struct
  // and not just the fields that the grammar reads.
  Header readHeader{};
  headerGrammar(r, readHeader);
  if (memcmp(&readHeader, &header, sizeof(Header)) != 0) Problem(id, "header reads back differently");
  size_t n = 0;
  static Op readOp;
  for (; r.Another(static_cast<int32_t>(n), 0, kMaxOperations); ++n) {
    // The object is static and would keep fields of the previous operation. Each kind reads only
    // its own fields, so the others must go back to zero to equal the scenario's operation, which
    // was also built from zero.
    readOp = Op();
    opGrammar(r, readOp);
    // The size test comes first, so ops[n] is not touched when the bytes hold more operations than
    // the scenario.
    if (n >= ops.size() || memcmp(&readOp, &ops[n], sizeof(Op)) != 0) {
      Problem(id, "an operation reads back differently");
      break;
    }
  }
  // After a mismatch at an operation before the end, n is short of the size and this second
  // message follows as well. After a surplus operation n equals the size and only the first
  // message appears.
  if (n != ops.size()) Problem(id, "the operations read back as a different number");
  return Seed{target, name, w.bytes};
}

// ---- records of the scenarios ----------------------------------------------
//
// Values as the decoders of fuzz_input.h produce them: positions in steps of
// 32, sizes 20 + 32 k, confidences in steps of 4, and so on.

// A frontal face, measured confidently: it qualifies as a sample and a vote
// under the default settings.
FrameFace Face(int32_t x, int32_t y, int32_t user) {
  // Zeroed first, so that any member the grammar does not set compares equal after reading back.
  FrameFace f{};
  f.x = x;
  f.y = y;
  // Sizes are 20 + 32 k, so 340 is byte 10. A size such as 350 has no byte and would stop the run.
  f.size = 340;
  f.confidence = 800;
  f.dirLR = 0;
  f.dirUD = 0;
  f.dirRoll = 0;
  f.dirConfidence = 700;
  // Age and its confidence share one byte: confidence is 300 * (1 + b / 76), so 30 with 600 is
  // byte 76 + 30 = 106. The pair has to be chosen together; only 300, 600 and 900 go with an age.
  f.age = 30;
  f.ageConfidence = 600;
  // Again one byte for both fields: the low bit is the gender and the rest, modulo 11, is the
  // confidence in hundreds. Byte 13 gives 1 and 6 * 100.
  f.gender = 1;
  f.genderConfidence = 600;
  f.gazeLR = 5;
  f.gazeUD = -5;
  // Blink values are 1 + 4 k, so 401 is byte 100 and 501 is byte 125; a round 400 could not be
  // expressed.
  f.blinkLeft = 401;
  f.blinkRight = 501;
  // Must be the exact pattern of the Expression decoder: 80 for the leading entry, here 1, and 10
  // * k for the others. The degree below comes from the same byte, in steps of 4 from -100.
  for (int32_t k = 0; k < QOR_EXPRESSIONS; ++k) f.expressionScore[k] = k == 1 ? 80 : 10 * k;
  f.expressionDegree = 20;
  f.userId = user;
  // The User decoder takes userId = b % 8 and score = 5 * b from one byte. Adding 8 * 15 leaves
  // the remainder alone, so user 3 is byte 123 with score 615. This holds for users 0 to 7; user 8
  // would give byte 128, which decodes to user 0.
  f.recognitionScore = 5 * (user + 8 * 15);  // a user's vote of 600 and more
  return f;
}

// 660 is 20 + 32 * 20 and 880 is 4 * 220, so x and y are the only values a caller has to keep on
// the decoder's grid: multiples of 32 up to 8128.
FrameDetection Body(int32_t x, int32_t y) { return FrameDetection{x, y, 660, 880}; }

// Builds a new-frame operation from valid entries; the bad marks start as kNone, and callers set
// them or change the counts afterwards. The lists must fit the frame's arrays, since the copies
// are not bounded here.
PipelineOp Frame(const std::vector<FrameFace>& faces, const std::vector<FrameDetection>& bodies) {
  PipelineOp op{};
  op.kind = PipelineKind::kFrame;
  op.frame.faces.faceCount = static_cast<int32_t>(faces.size());
  for (size_t i = 0; i < faces.size(); ++i) op.frame.faces.face[i] = faces[i];
  op.frame.bodies.bodyCount = static_cast<int32_t>(bodies.size());
  for (size_t i = 0; i < bodies.size(); ++i) op.frame.bodies.body[i] = bodies[i];
  return op;
}

// MoveBy yields -4 to 4 for each axis, so larger steps are not expressible. Moved(2, 1) takes two
// bytes: 2 for the kind and 51 for the move, as 51 % 9 - 4 = 2 and 51 / 9 - 4 = 1.
PipelineOp Moved(int32_t dx, int32_t dy) {
  PipelineOp op{};
  op.kind = PipelineKind::kMove;
  op.move = Move{dx, dy};
  return op;
}

// For the kinds without arguments, kClear and kRepeat, which encode as the kind byte alone.
PipelineOp Only(PipelineKind kind) {
  PipelineOp op{};
  op.kind = kind;
  return op;
}

// Shared by all modules, whose operations each have a `kind` and a `setting`. `which` is an index
// into that module's setter table, and the number of arguments should match the table: the grammar
// writes just that many, so a non-zero surplus argument would read back as 0 and fail the
// comparison.
template <typename Op, typename Kind>
Op SettingOp(Kind kind, int32_t which, std::vector<int32_t> args) {
  Op op{};
  op.kind = kind;
  op.setting.which = which;
  for (size_t i = 0; i < args.size() && i < 4; ++i) op.setting.args[i] = args[i];
  return op;
}

// `which` counts through kPipelineSetters from 0, so reordering that table changes the meaning of
// the calls below.
PipelineOp Set(int32_t which, std::vector<int32_t> args) {
  return SettingOp<PipelineOp>(PipelineKind::kSetting, which, std::move(args));
}

template <typename Op>
void Repeat(std::vector<Op>& ops, const Op& op, int times) {
  for (int i = 0; i < times; ++i) ops.push_back(op);
}

// Fills the flags in memory order, one word per flag. The list must cover the whole struct,
// because memcpy reads sizeof(f) bytes whatever the list's length. FlagWord can express just 1, 0,
// 2 and -1.
ExecuteFlags Flags(std::vector<int32_t> words) {
  ExecuteFlags f{};
  memcpy(&f, words.data(), sizeof(f));
  return f;
}

// ---- the public pipeline ---------------------------------------------------

void PipelineSeeds(std::vector<Seed>& out) {
  // The grammars are passed as generic lambdas because Encode calls each one twice, once with a
  // FuzzWriter and once with a FuzzReader.
  auto encode = [&out](const char* name, const ExecuteFlags& flags,
                       const std::vector<PipelineOp>& ops) {
    out.push_back(Encode("pipeline", name, flags, ops,
                         [](auto& io, ExecuteFlags& f) { PipelineFlags(io, f); },
                         [](auto& io, PipelineOp& op) { PipelineOperation(io, op); }));
  };
  const ExecuteFlags every = Flags({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  FrameFace away = Face(3840, 1280, 2);
  // Outside the default left-right window of -15 to 20, so this face, unlike the other two, is
  // turned away.
  away.dirLR = 45;
  const std::vector<FrameFace> scene = {Face(320, 320, 0), Face(1920, 384, 1), away};

  {
    std::vector<PipelineOp> ops = {Frame(scene, {Body(960, 2880)})};
    Repeat(ops, Moved(2, 1), 12);
    ops.push_back(Only(PipelineKind::kClear));
    ops.push_back(Only(PipelineKind::kRepeat));
    Repeat(ops, Moved(-1, 0), 8);
    encode("scene_all_flags", every, ops);
  }
  {
    // Only tracking on; the other flags off in each of the three ways.
    const ExecuteFlags tracking = Flags({0, 0, 1, 1, 0, 2, -1, 0, 0, 0, 0});
    std::vector<FrameFace> full;
    std::vector<FrameDetection> bodies;
    for (int32_t i = 0; i < QOR_MAX_FACES; ++i) {
      // Steps of 224 and 160 are 7 and 5 times 32, which keeps each position on the grid, and the
      // sizes follow 20 + 32 i. Users repeat after eight because the format has no more.
      full.push_back(Face(i * 224, i * 160, i % 8));
      full.back().size = 20 + 32 * i;
      // The bodies are counted by QOR_MAX_FACES too, so Frame relies on the body array being at
      // least that long.
      bodies.push_back(Body(i * 224, 6400 - i * 160));
    }
    std::vector<PipelineOp> ops = {Frame(full, bodies)};
    Repeat(ops, Moved(4, -4), 4);
    // Fewer faces and only three bodies, so the remaining objects of the full frame lose their
    // detections at once.
    ops.push_back(Frame(std::vector<FrameFace>(full.begin(), full.begin() + 20),
                        std::vector<FrameDetection>(bodies.begin(), bodies.begin() + 3)));
    Repeat(ops, Moved(-3, 2), 5);
    encode("full_frames_tracking_only", tracking, ops);
  }
  {
    // Each setter at a bound, just past it and far past it.
    std::vector<PipelineOp> ops = {
        Set(0, {300}),           Set(0, {301}),         Set(1, {50, 101}),
        Set(2, {-1}),            Set(3, {-90, 90, 0, 0}), Set(4, {0}),
        Set(7, {0}),             Set(8, {INT32_MIN}),   Frame(scene, {}),
    };
    Repeat(ops, Moved(1, 1), 3);
    // 90 is the upper bound and 92 lies outside. SettingValue reaches four steps past a bound,
    // here 91 to 94, so 92 is word 0xF801 while 95 would stop the run.
    ops.push_back(Set(6, {75, 90, 60, 92}));
    ops.push_back(Set(5, {1000}));
    ops.push_back(Set(4, {QOR_HISTORY_FRAMES}));
    Repeat(ops, Moved(1, -1), 3);
    encode("settings_bounds", every, ops);
  }
  {
    PipelineOp bad = Frame({Face(32, 32, 0), Face(64, 64, 1), Face(96, 96, 2)}, {Body(160, 160)});
    // The face itself keeps a valid size; the mark tells the target which field to push out of
    // range. A bad size stored directly in the face would have no byte. The mark is byte 237, the
    // third of the 21 values from 235 on.
    bad.bad[1] = Bad::kSizeLow;
    bad.bad[2] = Bad::kExpressionScore;
    bad.badBody[0] = Bad::kConfidence;
    // A count out of range is read with all 35 entries behind it.
    PipelineOp odd = Frame(std::vector<FrameFace>(QOR_MAX_FACES, Face(32, 32, 0)), {});
    // Set after Frame has filled the entries. With only the count changed, the grammar would also
    // write the untouched entries, whose size of 0 no byte gives.
    odd.frame.faces.faceCount = 1000;
    PipelineOp negative = Frame({}, {Body(160, 160)});
    // Entries turns -1 into no faces, so the face entries must stay zero; the body is still
    // written and read.
    negative.frame.faces.faceCount = -1;
    std::vector<PipelineOp> ops = {Frame(scene, {}), bad, Only(PipelineKind::kRepeat), odd,
                                   negative, Moved(3, 3)};
    encode("invalid_frames", every, ops);
  }
  {
    // Some groups on, the others off in each of the three ways.
    const ExecuteFlags some = Flags({0, 0, 0, 0, 1, 0, 1, -1, 0, 2, 1});
    std::vector<PipelineOp> ops = {Frame(scene, {Body(96, 96)})};
    Repeat(ops, Moved(2, 2), 7);
    ops.push_back(Only(PipelineKind::kClear));
    Repeat(ops, Moved(2, 2), 2);
    encode("some_properties", some, ops);
  }
  {
    const ExecuteFlags mixed = Flags({2, -1, 1, 0, 0, 1, 0, 1, 2, 0, -1});
    std::vector<PipelineOp> ops = {Frame({scene[0], scene[1]}, {Body(288, 288)})};
    Repeat(ops, Moved(-2, 1), 3);
    ops.push_back(Only(PipelineKind::kClear));
    ops.push_back(Only(PipelineKind::kRepeat));
    encode("mixed_flags", mixed, ops);
  }
  {
    // With no retry a face that leaves is kept for one frame; a new face far
    // away takes the identifier of a lost one.
    FrameFace unknown = Face(320, 320, 0);
    unknown.userId = QOR_NOT_RECOGNISED;
    // For a face without a vote the decoder sets score and user to the same special value; a
    // normal score here would not be expressible.
    unknown.recognitionScore = QOR_NOT_RECOGNISED;
    unknown.age = QOR_NO_VALUE;
    // Age and confidence come from one byte, so both have to lose their value together.
    unknown.ageConfidence = QOR_NO_VALUE;
    std::vector<PipelineOp> ops = {Set(0, {0}), Frame(scene, {Body(32, 32)})};
    Repeat(ops, Moved(1, 1), 6);
    ops.push_back(Frame({unknown, Face(1920, 384, 1)}, {}));
    Repeat(ops, Moved(1, 0), 2);
    ops.push_back(Frame({Face(6400, 6400, 3)}, {}));
    Repeat(ops, Moved(0, 1), 6);
    encode("lost_and_new", every, ops);
  }
  {
    // The settings for several people: retry 20, steadiness 0, match limit
    // 20/20, lost objects shown one frame, newcomers first. Faces leave and
    // far ones arrive until the lost ones would fill the list.
    std::vector<PipelineOp> ops = {Set(0, {20}), Set(1, {0, 0}), Set(9, {20, 20}), Set(10, {1}),
                                   Set(11, {1}), Frame(scene, {Body(960, 2880)})};
    Repeat(ops, Moved(3, 1), 3);
    for (int32_t k = 0; k < 4; ++k) {
      // Each round uses places 1280 further right than the last, while moves are at most 4 pixels,
      // so the new detections are far from the ones before them.
      ops.push_back(Frame({Face(640 + 1280 * k, 5120, k), Face(640 + 1280 * k, 6400, k + 1)},
                          {Body(640 + 1280 * k, 7040)}));
      ops.push_back(Moved(2, 0));
    }
    ops.push_back(Set(10, {-1}));
    ops.push_back(Set(11, {0}));
    Repeat(ops, Moved(0, 2), 2);
    ops.push_back(Set(9, {-1, -1}));
    ops.push_back(Only(PipelineKind::kRepeat));
    encode("several_people", every, ops);
  }
}

// ---- the tracking module -----------------------------------------------------

TrackingOp Input(const std::vector<TrDetection>& faces, const std::vector<TrDetection>& bodies) {
  TrackingOp op{};
  op.kind = TrackingKind::kInput;
  op.faceCount = static_cast<int32_t>(faces.size());
  for (size_t i = 0; i < faces.size(); ++i) op.faces[i] = faces[i];
  op.bodyCount = static_cast<int32_t>(bodies.size());
  for (size_t i = 0; i < bodies.size(); ++i) op.bodies[i] = bodies[i];
  return op;
}

TrackingOp TrMoved(int32_t dx, int32_t dy) {
  TrackingOp op{};
  op.kind = TrackingKind::kMove;
  op.move = Move{dx, dy};
  return op;
}

TrackingOp TrOnly(TrackingKind kind) {
  TrackingOp op{};
  op.kind = kind;
  return op;
}

// `size` has to be 20 + 32 k; the scenarios use 20, 340, 660 and 8180, which are bytes 0, 10, 20
// and 255.
TrDetection Det(int32_t x, int32_t y, int32_t size = 340) { return TrDetection{x, y, size, 800}; }

// Takes the detection limit before the track limit, while the struct stores them the other way
// round. maxDetect must be between 1 and maxTrack: 3 and 4 encode as word 0x0203, but 5 and 4 have
// no word.
TrackingSetup Tracking(int32_t face, int32_t body, int32_t maxDetect, int32_t maxTrack) {
  return TrackingSetup{face, body, maxTrack, maxDetect};
}

void TrackingSeeds(std::vector<Seed>& out) {
  auto encode = [&out](const char* name, const TrackingSetup& setup,
                       const std::vector<TrackingOp>& ops) {
    out.push_back(Encode("tracking", name, setup, ops,
                         [](auto& io, TrackingSetup& s) { TrackingHeader(io, s); },
                         [](auto& io, TrackingOp& op) { TrackingOperation(io, op); }));
  };
  {
    std::vector<TrackingOp> ops = {
        Input({Det(320, 320), Det(1600, 320), Det(3200, 640)}, {Det(640, 2560), Det(2560, 2560)})};
    Repeat(ops, TrMoved(3, 2), 4);
    // The detections at 1600 and 2560 are gone while the others reappear 32 pixels further right,
    // so one face and one body are lost here.
    ops.push_back(Input({Det(352, 320), Det(3232, 640)}, {Det(672, 2560)}));
    ops.push_back(SettingOp<TrackingOp>(TrackingKind::kSetting, 0, {1}));
    Repeat(ops, TrMoved(-2, 1), 3);
    ops.push_back(Input({Det(352, 352), Det(6400, 6400, 660)}, {}));
    ops.push_back(TrOnly(TrackingKind::kRepeat));
    ops.push_back(TrOnly(TrackingKind::kClear));
    ops.push_back(TrOnly(TrackingKind::kRepeat));
    encode("faces_and_bodies", Tracking(1, 1, 5, 5), ops);
  }
  {
    // Four faces for a handle made for three detections, as set up at the end of this block.
    TrackingOp tooMany = Input({Det(32, 32), Det(320, 32), Det(640, 32), Det(960, 32)}, {});
    TrackingOp bad = Input({Det(32, 32), Det(320, 32)}, {});
    bad.badFace[1] = Bad::kSizeLow;
    TrackingOp odd = Input(std::vector<TrDetection>(QOR_MAX_DETECTIONS, Det(32, 32)), {});
    // Count produces QOR_MAX_FACES + 1 as its one-too-many value, so this works because both
    // maxima are equal. All entries are filled, since Entries caps the count at the array's length
    // and the grammar writes that many.
    odd.faceCount = QOR_MAX_DETECTIONS + 1;
    std::vector<TrackingOp> ops = {
        Input({Det(32, 32), Det(320, 32)}, {}),
        tooMany,
        bad,
        odd,
        SettingOp<TrackingOp>(TrackingKind::kSetting, 1, {0, 0}),
        TrMoved(1, 1),
        SettingOp<TrackingOp>(TrackingKind::kSetting, 1, {100, 100}),
        TrMoved(4, 4),
        SettingOp<TrackingOp>(TrackingKind::kSetting, 1, {101, 5}),
        Input({Det(32, 32, 660), Det(320, 32, 20), Det(640, 32, 8180)}, {}),
        TrMoved(-4, -4),
    };
    encode("capacity_and_refusals", Tracking(1, 2, 3, 4), ops);
  }
  {
    std::vector<TrDetection> full;
    // The last entry lies at 7616, 5440 with size 1108, still inside what one byte per field can
    // give.
    for (int32_t i = 0; i < QOR_MAX_DETECTIONS; ++i) full.push_back(Det(i * 224, i * 160, 20 + 32 * i));
    std::vector<TrackingOp> ops = {Input(full, full)};
    Repeat(ops, TrMoved(4, -3), 4);
    // Drops the last five faces and all bodies in one step, so a full handle has to deal with many
    // lost objects.
    ops.push_back(Input(std::vector<TrDetection>(full.begin(), full.begin() + 30), {}));
    Repeat(ops, TrMoved(-4, 3), 3);
    encode("full_capacity", Tracking(1, 1, QOR_MAX_DETECTIONS, QOR_MAX_DETECTIONS), ops);
  }
  {
    // A list of three under a match limit with long retries: the lost objects
    // fill it, newcomers far away then get places only when they come first;
    // lost objects hidden after one frame. Refused values in between.
    std::vector<TrackingOp> ops = {
        SettingOp<TrackingOp>(TrackingKind::kSetting, 0, {20}),
        SettingOp<TrackingOp>(TrackingKind::kSetting, 2, {20, 20}),
        SettingOp<TrackingOp>(TrackingKind::kSetting, 3, {1}),
        Input({Det(320, 320), Det(1600, 320), Det(3200, 640)}, {Det(640, 2560)}),
        TrMoved(2, 2),
        Input({Det(6400, 320)}, {Det(6400, 6400)}),
        Input({Det(6400, 6400)}, {}),
        SettingOp<TrackingOp>(TrackingKind::kSetting, 4, {1}),
        Input({Det(4800, 4800), Det(6400, 6400)}, {Det(320, 6400)}),
        SettingOp<TrackingOp>(TrackingKind::kSetting, 4, {2}),
        SettingOp<TrackingOp>(TrackingKind::kSetting, 3, {-2}),
        SettingOp<TrackingOp>(TrackingKind::kSetting, 2, {-2, 20}),
        TrMoved(-3, 1),
        SettingOp<TrackingOp>(TrackingKind::kSetting, 4, {0}),
        Input({Det(32, 6400), Det(3200, 3200)}, {}),
        TrOnly(TrackingKind::kClear),
        TrOnly(TrackingKind::kRepeat),
    };
    encode("limit_lost_and_newcomers", Tracking(1, 1, 3, 3), ops);
  }
}

// ---- the property and recognition modules --------------------------------------

template <typename Entry>
ModuleOp<Entry> Faces(const std::vector<Entry>& entries) {
  ModuleOp<Entry> op{};
  op.kind = ModuleKind::kInput;
  op.count = static_cast<int32_t>(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) op.entries[i] = entries[i];
  return op;
}

template <typename Entry>
ModuleOp<Entry> ModuleOnly(ModuleKind kind) {
  ModuleOp<Entry> op{};
  op.kind = kind;
  return op;
}

template <typename Entry>
ModuleOp<Entry> ModuleSet(int32_t which, std::vector<int32_t> args) {
  return SettingOp<ModuleOp<Entry>>(ModuleKind::kSetting, which, std::move(args));
}

// A property entry with the values of Face, so the same rules for expressible values apply.
// `index` is 0 to 27, or -1 for a lost face, and `id` is 0 to 7, because Track packs both into one
// byte: index 1 with id 1 is byte 9, and -1 with id 0 is byte 224.
PeInfo Pe(int32_t index, int32_t id, int32_t age) {
  const FrameFace f = Face(0, 0, 0);
  PeInfo e{};
  e.detectIndex = index;
  e.trackingId = id;
  e.dirLR = f.dirLR;
  e.dirUD = f.dirUD;
  e.dirRoll = f.dirRoll;
  e.dirConfidence = f.dirConfidence;
  e.age = age;
  e.ageConfidence = f.ageConfidence;
  e.gender = f.gender;
  e.genderConfidence = f.genderConfidence;
  e.gazeLR = f.gazeLR;
  e.gazeUD = f.gazeUD;
  e.blinkLeft = f.blinkLeft;
  e.blinkRight = f.blinkRight;
  memcpy(e.expressionScore, f.expressionScore, sizeof(e.expressionScore));
  e.expressionDegree = f.expressionDegree;
  return e;
}

// The same packing of index and identifier as in Pe, with the vote of Face for users 0 to 7. The
// final 0 is for the member that the grammar leaves alone, which therefore reads back as zero.
FrInfo Fr(int32_t index, int32_t id, int32_t user) {
  const FrameFace f = Face(0, 0, user);
  return FrInfo{index, id, f.dirLR, f.dirUD, f.dirRoll, f.dirConfidence, f.userId,
                f.recognitionScore, 0};
}

void PropertySeeds(std::vector<Seed>& out) {
  using Op = ModuleOp<PeInfo>;
  auto encode = [&out](const char* name, const PropertySetup& setup, const std::vector<Op>& ops) {
    out.push_back(Encode("property", name, setup, ops,
                         [](auto& io, PropertySetup& s) { PropertyHeader(io, s); },
                         [](auto& io, Op& op) { PropertyOperation(io, op); }));
  };
  {
    // Age and gender settle after three samples and are then held; a refused
    // frame, a face that turns away and one kept while lost in between.
    std::vector<Op> ops = {ModuleSet<PeInfo>(2, {3})};
    Repeat(ops, Faces<PeInfo>({Pe(0, 0, 30), Pe(1, 1, 41)}), 4);
    Op bad = Faces<PeInfo>({Pe(0, 0, 30), Pe(1, 1, 41)});
    // Marks only the first entry, while the second stays valid, so the target sees a frame that is
    // partly good.
    bad.bad[0] = Bad::kGender;
    ops.push_back(bad);
    PeInfo turned = Pe(1, 1, 50);
    turned.dirLR = 60;
    ops.push_back(Faces<PeInfo>({Pe(-1, 0, 30), turned}));
    Repeat(ops, ModuleOnly<PeInfo>(ModuleKind::kRepeat), 2);
    ops.push_back(ModuleOnly<PeInfo>(ModuleKind::kClear));
    Repeat(ops, Faces<PeInfo>({Pe(0, 1, 41)}), 3);
    encode("settle_and_hold", PropertySetup{Flags({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), 4}, ops);
  }
  {
    // One identifier many times per frame: more samples than the history
    // has frames. Settings narrow the window and raise the threshold.
    std::vector<Op> ops = {ModuleSet<PeInfo>(0, {-10, 10, -10, 10}), ModuleSet<PeInfo>(1, {700}),
                           ModuleSet<PeInfo>(2, {QOR_HISTORY_FRAMES})};
    // Each entry has a dirConfidence of 700, exactly the threshold set above, and a direction of 0
    // inside the narrowed window. The 24 frames carry 96 entries for identifier 2.
    Repeat(ops, Faces<PeInfo>({Pe(0, 2, 20), Pe(1, 2, 22), Pe(2, 2, 24), Pe(3, 2, 26)}), 24);
    ops.push_back(ModuleSet<PeInfo>(0, {10, -10, 0, 0}));  // refused: maximum below minimum
    // Five entries against the capacity of 4 in the setup below.
    Op tooMany = Faces<PeInfo>({Pe(0, 1, 20), Pe(1, 2, 20), Pe(2, 3, 20), Pe(3, 4, 20),
                                Pe(4, 5, 20)});
    ops.push_back(tooMany);
    encode("one_identifier_many_times",
           PropertySetup{Flags({0, 0, 0, 1, 2, 1, 0, 1, 1, 1, -1}), 4}, ops);
  }
}

void RecognitionSeeds(std::vector<Seed>& out) {
  using Op = ModuleOp<FrInfo>;
  auto encode = [&out](const char* name, int32_t maxFaces, const std::vector<Op>& ops) {
    out.push_back(Encode("recognition", name, maxFaces, ops,
                         [](auto& io, int32_t& m) { RecognitionHeader(io, m); },
                         [](auto& io, Op& op) { RecognitionOperation(io, op); }));
  };
  {
    std::vector<Op> ops = {ModuleSet<FrInfo>(2, {3}), ModuleSet<FrInfo>(3, {60})};
    Repeat(ops, Faces<FrInfo>({Fr(0, 0, 3), Fr(1, 1, 5)}), 4);
    FrInfo unknown = Fr(1, 1, 5);
    unknown.userId = -1;
    // For user -1 the decoder uses the byte itself as the score, so only 200 to 219 are possible.
    unknown.recognitionScore = 210;
    ops.push_back(Faces<FrInfo>({Fr(-1, 0, 3), unknown}));
    Op bad = Faces<FrInfo>({Fr(0, 0, 3)});
    bad.bad[0] = Bad::kUserId;
    ops.push_back(bad);
    ops.push_back(ModuleOnly<FrInfo>(ModuleKind::kRepeat));
    ops.push_back(ModuleOnly<FrInfo>(ModuleKind::kClear));
    Repeat(ops, Faces<FrInfo>({Fr(0, 1, 5)}), 3);
    encode("vote_and_hold", 3, ops);
  }
  {
    // One identifier many times per frame with changing users, every
    // direction confidence taken and a full ratio needed; then a threshold
    // that no entry reaches.
    std::vector<Op> ops = {ModuleSet<FrInfo>(2, {0}), ModuleSet<FrInfo>(3, {100}),
                           ModuleSet<FrInfo>(1, {0})};
    // User 1 has two of the four entries in each frame, so no user comes near the full ratio of
    // 100 set above.
    Repeat(ops, Faces<FrInfo>({Fr(0, 4, 1), Fr(1, 4, 2), Fr(2, 4, 1), Fr(3, 4, 7)}), 22);
    ops.push_back(ModuleSet<FrInfo>(2, {QOR_HISTORY_FRAMES}));
    ops.push_back(ModuleSet<FrInfo>(3, {101}));  // refused
    ops.push_back(ModuleSet<FrInfo>(1, {1000}));
    // The entries' dirConfidence is 700, below the new threshold of 1000. These four bring the
    // scenario to 32 operations, exactly kMaxOperations, so nothing can be added without taking
    // something out.
    Repeat(ops, Faces<FrInfo>({Fr(0, 4, 1), Fr(1, 5, 1)}), 4);
    encode("one_identifier_many_times", 5, ops);
  }
}

// Binary mode keeps line ends and zero bytes as they are. A file that cannot be opened gives an
// empty vector, so the caller checks for its existence first.
std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

}  // namespace

// The readers of qor_replay take recordings as they are: the seeds are
// small files of each format, written out here byte for byte.
void ReaderSeeds(std::vector<Seed>& out) {
  // These seeds bypass Encode and its read-back check; their text is the content. It is copied by
  // length, so the zero bytes of the raw records survive.
  auto add = [&out](const char* name, const std::string& text) {
    out.push_back(Seed{"readers", name, std::vector<uint8_t>(text.begin(), text.end())});
  };
  add("json_lines",
      "{\"t\":0}\n"
      "{\"t\":33,\"bodies\":[{\"x\":600,\"y\":900,\"size\":300,\"confidence\":800,\"truth\":1}],"
      "\"faces\":[{\"x\":600,\"y\":400,\"size\":100,\"confidence\":900,\"dirLR\":10,\"dirUD\":-5,"
      "\"dirRoll\":2,\"dirConfidence\":700,\"age\":31,\"ageConfidence\":500,\"gender\":1,"
      "\"genderConfidence\":600,\"gazeLR\":3,\"gazeUD\":-2,\"blinkLeft\":100,\"blinkRight\":120,"
      "\"expressionScore\":[10,20,30,40,50],\"expressionDegree\":-20,\"userId\":7,"
      "\"recognitionScore\":800,\"truth\":1}]}\n"
      "{\"t\":66,\"faces\":[{\"x\":1,\"y\":2,\"size\":30,\"confidence\":5}]}\n");
  // Keys in another order, spaces around each token, CRLF line ends and an empty object, against
  // the compact form above.
  add("json_lines_spaced",
      " { \"faces\" : [ { \"confidence\" : 5 , \"size\" : 30 , \"y\" : 2 , \"x\" : 1 } ] , \"t\" : 7 }\r\n"
      "{}\r\n");
  FrameResult frames[2];
  // The frames are stored as raw memory, so each byte has to be defined for the seed to come out
  // the same on every run. The first frame stays empty.
  memset(frames, 0, sizeof(frames));
  frames[1].faces.faceCount = 1;
  frames[1].faces.face[0].x = 320;
  frames[1].faces.face[0].y = 240;
  frames[1].faces.face[0].size = 80;
  frames[1].faces.face[0].confidence = 700;
  frames[1].bodies.bodyCount = 1;
  frames[1].bodies.body[0].x = 320;
  frames[1].bodies.body[0].y = 600;
  frames[1].bodies.body[0].size = 240;
  frames[1].bodies.body[0].confidence = 650;
  // The record size goes into the file and the structs follow in the host's own layout and byte
  // order, so a change to FrameResult changes this seed and the corpus must be written again.
  const int32_t header[2] = {static_cast<int32_t>(sizeof(FrameResult)), 0};
  std::string raw = "QORREC01";
  raw.append(reinterpret_cast<const char*>(header), sizeof(header));
  raw.append(reinterpret_cast<const char*>(frames), sizeof(frames));
  add("raw_records", raw);
  // Covers lines of ten and of seven fields, a fractional position, -1 as second field, and a
  // first field that jumps to 4 and then goes back to 2.
  add("mot_text",
      "1,1,100,200,50,60,0.9,-1,-1,-1\n"
      "1,2,300.5,400,41,41,0.75,-1,-1,-1\n"
      "4,-1,10,20,30,30,1\n"
      "2,1,104,202,50,61,0.8\n");
}

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    fprintf(stderr, "usage: %s <dir> | --check <dir>\n", argv[0]);
    return 2;
  }
  // The directory is the last argument in both forms.
  const fs::path dir = argv[argc - 1];
  std::vector<Seed> seeds;
  PipelineSeeds(seeds);
  TrackingSeeds(seeds);
  PropertySeeds(seeds);
  RecognitionSeeds(seeds);
  ReaderSeeds(seeds);
  // Stops before the first file is written, so a failed scenario cannot leave a half-updated
  // corpus.
  if (g_failed) return 1;

  if (!check) {
    for (const Seed& s : seeds) {
      // Does nothing when the directory already exists. Seeds of the same name are overwritten,
      // but other files stay, and --check will then report them as having no scenario.
      fs::create_directories(dir / s.target);
      std::ofstream f(dir / s.target / s.name, std::ios::binary);
      f.write(reinterpret_cast<const char*>(s.bytes.data()),
              static_cast<std::streamsize>(s.bytes.size()));
      if (!f) {
        fprintf(stderr, "make_corpus: cannot write %s/%s\n", s.target.c_str(), s.name.c_str());
        return 1;
      }
    }
    printf("make_corpus: %zu seeds written to %s\n", seeds.size(), dir.c_str());
    return 0;
  }

  // The committed corpus must be what the scenarios give with this reader.
  bool same = true;
  std::set<fs::path> expected;
  for (const Seed& s : seeds) {
    const fs::path file = dir / s.target / s.name;
    expected.insert(file);
    // A missing file counts as different. The loop goes on after a mismatch, so one run names
    // every seed that differs.
    if (!fs::is_regular_file(file) || ReadFile(file) != s.bytes) {
      fprintf(stderr, "make_corpus: %s differs from its scenario\n", file.c_str());
      same = false;
    }
  }
  // The opposite direction: finds files that no scenario produces. The lookup compares paths as
  // written, which works because both sides start from the same `dir`.
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && expected.count(entry.path()) == 0) {
      fprintf(stderr, "make_corpus: %s has no scenario\n", entry.path().c_str());
      same = false;
    }
  }
  if (!same) {
    fprintf(stderr, "make_corpus: regenerate with qor_make_corpus %s\n", dir.c_str());
    return 1;
  }
  printf("make_corpus: %zu seeds match their scenarios\n", seeds.size());
  return 0;
}

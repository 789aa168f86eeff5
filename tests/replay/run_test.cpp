// qor_replay run: what it writes is what a host calling the library gets,
// refused frames and settings, the summary figures, and the progress line.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "output.hpp"
#include "recording.hpp"
#include "replay_test_support.hpp"
#include "settings.hpp"
#include "synth.hpp"

namespace {

using replay_test::Scratch;
using replay_test::Tool;

// Parsed keeping the key order, which is part of the format.
std::vector<nlohmann::ordered_json> Lines(const std::string& text) {
  // Reads one JSON value from each line. A blank or malformed line makes parse throw, which fails
  // the calling test, while the newline that ends the text adds no extra entry.
  std::vector<nlohmann::ordered_json> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(nlohmann::ordered_json::parse(line));
  return out;
}

// The list stands in the order the keys must have in the output. Each name serves both as JSON key
// and as member of FaceResult, so a new result field has to be added here at its written position,
// and the group sizes used for the key count must change with it.
#define FACE_FIELDS(X)                                                                          \
  X(detectIndex) X(trackingId) X(x) X(y) X(size) X(confidence) X(dirStatus) X(dirConfidence)    \
  X(dirLR) X(dirUD) X(dirRoll) X(ageStatus) X(ageConfidence) X(age) X(genderStatus)             \
  X(genderConfidence) X(gender) X(gazeStatus) X(gazeConfidence) X(gazeUD) X(gazeLR)             \
  X(blinkStatus) X(blinkLeft) X(blinkRight) X(expressionStatus) X(expressionConfidence)         \
  X(expression) X(recognitionStatus) X(recognitionScore) X(userId)

// Every field of every face and body, for every frame, against a host's own
// calls; the groups whose flag is off must be absent.
TEST(ReplayRun, ResultsEqualDirectApiCalls) {
  qor_replay::SynthOptions o;
  o.frames = 600;
  o.people = 6;
  o.seed = 21;
  const qor_replay::Recording rec = qor_replay::Synthesize(o).recording;
  Scratch dir;
  // The tool reads this recording from the file while the direct calls below take their frames
  // from rec itself, so a loss in writing or reading the format would also show up as a
  // difference.
  dir.Write("a.jsonl", qor_replay::EncodeRecording(rec, qor_replay::Format::kJsonLines, false));
  const char* flagSets[] = {"all", "faceTracking,age,recognition", "bodyTracking"};
  for (const char* flagList : flagSets) {
    SCOPED_TRACE(flagList);
    // The three settings here must match the QOR_Set calls below. If only one side is changed, the
    // two replays use different settings and the comparison means nothing.
    const auto r = Tool({"run", dir.Path("a.jsonl"), "-o", dir.Path("r.jsonl"), "--flags", flagList,
                         "--retry-count", "4", "--steadiness", "10,20", "--property-frames", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<nlohmann::ordered_json> lines = Lines(dir.Read("r.jsonl"));
    ASSERT_EQ(lines.size(), rec.FrameCount());

    const ExecuteFlags flags = qor_replay::ParseFlags(flagList);
    // The handle carries tracks and collected values from frame to frame, so each flag set gets a
    // new one, just as each run of the tool starts afresh.
    QorHandle h = QOR_CreateHandle(&flags);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(QOR_SetTrRetryCount(h, 4), QOR_OK);
    ASSERT_EQ(QOR_SetTrSteadinessParam(h, 10, 20), QOR_OK);
    ASSERT_EQ(QOR_SetPeCompleteFrameCount(h, 3), QOR_OK);
    FrameResult frame;
    FaceResult faces[QOR_MAX_FACES];
    BodyResult bodies[QOR_MAX_BODIES];
    for (size_t i = 0; i < rec.FrameCount(); ++i) {
      rec.Fill(i, &frame);
      const nlohmann::ordered_json& line = lines[i];
      ASSERT_EQ(line.at("frame"), i);
      // These two calls sit inside the checks but also drive the handle: each must happen once per
      // frame, set before execute, and before the getters read the outcome. The returned codes are
      // compared rather than required to be QOR_OK, so a refused frame would have to be reported
      // as refused by both sides.
      EXPECT_EQ(line.at("set"), QOR_SetFrameResult(h, &frame));
      EXPECT_EQ(line.at("execute"), QOR_Execute(h));
      int32_t faceCount = 0, bodyCount = 0;
      ASSERT_EQ(QOR_GetFaces(h, &faceCount, faces), QOR_OK);
      ASSERT_EQ(QOR_GetBodies(h, &bodyCount, bodies), QOR_OK);
      // The counts must agree before the loops below, which use the library's count to index the
      // JSON arrays.
      ASSERT_EQ(line.at("faces").size(), static_cast<size_t>(faceCount)) << "frame " << i;
      ASSERT_EQ(line.at("bodies").size(), static_cast<size_t>(bodyCount)) << "frame " << i;
      for (int32_t k = 0; k < faceCount; ++k) {
        const nlohmann::ordered_json& f = line["faces"][static_cast<size_t>(k)];
        // The keys are collected in file order, so that the position of each one can be checked as
        // well as its value.
        std::vector<std::string> keys;
        for (auto it = f.begin(); it != f.end(); ++it) keys.push_back(it.key());
        size_t seen = 0;
// A field missing from the JSON is skipped here and caught by the key count below. A key in the
// wrong place differs from keys[seen], and a key that is not in FACE_FIELDS leaves seen short of
// keys.size().
#define CHECK_FIELD(name)                                                            \
  if (f.contains(#name)) {                                                           \
    EXPECT_EQ(f[#name], faces[k].name) << "frame " << i << " face " << k << " " #name; \
    EXPECT_EQ(keys[seen], #name) << "field order";                                   \
    ++seen;                                                                          \
  }
        FACE_FIELDS(CHECK_FIELD)
#undef CHECK_FIELD
        EXPECT_EQ(seen, keys.size());
        // Each comparison gives 0 or 1 and is multiplied by the number of fields in its group.
        // With tracking, age and recognition on, that is 3 + 3 = 6 group fields, so 12 keys with
        // the six that are always written; with every group on it is 6 + 24 = 30.
        const size_t groups = (flags.direction == 1) * 5 + (flags.age == 1) * 3 + (flags.gender == 1) * 3 +
                              (flags.gaze == 1) * 4 + (flags.blink == 1) * 3 + (flags.expression == 1) * 3 +
                              (flags.recognition == 1) * 3;
        EXPECT_EQ(keys.size(), 6 + groups);
      }
      for (int32_t k = 0; k < bodyCount; ++k) {
        const BodyResult& w = bodies[k];
        // Comparing the dumped text checks values, key order and the absence of further keys in
        // one step, which works because ordered_json keeps the order it was parsed in.
        EXPECT_EQ(line["bodies"][static_cast<size_t>(k)].dump(),
                  "{\"detectIndex\":" + std::to_string(w.detectIndex) + ",\"trackingId\":" +
                      std::to_string(w.trackingId) + ",\"x\":" + std::to_string(w.x) + ",\"y\":" +
                      std::to_string(w.y) + ",\"size\":" + std::to_string(w.size) +
                      ",\"confidence\":" + std::to_string(w.confidence) + "}");
      }
    }
    QOR_DeleteHandle(h);
  }
}

// The object is left open after the age key; FaceWithAge appends the number and closes it.
const char* const kFace =
    "{\"x\":500,\"y\":400,\"size\":100,\"confidence\":800,\"dirLR\":0,\"dirUD\":0,\"dirRoll\":0,"
    "\"dirConfidence\":800,\"age\":";

// Returns a single face object, which the caller still has to wrap in a faces array. The position
// and truth never vary, so successive frames show the same person standing still and only the age
// differs.
std::string FaceWithAge(int age) {
  return std::string(kFace) + std::to_string(age) + ",\"ageConfidence\":600,\"truth\":1}";
}

TEST(ReplayRun, RefusedFrameIsCountedAndTheReplayGoesOn) {
  Scratch dir;
  // This is well-formed JSON in the recording format, so the line is read normally and the refusal
  // comes from the library's set call, not from the reader.
  const std::string tooSmall = "{\"faces\":[{\"x\":5,\"y\":5,\"size\":10,\"confidence\":5,\"dirLR\":0,"
                               "\"dirUD\":0,\"dirRoll\":0,\"dirConfidence\":0}]}";
  dir.Write("a.jsonl", "{\"faces\":[" + FaceWithAge(30) + "]}\n" + tooSmall + "\n{\"faces\":[" +
                           FaceWithAge(30) + "]}\n");
  const auto r = Tool({"run", dir.Path("a.jsonl"), "-o", dir.Path("r.jsonl"), "--summary-json",
                       dir.Path("s.json")});
  // A refused frame does not make the run fail: the exit status stays 0 and the refused frame
  // still gets its own line.
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = Lines(dir.Read("r.jsonl"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["set"], QOR_OK);
  EXPECT_EQ(lines[1]["set"], QOR_ERR_VALUE);
  EXPECT_EQ(lines[2]["set"], QOR_OK);
  // The library worked on the last accepted frame: the face stays detected.
  EXPECT_EQ(lines[1]["faces"][0]["detectIndex"], 0);
  // The face after the refused frame still has identifier 0, so the refusal neither ended the
  // track nor started a new one.
  EXPECT_EQ(lines[2]["faces"][0]["trackingId"], 0);
  const nlohmann::json s = nlohmann::json::parse(dir.Read("s.json"));
  EXPECT_EQ(s["frames"], 3);
  EXPECT_EQ(s["refused"], 1);
  // Refusals are also broken down by reason; comparing the whole object shows that no other reason
  // was counted.
  EXPECT_EQ(s["refused_by"], nlohmann::json({{"face values", 1}}));
  EXPECT_NE(r.out.find("frames refused                                                 1\n    face values: 1\n"),
            std::string::npos)
      << r.out;
}

TEST(ReplayRun, SettingsOutOfRangeAreRefusedBeforeReading) {
  struct Case {
    std::vector<std::string> option;
    std::string message;
  };
  // The first eight cases are values the library itself refuses, and the message then names the
  // accepted range. The last two fail earlier, on the number of integers and on an unknown flag
  // name. In the property-angle case 10 and 5 both lie within -90 to 90, but the maximum 5 is
  // below the minimum 10.
  const Case cases[] = {
      {{"--retry-count", "301"}, "--retry-count 301: refused by the library (accepted: 0 to 300)"},
      {{"--steadiness", "101,0"}, "--steadiness 101,0: refused by the library (accepted: 0 to 100 each)"},
      {{"--match-limit", "50,10001"}, "--match-limit 50,10001: refused by the library (accepted: -1 (no limit) or 0 to 10000 each)"},
      {{"--lost-show-count", "-2"}, "--lost-show-count -2: refused by the library (accepted: -1 or 0 to 300)"},
      {{"--new-before-lost", "2"}, "--new-before-lost 2: refused by the library (accepted: 0 or 1)"},
      {{"--property-angle", "10,5,0,0"},
       "--property-angle 10,5,0,0: refused by the library (accepted: -90 to 90 each, a maximum not below its minimum)"},
      {{"--property-frames", "0"}, "--property-frames 0: refused by the library (accepted: 1 to 20)"},
      {{"--recognition-min-ratio", "101"}, "--recognition-min-ratio 101: refused by the library (accepted: 0 to 100)"},
      {{"--steadiness", "10"}, "--steadiness \"10\": expected 2 integers separated by commas"},
      {{"--flags", "age,smile"}, "--flags: unknown flag \"smile\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Scratch dir;
    // The input file is never created. If the tool opened it before checking the settings, the
    // error would be about the file and the expected message would not match.
    std::vector<std::string> args{"run", dir.Path("never-read.jsonl"), "-o", dir.Path("r.jsonl")};
    args.insert(args.end(), c.option.begin(), c.option.end());
    const auto r = Tool(args);
    EXPECT_EQ(r.status, 2);
    // rfind with position 0 can only match at the start, so this is a prefix test and leaves room
    // for text after the message.
    EXPECT_EQ(r.err.rfind("qor_replay: " + c.message, 0), 0u) << r.err;
    EXPECT_TRUE(dir.Files().empty());
  }
  // The edges themselves are accepted.
  Scratch dir;
  // An empty object is a valid frame without faces or bodies, enough for a run that only has to
  // accept its settings.
  dir.Write("a.jsonl", "{}\n");
  EXPECT_EQ(Tool({"run", dir.Path("a.jsonl"), "--retry-count", "300", "--recognition-frames", "0",
                  "--lost-show-count", "300", "--new-before-lost", "1"})
                .status,
            0);
}

// Names of a kind or a format are checked as the command line is parsed:
// nothing is read and nothing written.
TEST(ReplayRun, NamesOfKindsAndFormatsAreCheckedAsTheCommandLineIsParsed) {
  struct Case {
    std::vector<std::string> args;  // after the file to read, then the file to write
    std::string message;
  };
  // The value 1 is refused as well, so a kind must be given by name and not by number. The
  // accepted formats depend on the command: run writes jsonl or mot, while convert and synth also
  // take raw.
  const Case cases[] = {
      {{"run", "IN", "--as", "pets"}, "--as: pets not in {faces,bodies}"},
      {{"run", "IN", "--as", "1"}, "--as: 1 not in {faces,bodies}"},
      {{"run", "IN", "--kind", "cars"}, "--kind: cars not in {faces,bodies}"},
      {{"run", "IN", "-o", "OUT", "--format", "raw"}, "--format: raw not in {jsonl,mot}"},
      {{"convert", "IN", "OUT", "--to", "xml"}, "--to: xml not in {jsonl,raw,mot}"},
      {{"synth", "-o", "OUT", "--to", "svg"}, "--to: svg not in {jsonl,raw,mot}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Scratch dir;
    std::vector<std::string> args = c.args;
    // IN and OUT are placeholders, filled in here because each case has its own scratch directory.
    // IN points to a file that does not exist, so an attempt to read it would give a different
    // error.
    for (std::string& a : args) {
      if (a == "IN") a = dir.Path("never-read.jsonl");
      if (a == "OUT") a = dir.Path("out");
    }
    const auto r = Tool(args);
    EXPECT_EQ(r.status, 2);
    // The whole error text is compared. It has no "qor_replay: " prefix, unlike the refusals of
    // settings, because it comes from the parsing of the command line.
    EXPECT_EQ(r.err, c.message + "\nRun with --help for more information.\n");
    EXPECT_TRUE(dir.Files().empty());
  }
}

// --metrics is a list split at commas; given twice, the lists join; given
// empty, the default columns.
TEST(ReplayRun, SweepMetricsAreAListOfColumns) {
  Scratch dir;
  qor_replay::SynthOptions o;
  o.frames = 60;
  const std::string scene =
      dir.Write("s.jsonl", qor_replay::EncodeRecording(qor_replay::Synthesize(o).recording,
                                                       qor_replay::Format::kJsonLines, false));
  // Runs a sweep over two retry counts and returns the second line of its output, without the
  // newline; the first line comes before the table's column names.
  const auto header = [&](std::vector<std::string> metrics) {
    std::vector<std::string> args{"sweep", "--retry-count", "1,2"};
    args.insert(args.end(), metrics.begin(), metrics.end());
    args.push_back(scene);  // after the list: the list takes no more arguments
    const auto r = Tool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const size_t line = r.out.find('\n') + 1;
    return r.out.substr(line, r.out.find('\n', line) - line);
  };
  // The front mark and the swept setting come first, then the metrics in the order they were asked
  // for.
  EXPECT_EQ(header({"--metrics", "faces.ids,frames"}), "front  retry-count  faces.ids  frames");
  EXPECT_EQ(header({"--metrics", "faces.ids", "--metrics", "frames"}), "front  retry-count  faces.ids  frames");
  EXPECT_EQ(header({"--metrics", ""}), header({}));
  const auto unknown = Tool({"sweep", scene, "--metrics", "frames,smiles"});
  EXPECT_EQ(unknown.status, 2);
  // Only the start is compared, since the figures listed after it depend on the recording.
  EXPECT_EQ(unknown.err.rfind("qor_replay: --metrics: no figure \"smiles\" (this recording has: frames, ", 0), 0u)
      << unknown.err;
}

// One face whose age flickers 30, 40, 30, ... and that the detector misses in
// frames 12 and 13; retry count 2 keeps it, retry count 0 does not.
TEST(ReplayRun, SummaryFiguresOfAHandMadeRecording) {
  std::string text;
  for (int f = 0; f < 20; ++f) {
    // Even frames have age 30 and odd ones 40; frames 12 and 13 are empty objects. That leaves 18
    // detections in 20 frames.
    text += f == 12 || f == 13 ? "{}\n" : "{\"faces\":[" + FaceWithAge(f % 2 == 0 ? 30 : 40) + "]}\n";
  }
  Scratch dir;
  dir.Write("a.jsonl", text);
  struct Case {
    const char* retry;
    const char* show;  // lost-show count
    double ids, kept, trackMax, switches, ageFlicker, rawFlicker;
  };
  // Retry 2: one track of 20 frames, two of them kept. Raw, 18 samples and
  // 17 changes (frame 11's 40 to frame 14's 30 is one). Shown: the collecting
  // means 30, 35, 33, 35, then 34 settled at the fifth sample and held: 4.
  // Retry 0: frames 0 to 11 and the one kept frame 12 (13 frames), then a
  // new track for frames 14 to 19 (6): 19 face-frames, one identity switch.
  // Raw 11 + 5 changes; shown 4 + 4, the new track collecting afresh.
  // Retry 2 with lost-show count 0: the same single track, its two kept
  // frames no longer reported.
  const Case cases[] = {{"2", "-1", 1, 2, 20, 0, 4.0 * 100 / 20, 17.0 * 100 / 20},
                        {"0", "-1", 2, 1, 13, 1, 8.0 * 100 / 19, 16.0 * 100 / 19},
                        {"2", "0", 1, 0, 18, 0, 4.0 * 100 / 18, 17.0 * 100 / 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.retry) + " " + c.show);
    // Only tracking and age are switched on, which is why the summary must hold no gender figure.
    const auto r = Tool({"run", dir.Path("a.jsonl"), "--retry-count", c.retry, "--lost-show-count", c.show,
                         "--flags", "faceTracking,age", "--summary-json", dir.Path("s.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json s = nlohmann::json::parse(dir.Read("s.json"));
    EXPECT_EQ(s["faces.ids"], c.ids);
    EXPECT_EQ(s["faces.kept_objects"], c.kept);
    EXPECT_EQ(s["faces.track_max"], c.trackMax);
    EXPECT_EQ(s["faces.switches"], c.switches);
    // Flicker is the number of changes per 100 reported face-frames. In the first case 4 changes
    // in 20 face-frames give 20, and the 17 raw changes give 85. The raw figure is divided by the
    // reported face-frames too, not by the 18 raw samples, so hiding the kept frames raises both
    // figures.
    EXPECT_DOUBLE_EQ(s["flicker.age"].get<double>(), c.ageFlicker);
    EXPECT_DOUBLE_EQ(s["flicker.age.raw"].get<double>(), c.rawFlicker);
    // The same in all three cases, since the age settles at the fifth sample of a track whatever
    // the retry count.
    EXPECT_EQ(s["settle.age"], 5);
    EXPECT_EQ(s["frames"], 20);
    EXPECT_FALSE(s.contains("flicker.gender"));
    // Counts are integers in the JSON, the other figures numbers.
    EXPECT_TRUE(s["faces.ids"].is_number_integer());
    EXPECT_TRUE(s["frames"].is_number_integer());
    // In the first case the figure is exactly 20, so this also shows that a whole value is still
    // written as a floating-point number.
    EXPECT_TRUE(s["flicker.age"].is_number_float());
  }
}

// A warning on standard error for a match limit that cannot work with the
// steadiness: at or below it in position or in size.
TEST(ReplayRun, WarnsOfAMatchLimitAtOrBelowTheSteadiness) {
  Scratch dir;
  dir.Write("a.jsonl", "{}\n");
  // Settings left out of a case take the library's defaults, steadiness 30,30 and match limit
  // -1,-1. A limit of -1 means no limit, so in the second case only the size is compared, 20
  // against 25, and the empty case gives no warning. 31,31 lies just above the default steadiness
  // and passes.
  struct Case {
    std::vector<std::string> settings;
    const char* warning;  // empty: none
  } const cases[] = {
      {{"--match-limit", "30,30"},
       "warning: match limit 30,30 at or below steadiness 30,30 (position and size): each release of the dead "
       "band breaks the limit, and the person gets a new identifier\n"},
      {{"--match-limit", "-1,20", "--steadiness", "10,25"},
       "warning: match limit -1,20 at or below steadiness 10,25 (size): each release of the dead band breaks the "
       "limit, and the person gets a new identifier\n"},
      {{"--match-limit", "31,31"}, ""},
      {{"--match-limit", "0,0", "--steadiness", "0,0"},
       "warning: match limit 0,0 at or below steadiness 0,0 (position and size): each release of the dead band "
       "breaks the limit, and the person gets a new identifier\n"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"run", dir.Path("a.jsonl")};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    const auto r = Tool(args);
    EXPECT_EQ(r.status, 0);
    // Comparing the whole of standard error also shows that nothing else is written there when the
    // run succeeds.
    EXPECT_EQ(r.err, c.warning);
  }
  // A colon separates the values to sweep because the comma already joins the two parts of one
  // value. Two limits and two retry counts make four combinations, two of them with the limit
  // 30,30.
  const auto sweep = Tool({"sweep", dir.Path("a.jsonl"), "--match-limit", "30,30:50,50", "--retry-count", "1,2"});
  EXPECT_EQ(sweep.status, 0);
  EXPECT_EQ(sweep.err, std::string(cases[0].warning));  // once, not once per combination
}

TEST(ReplayRun, TrackOfTheTimelineMustExistAndHelpShowsDefaults) {
  Scratch dir;
  dir.Write("a.jsonl", "{\"faces\":[{\"x\":100,\"y\":100,\"size\":50,\"confidence\":900}]}\n");
  const auto unknown = Tool({"run", dir.Path("a.jsonl"), "--svg", dir.Path("t.svg"), "--track", "99999", "-o",
                             dir.Path("r.jsonl")});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "qor_replay: --track 99999: no such tracking identifier in this replay\n");
  // The refused track must leave neither the picture nor the results behind, although both were
  // asked for.
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"a.jsonl"});
  // Identifier 0 does exist in this recording, as the run with --svg below shows; here the option
  // is refused because there is no picture or page for it to act on.
  const auto alone = Tool({"run", dir.Path("a.jsonl"), "--track", "0"});
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(alone.err, "qor_replay: --track: it picks the track of --svg and --html\n");
  EXPECT_EQ(Tool({"run", dir.Path("a.jsonl"), "--flags", "faceTracking", "--svg", dir.Path("t.svg"), "--track", "0"}).status, 0);

  // Every setting's help names the library's default, read from a fresh
  // handle; the tool's own options show theirs.
  const auto help = Tool({"run", "--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* shown : {"0 to 300, default 2", "default 30,30", "default -1,-1", "default -15,20,-30,30",
                            "default 60", "--view-gap INT:NONNEGATIVE=30", "--iou FLOAT:FLOAT in [0 - 1]=0.5"}) {
    // Each fragment is searched for on its own, so this does not check which option it stands
    // beside or in what order the options appear.
    EXPECT_NE(help.out.find(shown), std::string::npos) << shown << "\n" << help.out;
  }
}

TEST(ReplayRun, ResultsOnStandardOutputSummaryOnStandardError) {
  Scratch dir;
  dir.Write("a.jsonl", "{}\n{}\n");
  // With the results on standard output the summary moves to standard error, so a program reading
  // the output gets nothing but JSON lines.
  const auto r = Tool({"run", dir.Path("a.jsonl"), "-o", "-"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "{\"frame\":0,\"set\":0,\"execute\":0,\"faces\":[],\"bodies\":[]}\n"
                   "{\"frame\":1,\"set\":0,\"execute\":0,\"faces\":[],\"bodies\":[]}\n");
  // The label says defaults because no setting was given; the figures after it are not compared.
  EXPECT_EQ(r.err.rfind(dir.Path("a.jsonl") + " (defaults)\n  frames ", 0), 0u) << r.err;
}

TEST(ReplayRun, ProgressOnlyOnATerminalAndOnlyAfterASecond) {
  using Clock = qor_replay::Progress::Clock;
  for (bool terminal : {false, true}) {
    // The stream is declared outside the inner block so that it outlives the Progress object and
    // can be inspected after the destructor has written to it.
    std::ostringstream err;
    {
      // The times are passed in by hand, so the test runs without waiting and does not depend on
      // the machine's speed.
      const Clock::time_point start = Clock::now();
      qor_replay::Progress p(err, terminal, 1000, "frames", start);
      p.Draw(100, start + std::chrono::milliseconds(500));  // too early
      EXPECT_EQ(err.str(), "");
      // 600 frames in 1.5 seconds make 400 a second, and the remaining 400 of 1000 then take 1
      // second, the figures expected below.
      p.Draw(600, start + std::chrono::milliseconds(1500));
      p.Draw(700, start + std::chrono::milliseconds(1600));  // too soon after the last
    }
    if (!terminal) {
      // Without a terminal even the destructor must write nothing, so redirected output holds no
      // control characters.
      EXPECT_EQ(err.str(), "");
    } else {
      // Stops the test here if too little was drawn, because size() - 4 below would wrap around on
      // a shorter string and substr would throw.
      ASSERT_GE(err.str().size(), 4u) << "nothing drawn";
      EXPECT_EQ(err.str().find("\r["), 0u);
      EXPECT_NE(err.str().find("] 600/1000 frames, 400/s, 1 s left"), std::string::npos) << err.str();
      EXPECT_EQ(err.str().find("700/1000"), std::string::npos);
      EXPECT_EQ(err.str().substr(err.str().size() - 4), "\r\033[K");  // erased at the end
    }
  }
}

}  // namespace

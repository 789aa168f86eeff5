// Tuning: synthetic scenes, the ground-truth figures, the sweep and the
// timeline picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>

#include "assignment.hpp"
#include "recording.hpp"
#include "replay_test_support.hpp"
#include "summary.hpp"
#include "sweep.hpp"
#include "svg.hpp"
#include "synth.hpp"

namespace {

using replay_test::Scratch;
using replay_test::Tool;

uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  return h;
}

std::string SceneText(uint64_t seed) {
  qor_replay::SynthOptions o;
  o.seed = seed;
  o.frames = 600;
  return qor_replay::EncodeRecording(qor_replay::Synthesize(o).recording, qor_replay::Format::kJsonLines, false);
}

TEST(ReplaySynth, SameSeedSameBytesEverywhereOtherSeedOtherBytes) {
  const std::string a = SceneText(7);
  EXPECT_EQ(a, SceneText(7));
  EXPECT_NE(a, SceneText(8));
  // The same digest on every machine the suite runs on, ARM included.
  EXPECT_EQ(Fnv1a(a), 0x444dbf10a731df4bULL) << std::hex << Fnv1a(a);
  // And the command writes exactly those bytes, with the people beside them.
  Scratch dir;
  ASSERT_EQ(Tool({"synth", "-o", dir.Path("s.jsonl"), "--seed", "7", "--frames", "600"}).status, 0);
  EXPECT_EQ(dir.Read("s.jsonl"), a);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"s.gt.txt", "s.jsonl", "s.people.json"}));
}

// The scene's ground truth file holds each person's true face box in every
// frame they are in view. Without noise and misses, with the dead band off,
// the reported boxes are those boxes: nothing missed, and the false boxes
// are the objects kept a frame after their person left. (A kept box may win
// a match by continuity over the exact one, so MOTP is just under 1.)
TEST(ReplaySynth, GroundTruthFileScoresAPerfectDetectorAsPerfect) {
  Scratch dir;
  ASSERT_EQ(Tool({"synth", "-o", dir.Path("s.jsonl"), "--seed", "5", "--frames", "900", "--miss-rate", "0",
                  "--position-noise", "0"}).status, 0);
  const std::string gt = dir.Read("s.gt.txt");
  ASSERT_FALSE(gt.empty());
  const auto r = Tool({"run", dir.Path("s.jsonl"), "--steadiness", "0,0", "--retry-count", "0", "--gt", dir.Path("s.gt.txt"),
                       "--summary-json", dir.Path("r.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json s = nlohmann::json::parse(dir.Read("r.json"));
  EXPECT_EQ(s["gt.CLR_FN"], 0);
  EXPECT_EQ(s["gt.CLR_FP"], s["faces.kept_objects"]);
  EXPECT_GT(s["gt.MOTP"].get<double>(), 0.99);
  EXPECT_EQ(s["gt.GT_Dets"], std::count(gt.begin(), gt.end(), '\n'));
  EXPECT_EQ(s["gt.Dets"].get<int64_t>(), s["gt.GT_Dets"].get<int64_t>() + s["faces.kept_objects"].get<int64_t>());
}

// A face of truth `who` at (x, 500), size 100, looking straight ahead.
FrameFace Face(int32_t x) {
  FrameFace f;
  std::memset(&f, 0, sizeof(f));
  f.x = x;
  f.y = 500;
  f.size = 100;
  f.confidence = 800;
  f.dirConfidence = 800;
  f.age = f.ageConfidence = f.gender = f.genderConfidence = QOR_NO_VALUE;
  f.gazeLR = f.gazeUD = f.blinkLeft = f.blinkRight = QOR_NO_VALUE;
  for (int32_t& e : f.expressionScore) e = QOR_NO_VALUE;
  f.expressionDegree = f.userId = f.recognitionScore = QOR_NO_VALUE;
  return f;
}

struct Person {
  int32_t truth;
  int32_t x, vx;
  std::vector<int> missed;  // frames without a detection
};

qor_replay::Recording Scene(const std::vector<Person>& people, int frames) {
  qor_replay::Recording rec;
  FrameResult fr;
  for (int f = 0; f < frames; ++f) {
    std::memset(&fr, 0, sizeof(fr));
    int32_t truth[QOR_MAX_FACES];
    for (const Person& p : people) {
      if (std::find(p.missed.begin(), p.missed.end(), f) != p.missed.end()) continue;
      truth[fr.faces.faceCount] = p.truth;
      fr.faces.face[fr.faces.faceCount++] = Face(p.x + p.vx * f);
    }
    rec.AddFrame(fr, qor_replay::kNoTime, truth, nullptr);
  }
  return rec;
}

nlohmann::json RunSummary(const Scratch& dir, const qor_replay::Recording& rec, std::vector<std::string> args) {
  dir.Write("scene.jsonl", qor_replay::EncodeRecording(rec, qor_replay::Format::kJsonLines, false));
  std::vector<std::string> all{"run", dir.Path("scene.jsonl"), "--summary-json", dir.Path("s.json")};
  all.insert(all.end(), args.begin(), args.end());
  const auto r = Tool(all);
  EXPECT_EQ(r.status, 0) << r.err;
  return nlohmann::json::parse(dir.Read("s.json"));
}

// Two people walk towards each other on one line, 10 pixels a frame, and
// pass between frames 10 and 11. A tracker that matches by nearest position
// hands each one the other's identifier there: frame 11's detections lie 5
// pixels from the other's frame-10 position and 10 from their own.
TEST(ReplayTruth, CrossingPathsSwapIdentifiersOnceWithTheSteadinessOff) {
  Scratch dir;
  const qor_replay::Recording rec = Scene({{0, 400, 10, {}}, {1, 605, -10, {}}}, 30);
  const nlohmann::json s = RunSummary(dir, rec, {"--steadiness", "0,0", "--flags", "faceTracking"});
  EXPECT_EQ(s["faces.ids"], 2);
  EXPECT_EQ(s["faces.switches"], 2);    // each person changes identifier once
  EXPECT_EQ(s["faces.fragmented"], 2);  // each visit spread over both identifiers
  EXPECT_EQ(s["faces.visits"], 2);
  // Person 0 has identifier 0 for frames 0-10 (11) and 1 for 11-29 (19), and
  // person 1 the reverse: the best one-to-one matching pairs each with the
  // identifier it held 19 frames. 60 true and 60 reported objects.
  EXPECT_DOUBLE_EQ(s["faces.idf1"].get<double>(), 2.0 * 38 / 120);
  EXPECT_DOUBLE_EQ(s["faces.idp"].get<double>(), 38.0 / 60);
  EXPECT_DOUBLE_EQ(s["faces.idr"].get<double>(), 38.0 / 60);
  // However long the view gap, a person's first sighting starts a visit.
  const nlohmann::json wide = RunSummary(dir, rec, {"--steadiness", "0,0", "--flags", "faceTracking",
                                                     "--view-gap", "9223372036854775807"});
  EXPECT_EQ(wide["faces.switches"], 2);
  EXPECT_EQ(wide["faces.visits"], 2);
}

TEST(ReplayTruth, AMissNoLongerThanTheRetryCountKeepsTheIdentifier) {
  Scratch dir;
  const qor_replay::Recording rec = Scene({{4, 300, 3, {10, 11, 12}}}, 40);
  struct Case {
    const char* retry;
    int ids, switches;
  };
  for (const Case& c : {Case{"5", 1, 0}, Case{"3", 1, 0}, Case{"2", 2, 1}}) {
    SCOPED_TRACE(c.retry);
    const nlohmann::json s = RunSummary(dir, rec, {"--retry-count", c.retry});
    EXPECT_EQ(s["faces.ids"], c.ids);
    EXPECT_EQ(s["faces.switches"], c.switches);
    EXPECT_EQ(s["faces.fragmented"], c.switches);
  }
}

// IDF1 and switches from outcomes made by hand, without the library.
TEST(ReplayTruth, IdentityFiguresOfAHandMadeCase) {
  // Frames 0-3: P (truth 1) and Q (truth 2) detected; Q missing in frame 3.
  qor_replay::Recording rec;
  FrameResult fr;
  std::memset(&fr, 0, sizeof(fr));
  const int32_t truths[2] = {1, 2};
  for (int f = 0; f < 4; ++f) {
    fr.faces.faceCount = f < 3 ? 2 : 1;
    fr.faces.face[0] = Face(100);
    fr.faces.face[1] = Face(900);
    rec.AddFrame(fr, qor_replay::kNoTime, truths, nullptr);
  }
  // Reported: identifiers 0 and 1, swapped from frame 2, and in frame 3 the
  // identifier 0 kept while undetected.
  const int32_t ids[4][2] = {{0, 1}, {0, 1}, {1, 0}, {1, 0}};
  qor_replay::Settings settings;
  settings.flags = qor_replay::ParseFlags("faceTracking");
  qor_replay::Summary summary(rec, settings, qor_replay::SummaryOptions{});
  qor_replay::FrameOutcome o;
  for (size_t f = 0; f < 4; ++f) {
    o.faceCount = 2;
    for (int k = 0; k < 2; ++k) {
      o.faces[k].trackingId = ids[f][k];
      o.faces[k].detectIndex = f == 3 && k == 1 ? -1 : k;
    }
    o.used = f;
    summary.Add(f, o);
  }
  const qor_replay::Figures figures = summary.Finish();
  // Pairs (P,0) 2, (P,1) 2, (Q,1) 2, (Q,0) 1: the best matching P-0, Q-1
  // holds 4 of 7 true objects and 8 reported ones.
  EXPECT_EQ(figures.Find("faces.switches")->value, 2);
  EXPECT_EQ(figures.Find("faces.fragmented")->value, 2);
  EXPECT_DOUBLE_EQ(figures.Find("faces.idp")->value, 4.0 / 8);
  EXPECT_DOUBLE_EQ(figures.Find("faces.idr")->value, 4.0 / 7);
  EXPECT_DOUBLE_EQ(figures.Find("faces.idf1")->value, 8.0 / 15);

  // A person seen as identifier 5 in frames 0 and 1, out of view for longer
  // than the view gap, back as identifier 6 in frames 5 and 6: no switch and
  // two visits, but one true trajectory over the whole recording, of which
  // either identifier covers half.
  qor_replay::Recording back;
  for (int f = 0; f < 7; ++f) {
    fr.faces.faceCount = f < 2 || f > 4 ? 1 : 0;
    back.AddFrame(fr, qor_replay::kNoTime, truths, nullptr);
  }
  qor_replay::SummaryOptions gap;
  gap.viewGap = 2;
  qor_replay::Summary again(back, settings, gap);
  for (size_t f = 0; f < 7; ++f) {
    o.faceCount = f < 2 || f > 4 ? 1 : 0;
    o.faces[0].trackingId = f < 2 ? 5 : 6;
    o.faces[0].detectIndex = 0;
    o.used = f;
    again.Add(f, o);
  }
  const qor_replay::Figures returned = again.Finish();
  EXPECT_EQ(returned.Find("faces.switches")->value, 0);
  EXPECT_EQ(returned.Find("faces.visits")->value, 2);
  EXPECT_DOUBLE_EQ(returned.Find("faces.idf1")->value, 0.5);
  // With each visit its own trajectory, each identifier explains its visit.
  EXPECT_DOUBLE_EQ(returned.Find("faces.idf1_visit")->value, 1.0);

  // The matching is the best one, not the greedy one: r0-c0 (3) would block
  // r0-c1 (2) + r1-c0 (2).
  EXPECT_EQ(qor_replay::MaxWeightMatching({{0x000000000ULL, 3}, {0x000000001ULL, 2}, {0x100000000ULL, 2}}), 4);
}

// The four attribute errors from outcomes made by hand: the stabilised age
// lies above the truth in some frames and below it in others, a value whose
// status is -1 is not scored, and a raw user of -127 (not recognised) is no
// estimate at all.
TEST(ReplayTruth, AttributeErrorsOfAHandMadeCase) {
  qor_replay::Recording rec;
  FrameResult fr;
  std::memset(&fr, 0, sizeof(fr));
  const int32_t truth = 1;
  const int32_t rawAge[4] = {30, 20, 35, 40}, rawGender[4] = {0, 0, 1, 1}, rawExpression[4] = {2, 3, 2, 2},
                rawUser[4] = {12, QOR_NOT_RECOGNISED, 13, 12};
  for (int f = 0; f < 4; ++f) {
    fr.faces.faceCount = 1;
    FrameFace face = Face(100);
    face.age = rawAge[f];
    face.ageConfidence = 500;
    face.gender = rawGender[f];
    face.genderConfidence = 500;
    for (int e = 0; e < QOR_EXPRESSIONS; ++e) face.expressionScore[e] = e == rawExpression[f] ? 80 : 10;
    face.expressionDegree = 0;
    face.userId = rawUser[f];
    face.recognitionScore = rawUser[f] == QOR_NOT_RECOGNISED ? QOR_NOT_RECOGNISED : 700;
    fr.faces.face[0] = face;
    rec.AddFrame(fr, qor_replay::kNoTime, &truth, nullptr);
  }
  // Shown: age 34, 27, 31 (4 above, 3 below, 1 above the true 30), then
  // status -1; gender, expression and user each wrong once in three.
  const int32_t status[4] = {QOR_STATUS_COLLECTING, QOR_STATUS_SETTLED, QOR_STATUS_HELD, QOR_STATUS_NONE};
  const int32_t age[4] = {34, 27, 31, 99}, gender[4] = {1, 0, 1, 0}, expression[4] = {2, 2, 3, 0},
                user[4] = {12, 7, 12, 5};
  qor_replay::People people;
  people[truth] = qor_replay::PersonTruth{30, 1, 2, 12};
  qor_replay::Settings settings;
  settings.flags = qor_replay::ParseFlags("faceTracking,age,gender,expression,recognition");
  qor_replay::SummaryOptions options;
  options.people = &people;
  qor_replay::Summary summary(rec, settings, options);
  qor_replay::FrameOutcome o;
  std::memset(o.faces, 0, sizeof(o.faces));
  for (size_t f = 0; f < 4; ++f) {
    o.faceCount = 1;
    FaceResult& r = o.faces[0];
    r.trackingId = 0;
    r.detectIndex = 0;
    r.ageStatus = r.genderStatus = r.expressionStatus = r.recognitionStatus = status[f];
    r.age = age[f];
    r.gender = gender[f];
    r.expression = expression[f];
    r.userId = user[f];
    o.used = f;
    summary.Add(f, o);
  }
  const qor_replay::Figures figures = summary.Finish();
  struct Want {
    const char* key;
    double shown, raw;
  } const wants[] = {
      {"age_mae", (4.0 + 3 + 1) / 3, (0.0 + 10 + 5 + 10) / 4},
      {"gender_error", 1.0 / 3, 2.0 / 4},
      {"expression_error", 1.0 / 3, 1.0 / 4},
      {"user_error", 1.0 / 3, 1.0 / 3},
      {"coverage.age", 2.0 / 4, std::nan("")},
  };
  for (const Want& w : wants) {
    const qor_replay::Metric* m = figures.Find(w.key);
    ASSERT_NE(m, nullptr) << w.key;
    EXPECT_DOUBLE_EQ(m->value, w.shown) << w.key;
    if (std::isnan(w.raw)) {
      EXPECT_TRUE(std::isnan(m->raw)) << w.key;
    } else {
      EXPECT_DOUBLE_EQ(m->raw, w.raw) << w.key;
    }
  }
}

TEST(ReplaySweep, ARowEqualsARunWithTheSameSettings) {
  Scratch dir;
  ASSERT_EQ(Tool({"synth", "-o", dir.Path("s.jsonl"), "--frames", "900", "--seed", "3"}).status, 0);
  const auto r = Tool({"sweep", dir.Path("s.jsonl"), "--retry-count", "1,6", "--steadiness", "0,0:30,30",
                       "--csv", dir.Path("t.csv"), "--metrics", "faces.switches,faces.idf1,flicker.age,settle.user"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string csv = dir.Read("t.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "retry-count,steadiness,faces.switches,faces.idf1,flicker.age,settle.user,front");
  EXPECT_NE(r.out.find("front  retry-count  steadiness  faces.switches"), std::string::npos) << r.out;

  const qor_replay::Recording rec = qor_replay::ReadRecording(dir.Path("s.jsonl"), {});
  const qor_replay::People people = qor_replay::ParsePeople("p", dir.Read("s.people.json"));
  qor_replay::SummaryOptions options;
  options.people = &people;
  const std::vector<qor_replay::Settings> combos =
      qor_replay::Combinations({{{1}, {6}}, {{0, 0}, {30, 30}}, {}, {}, {}, {}, {}, {}, {}, {}}, qor_replay::Settings::AllFlags());
  ASSERT_EQ(combos.size(), 4u);
  const std::vector<qor_replay::Figures> rows = qor_replay::Sweep(rec, combos, options, 2, nullptr);
  // The third row: retry count 6, steadiness 0,0.
  const nlohmann::json run = RunSummary(dir, rec, {"--retry-count", "6", "--steadiness", "0,0", "--people", dir.Path("s.people.json")});
  size_t compared = 0;
  for (const qor_replay::Metric& m : rows[2].metrics) {
    if (m.key.rfind("cost_us", 0) == 0) continue;  // time, not outcome
    SCOPED_TRACE(m.key);
    if (std::isnan(m.value)) {
      EXPECT_TRUE(run[m.key].is_null());
    } else {
      EXPECT_DOUBLE_EQ(run[m.key].get<double>(), m.value);
    }
    ++compared;
  }
  EXPECT_GT(compared, 40u);
  // The CSV holds the same figure.
  std::istringstream lines(csv);
  std::string line;
  for (int i = 0; i < 4; ++i) std::getline(lines, line);
  EXPECT_EQ(line.rfind("\"6\",\"0,0\"," + std::to_string(static_cast<int>(run["faces.switches"].get<double>())) + ",", 0), 0u) << line;
}

// A recording of bodies alone: its figures, default columns and MOTChallenge
// output are of bodies, without --as or --metrics.
TEST(ReplaySweep, BodiesAloneGiveBodyColumns) {
  Scratch dir;
  std::string text;
  for (int f = 0; f < 60; ++f) {
    text += "{\"bodies\":[{\"x\":" + std::to_string(300 + 4 * f) + ",\"y\":500,\"size\":200,\"confidence\":900,\"w\":80,\"h\":200,\"truth\":3}]}\n";
  }
  dir.Write("b.jsonl", text);
  const auto sweep = Tool({"sweep", dir.Path("b.jsonl"), "--retry-count", "0,2"});
  ASSERT_EQ(sweep.status, 0) << sweep.err;
  const std::string header = sweep.out.substr(sweep.out.find('\n') + 1, sweep.out.find('\n', sweep.out.find('\n') + 1));
  EXPECT_NE(header.find("bodies.switches  bodies.idf1  bodies.coverage  bodies.ids"), std::string::npos) << header;
  EXPECT_EQ(header.find("faces"), std::string::npos) << header;
  EXPECT_EQ(header.find("flicker"), std::string::npos) << header;
  const auto run = Tool({"run", dir.Path("b.jsonl"), "-o", dir.Path("t.txt")});
  ASSERT_EQ(run.status, 0) << run.err;
  // Frame 1: the box of 200 with the 80 x 200 aspect, centred on (300, 500).
  EXPECT_EQ(dir.Read("t.txt").substr(0, 24), "1,0,260,400,80,200,0.900") << dir.Read("t.txt");
}

// A small well-formedness check of XML: balanced elements, quoted
// attributes, known entities. Returns the elements as (name, attributes).
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  int depth;
};

bool ParseXml(const std::string& s, std::vector<Element>* out, std::string* error) {
  std::vector<std::string> open;
  size_t i = 0;
  auto fail = [&](const std::string& what) {
    *error = what + " at " + std::to_string(i);
    return false;
  };
  while (i < s.size()) {
    if (s[i] != '<') {
      if (s[i] == '&') {
        const size_t semi = s.find(';', i);
        const std::string ent = s.substr(i, semi == std::string::npos ? 0 : semi - i + 1);
        if (ent != "&amp;" && ent != "&lt;" && ent != "&gt;" && ent != "&quot;" && ent != "&apos;") return fail("entity");
      }
      ++i;
      continue;
    }
    if (s.compare(i, 9, "<![CDATA[") == 0) {
      i = s.find("]]>", i);
      if (i == std::string::npos) return fail("CDATA");
      i += 3;
      continue;
    }
    if (s.compare(i, 2, "<?") == 0) {
      i = s.find("?>", i);
      if (i == std::string::npos) return fail("declaration");
      i += 2;
      continue;
    }
    const size_t end = s.find('>', i);
    if (end == std::string::npos) return fail("tag");
    std::string tag = s.substr(i + 1, end - i - 1);
    i = end + 1;
    if (tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) return fail("closing " + tag);
      open.pop_back();
      continue;
    }
    const bool selfClosing = tag.back() == '/';
    if (selfClosing) tag.pop_back();
    Element e;
    size_t p = tag.find_first_of(" \n");
    e.name = tag.substr(0, p);
    e.depth = static_cast<int>(open.size());
    while (p != std::string::npos && p < tag.size()) {
      p = tag.find_first_not_of(" \n", p);
      if (p == std::string::npos) break;
      const size_t eq = tag.find('=', p);
      if (eq == std::string::npos || eq + 1 >= tag.size() || tag[eq + 1] != '"') return fail("attribute in " + tag);
      const size_t close = tag.find('"', eq + 2);
      if (close == std::string::npos) return fail("attribute value in " + tag);
      e.attributes[tag.substr(p, eq - p)] = tag.substr(eq + 2, close - eq - 2);
      p = close + 1;
    }
    out->push_back(e);
    if (!selfClosing) open.push_back(e.name);
  }
  if (!open.empty()) return fail("unclosed " + open.back());
  return true;
}

TEST(ReplayTimeline, OneLanePerIdentifierColouredByTruth) {
  Scratch dir;
  // The crossing scene: lane 0 is person 0, then person 1; lane 1 the
  // reverse. Person 1, on lane 0 after the crossing, is missed in frames 25
  // and 26 and kept meanwhile.
  const qor_replay::Recording rec = Scene({{0, 400, 10, {}}, {1, 605, -10, {25, 26}}}, 30);
  dir.Write("scene.jsonl", qor_replay::EncodeRecording(rec, qor_replay::Format::kJsonLines, false));
  const auto r = Tool({"run", dir.Path("scene.jsonl"), "--steadiness", "0,0", "--svg", dir.Path("t.svg")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = dir.Read("t.svg");
  std::vector<Element> elements;
  std::string error;
  ASSERT_TRUE(ParseXml(svg, &elements, &error)) << error;
  ASSERT_FALSE(elements.empty());
  EXPECT_EQ(elements[0].name, "svg");
  EXPECT_EQ(elements[0].attributes["xmlns"], "http://www.w3.org/2000/svg");
  EXPECT_EQ(elements[0].attributes["version"], "1.1");
  // Bars of each lane, in order: class p<person>, " k" when kept.
  std::map<std::string, std::vector<std::string>> lanes;
  std::string lane;
  int laneDepth = -1;
  for (const Element& e : elements) {
    if (e.depth <= laneDepth) lane.clear();
    if (e.name == "g" && e.attributes.count("id") && e.attributes.at("id").rfind("lane-", 0) == 0) {
      lane = e.attributes.at("id");
      laneDepth = e.depth;
      lanes[lane];
    } else if (!lane.empty() && e.name == "rect") {
      lanes[lane].push_back(e.attributes.at("class"));
    }
  }
  ASSERT_EQ(lanes.size(), 2u);
  EXPECT_EQ(lanes["lane-0"], (std::vector<std::string>{"p0", "p1", "p1 k", "p1"}));
  EXPECT_EQ(lanes["lane-1"], (std::vector<std::string>{"p1", "p0"}));
  EXPECT_NE(svg.find("font-family:sans-serif"), std::string::npos);
}

}  // namespace

// Above 300 identifiers the lanes show the first 300 and an overview strip
// the whole length; --window picks the lanes' window; --kind one kind.
TEST(ReplayTimeline, WindowOverviewAndKinds) {
  Scratch dir;
  ASSERT_EQ(Tool({"synth", "-o", dir.Path("s.jsonl"), "--frames", "9000", "--seed", "3"}).status, 0);
  struct Case {
    std::vector<std::string> args;
    size_t faceLanes, bodyLanes;  // 0: none; 1: some
    bool overview;
  } const cases[] = {
      {{}, 1, 1, true},
      {{"--window", "0:20"}, 1, 1, true},
      {{"--kind", "bodies"}, 0, 1, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"run", dir.Path("s.jsonl"), "--svg", dir.Path("t.svg")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = Tool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Element> elements;
    std::string error;
    ASSERT_TRUE(ParseXml(dir.Read("t.svg"), &elements, &error)) << error;
    size_t faces = 0, bodies = 0;
    bool overview = false;
    for (const Element& e : elements) {
      const auto id = e.attributes.find("id");
      if (id == e.attributes.end()) continue;
      if (id->second.rfind("lane-b", 0) == 0) {
        ++bodies;
      } else if (id->second.rfind("lane-", 0) == 0) {
        ++faces;
      }
      overview = overview || id->second == "overview";
    }
    EXPECT_LE(faces + bodies, qor_replay::kMaxLanes);
    EXPECT_EQ(faces > 0, c.faceLanes > 0);
    EXPECT_EQ(bodies > 0, c.bodyLanes > 0);
    EXPECT_EQ(overview, c.overview);
    if (c.args.empty()) {
      EXPECT_EQ(faces + bodies, qor_replay::kMaxLanes);
    }
  }
  const auto bad = Tool({"run", dir.Path("s.jsonl"), "--svg", dir.Path("t.svg"), "--window", "20:10"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "qor_replay: --window 20:10: expected START:END, seconds, 0 <= START < END\n");
}

// Times far from zero, 200 ms apart: the ticks of the time axis are
// counted, not summed, so the picture is drawn (a sum of 20 ms steps never
// grows past 10^15 s) with its handful of ticks.
TEST(ReplayTimeline, TimeAxisOfFarTimesIsDrawn) {
  Scratch dir;
  const std::string face = "{\"x\":500,\"y\":400,\"size\":100,\"confidence\":800}";
  dir.Write("far.jsonl", "{\"t\":1000000000000000000,\"faces\":[" + face + "]}\n" +
                             "{\"t\":1000000000000000200,\"faces\":[" + face + "]}\n");
  const auto r = Tool({"run", dir.Path("far.jsonl"), "--flags", "faceTracking", "--svg", dir.Path("t.svg")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = dir.Read("t.svg");
  size_t ticks = 0;
  for (size_t at = svg.find("class=\"tick\""); at != std::string::npos; at = svg.find("class=\"tick\"", at + 1)) ++ticks;
  EXPECT_GE(ticks, 3u);  // the axis title and at least two tick labels
  EXPECT_LE(ticks, 60u);
}

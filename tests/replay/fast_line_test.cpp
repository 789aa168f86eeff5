// The fast line reader against nlohmann's reader over many generated lines:
// integers of every size, escapes, blanks, reordered and unknown keys, and
// faults. Where the fast reader takes a line, nlohmann must take it too and
// give the same frame; what the whole line reader gives must be what
// nlohmann alone gives; and the lines the tool writes, the fast reader takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fast_line.hpp"
#include "jsonl_frame.hpp"
#include "jsonl_reader.hpp"
#include "record_keys.hpp"
#include "recording.hpp"

namespace {

using qor_replay::FrameSax;
using qor_replay::Recording;

// A small generator of its own, so that the lines are the same on every
// standard library.
class Random {
 public:
  explicit Random(uint64_t seed) : s_(seed) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return static_cast<uint32_t>(s_ >> 16);
  }
  uint32_t Below(uint32_t n) { return Next() % n; }
  bool OneIn(uint32_t n) { return Below(n) == 0; }

 private:
  uint64_t s_;
};

// Builds one line; `plain` stays true while it is written as the tool
// writes lines (no blanks, no escapes, integers in canonical form, no faults).
class LineMaker {
 public:
  explicit LineMaker(Random* r) : r_(*r) {}

  std::string Make(bool* plain) {
    plain_ = true;
    messy_ = r_.OneIn(2);
    line_.clear();
    Blank();
    line_ += '{';
    int members = 0;
    if (r_.OneIn(2)) Member(&members, "t", [this] { Integer(); });
    for (const char* list : {"bodies", "faces"}) {
      if (r_.OneIn(3)) continue;
      const bool faces = list[0] == 'f';
      Member(&members, list, [this, faces] { Entries(faces); });
    }
    if (r_.OneIn(20)) Member(&members, "smile", [this] { Integer(); });
    Blank();
    line_ += '}';
    Blank();
    if (r_.OneIn(8)) Fault();
    *plain = plain_;
    return line_;
  }

 private:
  // Blanks the fast reader passes over (a line holds no newline).
  void Blank() {
    if (!messy_ || !r_.OneIn(3)) return;
    plain_ = false;
    const char blanks[] = {' ', '\t', '\r'};
    for (uint32_t n = 1 + r_.Below(3); n > 0; --n) line_ += blanks[r_.Below(3)];
  }
  template <class F>
  void Member(int* members, const std::string& key, F value) {
    if ((*members)++ > 0) {
      Blank();
      line_ += ',';
    }
    Blank();
    Key(key);
    Blank();
    line_ += ':';
    Blank();
    value();
  }
  // A key, now and then with an escape that spells the same name or
  // another one.
  void Key(const std::string& key) {
    line_ += '"';
    if (messy_ && r_.OneIn(15)) {
      plain_ = false;
      const uint32_t at = r_.Below(static_cast<uint32_t>(key.size()));
      char hex[8];
      snprintf(hex, sizeof(hex), "\\u%04x", static_cast<unsigned char>(key[at]));
      line_ += key.substr(0, at) + hex + key.substr(at + 1);
    } else if (messy_ && r_.OneIn(40)) {
      plain_ = false;
      line_ += key + (r_.OneIn(2) ? "\\n" : "\\\"");
    } else {
      line_ += key;
    }
    line_ += '"';
  }
  void Entries(bool faces) {
    line_ += '[';
    const uint32_t n = r_.OneIn(6) ? 0 : 1 + r_.Below(4);
    for (uint32_t i = 0; i < n; ++i) {
      if (i > 0) {
        Blank();
        line_ += ',';
      }
      Blank();
      Entry(faces);
    }
    Blank();
    line_ += ']';
  }
  void Entry(bool faces) {
    std::vector<std::string> keys = {"x", "y", "size", "confidence"};
    if (faces) {
      for (int k = qor_replay::kRequiredKeys; k < qor_replay::kFaceKeyCount; ++k) {
        if (r_.OneIn(3)) keys.push_back(qor_replay::kFaceKeys[k].name);
      }
    }
    if (r_.OneIn(4)) keys.push_back("truth");
    if (r_.OneIn(6)) {
      keys.push_back("w");
      keys.push_back("h");
    }
    if (messy_ && r_.OneIn(4)) {
      for (size_t i = keys.size(); i > 1; --i) std::swap(keys[i - 1], keys[r_.Below(static_cast<uint32_t>(i))]);
    }
    if (r_.OneIn(40)) keys.pop_back();                           // a required key missing, or w without h
    if (r_.OneIn(40)) keys.push_back(keys[r_.Below(static_cast<uint32_t>(keys.size()))]);  // twice
    line_ += '{';
    int members = 0;
    for (const std::string& k : keys) {
      Member(&members, k, [this, k] {
        if (k == "expressionScore") {
          Scores();
        } else {
          Integer();
        }
      });
    }
    Blank();
    line_ += '}';
  }
  void Scores() {
    line_ += '[';
    const uint32_t n = r_.OneIn(10) ? r_.Below(8) : 5;
    for (uint32_t i = 0; i < n; ++i) {
      if (i > 0) line_ += ',';
      Blank();
      Integer();
    }
    line_ += ']';
  }
  // Mostly small integers; now and then one at or beyond 32 or 64 bits, in
  // a form no record has, or no number at all.
  void Integer() {
    static const char* const odd[] = {"2147483647", "-2147483648", "2147483648", "-2147483649",
                                      "9223372036854775807", "-9223372036854775808",
                                      "18446744073709551615", "18446744073709551616",
                                      "99999999999999999999999", "1000000000000000000"};
    static const char* const strange[] = {"007", "-0", "1.5", "1e3", "2E+1", "-", "+1", "\"1\"",
                                          "true", "null", "[]", "{}", "0x10", ".5"};
    const uint32_t pick = r_.Below(100);
    if (pick < 96) {
      const int64_t v = static_cast<int64_t>(r_.Below(2000)) - 200;
      line_ += std::to_string(v);
    } else if (pick < 99) {
      const std::string v = odd[r_.Below(sizeof(odd) / sizeof(odd[0]))];
      // More than 18 digits the fast reader leaves to the general one.
      if (v.size() - (v[0] == '-' ? 1 : 0) > 18) plain_ = false;
      line_ += v;
    } else {
      plain_ = false;
      line_ += strange[r_.Below(sizeof(strange) / sizeof(strange[0]))];
    }
  }
  // The line cut short, a character dropped, doubled or replaced.
  void Fault() {
    plain_ = false;
    const size_t at = r_.Below(static_cast<uint32_t>(line_.size()));
    switch (r_.Below(4)) {
      case 0:
        line_.resize(at + 1);  // an empty line is the line reader's own fault
        break;
      case 1:
        line_.erase(at, 1);
        break;
      case 2:
        line_.insert(at, 1, line_[at]);
        break;
      default:
        line_[at] = ",:[]{}\"x- "[r_.Below(10)];
        break;
    }
  }

  Random& r_;
  std::string line_;
  bool plain_ = true;
  bool messy_ = false;
};

// What reading a line gave: its fault (empty when none) and its frame in
// canonical JSON Lines.
struct Outcome {
  bool ok;
  std::string error;
  std::string frame;
};

Outcome Finish(bool ok, FrameSax* sax, const Recording& rec, std::string error) {
  if (!ok) {
    sax->Abandon();
    return Outcome{false, error, std::string()};
  }
  sax->Commit();
  std::string frame;
  qor_replay::AppendJsonFrame(rec, rec.FrameCount() - 1, &frame);
  return Outcome{true, std::string(), frame};
}

Outcome ByFastReader(const std::string& line) {
  Recording rec;
  FrameSax sax(&rec);
  sax.Begin();
  const bool ok = qor_replay::ReadFastLine(&sax, line.data(), line.data() + line.size());
  return Finish(ok, &sax, rec, std::string());
}

Outcome ByNlohmann(const std::string& line) {
  Recording rec;
  FrameSax sax(&rec);
  sax.Begin();
  const bool ok = nlohmann::json::sax_parse(line.data(), line.data() + line.size(), &sax);
  return Finish(ok, &sax, rec, sax.Error().empty() ? "not JSON" : sax.Error());
}

Outcome ByLineReader(const std::string& line) {
  Recording rec;
  FrameSax sax(&rec);
  sax.Begin();
  const std::string error = qor_replay::ReadJsonLine(&sax, line.data(), line.data() + line.size());
  return Finish(error.empty(), &sax, rec, error);
}

TEST(ReplayFastLine, AgreesWithNlohmannOnGeneratedLines) {
  Random random(20240611);
  LineMaker maker(&random);
  int plain = 0, taken = 0, refused = 0;
  for (int i = 0; i < 20000; ++i) {
    bool isPlain = false;
    const std::string line = maker.Make(&isPlain);
    SCOPED_TRACE(line);
    const Outcome general = ByNlohmann(line);
    const Outcome fast = ByFastReader(line);
    if (fast.ok) {
      ++taken;
      ASSERT_TRUE(general.ok) << general.error;
      ASSERT_EQ(fast.frame, general.frame);
    }
    const Outcome whole = ByLineReader(line);
    ASSERT_EQ(whole.ok, general.ok);
    ASSERT_EQ(whole.error, general.error);
    ASSERT_EQ(whole.frame, general.frame);
    refused += general.ok ? 0 : 1;
    if (isPlain && general.ok) {
      ++plain;
      EXPECT_TRUE(fast.ok) << "a line as the tool writes it went to the general reader";
    }
  }
  // The lines cover both readers' paths: many taken by the fast reader,
  // many refused.
  EXPECT_GT(plain, 2500) << taken << " taken, " << refused << " refused";
  EXPECT_GT(taken, plain);
  EXPECT_GT(refused, 5000);
}

}  // namespace

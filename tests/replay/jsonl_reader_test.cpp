// The JSON Lines reader: every kind of bad line with its file and line, and
// lines written otherwise than the tool writes them.
#include <gtest/gtest.h>

#include <cstring>

#include "recording.hpp"
#include "replay_test_support.hpp"

namespace {


std::string Faces(int n) {
  std::string s = "{\"faces\":[";
  for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + "{\"x\":1,\"y\":1,\"size\":30,\"confidence\":5}";
  return s + "]}\n";
}

TEST(ReplayJsonLines, BadLinesAreRefusedAtTheirLine) {
  replay_test::ExpectRefused({
      {"not JSON", "{}\n{\"faces\":[}\n", "2: not JSON: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal"},
      {"wrong type", "{\"faces\":[{\"x\":\"1\",\"y\":1,\"size\":30,\"confidence\":5}]}\n", "1: faces[0].x: expected an integer, found a string"},
      {"fraction", "{}\n{}\n{\"bodies\":[{\"x\":1.5,\"y\":1,\"size\":30,\"confidence\":5}]}\n", "3: bodies[0].x: expected an integer, found the fraction 1.5"},
      {"unknown key", "{\"faces\":[{\"x\":1,\"y\":1,\"size\":30,\"confidence\":5,\"smile\":3}]}\n", "1: faces[0]: unknown key \"smile\""},
      {"too many faces", "{}\n" + Faces(35) + Faces(36), "3: more than 35 faces"},
      {"short expression", "{\"faces\":[{\"x\":1,\"y\":1,\"size\":30,\"confidence\":5,\"expressionScore\":[1,2]}]}\n", "1: faces[0].expressionScore: 2 values, expected five"},
      {"out of 32 bits", "{\"faces\":[{\"x\":4294967296,\"y\":1,\"size\":30,\"confidence\":5}]}\n", "1: faces[0].x: 4294967296 does not fit in 32 bits"},
      {"out of 64 bits", "{\"faces\":[{\"x\":99999999999999999999999,\"y\":1,\"size\":30,\"confidence\":5}]}\n", "1: faces[0].x: 99999999999999999999999 does not fit in 32 bits"},
      {"negative truth", "{\"faces\":[{\"x\":1,\"y\":1,\"size\":30,\"confidence\":5,\"truth\":-3}]}\n", "1: faces[0].truth: -3 is negative"},
      {"expression as a number", "{\"faces\":[{\"x\":1,\"y\":1,\"size\":30,\"confidence\":5,\"expressionScore\":5}]}\n", "1: faces[0].expressionScore: expected an array of five integers, found a number"},
      {"long unknown key", "{\"faces\":[{\"x\":1,\"" + std::string(64, 'k') + "\":1}]}\n", "1: faces[0]: unknown key \"" + std::string(64, 'k') + "\""},
      {"giant key", "{\"faces\":[{\"x\":1,\"" + std::string(100000, 'k') + "\":1}]}\n", "1: a key of more than 64 bytes"},
      {"giant number", "{}\n{\"t\":" + std::string(33, '7') + "}\n", "2: a number of more than 32 characters"},
      {"escape in a key", "{\"faces\":[{\"x\":1,\"\\u001b[2J\":1}]}\n", "1: faces[0]: unknown key \"\\x1b[2J\""},
      {"zero byte in a line", "{}\n{\"t\":1,\"faces\":[]}\n{\"t\":2}" + std::string(1, '\0') + "{}\n", "3: a zero byte at column 8"},
  });
}

// A line with blanks, its keys in another order and a \r\n end reads as
// the canonical line of the same frame, and is written back as that line
// (fast_line_test compares the fast reader with the general one).
TEST(ReplayJsonLines, SpacedAndReorderedLinesReadAsTheCanonicalOnes) {
  const std::string a =
      "{\"faces\":[{\"x\":1,\"y\":2,\"size\":30,\"confidence\":5,\"age\":-128,\"expressionScore\":[1,2,3,4,5]}],\"t\":7}\n";
  const std::string b =
      " { \"t\" : 7 , \"faces\" : [ { \"expressionScore\" : [ 1 , 2 , 3 , 4 , 5 ] , \"confidence\":5e0,"
      "\"size\":30,\"y\":2,\"x\":1 } ] }\r\n";
  qor_replay::ReadOptions o;
  const qor_replay::Recording ra = qor_replay::ParseRecording("a", a, o);
  const qor_replay::Recording rb = qor_replay::ParseRecording("b", b.substr(0, b.find("5e0")) + "5" + b.substr(b.find("5e0") + 3), o);
  EXPECT_EQ(qor_replay::EncodeRecording(ra, qor_replay::Format::kJsonLines, false),
            "{\"t\":7,\"faces\":[{\"x\":1,\"y\":2,\"size\":30,\"confidence\":5,\"expressionScore\":[1,2,3,4,5]}]}\n");
  EXPECT_EQ(qor_replay::EncodeRecording(rb, qor_replay::Format::kJsonLines, false),
            qor_replay::EncodeRecording(ra, qor_replay::Format::kJsonLines, false));
  // An exponent is a number JSON allows but not an integer of a record.
  EXPECT_THROW(qor_replay::ParseRecording("b", b, o), qor_replay::BadInput);
}

}  // namespace

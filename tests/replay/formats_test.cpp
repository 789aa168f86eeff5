// Recognising a recording's format from its first bytes: what is neither
// text nor raw records, and a file that is not there.
#include <gtest/gtest.h>

#include <cstring>

#include "recording.hpp"
#include "replay_test_support.hpp"

namespace {

using replay_test::RawRecords;
using replay_test::Scratch;
using replay_test::Tool;

TEST(ReplayFormats, WhatIsNeitherTextNorRawRecordsIsRefused) {
  replay_test::ExpectRefused({
      {"zero byte near the start", "{\"t\":1}\n{\"t\"" + std::string(1, '\0') + "}\n", "2: neither text (a zero byte at column 5) nor raw records (they begin with \"QORREC01\", this file with \"{\"t\":1}\\x0a\")"},
      {"wrong magic", "QORREC02" + RawRecords(0, 0).substr(8), "1: neither text (a zero byte at column 11) nor raw records (they begin with \"QORREC01\", this file with \"QORREC02\")"},
      {"zeroed magic", std::string(8, '\0') + RawRecords(0, 0).substr(8), "1: neither text (a zero byte at column 1) nor raw records (they begin with \"QORREC01\", this file with \"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\")"},
  });
}

TEST(ReplayFormats, AMissingFileIsRefusedAtLineZero) {
  Scratch dir;
  const auto r = Tool({"run", dir.Path("missing.jsonl"), "-o", dir.Path("out.jsonl")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, dir.Path("missing.jsonl") + ":0: cannot open: No such file or directory\n");
  // The failed run must not leave even an empty out.jsonl behind.
  EXPECT_TRUE(dir.Files().empty());
}

}  // namespace

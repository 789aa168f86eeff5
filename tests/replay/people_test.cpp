// The people file: what synth writes reads back, and each fault is reported
// at the line where it stands.
#include <gtest/gtest.h>

#include <string>

#include "people.hpp"

namespace {

// Checks the people file's text form in memory, without the command or files on disk. One test
// encodes two people and parses the text back; the other feeds faulty texts to ParsePeople and
// compares the message of the BadInput it throws. The name "p" passed to the parser is only a
// label that opens each message.
TEST(ReplayPeople, WhatIsWrittenReadsBack) {
  qor_replay::People people;
  people[3] = qor_replay::PersonTruth{30, 1, 2, 12};
  people[0] = qor_replay::PersonTruth{61, 0, QOR_NO_VALUE, -1};
  // Person 3 was added first, yet 0 is written first: entries come out in order of truth. A
  // missing expression is written as its plain number, -128.
  const std::string text = qor_replay::EncodePeople(people);
  EXPECT_EQ(text,
            "{\"people\":[\n{\"truth\":0,\"age\":61,\"gender\":0,\"expression\":-128,\"userId\":-1},\n"
            "{\"truth\":3,\"age\":30,\"gender\":1,\"expression\":2,\"userId\":12}\n]}\n");
  const qor_replay::People back = qor_replay::ParsePeople("p", text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back.at(3).age, 30);
  EXPECT_EQ(back.at(3).userId, 12);
  EXPECT_EQ(back.at(0).expression, QOR_NO_VALUE);
}

TEST(ReplayPeople, FaultsAreReportedAtTheirLine) {
  struct Case {
    const char* name;
    std::string content;
    std::string message;  // after "p:"
  };
  const Case cases[] = {
      {"a field of the wrong type", "{\"people\":[\n{\"truth\":0,\"age\":25},\n{\"truth\":1,\n \"age\":\"x\"}]}\n",
       "4: people[1].age: expected an integer of 32 bits"},
      {"an entry that is no object", "{\"people\":[\n{\"truth\":0},\n\n  7]}\n", "4: people[1]: expected an object"},
      {"a missing key, at its entry", "{\"people\":[\n{\"truth\":0},\n{\n\"age\":3}\n]}", "3: people[1]: the key \"truth\" is missing"},
      {"a list that is no list", "{\n\"other\":[{\"age\":1}],\n\"people\":\n  {}}", "4: expected {\"people\":[...]}"},
      {"a later list of the same name", "{\"people\":[7],\n\"people\":[\n{\"truth\":\"a\"}]}", "3: people[0].truth: expected an integer of 32 bits"},
      {"other lists pass unnoticed", "{\"x\":[{\"a\":1},\n{}],\n\"people\":[\n{\"truth\":1},\n{\"truth\":true}]}", "5: people[1].truth: expected an integer of 32 bits"},
      {"not JSON", "{\"people\":[\n{\"truth\":1},\n{\"truth\":1,}]}", "3: not JSON: syntax error while parsing object key - unexpected '}'; expected string literal"},
      {"a person twice", "{\"people\":[\n{\"truth\":4,\"age\":20},\n{\"truth\":5},\n{\"age\":30,\n\"truth\":4}]}", "4: people[2]: truth 4 appears twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      qor_replay::ParsePeople("p", c.content);
      // Without this, a text that parses cleanly would let the case pass unnoticed.
      ADD_FAILURE() << "read without a fault";
    } catch (const qor_replay::BadInput& e) {
      EXPECT_EQ(std::string(e.what()), "p:" + c.message);
    }
  }
}

}  // namespace

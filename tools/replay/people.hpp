// What each real person of a recording is: the people file synth writes
// beside a scene (SCENE.people.json), read and written, or a stand-in made
// from the recording's own estimates.
#ifndef QOR_REPLAY_PEOPLE_HPP
#define QOR_REPLAY_PEOPLE_HPP

#include <cstdint>
#include <string>
#include <unordered_map>

#include "recording.hpp"

namespace qor_replay {

// What a person really is; QOR_NO_VALUE where unknown.
struct PersonTruth {
  int32_t age = QOR_NO_VALUE;
  int32_t gender = QOR_NO_VALUE;
  int32_t expression = QOR_NO_VALUE;
  int32_t userId = QOR_NO_VALUE;
};
using People = std::unordered_map<int32_t, PersonTruth>;

// SCENE.jsonl -> SCENE.people.json, where synth puts what each person is.
std::string PeoplePathFor(const std::string& recordingPath);
// SCENE.jsonl -> SCENE.gt.txt, where synth puts the people's true face boxes.
std::string GroundTruthPathFor(const std::string& recordingPath);
// {"people":[{"truth":N,"age":A,...},...]}, one person a line, by truth.
std::string EncodePeople(const People& people);
// Throws BadInput "NAME:LINE: ...", LINE where the fault stands.
People ParsePeople(const std::string& name, const std::string& content);
// When no people file exists: each person's most frequent raw estimate
// (the median for age), a stand-in that is right when the camera errs on
// either side of the truth.
People PeopleFromEstimates(const Recording& rec);

// The expression of five scores as the library picks it: the greatest
// value, the lower index on a tie, 0 when none is above 0.
int32_t ExpressionOf(const int32_t* scores);

}  // namespace qor_replay

#endif  // QOR_REPLAY_PEOPLE_HPP

// The people file: a small JSON document, read whole into nlohmann's DOM;
// a parser callback notes where each entry and key begins, so that a fault
// is reported at its line.
#include "people.hpp"

#include <algorithm>
#include <climits>
#include <iterator>
#include <map>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "input_text.hpp"

namespace qor_replay {

std::string PeoplePathFor(const std::string& recordingPath) {
  const size_t slash = recordingPath.find_last_of('/');
  const size_t dot = recordingPath.find_last_of('.');
  // A dot counts as the start of an extension only after the last slash: "runs.v2/scene" has none
  // and gives "runs.v2/scene.people.json".
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExt ? recordingPath.substr(0, dot) : recordingPath) + ".people.json";
}

std::string GroundTruthPathFor(const std::string& recordingPath) {
  const std::string people = PeoplePathFor(recordingPath);
  // Swaps the suffix PeoplePathFor added, so both names share one rule for the extension:
  // "a/scene.jsonl" gives "a/scene.gt.txt".
  return people.substr(0, people.size() - std::string(".people.json").size()) + ".gt.txt";
}

std::string EncodePeople(const People& people) {
  std::vector<int32_t> ids;
  for (const auto& p : people) ids.push_back(p.first);
  // The map has no fixed order; sorting makes equal people give equal text.
  std::sort(ids.begin(), ids.end());
  std::string out = "{\"people\":[";
  for (size_t i = 0; i < ids.size(); ++i) {
    const PersonTruth& t = people.at(ids[i]);
    if (i > 0) out += ",";
    // Unknown values are written as the plain number QOR_NO_VALUE, which ParsePeople reads back as
    // the same unknown value.
    out += "\n{\"truth\":" + std::to_string(ids[i]) + ",\"age\":" + std::to_string(t.age) +
           ",\"gender\":" + std::to_string(t.gender) + ",\"expression\":" +
           std::to_string(t.expression) + ",\"userId\":" + std::to_string(t.userId) + "}";
  }
  out += "\n]}\n";
  return out;
}

namespace {

// Reads text, remembering how far the JSON reader has read: at a callback
// the reader has read just past the token it reports (one character more
// after a number).
class TrackedInput {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // The position read is kept outside the iterator, behind a pointer, because the parser works on
  // its own copy of the iterator.
  TrackedInput(const char* p, const char** read) : p_(p), read_(read) {}
  reference operator*() const { return *p_; }
  TrackedInput& operator++() {
    *read_ = ++p_;
    return *this;
  }
  // Goes through the prefix form, so that the position is noted here too.
  TrackedInput operator++(int) {
    TrackedInput before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackedInput& o) const { return p_ == o.p_; }
  bool operator!=(const TrackedInput& o) const { return p_ != o.p_; }

 private:
  const char* p_;
  const char** read_;
};

// The lines where the parts of a people file begin.
struct PeopleLines {
  size_t list = 1;                              // the value of "people"
  std::vector<size_t> entries;                  // each entry
  std::vector<std::map<std::string, size_t>> keys;  // each key of each entry
};

class LineNoter {
 public:
  // Keeps pointers into content and to lines, so both must outlive this object.
  LineNoter(const std::string& content, PeopleLines* lines)
      : begin_(content.data()), end_(begin_ + content.size()), read_(begin_), done_(begin_), lines_(lines) {}
  const char** Read() { return &read_; }

  // Notes the line of the token just reported (depth 1: the root's keys
  // and values, 2: the entries of "people", 3: their keys). The token
  // begins at the first character after the previous one that is neither
  // a blank nor a separator.
  bool Note(int depth, nlohmann::json::parse_event_t event, const nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    // After the key in {"people": [ the reader stands behind the closing quote; the colon and the
    // space are skipped, and the token begins at the bracket. The extra character read after a
    // number may be a comma or a blank, which would be skipped anyway.
    const char* start = done_;
    while (start < end_ && (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n' ||
                            *start == ',' || *start == ':')) {
      ++start;
    }
    // Moves on at every event, also those not recorded below; otherwise the next token would seem
    // to begin too early.
    done_ = read_;
    const size_t line = LineOf(start);
    if (depth == 1 && event == Event::key) {
      inPeople_ = parsed == "people";
      // When "people" occurs twice, the parser keeps the last value, so the lines noted for the
      // earlier one are dropped.
      if (inPeople_) *lines_ = PeopleLines{};
    } else if (depth == 1 && inPeople_ && (event == Event::array_start || event == Event::object_start ||
                                           event == Event::value)) {
      lines_->list = line;
    } else if (depth == 2 && inPeople_ && (event == Event::object_start || event == Event::value ||
                                           event == Event::array_start)) {
      // Entries of any type are counted, also a bare number, so that index i here is index i in
      // the parsed list. The two vectors grow together.
      lines_->entries.push_back(line);
      lines_->keys.emplace_back();
    } else if (depth == 3 && inPeople_ && event == Event::key && !lines_->keys.empty()) {
      // A repeated key overwrites its line, just as the later value replaces the earlier one in
      // the document.
      lines_->keys.back()[parsed.get<std::string>()] = line;
    }
    // True tells the parser to keep the value; this callback only watches.
    return true;
  }

  // Lines count from 1, and a position past the end counts as the end. Each call scans from the
  // start of the text, which suits small files only.
  size_t LineOf(const char* at) const {
    return static_cast<size_t>(std::count(begin_, std::min(at, end_), '\n')) + 1;
  }

 private:
  const char* begin_;
  const char* end_;
  const char* read_;
  const char* done_;  // how far the reader had read at the previous token
  bool inPeople_ = false;
  PeopleLines* lines_;
};

// An integer of 32 bits at key of entry, or QOR_NO_VALUE when absent.
int32_t PersonField(const std::string& where, const nlohmann::json& entry, const char* key,
                    bool required) {
  const auto it = entry.find(key);
  if (it == entry.end()) {
    if (required) throw BadInput(where + ": the key \"" + key + "\" is missing");
    return QOR_NO_VALUE;
  }
  const bool integer = it->is_number_integer();
  // The library also calls unsigned numbers integers. Read as int64_t, 18446744073709551615 would
  // become -1 and pass the range test, so large unsigned values are replaced by INT64_MAX, which
  // fails it.
  const int64_t v = integer && it->is_number_unsigned() && it->get<uint64_t>() > INT32_MAX ? INT64_MAX
                    : integer ? it->get<int64_t>() : 0;
  // A number written as 3.0 is a floating-point value to the parser and is refused, as are null
  // and strings.
  if (!integer || v < INT32_MIN || v > INT32_MAX) {
    throw BadInput(where + "." + key + ": expected an integer of 32 bits");
  }
  return static_cast<int32_t>(v);
}

// The line of entry i.
size_t EntryLine(const PeopleLines& lines, size_t i) {
  // Falls back to the line of the list when no line was noted for the entry.
  return i < lines.entries.size() ? lines.entries[i] : lines.list;
}

// The line of key in entry i, or of the entry when the key is absent.
size_t KeyLine(const PeopleLines& lines, size_t i, const char* key) {
  if (i >= lines.entries.size()) return lines.list;
  const auto it = lines.keys[i].find(key);
  return it != lines.keys[i].end() ? it->second : lines.entries[i];
}

// Reads the fields in a fixed order, with "truth" last, so an entry with several faults is
// reported for the first in this order. Only "truth" is required; it goes out through the pointer
// because it is the map's key, not part of PersonTruth.
PersonTruth PersonOf(const std::string& name, const nlohmann::json& p, size_t i, const PeopleLines& lines,
                     int32_t* truth) {
  auto field = [&](const char* key, bool required) {
    const std::string where = name + ":" + std::to_string(KeyLine(lines, i, key)) + ": people[" +
                              std::to_string(i) + "]";
    return PersonField(where, p, key, required);
  };
  PersonTruth t;
  t.age = field("age", false);
  t.gender = field("gender", false);
  t.expression = field("expression", false);
  t.userId = field("userId", false);
  *truth = field("truth", true);
  return t;
}

}  // namespace

// Syntax errors are caught first, then the outer shape is checked, then each entry in turn. The
// first fault ends the reading with BadInput.
People ParsePeople(const std::string& name, const std::string& content) {
  PeopleLines lines;
  LineNoter noter(content, &lines);
  nlohmann::json doc;
  try {
    const char* begin = content.data();
    doc = nlohmann::json::parse(
        TrackedInput(begin, noter.Read()), TrackedInput(begin + content.size(), noter.Read()),
        [&noter](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
          return noter.Note(depth, event, parsed);
        });
  } catch (const nlohmann::json::parse_error& e) {
    // The parser counts bytes from 1, so byte 10 is offset 9. Zero stays at the start, and an
    // error at the end of the text is held to its size.
    const size_t at = std::min(content.size(), e.byte > 0 ? static_cast<size_t>(e.byte - 1) : 0);
    throw BadInput(name + ":" + std::to_string(noter.LineOf(content.data() + at)) + ": not JSON: " +
                   Abridged(ReaderWords(e.what())));
  }
  const auto list = doc.is_object() ? doc.find("people") : doc.end();
  if (!doc.is_object() || list == doc.end() || !list->is_array()) {
    const size_t line = doc.is_object() && list != doc.end() ? lines.list : 1;
    throw BadInput(name + ":" + std::to_string(line) + ": expected {\"people\":[...]}");
  }
  People people;
  for (size_t i = 0; i < list->size(); ++i) {
    const nlohmann::json& p = (*list)[i];
    if (!p.is_object()) {
      throw BadInput(name + ":" + std::to_string(EntryLine(lines, i)) + ": people[" + std::to_string(i) + "]: expected an object");
    }
    int32_t truth = 0;
    const PersonTruth t = PersonOf(name, p, i, lines, &truth);
    // emplace leaves an existing entry alone and reports false, which shows a repeated truth.
    if (!people.emplace(truth, t).second) {
      throw BadInput(name + ":" + std::to_string(EntryLine(lines, i)) + ": people[" + std::to_string(i) +
                     "]: truth " + std::to_string(truth) + " appears twice");
    }
  }
  return people;
}

People PeopleFromEstimates(const Recording& rec) {
  // votes[a][person][value] is a count, with a = 0 for age, 1 for gender, 2 for expression and 3
  // for userId. The inner map is ordered, and both the median and the ties below rely on that.
  std::unordered_map<int32_t, std::map<int32_t, int64_t>> votes[4];
  for (size_t i = 0; i < rec.faces.size(); ++i) {
    const int32_t id = rec.faceTruth[i];
    if (id == kNoTruth) continue;
    const FrameFace& f = rec.faces[i];
    if (f.age != QOR_NO_VALUE) ++votes[0][id][f.age];
    if (f.gender != QOR_NO_VALUE) ++votes[1][id][f.gender];
    if (f.expressionDegree != QOR_NO_VALUE) ++votes[2][id][ExpressionOf(f.expressionScore)];
    // A face that was not recognised casts no vote, so it cannot outvote the frames in which the
    // person was.
    if (f.userId != QOR_NO_VALUE && f.userId != QOR_NOT_RECOGNISED) ++votes[3][id][f.userId];
  }
  People people;
  for (int a = 0; a < 4; ++a) {
    for (const auto& person : votes[a]) {
      int32_t value = QOR_NO_VALUE;
      if (a == 0) {  // median age
        int64_t total = 0, seen = 0;
        for (const auto& v : person.second) total += v.second;
        for (const auto& v : person.second) {
          seen += v.second;
          // Walks up the ages until half the votes are covered. Ages 30, 30, 40 and 50 give total
          // 4; at 30 seen is 2 and 2 * 2 >= 4, so the lower middle value 30 is taken.
          if (seen * 2 >= total) {
            value = v.first;
            break;
          }
        }
      } else {
        int64_t best = 0;
        for (const auto& v : person.second) {
          // Values come in rising order and only a greater count wins, so a tie goes to the
          // smallest value.
          if (v.second > best) {
            best = v.second;
            value = v.first;
          }
        }
      }
      // Creates the person at the first attribute that has votes; the others stay QOR_NO_VALUE. A
      // person without any votes is left out.
      PersonTruth& t = people[person.first];
      (a == 0 ? t.age : a == 1 ? t.gender : a == 2 ? t.expression : t.userId) = value;
    }
  }
  return people;
}

int32_t ExpressionOf(const int32_t* scores) {
  int32_t best = 0, index = 0;
  for (int32_t i = 0; i < QOR_EXPRESSIONS; ++i) {
    // Scores 10, 40, 40, 0, 5 give index 1, as the second 40 is not greater. The second test keeps
    // a missing score from winning, whatever number marks it.
    if (scores[i] > best && scores[i] != QOR_NO_VALUE) {
      best = scores[i];
      index = i;
    }
  }
  return index;
}

}  // namespace qor_replay

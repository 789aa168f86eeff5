/*
 * Turns the tool's option text into library settings, applies them to a handle and reports what
 * they amount to. A position in kSettings also indexes Settings::values, so applying, describing
 * and reading defaults agree by index alone. The parsers throw std::invalid_argument on malformed
 * text, while the accepted ranges are left to the library, which ApplySettings asks setter by
 * setter. Flags take another path: they are handed over when a handle is created. CheckSettings,
 * LibraryDefault and SettingsWarning each make a handle of their own and delete it before
 * returning, so they leave nothing behind.
 */
#include "settings.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace qor_replay {

// The order matters twice: settings are applied from top to bottom, and values[s] belongs to
// kSettings[s]. The arity must equal the number of values both lambdas touch, and may not exceed
// the four that LibraryDefault has room for. The lambdas capture nothing, which is what lets them
// convert to plain function pointers.
const SettingDef kSettings[] = {
    {"retry-count", "frames a lost object is kept", 1, "0 to 300",
     [](QorHandle h, const int32_t* v) { return QOR_SetTrRetryCount(h, v[0]); },
     [](QorHandle h, int32_t* v) { return QOR_GetTrRetryCount(h, &v[0]); }},
    {"steadiness", "POS,SIZE: position and size dead band, percent of the size", 2,
     "0 to 100 each",
     [](QorHandle h, const int32_t* v) { return QOR_SetTrSteadinessParam(h, v[0], v[1]); },
     [](QorHandle h, int32_t* v) { return QOR_GetTrSteadinessParam(h, &v[0], &v[1]); }},
    {"match-limit", "POS,SIZE: largest move and size change a match may make, percent of the size (-1: none)", 2,
     "-1 (no limit) or 0 to 10000 each",
     [](QorHandle h, const int32_t* v) { return QOR_SetTrMatchLimit(h, v[0], v[1]); },
     [](QorHandle h, int32_t* v) { return QOR_GetTrMatchLimit(h, &v[0], &v[1]); }},
    {"lost-show-count", "frames a lost object is still reported (-1: all it is kept)", 1,
     "-1 or 0 to 300",
     [](QorHandle h, const int32_t* v) { return QOR_SetTrLostShowCount(h, v[0]); },
     [](QorHandle h, int32_t* v) { return QOR_GetTrLostShowCount(h, &v[0]); }},
    {"new-before-lost", "1: a full list drops its longest-lost objects for new detections", 1,
     "0 or 1",
     [](QorHandle h, const int32_t* v) { return QOR_SetTrNewBeforeLost(h, v[0]); },
     [](QorHandle h, int32_t* v) { return QOR_GetTrNewBeforeLost(h, &v[0]); }},
    {"property-threshold", "least direction confidence of a property sample", 1, "0 to 1000",
     [](QorHandle h, const int32_t* v) { return QOR_SetPeThresholdUse(h, v[0]); },
     [](QorHandle h, int32_t* v) { return QOR_GetPeThresholdUse(h, &v[0]); }},
    {"property-angle", "UDMIN,UDMAX,LRMIN,LRMAX: direction window of a property sample", 4,
     "-90 to 90 each, a maximum not below its minimum",
     [](QorHandle h, const int32_t* v) { return QOR_SetPeAngleUse(h, v[0], v[1], v[2], v[3]); },
     [](QorHandle h, int32_t* v) { return QOR_GetPeAngleUse(h, &v[0], &v[1], &v[2], &v[3]); }},
    {"property-frames", "samples at which age and gender settle", 1, "1 to 20",
     [](QorHandle h, const int32_t* v) { return QOR_SetPeCompleteFrameCount(h, v[0]); },
     [](QorHandle h, int32_t* v) { return QOR_GetPeCompleteFrameCount(h, &v[0]); }},
    {"recognition-threshold", "least direction confidence of a recognition vote", 1,
     "0 to 1000", [](QorHandle h, const int32_t* v) { return QOR_SetFrThresholdUse(h, v[0]); },
     [](QorHandle h, int32_t* v) { return QOR_GetFrThresholdUse(h, &v[0]); }},
    {"recognition-angle", "UDMIN,UDMAX,LRMIN,LRMAX: direction window of a recognition vote", 4,
     "-90 to 90 each, a maximum not below its minimum",
     [](QorHandle h, const int32_t* v) { return QOR_SetFrAngleUse(h, v[0], v[1], v[2], v[3]); },
     [](QorHandle h, int32_t* v) { return QOR_GetFrAngleUse(h, &v[0], &v[1], &v[2], &v[3]); }},
    {"recognition-frames", "votes collected for a recognition decision", 1, "0 to 20",
     [](QorHandle h, const int32_t* v) { return QOR_SetFrCompleteFrameCount(h, v[0]); },
     [](QorHandle h, int32_t* v) { return QOR_GetFrCompleteFrameCount(h, &v[0]); }},
    {"recognition-min-ratio", "percent of the votes the leading user needs", 1, "0 to 100",
     [](QorHandle h, const int32_t* v) { return QOR_SetFrMinRatio(h, v[0]); },
     [](QorHandle h, int32_t* v) { return QOR_GetFrMinRatio(h, &v[0]); }},
};
// A constant expression, so the count is ready before any dynamic initialiser that builds a
// Settings and sizes its values by it.
const int kSettingCount = static_cast<int>(sizeof(kSettings) / sizeof(kSettings[0]));

// Same order as the members table in FlagWord: index i must name the word that FlagWord returns
// for i.
const char* const kFlagNames[QOR_FLAG_COUNT] = {
    "reserved1", "reserved2", "bodyTracking", "faceTracking", "gender", "age",
    "recognition", "expression", "gaze", "direction", "blink"};

int32_t* FlagWord(ExecuteFlags* flags, int index) {
  // Pointers to members give the flags an index without assuming anything about the layout of
  // ExecuteFlags. The index is not checked and must lie in 0 to QOR_FLAG_COUNT - 1.
  int32_t ExecuteFlags::*const members[QOR_FLAG_COUNT] = {
      &ExecuteFlags::reserved1,   &ExecuteFlags::reserved2,  &ExecuteFlags::bodyTracking,
      &ExecuteFlags::faceTracking, &ExecuteFlags::gender,    &ExecuteFlags::age,
      &ExecuteFlags::recognition, &ExecuteFlags::expression, &ExecuteFlags::gaze,
      &ExecuteFlags::direction,   &ExecuteFlags::blink};
  return &(flags->*members[index]);
}

int32_t FlagWord(const ExecuteFlags& flags, int index) {
  // The other overload wants a pointer to a modifiable struct, so the word is read from a copy.
  ExecuteFlags copy = flags;
  return *FlagWord(&copy, index);
}

ExecuteFlags Settings::AllFlags() {
  ExecuteFlags f;
  for (int i = 0; i < QOR_FLAG_COUNT; ++i) *FlagWord(&f, i) = 1;
  return f;
}

std::string FlagNames(const ExecuteFlags& flags) {
  std::string out;
  for (int i = 0; i < QOR_FLAG_COUNT; ++i) {
    // Only the value 1 counts as on. Names come out in table order, whatever order they were given
    // in, and "none" can be read back by ParseFlags.
    if (FlagWord(flags, i) != 1) continue;
    if (!out.empty()) out += ',';
    out += kFlagNames[i];
  }
  return out.empty() ? "none" : out;
}

std::string Settings::Describe() const {
  std::string out;
  for (int s = 0; s < kSettingCount; ++s) {
    // Needs one entry per setting, even if empty; a shorter values vector would be read past its
    // end.
    const std::vector<int32_t>& v = values[static_cast<size_t>(s)];
    if (v.empty()) continue;
    if (!out.empty()) out += ' ';
    out += kSettings[s].option;
    out += '=';
    for (size_t i = 0; i < v.size(); ++i) {
      if (i > 0) out += ',';
      out += std::to_string(v[i]);
    }
  }
  bool all = true;
  for (int i = 0; i < QOR_FLAG_COUNT; ++i) all = all && FlagWord(flags, i) == 1;
  if (!all) {
    if (!out.empty()) out += ' ';
    out += "flags=" + FlagNames(flags);
  }
  return out.empty() ? "defaults" : out;
}

int ApplySettings(QorHandle handle, const Settings& settings) {
  for (int s = 0; s < kSettingCount; ++s) {
    const std::vector<int32_t>& v = settings.values[static_cast<size_t>(s)];
    if (v.empty()) continue;
    // Stops at the first refusal: settings before it stay applied to the handle and later ones are
    // not tried. The setter reads arity values from v without a length check, so v must come with
    // that many.
    if (kSettings[s].apply(handle, v.data()) != QOR_OK) return s;
  }
  return -1;
}

std::string CheckSettings(const Settings& settings) {
  QorHandle h = QOR_CreateHandle(&settings.flags);
  if (h == nullptr) return "cannot create a library handle";
  // Tried on a throwaway handle. If 400 were refused for retry-count, the message would read
  // "--retry-count 400: refused by the library (accepted: 0 to 300)".
  const int refused = ApplySettings(h, settings);
  QOR_DeleteHandle(h);
  if (refused < 0) return std::string();
  const SettingDef& d = kSettings[refused];
  std::string given;
  for (int32_t v : settings.values[static_cast<size_t>(refused)]) {
    if (!given.empty()) given += ',';
    given += std::to_string(v);
  }
  return std::string("--") + d.option + " " + given + ": refused by the library (accepted: " +
         d.accepted + ")";
}

std::string LibraryDefault(int setting) {
  const ExecuteFlags all = Settings::AllFlags();
  QorHandle h = QOR_CreateHandle(&all);
  if (h == nullptr) return "?";
  // Four is the largest arity in kSettings.
  int32_t v[4] = {0, 0, 0, 0};
  const bool read = kSettings[setting].get(h, v) == QOR_OK;
  QOR_DeleteHandle(h);
  if (!read) return "?";
  std::string out;
  for (int i = 0; i < kSettings[setting].arity; ++i) out += (i ? "," : "") + std::to_string(v[i]);
  return out;
}

std::string SettingsWarning(const Settings& settings) {
  QorHandle h = QOR_CreateHandle(&settings.flags);
  if (h == nullptr) return std::string();
  int32_t steady[2] = {0, 0}, limit[2] = {-1, -1};
  // The values are read back from the handle rather than taken from settings, so a limit that was
  // given is also compared with a steadiness left at its default.
  const bool read = ApplySettings(h, settings) < 0 && QOR_GetTrSteadinessParam(h, &steady[0], &steady[1]) == QOR_OK &&
                    QOR_GetTrMatchLimit(h, &limit[0], &limit[1]) == QOR_OK;
  QOR_DeleteHandle(h);
  if (!read) return std::string();
  const char* const what[2] = {"position", "size"};
  std::string which;
  for (int i = 0; i < 2; ++i) {
    // A negative limit is off, but 0 is on. With limit 20,-1 and steadiness 30,30 the position is
    // named, as 20 is not above 30, and the size is skipped.
    if (limit[i] < 0 || limit[i] > steady[i]) continue;
    which += std::string(which.empty() ? "" : " and ") + what[i];
  }
  if (which.empty()) return std::string();
  return "warning: match limit " + std::to_string(limit[0]) + "," + std::to_string(limit[1]) +
         " at or below steadiness " + std::to_string(steady[0]) + "," + std::to_string(steady[1]) + " (" + which +
         "): each release of the dead band breaks the limit, and the person gets a new identifier";
}

std::vector<int32_t> ParseSettingValue(const std::string& text, int arity) {
  std::vector<int32_t> out;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number.
    errno = 0;
    const long long v = strtoll(word.c_str(), &end, 10);
    // An empty word needs its own test, because strtoll stops at its terminator as it does after a
    // full number; this refuses "5,". The range test catches numbers such as 3000000000 that fit
    // long long but not int32_t.
    if (word.empty() || *end != '\0' || errno != 0 || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max()) {
      throw std::invalid_argument("\"" + word + "\" is not a 32-bit integer");
    }
    out.push_back(static_cast<int32_t>(v));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Counted after all words are read, so a word that is no integer is reported before a wrong
  // count.
  if (static_cast<int>(out.size()) != arity) {
    throw std::invalid_argument("\"" + text + "\": expected " + std::to_string(arity) +
                                (arity == 1 ? " integer" : " integers separated by commas"));
  }
  return out;
}

std::vector<std::vector<int32_t>> ParseSettingList(const std::string& text, int arity) {
  std::vector<std::vector<int32_t>> out;
  // Values of several words already use the comma inside, hence the colon between them.
  const char sep = arity == 1 ? ',' : ':';
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(sep, start);
    // One bad item throws for the whole list, and an empty text is one empty item, so it throws
    // too. Order and duplicates are kept.
    out.push_back(ParseSettingValue(
        text.substr(start, at == std::string::npos ? std::string::npos : at - start), arity));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

ExecuteFlags ParseFlags(const std::string& list) {
  ExecuteFlags f;
  // Words not named in the list must end up 0.
  memset(&f, 0, sizeof(f));
  // "all" and "none" work only as the whole text; inside a list they are unknown names.
  if (list == "all") return Settings::AllFlags();
  if (list == "none") return f;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int found = -1;
    for (int i = 0; i < QOR_FLAG_COUNT; ++i) {
      if (name == kFlagNames[i]) found = i;
    }
    // An empty name, as from an empty list or a trailing comma, ends here too. A repeated name
    // merely sets its word again.
    if (found < 0) {
      std::string names;
      for (const char* n : kFlagNames) names += std::string(names.empty() ? "" : ", ") + n;
      throw std::invalid_argument("unknown flag \"" + name + "\" (" + names + ", all, none)");
    }
    *FlagWord(&f, found) = 1;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return f;
}

}  // namespace qor_replay

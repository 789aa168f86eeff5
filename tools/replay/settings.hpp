// The library's settings as the tool's options: one entry per public setter,
// so run, sweep and the summary titles all walk the same table.
#ifndef QOR_REPLAY_SETTINGS_HPP
#define QOR_REPLAY_SETTINGS_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "qor.h"

namespace qor_replay {

struct SettingDef {
  const char* option;    // command-line name without the dashes
  const char* meaning;   // for --help
  int arity;             // values the setter takes after the handle
  const char* accepted;  // the library's accepted values, for messages
  int32_t (*apply)(QorHandle handle, const int32_t* values);
  int32_t (*get)(QorHandle handle, int32_t* values);
};

extern const SettingDef kSettings[];
extern const int kSettingCount;

struct Settings {
  // Per entry of kSettings; empty leaves the library's default.
  std::vector<std::vector<int32_t>> values = std::vector<std::vector<int32_t>>(
      static_cast<size_t>(kSettingCount));
  ExecuteFlags flags = AllFlags();

  static ExecuteFlags AllFlags();
  // "retry-count=5 steadiness=10,10", only the settings given, then the flags
  // when not all are on.
  std::string Describe() const;
};

// Applies every given setting; returns the index in kSettings of the first
// one the library refuses, or -1.
int ApplySettings(QorHandle handle, const Settings& settings);

// Creates a handle with the settings' flags and applies them; empty when all
// are accepted, else the message naming the option and its accepted values.
std::string CheckSettings(const Settings& settings);

// The value a fresh handle holds, as the option is written ("30,30").
std::string LibraryDefault(int setting);

// "warning: ..." when the settings cannot work together: a match limit that
// is on and at or below the steadiness of position or size (each release of
// the dead band then moves the box by more than the limit, and the person
// gets a new identifier). Empty otherwise. The settings must be accepted.
std::string SettingsWarning(const Settings& settings);

// "5" or "10,10": exactly arity integers. Throws std::invalid_argument.
std::vector<int32_t> ParseSettingValue(const std::string& text, int arity);
// A sweep list: values of one-word settings separated by commas ("0,2,5"),
// values of the others by colons ("10,10:30,30").
std::vector<std::vector<int32_t>> ParseSettingList(const std::string& text, int arity);

// Comma-separated ExecuteFlags names ("faceTracking,age"), "all" or "none".
ExecuteFlags ParseFlags(const std::string& list);
std::string FlagNames(const ExecuteFlags& flags);
extern const char* const kFlagNames[QOR_FLAG_COUNT];
int32_t* FlagWord(ExecuteFlags* flags, int index);
int32_t FlagWord(const ExecuteFlags& flags, int index);

}  // namespace qor_replay

#endif  // QOR_REPLAY_SETTINGS_HPP

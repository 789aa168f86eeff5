// The tool's screen, built from its pieces: menu blocks of 61-column lines,
// banners, prompts and the start-up screens of the simulated module.
#ifndef REGISTER_TESTS_TRANSCRIPT_H
#define REGISTER_TESTS_TRANSCRIPT_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace register_tests {
namespace screen {

// Shared by separators and menu lines, so the two cannot drift apart.
constexpr std::size_t kWidth = 61;

inline std::string line(const std::string& text) { return text + "\n"; }
inline std::string separator() { return line(std::string(kWidth, '*')); }

// A menu line: `indent` spaces, the text, spaces up to the full width.
inline std::string padded(std::size_t indent, const std::string& text) {
  std::string s(indent, ' ');
  s += text;
  // padded(24, "MAIN MENU") has 24 + 9 = 33 characters and gets 28 more spaces. Longer text is
  // kept whole; without the check the unsigned subtraction would wrap to a huge count.
  if (s.size() < kWidth) s.append(kWidth - s.size(), ' ');
  return s;
}

// Five lines: the title between two double separators.
inline std::string titleBlock(std::size_t indent, const std::string& title) {
  return separator() + separator() + line(padded(indent, title)) + separator() + separator();
}

// The title block's lower double separator also opens the item list, and a single one closes it.
// The rate menu with six items is therefore 5 + 6 + 1 = 12 lines. The numbers are part of the item
// texts and are not generated.
inline std::string menu(std::size_t indent, const std::string& title,
                        std::initializer_list<const char*> items) {
  std::string s = titleBlock(indent, title);
  for (const char* item : items) s += line(padded(0, item));
  return s + separator();
}

// Both bounds are inclusive and belong to the prompt that was answered: banner(1, 4) at the main
// menu, banner(0, 9) at the data ID prompt.
inline std::string banner(uint32_t low, uint32_t high) {
  return separator() + "Invalid choice. Please select from " + std::to_string(low) + " to " +
         std::to_string(high) + ".\n" + separator();
}

inline std::string invalidPath() { return separator() + "Invalid Path.\n" + separator(); }

// `text` must bring its own trailing space: "Failed to get Version " with -6 gives "Failed to get
// Version with error code : -6".
inline std::string failure(const std::string& text, int32_t status) {
  return text + "with error code : " + std::to_string(status) + "\n";
}

inline std::string rateMenu() {
  return menu(24, "BaudRates",
              {"1. 9600", "2. 38400", "3. 115200", "4. 230400", "5. 460800", "6. 921600"});
}
// Prompts have no line end, and typed answers do not appear in the output. Whatever the tool
// prints next therefore follows directly on the same line.
const char kRatePrompt[] = "Select from the list of BaudRates : ";

// Terminal escape sequences: the first erases the display, the second moves the cursor to the top
// left corner.
const char kClear[] = "\x1b[2J\x1b[1;1H";
// What the simulated module reports.
const char kVersionLine[] = " KVZ Version : KVZM7X2205801.0.3.20261222\n";

inline std::string mainMenu() {
  return menu(24, "MAIN MENU", {"1. Add user", "2. Modify/Delete user", "3. List user", "4. Settings"});
}
const char kMainPrompt[] = "Select from main menu : ";
// Also without a line end, so the clear-screen bytes of the next main screen follow it directly.
const char kPause[] = "Press enter to continue...";

// From the clear-screen bytes to the main menu prompt.
inline std::string mainScreen() {
  // The version line belongs to the main screen, so it is expected again after every pause and not
  // just at start-up. The first operand is made a std::string because two character arrays cannot
  // be added.
  return std::string(kClear) + separator() + kVersionLine + mainMenu() + kMainPrompt;
}
// The rate menu answered, up to the first main menu prompt.
inline std::string start() { return rateMenu() + kRatePrompt + mainScreen(); }

// Unlike rateMenu() and mainMenu(), this and the submenus below already include their prompt, so
// callers must not add it again.
inline std::string settingsMenu() {
  return menu(24, "Settings",
              {"1. Get camera angle", "2. Set camera angle", "3. Get threshold value",
               "4. Set threshold value", "5. Get detection size", "6. Set detection size",
               "7. Get face angle", "8. Set face angle", "9. Set uart forwarding rate",
               "10. Save Album from KVZ Device to Host",
               "11. Load Album from Host to KVZ Device RAM",
               "12. Save Album from KVZ Device RAM to KVZ device ROM"}) +
         "Select from the list of settings : ";
}

inline std::string modifyOrDeleteMenu() {
  return menu(18, "Modify or Delete Users ID", {"1. Modify user", "2. Delete user"}) +
         "Select modify user or delete user : ";
}
inline std::string dataIdMenu() {
  return menu(19, "Modify/Delete Data IDs", {"1. Add/Modify Data ID", "2. Delete Data ID"}) +
         "Select from the list : ";
}
inline std::string deleteUsersMenu() {
  return menu(23, "Delete Users", {"1. Delete specific user id", "2. Delete all user id"}) +
         "Select from the list of Delete user : ";
}
// Only the heading; the caller adds the listing or the line for an empty list.
inline std::string dataIdsTitle() { return titleBlock(24, "Data IDs"); }
inline std::string usersIdTitle() { return titleBlock(24, "Users ID"); }

const char kUserPrompt[] = "Select from the list of user ID : ";
const char kEmptyList[] = "Users id list is empty. Please add user and try again.\n";

// The user listing: "1.User ID : 4" and so on.
inline std::string userListing(std::initializer_list<int> ids) {
  std::string s;
  // Positions start at 1 and are what the user types; the IDs are only shown. For {4, 7} the lines
  // are "1.User ID : 4" and "2.User ID : 7", so the answer 2 means user 7.
  int position = 1;
  for (int id : ids) s += std::to_string(position++) + ".User ID : " + std::to_string(id) + "\n";
  return s;
}
// An empty list gives an empty string, which is what a user without visible data IDs should show.
inline std::string dataIdLines(std::initializer_list<int> ids) {
  std::string s;
  for (int id : ids) s += "Data ID : " + std::to_string(id) + "\n";
  return s;
}

// Settings entries' menus and prompts.
inline const std::string kCameraAnglesMenu =
    menu(24, "Camera Angles", {"1. 0   degree", "2. 90  degree", "3. 180 degree", "4. 270 degree"}) +
    "Select from the list of Camera Angles : ";
// As inline variables these strings are one object shared by all the files that include the
// header.
inline const std::string kPoseMenu =
    menu(26, "Pose", {"1. 30 degree", "2. 60 degree", "3. 90 degree"}) + "Select from the list of Pose : ";
inline const std::string kAngleMenu =
    menu(26, "Angle", {"1. 15 degree", "2. 45 degree"}) + "Select from the list of Angle : ";

// In the order in which the tool asks. An input that stops early should expect only the first
// entries.
inline const char* const kThresholdPrompts[] = {
    "Input Threshold value for Human Body Detection : ", "Input Threshold value for Hand Detection : ",
    "Input Threshold value for Face Detection : ", "Input Threshold value for Face Recognition : "};
// Minimum and maximum alternate for each kind, so the pair for kind k is at 2 * k and 2 * k + 1.
// Face recognition has a threshold but no size.
inline const char* const kSizePrompts[] = {
    "Minimum detection size of Human Body Detection : ", "Maximum detection size of Human Body Detection : ",
    "Minimum detection size of Hand Detection : ", "Maximum detection size of Hand Detection : ",
    "Minimum detection size of Face Detection : ", "Maximum detection size of Face Detection : "};

// One action's output followed by the pause and the next main screen.
inline std::string thenPause(const std::string& action) {
  // Assumes that the input holds a line to release the pause. Where the input ends at the pause,
  // append kPause alone, since no new main screen is drawn.
  return action + kPause + mainScreen();
}

}  // namespace screen
}  // namespace register_tests

#endif  // REGISTER_TESTS_TRANSCRIPT_H

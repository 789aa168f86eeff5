// Every failing driver call prints its action's failure text and the status,
// and the tool goes on with the pause and the main menu. A prompt that gives
// up ends its action at once, with no message and no driver call.

#include <string>

#include "register_fixture.h"

namespace register_tests {
namespace {

using namespace screen;

struct FailureCase {
  const char* name;
  std::string fail;         // OVO_SIM_FAIL
  std::string users;        // ovo_sim_rom --users, "" for an empty album
  std::string input;        // after the rate; "@" stands for the test directory
  std::string action;       // the action's output up to its failure text
  std::string text;         // the failure text before "with error code : "
  int32_t status;
  bool discardsACharacter;  // the action takes one character before the pause
};

class FailureTest : public RegisterTest, public ::testing::WithParamInterface<FailureCase> {};

std::string withDirectory(std::string text, const std::string& dir) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + dir.size())) {
    text.replace(at, 1, dir);
  }
  return text;
}

TEST_P(FailureTest, PrintsTheFailureTextAndTheStatus) {
  const FailureCase c = GetParam();
  if (!c.users.empty()) makeRom({"--users", c.users});
  writeFile(path("album.bin"), std::vector<uint8_t>(64, 1));
  // One line end after the action: taken by the pause, or by the discard,
  // in which case the pause meets the end of input and the run ends there.
  const RunResult r = run("3\n" + withDirectory(c.input, dir_) + "\n", c.fail);
  const std::string action = withDirectory(c.action, dir_) + failure(c.text, c.status);
  EXPECT_EQ(r.output, start() + (c.discardsACharacter ? action + kPause : thenPause(action)));
  EXPECT_EQ(r.status, 0);
}

const std::string kSettings = settingsMenu();
const std::string kDataIdScreen = modifyOrDeleteMenu() + userListing({0}) + kUserPrompt + dataIdMenu() +
                                  dataIdsTitle();

INSTANTIATE_TEST_SUITE_P(
    ConsoleDriver, FailureTest,
    ::testing::Values(
        FailureCase{"AddUserUserInfo", "getRegisteredUsersInfo=-21", "", "1\n", "",
                    "Failed to get registered user info ", -21, false},
        FailureCase{"ModifyUserInfo", "getRegisteredUsersInfo=-22", "", "2\n", "",
                    "Failed to get Registered User Info ", -22, true},
        FailureCase{"ListUserInfo", "getRegisteredUsersInfo=-23", "", "3\n", "",
                    "Failed to get Registered User Info ", -23, false},
        FailureCase{"AddUser", "addUser=-24", "", "1\n", "", "Failed to add user ", -24, false},
        FailureCase{"ModifyDataId", "addUser=25", "0:1", "2\n1\n1\n1\n3\n",
                    kDataIdScreen + "Registered Data IDs.\n" + dataIdLines({0}) +
                        "Select data id(0 to 9) for add/modify : ",
                    "Failed to modify user ", 25, false},
        FailureCase{"DeleteDataId", "deleteUserData=-26", "0:1", "2\n1\n1\n2\n0\n",
                    kDataIdScreen + dataIdLines({0}) + "Select data ID for delete : ",
                    "Failed to modify user ", -26, false},
        FailureCase{"DeleteUser", "deleteUser=-27", "0:1", "2\n2\n1\n1\n",
                    modifyOrDeleteMenu() + deleteUsersMenu() + userListing({0}) + kUserPrompt,
                    "Failed to modify user ", -27, true},
        FailureCase{"DeleteUserAll", "deleteUserAll=-28", "0:1", "2\n2\n2\n",
                    modifyOrDeleteMenu() + deleteUsersMenu(), "Failed to delete all user id ", -28, false},
        FailureCase{"GetCameraAngle", "getCameraAngle=-29", "", "4\n1\n", kSettings,
                    "Failed to get camera Angle ", -29, false},
        FailureCase{"SetCameraAngle", "setCameraAngle=-30", "", "4\n2\n3\n", kSettings + kCameraAnglesMenu,
                    "Failed to set camera angle ", -30, false},
        FailureCase{"GetThreshold", "getThreshold=-31", "", "4\n3\n", kSettings,
                    "Failed to get Threshold value ", -31, false},
        FailureCase{"SetThreshold", "setThreshold=-32", "", "4\n4\n1\n2\n3\n4\n",
                    kSettings + kThresholdPrompts[0] + kThresholdPrompts[1] + kThresholdPrompts[2] +
                        kThresholdPrompts[3],
                    "Failed to set threshold value ", -32, false},
        FailureCase{"GetSizeRange", "getSizeRange=-33", "", "4\n5\n", kSettings,
                    "Failed to get detection size ", -33, false},
        FailureCase{"SetSizeRange", "setSizeRange=-34", "", "4\n6\n20\n30\n40\n50\n60\n70\n",
                    kSettings + kSizePrompts[0] + kSizePrompts[1] + kSizePrompts[2] + kSizePrompts[3] +
                        kSizePrompts[4] + kSizePrompts[5],
                    "Failed to set detection size ", -34, false},
        FailureCase{"GetFaceDetectionAngle", "getFaceDetectionAngle=-35", "", "4\n7\n", kSettings,
                    "Failed to get Face Detetion Angle ", -35, false},
        FailureCase{"SetFaceDetectionAngle", "setFaceDetectionAngle=-36", "", "4\n8\n1\n1\n",
                    kSettings + kPoseMenu + kAngleMenu, "Failed to set face detection angle ", -36, false},
        FailureCase{"SetBaudRate", "setBaudRate=-37", "", "4\n9\n6\n", kSettings + rateMenu() + kRatePrompt,
                    "Failed to set BaudRate ", -37, false},
        // A failed save asks for no path.
        FailureCase{"SaveAlbumToHost", "saveAlbumToHost=-38", "", "4\n10\n", kSettings,
                    "Failed to Save Album Data ", -38, false},
        FailureCase{"LoadAlbumFromHost", "loadAlbumFromHost=-39", "", "4\n11\n@/album.bin\n",
                    kSettings + "Input File Path from load Album : ", "Failed to load album data ", -39, false},
        FailureCase{"SaveAlbumToROM", "saveAlbumToROM=-40", "", "4\n12\n", kSettings,
                    "Failed to aave album to ROM memory ", -40, false},
        // The largest and smallest statuses print as signed decimals.
        FailureCase{"StatusMaximum", "getThreshold=2147483647", "", "4\n3\n", kSettings,
                    "Failed to get Threshold value ", 2147483647, false},
        FailureCase{"StatusMinimum", "getCameraAngle=-2147483648", "", "4\n1\n", kSettings,
                    "Failed to get camera Angle ", INT32_MIN, false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The input ends at one prompt of an action: the prompt gives up, and the
// action ends there without a line and without calling the module. Every
// call that could follow fails visibly.
struct GiveUpCase {
  const char* name;
  std::string input;   // after the rate; the input ends right after it
  std::string action;  // the action's output up to the prompt that gives up
};

class GiveUpTest : public RegisterTest, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(GiveUpTest, ActionEndsAtThePromptWithoutADriverCall) {
  makeRom({"--users", "0:5,3:1"});
  const RunResult r = run("3\n" + GetParam().input,
                          "addUser=-90,deleteUser=-90,deleteUserData=-90,deleteUserAll=-90,"
                          "setCameraAngle=-90,setThreshold=-90,setSizeRange=-90,"
                          "setFaceDetectionAngle=-90,setBaudRate=-90");
  EXPECT_EQ(r.output, start() + GetParam().action);
  EXPECT_EQ(r.status, 0);
}

const std::string kUsers = userListing({0, 3}) + kUserPrompt;
const std::string kModifyUser0 = modifyOrDeleteMenu() + kUsers + dataIdMenu();

INSTANTIATE_TEST_SUITE_P(
    ConsoleGiveUp, GiveUpTest,
    ::testing::Values(
        GiveUpCase{"ModifyOrDelete", "2\n", modifyOrDeleteMenu()},
        GiveUpCase{"ModifyUser", "2\n1\n", modifyOrDeleteMenu() + kUsers},
        GiveUpCase{"DataIdMenu", "2\n1\n1\n", kModifyUser0},
        GiveUpCase{"AddModifyDataId", "2\n1\n1\n1\n",
                   kModifyUser0 + dataIdsTitle() + "Registered Data IDs.\n" + dataIdLines({0, 2}) +
                       "Select data id(0 to 9) for add/modify : "},
        GiveUpCase{"DeleteDataId", "2\n1\n1\n2\n",
                   kModifyUser0 + dataIdsTitle() + dataIdLines({0, 2}) + "Select data ID for delete : "},
        GiveUpCase{"DeleteUsers", "2\n2\n", modifyOrDeleteMenu() + deleteUsersMenu()},
        GiveUpCase{"DeleteOneUser", "2\n2\n1\n", modifyOrDeleteMenu() + deleteUsersMenu() + kUsers},
        GiveUpCase{"ListUser", "3\n", usersIdTitle() + kUsers},
        GiveUpCase{"Settings", "4\n", settingsMenu()},
        GiveUpCase{"CameraAngle", "4\n2\n", settingsMenu() + kCameraAnglesMenu},
        GiveUpCase{"LastThreshold", "4\n4\n1\n2\n3\n",
                   settingsMenu() + kThresholdPrompts[0] + kThresholdPrompts[1] + kThresholdPrompts[2] +
                       kThresholdPrompts[3]},
        GiveUpCase{"LastSize", "4\n6\n20\n20\n20\n20\n20\n",
                   settingsMenu() + kSizePrompts[0] + kSizePrompts[1] + kSizePrompts[2] +
                       kSizePrompts[3] + kSizePrompts[4] + kSizePrompts[5]},
        GiveUpCase{"Pose", "4\n8\n", settingsMenu() + kPoseMenu},
        GiveUpCase{"Angle", "4\n8\n1\n", settingsMenu() + kPoseMenu + kAngleMenu},
        GiveUpCase{"Rate", "4\n9\n", settingsMenu() + rateMenu() + kRatePrompt}),
    [](const ::testing::TestParamInfo<GiveUpCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace register_tests

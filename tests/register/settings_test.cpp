// Main menu entry 4, settings entries 1 to 9.

#include <csignal>
#include <string>

#include "register_fixture.h"

namespace register_tests {
namespace {

using namespace screen;

using ConsoleSettingsTest = RegisterTest;

// Takes the values in the order the tool prints them, which is also the order of the prompts and
// of the --threshold option.
std::string thresholdLines(int body, int hand, int face, int recognition) {
  return "Threshold Value of Human Body Detection is : " + std::to_string(body) + "\n" +
         "Threshold Value of Hand Detection is : " + std::to_string(hand) + "\n" +
         "Threshold Value of Face Detection is : " + std::to_string(face) + "\n" +
         "Threshold Value of Face Recognition is : " + std::to_string(recognition) + "\n";
}

// Minimum and maximum alternate, for body, hand and face in turn. The reference to an array of six
// lets a test pass a braced list.
std::string sizeLines(const int (&v)[6]) {
  return "Minimum detection size of Human Body Detection is : " + std::to_string(v[0]) + "\n" +
         "Maximum detection size of Human Body Detection is : " + std::to_string(v[1]) + "\n" +
         "Minimum detection size of Hand Detection is : " + std::to_string(v[2]) + "\n" +
         "Maximum detection size of Hand Detection is : " + std::to_string(v[3]) + "\n" +
         "Minimum detection size of Face Detection is : " + std::to_string(v[4]) + "\n" +
         "Maximum detection size of Face Detection is : " + std::to_string(v[5]) + "\n";
}

// One settings entry: its menu and what it prints, then the pause.
std::string entry(const std::string& output) { return thenPause(settingsMenu() + output); }

// 13 is just above the range and 0 just below it. Each gets the banner and the short prompt, not
// the whole menu again. The input then ends at that prompt, so no pause follows.
TEST_F(ConsoleSettingsTest, AnswerOutsideTheSettingsMenuGivesTheBanner) {
  const RunResult r = run("3\n4\n13\n0\n");
  EXPECT_EQ(r.output, start() + settingsMenu() + banner(1, 12) + "Select from the list of settings : " +
                          banner(1, 12) + "Select from the list of settings : ");
}

struct CameraAngleCase {
  int code;
  const char* line;
};

class GetCameraAngleTest : public RegisterTest, public ::testing::WithParamInterface<CameraAngleCase> {};

// The input is the rate (3), the settings menu (4), entry 1 and an empty line for the pause. The
// other tests here follow the same pattern.
TEST_P(GetCameraAngleTest, PrintsTheModulesCode) {
  makeRom({"--camera-angle", std::to_string(GetParam().code)});
  const RunResult r = run("3\n4\n1\n\n");
  EXPECT_EQ(r.output, start() + entry(std::string(GetParam().line) + "\n"));
}

// Codes 0 to 3 stand for steps of 90 degrees. 4 is the first code past them and must give the
// invalid line, as must 255.
INSTANTIATE_TEST_SUITE_P(ConsoleSettings, GetCameraAngleTest,
                         ::testing::Values(CameraAngleCase{0, "Camera Angle is 0 degree."},
                                           CameraAngleCase{1, "Camera Angle is 90 degree."},
                                           CameraAngleCase{2, "Camera Angle is 180 degree."},
                                           CameraAngleCase{3, "Camera Angle is 270 degree."},
                                           CameraAngleCase{4, "Invalid Camera Angle Received."},
                                           CameraAngleCase{255, "Invalid Camera Angle Received."}));

struct SetCameraAngleCase {
  int answer;
  const char* setLine;
  const char* readBack;  // the code sent is the answer minus 1
};

class SetCameraAngleTest : public RegisterTest,
                           public ::testing::WithParamInterface<SetCameraAngleCase> {};

// Sets the angle, passes the pause, then reads it back through entry 1 in the same run, so the
// module must have kept the code. Answer 3, for example, sends code 2, which reads back as 180
// degrees.
TEST_P(SetCameraAngleTest, SendsAnswerMinusOne) {
  const SetCameraAngleCase c = GetParam();
  const RunResult r = run("3\n4\n2\n" + std::to_string(c.answer) + "\n\n4\n1\n\n");
  EXPECT_EQ(r.output, start() + entry(kCameraAnglesMenu + c.setLine + "\n") +
                          entry(std::string(c.readBack) + "\n"));
}

INSTANTIATE_TEST_SUITE_P(
    ConsoleSettings, SetCameraAngleTest,
    ::testing::Values(
        SetCameraAngleCase{1, "Camera Angle : 0 set successfully", "Camera Angle is 0 degree."},
        SetCameraAngleCase{2, "Camera Angle : 90 set successfully", "Camera Angle is 90 degree."},
        SetCameraAngleCase{3, "Camera Angle : 180 set successfully", "Camera Angle is 180 degree."},
        SetCameraAngleCase{4, "Camera Angle : 270 set successfully", "Camera Angle is 270 degree."}));

// Four different values, so that two swapped thresholds would show.
TEST_F(ConsoleSettingsTest, GetThresholdShowsTheModulesValues) {
  makeRom({"--threshold", "1,22,333,1000"});
  const RunResult r = run("3\n4\n3\n\n");
  EXPECT_EQ(r.output, start() + entry(thresholdLines(1, 22, 333, 1000)));
}

// 0 is refused and 1 taken, then 1001 is refused and 1000 taken, so both ends of the range are
// tried from both sides. A refusal repeats the same prompt and keeps the earlier answers; 500 and
// 7 complete the set, and the read-back gives 1, 1000, 500, 7.
TEST_F(ConsoleSettingsTest, SetThresholdRejectsValuesOutsideOneToThousand) {
  const RunResult r = run("3\n4\n4\n0\n1\n1001\n1000\n500\n7\n\n4\n3\n\n");
  const std::string prompts = std::string(kThresholdPrompts[0]) + banner(1, 1000) +
                              kThresholdPrompts[0] + kThresholdPrompts[1] + banner(1, 1000) +
                              kThresholdPrompts[1] + kThresholdPrompts[2] + kThresholdPrompts[3];
  EXPECT_EQ(r.output, start() + entry(prompts + "Threshold values set successfully.\n") +
                          entry(thresholdLines(1, 1000, 500, 7)));
}

TEST_F(ConsoleSettingsTest, InterruptAtTheThirdThresholdPromptEndsWithoutSetThreshold) {
  // setThreshold would fail visibly if it were called.
  auto tool = startTool("setThreshold=-9");
  tool->send("3\n4\n4\n10\n20\n");
  // Waiting for the third prompt makes sure that 10 and 20 have been taken before the signal
  // arrives. The input stays open, so the tool ends because of the interrupt and not because of
  // the end of input.
  ASSERT_TRUE(tool->waitFor(kThresholdPrompts[2]));
  tool->signal(SIGINT);
  EXPECT_EQ(tool->finish(), 0);
  EXPECT_EQ(tool->output(), start() + settingsMenu() + kThresholdPrompts[0] + kThresholdPrompts[1] +
                                kThresholdPrompts[2] + "exit\n");
}

// No ROM file is made, so these are the sizes the module starts with by itself.
TEST_F(ConsoleSettingsTest, GetDetectionSizeShowsTheModulesValues) {
  const RunResult r = run("3\n4\n5\n\n");
  EXPECT_EQ(r.output, start() + entry(sizeLines({40, 1000, 40, 1000, 40, 1000})));
}

// Each size is checked only against 20 to 8192, not against its partner. 19 and 8193 are refused
// and asked again, which leaves 8192, 20, 300, 200, 100, 50: in all three pairs the minimum is the
// larger, and the module gives them back unchanged.
TEST_F(ConsoleSettingsTest, SetDetectionSizeSendsMinimumsAboveMaximumsAsEntered) {
  const RunResult r = run("3\n4\n6\n19\n8192\n20\n8193\n300\n200\n100\n50\n\n4\n5\n\n");
  const std::string prompts = std::string(kSizePrompts[0]) + banner(20, 8192) + kSizePrompts[0] +
                              kSizePrompts[1] + kSizePrompts[2] + banner(20, 8192) + kSizePrompts[2] +
                              kSizePrompts[3] + kSizePrompts[4] + kSizePrompts[5];
  EXPECT_EQ(r.output, start() + entry(prompts + "Detection size set successfully.\n") +
                          entry(sizeLines({8192, 20, 300, 200, 100, 50})));
}

// Pose and angle are the option texts for ovo_sim_rom, so they hold the module's codes, which
// start at 0, and not menu answers.
struct FaceAngleCase {
  std::string pose;
  std::string angle;
  std::string lines;
};

class GetFaceAngleTest : public RegisterTest, public ::testing::WithParamInterface<FaceAngleCase> {};

TEST_P(GetFaceAngleTest, PrintsPoseThenAngle) {
  makeRom({"--pose", GetParam().pose, "--angle", GetParam().angle});
  const RunResult r = run("3\n4\n7\n\n");
  EXPECT_EQ(r.output, start() + entry(GetParam().lines));
}

const char kPose30[] = "Face Detection pose is : 30 degree\n";
const char kPose60[] = "Face Detection pose is : 60 degree\n";
const char kPose90[] = "Face Detection pose is : 90 degree\n";
const char kAngle15[] = "Face Detection angle is : 15 degree\n";
// Compared character by character with the tool's output, so the spelling has to stay as the tool
// prints it.
const char kAngle45[] = "Face Detection angle is : 45 degre\n";

// The two codes are judged separately: pose 5 gives the invalid line, yet angle 0 still prints as
// 15 degrees. The last case has both out of range, with the pose below zero and the angle one past
// its last code.
INSTANTIATE_TEST_SUITE_P(
    ConsoleSettings, GetFaceAngleTest,
    ::testing::Values(FaceAngleCase{"0", "0", std::string(kPose30) + kAngle15},
                      FaceAngleCase{"1", "1", std::string(kPose60) + kAngle45},
                      FaceAngleCase{"2", "0", std::string(kPose90) + kAngle15},
                      FaceAngleCase{"5", "0", std::string("Invalid Face Detection pose.\n") + kAngle15},
                      FaceAngleCase{"-1", "2",
                                    "Invalid Face Detection pose.\nInvalid Face Detection angle.\n"}));

// The answers count from 1, unlike the codes in FaceAngleCase.
struct SetFaceAngleCase {
  int poseAnswer;
  int angleAnswer;
  std::string readBack;
};

class SetFaceAngleTest : public RegisterTest, public ::testing::WithParamInterface<SetFaceAngleCase> {};

// Answers 3 and 2 go out as pose 2 and angle 1, which entry 7 then reads back as 90 and 45
// degrees.
TEST_P(SetFaceAngleTest, SendsAnswersMinusOne) {
  const SetFaceAngleCase c = GetParam();
  const RunResult r = run("3\n4\n8\n" + std::to_string(c.poseAnswer) + "\n" +
                          std::to_string(c.angleAnswer) + "\n\n4\n7\n\n");
  EXPECT_EQ(r.output, start() + entry(kPoseMenu + kAngleMenu + "Face Detection Angle set Successfully.\n") +
                          entry(c.readBack));
}

// The first two cases have equal answers and would pass even if pose and angle were swapped; the
// last two would not.
INSTANTIATE_TEST_SUITE_P(ConsoleSettings, SetFaceAngleTest,
                         ::testing::Values(SetFaceAngleCase{1, 1, std::string(kPose30) + kAngle15},
                                           SetFaceAngleCase{2, 2, std::string(kPose60) + kAngle45},
                                           SetFaceAngleCase{3, 2, std::string(kPose90) + kAngle45},
                                           SetFaceAngleCase{3, 1, std::string(kPose90) + kAngle15}));

// Pose refuses 4 and takes 3, then angle refuses 3 and takes 2. The same answer 3 is right for one
// and wrong for the other, so the two prompts cannot share a bound. After a refusal only the short
// prompt returns, without the list.
TEST_F(ConsoleSettingsTest, SetFaceAngleBoundsAreThreeAndTwo) {
  const RunResult r = run("3\n4\n8\n4\n3\n3\n2\n\n");
  EXPECT_EQ(r.output, start() + entry(kPoseMenu + banner(1, 3) + "Select from the list of Pose : " +
                                      kAngleMenu + banner(1, 2) + "Select from the list of Angle : " +
                                      "Face Detection Angle set Successfully.\n"));
}

// The menu answer and the rate as the success line prints it.
class SetBaudRateTest : public RegisterTest,
                        public ::testing::WithParamInterface<std::pair<int, const char*>> {};

// Checks the success line alone; that the module still answers afterwards is left to the next
// test.
TEST_P(SetBaudRateTest, SendsTheChosenRate) {
  const RunResult r = run("3\n4\n9\n" + std::to_string(GetParam().first) + "\n\n");
  EXPECT_EQ(r.output, start() + entry(rateMenu() + kRatePrompt + "BaudRate " + GetParam().second +
                                      " set successfully.\n"));
}

INSTANTIATE_TEST_SUITE_P(ConsoleSettings, SetBaudRateTest,
                         ::testing::Values(std::make_pair(1, "9600"), std::make_pair(2, "38400"),
                                           std::make_pair(3, "115200"), std::make_pair(4, "230400"),
                                           std::make_pair(5, "460800"), std::make_pair(6, "921600")));

// After the change to 9600 the run goes on to main menu entry 1, which needs further driver calls
// to succeed. The album is empty without a ROM file, so the new user gets ID 0 and data ID 0.
TEST_F(ConsoleSettingsTest, ModuleGoesOnWorkingAfterTheRateChange) {
  const RunResult r = run("3\n4\n9\n1\n\n1\n\n");
  EXPECT_EQ(r.output, start() + entry(rateMenu() + kRatePrompt + "BaudRate 9600 set successfully.\n") +
                          thenPause("User added successfully with user id : 0 ,and data id : 0.\n"));
}

}  // namespace
}  // namespace register_tests

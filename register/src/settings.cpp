// Main menu entry 4: the settings menu and its entries 1 to 9, which read and
// change the module's camera angle, thresholds, detection sizes, face pose
// and angle, and UART rate.

#include <cstddef>
#include <cstdint>
#include <iostream>

#include "console.h"
#include "run_state.h"

namespace {

// Both limits are inclusive and apply alike to all four thresholds asked for by setThreshold.
constexpr uint32_t kThresholdLow = 1;
constexpr uint32_t kThresholdHigh = 1000;
// Inclusive limits for each of the six detection sizes; every answer is checked against them on
// its own, not against its partner.
constexpr uint32_t kSizeLow = 20;
constexpr uint32_t kSizeHigh = 8192;

// The order must match the menu printed by selectBaudRate, because the answer less one is the
// index here: answer 3 picks the third entry, 115200. A new rate needs an entry in both places.
constexpr KVZ_UART_BAUD_RATE_T kRates[] = {
    KVZ_UART_BAUD_RATE_9600,   KVZ_UART_BAUD_RATE_38400,  KVZ_UART_BAUD_RATE_115200,
    KVZ_UART_BAUD_RATE_230400, KVZ_UART_BAUD_RATE_460800, KVZ_UART_BAUD_RATE_921600};
// Derived from the table, so the highest answer selectBaudRate accepts can never index past its
// end.
constexpr uint32_t kRateCount = sizeof kRates / sizeof kRates[0];

// Indexed by the angle code exchanged with the driver: 0, 1, 2 and 3 stand for 0, 90, 180 and 270
// degrees.
constexpr const char* kCameraAngleRead[] = {
    "Camera Angle is 0 degree.", "Camera Angle is 90 degree.", "Camera Angle is 180 degree.",
    "Camera Angle is 270 degree."};
// Uses the same codes as kCameraAngleRead. The shared count below is taken from that other table
// alone, so this one must keep the same number of entries.
constexpr const char* kCameraAngleSet[] = {
    "Camera Angle : 0 set successfully", "Camera Angle : 90 set successfully",
    "Camera Angle : 180 set successfully", "Camera Angle : 270 set successfully"};
constexpr uint32_t kCameraAngleCount = sizeof kCameraAngleRead / sizeof kCameraAngleRead[0];

// Indexed by the pose code, 0 to 2, which setFaceAngle also produces from its menu answer less
// one.
constexpr const char* kPoseRead[] = {"Face Detection pose is : 30 degree",
                                     "Face Detection pose is : 60 degree",
                                     "Face Detection pose is : 90 degree"};
constexpr const char* kAngleRead[] = {"Face Detection angle is : 15 degree",
                                      "Face Detection angle is : 45 degre"};
// Signed, unlike kCameraAngleCount, because the pose and angle they are compared with are int32_t
// and may come back negative.
constexpr int32_t kPoseCount = sizeof kPoseRead / sizeof kPoseRead[0];
constexpr int32_t kAngleCount = sizeof kAngleRead / sizeof kAngleRead[0];

// One prompt of a multi-value entry and the record field it fills.
template <typename Record>
struct FieldPrompt {
  const char* prompt;
  // A pointer to member: it names an int32_t field of any Record, so askFields can fill thresholds
  // and sizes with the same loop.
  int32_t Record::*field;
};

// Stores each answer at once; false when a prompt was interrupted.
template <typename Record, std::size_t N>
bool askFields(Record& record, const FieldPrompt<Record> (&prompts)[N], uint32_t low, uint32_t high) {
  // The array order is the order of the questions, and its length is deduced from the argument, so
  // adding a prompt needs no change here.
  for (const FieldPrompt<Record>& p : prompts) {
    uint32_t answer = 0;
    // On an interrupt the answers given so far stay in the record. Both callers then return before
    // their driver call, so a partly filled record is never sent to the module.
    if (!takeSelectedInput(p.prompt, answer, low, high)) return false;
    // The cast cannot overflow with the limits used here, the highest being 8192.
    record.*(p.field) = static_cast<int32_t>(answer);
  }
  return true;
}

void getCameraAngle(RunState& run) {
  const int32_t status = run.driver.getCameraAngle(kTimeoutMs, run.cameraAngle);
  if (status != 0) {
    printFailure("Failed to get camera Angle with error code : ", status);
    return;
  }
  // The code is unsigned, so the upper bound is the only check needed before indexing; a code of 4
  // or more gets the message below instead.
  if (run.cameraAngle < kCameraAngleCount) {
    std::cout << kCameraAngleRead[run.cameraAngle] << '\n';
  } else {
    std::cout << "Invalid Camera Angle Received.\n";
  }
}

void setCameraAngle(RunState& run) {
  printMenu("                        Camera Angles                        ",
            {"1. 0   degree                                                ",
             "2. 90  degree                                                ",
             "3. 180 degree                                                ",
             "4. 270 degree                                                "});
  uint32_t answer = 0;
  // The upper limit comes from the message table while the menu above is written out by hand, so
  // both must grow together.
  if (!takeSelectedInput("Select from the list of Camera Angles : ", answer, 1, kCameraAngleCount)) {
    return;
  }
  // Menu answers start at 1 and codes at 0: answer 3, "180 degree", becomes code 2, which also
  // selects the matching success message below.
  run.cameraAngle = static_cast<uint8_t>(answer - 1);
  const int32_t status = run.driver.setCameraAngle(kTimeoutMs, run.cameraAngle);
  if (status != 0) {
    printFailure("Failed to set camera angle with error code : ", status);
    return;
  }
  std::cout << kCameraAngleSet[run.cameraAngle] << '\n';
}

void getThreshold(RunState& run) {
  const int32_t status = run.driver.getThreshold(kTimeoutMs, run.threshold);
  if (status != 0) {
    printFailure("Failed to get Threshold value with error code : ", status);
    return;
  }
  std::cout << "Threshold Value of Human Body Detection is : " << run.threshold.bodyThreshold << '\n'
            << "Threshold Value of Hand Detection is : " << run.threshold.handThreshold << '\n'
            << "Threshold Value of Face Detection is : " << run.threshold.faceThreshold << '\n'
            << "Threshold Value of Face Recognition is : " << run.threshold.recognitionThreshold
            << '\n';
}

void setThreshold(RunState& run) {
  // Pairs each question with its field. It is static, so the table is set up once and not on every
  // visit to this entry.
  static const FieldPrompt<KVZ_THRESHOLD> kPrompts[] = {
      {"Input Threshold value for Human Body Detection : ", &KVZ_THRESHOLD::bodyThreshold},
      {"Input Threshold value for Hand Detection : ", &KVZ_THRESHOLD::handThreshold},
      {"Input Threshold value for Face Detection : ", &KVZ_THRESHOLD::faceThreshold},
      {"Input Threshold value for Face Recognition : ", &KVZ_THRESHOLD::recognitionThreshold}};
  // All four values are collected before the single driver call, so the module gets a complete set
  // or nothing. Each of the four fields is overwritten, so getThreshold need not run first.
  if (!askFields(run.threshold, kPrompts, kThresholdLow, kThresholdHigh)) return;
  const int32_t status = run.driver.setThreshold(kTimeoutMs, run.threshold);
  if (status != 0) {
    printFailure("Failed to set threshold value with error code : ", status);
    return;
  }
  std::cout << "Threshold values set successfully.\n";
}

void getSizeRange(RunState& run) {
  const int32_t status = run.driver.getSizeRange(kTimeoutMs, run.sizeRange);
  if (status != 0) {
    printFailure("Failed to get detection size with error code : ", status);
    return;
  }
  const KVZ_SIZERANGE& r = run.sizeRange;
  std::cout << "Minimum detection size of Human Body Detection is : " << r.bodyMinSize << '\n'
            << "Maximum detection size of Human Body Detection is : " << r.bodyMaxSize << '\n'
            << "Minimum detection size of Hand Detection is : " << r.handMinSize << '\n'
            << "Maximum detection size of Hand Detection is : " << r.handMaxSize << '\n'
            << "Minimum detection size of Face Detection is : " << r.faceMinSize << '\n'
            << "Maximum detection size of Face Detection is : " << r.faceMaxSize << '\n';
}

void setSizeRange(RunState& run) {
  // Minimum and maximum alternate for body, hand and face, the same order in which getSizeRange
  // prints them.
  static const FieldPrompt<KVZ_SIZERANGE> kPrompts[] = {
      {"Minimum detection size of Human Body Detection : ", &KVZ_SIZERANGE::bodyMinSize},
      {"Maximum detection size of Human Body Detection : ", &KVZ_SIZERANGE::bodyMaxSize},
      {"Minimum detection size of Hand Detection : ", &KVZ_SIZERANGE::handMinSize},
      {"Maximum detection size of Hand Detection : ", &KVZ_SIZERANGE::handMaxSize},
      {"Minimum detection size of Face Detection : ", &KVZ_SIZERANGE::faceMinSize},
      {"Maximum detection size of Face Detection : ", &KVZ_SIZERANGE::faceMaxSize}};
  // A minimum above its maximum goes to the module as entered: it decides.
  if (!askFields(run.sizeRange, kPrompts, kSizeLow, kSizeHigh)) return;
  // Sends all six sizes in one call, reached only after every prompt was answered.
  const int32_t status = run.driver.setSizeRange(kTimeoutMs, run.sizeRange);
  if (status != 0) {
    printFailure("Failed to set detection size with error code : ", status);
    return;
  }
  std::cout << "Detection size set successfully.\n";
}

void getFaceAngle(RunState& run) {
  // One call fills both pose and angle, so a failure means neither may be printed.
  const int32_t status = run.driver.getFaceDetectionAngle(kTimeoutMs, run.pose, run.angle);
  if (status != 0) {
    printFailure("Failed to get Face Detetion Angle with error code : ", status);
    return;
  }
  // Both ends are checked because the value is signed and a negative one would index before the
  // table. Pose and angle are tested separately, so an unknown pose does not hide a valid angle.
  if (run.pose >= 0 && run.pose < kPoseCount) {
    std::cout << kPoseRead[run.pose] << '\n';
  } else {
    std::cout << "Invalid Face Detection pose.\n";
  }
  if (run.angle >= 0 && run.angle < kAngleCount) {
    std::cout << kAngleRead[run.angle] << '\n';
  } else {
    std::cout << "Invalid Face Detection angle.\n";
  }
}

void setFaceAngle(RunState& run) {
  printMenu("                          Pose                               ",
            {"1. 30 degree                                                 ",
             "2. 60 degree                                                 ",
             "3. 90 degree                                                 "});
  uint32_t pose = 0;
  if (!takeSelectedInput("Select from the list of Pose : ", pose, 1, kPoseCount)) return;
  // The answer is converted before the subtraction, which keeps the arithmetic signed: answers 1
  // to 3 become pose codes 0 to 2.
  run.pose = static_cast<int32_t>(pose) - 1;
  printMenu("                          Angle                              ",
            {"1. 15 degree                                                 ",
             "2. 45 degree                                                 "});
  uint32_t angle = 0;
  // An interrupt here leaves the new pose in run.pose although the module was not changed. That
  // does no harm to later use, since getFaceAngle asks the driver again and setFaceAngle asks the
  // user again.
  if (!takeSelectedInput("Select from the list of Angle : ", angle, 1, kAngleCount)) return;
  run.angle = static_cast<int32_t>(angle) - 1;
  // Pose and angle can only be set together, which is why both questions come before this call.
  const int32_t status = run.driver.setFaceDetectionAngle(kTimeoutMs, run.pose, run.angle);
  if (status != 0) {
    printFailure("Failed to set face detection angle with error code : ", status);
    return;
  }
  std::cout << "Face Detection Angle set Successfully.\n";
}

void setUartRate(RunState& run) {
  // Only a starting value; selectBaudRate replaces it before it is used, and on an interrupt the
  // function returns without using it.
  KVZ_UART_BAUD_RATE_T rate = KVZ_UART_BAUD_RATE_115200;
  if (!selectBaudRate(rate)) return;
  const int32_t status = run.driver.setBaudRate(kTimeoutMs, rate);
  if (status != 0) {
    printFailure("Failed to set BaudRate with error code : ", status);
    return;
  }
  std::cout << "BaudRate " << static_cast<uint32_t>(rate) << " set successfully.\n";
}

}  // namespace

// Only asks; it never touches the driver. That lets main call it before a driver exists to choose
// the opening rate, and setUartRate call it later to change the rate of the open module.
bool selectBaudRate(KVZ_UART_BAUD_RATE_T& rate) {
  printMenu("                        BaudRates                            ",
            {"1. 9600                                                      ",
             "2. 38400                                                     ",
             "3. 115200                                                    ",
             "4. 230400                                                    ",
             "5. 460800                                                    ",
             "6. 921600                                                    "});
  uint32_t choice = 0;
  if (!takeSelectedInput("Select from the list of BaudRates : ", choice, 1, kRateCount)) return false;
  // Written only after a valid answer, so the caller's value stays as it was when the prompt is
  // interrupted.
  rate = kRates[choice - 1];
  return true;
}

// Serves one choice per visit: when the chosen entry returns, control goes back to mainLoop, which
// pauses and shows the main menu again.
void settingsMenu(RunState& run) {
  printMenu("                        Settings                             ",
            {"1. Get camera angle                                          ",
             "2. Set camera angle                                          ",
             "3. Get threshold value                                       ",
             "4. Set threshold value                                       ",
             "5. Get detection size                                        ",
             "6. Set detection size                                        ",
             "7. Get face angle                                            ",
             "8. Set face angle                                            ",
             "9. Set uart forwarding rate                                  ",
             "10. Save Album from KVZ Device to Host                       ",
             "11. Load Album from Host to KVZ Device RAM                   ",
             "12. Save Album from KVZ Device RAM to KVZ device ROM         "});
  uint32_t choice = 0;
  // The limit 12 is written out and has to agree with the menu items above and the cases below. An
  // accepted number without a case would fall to the default and do nothing.
  if (!takeSelectedInput("Select from the list of settings : ", choice, 1, 12)) return;
  switch (choice) {
    case 1: getCameraAngle(run); break;
    case 2: setCameraAngle(run); break;
    case 3: getThreshold(run); break;
    case 4: setThreshold(run); break;
    case 5: getSizeRange(run); break;
    case 6: setSizeRange(run); break;
    case 7: getFaceAngle(run); break;
    case 8: setFaceAngle(run); break;
    case 9: setUartRate(run); break;
    case 10: saveAlbumToHost(run); break;
    case 11: loadAlbumFromHost(run); break;
    case 12: saveAlbumToROM(run); break;
    default: break;
  }
}

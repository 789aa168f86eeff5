// The camera-module driver interface of libovo-m7x220580.so.1, as the
// enrolment console sees it. Any build of the driver with this interface (the
// board's, or the simulated module of this project) can stand in for another
// at run time: the class holds one pointer, so its object size never changes.
#ifndef OVO_M7X220580_H
#define OVO_M7X220580_H

#include <cstdint>
#include <vector>

enum KVZ_UART_BAUD_RATE_T : uint32_t {
  KVZ_UART_BAUD_RATE_9600 = 9600,
  KVZ_UART_BAUD_RATE_38400 = 38400,
  KVZ_UART_BAUD_RATE_115200 = 115200,
  KVZ_UART_BAUD_RATE_230400 = 230400,
  KVZ_UART_BAUD_RATE_460800 = 460800,
  KVZ_UART_BAUD_RATE_921600 = 921600
};

#pragma pack(push, 1)
struct KVZ_VERSION {
  char versionText[12];  // not terminated
  uint8_t major;
  uint8_t minor;
  uint8_t release;
  uint32_t revision;
};
#pragma pack(pop)
static_assert(sizeof(KVZ_VERSION) == 19, "KVZ_VERSION is 19 packed bytes");

struct KVZ_THRESHOLD {
  int32_t bodyThreshold, handThreshold, faceThreshold, recognitionThreshold;
};

struct KVZ_SIZERANGE {
  int32_t bodyMinSize, bodyMaxSize, handMinSize, handMaxSize, faceMinSize, faceMaxSize;
};

// The face image addUser registers. The console never fills or reads it: the
// module takes the picture with its own camera.
struct KVZ_IMAGE {
  int32_t width;
  int32_t height;
  const uint8_t* pixels;
};

namespace ovo {
class M7X220580 {
 public:
  M7X220580(uint8_t channel, KVZ_UART_BAUD_RATE_T rate);
  ~M7X220580();
  M7X220580(const M7X220580&) = delete;
  M7X220580& operator=(const M7X220580&) = delete;

  int32_t getVersion(int32_t timeoutMs, KVZ_VERSION& version);
  int32_t getRegisteredUsersInfo(int32_t timeoutMs, std::vector<uint8_t>& userIds,
                                 std::vector<uint8_t>& dataIdMasks);
  int32_t addUser(int32_t timeoutMs, uint8_t userId, uint8_t dataId, KVZ_IMAGE& image);
  int32_t deleteUser(int32_t timeoutMs, uint8_t userId);
  int32_t deleteUserData(int32_t timeoutMs, uint8_t userId, uint8_t dataId);
  int32_t deleteUserAll(int32_t timeoutMs);
  int32_t getCameraAngle(int32_t timeoutMs, uint8_t& code);
  int32_t setCameraAngle(int32_t timeoutMs, uint8_t code);
  int32_t getThreshold(int32_t timeoutMs, KVZ_THRESHOLD& threshold);
  int32_t setThreshold(int32_t timeoutMs, KVZ_THRESHOLD threshold);
  int32_t getSizeRange(int32_t timeoutMs, KVZ_SIZERANGE& range);
  int32_t setSizeRange(int32_t timeoutMs, KVZ_SIZERANGE range);
  int32_t getFaceDetectionAngle(int32_t timeoutMs, int32_t& pose, int32_t& angle);
  int32_t setFaceDetectionAngle(int32_t timeoutMs, int32_t pose, int32_t angle);
  int32_t setBaudRate(int32_t timeoutMs, KVZ_UART_BAUD_RATE_T rate);
  int32_t saveAlbumToHost(int32_t timeoutMs, uint8_t* buffer, int32_t& size);
  int32_t loadAlbumFromHost(int32_t timeoutMs, const uint8_t* buffer, int32_t size);
  int32_t saveAlbumToROM(int32_t timeoutMs);

 private:
  struct Impl;
  Impl* impl_;  // the only data member: every driver build has the same object size
};
}  // namespace ovo

#endif  // OVO_M7X220580_H

// What one run of the tool holds from start-up to its end: the driver, the
// module's version, the album buffer and the records the actions fill.
#ifndef M7X220580_REGISTER_RUN_STATE_H
#define M7X220580_REGISTER_RUN_STATE_H

#include <ovo/M7X220580.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest album image the tool handles; the buffer is reserved once.
constexpr std::size_t kAlbumBufferBytes = 816040;

// Driver time-outs in milliseconds.
constexpr int32_t kTimeoutMs = 1000;
constexpr int32_t kFaceDataTimeoutMs = 7000;    // addUser, deleteUserData
constexpr int32_t kAlbumTransferTimeoutMs = 860000;  // saveAlbumToHost, loadAlbumFromHost

// One open host file of an album transfer, closed when it goes.
class HostFile {
 public:
  HostFile() = default;
  ~HostFile() { close(); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  void adopt(int fd);  // takes over fd (-1: none); closes one held before
  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  bool close();  // false when closing reported an error

 private:
  int fd_ = -1;
};

struct RunState {
  explicit RunState(ovo::M7X220580& d) : driver(d) {}

  ovo::M7X220580& driver;
  KVZ_VERSION version{};
  std::string versionText;  // exactly the 12 bytes of version.versionText

  std::vector<uint8_t> album;  // kAlbumBufferBytes long
  int32_t albumSize = 0;

  std::vector<uint8_t> userIds;
  std::vector<uint8_t> dataIdMasks;
  KVZ_IMAGE image{};

  uint8_t cameraAngle = 0;
  KVZ_THRESHOLD threshold{};
  KVZ_SIZERANGE sizeRange{};
  int32_t pose = 0;
  int32_t angle = 0;

  std::string path;
  HostFile file;
};

// Main menu entries 1 to 3.
void addUser(RunState& run);
void modifyOrDeleteUser(RunState& run);
void listUser(RunState& run);

// Main menu entry 4: the settings menu, whose entries 10 to 12 move the album.
void settingsMenu(RunState& run);
void saveAlbumToHost(RunState& run);
void loadAlbumFromHost(RunState& run);
void saveAlbumToROM(RunState& run);

// The rate menu and its prompt, shared by start-up and the settings menu.
// False when the prompt was interrupted.
bool selectBaudRate(KVZ_UART_BAUD_RATE_T& rate);

#endif  // M7X220580_REGISTER_RUN_STATE_H

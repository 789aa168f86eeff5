// The simulated camera module: a build of libovo-m7x220580.so.1 that keeps
// the module's album and settings in memory, so the console runs and is
// tested without the board. Status codes are listed in sim_album.h.
//
// Environment (read when the driver object is constructed):
//   OVO_SIM_ROM   path of the module's ROM file. The constructor loads the
//                 album and settings from it when it exists (a damaged file
//                 gives an empty album with the defaults); saveAlbumToROM
//                 replaces it. Unset: nothing persists.
//   OVO_SIM_FAIL  the failure switch, see sim_fail.h.
//
// The time-outs are accepted and ignored: the simulated module answers at
// once (the recording build logs them, see sim_hooks.h). addUser never reads
// its KVZ_IMAGE, since the console leaves it unset (the real module takes the
// picture with its own camera).

// Only the driver class leaves the library; everything else is hidden.
#pragma GCC visibility push(default)
#include <ovo/M7X220580.h>
#pragma GCC visibility pop

#include <cstdlib>
#include <cstring>
#include <string>

#include "sim_album.h"
#include "sim_fail.h"
#include "sim_hooks.h"

namespace ovo {

using sim::Method;

struct M7X220580::Impl {
  explicit Impl(KVZ_UART_BAUD_RATE_T r) : rate(r), fail(std::getenv("OVO_SIM_FAIL")) {
    const char* path = std::getenv("OVO_SIM_ROM");
    if (path != nullptr) {
      romPath = path;
      hasRom = true;
      // A missing or damaged file leaves the fresh module's state untouched.
      sim::loadRomFile(romPath, album, settings);
    }
  }

  // Every call starts here: observed first, then the failure switch decides.
  template <typename... Arguments>
  int32_t onCall(Method m, int32_t timeoutMs, Arguments... arguments) const {
    sim::recordCall(m, timeoutMs, arguments...);
    return fail.onCall(m);
  }

  KVZ_UART_BAUD_RATE_T rate;
  sim::FailSwitch fail;
  bool hasRom = false;
  std::string romPath;
  sim::Album album;
  sim::Settings settings;
};

namespace {

bool isRate(KVZ_UART_BAUD_RATE_T rate) {
  switch (rate) {
    case KVZ_UART_BAUD_RATE_9600:
    case KVZ_UART_BAUD_RATE_38400:
    case KVZ_UART_BAUD_RATE_115200:
    case KVZ_UART_BAUD_RATE_230400:
    case KVZ_UART_BAUD_RATE_460800:
    case KVZ_UART_BAUD_RATE_921600:
      return true;
  }
  return false;
}

constexpr char kVersionText[] = "KVZM7X220580";
static_assert(sizeof(kVersionText) - 1 == sizeof(KVZ_VERSION::versionText),
              "the version text fills versionText exactly");

}  // namespace

// The channel names the board's UART; the simulated module has none.
M7X220580::M7X220580(uint8_t channel, KVZ_UART_BAUD_RATE_T rate) : impl_(new Impl(rate)) {
  sim::recordConstruction(channel, rate);
}

M7X220580::~M7X220580() { delete impl_; }

int32_t M7X220580::getVersion(int32_t timeoutMs, KVZ_VERSION& version) {
  if (int32_t code = impl_->onCall(Method::getVersion, timeoutMs)) return code;
  std::memcpy(version.versionText, kVersionText, sizeof(version.versionText));
  version.major = 1;
  version.minor = 0;
  version.release = 3;
  version.revision = 20261222;
  return sim::kOk;
}

int32_t M7X220580::getRegisteredUsersInfo(int32_t timeoutMs, std::vector<uint8_t>& userIds,
                                          std::vector<uint8_t>& dataIdMasks) {
  if (int32_t code = impl_->onCall(Method::getRegisteredUsersInfo, timeoutMs)) return code;
  userIds.clear();
  dataIdMasks.clear();
  for (uint8_t u = 0; u < sim::kUserIdCount; ++u) {
    const uint16_t mask = impl_->album.masks[u];
    if (mask == 0) continue;
    userIds.push_back(u);
    // The interface's mask is one byte: data IDs 8 and 9 do not show in it.
    dataIdMasks.push_back(static_cast<uint8_t>(mask & 0xFFu));
  }
  return sim::kOk;
}

int32_t M7X220580::addUser(int32_t timeoutMs, uint8_t userId, uint8_t dataId, KVZ_IMAGE&) {
  if (int32_t code = impl_->onCall(Method::addUser, timeoutMs)) return code;
  if (userId >= sim::kUserIdCount || dataId >= sim::kDataIdCount) return sim::kErrArgument;
  uint16_t& mask = impl_->album.masks[userId];
  mask = static_cast<uint16_t>(mask | (1u << dataId));
  return sim::kOk;
}

int32_t M7X220580::deleteUser(int32_t timeoutMs, uint8_t userId) {
  if (int32_t code = impl_->onCall(Method::deleteUser, timeoutMs)) return code;
  if (userId >= sim::kUserIdCount) return sim::kErrArgument;
  if (impl_->album.masks[userId] == 0) return sim::kErrNotFound;
  impl_->album.masks[userId] = 0;
  return sim::kOk;
}

int32_t M7X220580::deleteUserData(int32_t timeoutMs, uint8_t userId, uint8_t dataId) {
  if (int32_t code = impl_->onCall(Method::deleteUserData, timeoutMs)) return code;
  if (userId >= sim::kUserIdCount || dataId >= sim::kDataIdCount) return sim::kErrArgument;
  uint16_t& mask = impl_->album.masks[userId];
  const uint16_t bit = static_cast<uint16_t>(1u << dataId);
  if ((mask & bit) == 0) return sim::kErrNotFound;
  // Clearing the last bit unregisters the user.
  mask = static_cast<uint16_t>(mask & ~bit);
  return sim::kOk;
}

int32_t M7X220580::deleteUserAll(int32_t timeoutMs) {
  if (int32_t code = impl_->onCall(Method::deleteUserAll, timeoutMs)) return code;
  impl_->album = sim::Album{};
  return sim::kOk;
}

int32_t M7X220580::getCameraAngle(int32_t timeoutMs, uint8_t& code) {
  if (int32_t status = impl_->onCall(Method::getCameraAngle, timeoutMs)) return status;
  code = impl_->settings.cameraAngle;
  return sim::kOk;
}

// The setters store what they get: judging the codes is the module's
// business, and tests need to read back codes the console calls invalid.
int32_t M7X220580::setCameraAngle(int32_t timeoutMs, uint8_t code) {
  if (int32_t status = impl_->onCall(Method::setCameraAngle, timeoutMs)) return status;
  impl_->settings.cameraAngle = code;
  return sim::kOk;
}

int32_t M7X220580::getThreshold(int32_t timeoutMs, KVZ_THRESHOLD& threshold) {
  if (int32_t code = impl_->onCall(Method::getThreshold, timeoutMs)) return code;
  threshold = impl_->settings.threshold;
  return sim::kOk;
}

int32_t M7X220580::setThreshold(int32_t timeoutMs, KVZ_THRESHOLD threshold) {
  if (int32_t code = impl_->onCall(Method::setThreshold, timeoutMs)) return code;
  impl_->settings.threshold = threshold;
  return sim::kOk;
}

int32_t M7X220580::getSizeRange(int32_t timeoutMs, KVZ_SIZERANGE& range) {
  if (int32_t code = impl_->onCall(Method::getSizeRange, timeoutMs)) return code;
  range = impl_->settings.sizeRange;
  return sim::kOk;
}

int32_t M7X220580::setSizeRange(int32_t timeoutMs, KVZ_SIZERANGE range) {
  if (int32_t code = impl_->onCall(Method::setSizeRange, timeoutMs)) return code;
  impl_->settings.sizeRange = range;
  return sim::kOk;
}

int32_t M7X220580::getFaceDetectionAngle(int32_t timeoutMs, int32_t& pose, int32_t& angle) {
  if (int32_t code = impl_->onCall(Method::getFaceDetectionAngle, timeoutMs)) return code;
  pose = impl_->settings.pose;
  angle = impl_->settings.angle;
  return sim::kOk;
}

int32_t M7X220580::setFaceDetectionAngle(int32_t timeoutMs, int32_t pose, int32_t angle) {
  if (int32_t code = impl_->onCall(Method::setFaceDetectionAngle, timeoutMs)) return code;
  impl_->settings.pose = pose;
  impl_->settings.angle = angle;
  return sim::kOk;
}

int32_t M7X220580::setBaudRate(int32_t timeoutMs, KVZ_UART_BAUD_RATE_T rate) {
  if (int32_t code = impl_->onCall(Method::setBaudRate, timeoutMs, rate)) return code;
  if (!isRate(rate)) return sim::kErrArgument;
  impl_->rate = rate;
  return sim::kOk;
}

int32_t M7X220580::saveAlbumToHost(int32_t timeoutMs, uint8_t* buffer, int32_t& size) {
  if (int32_t code = impl_->onCall(Method::saveAlbumToHost, timeoutMs)) return code;
  if (buffer == nullptr) return sim::kErrArgument;
  size = static_cast<int32_t>(sim::writeAlbumImage(impl_->album, buffer));
  sim::adjustAlbumSize(size);
  return sim::kOk;
}

int32_t M7X220580::loadAlbumFromHost(int32_t timeoutMs, const uint8_t* buffer, int32_t size) {
  if (int32_t code = impl_->onCall(Method::loadAlbumFromHost, timeoutMs)) return code;
  if (buffer == nullptr || size < 0) return sim::kErrArgument;
  return sim::readAlbumImage(buffer, static_cast<size_t>(size), impl_->album);
}

int32_t M7X220580::saveAlbumToROM(int32_t timeoutMs) {
  if (int32_t code = impl_->onCall(Method::saveAlbumToROM, timeoutMs)) return code;
  if (!impl_->hasRom) return sim::kOk;
  return sim::saveRomFile(impl_->romPath, impl_->album, impl_->settings);
}

}  // namespace ovo

// Settings entries 10 to 12: the face album between the module, a file on the
// host and the module's ROM. The host file holds the album image exactly as
// the driver delivers it, with nothing added.

#include <cstddef>
#include <cstdint>
#include <ios>
#include <iostream>

#include "console.h"
#include "run_state.h"

namespace {

void printInvalidPath() {
  printSeparator();
  std::cout << "Invalid Path.\n";
  printSeparator();
}

// Asks for paths until one opens in the given mode. Even after an interrupt
// the line is still read and tried once more; then the prompt gives up. At
// the end of input it gives up silently.
bool openByPathPrompt(RunState& run, const char* prompt, std::ios::openmode mode) {
  do {
    std::cout << prompt;
    if (!readLine(run.path)) return false;
    run.file.clear();
    run.file.open(run.path, mode);
    if (!run.file.is_open()) printInvalidPath();
  } while (!run.file.is_open() && flag.load() == 1);
  return run.file.is_open();
}

}  // namespace

void saveAlbumToHost(RunState& run) {
  const int32_t status =
      run.driver.saveAlbumToHost(kAlbumTransferTimeoutMs, run.album.data(), run.albumSize);
  if (status != 0) {
    printFailure("Failed to Save Album Data with error code : ", status);
    return;
  }
  // The size comes from the driver, which the board may replace with its own
  // build: a size the buffer cannot hold would write bytes it does not own.
  if (run.albumSize < 0 || static_cast<std::size_t>(run.albumSize) > run.album.size()) {
    std::cout << "Invalid Album Size Received.\n";
    return;
  }
  if (!openByPathPrompt(run, "Input File Path for save Album : ",
                        std::ios::out | std::ios::trunc | std::ios::binary)) {
    return;
  }
  run.file.write(reinterpret_cast<const char*>(run.album.data()), run.albumSize);
  run.file.close();
  // A full disk shows only when the buffered bytes are written out, which the
  // close does: check after it, so a partial file is never called a success.
  if (!run.file) {
    std::cout << "Failed to write album file.\n";
    return;
  }
  std::cout << "Save Album Data successfully.\n";
}

void loadAlbumFromHost(RunState& run) {
  // Opened for reading and writing so that only a writable file is taken;
  // its content is not changed.
  if (!openByPathPrompt(run, "Input File Path from load Album : ",
                        std::ios::in | std::ios::out | std::ios::binary)) {
    return;
  }
  run.file.seekg(0, std::ios::end);
  const std::streamoff length = run.file.tellg();
  run.file.seekg(0, std::ios::beg);
  if (length > static_cast<std::streamoff>(kAlbumBufferBytes)) {
    run.file.close();
    std::cout << "Album file is too large.\n";
    return;
  }
  bool complete = length >= 0;
  if (complete) {
    // The length is at most the buffer size here, so it fits a streamsize.
    run.file.read(reinterpret_cast<char*>(run.album.data()), static_cast<std::streamsize>(length));
    complete = run.file.gcount() == length;
  }
  run.file.close();
  if (!complete) {
    std::cout << "Failed to read album file.\n";
    return;
  }
  run.albumSize = static_cast<int32_t>(length);
  const int32_t status =
      run.driver.loadAlbumFromHost(kAlbumTransferTimeoutMs, run.album.data(), run.albumSize);
  if (status != 0) {
    printFailure("Failed to load album data with error code : ", status);
    return;
  }
  std::cout << "Load album data successfully.\n";
}

void saveAlbumToROM(RunState& run) {
  const int32_t status = run.driver.saveAlbumToROM(kTimeoutMs);
  if (status != 0) {
    printFailure("Failed to aave album to ROM memory with error code : ", status);
    return;
  }
  std::cout << "Save album to ROM memory successfully.\n";
}

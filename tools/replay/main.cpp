// qor_replay: replays recordings of camera-module frames through libqor.
#include <unistd.h>

#include <iostream>

#include "cli.hpp"
#include "output.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  qor_replay::RemoveTemporaryFilesOnSignals();
  const qor_replay::Io io{std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
  return qor_replay::Main(argc, argv, io);
}

// m7x220580_register: enrols users in the KVZ M7X220580 camera module's face
// album and changes its settings, through the module's driver library.

#include <cstdint>
#include <iostream>
#include <new>
#include <stdexcept>

#include "console.h"
#include "run_state.h"

namespace {

// Wrapping the version parts in unsigned{} prints them as numbers even where a field is
// byte-sized, which the stream would otherwise show as a character.
void printVersionLine(const RunState& run) {
  printSeparator();
  std::cout << " KVZ Version : " << run.versionText << unsigned{run.version.major} << '.'
            << unsigned{run.version.minor} << '.' << unsigned{run.version.release} << '.'
            << run.version.revision << '\n';
}

void printMainMenu() {
  printMenu("                        MAIN MENU                            ",
            {"1. Add user                                                  ",
             "2. Modify/Delete user                                        ",
             "3. List user                                                 ",
             "4. Settings                                                  "});
}

// Each action prints its own failures and returns nothing, so a failed action leads back to the
// main menu instead of ending the run.
void runAction(RunState& run, uint32_t choice) {
  switch (choice) {
    case 1: addUser(run); break;
    case 2: modifyOrDeleteUser(run); break;
    case 3: listUser(run); break;
    case 4: settingsMenu(run); break;
    default: break;
  }
}

void mainLoop(RunState& run) {
  while (flag.load() == 1) {
    printClearScreen();
    printVersionLine(run);
    printMainMenu();
    uint32_t choice = 0;
    // False means an interrupt or the end of input, never a wrong number, so leaving the loop here
    // ends the run.
    if (!takeSelectedInput("Select from main menu : ", choice, 1, 4)) break;
    runAction(run, choice);
    // An action whose prompt was interrupted also returns here; skipping the pause then matters
    // because an interrupt cannot abandon the pause's read.
    if (flag.load() == 1) {
      std::cout << "Press enter to continue...";
      discardOneCharacter();
    }
  }
}

// Opens the module at the chosen rate and runs the menus until the end.
void runWithModule(KVZ_UART_BAUD_RATE_T rate) {
  // RunState keeps a reference to the driver, so the driver is declared first and destroyed last.
  ovo::M7X220580 driver(1, rate);
  RunState run(driver);

  const int32_t status = driver.getVersion(kTimeoutMs, run.version);
  if (status != 0) {
    printFailure("Failed to get Version with error code : ", status);
    return;
  }
  // The explicit length copies the whole field, so no terminating zero is needed in it.
  run.versionText.assign(run.version.versionText, sizeof run.version.versionText);

  try {
    run.album.resize(kAlbumBufferBytes);
  } catch (const std::bad_alloc&) {
    std::cout << "Album data memeory allocation error.\n";
    return;
  } catch (const std::length_error&) {
    std::cout << "Album data memeory allocation error.\n";
    return;
  }
  mainLoop(run);
}

}  // namespace

int main() {
  // Comes before anything else opens a descriptor, or that descriptor could take the number of a
  // closed standard stream.
  openStandardDescriptors();
  installSignalHandlers();
  KVZ_UART_BAUD_RATE_T rate = KVZ_UART_BAUD_RATE_115200;
  if (selectBaudRate(rate)) runWithModule(rate);
  std::cout << std::flush;
  return 0;
}

// Main menu entries 1 to 3: add, modify or delete, and list users and their
// face data IDs.

#include <cstddef>
#include <cstdint>
#include <iostream>

#include "console.h"
#include "run_state.h"

namespace {

// User IDs run from 0 to 99, so at most 100 users can be enrolled through this menu.
constexpr uint32_t kHighestUserId = 99;
// Inclusive: the prompts take data IDs 0 to 9.
constexpr uint32_t kHighestDataId = 9;
// The mask entry has 8 bits, so data IDs 8 and 9 always read as clear.
constexpr uint32_t kMaskBits = 8;

const char kEmptyList[] = "Users id list is empty. Please add user and try again.";
const char kUserPrompt[] = "Select from the list of user ID : ";

// Fills both lists that the helpers below read: entry i of dataIdMasks belongs to the user in
// entry i of userIds. Each main menu action calls it first, so that a listing does not rest on an
// earlier action's data.
int32_t fetchUsers(RunState& run) {
  return run.driver.getRegisteredUsersInfo(kTimeoutMs, run.userIds, run.dataIdMasks);
}

uint32_t userCount(const RunState& run) { return static_cast<uint32_t>(run.userIds.size()); }

void printUserListing(const RunState& run) {
  // Shows positions from 1, not IDs, as the number to type: with IDs 0 and 4 registered, "2.User
  // ID : 4" is chosen by answering 2.
  for (std::size_t i = 0; i < run.userIds.size(); ++i) {
    std::cout << (i + 1) << ".User ID : " << unsigned{run.userIds[i]} << '\n';
  }
}

// Picks a user by listing position; returns its index into the lists.
bool selectUser(const RunState& run, std::size_t& index) {
  printUserListing(run);
  uint32_t position = 0;
  // Needs at least one user, since an empty list would make the range 1 to 0, which no answer can
  // meet. The callers test for an empty list before coming here.
  if (!takeSelectedInput(kUserPrompt, position, 1, userCount(run))) return false;
  // Turns the position into an index from 0; callers read userIds at that index to get the real
  // ID.
  index = position - 1;
  return true;
}

// The first position whose entry differs from the position is free, since
// the IDs come ascending without repeats.
uint32_t lowestFreeUserId(const RunState& run) {
  // With IDs 0, 1 and 3 the walk stops at position 2, whose entry is 3, and returns 2. Without a
  // gap it returns the list length, so a list holding 0 to 99 gives 100, which addUser rejects.
  uint32_t id = 0;
  while (id < run.userIds.size() && run.userIds[id] == id) ++id;
  return id;
}

bool maskHas(uint8_t mask, uint32_t dataId) {
  // The range test comes first so that IDs 8 and 9 are answered without shifting. For mask 5,
  // binary 101, IDs 0 and 2 are set.
  return dataId < kMaskBits && ((unsigned{mask} >> dataId) & 1u) != 0;
}

// Lists the registered data IDs of one user and returns the scan's stop
// position: one past the highest registered data ID, 0 when there is none.
uint32_t scanDataIds(uint8_t mask) {
  // Counting the set bits first lets the scan below tell when the last one has been printed and
  // stop there.
  uint32_t registered = 0;
  for (uint32_t n = 0; n < kMaskBits; ++n) registered += maskHas(mask, n) ? 1u : 0u;
  uint32_t listed = 0;
  uint32_t n = 0;
  // Mask 5 has two bits set: 0 is printed, 1 is skipped as one is still to come, 2 is printed, and
  // at 3 the scan breaks and returns 3. Mask 0 breaks at once and returns 0; with all eight bits
  // set it breaks at 8.
  for (; n <= kHighestDataId; ++n) {
    if (maskHas(mask, n)) {
      std::cout << "Data ID : " << n << '\n';
      ++listed;
    } else if (registered <= listed) {
      break;
    }
  }
  return n;
}

// The mask of the user at this list position. The two lists come from the
// driver, which can be replaced at run time; a missing mask reads as no data
// IDs rather than past the end of the list.
uint8_t maskOf(const RunState& run, std::size_t index) {
  return index < run.dataIdMasks.size() ? run.dataIdMasks[index] : uint8_t{0};
}

void addOrModifyDataId(RunState& run, std::size_t user) {
  printTitleBlock("                        Data IDs                             ");
  std::cout << "Registered Data IDs.\n";
  // Called for its printing alone; the stop position matters only when deleting.
  scanDataIds(maskOf(run, user));
  uint32_t dataId = 0;
  // Any ID from 0 to 9 is accepted, listed above or not, because the same driver call serves
  // adding and modifying.
  if (!takeSelectedInput("Select data id(0 to 9) for add/modify : ", dataId, 0, kHighestDataId)) return;
  // The argument is an index into the lists, while the driver expects the user ID stored there.
  const uint8_t userId = run.userIds[user];
  const int32_t status =
      run.driver.addUser(kFaceDataTimeoutMs, userId, static_cast<uint8_t>(dataId), run.image);
  if (status != 0) {
    printFailure("Failed to modify user with error code : ", status);
    return;
  }
  std::cout << "Data id " << dataId << " of user id " << unsigned{userId}
            << " add/modify successfully.\n";
}

void deleteDataId(RunState& run, std::size_t user) {
  printTitleBlock("                        Data IDs                             ");
  // Prints the registered IDs for the user to choose from and also keeps the stop position for the
  // check after the prompt.
  const uint32_t next = scanDataIds(maskOf(run, user));
  uint32_t dataId = 0;
  if (!takeSelectedInput("Select data ID for delete : ", dataId, 0, kHighestDataId)) return;
  if (dataId > next + 1) return;
  const uint8_t userId = run.userIds[user];
  const int32_t status =
      run.driver.deleteUserData(kFaceDataTimeoutMs, userId, static_cast<uint8_t>(dataId));
  if (status != 0) {
    printFailure("Failed to modify user with error code : ", status);
    return;
  }
  std::cout << "Data id " << dataId << " of user id " << unsigned{userId}
            << " deleted Successfully.\n";
}

void modifyUser(RunState& run) {
  // Must come before selectUser, which cannot offer a valid position for an empty list.
  if (run.userIds.empty()) {
    std::cout << kEmptyList << '\n';
    return;
  }
  std::size_t user = 0;
  if (!selectUser(run, user)) return;
  printMenu("                   Modify/Delete Data IDs                    ",
            {"1. Add/Modify Data ID                                        ",
             "2. Delete Data ID                                            "});
  uint32_t choice = 0;
  if (!takeSelectedInput("Select from the list : ", choice, 1, 2)) return;
  if (choice == 1) {
    addOrModifyDataId(run, user);
  } else {
    deleteDataId(run, user);
  }
}

void deleteOneUser(RunState& run) {
  if (run.userIds.empty()) {
    std::cout << kEmptyList << '\n';
    return;
  }
  std::size_t user = 0;
  if (!selectUser(run, user)) return;
  // Read before the deletion and reused in the message, so neither depends on the list afterwards.
  const uint8_t userId = run.userIds[user];
  const int32_t status = run.driver.deleteUser(kTimeoutMs, userId);
  if (status != 0) {
    printFailure("Failed to modify user with error code : ", status);
    discardOneCharacter();
    return;
  }
  std::cout << "User id " << unsigned{userId} << " deteled successfully.\n";
}

void deleteAllUsers(RunState& run) {
  // Saves a driver call when nothing is registered and tells the user why nothing happens.
  if (run.userIds.empty()) {
    std::cout << kEmptyList << '\n';
    return;
  }
  const int32_t status = run.driver.deleteUserAll(kTimeoutMs);
  if (status != 0) {
    printFailure("Failed to delete all user id with error code : ", status);
    return;
  }
  std::cout << "All user id delete successfully.\n";
}

// Works on the lists already fetched by modifyOrDeleteUser and does not fetch them again.
void deleteUser(RunState& run) {
  printMenu("                       Delete Users                          ",
            {"1. Delete specific user id                                   ",
             "2. Delete all user id                                        "});
  uint32_t choice = 0;
  if (!takeSelectedInput("Select from the list of Delete user : ", choice, 1, 2)) return;
  if (choice == 2) {
    deleteAllUsers(run);
  } else {
    deleteOneUser(run);
  }
}

}  // namespace

void addUser(RunState& run) {
  const int32_t status = fetchUsers(run);
  if (status != 0) {
    printFailure("Failed to get registered user info with error code : ", status);
    return;
  }
  const uint32_t userId = lowestFreeUserId(run);
  // Has to precede the narrowing to uint8_t below; after it the ID is at most 99 and fits.
  if (userId > kHighestUserId) {
    std::cout << "Maximum user id registration number reached.\n";
    return;
  }
  // A new user always starts with data ID 0; further ones are added through the modify menu.
  const int32_t added =
      run.driver.addUser(kFaceDataTimeoutMs, static_cast<uint8_t>(userId), 0, run.image);
  if (added != 0) {
    printFailure("Failed to add user with error code : ", added);
    return;
  }
  std::cout << "User added successfully with user id : " << userId << " ,and data id : " << 0
            << ".\n";
}

void modifyOrDeleteUser(RunState& run) {
  // Fetched before the submenu, so modifying and deleting both start from the same freshly read
  // lists.
  const int32_t status = fetchUsers(run);
  if (status != 0) {
    printFailure("Failed to get Registered User Info with error code : ", status);
    discardOneCharacter();
    return;
  }
  printMenu("                  Modify or Delete Users ID                  ",
            {"1. Modify user                                               ",
             "2. Delete user                                               "});
  uint32_t choice = 0;
  if (!takeSelectedInput("Select modify user or delete user : ", choice, 1, 2)) return;
  if (choice == 1) {
    modifyUser(run);
  } else {
    deleteUser(run);
  }
}

void listUser(RunState& run) {
  const int32_t status = fetchUsers(run);
  if (status != 0) {
    printFailure("Failed to get Registered User Info with error code : ", status);
    return;
  }
  printTitleBlock("                        Users ID                             ");
  if (run.userIds.empty()) {
    std::cout << kEmptyList << '\n';
    return;
  }
  std::size_t user = 0;
  if (!selectUser(run, user)) return;
  // The listing ends with the data IDs of the one chosen user; a user without any gets no line at
  // all.
  scanDataIds(maskOf(run, user));
}

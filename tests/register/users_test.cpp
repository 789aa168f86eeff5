// Main menu entries 1 to 3: add, modify or delete, and list users.

#include <string>

#include "register_fixture.h"

namespace register_tests {
namespace {

using namespace screen;

using ConsoleUsersTest = RegisterTest;

// The data ID is fixed at 0 because a new user always starts with that one in these tests.
std::string addedLine(int userId) {
  return "User added successfully with user id : " + std::to_string(userId) +
         " ,and data id : 0.\n";
}

// List user up to its data-ID lines, for a chosen listing position.
std::string listUserAction(std::initializer_list<int> users, std::initializer_list<int> dataIds) {
  // `users` is the whole listing in order, while `dataIds` are those of the chosen user only. The
  // typed position leaves no trace in the output, so it is not a parameter.
  return usersIdTitle() + userListing(users) + kUserPrompt + dataIdLines(dataIds);
}

std::string deletePrompt() { return "Select data ID for delete : "; }
// The range in the text must agree with the banner(0, 9) expected after a wrong answer.
std::string addModifyPrompt() { return "Select data id(0 to 9) for add/modify : "; }

// "0:1,1:1,...": users first..last, each with data ID 0.
std::string usersWithDataIdZero(int first, int last) {
  // Only the first entry goes without a comma: (0, 2) gives "0:1,1:1,2:1". The number after the
  // colon is a bit mask of data IDs, so 1 stands for data ID 0 alone.
  std::string users;
  for (int u = first; u <= last; ++u) users += (users.empty() ? "" : ",") + std::to_string(u) + ":1";
  return users;
}

// The second half lists the users in the same run, to prove that the new user is really registered
// and not just announced. Its "1" is the position in the list, which is user 0 here.
TEST_F(ConsoleUsersTest, AddUserToEmptyAlbumRegistersUserZeroWithDataIdZero) {
  const RunResult r = run("3\n1\n\n3\n1\n\n");
  EXPECT_EQ(r.output, start() + thenPause(addedLine(0)) + thenPause(listUserAction({0}, {0})));
  EXPECT_EQ(r.status, 0);
}

// IDs 0, 1 and 3 are taken, so the gap at 2 must be filled. Counting the users would give 3, and
// taking the highest plus one would give 4.
TEST_F(ConsoleUsersTest, AddUserTakesTheLowestFreeId) {
  makeRom({"--users", "0:1,1:1,3:1"});
  const RunResult r = run("3\n1\n\n");
  EXPECT_EQ(r.output, start() + thenPause(addedLine(2)));
}

// IDs 0 to 98 are taken, so 99 is the last one that can be handed out. Together with the next test
// this fixes both sides of the limit.
TEST_F(ConsoleUsersTest, AddUserGivesOutUserIdNinetyNine) {
  makeRom({"--users", usersWithDataIdZero(0, 98)});
  const RunResult r = run("3\n1\n\n");
  EXPECT_EQ(r.output, start() + thenPause(addedLine(99)));
}

TEST_F(ConsoleUsersTest, AddUserStopsAtTheLimitOfHundredUsersWithoutCallingAddUser) {
  makeRom({"--users", usersWithDataIdZero(0, 99)});
  // addUser would fail visibly if it were called.
  const RunResult r = run("3\n1\n\n", "addUser=-3");
  EXPECT_EQ(r.output, start() + thenPause("Maximum user id registration number reached.\n"));
}

// The mask 10 is 2 + 8, bits 1 and 3. The answer 2 must select the second line, user 7, although
// no user has the ID 2.
TEST_F(ConsoleUsersTest, ListingIsByPositionAndTheAnswerPicksThatUser) {
  makeRom({"--users", "4:1,7:10"});  // user 7: data IDs 1 and 3
  const RunResult r = run("3\n3\n2\n\n");
  EXPECT_EQ(r.output, start() + thenPause(listUserAction({4, 7}, {1, 3})));
}

// The upper bound is the length of the list, not the highest ID: with two users, 3 is refused even
// though user 4 exists. Only the prompt is repeated after the banner, not the list. The answer 1
// then shows the data IDs of user 4.
TEST_F(ConsoleUsersTest, ListUserAnswerOutsideTheListGivesTheBanner) {
  makeRom({"--users", "4:1,7:10"});
  const RunResult r = run("3\n3\n3\n1\n\n");
  EXPECT_EQ(r.output, start() + thenPause(usersIdTitle() + userListing({4, 7}) + kUserPrompt +
                                          banner(1, 2) + kUserPrompt + dataIdLines({0})));
}

// 768 is 256 + 512, bits 8 and 9. The user is still listed and can be chosen, but no data ID lines
// follow.
TEST_F(ConsoleUsersTest, DataIdsEightAndNineNeverShow) {
  makeRom({"--users", "5:768"});  // only data IDs 8 and 9
  const RunResult r = run("3\n3\n1\n\n");
  EXPECT_EQ(r.output, start() + thenPause(listUserAction({5}, {})));
}

TEST_F(ConsoleUsersTest, EmptyListLine) {
  // Modify, delete one, delete all (deleteUserAll would fail visibly) and list.
  const RunResult r = run("3\n2\n1\n\n2\n2\n1\n\n2\n2\n2\n\n3\n\n", "deleteUserAll=-3");
  // Modify reports the empty list straight after the first menu, while both delete entries first
  // show the delete menu. A call to deleteUserAll would put its error line in place of the third
  // message.
  EXPECT_EQ(r.output, start() + thenPause(modifyOrDeleteMenu() + kEmptyList) +
                          thenPause(modifyOrDeleteMenu() + deleteUsersMenu() + kEmptyList) +
                          thenPause(modifyOrDeleteMenu() + deleteUsersMenu() + kEmptyList) +
                          thenPause(usersIdTitle() + kEmptyList));
}

// The answers are: modify or delete, modify, position 2 (user 2), add or modify, data ID 5. The
// second action lists position 2 again and must find 5 next to the old 0, so adding keeps what was
// there.
TEST_F(ConsoleUsersTest, AddOrModifyDataId) {
  makeRom({"--users", "0:1,2:1"});
  const RunResult r = run("3\n2\n1\n2\n1\n5\n\n3\n2\n\n");
  const std::string modify = modifyOrDeleteMenu() + userListing({0, 2}) + kUserPrompt +
                             dataIdMenu() + dataIdsTitle() + "Registered Data IDs.\n" +
                             dataIdLines({0}) + addModifyPrompt() +
                             "Data id 5 of user id 2 add/modify successfully.\n";
  EXPECT_EQ(r.output, start() + thenPause(modify) + thenPause(listUserAction({0, 2}, {0, 5})));
}

// Here 0 is a valid answer, so letters read as the number 0 would register data ID 0 without any
// banner. At prompts starting at 1 such a mix-up would go unnoticed, because 0 is refused there
// anyway.
TEST_F(ConsoleUsersTest, LettersAtTheDataIdPromptWhoseRangeStartsAtZero) {
  makeRom({"--users", "0:1"});
  const RunResult r = run("3\n2\n1\n1\n1\nxyz\n0\n\n");
  const std::string modify = modifyOrDeleteMenu() + userListing({0}) + kUserPrompt +
                             dataIdMenu() + dataIdsTitle() + "Registered Data IDs.\n" +
                             dataIdLines({0}) + addModifyPrompt() + banner(0, 9) +
                             addModifyPrompt() +
                             "Data id 0 of user id 0 add/modify successfully.\n";
  EXPECT_EQ(r.output, start() + thenPause(modify));
}

// Everything up to and including the delete prompt, so callers append only the result. Unlike add
// or modify, this path prints no "Registered Data IDs." line above the IDs.
std::string deleteDataIdAction(std::initializer_list<int> users, std::initializer_list<int> dataIds) {
  return modifyOrDeleteMenu() + userListing(users) + kUserPrompt + dataIdMenu() + dataIdsTitle() +
         dataIdLines(dataIds) + deletePrompt();
}

// The mask 5 is 1 + 4, so user 3 holds data IDs 0 and 2. After 2 is deleted, the listing in the
// same run must show 0 alone.
TEST_F(ConsoleUsersTest, DeleteDataId) {
  makeRom({"--users", "1:1,3:5"});
  const RunResult r = run("3\n2\n1\n2\n2\n2\n\n3\n2\n\n");
  EXPECT_EQ(r.output,
            start() +
                thenPause(deleteDataIdAction({1, 3}, {0, 2}) +
                          "Data id 2 of user id 3 deleted Successfully.\n") +
                thenPause(listUserAction({1, 3}, {0})));
}

// Which delete answers reach the module: up to one past the scan's `next`.
// deleteUserData is made to fail, so each call shows as its failure line.
struct DeleteReachCase {
  // The user and mask in makeRom() form. The test expects user 6 in the listing, so each case must
  // use that ID.
  std::string usersOption;
  int dataId;
  bool reachesModule;
};

class DeleteReachTest : public RegisterTest, public ::testing::WithParamInterface<DeleteReachCase> {};

// An answer that is not sent prints nothing at all: the pause follows the delete prompt directly.
// A sent one shows the failure line before the pause.
TEST_P(DeleteReachTest, OnlyAnswersUpToNextPlusOneAreSent) {
  const DeleteReachCase c = GetParam();
  makeRom({"--users", c.usersOption});
  const RunResult r = run("3\n2\n1\n1\n2\n" + std::to_string(c.dataId) + "\n\n", "deleteUserData=-7");
  // Any mask other than "6:5" is expected to show no data IDs. A new mask with visible ones has to
  // be added here and in deleteReachName().
  const bool withDataIdsZeroAndTwo = c.usersOption == "6:5";
  const std::string action =
      deleteDataIdAction({6}, withDataIdsZeroAndTwo ? std::initializer_list<int>{0, 2}
                                                    : std::initializer_list<int>{}) +
      (c.reachesModule ? failure("Failed to modify user ", -7) : "");
  EXPECT_EQ(r.output, start() + thenPause(action)) << "data ID " << c.dataId;
}

// Tries all ten answers for both masks, twenty cases in all. Each is within the prompt's range, so
// none gives a banner; with the first mask 4 is the last answer sent, with the second it is 1.
std::vector<DeleteReachCase> deleteReachCases() {
  std::vector<DeleteReachCase> cases;
  // Data IDs 0 and 2: next is 3, so 0 to 4 are sent.
  for (int d = 0; d <= 9; ++d) cases.push_back({"6:5", d, d <= 4});
  // No data ID in the mask (only 8 and 9, which it cannot show): next is 0.
  for (int d = 0; d <= 9; ++d) cases.push_back({"6:256", d, d <= 1});
  return cases;
}

// The option text holds a colon, which is not allowed in a test name, so it is replaced by words.
// The answer is added to keep the names unique.
std::string deleteReachName(const ::testing::TestParamInfo<DeleteReachCase>& info) {
  return std::string(info.param.usersOption == "6:5" ? "DataIdsZeroAndTwo" : "NoDataIds") +
         "_Answer" + std::to_string(info.param.dataId);
}

INSTANTIATE_TEST_SUITE_P(ConsoleUsers, DeleteReachTest, ::testing::ValuesIn(deleteReachCases()),
                         deleteReachName);

// The last "2" is a position and selects user 1. The listing afterwards must still hold user 0
// with its data ID, which shows that only the chosen user was removed.
TEST_F(ConsoleUsersTest, DeleteOneUser) {
  makeRom({"--users", "0:1,1:3"});
  const RunResult r = run("3\n2\n2\n1\n2\n\n3\n1\n\n");
  EXPECT_EQ(r.output, start() +
                          thenPause(modifyOrDeleteMenu() + deleteUsersMenu() + userListing({0, 1}) +
                                    kUserPrompt + "User id 1 deteled successfully.\n") +
                          thenPause(listUserAction({0}, {0})));
}

TEST_F(ConsoleUsersTest, FailedDeleteOfOneUserDiscardsOneCharacterBeforeThePause) {
  makeRom({"--users", "0:1"});
  // The one line end left is taken by the discard, so the pause meets the end
  // of input and the run ends there.
  const RunResult r = run("3\n2\n2\n1\n1\n\n", "deleteUser=-3");
  // kPause stands here without a following main screen, so thenPause() would not fit. In
  // DeleteReachTest the same single empty line does release the pause after a failed
  // deleteUserData; the extra discard belongs to the deleteUser failure.
  EXPECT_EQ(r.output, start() + modifyOrDeleteMenu() + deleteUsersMenu() + userListing({0}) +
                          kUserPrompt + failure("Failed to modify user ", -3) + kPause);
  EXPECT_EQ(r.status, 0);
}

// Deleting all asks for no user, so neither the listing nor its prompt is expected before the
// result. User 50 lies far from the others, so the empty listing afterwards also covers an album
// with gaps.
TEST_F(ConsoleUsersTest, DeleteAllUsers) {
  makeRom({"--users", "0:1,1:3,50:7"});
  const RunResult r = run("3\n2\n2\n2\n\n3\n\n");
  EXPECT_EQ(r.output, start() +
                          thenPause(modifyOrDeleteMenu() + deleteUsersMenu() +
                                    "All user id delete successfully.\n") +
                          thenPause(usersIdTitle() + kEmptyList));
}

}  // namespace
}  // namespace register_tests

// Start-up, the number input, the main menu, interrupts and the end of input.

#include <chrono>
#include <csignal>
#include <thread>

#include "register_fixture.h"

namespace register_tests {
namespace {

using namespace screen;

using ConsoleStartupTest = RegisterTest;

// The input ends right after the rate answer, so the run stops at the first main menu prompt. No
// "exit" line is expected here: that text belongs to the interrupt tests.
TEST_F(ConsoleStartupTest, ShowsRateMenuVersionAndMainMenu) {
  const RunResult r = run("3\n");
  EXPECT_EQ(r.output, start());
  EXPECT_EQ(r.status, 0);
}

// Starts the tool afresh for each answer from 1 to 6, the whole range of rateMenu(). The
// transcript is the same for all six, so the failure message has to name the choice.
TEST_F(ConsoleStartupTest, EveryRateOpensTheModule) {
  for (int choice = 1; choice <= 6; ++choice) {
    const RunResult r = run(std::to_string(choice) + "\n");
    EXPECT_EQ(r.output, start()) << "rate choice " << choice;
    EXPECT_EQ(r.status, 0);
  }
}

// Wrong answers give the banner with the prompt's bounds and the prompt again.
struct WrongAnswerCase {
  const char* name;
  std::string input;
  std::string expected;
};

// Joins the fixture, which supplies run(), with the case table. Each row given at instantiation
// becomes a test of its own.
class WrongAnswerTest : public RegisterTest, public ::testing::WithParamInterface<WrongAnswerCase> {};

TEST_P(WrongAnswerTest, Transcript) {
  const RunResult r = run(GetParam().input);
  EXPECT_EQ(r.output, GetParam().expected);
  EXPECT_EQ(r.status, 0);
}

// Building blocks for the table below. A wrong answer repeats only the prompt, not the menu, so
// the "Again" strings start with the banner and leave out rateMenu() and mainMenu(). Their bounds
// must follow the number of items in those menus: six rates, four main entries.
const std::string kRate = rateMenu() + kRatePrompt;
const std::string kRateAgain = banner(1, 6) + kRatePrompt;
const std::string kMainAgain = banner(1, 4) + kMainPrompt;

// 4294967296 is 2^32, one more than an unsigned 32-bit integer can hold, and must get the same
// banner as the plain 5. Empty lines give neither a banner nor a second prompt, so that row
// expects exactly start(). The lambda turns the name into the test's suffix, so names must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ConsoleInput, WrongAnswerTest,
    ::testing::Values(
        WrongAnswerCase{"AboveRangeAtMainMenu", "3\n5\n", start() + kMainAgain},
        WrongAnswerCase{"ZeroAtRatePrompt", "0\n3\n", kRate + kRateAgain + mainScreen()},
        WrongAnswerCase{"LettersAtRatePrompt", "abc\n3\n", kRate + kRateAgain + mainScreen()},
        WrongAnswerCase{"NumberTooLargeFor32Bits", "3\n4294967296\n",
                        start() + kMainAgain},
        WrongAnswerCase{"EmptyLinesAreSkipped", "\n\n3\n\n\n", start()},
        WrongAnswerCase{"LettersAfterANumberAreDiscarded", "3 abc\n", start()}),
    [](const ::testing::TestParamInfo<WrongAnswerCase>& info) { return std::string(info.param.name); });

TEST_F(ConsoleStartupTest, RestOfAnswerLineReachesNeitherNextPromptNorPause) {
  // "2 xyz" selects 2; "xyz" must not reach the next prompt. The pause then
  // waits for its own line.
  const RunResult r = run("3\n2 xyz\n2\n2\n\n");
  // After the rate, "2 xyz" opens the modify or delete menu, "2" the delete menu, and the next "2"
  // asks to delete all users of an empty album. The last empty line releases the pause. Had "xyz"
  // reached the second menu, a banner would stand between the two menus.
  EXPECT_EQ(r.output, start() + modifyOrDeleteMenu() + deleteUsersMenu() +
                          thenPause(kEmptyList));
}

// The lines are used up in this order: "3" for the rate, "3" to list users, an empty line for the
// pause, "4" for the settings, "3" for the threshold values, and an empty line for the second
// pause. A prompt that threw away buffered input would lose the later answers.
TEST_F(ConsoleStartupTest, AnswersTypedAheadAreTakenOnePerPrompt) {
  // Everything arrives before the first prompt is printed.
  const RunResult r = run("3\n3\n\n4\n3\n\n");
  const std::string thresholds =
      "Threshold Value of Human Body Detection is : 500\n"
      "Threshold Value of Hand Detection is : 500\n"
      "Threshold Value of Face Detection is : 500\n"
      "Threshold Value of Face Recognition is : 500\n";
  EXPECT_EQ(r.output, start() + thenPause(usersIdTitle() + kEmptyList) +
                          thenPause(settingsMenu() + thresholds));
}

// The version is read before the screen is cleared, so a failure leaves the rate prompt followed
// by the error line, with no part of mainScreen(). The status stays 0, which means only the output
// reveals the failure.
TEST_F(ConsoleStartupTest, FailedGetVersionEndsTheRun) {
  const RunResult r = run("3\n", "getVersion=-6");
  EXPECT_EQ(r.output, rateMenu() + kRatePrompt + failure("Failed to get Version ", -6));
  EXPECT_EQ(r.status, 0);
}

// End of input: nothing more is printed and the run ends with status 0.
struct EndOfInputCase {
  const char* name;
  std::string input;
  std::string expected;
};

class EndOfInputTest : public RegisterTest, public ::testing::WithParamInterface<EndOfInputCase> {};

TEST_P(EndOfInputTest, EndsQuietly) {
  const RunResult r = run(GetParam().input);
  EXPECT_EQ(r.output, GetParam().expected);
  EXPECT_EQ(r.status, 0);
}

// "LastAnswerWithoutLineEnd" shows that a final "3" with no line end still counts as an answer:
// the listing appears, but no pause text follows, as the input is already used up. In "AtPause"
// the answer has its line end, so the pause text is printed before the end is met. In
// "InsideAnAction" 100 answers the first threshold prompt and the second one meets the end.
INSTANTIATE_TEST_SUITE_P(
    ConsoleInput, EndOfInputTest,
    ::testing::Values(
        EndOfInputCase{"AtRatePrompt", "", rateMenu() + kRatePrompt},
        EndOfInputCase{"AfterWrongAnswer", "x\n", rateMenu() + kRatePrompt + kRateAgain},
        EndOfInputCase{"AtMainMenu", "1\n", start()},
        EndOfInputCase{"LastAnswerWithoutLineEnd", "3\n3", start() + usersIdTitle() + kEmptyList},
        EndOfInputCase{"AtPause", "3\n1\n", start() + "User added successfully with user id : 0 ,and data id : 0.\n" + kPause},
        EndOfInputCase{"InsideAnAction", "3\n4\n4\n100\n",
                       start() + settingsMenu() + "Input Threshold value for Human Body Detection : " +
                           "Input Threshold value for Hand Detection : "},
        EndOfInputCase{"AtPathPrompt", "3\n4\n10\n",
                       start() + settingsMenu() + "Input File Path for save Album : "}),
    [](const ::testing::TestParamInfo<EndOfInputCase>& info) { return std::string(info.param.name); });

// SIGINT and SIGTERM at the rate prompt, the main menu prompt and the pause.
enum class Where { RatePrompt, MainPrompt, Pause };

struct InterruptCase {
  int signalNumber;
  Where where;
};

// Builds names such as "SigintPause". kWhere is indexed by the enum's value, so its order must
// match Where, and a new enumerator needs a new string here.
std::string interruptCaseName(const ::testing::TestParamInfo<InterruptCase>& info) {
  static const char* const kWhere[] = {"RatePrompt", "MainPrompt", "Pause"};
  return std::string(info.param.signalNumber == SIGINT ? "Sigint" : "Sigterm") +
         kWhere[static_cast<int>(info.param.where)];
}

class InterruptTest : public RegisterTest, public ::testing::WithParamInterface<InterruptCase> {};

// Walks the tool to the chosen prompt, adding to the expected transcript with each answer sent.
// Each step waits for the prompt first, so the signal arrives while the tool is at that prompt and
// not somewhere on the way.
TEST_P(InterruptTest, PrintsExitAndEndsWithStatusZero) {
  const InterruptCase c = GetParam();
  auto tool = startTool();
  std::string expected = rateMenu() + kRatePrompt;
  ASSERT_TRUE(tool->waitFor(expected));
  if (c.where != Where::RatePrompt) {
    tool->send("3\n");
    expected += mainScreen();
    ASSERT_TRUE(tool->waitFor(kMainPrompt));
  }
  // The pause is reached through the main menu, so the branch above has already run for this case.
  // The first "3" chose the rate; this one lists the users.
  if (c.where == Where::Pause) {
    tool->send("3\n");
    expected += usersIdTitle() + kEmptyList + kPause;
    ASSERT_TRUE(tool->waitFor(kPause));
  }
  tool->signal(c.signalNumber);
  expected += "exit\n";
  ASSERT_TRUE(tool->waitFor("exit\n"));
  if (c.where == Where::Pause) {
    // The pause still waits for its line end, then the run ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The sleep gives a tool that wrongly ends at once the time to do so. Without it, running()
    // could still report true for a tool about to exit.
    EXPECT_TRUE(tool->running());
    tool->send("\n");
  }
  // Input stays open: the interrupt alone ends the run.
  EXPECT_EQ(tool->finish(), 0);
  // Compared only after finish(), which reads up to the end of the output, so text printed after
  // "exit" would be noticed too.
  EXPECT_EQ(tool->output(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    ConsoleSignals, InterruptTest,
    ::testing::Values(InterruptCase{SIGINT, Where::RatePrompt}, InterruptCase{SIGTERM, Where::RatePrompt},
                      InterruptCase{SIGINT, Where::MainPrompt}, InterruptCase{SIGTERM, Where::MainPrompt},
                      InterruptCase{SIGINT, Where::Pause}, InterruptCase{SIGTERM, Where::Pause}),
    interruptCaseName);

// Waiting for the first "exit" keeps the two signals apart. The second wait has to look for both
// lines, because the output already ends with one "exit\n" and a shorter tail would match at once.
TEST_F(ConsoleStartupTest, SecondInterruptAtPausePrintsExitAgain) {
  auto tool = startTool();
  tool->send("3\n3\n");
  ASSERT_TRUE(tool->waitFor(kPause));
  tool->signal(SIGINT);
  ASSERT_TRUE(tool->waitFor("exit\n"));
  tool->signal(SIGTERM);
  ASSERT_TRUE(tool->waitFor("exit\nexit\n"));
  tool->send("\n");
  EXPECT_EQ(tool->finish(), 0);
  EXPECT_EQ(tool->output(), start() + usersIdTitle() + kEmptyList + kPause + "exit\nexit\n");
}

TEST_F(ConsoleStartupTest, CtrlCOnATerminalAtTheMainMenu) {
  // On a pseudo-terminal the interrupt byte is turned into SIGINT by the terminal and is not
  // delivered as input. Echo is off, so neither "3" nor ^C shows up in the output.
  auto tool = startTool("", ToolProcess::Terminal::PseudoTerminal);
  ASSERT_TRUE(tool->waitFor(kRatePrompt));
  tool->send("3\n");
  ASSERT_TRUE(tool->waitFor(kMainPrompt));
  tool->send("\x03");  // the terminal's interrupt character: SIGINT
  EXPECT_EQ(tool->finish(), 0);
  EXPECT_EQ(tool->output(), start() + "exit\n");
}


// Reading a closed descriptor fails with an error instead of returning zero bytes, so this is a
// different path from an empty pipe.
TEST_F(ConsoleStartupTest, ClosedStandardInputIsTheEndOfInput) {
  ChildSetup setup;
  setup.closedInput = true;
  const auto started = std::chrono::steady_clock::now();
  auto tool = startTool("", ToolProcess::Terminal::Pipes, setup);
  EXPECT_EQ(tool->finish(), 0);
  // finish() alone would accept anything up to kWaitMs. The tighter limit catches a tool that
  // retries the failing read for a while before it gives up.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                .count(),
            promptlyMs());
  EXPECT_EQ(tool->output(), rateMenu() + kRatePrompt);
}

TEST_F(ConsoleStartupTest, OutputClosedByItsReaderEndsTheRunWithStatusZero) {
  auto tool = startTool();
  ASSERT_TRUE(tool->waitFor(rateMenu() + kRatePrompt));
  // Far more screens than a pipe holds; input stays open, so only the lost
  // output can end the run.
  std::string input = "3\n";
  // Each round lists the users and answers the pause. The input is 2 + 2000 * 3 = 6002 bytes,
  // which fits in a default Linux pipe, so send() need not wait for the tool to read.
  for (int i = 0; i < 2000; ++i) input += "3\n\n";
  tool->closeOutput();
  tool->send(input);
  EXPECT_EQ(tool->finish(), 0);
}

}  // namespace
}  // namespace register_tests

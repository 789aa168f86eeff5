// Console input and the screen conventions every menu of the tool follows.
//
// Input comes from one buffer over standard input, so answers typed ahead are
// taken in order, one per prompt, by numeric prompts, path prompts and pauses
// alike. Only the read of takeSelectedInput can be abandoned by an interrupt;
// the other reads go on waiting for their line, except that an over-long path
// line being discarded gives up once an interrupt came. When standard input
// ends, or standard output can no longer be written, no answer can come any
// more: every read gives up silently and `flag` drops to 0, so the run winds
// down as after an interrupt.
#ifndef M7X220580_REGISTER_CONSOLE_H
#define M7X220580_REGISTER_CONSOLE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

// 1 while the program runs; 0 after SIGINT, SIGTERM or the end of input.
extern std::atomic<int32_t> flag;
// True exactly while takeSelectedInput runs.
extern std::atomic<bool> isCinWaitState;

// Handler for SIGINT and SIGTERM: prints "exit", drops `flag` and abandons the
// read of a running takeSelectedInput. Async-signal-safe.
void sig_handler(int signalNumber);

// Puts /dev/null on whichever of standard input, output and error is closed,
// so no descriptor the tool opens later takes their place: a closed standard
// input then reads as the end of input, a closed output as a sink.
void openStandardDescriptors();

// Installs sig_handler for SIGINT and SIGTERM, ignores SIGPIPE and SIGXFSZ (a
// write that fails reports it instead of ending the tool) and prepares the
// input buffer.
void installSignalHandlers();

// Prompts until an unsigned number in [low, high] is answered (true) or an
// interrupt or the end of input ends the prompt (false, value unchanged).
bool takeSelectedInput(const std::string& prompt, uint32_t& value, uint32_t low, uint32_t high);

enum class LineRead {
  kLine,     // `line` holds the line, line end removed
  kTooLong,  // longer than the limit: read to its end (or given up after an
             // interrupt) and dropped; `line` is empty
  kEnded     // input ended before any of it
};

// Reads one line, keeping at most `limit` characters of it in memory.
LineRead readLine(std::string& line, std::size_t limit);

// Reads and drops one character, waiting for it; used by the pause.
void discardOneCharacter();

// Waits until the non-blocking `fd` takes output again (true), or gives up
// when an interrupt comes meanwhile (false).
bool waitForRoom(int fd);

// Screen pieces.
void printSeparator();
void printMenu(const char* title, std::initializer_list<const char*> items);
void printTitleBlock(const char* title);  // two separators, title, two separators
void printFailure(const char* text, int32_t status);
void printClearScreen();

#endif  // M7X220580_REGISTER_CONSOLE_H

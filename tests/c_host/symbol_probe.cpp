// An archive that breaks each of the naming and state rules of
// check_symbols.cmake once, for checking that the check notices every one:
// an unprefixed C++ function, a QOR_ function that no public header
// declares, external state and a static buffer (both inside namespace qor,
// so that they break the state rule alone).
#include <cstdint>
#include <cstdlib>

// A host with a function of this name could not link beside the library.
int32_t GetVersion(int32_t* major, int32_t* minor) {
  *major = 1;
  *minor = 0;
  return 0;
}

extern "C" int32_t QOR_NotDeclared(void) { return 0; }

namespace qor {

int32_t g_lastCount = 0;

int32_t* Scratch() {
  static int32_t buffer[64];
  return buffer;
}

int32_t Touch(int32_t n) {
  void* p = std::malloc(4);
  std::free(p);
  g_lastCount = n;
  Scratch()[0] = n;
  return Scratch()[0];
}

}  // namespace qor

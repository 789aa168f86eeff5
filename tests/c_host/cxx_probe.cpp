// A C++ archive that depends on the C++ runtime (operator new, std::string),
// for checking that check_symbols.cmake notices.
#include <cstdlib>
#include <string>

int* qor_probe_new() { return new int(3); }
std::string qor_probe_string(const char* s) { return std::string(s) + "!"; }
void* qor_probe_malloc() {
  void* p = std::malloc(4);
  std::free(p);
  return p;
}

// A C++ archive that depends on the C++ runtime (operator new, std::string),
// for checking that the two C-host checks notice: its undefined symbols, and
// a C-driver link of a C program that calls it.
#include <cstdlib>
#include <string>

int* qor_probe_new() { return new int(3); }
std::string qor_probe_string(const char* s) { return std::string(s) + "!"; }

extern "C" int qor_probe_entry(void) {
  int* p = qor_probe_new();
  const int n = *p + static_cast<int>(qor_probe_string("x").size());
  delete p;
  void* q = std::malloc(4);
  std::free(q);
  return n;
}

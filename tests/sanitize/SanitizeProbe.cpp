// A small program with one fault per mode, for the self-check of the
// sanitizer build: it must be caught in a child process, written to the
// report folder and make the child fail.
//   sanitize_probe clean|overflow|undefined|leak
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
volatile int sink;
void* volatile kept;

int Overflow(int index) {
  int* values = new int[4];
  values[0] = 1;
  int v = values[index];  // past the end for index 4
  delete[] values;
  return v;
}

int Undefined(int a) { return a + INT_MAX; }  // signed overflow for a > 0

void* Leak() { return std::malloc(1234); }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int one = argc - 1;  // 1, unknown to the compiler
  if (std::strcmp(argv[1], "clean") == 0) {
    sink = Overflow(one);
  } else if (std::strcmp(argv[1], "overflow") == 0) {
    sink = Overflow(one + 3);
  } else if (std::strcmp(argv[1], "undefined") == 0) {
    sink = Undefined(one);
  } else if (std::strcmp(argv[1], "leak") == 0) {
    kept = Leak();
    kept = nullptr;  // the only pointer to the block is gone
  } else {
    return 2;
  }
  std::puts("probe finished");
  return 0;
}

// The stand-in course server; filled in by the server work.
#include <cstdio>
int main() {
  std::fprintf(stderr, "lectorio-course-server: not built yet\n");
  return 2;
}

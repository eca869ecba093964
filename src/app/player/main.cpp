// The player; filled in by the catalogue window work.
#include <cstdio>
int main() {
  std::fprintf(stderr, "lectorio: not built yet\n");
  return 2;
}

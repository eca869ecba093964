// Writes the demo course's Flash movies into a folder:
//   make-movies FOLDER
#include <cstdio>
#include <fstream>
#include <string>

#include "DemoMovies.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-movies FOLDER\n");
    return 2;
  }
  // Stops at the first file that cannot be written; movies written before it stay in the folder.
  for (const auto& movie : lectorio::demo::kDemoMovies) {
    const std::string path = std::string(argv[1]) + "/" + movie.fileName;
    const auto bytes = movie.make();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, because buffered bytes may reach the disk only now and a failure
    // then sets the stream's state.
    out.close();
    if (!out) {
      std::fprintf(stderr, "make-movies: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
  }
  return 0;
}

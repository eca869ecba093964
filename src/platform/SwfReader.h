#pragma once
// Reads the tags of a Flash movie, uncompressed ("FWS") or zlib-compressed
// ("CWS"): what the animation player needs to know before it plays a movie
// (which ActionScript it runs, its background colour), and what the tests
// of the movie writer read back. No Qt here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/MemoryStream.h"
#include "platform/SwfWriter.h"

namespace lectorio::platform::swf {

struct Tag {
  std::uint16_t code = 0;
  Bytes body;
};

struct Movie {
  // The signature was "FWS" or "CWS" and the header was whole.
  bool valid = false;
  bool compressed = false;
  int version = 0;
  std::uint32_t fileLength = 0;  // as the header says
  std::int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;  // twips
  double frameRate = 0;
  int frameCount = 0;
  // The tags read, in order, up to and including End, or as many as there
  // were whole ones.
  std::vector<Tag> tags;
  // The End tag was reached inside the file.
  bool complete = false;
};

// Reads a whole movie; stops after `maxTags` tags (the End tag included).
Movie ReadMovie(const Bytes& file, std::size_t maxTags = static_cast<std::size_t>(-1));

// What the first frame says, for the player.
struct MovieFacts {
  bool valid = false;           // a header that could be read
  bool lzma = false;            // an LZMA-compressed ("ZWS") movie: only its version is known
  int version = 0;
  bool actionScript3 = false;   // FileAttributes says so
  std::optional<Rgb> background;
};
MovieFacts ReadMovieFacts(const Bytes& fileStart);

}  // namespace lectorio::platform::swf

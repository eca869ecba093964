#pragma once
// What a text says, without its looks: the words of a mini-HTML markup in
// reading order, one line per paragraph, line break, list item or table
// cell, with the stretches that are links. Screen readers are given this.
#include <cstddef>
#include <string>
#include <vector>

#include "richtext/QzMiniHtml2.h"

namespace lectorio {

struct TReadingLink {
  std::size_t Start = 0, End = 0;  // the link's words: Text[Start, End)
  std::string Href;
};

struct TReadingText {
  std::string Text;  // Windows-1252, lines separated by '\n'
  std::vector<TReadingLink> Links;
};

// Parses `markup` as a renderer on `host` would (dynamic tags answered by
// `dynamic` when given, by their placeholder otherwise) and reads it.
TReadingText ReadingTextOf(const std::string& markup, TRenderHost& host, const TDynamicUpdateEvent& dynamic = {},
                           std::uint8_t enabledGroups = 0x7F);

}  // namespace lectorio

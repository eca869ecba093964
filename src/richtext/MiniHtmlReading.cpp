/*
 * Turns markup into plain text with link ranges by letting the renderer parse it and walking the
 * resulting tags. ReadingTextOf makes one Reader, whose Read appends to a single shared result and
 * calls itself for the body of each table cell, down to a fixed depth. Link ranges are byte
 * offsets into that growing text, so text is only added or trimmed at its end. Finish runs once,
 * after the outermost Read.
 */
#include "richtext/ReadingText.h"

#include <cstring>

namespace lectorio {

namespace {

// Cells hold renderers of their own; a cell within a cell within ... is read
// to this depth, like the renderer's own nesting.
constexpr int kMaxCellDepth = 8;

class Reader {
 public:
  Reader(TReadingText& out, TRenderHost& host, const TDynamicUpdateEvent& dynamic, std::uint8_t groups)
      : out_(out), host_(host), dynamic_(dynamic), groups_(groups) {}

  void Read(const std::string& markup, int depth) {
    TQzMiniHtml2 renderer(host_);
    renderer.EnabledGroups = groups_;
    if (dynamic_) renderer.OnDynamicUpdate = dynamic_;
    renderer.SetSourceText(markup);
    renderer.Parse();
    // Link state belongs to one call, so a link inside a cell does not end one that is open around
    // it.
    bool inLink = false;
    std::size_t linkStart = 0;
    std::string href;
    auto closeLink = [&] {
      if (!inLink) return;
      inLink = false;
      // Blanks at both ends are left out of the range: "See" followed by the link text " page "
      // gives 3 to 9, trimmed to 4 to 8. A link with nothing but blanks is not recorded.
      std::size_t end = out_.Text.size();
      while (end > linkStart && (out_.Text[end - 1] == ' ' || out_.Text[end - 1] == '\n')) --end;
      std::size_t start = linkStart;
      while (start < end && (out_.Text[start] == ' ' || out_.Text[start] == '\n')) ++start;
      if (end > start) out_.Links.push_back({start, end, href});
    };
    for (const auto& tag : renderer.Tags) {
      if (tag->Is(tfAnchor)) {
        closeLink();
        inLink = true;
        linkStart = out_.Text.size();
        href = static_cast<const aASTag&>(*tag).Href;
      } else if (std::strcmp(tag->ClassName(), "aAETag") == 0) {
        closeLink();
      } else if (std::strcmp(tag->ClassName(), "aText") == 0) {
        for (char c : static_cast<const aText&>(*tag).RunText) {
          if (c == '\r' || c == '\n') continue;  // the renderer drops them too
          if (c == ' ' || c == '\t') Blank();
          else out_.Text += c;
        }
      } else if (std::strcmp(tag->ClassName(), "aSpace") == 0) {
        Blank();
      } else if (tag->Is(tfCell)) {
        LineBreak();
        // The outermost markup is depth 0, so bodies are read at depths 1 to 8. A deeper cell
        // leaves only its line break.
        if (depth < kMaxCellDepth) Read(static_cast<const aTDSTag&>(*tag).Body, depth + 1);
        LineBreak();
      } else if (tag->Is(tfBreakBefore) || tag->Is(tfBreakAfter) || tag->Is(tfRowEnd) || tag->Is(tfRule) ||
                 tag->Is(tfListItem)) {
        LineBreak();
      }
    }
    closeLink();
  }

  void Finish() {
    std::string& t = out_.Text;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\n')) t.pop_back();
    // Trimming may have shortened the text below a recorded offset.
    for (auto& link : out_.Links) {
      link.Start = std::min(link.Start, t.size());
      link.End = std::min(link.End, t.size());
    }
  }

 private:
  void Blank() {
    std::string& t = out_.Text;
    // Runs of blanks shrink to one, and none starts the text or a line.
    if (!t.empty() && t.back() != ' ' && t.back() != '\n') t += ' ';
  }
  void LineBreak() {
    // Trailing blanks go first, so "a " becomes "a\n". Repeated breaks add nothing, which rules
    // out empty lines.
    std::string& t = out_.Text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (!t.empty() && t.back() != '\n') t += '\n';
  }

  TReadingText& out_;
  TRenderHost& host_;
  // References to the arguments of ReadingTextOf: a Reader must not outlive that call.
  const TDynamicUpdateEvent& dynamic_;
  std::uint8_t groups_;
};

}  // namespace

TReadingText ReadingTextOf(const std::string& markup, TRenderHost& host, const TDynamicUpdateEvent& dynamic,
                           std::uint8_t enabledGroups) {
  TReadingText out;
  Reader reader(out, host, dynamic, enabledGroups);
  reader.Read(markup, 0);
  reader.Finish();
  return out;
}

}  // namespace lectorio

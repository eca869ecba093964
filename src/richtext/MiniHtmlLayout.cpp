// Measuring, flowing into lines, tables, painting and copying the page.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "base/Errors.h"
#include "richtext/QzMiniHtml2.h"

namespace lectorio {

namespace {

// The casts to unsigned char keep bytes above 127 from comparing as negative and being trimmed as
// if they were blanks.
std::string_view TrimRun(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// Drops CR LF pairs only; a lone CR or LF stays in the text.
std::string WithoutCrLf(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Replaces every `from` (ASCII case ignored) by `to`.
std::string ReplaceAllNoCase(const std::string& text, const std::string& from, const std::string& to) {
  // An empty pattern would match everywhere without moving i forward, and the loop would not end.
  if (from.empty()) return text;
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    bool match = i + from.size() <= text.size();
    for (std::size_t k = 0; match && k < from.size(); ++k) match = Lower(text[i + k]) == Lower(from[k]);
    if (match) {
      out += to;
      i += from.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The whole string must be a number in int range: "120" gives 120, while "120px", "" and
// "99999999999" give the fallback.
int NumberOr(const std::string& s, int fallback) {
  if (s.empty()) return fallback;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || v < INT_MIN || v > INT_MAX) return fallback;
  return static_cast<int>(v);
}

constexpr TColor kActiveCaption = 0xFF000002;
constexpr TColor kWindowText = 0xFF000008;

}  // namespace

// ---------------------------------------------------------------------------
// Renderer life.

TQzMiniHtml2::TQzMiniHtml2(TRenderHost& host, TQzMiniHtml2* parent) : host_(host), parent_(parent) {
  // MeasureCell and RenderCell compare this depth with kMaxCellNesting to stop tables nested in
  // cells from recursing without end.
  if (parent) level_ = parent->level_ + 1;
}

TQzMiniHtml2::~TQzMiniHtml2() {
  // Start tags are pushed on State by pointer, so State is emptied before the tags themselves are
  // deleted.
  ReleaseSubRenderers();
  State.Clear();
  Tags.clear();
}

// CR, LF and CR LF each end one line: "a\r\n\nb" gives "a", "" and "b". A break at the very end
// adds no empty line after it.
void TQzMiniHtml2::SetSourceLines(std::string_view text) {
  Source.clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      Source.emplace_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) Source.emplace_back(text.substr(start));
}

int TQzMiniHtml2::TextWidth(std::string_view text, const TFontSpec& font) { return host_.TextWidth(text, font); }

// The added letter gives an empty run the height of a line of its font instead of whatever the
// host reports for no text.
int TQzMiniHtml2::TextHeight(std::string_view text, const TFontSpec& font) {
  std::string withA(text);
  withA += 'A';
  return host_.TextHeight(withA, font);
}

// The order matters: Layout needs the parsed tags and sets the page size that PaintAll uses.
// Layout may also move ScrollY (aSelectionSTag), so the range check follows it: with a page of
// 300, a visible height of 200 and ScrollY 150, 350 exceeds 300 and the view returns to the top.
void TQzMiniHtml2::Load() {
  Parse();
  Layout();
  PaintAll();
  if (pageHeight_ < ScrollY + VisibleHeight) ScrollY = 0;
  Blit();
}

void TQzMiniHtml2::LoadHolder() {
  SetSourceText(Holder.MarkupText);
  Load();
}

// Stops before painting, so the results are ContentRight and the page size; MeasureCell reads
// them.
void TQzMiniHtml2::LoadForMeasure() {
  Parse();
  Layout();
}

// ---------------------------------------------------------------------------
// Prepare.

TColor aVisTag::ChosenTextColor() const {
  // Hover wins over visited. aText::Paint underlines when the colour returned differs from
  // TextColor, so these choices also decide the underline.
  if (Href.empty()) return TextColor;
  if (Hover) return ActiveLinkColor;
  if (Visited) return VisitedLinkColor;
  return LinkColor;
}

// Copies the state as it stands at this point of the flow. Later tags push and pop State before
// painting begins, so Paint can rely on these copies alone.
void aVisTag::Prepare() {
  const TCurrentState& s = Owner->State;
  Font = s.Font;
  TextColor = s.TextColor;
  LinkColor = s.LinkColor;
  ActiveLinkColor = s.ActiveLinkColor;
  VisitedLinkColor = s.VisitedLinkColor;
  BgColor = s.BgColor;
  Href = s.Href;
  Align = s.Align;
  Highlighted = s.Highlighted;
}

// The band tested is the full height of the line, measured up from the object's bottom: with Top
// 29, Height 16 and LineHeight 40 it runs from 5 to 45, edges included.
bool aVisTag::ContainsPoint(int x, int y) const {
  if (Width <= 0 || Height <= 0) return false;
  return Left <= x && x <= Left + Width && Top + Height - LineHeight <= y && y <= Top + Height;
}

void aText::Prepare() {
  aVisTag::Prepare();
  SubSup = Owner->State.SubSup;
  Width = Owner->TextWidth(TrimRun(RunText), Font);
  Height = Owner->TextHeight(RunText, Font);
}

void aSpace::Prepare() {
  aVisTag::Prepare();
  Width = Owner->TextWidth(" ", Font);
  Height = Owner->TextHeight(" ", Font);
}

// Resolves "src" to Path, then settles the size. A plain path such as "c:/a.png" gets the scheme
// "c", which matches no branch below, so Path stays as written.
void aPicture::Prepare() {
  aVisTag::Prepare();
  TRenderHost& host = Owner->Host();
  Src = Attributes.Value("src");
  Path = Src;
  Scheme.clear();
  if (!Src.empty()) {
    std::size_t colon = Src.find(':');
    std::string remainder = Src;
    if (colon != std::string::npos) {
      Scheme = Src.substr(0, colon);
      std::size_t from = colon + 1;
      while (from < Src.size() && Src[from] == '/') ++from;
      remainder = Src.substr(from);
    }
    if (Scheme == "file") {
      std::string p;
      for (char c : remainder) p += c == '|' ? ':' : (c == '\\' ? '/' : c);
      // file:///home/... names an absolute path here; a drive letter stays as written.
      bool drive = p.size() >= 2 && p[1] == ':';
      Path = drive ? p : "/" + p;
    } else if (Scheme == "res") {
      Path = remainder;
    }
  }
  Path = ReplaceAllNoCase(Path, "%app%", host.ProgramFolder());
  // After %app%, only the first remaining %name% is looked up; all its occurrences are replaced,
  // while other names stay as they are.
  std::size_t first = Path.find('%');
  std::size_t second = first == std::string::npos ? std::string::npos : Path.find('%', first + 1);
  if (second != std::string::npos) {
    std::string name = Path.substr(first + 1, second - first - 1);
    Path = ReplaceAllNoCase(Path, "%" + name + "%", host.Environment(name));
  }
  // A picture with no path or no readable file keeps this size, so it still takes up room on the
  // page.
  int w = 105, h = 105;
  if (Scheme == "res") {
    std::string upper;
    for (char c : Path) upper += Upper(c);
    host.ResourcePictureSize(upper, w, h);
  } else if (!Path.empty()) {
    int fw, fh;
    if (host.PictureFileSize(Path, fw, fh)) {
      w = fw;
      h = fh;
    }
  }
  // An attribute that is no whole number falls back to the natural size. Giving one attribute does
  // not scale the other side in proportion.
  Height = Attributes.Has("height") ? NumberOr(Attributes.Value("height"), h) : h;
  Width = Attributes.Has("width") ? NumberOr(Attributes.Value("width"), w) : w;
  // Bounds the sizes so that markup with huge numbers cannot overflow the int sums of positions
  // made during layout and painting.
  Height = std::clamp(Height, -TRenderLimits::kMaxPageSide, TRenderLimits::kMaxPageSide);
  Width = std::clamp(Width, -TRenderLimits::kMaxPageSide, TRenderLimits::kMaxPageSide);
}

void aHorizontalRule::Prepare() {
  aVisTag::Prepare();
  // Taking the full width leaves no room beside the rule, so the object after it moves to a new
  // line.
  Width = Owner->LayoutWidth;
  Height = RuleSize + 20;
}

void aLISTag::Prepare() {
  aVisTag::Prepare();
  // Read before the push and kept with the item, since Paint runs when State has moved on.
  ListTypeAtItem = Owner->State.ListType;
  Owner->State.Push(this);
  Width = 50;
  Height = Owner->TextHeight("Test", Font);
}

// Leaves out aVisTag::Prepare, as form elements use a fixed font instead of the one in State. The
// two spaces before the caption widen the button beyond its text. Other input types get size 0 and
// take no room.
void aFormElement::Prepare() {
  const TCurrentState& s = Owner->State;
  FormName = s.FormName;
  FormMethod = s.FormMethod;
  FormAction = s.FormAction;
  Font = TFontSpec{"Arial", 8, 0};
  if (InputType == "submit" || InputType == "button") {
    Width = Owner->TextWidth("  " + InputValue, Font);
    Height = Owner->TextHeight(InputValue, Font) + 2;
  } else if (InputType == "checkbox") {
    Width = 16;
    Height = 12;
  } else {
    Width = 0;
    Height = 0;
  }
}

void aUserDefined::Prepare() {
  // The handler fills in the size; without one the object takes no room. The result is clamped
  // because the handler may give any number.
  Width = 0;
  Height = 0;
  if (Owner->OnUserDefinedUpdate)
    Owner->OnUserDefinedUpdate(*this, ItemID, ItemType, Width, Height, Variable1, Variable2, Variable3);
  Width = std::clamp(Width, -TRenderLimits::kMaxPageSide, TRenderLimits::kMaxPageSide);
  Height = std::clamp(Height, -TRenderLimits::kMaxPageSide, TRenderLimits::kMaxPageSide);
}

void aBodySTag::Prepare() { Owner->State.Push(this); }
void aFontSTag::Prepare() { Owner->State.Push(this); }
void aASTag::Prepare() { Owner->State.Push(this); }
void aPSTag::Prepare() { Owner->State.Push(this); }
void aBlockquoteSTag::Prepare() { Owner->State.Push(this); }
void aULSTag::Prepare() { Owner->State.Push(this); }
void aFormSTag::Prepare() { Owner->State.Push(this); }
void aSimpleStartTag::Prepare() { Owner->State.Push(this); }

// The items were numbered when the layout began (see WorkOutStructure).
void aOLSTag::Prepare() { Owner->State.Push(this); }

// Scrolls to the selection while the page is being laid out, using the Top that Layout set just
// before. Near the end of the page the view stops at the last full screen: with a page of 500, a
// visible height of 200 and Top 400, ScrollY becomes 300.
void aSelectionSTag::Prepare() {
  TQzMiniHtml2& r = *Owner;
  r.State.Push(this);
  r.ScrollY = Top;
  int page = r.PageHeight();
  if (page > r.VisibleHeight && page <= r.VisibleHeight + Top) r.ScrollY = page - r.VisibleHeight;
}

// Undoes the push of the matching start tag, so objects after the end tag see the earlier state
// again.
template <class Base, class Start>
void aEndTag<Base, Start>::Prepare() {
  this->Owner->State.template Pop<Start>();
}
// The template's body is in this file, so an end tag used elsewhere needs its instantiation here;
// leaving one out shows up as a link error.
template class aEndTag<aInVisTag, aBodySTag>;
template class aEndTag<aInVisTag, aFontSTag>;
template class aEndTag<aInVisTag, aUSTag>;
template class aEndTag<aInVisTag, aBSTag>;
template class aEndTag<aInVisTag, aSSTag>;
template class aEndTag<aInVisTag, aISTag>;
template class aEndTag<aInVisTag, aASTag>;
template class aEndTag<aInVisTag, aULSTag>;
template class aEndTag<aInVisTag, aOLSTag>;
template class aEndTag<aInVisTag, aSubSTag>;
template class aEndTag<aInVisTag, aSupSTag>;
template class aEndTag<aInVisTag, aSelectionSTag>;
template class aEndTag<aInVisLNTag, aPSTag>;
template class aEndTag<aInVisLNTag, aBlockquoteSTag>;
template class aEndTag<aInVisLNTag, aLISTag>;
template class aEndTag<aInVisLNTag, aFormSTag>;

void aTRSTag::Prepare() { CellCount = Owner->RowCellCount(this); }

// Works in two passes over the table's own rows and cells. The first measures each cell at a
// provisional width and finds row heights and column widths; the second sets the final positions.
// It relies on WorkOutStructure having recorded the table's end and on Layout having set Top.
void aTableSTag::Prepare() {
  TQzMiniHtml2& r = *Owner;
  constexpr int G = TRenderLimits::kGridSize;
  int C[G];
  std::fill(std::begin(C), std::end(C), -1);
  Height = 0;
  int rowCount = 0;
  int cellCount = 0;
  aTRSTag* row = nullptr;
  const std::size_t self = ListIndex;
  const std::size_t end = r.TableEndOf(self);

  // Visits the objects at depth one: nested tables are stepped over whole.
  auto walk = [&](auto&& visit) {
    // The index jumps to the inner table's end and the loop steps past it. An unclosed table ends
    // at the number of tags, which ends the walk.
    for (std::size_t j = self + 1; j < end; ++j) {
      atag* t = r.Tags[j].get();
      if (t->Is(tfTable)) {
        j = r.TableEndOf(j);
        continue;
      }
      visit(t);
    }
  };

  walk([&](atag* t) {
    if (t->Is(tfRow)) {
      row = static_cast<aTRSTag*>(t);
      cellCount = 0;
      row->RowIndex = rowCount++;
      row->Height = 0;
      row->Prepare();
    } else if (t->Is(tfCell)) {
      auto* cell = static_cast<aTDSTag*>(t);
      cell->Col = cellCount;
      cell->Row = rowCount - 1;
      ++cellCount;
      int wrap;
      if (cell->Attributes.Has("width")) wrap = SizeValue(r.LayoutWidth, cell->Attributes.Value("width"), TableWidth);
      else wrap = (TableWidth - 10) / std::max(1, row ? row->CellCount : 1);
      cell->Width = wrap;
      TQzMiniHtml2::TCellMeasure m = r.MeasureCell(cell->SubIndex, cell->Body, wrap);
      // Keeping the index lets later layouts and the cell's Paint reuse the same sub-renderer.
      cell->SubIndex = m.Index;
      // Cells outside the grid are still measured and count towards the row height, but have no
      // say in column widths.
      if (cell->Col < G && cell->Row >= 0 && cell->Row < G) GridAt(cell->Col, cell->Row) = m.ContentWidth + 5;
      if (row) row->Height = std::max(row->Height, m.PageHeight);
    }
  });

  const int columns = std::min(cellCount, G);
  const int rows = std::min(rowCount, G);
  for (int k = 0; k < columns; ++k) {
    C[k] = 0;
    for (int rr = 0; rr < rows; ++rr) C[k] = std::max(C[k], GridAt(k, rr));
  }

  int x = 5;
  row = nullptr;
  walk([&](atag* t) {
    if (t->Is(tfRow)) {
      row = static_cast<aTRSTag*>(t);
      // Rows stack from the table's top: with Top 5 and heights of 30 and 20 they start at 5 and
      // 35, and the table's Height ends at 50.
      row->Top = Top + Height;
      Height = std::min(Height + row->Height, INT_MAX / 4);
      row->Left = 0;
      int w = 0;
      for (int k = 0; k < std::min(row->CellCount, G); ++k) w += C[k];
      row->Width = w;
      x = 5;
    } else if (t->Is(tfCell)) {
      auto* cell = static_cast<aTDSTag*>(t);
      cell->Width = cell->Col < G ? C[cell->Col] : 0;
      cell->Height = row ? row->Height : 0;
      cell->Left = x;
      cell->Top = row ? row->Top : Top;
      cell->LineHeight = cell->Height;
      // Cuts a cell at the table's right edge: with TableWidth 300, a cell at 250 that wants 80
      // gets 50.
      if (cell->Left + cell->Width > TableWidth) cell->Width = TableWidth - cell->Left;
      cell->Prepare();
      x = cell->Left + cell->Width;
    }
  });
  // The cells are already placed, so the table itself must not advance x in Layout.
  Width = 0;
}

// ---------------------------------------------------------------------------
// Layout.

void TQzMiniHtml2::WorkOutStructure() {
  // One pass with stacks finds what the tags' Prepare calls need before they run. End tags without
  // a start are ignored, and a cell counts for the innermost open row.
  const std::size_t n = Tags.size();
  rowCells_.assign(n, 0);
  tableEnd_.assign(n, n);
  std::vector<std::size_t> rows, tables;
  std::vector<int> lists;  // items counted when each open ordered list began
  // Items are counted across the whole page, and a list subtracts the count at its start. An outer
  // item, one item of an inner list and the next outer item get the numbers 1, 1 and 3.
  int items = 0;
  for (std::size_t i = 0; i < n; ++i) {
    atag* t = Tags[i].get();
    if (t->Is(tfRow)) {
      rows.push_back(i);
    } else if (t->Is(tfRowEnd)) {
      if (!rows.empty()) rows.pop_back();
    } else if (t->Is(tfCell)) {
      if (!rows.empty()) ++rowCells_[rows.back()];
    } else if (t->Is(tfTable)) {
      tables.push_back(i);
    } else if (t->Is(tfTableEnd)) {
      if (!tables.empty()) {
        tableEnd_[tables.back()] = i;
        tables.pop_back();
      }
    } else if (t->Is(tfOrderedList)) {
      lists.push_back(items);
    } else if (t->Is(tfOrderedListEnd)) {
      if (!lists.empty()) lists.pop_back();
    } else if (t->Is(tfListItem)) {
      ++items;
      // Each list numbers every item up to its end, nested ones included; an
      // inner list numbers its own items again later, so the innermost wins.
      static_cast<aLISTag*>(t)->Number = lists.empty() ? 0 : items - lists.back();
    }
  }
}

void TQzMiniHtml2::AlignLine(std::size_t lastIndex, int lineNo) {
  // The visible objects already on the finished line, walking back from the
  // last one placed (cells belong to their table, not to a line).
  std::size_t first = lastIndex + 1;
  long long sum = 0;
  for (std::size_t j = lastIndex + 1; j-- > 0;) {
    atag* t = Tags[j].get();
    if (t->Is(tfCell)) continue;
    if (t->LineNo != lineNo) break;
    first = j;
    if (t->Is(tfVisible)) sum += t->Width;
  }
  // The first visible object with an alignment decides for the whole line.
  std::string align;
  for (std::size_t j = first; j <= lastIndex && j < Tags.size(); ++j) {
    atag* t = Tags[j].get();
    if (t->Is(tfVisible) && !t->Is(tfCell) && t->LineNo == lineNo && !static_cast<aVisTag*>(t)->Align.empty()) {
      align = static_cast<aVisTag*>(t)->Align;
      break;
    }
  }
  // The 10 stands for a margin of 5 on both sides. With LayoutWidth 400 and objects 100 wide in
  // all, a line starting at 5 moves by 290 to end at 395, or by 145 when centred. Other values
  // leave it at the left.
  long long shift;
  if (align == "right") shift = LayoutWidth - sum - 10;
  else if (align == "centre") shift = (LayoutWidth - sum - 10) / 2;
  else return;
  shift = std::clamp<long long>(shift, INT_MIN / 4, INT_MAX / 4);
  for (std::size_t j = first; j <= lastIndex && j < Tags.size(); ++j) {
    atag* t = Tags[j].get();
    if (t->Is(tfVisible) && !t->Is(tfCell) && t->LineNo == lineNo) t->Left += static_cast<int>(shift);
  }
}

// Finishes the line and resets the caller's x, y, lineHeight and lineNo for the next.
// currentPlaced says whether the object at currentIndex belongs to the finished line or will open
// the new one. Alignment must come before lineNo changes, as AlignLine finds the objects by that
// number.
void TQzMiniHtml2::NewLine(std::size_t currentIndex, bool currentPlaced, int& x, int& y, int& lineHeight,
                           int& lineNo) {
  ContentRight = std::max(ContentRight, x);
  x = State.Indent + 5;
  y = static_cast<int>(std::min<long long>(static_cast<long long>(y) + lineHeight + 5, INT_MAX / 4));
  lineHeight = 0;
  if (currentPlaced) AlignLine(currentIndex, lineNo);
  else if (currentIndex > 0) AlignLine(currentIndex - 1, lineNo);
  ++lineNo;
}

// Places the objects from left to right, wrapping at LayoutWidth and lining up their bottoms.
// Cells are skipped because their table places them in its own Prepare.
void TQzMiniHtml2::Layout() {
  WorkOutStructure();
  int x = State.Indent + 5, y = 5, lineHeight = 0, lineNo = 0;
  ContentBottom = 0;
  for (std::size_t i = 0; i < Tags.size(); ++i) {
    atag* t = Tags[i].get();
    if (t->Is(tfCell)) continue;
    const bool breaksBefore = t->Is(tfBreakBefore) || t->Is(tfRule);
    // With x still at 5 nothing has taken up room on an unindented line, so no empty line is
    // added.
    if (breaksBefore && x != 5) NewLine(i, false, x, y, lineHeight, lineNo);
    // A provisional position must be set before Prepare, since tables and selections read Top
    // there. It is set again below, once the size and any wrap are known.
    t->Top = y;
    t->Left = x;
    t->Prepare();
    // At LayoutWidth 200, an object 50 wide at x 150 needs 205 and wraps. One at x 5 stays even if
    // it is too wide, as a new line would give it no more room.
    if (!breaksBefore && static_cast<long long>(x) + t->Width + 5 > LayoutWidth && x != 5)
      NewLine(i, false, x, y, lineHeight, lineNo);
    if (t->Is(tfBlockquote)) x = 55;
    t->Left = x;
    if (t->Height != 0) {
      // A lower object sits on the line's bottom edge: 16 high in a line of 40, it goes 24 below
      // y.
      if (t->Height < lineHeight) t->Top = y + lineHeight - t->Height;
      else t->Top = t->Is(tfVisible) ? y : y + lineHeight - t->Height;
    }
    t->LineNo = lineNo;
    ContentBottom = std::max(ContentBottom, t->Top + t->Height);
    x = static_cast<int>(std::clamp<long long>(static_cast<long long>(x) + t->Width, INT_MIN / 4, INT_MAX / 4));
    if (t->Height > lineHeight) {
      lineHeight = t->Height;
      // A taller object pushes down those already on the line. With y at 5, words 16 high start at
      // 5; after a picture 40 high they move to 5 + 40 - 16 = 29.
      for (std::size_t j = i; j-- > 0;) {
        atag* e = Tags[j].get();
        if (e->Is(tfCell)) continue;
        if (e->LineNo != lineNo) break;
        e->Top = y + lineHeight - e->Height;
        e->LineHeight = lineHeight;
      }
    }
    if (t->Is(tfBreakAfter)) NewLine(i, true, x, y, lineHeight, lineNo);
    t->LineHeight = lineHeight;
    ContentRight = std::max(ContentRight, x);
  }
  pageWidth_ = std::clamp(LayoutWidth, 0, TRenderLimits::kMaxPageSide);
  pageHeight_ = std::clamp(ContentBottom + 5, 0, TRenderLimits::kMaxPageSide);
}

// ---------------------------------------------------------------------------
// Sub-renderers.

int TQzMiniHtml2::AddSubRenderer() {
  // Passes the parent's callbacks on, so links and user-defined objects inside a cell reach the
  // same receivers. Handlers are cloned instead, each bound to the new renderer, which owns the
  // clone; the pointer in Handlers only refers to it. Empty slots stay empty so that positions
  // match the parent's.
  auto sub = std::make_unique<TQzMiniHtml2>(host_, this);
  sub->OnDynamicUpdate = OnDynamicUpdate;
  sub->OnLinkClicked = OnLinkClicked;
  sub->OnFormElementClicked = OnFormElementClicked;
  sub->OnUserDefinedUpdate = OnUserDefinedUpdate;
  sub->OnUserDefinedDraw = OnUserDefinedDraw;
  for (std::size_t k = 0; k < Handlers.size(); ++k) {
    if (!Handlers[k]) continue;
    sub->ownedHandlers_.push_back(Handlers[k]->CloneFor(sub.get()));
    sub->Handlers[k] = sub->ownedHandlers_.back().get();
  }
  SubRenderers.push_back(std::move(sub));
  return static_cast<int>(SubRenderers.size()) - 1;
}

TQzMiniHtml2::TCellMeasure TQzMiniHtml2::MeasureCell(int index, const std::string& markup, int width) {
  // An index out of range, as for a cell with no renderer yet, makes a new one; the caller must
  // keep the index returned.
  if (index < 0 || index >= static_cast<int>(SubRenderers.size())) index = AddSubRenderer();
  TQzMiniHtml2& sub = *SubRenderers[index];
  sub.TargetCanvas = page_.get();
  sub.OffsetX = 0;
  sub.OffsetY = 0;
  sub.LayoutWidth = width;
  sub.VisibleHeight = 1000;
  // Tables nested too deep inside cells are left empty.
  sub.SetSourceLines(sub.level_ > TRenderLimits::kMaxCellNesting ? std::string_view() : markup);
  // Measuring needs the layout only: the page painted here would be cleared
  // before anyone could see it.
  sub.LoadForMeasure();
  return {index, sub.ContentRight, sub.pageHeight_};
}

// Lays the cell out again at its final column width and paints it onto this renderer's page at the
// cell's position. Load ends in Blit, which does that copy, so page_ must already exist; PaintAll
// sees to it.
void TQzMiniHtml2::RenderCell(int index, int left, const std::string& markup, int width, int top) {
  if (index < 0 || index >= static_cast<int>(SubRenderers.size())) index = AddSubRenderer();
  TQzMiniHtml2& sub = *SubRenderers[index];
  sub.TargetCanvas = page_.get();
  sub.OffsetX = left;
  sub.OffsetY = top;
  // The width is negative for a cell that begins beyond the table's right edge, since it was cut
  // to TableWidth minus Left.
  sub.LayoutWidth = std::abs(width);
  sub.VisibleHeight = TargetCanvas ? TargetCanvas->VisibleBottom() : pageHeight_;
  sub.SetSourceLines(sub.level_ > TRenderLimits::kMaxCellNesting ? std::string_view() : markup);
  sub.Load();
}

void TQzMiniHtml2::ReleaseSubRenderers() { SubRenderers.clear(); }

// ---------------------------------------------------------------------------
// Painting.

void TQzMiniHtml2::WorkOutParagraphExtents() {
  // Must run after Layout, which sets the positions, and before the tags are painted, as
  // aPSTag::Paint fills the band found here. An inner paragraph's extent also widens the one
  // around it, and a paragraph left open reaches to the last tag.
  struct Open {
    aPSTag* tag;
    int minTop, maxBottom;
  };
  std::vector<Open> open;
  auto close = [&]() {
    Open o = open.back();
    open.pop_back();
    if (o.tag->Attributes.Has("bgcolor")) {
      // With nothing visible inside, minTop is still INT_MAX and MinTop becomes 10000.
      o.tag->MinTop = std::min(10000, o.minTop);
      o.tag->MaxBottom = std::max(o.tag->MaxBottom, o.maxBottom);
    }
    if (!open.empty()) {
      open.back().minTop = std::min(open.back().minTop, o.minTop);
      open.back().maxBottom = std::max(open.back().maxBottom, o.maxBottom);
    }
  };
  for (auto& owned : Tags) {
    atag* t = owned.get();
    if (t->Is(tfParagraph)) {
      open.push_back({static_cast<aPSTag*>(t), INT_MAX, INT_MIN});
    } else if (t->Is(tfParagraphEnd)) {
      if (!open.empty()) close();
    } else if (t->Is(tfVisible) && !open.empty()) {
      open.back().minTop = std::min(open.back().minTop, t->Top);
      open.back().maxBottom = std::max(open.back().maxBottom, t->Top + t->Height);
    }
  }
  while (!open.empty()) close();
}

void TQzMiniHtml2::PaintAll() {
  // The page is made on first use and kept between loads; it is resized only when its size has
  // changed.
  if (!page_) page_ = host_.CreatePage();
  if (page_->Width() != pageWidth_ || page_->Height() != pageHeight_) page_->Resize(pageWidth_, pageHeight_);
  // What no tag paints over keeps the key colour, which Blit names as the colour to leave out.
  page_->Clear(kKeyColour);
  WorkOutParagraphExtents();
  // Document order puts the body's and paragraphs' backgrounds beneath the text that follows them.
  for (auto& t : Tags) t->Paint(*page_);
  page_->Release();
}

// Repaints one object where the last layout put it. Only the page changes; the target shows it
// after the next Blit.
void TQzMiniHtml2::PaintItem(std::size_t index) {
  if (!page_ || index >= Tags.size()) return;
  Tags[index]->Paint(*page_);
  page_->Release();
}

void TQzMiniHtml2::Blit() {
  if (!TargetCanvas) return;
  if (page_) {
    page_->Release();
    int h = std::min(pageHeight_, VisibleHeight);
    // With a page of 500, a visible height of 200 and ScrollY 400, only the 100 rows left are
    // copied.
    int top = std::clamp(ScrollY, 0, pageHeight_);
    h = std::min(h, pageHeight_ - top);
    if (h > 0 && pageWidth_ > 0) TargetCanvas->CopyKeyed(*page_, top, pageWidth_, h, OffsetX, OffsetY, kKeyColour);
  }
  // Drawn on the target after the page, so the border lies on top and does not scroll with the
  // content.
  for (int i = 0; i < BorderWidth; ++i)
    TargetCanvas->FrameRect(TRect{i, i, LayoutWidth - 1 - i, VisibleHeight - 1 - i}, BorderColor, BorderWidth);
}

void TQzMiniHtml2::ClearTarget() {
  if (TargetCanvas) TargetCanvas->Rectangle(TRect{0, 0, LayoutWidth, VisibleHeight}, clNone, PageColor);
}

void aText::Paint(TCanvas& canvas) {
  TColor colour = ChosenTextColor();
  TFontSpec font = Font;
  if (colour != TextColor) font.Style |= fsUnderline;
  // The background fills the full height of the line, so runs of different sizes side by side show
  // an even band.
  canvas.Rectangle(TRect{Left, Top + Height - LineHeight, Left + Width, Top + Height}, kKeyColour, BgColor);
  std::string text = WithoutCrLf(RunText);
  int y = Top;
  // At font size 12, a value of 1 draws at size 6 and 6 lower, while 2 keeps the size and draws 6
  // higher.
  if (SubSup == 1) {
    font.Size = Font.Size / 2;
    y = Top + Font.Size / 2;
  } else if (SubSup == 2) {
    y = Top - Font.Size / 2;
  }
  canvas.TextOut(Left, y, text, font, colour, BgColor);
  if (Highlighted) canvas.TextOut(Left, y, text, font, Owner->PageColor, Owner->Host().SystemColour(2));
}

void aSpace::Paint(TCanvas& canvas) {
  // A space without underline draws nothing; the page behind it shows.
  if ((Font.Style & fsUnderline) == 0) return;
  TColor colour = Owner->Host().SystemColour(8);
  TColor background = BgColor;
  if (Highlighted) {
    colour = BgColor;
    background = Owner->Host().SystemColour(2);
  }
  if (!Href.empty()) colour = ChosenTextColor();
  canvas.TextOut(Left, Top, " ", Font, colour, background);
}

void aPicture::Paint(TCanvas& canvas) {
  if (Path.empty()) return;
  if (Scheme == "res") {
    std::string upper;
    for (char c : Path) upper += Upper(c);
    // A resource is drawn at its own size; width and height attributes change only the room it
    // gets in the layout.
    canvas.DrawPicture(upper, true, Left, Top, 0, 0, false);
    return;
  }
  int w, h;
  // Asked again because Prepare does not record a failure: a missing file keeps its room but draws
  // nothing.
  if (!Owner->Host().PictureFileSize(Path, w, h)) return;
  bool scaled = Attributes.Has("width") || Attributes.Has("height");
  canvas.DrawPicture(Path, false, Left, Top, Width, Height, scaled);
}

void aHorizontalRule::Paint(TCanvas& canvas) {
  TRenderHost& host = Owner->Host();
  TColor box = Highlighted ? host.SystemColour(2) : BgColor;
  canvas.Rectangle(TRect{Left, Top + Height - LineHeight, Left + Width, Top + Height}, box, box);
  const int w = Owner->LayoutWidth;
  // Centres the rule: with LayoutWidth 400, RuleWidth 300 and Left 5, c is 50 and the right edge
  // is 400 + 5 - 50 - 5 = 350.
  const int c = (w - RuleWidth) / 2;
  TColor pen = Highlighted ? BgColor : clBlack;
  TColor fill = NoShade ? 0x808080 : box;
  canvas.Rectangle(TRect{c, Top + 5, w + Left - c - 5, Top + 5 + RuleSize}, pen, fill);
}

void aLISTag::Paint(TCanvas& canvas) {
  TRenderHost& host = Owner->Host();
  TColor box = Highlighted ? host.SystemColour(2) : BgColor;
  canvas.Rectangle(TRect{Left, Top + Height - LineHeight, Left + Width + 20, Top + Height}, box, box);
  const int s = Font.Size;
  // The mark sits in the 50 pixels the item reserved and is as large as the font: at size 10 it
  // spans Left + 25 to Left + 35. A list type not named below draws no mark.
  TRect mark{Left + 25, Top + 4, Left + 25 + s, Top + 4 + s};
  if (ListTypeAtItem == "number") {
    canvas.TextOut(Left + 25, Top, std::to_string(Number) + ".", Font, host.SystemColour(8), BgColor);
  } else if (ListTypeAtItem.empty() || ListTypeAtItem == "round") {
    canvas.Ellipse(mark, box, clBlack);
  } else if (ListTypeAtItem == "square" || ListTypeAtItem == "disk") {
    canvas.Rectangle(mark, box, clBlack);
  }
}

void aTDSTag::Paint(TCanvas& canvas) {
  TRect r{Left, Top, Left + Width, Top + Height};
  // The colour goes first, since the cell's page is copied without its key colour and lets it show
  // through; the frame goes last, over the content.
  canvas.Rectangle(r, clNone, CellColor);
  Owner->RenderCell(SubIndex, Left, Body, Width, Top);
  canvas.FrameRect(r, clBlack, 1);
}

void aPSTag::Paint(TCanvas& canvas) {
  // Without "bgcolor" the extents were not worked out, so there is no band to fill.
  if (!Attributes.Has("bgcolor")) return;
  canvas.Rectangle(TRect{5, MinTop, Owner->LayoutWidth - 5, MaxBottom}, BgColor, BgColor);
}

void aBodySTag::Paint(TCanvas& canvas) {
  // A body without "bgcolor" has no colour to paint.
  if (BgColor == clNone) return;
  canvas.Rectangle(TRect{0, 0, Owner->PageWidth(), Owner->PageHeight()}, BgColor, BgColor);
}

void aFormElement::Paint(TCanvas& canvas) {
  TRect r{Left, Top, Left + Width, Top + Height};
  if (InputType == "submit" || InputType == "button") {
    std::string caption = InputValue;
    // Changes the caption drawn, not InputValue, and only for an ASCII letter.
    if (!caption.empty()) caption[0] = Upper(caption[0]);
    canvas.DrawButton(r, caption, TFontSpec{"Arial", 8, 0});
  } else if (InputType == "checkbox") {
    canvas.DrawCheckBox(r, Checked != 0, BgColor);
  }
}

void aUserDefined::Paint(TCanvas& canvas) {
  if (Owner->OnUserDefinedDraw)
    Owner->OnUserDefinedDraw(*this, ItemID, ItemType, canvas, TRect{Left, Top, Left + Width, Top + Height}, Variable1,
                             Variable2, Variable3);
}

}  // namespace lectorio

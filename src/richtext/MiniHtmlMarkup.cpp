// The markup side of the renderer: the tag-name table, attributes, colours
// and widths, tag creation and the parse into the tag list.
#include <algorithm>
#include <cctype>
#include <climits>

#include "richtext/QzMiniHtml2.h"

namespace lectorio {

namespace {

// Turns markup text into a flat list of tag objects and keeps the formatting state that those tags
// build up. Parse joins the source lines, cuts them into text and tags, sends text through
// AddRuns, and for each tag calls CreateTag, ParseAttributes and ReadAttributes before AppendTag
// takes ownership. Attribute values go through ParseColor, SizeValue and IntOr, which turn
// unreadable input into a default instead of failing. TCurrentState works separately on a stack of
// open tags: each tag's ApplyToState changes the current values, and a snapshot per level lets a
// tag be removed without replaying the whole stack. Hard limits on markup size, tag count, open
// tags and dynamic replacements bound the work, and truncated_ records when the size, tag or
// replacement limit was hit.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Blanks and control characters, as the classic Trim removes them.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Returns a view into the caller's text, so the result must not outlive that text. Text made up of
// blanks alone gives an empty view.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsTrimmed(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsTrimmed(s.back())) s.remove_suffix(1);
  return s;
}

// A whole number as the classic conversion reads it: optional sign, then
// decimal digits or "$" and hexadecimal digits; nothing else around it.
bool ReadInt(std::string_view s, long long& value) {
  std::size_t i = 0;
  bool negative = false;
  // The sign is consumed here, so a lone "+" or "$" reaches the length check below with no digits
  // left and is refused.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    int d;
    char c = s[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * base + d;
    // Checking after each digit keeps v below 2^32 before the next multiplication, so the 64-bit
    // sum cannot overflow however long the input is.
    if (v > 0xFFFFFFFFLL) return false;
  }
  // The decimal range is that of a 32-bit int: 2147483648 is refused, but -2147483648 is accepted
  // because the negative side reaches one further.
  if (base == 10 && v > INT_MAX + (negative ? 1LL : 0LL)) return false;
  value = negative ? -v : v;
  // Unsigned hexadecimal above INT_MAX wraps to the int with the same bits, so "$FFFFFFFF" reads
  // as -1 and "$80000000" as -2147483648.
  if (base == 16 && !negative && v > INT_MAX) value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return true;
}

// v is written only when ReadInt succeeds, so it must not be used on the failure path. "12" gives
// 12; "12px" and empty text give the fallback.
int IntOr(std::string_view s, int fallback) {
  long long v;
  return ReadInt(s, v) ? static_cast<int>(v) : fallback;
}

struct ColourName {
  const char* Name;
  TColor Value;
};

// Values hold red in the lowest byte, then green, then blue, so clRed is 0x0000FF and clBlue
// 0xFF0000. ParseColor builds its "#" colours in the same order. The entries with 0xFF in the top
// byte are system colour indexes, not mixtures.
constexpr ColourName kColourNames[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clScrollBar", 0xFF000000}, {"clBackground", 0xFF000001}, {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003}, {"clMenu", 0xFF000004}, {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006}, {"clMenuText", 0xFF000007}, {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009}, {"clActiveBorder", 0xFF00000A}, {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C}, {"clHighlight", 0xFF00000D}, {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F}, {"clBtnShadow", 0xFF000010}, {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012}, {"clInactiveCaptionText", 0xFF000013}, {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015}, {"cl3DLight", 0xFF000016}, {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018}, {"clHotLight", 0xFF00001A}, {"clGradientActiveCaption", 0xFF00001B},
    {"clGradientInactiveCaption", 0xFF00001C}, {"clMenuHighlight", 0xFF00001D}, {"clMenuBar", 0xFF00001E},
    {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000},
};

// One digit is enough, so a short last group passes: "#12345" splits into 12, 34 and 5.
bool IsHexGroup(std::string_view g) {
  if (g.empty()) return false;
  for (char c : g)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------

const std::array<THTMLTagInfo, 33> kTagTable = {{
    {"html", 7},   {"head", 7},    {"script", 7}, {"body", 0},     {"font", 0},  {"blockquote", 0}, {"indent", 0},
    {"p", 1},      {"div", 1},     {"br", 1},     {"u", 0},        {"b", 0},     {"s", 0},          {"i", 0},
    {"a", 0},      {"ul", 5},      {"ol", 5},     {"li", 5},       {"title", 7}, {"img", 2},        {"hr", 2},
    {"dynamic", 3}, {"form", 6},   {"input", 6},  {"user", 3},     {"selection", 0}, {"hi", 0},     {"sub", 0},
    {"sup", 0},    {"table", 4},   {"tr", 4},     {"td", 4},       {"th", 4},
}};

// The comparison is exact, so callers must pass a lower-case name. The index is also the key for
// the switch in CreateTag, which means that moving or inserting a table row requires renumbering
// the cases there. Returns -1 for an unknown name.
int FindTagName(std::string_view lowerName) {
  for (std::size_t i = 0; i < kTagTable.size(); ++i)
    if (lowerName == kTagTable[i].Name) return static_cast<int>(i);
  return -1;
}

// Tries "#rrggbb", then a colour name in any case, then a number as ReadInt takes it. Text that
// fits none of these, including empty text, gives white, so callers that need to tell "not given"
// apart must ask Has first.
TColor ParseColor(std::string_view text) {
  if (text.find('<') != std::string_view::npos) return clBlack;
  if (!text.empty() && text[0] == '#') {
    // The range check is needed because substr throws when its start lies past the end. A missing
    // group comes back empty and IsHexGroup then refuses it.
    auto group = [&](std::size_t from) { return from < text.size() ? text.substr(from, 2) : std::string_view(); };
    std::string_view r = group(1), g = group(3), b = group(5);
    if (!IsHexGroup(r) || !IsHexGroup(g) || !IsHexGroup(b)) return clWhite;
    auto hex = [](std::string_view s) { return static_cast<TColor>(std::stoul(std::string(s), nullptr, 16)); };
    // Red goes in the low byte: "#FF8000" gives 255 + 128 * 256 + 0 = 33023, which is 0x0080FF.
    // The groups were checked as hexadecimal above, so stoul cannot throw here.
    return hex(r) + hex(g) * 256 + hex(b) * 65536;
  }
  for (const ColourName& n : kColourNames)
    if (EqualNoCase(text, n.Name)) return n.Value;
  long long v;
  if (ReadInt(text, v)) return static_cast<TColor>(static_cast<std::uint32_t>(v));
  return clWhite;
}

// Turns a width attribute into pixels. With a total of 600, "50%" gives 300 and then 290 after the
// deduction at the end; "5" stays 5; "0" takes the fallback, which is itself reduced by 10 when it
// is above 10. Unreadable text without a final percent sign gives 1.
int SizeValue(int total, std::string_view text, int fallback) {
  text = Trim(text);
  long long result;
  std::size_t percent = text.find('%');
  if (text.empty() || (percent != std::string_view::npos && percent == text.size() - 1)) {
    // Empty text and an unreadable percentage both count as 100 percent, so "x%" of 600 starts out
    // as 600.
    long long number = 100;
    if (!text.empty() && !ReadInt(text.substr(0, percent), number)) number = 100;
    result = static_cast<long long>(total) * number / 100;
  } else {
    long long number;
    result = ReadInt(text, number) ? number : 1;
  }
  // The clamp comes before the narrowing to int, so a huge percentage of a wide total cannot wrap
  // round to an unrelated value.
  result = std::clamp<long long>(result, INT_MIN / 2, INT_MAX / 2);
  if (result == 0) result = fallback;
  if (result > 10) result -= 10;
  return static_cast<int>(result);
}

// ---------------------------------------------------------------------------

bool TAttributeList::Has(std::string_view name) const {
  for (const auto& p : pairs_)
    if (EqualNoCase(p.first, name)) return true;
  return false;
}

// A missing attribute gives an empty string. Set does not store empty values, so an empty result
// and a false Has go together for lists filled through it.
std::string TAttributeList::Value(std::string_view name) const {
  for (const auto& p : pairs_)
    if (EqualNoCase(p.first, name)) return p.second;
  return {};
}

// An empty value deletes the entry, so bgcolor="" leaves the list as if the attribute had not been
// written. A repeated name overwrites the earlier value in place, whatever its case.
void TAttributeList::Set(const std::string& name, const std::string& value) {
  auto it = std::find_if(pairs_.begin(), pairs_.end(), [&](const auto& p) { return EqualNoCase(p.first, name); });
  if (value.empty()) {
    if (it != pairs_.end()) pairs_.erase(it);
  } else if (it != pairs_.end()) {
    it->second = value;
  } else {
    pairs_.emplace_back(name, value);
  }
}

// Each pass takes one name and value off the front of t and shortens it, so the loop ends. For '
// size="3" color=red' the first pass stores size as 3 and leaves ' color=red'; the second finds no
// quote, stores color as red and empties t. Names and values are both stored in lower case.
TAttributeList ParseAttributes(std::string_view text) {
  TAttributeList list;
  std::string_view t = text;
  while (t.find('=') != std::string_view::npos) {
    t = Trim(t);
    std::size_t eq = t.find('=');
    std::string_view name = t.substr(0, eq);
    std::size_t q = t.find('"');
    std::size_t b = t.find(' ');
    // A quote belongs to this attribute if it comes before the first blank or, where there is no
    // blank, no later than just after the equals sign. Otherwise it belongs to a later attribute
    // and this value runs to the next blank.
    bool quoted = q != std::string_view::npos && (b != std::string_view::npos ? q <= b : q <= eq + 1);
    std::string_view value;
    if (quoted) {
      // Everything up to the opening quote goes; without a closing quote the
      // value is empty and the text after the opening quote is read on.
      t = t.substr(q + 1);
      std::size_t close = t.find('"');
      if (close != std::string_view::npos) {
        value = t.substr(0, close);
        t = t.substr(close + 1);
      }
    } else {
      std::string_view afterEq = t.substr(eq + 1);
      value = afterEq.substr(0, afterEq.find(' '));
      std::size_t blank = t.find(' ');
      t = blank == std::string_view::npos ? std::string_view() : t.substr(blank + 1);
    }
    if (!name.empty()) list.Set(LowerAscii(name), LowerAscii(value));
  }
  // What remains has no equals sign, such as the noshade of "size=4 noshade". It is stored as
  // "true" because Set would drop an empty value and Has would then miss it.
  if (!t.empty()) {
    std::string bare = LowerAscii(Trim(t));
    if (!bare.empty()) list.Set(bare, "true");
  }
  return list;
}

// ---------------------------------------------------------------------------
// Tag creation.

std::unique_ptr<atag> CreateTag(TQzMiniHtml2* owner, const std::string& lowerName, bool end,
                                std::uint8_t enabledGroups) {
  // Returns null for an unknown name, for a group whose bit is not set in enabledGroups, and for
  // an end tag of a type that has none, such as "/img". Callers must check for null before using
  // the result.
  int row = FindTagName(lowerName);
  if (row < 0 || (enabledGroups & (1u << kTagTable[row].Group)) == 0) return nullptr;
  // The source text is rebuilt from the name alone. Attributes are not part of it; Parse attaches
  // them to the tag afterwards.
  std::string source = "<" + std::string(end ? "/" : "") + lowerName + ">";
  auto make = [&]<class Start, class End>() -> std::unique_ptr<atag> {
    if (end) {
      // Types listed with void as End have no closing class, and the compile-time test keeps
      // make_unique from being instantiated with void.
      if constexpr (std::is_same_v<End, void>) return nullptr;
      else return std::make_unique<End>(owner, source);
    } else {
      return std::make_unique<Start>(owner, source);
    }
  };
  // Cases count from 1 while table rows count from 0: "p" is row 7 and lands in case 8. Names that
  // share a class, such as "p" and "div", share a case body.
  switch (row + 1) {
    case 4: return make.template operator()<aBodySTag, aBodyETag>();
    case 5: return make.template operator()<aFontSTag, aFontETag>();
    case 6:
    case 7: return make.template operator()<aBlockquoteSTag, aBlockquoteETag>();
    case 8:
    case 9: return make.template operator()<aPSTag, aPETag>();
    case 10: return make.template operator()<aBRTag, aBRTag>();
    case 11: return make.template operator()<aUSTag, aUETag>();
    case 12: return make.template operator()<aBSTag, aBETag>();
    case 13: return make.template operator()<aSSTag, aSETag>();
    case 14: return make.template operator()<aISTag, aIETag>();
    case 15: return make.template operator()<aASTag, aAETag>();
    case 16: return make.template operator()<aULSTag, aULETag>();
    case 17: return make.template operator()<aOLSTag, aOLETag>();
    case 18: return make.template operator()<aLISTag, aLIETag>();
    case 20: return make.template operator()<aPicture, void>();
    case 21: return make.template operator()<aHorizontalRule, void>();
    case 22: return make.template operator()<aDynamicTag, aDynamicTag>();
    case 23: return make.template operator()<aFormSTag, aFormETag>();
    case 24: return make.template operator()<aFormElement, void>();
    case 25: return make.template operator()<aUserDefined, void>();
    case 26:
    case 27: return make.template operator()<aSelectionSTag, aSelectionETag>();
    case 28: return make.template operator()<aSubSTag, aSubETag>();
    case 29: return make.template operator()<aSupSTag, aSupETag>();
    case 30: return make.template operator()<aTableSTag, aTableETag>();
    case 31: return make.template operator()<aTRSTag, aTRETag>();
    case 32: return make.template operator()<aTDSTag, aTDETag>();
    case 33: return make.template operator()<aTHSTag, aTHETag>();
    default: return nullptr;  // group 7 rows never get here
  }
}

// ---------------------------------------------------------------------------
// ReadAttributes.

void aBodySTag::ReadAttributes(const TAttributeList& a) {
  // ParseColor turns a missing value into white, so the next line has to replace it with clNone
  // when the attribute was not given.
  BgColor = ParseColor(a.Value("bgcolor"));
  if (!a.Has("bgcolor")) BgColor = clNone;
  if (a.Has("text")) TextColor = ParseColor(a.Value("text"));
  if (a.Has("link")) LinkColor = ParseColor(a.Value("link"));
  if (a.Has("vlink")) VisitedLinkColor = ParseColor(a.Value("vlink"));
  if (a.Has("alink")) ActiveLinkColor = ParseColor(a.Value("alink"));
}

void aFontSTag::ReadAttributes(const TAttributeList& a) {
  if (a.Has("face")) Face = a.Value("face");
  // Read after face, so name wins when both are present.
  if (a.Has("name")) Face = a.Value("name");
  if (a.Has("color")) Color = ParseColor(a.Value("color"));
  if (a.Has("size")) {
    std::string v = a.Value("size");
    // A sign anywhere makes the size relative to 8: "+2" gives 10 and "-1" gives 7. A plain "12"
    // is taken as it stands, and unreadable text gives 8 either way.
    if (v.find('+') != std::string::npos || v.find('-') != std::string::npos) Size = 8 + IntOr(v, 0);
    else Size = IntOr(v, 8);
  }
}

void aPSTag::ReadAttributes(const TAttributeList& a) {
  Align = a.Value("align");
  if (a.Has("bgcolor")) BgColor = ParseColor(a.Value("bgcolor"));
}

void aFormSTag::ReadAttributes(const TAttributeList& a) {
  if (a.Has("name")) FormName = a.Value("name");
  if (a.Has("method")) FormMethod = a.Value("method");
  if (a.Has("action")) FormAction = a.Value("action");
}

aTableSTag::aTableSTag(TQzMiniHtml2* owner, std::string sourceText)
    : aLNInVisTag(owner, std::move(sourceText), tfTable),
      Grid(std::size_t(TRenderLimits::kGridSize) * TRenderLimits::kGridSize, 0) {}

void aTableSTag::ReadAttributes(const TAttributeList& a) {
  int w = Owner->LayoutWidth;
  // Without a width the table gets the full layout width, while an explicit "100%" passes through
  // SizeValue and ends 10 smaller: with a layout width of 600, 600 against 590. The layout width
  // is read at this moment, so a later change does not reach TableWidth.
  TableWidth = a.Has("width") ? SizeValue(w, a.Value("width"), w) : w;
}

void aTDSTag::ReadAttributes(const TAttributeList& a) {
  // kKeyColour marks a cell that was given no colour of its own.
  CellColor = a.Has("bgcolor") ? ParseColor(a.Value("bgcolor")) : kKeyColour;
}

void aHorizontalRule::ReadAttributes(const TAttributeList& a) {
  RuleSize = a.Has("size") ? IntOr(a.Value("size"), 4) : 4;
  // A rule thicker than any page could be is cut to the page's size.
  RuleSize = std::clamp(RuleSize, -TRenderLimits::kMaxPageSide, TRenderLimits::kMaxPageSide);
  int w = Owner->LayoutWidth;
  // Unlike a table, a rule without a width gets 1 and not the layout width.
  RuleWidth = a.Has("width") ? SizeValue(w, a.Value("width"), w) : 1;
  NoShade = a.Has("noshade") ? 1 : 0;
}

void aFormElement::ReadAttributes(const TAttributeList& a) {
  InputName = a.Value("name");
  InputType = a.Value("type");
  InputValue = a.Value("value");
  // Presence alone counts, so checked="false" also gives 1.
  Checked = a.Has("checked") ? 1 : 0;
}

void aUserDefined::ReadAttributes(const TAttributeList& a) {
  ItemID = a.Value("id");
  ItemType = a.Value("type");
  Variable1 = a.Value("var1");
  Variable2 = a.Value("var2");
  Variable3 = a.Value("var3");
}

// ---------------------------------------------------------------------------
// The formatting state.

void aBodySTag::ApplyToState(TCurrentState& s) const {
  // Each value is copied only if its attribute was given, so a nested body without it leaves what
  // outer tags have set.
  if (Attributes.Has("text")) s.TextColor = TextColor;
  if (Attributes.Has("link")) s.LinkColor = LinkColor;
  if (Attributes.Has("alink")) s.ActiveLinkColor = ActiveLinkColor;
  if (Attributes.Has("vlink")) s.VisitedLinkColor = VisitedLinkColor;
  if (Attributes.Has("bgcolor")) {
    s.BgColor = BgColor;
    // This writes to the renderer, outside the values that the snapshots restore. That is why
    // RemoveAt does a full Rebuild when a body tag goes: an outer body has to be applied again to
    // bring its page colour back.
    s.Owner->PageColor = BgColor;
  }
}

void aFontSTag::ApplyToState(TCurrentState& s) const {
  if (Attributes.Has("color")) s.TextColor = Color;
  if (Attributes.Has("face") || Attributes.Has("name")) s.Font.Face = Face;
  if (Attributes.Has("size")) s.Font.Size = Size;
}

// Adds to the indent instead of setting it, so nesting accumulates: a list item inside a
// blockquote stands at 100.
void aBlockquoteSTag::ApplyToState(TCurrentState& s) const { s.Indent += 50; }

void aPSTag::ApplyToState(TCurrentState& s) const {
  if (Attributes.Has("bgcolor")) s.BgColor = BgColor;
  if (Attributes.Has("align")) s.Align = Align;
}

void aUSTag::ApplyToState(TCurrentState& s) const { s.Font.Style |= fsUnderline; }
void aBSTag::ApplyToState(TCurrentState& s) const { s.Font.Style |= fsBold; }
void aSSTag::ApplyToState(TCurrentState& s) const { s.Font.Style |= fsStrikeOut; }
void aISTag::ApplyToState(TCurrentState& s) const { s.Font.Style |= fsItalic; }
void aASTag::ApplyToState(TCurrentState& s) const { s.Href = Href; }
void aULSTag::ApplyToState(TCurrentState& s) const { s.ListType = ListType; }
void aOLSTag::ApplyToState(TCurrentState& s) const { s.ListType = "number"; }
void aLISTag::ApplyToState(TCurrentState& s) const { s.Indent += 50; }
void aSubSTag::ApplyToState(TCurrentState& s) const { s.SubSup = 1; }
void aSupSTag::ApplyToState(TCurrentState& s) const { s.SubSup = 2; }
void aSelectionSTag::ApplyToState(TCurrentState& s) const { s.Highlighted = 1; }

void aFormSTag::ApplyToState(TCurrentState& s) const {
  s.FormName = FormName;
  s.FormMethod = FormMethod;
  s.FormAction = FormAction;
}

// Empties the stack and the snapshots but leaves the current values as they are; Rebuild must
// follow to reset them.
void TCurrentState::Clear() {
  Stack.clear();
  levels_.clear();
}

// Resets the values and applies the whole stack again from the bottom. Afterwards levels_[i] holds
// the state after Stack[0] to Stack[i], the invariant that Push and RemoveAt rely on.
void TCurrentState::Rebuild() {
  // The cast limits the assignment to the value part, so Stack survives and can be replayed.
  static_cast<TStateValues&>(*this) = TStateValues();
  levels_.clear();
  for (atag* tag : Stack) {
    tag->ApplyToState(*this);
    levels_.push_back(*this);
  }
}

void TCurrentState::Push(atag* tag) {
  // Past this depth further start tags are not pushed; their end tags then
  // close whatever older tag of their class is still open.
  if (Stack.size() >= static_cast<std::size_t>(TRenderLimits::kMaxOpenTags)) return;
  Stack.push_back(tag);
  // The snapshots should be exactly one short at this point. If the stack was changed without
  // them, they cannot be extended and are made anew.
  if (levels_.size() + 1 != Stack.size()) {
    Rebuild();
    return;
  }
  tag->ApplyToState(*this);
  levels_.push_back(*this);
}

// Takes a tag out of any depth, since end tags need not match the innermost open tag. The index
// must be below the stack size. With [b, font, i] and index 1, levels_ is cut to the snapshot
// after b, the values return to it, and i is applied again.
void TCurrentState::RemoveAt(std::size_t index) {
  bool body = Stack[index]->Is(tfBody);
  Stack.erase(Stack.begin() + static_cast<std::ptrdiff_t>(index));
  // The stack has already lost its entry here, so matching snapshots are one more than the stack,
  // not equal to it.
  if (body || levels_.size() != Stack.size() + 1) {
    Rebuild();
    return;
  }
  // Start again from the state below the removed tag and replay the rest.
  levels_.resize(index);
  static_cast<TStateValues&>(*this) = index == 0 ? TStateValues() : levels_.back();
  for (std::size_t i = index; i < Stack.size(); ++i) {
    Stack[i]->ApplyToState(*this);
    levels_.push_back(*this);
  }
}

// ---------------------------------------------------------------------------
// Parsing.

namespace {

// Case-insensitive replacement of every occurrence of `from`.
void ReplaceNoCase(std::string& text, std::string_view from, std::string_view to) {
  // Goes through the text once and continues after each match, so inserted text is not searched
  // again. The needle must begin with "&", because the scan compares only at that character.
  std::size_t pos = 0;
  std::string out;
  bool changed = false;
  while (true) {
    std::size_t at = std::string::npos;
    for (std::size_t i = pos; i + from.size() <= text.size(); ++i) {
      if (text[i] == '&' && EqualNoCase(std::string_view(text).substr(i, from.size()), from)) {
        at = i;
        break;
      }
    }
    if (at == std::string::npos) break;
    out.append(text, pos, at - pos);
    out.append(to);
    pos = at + from.size();
    changed = true;
  }
  if (!changed) return;
  out.append(text, pos, std::string::npos);
  text = std::move(out);
}

// A cached forward search in a text that only changes when replaced whole.
struct ForwardSearch {
  std::string_view needle;
  std::size_t from = std::string::npos;
  std::size_t at = std::string::npos;
  bool valid = false;
  std::size_t Find(const std::string& text, std::size_t pos) {
    // The cached hit still holds if the search started at or before pos and found nothing, or
    // found a place not yet passed. This keeps many cells without a closing tag from scanning the
    // rest of the markup each time. Replacing the text requires valid to be cleared.
    if (valid && from <= pos && (at == std::string::npos || at >= pos)) return at;
    from = pos;
    at = text.find(needle, pos);
    valid = true;
    return at;
  }
};

}  // namespace

// ListIndex must equal the tag's position, so it is set just before the push. When the list is
// full the tag is destroyed on return, and a caller that kept a raw pointer may no longer follow
// it.
void TQzMiniHtml2::AppendTag(std::unique_ptr<atag> tag) {
  if (Tags.size() >= TRenderLimits::kMaxTags) {
    truncated_ = true;
    return;
  }
  tag->ListIndex = Tags.size();
  Tags.push_back(std::move(tag));
}

void TQzMiniHtml2::AddRuns(std::string text) {
  if (text.empty()) return;
  if (text.find('&') != std::string::npos) {
    ReplaceNoCase(text, "&nbsp;", " ");
    ReplaceNoCase(text, "&lt;", "<");
    ReplaceNoCase(text, "&gt;", ">");
    // Comes after the angle brackets, so "&amp;lt;" ends as the visible text "&lt;" and not as
    // "<".
    ReplaceNoCase(text, "&amp;", "&");
    ReplaceNoCase(text, "&quot;", "\"");
    ReplaceNoCase(text, "&copy;", "(c)");
  }
  // Directly after an anchor tag the text stays in one piece: "click here" becomes one aText
  // followed by one aSpace. Elsewhere the same words become aText, aSpace, aText.
  if (!Tags.empty() && Tags.back()->Is(tfAnchor)) {
    bool blank = text.find(' ') != std::string::npos;
    if (!text.empty()) AppendTag(std::make_unique<aText>(this, text));
    if (blank) AppendTag(std::make_unique<aSpace>(this));
    return;
  }
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t blank = text.find(' ', pos);
    if (blank == std::string::npos) {
      AppendTag(std::make_unique<aText>(this, text.substr(pos)));
      break;
    }
    // The test avoids empty runs when blanks follow each other: "a  b" gives a text, two spaces
    // and a text.
    if (blank > pos) AppendTag(std::make_unique<aText>(this, text.substr(pos, blank - pos)));
    AppendTag(std::make_unique<aSpace>(this));
    pos = blank + 1;
  }
}

void TQzMiniHtml2::Parse() {
  // The stack holds raw pointers to tags, so it is emptied before Tags.clear() destroys the list.
  // Rebuild then runs on an empty stack and just restores the default values.
  State.Clear();
  ReleaseSubRenderers();
  State.Rebuild();
  Tags.clear();
  HotItem = nullptr;
  HotIndex = -1;
  truncated_ = false;

  std::string r;
  for (const std::string& line : Source) {
    r += line;
    r += "\r\n";
  }
  if (r.size() > TRenderLimits::kMaxMarkupBytes) {
    // The cut may fall inside a tag. A "<" left without a ">" is then treated as text by the loop
    // below.
    r.resize(TRenderLimits::kMaxMarkupBytes);
    truncated_ = true;
  }
  std::size_t pos = 0;
  int replacements = 0;
  ForwardSearch searches[4] = {{"<td>"}, {"</td>"}, {"<th>"}, {"</th>"}};

  while (pos < r.size()) {
    std::size_t lt = r.find('<', pos);
    std::size_t gt = lt == std::string::npos ? std::string::npos : r.find('>', pos);
    std::string textPart;
    std::string_view tagPart;
    if (lt != std::string::npos && gt != std::string::npos && gt > lt) {
      textPart = r.substr(pos, lt - pos);
      // This view points into r, so the name and attributes must be read before the dynamic step
      // below assigns a new string to r.
      tagPart = std::string_view(r).substr(lt + 1, gt - lt - 1);
      pos = gt + 1;
    } else {
      textPart = r.substr(pos);
      pos = r.size();
    }
    AddRuns(std::move(textPart));
    if (tagPart.empty()) continue;

    std::size_t blank = tagPart.find(' ');
    std::string name = LowerAscii(tagPart.substr(0, blank));
    std::string_view attrText = blank == std::string_view::npos ? std::string_view() : tagPart.substr(blank);
    bool end = !name.empty() && name[0] == '/';
    std::unique_ptr<atag> made = CreateTag(this, end ? name.substr(1) : name, end, EnabledGroups);
    // An unknown or disabled tag vanishes, but the text around it is kept: "<title>x</title>"
    // still adds x as a run.
    if (!made) continue;
    // The list is stored on the tag as well as read, because ApplyToState later asks Attributes
    // which values were given.
    made->Attributes = ParseAttributes(attrText);
    made->ReadAttributes(made->Attributes);
    atag* tag = made.get();
    AppendTag(std::move(made));
    // AppendTag may have destroyed the tag, so the pointer is only compared here, not followed.
    if (Tags.empty() || Tags.back().get() != tag) break;  // the list is full

    if (tag->Is(tfDynamic)) {
      const std::string& id = static_cast<aDynamicTag*>(tag)->DynamicID;
      // The default replacement shows the identifier in angle brackets. They are written as
      // entities so that AddRuns turns them into text and the loop does not read them as a tag.
      std::string text = "<font name=\"MS Sans Serif\" size=\"8\" color=\"#000000\">&lt;" + id + "&gt;</font>";
      if (OnDynamicUpdate) OnDynamicUpdate(*this, id, text);
      // A handler may answer with further dynamic tags; past a fixed number of
      // replacements in one parse, or past the markup size limit, dynamic tags
      // are left without replacement so that the parse always ends.
      if (!text.empty() && replacements < TRenderLimits::kMaxDynamicReplacements &&
          r.size() - pos + text.size() <= TRenderLimits::kMaxMarkupBytes) {
        ++replacements;
        // The replacement goes in front of the unread rest and parsing restarts at 0, so its own
        // tags are handled like any others. The part already read is dropped, which is why the
        // size check counts only the rest plus the new text.
        r = text + r.substr(pos);
        pos = 0;
        // Cached positions refer to the old string and would point to wrong places in the new one.
        for (auto& s : searches) s.valid = false;
      } else if (!text.empty()) {
        truncated_ = true;
      }
    }
    // A cell's content is copied as raw markup into Body instead of being parsed into this list.
    // For "a<td>b</td>c</td>" the loop copies "a<td>b</td>", since an opening tag comes before the
    // first closing one, and the step after it adds "c". pos stops at the last "</td>", which the
    // main loop then reads as the end tag.
    if (tag->Is(tfCell)) {
      auto* cell = static_cast<aTDSTag*>(tag);
      bool th = dynamic_cast<aTHSTag*>(cell) != nullptr;
      ForwardSearch& open = searches[th ? 2 : 0];
      ForwardSearch& close = searches[th ? 3 : 1];
      const std::size_t closeLen = th ? 5 : 5;
      while (true) {
        std::size_t c = close.Find(r, pos);
        if (c == std::string::npos) break;
        std::size_t o = open.Find(r, pos);
        if (o == std::string::npos || o >= c) break;
        cell->Body.append(r, pos, c + closeLen - pos);
        pos = c + closeLen;
      }
      std::size_t c = close.Find(r, pos);
      // Without a closing tag pos stays where it is, and what follows the cell is parsed into this
      // list as ordinary markup.
      if (c != std::string::npos) {
        cell->Body.append(r, pos, c - pos);
        pos = c;
      }
    }
  }
}

}  // namespace lectorio

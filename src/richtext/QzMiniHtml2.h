#pragma once
// The mini-HTML renderer: markup into an ordered list of tag objects, the
// formatting state that open tags build up, layout into lines, painting onto
// an off-screen page that is copied to a target with the key colour left out,
// and the mouse (hover, links, form elements, user items).
//
// Text is Windows-1252 bytes throughout; only the host converts it when it
// measures or draws. No Qt here: everything outside goes through TRenderHost.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Colour.h"
#include "base/Limits.h"
#include "richtext/RenderHost.h"

namespace lectorio {

class TQzMiniHtml2;
class TCurrentState;
class aUserDefined;

// The key colour "#F1FEEF": the page is cleared to it and copied without it.
constexpr TColor kKeyColour = 0xEFFEF1;

// Limits on what the markup may make the renderer do. Normal texts stay far
// below all of them; odd markup meets them instead of exhausting time or
// memory.
// The values are those of base/Limits.h.
struct TRenderLimits {
  static constexpr std::size_t kMaxMarkupBytes = lectorio::kMaxMarkupBytes;
  static constexpr int kMaxDynamicReplacements = lectorio::kMaxDynamicReplacements;
  static constexpr std::size_t kMaxTags = lectorio::kMaxTags;
  static constexpr int kMaxOpenTags = lectorio::kMaxOpenTags;
  static constexpr int kMaxCellNesting = lectorio::kMaxCellNesting;
  static constexpr int kMaxPageSide = lectorio::kMaxPageSide;
  static constexpr int kGridSize = 99;  // table rows and columns with a width (the format's)
};

// ---------------------------------------------------------------------------
// Helpers of the unit.

// "#rrggbb", a colour name such as "clRed", a number (decimal or "$" hex).
TColor ParseColor(std::string_view text);
// Widths: "50%" of total, or a number; 0 gives the fallback; above 10 loses 10.
int SizeValue(int total, std::string_view text, int fallback);

// name=value pairs, names looked up without regard to case.
class TAttributeList {
 public:
  bool Has(std::string_view name) const;
  std::string Value(std::string_view name) const;  // empty when absent
  // An empty value removes the name; a name given again keeps the later value.
  void Set(const std::string& name, const std::string& value);
  const std::vector<std::pair<std::string, std::string>>& Pairs() const { return pairs_; }
  bool Empty() const { return pairs_.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// The attribute text of a tag (from its first blank on) into pairs.
TAttributeList ParseAttributes(std::string_view text);

// The tag-name table.
struct THTMLTagInfo {
  const char* Name;
  std::uint8_t Group;
};
extern const std::array<THTMLTagInfo, 33> kTagTable;
// Index into kTagTable of the first row with that (lower-case) name, or -1.
int FindTagName(std::string_view lowerName);

// ---------------------------------------------------------------------------
// Tag classes.

// Quick class tests used by layout and the mouse (the tag classes set them).
enum TTagFlag : std::uint32_t {
  tfVisible = 1u << 0,       // aVisTag
  tfBreakBefore = 1u << 1,   // aLNInVisTag
  tfBreakAfter = 1u << 2,    // aInVisLNTag
  tfCell = 1u << 3,          // aTDSTag, aTHSTag
  tfRow = 1u << 4,           // aTRSTag
  tfRowEnd = 1u << 5,        // aTRETag
  tfTable = 1u << 6,         // aTableSTag
  tfTableEnd = 1u << 7,      // aTableETag
  tfListItem = 1u << 8,      // aLISTag
  tfOrderedList = 1u << 9,   // aOLSTag
  tfOrderedListEnd = 1u << 10,
  tfParagraph = 1u << 11,    // aPSTag
  tfParagraphEnd = 1u << 12, // aPETag
  tfBlockquote = 1u << 13,   // aBlockquoteSTag
  tfRule = 1u << 14,         // aHorizontalRule
  tfAnchor = 1u << 15,       // aASTag
  tfDynamic = 1u << 16,      // aDynamicTag
  tfBody = 1u << 17,         // aBodySTag
};

class atag {
 public:
  atag(TQzMiniHtml2* owner, std::string sourceText, std::uint32_t flags = 0)
      : SourceText(std::move(sourceText)), Owner(owner), flags_(flags) {}
  virtual ~atag() = default;
  atag(const atag&) = delete;
  atag& operator=(const atag&) = delete;

  virtual const char* ClassName() const = 0;
  virtual void ReadAttributes(const TAttributeList&) {}
  virtual void Paint(TCanvas&) {}
  virtual void Prepare() {}
  virtual void ApplyToState(TCurrentState&) const {}
  virtual bool ContainsPoint(int, int) const { return false; }

  bool Is(std::uint32_t flag) const { return (flags_ & flag) != 0; }

  std::string SourceText;
  TQzMiniHtml2* Owner;
  int Width = 0, Height = 0, Left = 0, Top = 0;
  int LineNo = -1;  // -1 until layout puts the object on a line
  TAttributeList Attributes;
  int LineHeight = 0;
  std::uint8_t Highlighted = 0;
  std::size_t ListIndex = 0;  // position in the owner's tag list

 private:
  std::uint32_t flags_;
};

class aVisTag : public atag {
 public:
  aVisTag(TQzMiniHtml2* owner, std::string sourceText, std::uint32_t flags = 0)
      : atag(owner, std::move(sourceText), flags | tfVisible) {}
  void Prepare() override;  // the snapshot of the formatting state
  bool ContainsPoint(int x, int y) const override;

  TColor TextColor = clBlack;
  TColor LinkColor = clBlue;
  TColor ActiveLinkColor = clRed;
  TColor VisitedLinkColor = 0x800080;
  TColor BgColor = clNone;
  std::string Href;
  std::uint8_t Visited = 0;
  std::uint8_t Hover = 0;
  TFontSpec Font;
  std::string Align;

 protected:
  // The colour a link or text is drawn in now (hover, visited, link, text).
  TColor ChosenTextColor() const;
};

class aInVisTag : public atag {
 public:
  using atag::atag;
};
class aLNInVisTag : public aInVisTag {
 public:
  aLNInVisTag(TQzMiniHtml2* owner, std::string sourceText, std::uint32_t flags = 0)
      : aInVisTag(owner, std::move(sourceText), flags | tfBreakBefore) {}
};
class aInVisLNTag : public aInVisTag {
 public:
  aInVisLNTag(TQzMiniHtml2* owner, std::string sourceText, std::uint32_t flags = 0)
      : aInVisTag(owner, std::move(sourceText), flags | tfBreakAfter) {}
};

// --- visible items

class aText : public aVisTag {
 public:
  aText(TQzMiniHtml2* owner, std::string run) : aVisTag(owner, run), RunText(std::move(run)) {}
  const char* ClassName() const override { return "aText"; }
  void Prepare() override;
  void Paint(TCanvas& canvas) override;
  std::string RunText;
  std::uint8_t SubSup = 0;
};

class aSpace : public aVisTag {
 public:
  explicit aSpace(TQzMiniHtml2* owner) : aVisTag(owner, " ") {}
  const char* ClassName() const override { return "aSpace"; }
  void Prepare() override;
  void Paint(TCanvas& canvas) override;
};

class aPicture : public aVisTag {
 public:
  using aVisTag::aVisTag;
  const char* ClassName() const override { return "aPicture"; }
  void Prepare() override;
  void Paint(TCanvas& canvas) override;
  std::string Src, Path, Scheme;
};

class aHorizontalRule : public aVisTag {
 public:
  aHorizontalRule(TQzMiniHtml2* owner, std::string sourceText) : aVisTag(owner, std::move(sourceText), tfRule) {}
  const char* ClassName() const override { return "aHorizontalRule"; }
  void ReadAttributes(const TAttributeList& a) override;
  void Prepare() override;
  void Paint(TCanvas& canvas) override;
  int RuleWidth = 1;
  int RuleSize = 4;
  std::uint8_t NoShade = 0;
};

class aLISTag : public aVisTag {
 public:
  aLISTag(TQzMiniHtml2* owner, std::string sourceText) : aVisTag(owner, std::move(sourceText), tfListItem) {}
  const char* ClassName() const override { return "aLISTag"; }
  void Prepare() override;
  void Paint(TCanvas& canvas) override;
  void ApplyToState(TCurrentState& s) const override;
  int Number = 0;
  std::string ListTypeAtItem;  // the list type in force where the item stands
};

class aFormElement : public aVisTag {
 public:
  using aVisTag::aVisTag;
  const char* ClassName() const override { return "aFormElement"; }
  void ReadAttributes(const TAttributeList& a) override;
  void Prepare() override;
  void Paint(TCanvas& canvas) override;
  std::string FormName, FormMethod, FormAction, InputName, InputType, InputValue;
  std::uint8_t Checked = 0;
};

class aUserDefined : public aVisTag {
 public:
  using aVisTag::aVisTag;
  const char* ClassName() const override { return "aUserDefined"; }
  void ReadAttributes(const TAttributeList& a) override;
  void Prepare() override;
  void Paint(TCanvas& canvas) override;
  std::string Variable1, Variable2, Variable3, ItemID, ItemType;
};

class aTDSTag : public aVisTag {
 public:
  aTDSTag(TQzMiniHtml2* owner, std::string sourceText) : aVisTag(owner, std::move(sourceText), tfCell) {}
  const char* ClassName() const override { return "aTDSTag"; }
  void ReadAttributes(const TAttributeList& a) override;
  void Prepare() override {}
  void Paint(TCanvas& canvas) override;
  int SubIndex = -1;
  TColor CellColor = kKeyColour;
  int Col = 0, Row = 0;
  std::string Body;
};
class aTHSTag : public aTDSTag {
 public:
  using aTDSTag::aTDSTag;
  const char* ClassName() const override { return "aTHSTag"; }
};

// --- invisible tags

class aBodySTag : public aInVisTag {
 public:
  aBodySTag(TQzMiniHtml2* owner, std::string sourceText) : aInVisTag(owner, std::move(sourceText), tfBody) {}
  const char* ClassName() const override { return "aBodySTag"; }
  void ReadAttributes(const TAttributeList& a) override;
  void Prepare() override;
  void Paint(TCanvas& canvas) override;
  void ApplyToState(TCurrentState& s) const override;
  TColor BgColor = clNone;
  TColor TextColor = clBlack, LinkColor = clBlue, VisitedLinkColor = 0x800080, ActiveLinkColor = clRed;
};

class aFontSTag : public aInVisTag {
 public:
  using aInVisTag::aInVisTag;
  const char* ClassName() const override { return "aFontSTag"; }
  void ReadAttributes(const TAttributeList& a) override;
  void Prepare() override;
  void ApplyToState(TCurrentState& s) const override;
  std::string Face = "MS Sans Serif";
  int Size = 8;
  TColor Color = clBlack;
};

class aASTag : public aInVisTag {
 public:
  aASTag(TQzMiniHtml2* owner, std::string sourceText) : aInVisTag(owner, std::move(sourceText), tfAnchor) {}
  const char* ClassName() const override { return "aASTag"; }
  void ReadAttributes(const TAttributeList& a) override { Href = a.Value("href"); }
  void Prepare() override;
  void ApplyToState(TCurrentState& s) const override;
  std::string Href;
};

class aDynamicTag : public aInVisTag {
 public:
  aDynamicTag(TQzMiniHtml2* owner, std::string sourceText) : aInVisTag(owner, std::move(sourceText), tfDynamic) {}
  const char* ClassName() const override { return "aDynamicTag"; }
  void ReadAttributes(const TAttributeList& a) override { DynamicID = a.Value("id"); }
  std::string DynamicID;
};

class aTRSTag : public aInVisTag {
 public:
  aTRSTag(TQzMiniHtml2* owner, std::string sourceText) : aInVisTag(owner, std::move(sourceText), tfRow) {}
  const char* ClassName() const override { return "aTRSTag"; }
  void Prepare() override;
  int CellCount = 0;
  int RowIndex = 0;
};

class aPSTag : public aLNInVisTag {
 public:
  aPSTag(TQzMiniHtml2* owner, std::string sourceText) : aLNInVisTag(owner, std::move(sourceText), tfParagraph) {}
  const char* ClassName() const override { return "aPSTag"; }
  void ReadAttributes(const TAttributeList& a) override;
  void Prepare() override;
  void Paint(TCanvas& canvas) override;
  void ApplyToState(TCurrentState& s) const override;
  std::string Align;
  TColor BgColor = kKeyColour;
  int MinTop = 10000, MaxBottom = 0;
};

class aBlockquoteSTag : public aLNInVisTag {
 public:
  aBlockquoteSTag(TQzMiniHtml2* owner, std::string sourceText)
      : aLNInVisTag(owner, std::move(sourceText), tfBlockquote) {}
  const char* ClassName() const override { return "aBlockquoteSTag"; }
  void Prepare() override;
  void ApplyToState(TCurrentState& s) const override;
};

class aTRETag : public aLNInVisTag {
 public:
  aTRETag(TQzMiniHtml2* owner, std::string sourceText) : aLNInVisTag(owner, std::move(sourceText), tfRowEnd) {}
  const char* ClassName() const override { return "aTRETag"; }
};

class aTableSTag : public aLNInVisTag {
 public:
  aTableSTag(TQzMiniHtml2* owner, std::string sourceText);
  const char* ClassName() const override { return "aTableSTag"; }
  void ReadAttributes(const TAttributeList& a) override;
  void Prepare() override;
  int TableWidth = 0;
  // Natural cell widths, indexed by column then row.
  std::vector<std::int32_t> Grid;  // kGridSize * kGridSize
  std::int32_t& GridAt(int col, int row) { return Grid[std::size_t(col) * TRenderLimits::kGridSize + row]; }
};

class aFormSTag : public aLNInVisTag {
 public:
  using aLNInVisTag::aLNInVisTag;
  const char* ClassName() const override { return "aFormSTag"; }
  void ReadAttributes(const TAttributeList& a) override;
  void Prepare() override;
  void ApplyToState(TCurrentState& s) const override;
  std::string FormName, FormMethod, FormAction;
};

class aULSTag : public aInVisLNTag {
 public:
  using aInVisLNTag::aInVisLNTag;
  const char* ClassName() const override { return "aULSTag"; }
  void ReadAttributes(const TAttributeList& a) override { ListType = a.Value("type"); }
  void Prepare() override;
  void ApplyToState(TCurrentState& s) const override;
  std::string ListType;
};

class aOLSTag : public aInVisLNTag {
 public:
  aOLSTag(TQzMiniHtml2* owner, std::string sourceText)
      : aInVisLNTag(owner, std::move(sourceText), tfOrderedList) {}
  const char* ClassName() const override { return "aOLSTag"; }
  void Prepare() override;
  void ApplyToState(TCurrentState& s) const override;
};

// Start tags that only push themselves and change one thing of the state.
class aSimpleStartTag : public aInVisTag {
 public:
  using aInVisTag::aInVisTag;
  void Prepare() override;
};
#define LECTORIO_SIMPLE_START(Name)                                   \
  class Name : public aSimpleStartTag {                               \
   public:                                                            \
    using aSimpleStartTag::aSimpleStartTag;                           \
    const char* ClassName() const override { return #Name; }          \
    void ApplyToState(TCurrentState& s) const override;               \
  };
LECTORIO_SIMPLE_START(aUSTag)
LECTORIO_SIMPLE_START(aBSTag)
LECTORIO_SIMPLE_START(aSSTag)
LECTORIO_SIMPLE_START(aISTag)
LECTORIO_SIMPLE_START(aSubSTag)
LECTORIO_SIMPLE_START(aSupSTag)
#undef LECTORIO_SIMPLE_START

class aSelectionSTag : public aInVisTag {
 public:
  using aInVisTag::aInVisTag;
  const char* ClassName() const override { return "aSelectionSTag"; }
  void Prepare() override;
  void ApplyToState(TCurrentState& s) const override;
};

// End tags: each pops its start class (or does nothing) when prepared.
template <class Base, class Start>
class aEndTag : public Base {
 public:
  aEndTag(TQzMiniHtml2* owner, std::string sourceText, std::uint32_t flags = 0)
      : Base(owner, std::move(sourceText), flags) {}
  void Prepare() override;
};
#define LECTORIO_END_TAG(Name, Base, Start, Flags)                                                    \
  class Name : public aEndTag<Base, Start> {                                                          \
   public:                                                                                            \
    Name(TQzMiniHtml2* owner, std::string sourceText) : aEndTag(owner, std::move(sourceText), Flags) {} \
    const char* ClassName() const override { return #Name; }                                          \
  };
LECTORIO_END_TAG(aBodyETag, aInVisTag, aBodySTag, 0)
LECTORIO_END_TAG(aFontETag, aInVisTag, aFontSTag, 0)
LECTORIO_END_TAG(aUETag, aInVisTag, aUSTag, 0)
LECTORIO_END_TAG(aBETag, aInVisTag, aBSTag, 0)
LECTORIO_END_TAG(aSETag, aInVisTag, aSSTag, 0)
LECTORIO_END_TAG(aIETag, aInVisTag, aISTag, 0)
LECTORIO_END_TAG(aAETag, aInVisTag, aASTag, 0)
LECTORIO_END_TAG(aULETag, aInVisTag, aULSTag, 0)
LECTORIO_END_TAG(aOLETag, aInVisTag, aOLSTag, tfOrderedListEnd)
LECTORIO_END_TAG(aSubETag, aInVisTag, aSubSTag, 0)
LECTORIO_END_TAG(aSupETag, aInVisTag, aSupSTag, 0)
LECTORIO_END_TAG(aSelectionETag, aInVisTag, aSelectionSTag, 0)
LECTORIO_END_TAG(aPETag, aInVisLNTag, aPSTag, tfParagraphEnd)
LECTORIO_END_TAG(aBlockquoteETag, aInVisLNTag, aBlockquoteSTag, 0)
LECTORIO_END_TAG(aLIETag, aInVisLNTag, aLISTag, 0)
LECTORIO_END_TAG(aFormETag, aInVisLNTag, aFormSTag, 0)
#undef LECTORIO_END_TAG

// Tags that neither push nor pop.
class aBRTag : public aInVisLNTag {
 public:
  using aInVisLNTag::aInVisLNTag;
  const char* ClassName() const override { return "aBRTag"; }
};
class aTableETag : public aInVisLNTag {
 public:
  aTableETag(TQzMiniHtml2* owner, std::string sourceText) : aInVisLNTag(owner, std::move(sourceText), tfTableEnd) {}
  const char* ClassName() const override { return "aTableETag"; }
};
class aTDETag : public aInVisTag {
 public:
  using aInVisTag::aInVisTag;
  const char* ClassName() const override { return "aTDETag"; }
};
class aTHETag : public aTDETag {
 public:
  using aTDETag::aTDETag;
  const char* ClassName() const override { return "aTHETag"; }
};

// ---------------------------------------------------------------------------
// Formatting state.

struct TStateValues {
  TFontSpec Font;
  TColor BgColor = kKeyColour;
  int Indent = 0;
  std::string Href;
  std::string Align;
  TColor TextColor = clBlack;
  TColor ActiveLinkColor = clRed;
  TColor VisitedLinkColor = 0x800080;
  TColor LinkColor = clBlue;
  std::string ListType;
  std::string FormName, FormMethod, FormAction;
  std::uint8_t Highlighted = 0;
  std::uint8_t SubSup = 0;
};

class TCurrentState : public TStateValues {
 public:
  explicit TCurrentState(TQzMiniHtml2* owner) : Owner(owner) {}

  // Start values, then every tag of the stack, oldest first.
  void Rebuild();
  void Push(atag* tag);
  // Removes the newest open tag of class T (or one derived from it).
  template <class T>
  void Pop() {
    for (std::size_t i = Stack.size(); i-- > 0;) {
      if (dynamic_cast<T*>(Stack[i]) != nullptr) {
        RemoveAt(i);
        return;
      }
    }
  }
  void Clear();

  TQzMiniHtml2* Owner;
  std::vector<atag*> Stack;

 private:
  void RemoveAt(std::size_t index);
  // The state after each level of the stack, so that closing the newest tag
  // does not replay the whole stack.
  std::vector<TStateValues> levels_;
};

// ---------------------------------------------------------------------------
// Mouse handlers.

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
using TShiftState = std::uint8_t;

class THandler {
 public:
  explicit THandler(TQzMiniHtml2* renderer) : Renderer(renderer) {}
  virtual ~THandler() = default;
  // A handler of the same class serving another renderer (a table cell's).
  virtual std::unique_ptr<THandler> CloneFor(TQzMiniHtml2* renderer) const = 0;
  virtual void MouseMove(TMouseSender*, TShiftState, int, int) {}
  virtual void MouseDown(TMouseSender*, TMouseButton, TShiftState, int, int) {}
  virtual void MouseUp(TMouseSender*, TMouseButton, TShiftState, int, int) {}
  TQzMiniHtml2* Renderer;
};

class TNormalHandler : public THandler {
 public:
  using THandler::THandler;
  std::unique_ptr<THandler> CloneFor(TQzMiniHtml2* r) const override { return std::make_unique<TNormalHandler>(r); }
  void MouseMove(TMouseSender* sender, TShiftState shift, int x, int y) override;
  void MouseDown(TMouseSender* sender, TMouseButton button, TShiftState shift, int x, int y) override;
};

class TFormElementHandler : public THandler {
 public:
  using THandler::THandler;
  std::unique_ptr<THandler> CloneFor(TQzMiniHtml2* r) const override {
    return std::make_unique<TFormElementHandler>(r);
  }
  void MouseDown(TMouseSender* sender, TMouseButton button, TShiftState shift, int x, int y) override;
};

// Exists for completeness; nothing installs it.
class TBlockHandler : public THandler {
 public:
  using THandler::THandler;
  std::unique_ptr<THandler> CloneFor(TQzMiniHtml2* r) const override { return std::make_unique<TBlockHandler>(r); }
};

// ---------------------------------------------------------------------------
// Events.

using TLinkClickedEvent = std::function<void(TMouseSender* sender, const std::string& href, bool& handled)>;
using TFormElementClickedEvent =
    std::function<void(TMouseSender* sender, const std::string& fmName, const std::string& fmMethod,
                       const std::string& fmAction, const std::string& inputName, const std::string& inputType,
                       const std::string& inputValue)>;
using TDynamicUpdateEvent = std::function<void(TQzMiniHtml2& sender, const std::string& dynamicID, std::string& text)>;
using TUserDefinedUpdateEvent =
    std::function<void(aUserDefined& sender, const std::string& itemID, const std::string& itemType, int& width,
                       int& height, std::string& variable1, std::string& variable2, std::string& variable3)>;
using TUserDefinedDrawEvent =
    std::function<void(aUserDefined& sender, const std::string& itemID, const std::string& itemType, TCanvas& canvas,
                       const TRect& rect, const std::string& variable1, const std::string& variable2,
                       const std::string& variable3)>;

struct TQzHtmlRec {
  std::string MarkupText;
};

// ---------------------------------------------------------------------------
// The renderer.

class TQzMiniHtml2 {
 public:
  explicit TQzMiniHtml2(TRenderHost& host, TQzMiniHtml2* parent = nullptr);
  ~TQzMiniHtml2();
  TQzMiniHtml2(const TQzMiniHtml2&) = delete;
  TQzMiniHtml2& operator=(const TQzMiniHtml2&) = delete;

  TDynamicUpdateEvent OnDynamicUpdate;
  TLinkClickedEvent OnLinkClicked;
  TFormElementClickedEvent OnFormElementClicked;
  TUserDefinedUpdateEvent OnUserDefinedUpdate;
  TUserDefinedDrawEvent OnUserDefinedDraw;

  TQzHtmlRec Holder;
  std::vector<std::unique_ptr<TQzMiniHtml2>> SubRenderers;
  TColor BorderColor = clRed;
  std::uint8_t BorderWidth = 0;
  TCurrentState State{this};
  int ContentBottom = 0;
  int ContentRight = 0;
  std::vector<std::string> Source;
  aVisTag* HotItem = nullptr;
  TCanvas* TargetCanvas = nullptr;
  std::vector<std::unique_ptr<atag>> Tags;
  int HotIndex = -1;
  TColor PageColor = 0;
  std::uint32_t LastMoveTime = 0;
  std::array<THandler*, 3> Handlers{};
  int LayoutWidth = 0;
  int VisibleHeight = 0;
  int OffsetX = 0, OffsetY = 0;
  int ScrollY = 0;
  int LastMoveX = 0, LastMoveY = 0;
  std::uint8_t EnabledGroups = 0x7F;  // bit n: group n enabled (groups 0 to 6)

  // Source as the label gives it: one line.
  void SetSourceText(const std::string& text) { Source.assign(1, text); }
  // Source split into lines at CR LF, CR or LF.
  void SetSourceLines(std::string_view text);

  void Load();
  void LoadHolder();
  // Parsing alone (the first phase of Load); public for tests and tools.
  void Parse();
  void Layout();
  void PaintAll();
  void PaintItem(std::size_t index);
  void Blit();
  void ClearTarget();

  void MouseMove(TMouseSender* sender, TShiftState shift, int x, int y);
  void MouseDown(TMouseSender* sender, TMouseButton button, TShiftState shift, int x, int y);
  void MouseUp(TMouseSender* sender, TMouseButton button, TShiftState shift, int x, int y);

  int AddSubRenderer();
  struct TCellMeasure {
    int Index, ContentWidth, PageHeight;
  };
  TCellMeasure MeasureCell(int index, const std::string& markup, int width);
  void RenderCell(int index, int left, const std::string& markup, int width, int top);
  void ReleaseSubRenderers();

  int TextWidth(std::string_view text, const TFontSpec& font);
  int TextHeight(std::string_view text, const TFontSpec& font);

  TPage& Page() { return *page_; }
  int PageWidth() const { return pageWidth_; }
  int PageHeight() const { return pageHeight_; }
  TRenderHost& Host() { return host_; }
  TQzMiniHtml2* Parent() { return parent_; }
  int NestingLevel() const { return level_; }

  // Structure worked out once per layout (row cell counts, list numbers),
  // so that odd markup never makes layout walk the list again and again.
  int RowCellCount(const atag* row) const { return rowCells_[row->ListIndex]; }
  // The end of a table's walk: its matching </table>, or the end of the list.
  std::size_t TableEndOf(std::size_t tableIndex) const { return tableEnd_[tableIndex]; }
  // True when the last parse met one of the limits and dropped something.
  bool Truncated() const { return truncated_; }
  // Measuring a cell: parse and lay out only.
  void LoadForMeasure();

 private:
  friend class aPSTag;
  void NewLine(std::size_t currentIndex, bool currentPlaced, int& x, int& y, int& lineHeight, int& lineNo);
  void AlignLine(std::size_t lastIndex, int lineNo);
  void WorkOutStructure();
  void WorkOutParagraphExtents();
  void AppendTag(std::unique_ptr<atag> tag);
  void AddRuns(std::string text);

  TRenderHost& host_;
  TQzMiniHtml2* parent_;
  int level_ = 0;
  std::unique_ptr<TPage> page_;
  int pageWidth_ = 0, pageHeight_ = 0;
  std::vector<std::unique_ptr<THandler>> ownedHandlers_;  // those made for a cell's renderer
  // per tag: cell count of rows, list number of items, end of table walks
  std::vector<int> rowCells_;
  std::vector<std::size_t> tableEnd_;
  bool truncated_ = false;
};

// The object a tag name makes (the end class when `end` is set), or null for
// names the renderer does not accept: unknown names, groups not enabled and
// end tags that are ignored.
std::unique_ptr<atag> CreateTag(TQzMiniHtml2* owner, const std::string& lowerName, bool end,
                                std::uint8_t enabledGroups);

}  // namespace lectorio

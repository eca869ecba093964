/*
 * Moves the zones of a screen and their popup trees between memory and the screen stream, and
 * copies, compares and exposes them by field name. A popup and its entries call each other in
 * turn, so reading, writing, copying and searching descend the tree by recursion. Reader, writer
 * and VisitFields of a record go through the stored fields in the same order, and a change to one
 * has to be made in the others. The list classes near the end present entries and nested popups to
 * a field visitor, which can empty and rebuild them.
 */
#include "screens/EPZonas.h"

#include <stdexcept>

#include "base/StreamPrimitives.h"
#include "screens/ScreenErrors.h"
#include "screens/StreamHeader.h"

namespace lectorio::screens {

namespace {

// The smallest entry record: separator flag, Width, Height, Top, an empty
// Option and the sub-popup flag.
constexpr std::size_t kMinItemBytes = 6 * 4;

}  // namespace

// --- popup entries ---

TZorDrawingPopupItem::TZorDrawingPopupItem() = default;
// Defined here, where TZorDrawingPopup is complete: the header only declares it ahead of this
// class, and unique_ptr needs the full type to delete it.
TZorDrawingPopupItem::~TZorDrawingPopupItem() = default;
// Being noexcept, this lets a growing vector move entries instead of copying whole sub-popup
// trees.
TZorDrawingPopupItem::TZorDrawingPopupItem(TZorDrawingPopupItem&&) noexcept = default;
TZorDrawingPopupItem& TZorDrawingPopupItem::operator=(TZorDrawingPopupItem&&) noexcept = default;

// Clones the sub-popup, so the two entries share no popup; a new field must be added to this list
// by hand.
TZorDrawingPopupItem::TZorDrawingPopupItem(const TZorDrawingPopupItem& other)
    : Left(other.Left),
      Top(other.Top),
      Width(other.Width),
      Height(other.Height),
      ItemPicture(other.ItemPicture),
      SubPopup(other.SubPopup ? std::make_unique<TZorDrawingPopup>(*other.SubPopup) : nullptr),
      IsSeparator(other.IsSeparator),
      Option(other.Option) {}

TZorDrawingPopupItem& TZorDrawingPopupItem::operator=(const TZorDrawingPopupItem& other) {
  if (this != &other) {
    // The full copy comes first: if it throws, this entry is unchanged, and the source may even
    // sit inside this entry's own sub-popup, which the move then releases.
    TZorDrawingPopupItem copy(other);
    *this = std::move(copy);
  }
  return *this;
}

bool TZorDrawingPopupItem::operator==(const TZorDrawingPopupItem& other) const {
  if (Left != other.Left || Top != other.Top || Width != other.Width || Height != other.Height ||
      ItemPicture != other.ItemPicture || IsSeparator != other.IsSeparator || Option != other.Option) {
    return false;
  }
  // Popups are compared by content, not by address; with one or both missing, the entries match
  // only if both are.
  if (!SubPopup || !other.SubPopup) return !SubPopup && !other.SubPopup;
  return *SubPopup == *other.SubPopup;
}

void TZorDrawingPopupItem::ReadItem(MemoryStream& stream, int depth) {
  // Any non-zero separator flag makes a separator, and separators store no
  // picture.
  IsSeparator = ReadInt32(stream) != 0;
  if (IsSeparator) {
    ItemPicture.Clear();
  } else {
    ReadGraphic(stream, ItemPicture);
  }
  Width = ReadInt32(stream);
  Height = ReadInt32(stream);
  Top = ReadInt32(stream);
  Option = ReadString(stream);
  // Only exactly 1 announces a sub-popup.
  SubPopup.reset();
  if (ReadInt32(stream) == 1) {
    auto sub = std::make_unique<TZorDrawingPopup>();
    // Read into a local first, so a failure leaves no half-read popup attached. Depth counts
    // popups, not entries: a zone's popup is level 1, its entries are read with 1, and their
    // sub-popups with 2.
    sub->ReadPopup(stream, depth + 1);
    SubPopup = std::move(sub);
  }
}

void TZorDrawingPopupItem::WriteItem(MemoryStream& stream, bool asJpeg) const {
  WriteInt32(stream, IsSeparator ? 1 : 0);
  if (!IsSeparator) WriteGraphic(stream, ItemPicture, asJpeg);
  WriteInt32(stream, Width);
  WriteInt32(stream, Height);
  WriteInt32(stream, Top);
  WriteString(stream, Option);
  WriteInt32(stream, SubPopup ? 1 : 0);
  if (SubPopup) SubPopup->WritePopup(stream, asJpeg);
}

void TZorDrawingPopupItem::Assign(const TZorDrawingPopupItem& source) {
  if (this == &source) return;
  Left = source.Left;
  Top = source.Top;
  Height = source.Height;
  Width = source.Width;
  ItemPicture = source.ItemPicture;
  IsSeparator = source.IsSeparator;
  Option = source.Option;
  if (!source.SubPopup) {
    SubPopup.reset();
  } else {
    if (!SubPopup) SubPopup = std::make_unique<TZorDrawingPopup>();
    SubPopup->Assign(*source.SubPopup);
  }
}

// --- popups ---

void TZorDrawingPopup::ReadPopup(MemoryStream& stream, int depth) {
  // Tested before any of the record is read or a further level entered, so the offset reported is
  // where the refused popup starts.
  if (depth > kMaxPopupDepth) {
    throw UnrecognisedFormatError("popups nested deeper than " + std::to_string(kMaxPopupDepth) +
                                  " levels at offset " + std::to_string(stream.Position()));
  }
  // Height comes before Width in this record.
  Left = ReadInt32(stream);
  Top = ReadInt32(stream);
  Height = ReadInt32(stream);
  Width = ReadInt32(stream);
  ItemHeight = ReadInt32(stream);
  SeparatorHeight = ReadInt32(stream);
  TopMargin = ReadInt32(stream);
  ReadGraphic(stream, MenuPicture);
  // The stored count goes through CheckedCount, with the 24 bytes of the smallest entry, before
  // the old entries are dropped and the loop relies on it.
  const std::size_t count = detail::CheckedCount(stream, ReadInt32(stream), kMinItemBytes, "popup entry");
  Items.clear();
  for (std::size_t i = 0; i < count; ++i) {
    // A new entry starts at the popup's left edge, one item high, as wide as
    // its picture; the record then gives its stored size and place.
    TZorDrawingPopupItem item;
    item.Height = ItemHeight;
    item.ReadItem(stream, depth);
    Items.push_back(std::move(item));
  }
}

void TZorDrawingPopup::WritePopup(MemoryStream& stream, bool asJpeg) const {
  WriteInt32(stream, Left);
  WriteInt32(stream, Top);
  WriteInt32(stream, Height);
  WriteInt32(stream, Width);
  WriteInt32(stream, ItemHeight);
  WriteInt32(stream, SeparatorHeight);
  WriteInt32(stream, TopMargin);
  WriteGraphic(stream, MenuPicture, asJpeg);
  WriteInt32(stream, static_cast<std::int32_t>(Items.size()));
  for (const TZorDrawingPopupItem& item : Items) item.WriteItem(stream, asJpeg);
}

void TZorDrawingPopup::Assign(const TZorDrawingPopup& source) {
  if (this == &source) return;
  ItemHeight = source.ItemHeight;
  SeparatorHeight = source.SeparatorHeight;
  TopMargin = source.TopMargin;
  Left = source.Left;
  Top = source.Top;
  Height = source.Height;
  Width = source.Width;
  MenuPicture = source.MenuPicture;
  // Built aside and moved in last, so the source may be a popup nested inside this one: it stays
  // alive until its entries are copied.
  std::vector<TZorDrawingPopupItem> items;
  items.reserve(source.Items.size());
  for (const TZorDrawingPopupItem& from : source.Items) {
    TZorDrawingPopupItem item;
    // Assign brings the stored width along and the next step overrides it, so this order matters:
    // an entry stored 120 wide with a 96-pixel picture ends up 96 wide. Entries of sub-popups get
    // the same through the nested Assign.
    item.Assign(from);
    // A copied entry is as wide as its picture; the stored width is not kept.
    item.Width = from.ItemPicture.Width();
    items.push_back(std::move(item));
  }
  Items = std::move(items);
}

bool TZorDrawingPopup::ContainsOption(const std::string& name) const {
  for (const TZorDrawingPopupItem& item : Items) {
    if (item.Option == name) return true;
    if (item.SubPopup && item.SubPopup->ContainsOption(name)) return true;
  }
  return false;
}

// The index is for this level only. If entry 2 opens a popup holding the option, the result is 2,
// and asking that sub-popup the same question gives the next step down.
int TZorDrawingPopup::ItemTowards(const std::string& name) const {
  for (std::size_t k = 0; k < Items.size(); ++k) {
    const TZorDrawingPopupItem& item = Items[k];
    if (item.Option == name || (item.SubPopup && item.SubPopup->ContainsOption(name))) return static_cast<int>(k);
  }
  return -1;
}

// Bands come from the popup's heights, not from each entry's stored Top and Height. With TopMargin
// 0 and ItemHeight 20 the first covers 0 to 18 and the second, starting where it ended, 18 to 36,
// so y 18 gives entry 1. The loop runs on after a hit because the later entry must win. A height
// below 2 makes an empty band and pulls the next one up; long long keeps the sum of 32-bit heights
// from overflowing.
int TZorDrawingPopup::ItemIndexAtY(int y) const {
  int found = -1;
  long long start = TopMargin;
  for (std::size_t k = 0; k < Items.size(); ++k) {
    const long long h = Items[k].IsSeparator ? SeparatorHeight : ItemHeight;
    const long long end = start + h - 2;
    if (y >= start && y <= end) found = static_cast<int>(k);
    start = end;
  }
  return found;
}

// Sub-popups are not searched. The pointer leads into Items and is valid only until that vector
// changes.
const TZorDrawingPopupItem* TZorDrawingPopup::FindItem(const std::string& name) const {
  for (const TZorDrawingPopupItem& item : Items) {
    if (item.Option == name) return &item;
  }
  return nullptr;
}

// --- zones ---

void TZorSelectionBox::WriteBox(MemoryStream& stream) const {
  WriteInt32(stream, Left);
  WriteInt32(stream, Top);
  WriteInt32(stream, Width);
  WriteInt32(stream, Height);
}

void TZorSelectionBox::ReadZone(MemoryStream& stream, int /*version*/) {
  Left = ReadInt32(stream);
  Top = ReadInt32(stream);
  Width = ReadInt32(stream);
  Height = ReadInt32(stream);
}

// Selected counts here although it is not stored, so a selected zone differs from its own record
// read back into a new zone.
bool TZorSelectionBox::SameBox(const TZorSelectionBox& other) const {
  return Left == other.Left && Top == other.Top && Width == other.Width && Height == other.Height &&
         Selected == other.Selected;
}

void TEPZona::ReadZone(MemoryStream& stream, int version) {
  TZorSelectionBox::ReadZone(stream, version);
  CursorIndex = ReadInt32(stream);
  Option = ReadString(stream);
  Hint = ReadString(stream);
  // Only a stored 1 turns the press effect on.
  PressEffect = ReadBool32(stream);
  ReadGraphic(stream, NormalPicture);
  ReadGraphic(stream, PressedPicture);
}

void TEPZona::WriteZone(MemoryStream& stream, bool asJpeg) const {
  WriteBox(stream);
  WriteInt32(stream, CursorIndex);
  WriteString(stream, Option);
  WriteString(stream, Hint);
  WriteBool32(stream, PressEffect);
  WriteGraphic(stream, NormalPicture, asJpeg);
  WriteGraphic(stream, PressedPicture, asJpeg);
}

void TEPZona::Assign(const TEPZona& source) {
  if (this == &source) return;
  Left = source.Left;
  Top = source.Top;
  Width = source.Width;
  Height = source.Height;
  Selected = source.Selected;
  NormalPicture = source.NormalPicture;
  PressedPicture = source.PressedPicture;
  Option = source.Option;
  Hint = source.Hint;
  CursorIndex = source.CursorIndex;
  PressEffect = source.PressEffect;
}

std::unique_ptr<TEPZona> TEPZona::Clone() const { return std::make_unique<TEPZona>(*this); }

std::unique_ptr<TEPZona> TEPZona::NewOfSameKind() const { return std::make_unique<TEPZona>(); }

// The kind is compared first, so a plain zone and a menu zone differ whichever one is asked;
// TEPZonaMenu::SameAs relies on this for its cast.
bool TEPZona::SameAs(const TEPZona& other) const {
  return IsMenu() == other.IsMenu() && SameBox(other) && CursorIndex == other.CursorIndex &&
         NormalPicture == other.NormalPicture && PressedPicture == other.PressedPicture &&
         Option == other.Option && Hint == other.Hint && PressEffect == other.PressEffect;
}

TEPZonaMenu::TEPZonaMenu() {
  Popup.Left = -1;
  Popup.Top = -1;
}

// A zone's popup is level 1. For versions below 19 Contextual is set to false rather than left
// alone, so an object read into twice keeps no old flag.
void TEPZonaMenu::ReadZone(MemoryStream& stream, int version) {
  TEPZona::ReadZone(stream, version);
  Popup.ReadPopup(stream, 1);
  // Menu zones carry the contextual flag only from version 19 on.
  Contextual = version >= kFirstVersionWithContextual ? ReadBool32(stream) : false;
}

// Contextual is written without a version test, so the result has the layout of version 19 on;
// read as an older version, the flag would be left over in the stream.
void TEPZonaMenu::WriteZone(MemoryStream& stream, bool asJpeg) const {
  TEPZona::WriteZone(stream, asJpeg);
  Popup.WritePopup(stream, asJpeg);
  WriteBool32(stream, Contextual);
}

void TEPZonaMenu::Assign(const TEPZona& source) {
  if (this == &source) return;
  TEPZona::Assign(source);
  // From a plain zone only the common fields are taken, and this zone keeps its own Popup and
  // Contextual.
  if (const auto* menu = dynamic_cast<const TEPZonaMenu*>(&source)) {
    Popup.Assign(menu->Popup);
    Contextual = menu->Contextual;
  }
}

// The copy constructor keeps the stored entry widths, which Assign would replace; without this
// override the base would return a plain zone and lose the popup.
std::unique_ptr<TEPZona> TEPZonaMenu::Clone() const { return std::make_unique<TEPZonaMenu>(*this); }

std::unique_ptr<TEPZona> TEPZonaMenu::NewOfSameKind() const { return std::make_unique<TEPZonaMenu>(); }

bool TEPZonaMenu::SameAs(const TEPZona& other) const {
  if (!TEPZona::SameAs(other)) return false;
  const auto& menu = static_cast<const TEPZonaMenu&>(other);  // same kind, checked above
  return Contextual == menu.Contextual && Popup == menu.Popup;
}

// --- fields by name ---

namespace {

constexpr const char* kPopupClass = "TZorDrawingPopup";
constexpr const char* kPopupItemClass = "TZorDrawingPopupItem";

[[noreturn]] void NoSuchItem(const char* list, std::size_t index) {
  throw std::out_of_range(std::string(list) + ": no item " + std::to_string(index));
}

// The entries of a popup.
class PopupItemList final : public document::FieldList {
 public:
  explicit PopupItemList(TZorDrawingPopup& popup) : popup_(popup) {}
  std::size_t Count() const override { return popup_.Items.size(); }
  std::string ClassOf(std::size_t index) const override {
    if (index >= Count()) NoSuchItem("Items", index);
    return kPopupItemClass;
  }
  void VisitItem(std::size_t index, document::FieldVisitor& v) override {
    if (index >= Count()) NoSuchItem("Items", index);
    popup_.Items[index].VisitFields(v);
  }
  void Clear() override { popup_.Items.clear(); }
  // ItemHeight is read at this moment, so a visitor must have filled it in before it appends
  // entries; VisitFields visits it ahead of the list.
  bool Append(const std::string& className) override {
    if (className != kPopupItemClass) return false;
    // A new entry starts one item high, as the reader starts it.
    TZorDrawingPopupItem item;
    item.Height = popup_.ItemHeight;
    popup_.Items.push_back(std::move(item));
    return true;
  }

 private:
  TZorDrawingPopup& popup_;
};

// An entry's sub-popup as a list of zero or one popup; an empty list means the
// entry opens nothing.
class SubPopupList final : public document::FieldList {
 public:
  explicit SubPopupList(TZorDrawingPopupItem& item) : item_(item) {}
  std::size_t Count() const override { return item_.SubPopup ? 1 : 0; }
  std::string ClassOf(std::size_t index) const override {
    if (index >= Count()) NoSuchItem("SubPopup", index);
    return kPopupClass;
  }
  void VisitItem(std::size_t index, document::FieldVisitor& v) override {
    if (index >= Count()) NoSuchItem("SubPopup", index);
    item_.SubPopup->VisitFields(v);
  }
  void Clear() override { item_.SubPopup.reset(); }
  bool Append(const std::string& className) override {
    if (className != kPopupClass || item_.SubPopup) return false;
    item_.SubPopup = std::make_unique<TZorDrawingPopup>();
    return true;
  }

 private:
  TZorDrawingPopupItem& item_;
};

// A menu zone's popup, which always exists, as a list of one. Clear puts back
// the popup of a new menu zone and leaves room for exactly one Append, so a
// list rebuilt item by item ends with one popup as well.
class ZonePopupList final : public document::FieldList {
 public:
  explicit ZonePopupList(TEPZonaMenu& zone) : zone_(zone) {}
  std::size_t Count() const override { return present_ ? 1 : 0; }
  std::string ClassOf(std::size_t index) const override {
    if (index >= Count()) NoSuchItem("Popup", index);
    return kPopupClass;
  }
  void VisitItem(std::size_t index, document::FieldVisitor& v) override {
    if (index >= Count()) NoSuchItem("Popup", index);
    zone_.Popup.VisitFields(v);
  }
  void Clear() override {
    // A temporary zone supplies the starting state, -1, -1 with no entries, so the constructor
    // remains its single source.
    zone_.Popup = TEPZonaMenu().Popup;
    present_ = false;
  }
  bool Append(const std::string& className) override {
    if (className != kPopupClass || present_) return false;
    // Popup was already reset by Clear, so appending only flips the flag: after Clear the count is
    // 0, the first Append makes it 1 and a second one returns false.
    present_ = true;
    return true;
  }

 private:
  TEPZonaMenu& zone_;
  bool present_ = true;
};

}  // namespace

void TZorDrawingPopupItem::VisitFields(document::FieldVisitor& v) {
  // Comes first because the test below uses the value the visitor leaves in it.
  v.Bool("IsSeparator", IsSeparator);
  // A separator stores no picture.
  if (!IsSeparator) v.PictureField("ItemPicture", ItemPicture);
  v.Int("Width", Width);
  v.Int("Height", Height);
  v.Int("Top", Top);
  v.Text("Option", Option);
  SubPopupList sub(*this);
  v.List("SubPopup", sub);
}

void TZorDrawingPopup::VisitFields(document::FieldVisitor& v) {
  // Height before Width, as stored.
  v.Int("Left", Left);
  v.Int("Top", Top);
  v.Int("Height", Height);
  v.Int("Width", Width);
  v.Int("ItemHeight", ItemHeight);
  v.Int("SeparatorHeight", SeparatorHeight);
  v.Int("TopMargin", TopMargin);
  v.PictureField("MenuPicture", MenuPicture);
  PopupItemList items(*this);
  v.List("Items", items);
}

void TZorSelectionBox::VisitFields(document::FieldVisitor& v) {
  v.Int("Left", Left);
  v.Int("Top", Top);
  v.Int("Width", Width);
  v.Int("Height", Height);
}

void TEPZona::VisitFields(document::FieldVisitor& v) {
  TZorSelectionBox::VisitFields(v);
  v.Int("CursorIndex", CursorIndex);
  v.Text("Option", Option);
  v.Text("Hint", Hint);
  v.Bool("PressEffect", PressEffect);
  v.PictureField("NormalPicture", NormalPicture);
  v.PictureField("PressedPicture", PressedPicture);
}

void TEPZonaMenu::VisitFields(document::FieldVisitor& v) {
  TEPZona::VisitFields(v);
  ZonePopupList popup(*this);
  v.List("Popup", popup);
  v.Bool("Contextual", Contextual);
}

}  // namespace lectorio::screens

// The field visitors of the screen and image text edit models: the stored
// names in stream order, a copy made field by field that writes the same
// bytes as the original, and the lists of nested records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScreenFixtures.h"
#include "document/FieldVisitor.h"
#include "document/Fuente.h"
#include "screens/ImageTextEdit.h"
#include "screens/InteractiveScreen.h"
#include "support/TestSupport.h"

namespace lectorio::screens {
namespace {

using document::FieldList;
using document::FieldVisitor;
using lectorio::test::HexBytes;
using lectorio::test::ToHex;
using test::Ascii;
using test::Bmp1x1Record;
using test::Cat;
using test::NoPicture;

// --- visitors of the tests ---

std::string Describe(const Picture& p) {
  // Tested first so that an empty picture prints as "none"; another prints like "bmp 8x9".
  if (p.Empty()) return "none";
  return std::string(PictureFormatName(p.Format())) + " " + std::to_string(p.Width()) + "x" +
         std::to_string(p.Height());
}

// Prints every visited field as "name=value"; a list prints "name=[count]",
// then "name[i]=<Class>" and the item's fields under "name[i].".
class Recorder final : public FieldVisitor {
 public:
  // Holds a reference to the caller's lines. Nested recorders append to the same vector, which
  // keeps the output in visiting order across all depths.
  explicit Recorder(std::vector<std::string>& lines, std::string prefix = "")
      : lines_(lines), prefix_(std::move(prefix)) {}

  void Int(const char* name, std::int32_t& v) override { Line(name, std::to_string(v)); }
  void Byte(const char* name, std::uint8_t& v) override { Line(name, std::to_string(v)); }
  void Bool(const char* name, bool& v) override { Line(name, v ? "true" : "false"); }
  void Real(const char* name, double& v) override { Line(name, std::to_string(v)); }
  void Text(const char* name, std::string& v) override { Line(name, v); }
  void TextList(const char* name, std::vector<std::string>& v) override {
    std::string joined;
    // The bar is added once something has been joined, so "a" and "b" give "a|b" with no bar at
    // the front.
    for (const std::string& s : v) joined += (joined.empty() ? "" : "|") + s;
    Line(name, joined);
  }
  void Colour(const char* name, TColor& v) override { Line(name, std::to_string(v)); }
  void Rect(const char* name, TRect& v) override {
    Line(name, std::to_string(v.Left) + "," + std::to_string(v.Top) + "," + std::to_string(v.Right) + "," +
                   std::to_string(v.Bottom));
  }
  void Payload(const char* name, Bytes& v) override { Line(name, std::to_string(v.size()) + " bytes"); }
  void Payload(const char* name, MemoryStream& v) override { Line(name, std::to_string(v.Size()) + " bytes"); }
  void Raw(const char* name, std::uint8_t* data, std::size_t size) override {
    // Raw data has no length of its own, so the bytes are copied out by the given size and printed
    // in hex.
    Line(name, ToHex(Bytes(data, data + size)));
  }
  void Font(const char* name, document::TFuente& v) override { Line(name, v.Font.Name); }
  void PictureField(const char* name, Picture& v) override { Line(name, Describe(v)); }
  void List(const char* name, FieldList& list) override {
    // The count is printed even for an empty list, so a list that was visited but holds nothing
    // still shows, as in "Cursors=[0]".
    Line(name, "[" + std::to_string(list.Count()) + "]");
    for (std::size_t i = 0; i < list.Count(); ++i) {
      const std::string item = std::string(name) + "[" + std::to_string(i) + "]";
      lines_.push_back(prefix_ + item + "=<" + list.ClassOf(i) + ">");
      // The prefix grows with the depth: inside the popup of the first zone it is
      // "Zones[0].Popup[0].".
      Recorder inner(lines_, prefix_ + item + ".");
      list.VisitItem(i, inner);
    }
  }

 private:
  void Line(const char* name, const std::string& value) { lines_.push_back(prefix_ + name + "=" + value); }
  std::vector<std::string>& lines_;
  std::string prefix_;
};

template <typename Document>
std::vector<std::string> Record(Document& document) {
  // The document is taken by non-const reference because VisitFields hands out references that a
  // visitor may write to; Recorder just reads them.
  std::vector<std::string> lines;
  Recorder recorder(lines);
  document.VisitFields(recorder);
  return lines;
}

// The generic tree the copying pair goes through: a record is its class and
// its fields in visiting order; a field keeps its kind and one value.
struct Field;
// Node and Field contain vectors of each other. Field is declared ahead because a vector member
// may name a type that is completed later, as long as that happens before the vector is used.
struct Node {
  std::string className;
  std::vector<Field> fields;
};
// Capturer fills the one value member that goes with the kind; the others keep their starting
// values and mean nothing.
struct Field {
  std::string name;
  // The tag that Capturer writes and Setter compares. The two classes must use the same words, for
  // example "Picture" for PictureField and "Payload" for both Payload overloads.
  std::string kind;
  std::int32_t integer = 0;
  std::uint8_t byte = 0;
  bool flag = false;
  double real = 0;
  std::string text;
  std::vector<std::string> texts;
  TColor colour = 0;
  TRect rect;
  Bytes bytes;  // payloads and raw bytes
  document::TFuente font;
  Picture picture;
  std::vector<Node> items;
};

// Reads every visited field into a node.
class Capturer final : public FieldVisitor {
 public:
  // The node is filled in place through this reference, so it must outlive the capturer.
  explicit Capturer(Node& out) : out_(out) {}

  void Int(const char* name, std::int32_t& v) override { Add(name, "Int").integer = v; }
  void Byte(const char* name, std::uint8_t& v) override { Add(name, "Byte").byte = v; }
  void Bool(const char* name, bool& v) override { Add(name, "Bool").flag = v; }
  void Real(const char* name, double& v) override { Add(name, "Real").real = v; }
  void Text(const char* name, std::string& v) override { Add(name, "Text").text = v; }
  void TextList(const char* name, std::vector<std::string>& v) override { Add(name, "TextList").texts = v; }
  void Colour(const char* name, TColor& v) override { Add(name, "Colour").colour = v; }
  void Rect(const char* name, TRect& v) override { Add(name, "Rect").rect = v; }
  void Payload(const char* name, Bytes& v) override { Add(name, "Payload").bytes = v; }
  // Stored under the same kind and member as the byte overload, so Setter can read either of them
  // back in one way.
  void Payload(const char* name, MemoryStream& v) override { Add(name, "Payload").bytes = v.Data(); }
  void Raw(const char* name, std::uint8_t* data, std::size_t size) override {
    // The bytes are copied because the pointer leads into the visited record, while the node has
    // to stand on its own.
    Add(name, "Raw").bytes.assign(data, data + size);
  }
  void Font(const char* name, document::TFuente& v) override { Add(name, "Font").font = v; }
  void PictureField(const char* name, Picture& v) override { Add(name, "Picture").picture = v; }
  void List(const char* name, FieldList& list) override {
    // Collected aside and moved into the field in one statement at the end, so no reference from
    // Add has to be kept during the walk.
    std::vector<Node> items;
    for (std::size_t i = 0; i < list.Count(); ++i) {
      // The class name is taken along with the fields because Setter needs it to append a record
      // of the same kind.
      Node item{list.ClassOf(i), {}};
      Capturer inner(item);
      list.VisitItem(i, inner);
      // The move comes after VisitItem, as the inner capturer writes into this local node until
      // then.
      items.push_back(std::move(item));
    }
    Add(name, "List").items = std::move(items);
  }

 private:
  // Appends a field with its name and kind and returns it for the caller to fill. The reference
  // holds until the next Add, which may reallocate the vector, so callers assign through it at
  // once.
  Field& Add(const char* name, const char* kind) {
    Field f;
    f.name = name;
    f.kind = kind;
    out_.fields.push_back(std::move(f));
    return out_.fields.back();
  }
  Node& out_;
};

// Sets every visited field from a node, as the JSON reader does: lists are
// emptied and rebuilt item by item through Append. A field the node lacks, or
// holds with another kind, and a captured field never asked for, are noted
// as problems.
class Setter final : public FieldVisitor {
 public:
  // The node and the problem list are kept by reference and must outlive the setter. One used flag
  // per captured field starts false, and where prefixes the messages with the path of the record.
  Setter(const Node& in, std::vector<std::string>& problems, std::string where = "")
      : in_(in), used_(in.fields.size(), false), problems_(problems), where_(std::move(where)) {}

  // Notes the captured fields that no visit asked for.
  void Finish() {
    // To be called after VisitFields, when the flags are final; earlier it would report fields
    // whose turn has not come.
    for (std::size_t i = 0; i < used_.size(); ++i) {
      if (!used_[i]) problems_.push_back(where_ + in_.fields[i].name + ": captured but never set");
    }
  }

  void Int(const char* name, std::int32_t& v) override {
    // The scalar setters share this pattern: when Take returns null the problem is already noted
    // and the target keeps its value.
    if (const Field* f = Take(name, "Int")) v = f->integer;
  }
  void Byte(const char* name, std::uint8_t& v) override {
    if (const Field* f = Take(name, "Byte")) v = f->byte;
  }
  void Bool(const char* name, bool& v) override {
    if (const Field* f = Take(name, "Bool")) v = f->flag;
  }
  void Real(const char* name, double& v) override {
    if (const Field* f = Take(name, "Real")) v = f->real;
  }
  void Text(const char* name, std::string& v) override {
    if (const Field* f = Take(name, "Text")) v = f->text;
  }
  void TextList(const char* name, std::vector<std::string>& v) override {
    if (const Field* f = Take(name, "TextList")) v = f->texts;
  }
  void Colour(const char* name, TColor& v) override {
    if (const Field* f = Take(name, "Colour")) v = f->colour;
  }
  void Rect(const char* name, TRect& v) override {
    if (const Field* f = Take(name, "Rect")) v = f->rect;
  }
  void Payload(const char* name, Bytes& v) override {
    if (const Field* f = Take(name, "Payload")) v = f->bytes;
  }
  void Payload(const char* name, MemoryStream& v) override {
    if (const Field* f = Take(name, "Payload")) {
      // Clearing drops the old content, and rewinding after the write puts the position back at
      // the start, so a later read begins with the first byte.
      v.Clear();
      v.Write(f->bytes);
      v.Rewind();
    }
  }
  void Raw(const char* name, std::uint8_t* data, std::size_t size) override {
    if (const Field* f = Take(name, "Raw")) {
      // The target is a fixed block of the record, so another size must be turned away before
      // memcpy writes into it.
      if (f->bytes.size() != size) {
        problems_.push_back(where_ + name + ": raw size differs");
        return;
      }
      std::memcpy(data, f->bytes.data(), size);
    }
  }
  void Font(const char* name, document::TFuente& v) override {
    if (const Field* f = Take(name, "Font")) v = f->font;
  }
  void PictureField(const char* name, Picture& v) override {
    if (const Field* f = Take(name, "Picture")) v = f->picture;
  }
  void List(const char* name, FieldList& list) override {
    // Looked up before Clear, so a list that was not captured leaves the target's items alone.
    const Field* f = Take(name, "List");
    if (!f) return;
    // Needed when the target already holds items: they would stay in front of the new ones, and a
    // popup list refuses Append while it is filled.
    list.Clear();
    for (std::size_t i = 0; i < f->items.size(); ++i) {
      const Node& item = f->items[i];
      // Gives a path such as "Zones[1].Popup[0]." for the messages of the nested setter.
      const std::string where = where_ + name + "[" + std::to_string(i) + "].";
      // The class name decides what is created, for example TEPZonaMenu or TEPZona. A refusal ends
      // this list, leaving the items rebuilt so far.
      if (!list.Append(item.className)) {
        problems_.push_back(where + ": Append refused " + item.className);
        return;
      }
      Setter inner(item, problems_, where);
      // Addresses the record just appended by the list's own count rather than by i, so it is
      // filled even if the list had not been empty after Clear.
      list.VisitItem(list.Count() - 1, inner);
      // Run for each item, because the outer Finish sees the list as one field and would not
      // notice a field lost inside it.
      inner.Finish();
    }
    // Catches a list whose Clear left items behind or whose Append added a number other than one.
    if (list.Count() != f->items.size()) problems_.push_back(where_ + name + ": item count differs after rebuilding");
  }

 private:
  // Finds a field by name and hands it out once. The first field with the name decides the result,
  // so names must be unique within a record: with two fields of one name the second request would
  // be noted as "set twice". NoRecordUsesANameTwice checks that condition.
  const Field* Take(const char* name, const char* kind) {
    for (std::size_t i = 0; i < in_.fields.size(); ++i) {
      if (in_.fields[i].name != name) continue;
      // The field is not marked as used here, so Finish reports it as well and one wrong kind
      // gives two messages.
      if (in_.fields[i].kind != kind) {
        problems_.push_back(where_ + name + ": captured as " + in_.fields[i].kind + ", set as " + kind);
        return nullptr;
      }
      if (used_[i]) {
        problems_.push_back(where_ + name + ": set twice");
        return nullptr;
      }
      // Marked before it is handed out, so a second visit of the same name is noticed and Finish
      // passes over it.
      used_[i] = true;
      return &in_.fields[i];
    }
    problems_.push_back(where_ + name + ": not captured");
    return nullptr;
  }

  const Node& in_;
  std::vector<bool> used_;
  // Shared with the nested setters, so the problems of the whole tree end up in one list.
  std::vector<std::string>& problems_;
  std::string where_;
};

template <typename Document>
Node Capture(Document& document) {
  // The root keeps an empty class name, since nothing has to append it; the target document
  // already exists.
  Node root;
  Capturer capturer(root);
  document.VisitFields(capturer);
  return root;
}

// Sets the node into the document; returns the problems met.
template <typename Document>
std::vector<std::string> SetFrom(const Node& node, Document& document) {
  std::vector<std::string> problems;
  Setter setter(node, problems);
  document.VisitFields(setter);
  // Has to follow VisitFields and comes before the return, so that fields left over at the top
  // level are reported too.
  setter.Finish();
  return problems;
}

// The names that occur more than once in one record, anywhere in the tree;
// the JSON of a record keeps one value per name.
void RepeatedNames(const Node& node, const std::string& where, std::vector<std::string>& out) {
  // A new set for each record: Left in a zone and Left in its popup do not clash, while two of
  // them in one record do.
  std::set<std::string> seen;
  for (const Field& f : node.fields) {
    // insert gives false in second when the name was already there, which makes this the repeat
    // and not the first use.
    if (!seen.insert(f.name).second) out.push_back(where + f.name);
    for (std::size_t i = 0; i < f.items.size(); ++i) {
      RepeatedNames(f.items[i], where + f.name + "[" + std::to_string(i) + "].", out);
    }
  }
}

// Runs `onList` on every list met, at any depth, before walking its items.
class ListProbe final : public FieldVisitor {
 public:
  using OnList = std::function<void(const std::string& name, FieldList& list)>;
  // Takes over the callback as its own copy; whatever that callback captured by reference must
  // live until the visit ends.
  explicit ListProbe(OnList onList) : onList_(std::move(onList)) {}

  // Plain fields are passed over, as the probe is about lists.
  void Int(const char*, std::int32_t&) override {}
  void Byte(const char*, std::uint8_t&) override {}
  void Bool(const char*, bool&) override {}
  void Real(const char*, double&) override {}
  void Text(const char*, std::string&) override {}
  void TextList(const char*, std::vector<std::string>&) override {}
  void Colour(const char*, TColor&) override {}
  void Rect(const char*, TRect&) override {}
  void Payload(const char*, Bytes&) override {}
  void Payload(const char*, MemoryStream&) override {}
  void Raw(const char*, std::uint8_t*, std::size_t) override {}
  void Font(const char*, document::TFuente&) override {}
  void PictureField(const char*, Picture&) override {}
  void List(const char* name, FieldList& list) override {
    // Comes before Count is read, so the walk follows the list as the callback leaves it. A list
    // that the callback clears is not entered.
    onList_(name, list);
    // Passing the probe itself reaches lists at any depth, but the name given to the callback
    // carries no path: Items is "Items" in a popup and in a sub-popup.
    for (std::size_t i = 0; i < list.Count(); ++i) list.VisitItem(i, *this);
  }

 private:
  OnList onList_;
};

// --- fixtures ---

Picture Bitmap(int w, int h, std::uint8_t shade) {
  // The shade goes into the first channel and the other two are fixed, so bitmaps of one size
  // still differ by their shade.
  return Picture::FromImageAsBmp(RgbaImage::Filled(w, h, shade, 40, 200));
}

// Takes width before height, while the visitor meets Height before Width. The fields not named
// here keep the values of a new popup.
TZorDrawingPopup PopupAt(int left, int top, int width, int height) {
  TZorDrawingPopup popup;
  popup.Left = left;
  popup.Top = top;
  popup.Width = width;
  popup.Height = height;
  return popup;
}

// A plain zone and a contextual menu zone whose popup holds a separator and
// an entry opening a sub-popup, a bitmap background and a custom cursor.
// Every stored field is away from the value a new record starts with (the
// plain zone has the press effect off, the menu zone on), so a field the
// visitor misses shows in a copy. The fields that are not stored keep their
// starting values.
ScreenDocument SampleScreen() {
  // The tests rely on the order built here: zone 0 is plain, zone 1 is the menu, and in its popup
  // item 0 is the separator and item 1 the entry with the sub-popup.
  ScreenDocument screen;
  screen.Width = 320;
  screen.Height = 200;
  screen.BackGround = Bitmap(8, 6, 10);
  // A new screen has false, so a copy that lost the flag would differ from the original.
  screen.BMPformat = true;

  auto plain = std::make_unique<TEPZona>();
  plain->Left = 5;
  plain->Top = 6;
  plain->Width = 30;
  plain->Height = 12;
  plain->CursorIndex = 3;
  plain->Option = "Aceptar";
  // The accented letter is the single byte 0xED, as in Latin-1, not a UTF-8 pair, so the text also
  // checks that such bytes come through a copy unchanged.
  plain->Hint = "Pulse aqu\xed";
  plain->PressEffect = false;
  plain->NormalPicture = Bitmap(30, 12, 20);
  plain->PressedPicture = Bitmap(30, 12, 30);
  // Zones owns its zones through unique pointers; after the move the local pointer is null and
  // must not be used.
  screen.Zones.push_back(std::move(plain));

  auto menu = std::make_unique<TEPZonaMenu>();
  menu->Left = 40;
  menu->Top = 50;
  menu->Width = 60;
  menu->Height = 14;
  // The standard cursors take the numbers 0 to 20, which makes 21 the first number after them.
  menu->CursorIndex = 21;  // the custom cursor
  menu->Option = "Archivo";
  menu->Hint = "Men\xfa";
  menu->NormalPicture = Bitmap(60, 14, 40);
  menu->PressedPicture = Bitmap(60, 14, 50);
  menu->Contextual = true;

  TZorDrawingPopup popup = PopupAt(40, 64, 80, 50);
  popup.ItemHeight = 18;
  popup.SeparatorHeight = 6;
  popup.TopMargin = 2;
  popup.MenuPicture = Bitmap(80, 50, 60);

  TZorDrawingPopupItem separator;
  separator.IsSeparator = true;
  separator.Width = 7;  // stored even though a separator has no picture
  separator.Height = 6;
  separator.Top = 2;
  popup.Items.push_back(std::move(separator));

  // The popups are built from the inside out: this entry is moved into the sub-popup, that one
  // into the entry "Abrir", and that entry into the menu's popup.
  TZorDrawingPopupItem recent;
  recent.ItemPicture = Bitmap(48, 17, 90);
  recent.Width = 48;
  recent.Height = 16;
  recent.Top = 1;
  recent.Option = "Reciente";
  TZorDrawingPopup sub = PopupAt(120, 72, 50, 20);
  sub.ItemHeight = 17;
  sub.SeparatorHeight = 4;
  sub.TopMargin = 1;
  sub.MenuPicture = Bitmap(50, 20, 80);
  sub.Items.push_back(std::move(recent));

  TZorDrawingPopupItem open;
  open.ItemPicture = Bitmap(70, 18, 70);
  open.Width = 70;
  open.Height = 19;
  open.Top = 8;
  open.Option = "Abrir";
  // The entry owns its sub-popup, and a null pointer means that it opens none.
  open.SubPopup = std::make_unique<TZorDrawingPopup>(std::move(sub));
  popup.Items.push_back(std::move(open));

  menu->Popup = std::move(popup);
  screen.Zones.push_back(std::move(menu));

  // The last member is not stored and stays at its starting value, because a copy made through the
  // fields could not take over another one.
  screen.AditionalCursors.push_back({"mano.cur", {0, 0, 2, 0, 1, 0}, 0});
  return screen;
}

// A version 21 screen: two cursor records (no picture and number 7, a bitmap
// and number -5) and a zone naming the second one.
Bytes Version21Screen() {
  // The zone's cursor index is 0x16, or 22. With the standard cursors on 0 to 20, the first record
  // gets 21 and the second 22. The second record's number, fb ff ff ff, is -5 as a little-endian
  // signed integer.
  return Cat({Ascii("SCR21"), HexBytes("0a 00 00 00  0b 00 00 00"
                                       "02 00 00 00"),
              NoPicture(), HexBytes("07 00 00 00"),
              Bmp1x1Record(), HexBytes("fb ff ff ff"),
              HexBytes("01 00 00 00  00 00 00 00"
                       "00 00 00 00  00 00 00 00  05 00 00 00  05 00 00 00"
                       "16 00 00 00"
                       "00 00 00 00  00 00 00 00  01 00 00 00"),
              NoPicture(), NoPicture(), NoPicture()});
}

// Every stored field away from its starting value (CaseSensitive included).
ImageTextEditDocument SampleEdit() {
  ImageTextEditDocument edit;
  edit.Width = 100;
  edit.Height = 30;
  edit.Text = "S\xed";
  edit.Background = Bitmap(10, 3, 15);
  edit.TextImage = Bitmap(6, 3, 25);
  edit.PromptHeight = 20;
  edit.PromptSpeed = 250;
  edit.Letters.push_back({10, 5, 8, Bitmap(8, 9, 35)});
  // A letter without a picture, so the copy has to carry an empty picture as well as a filled one.
  edit.Letters.push_back({19, 6, 3, Picture()});
  edit.CaseSensitive = true;
  return edit;
}

// --- the names in stream order ---

TEST(ScreenFields, VisitsTheStoredNamesInStreamOrderAndNothingElse) {
  // Selected, an entry's Left, a separator's picture and a custom cursor's
  // number are not stored and must not be visited.
  ScreenDocument screen;
  // Small and mostly different numbers are used, so two fields visited in the wrong order show up
  // as swapped values.
  screen.Width = 2;
  screen.Height = 3;
  screen.BackGround = Bitmap(1, 1, 0);
  auto menu = std::make_unique<TEPZonaMenu>();
  menu->Left = 1;
  menu->Top = 2;
  menu->Width = 3;
  menu->Height = 4;
  menu->CursorIndex = 5;
  menu->Option = "Archivo";
  menu->Hint = "Abre";
  // Set to a value that must leave no line in the expected list; the same holds for the
  // separator's picture and Left below.
  menu->Selected = true;
  // Width is 9 and Height is 8 here, and the expected list has Height first, as in the stream.
  menu->Popup = PopupAt(6, 7, 9, 8);
  TZorDrawingPopupItem separator;
  separator.IsSeparator = true;
  separator.ItemPicture = Bitmap(4, 4, 0);
  separator.Left = 99;
  separator.Width = 13;
  separator.Height = 14;
  separator.Top = 15;
  menu->Popup.Items.push_back(std::move(separator));
  TZorDrawingPopupItem entry;
  entry.ItemPicture = Bitmap(2, 1, 0);
  entry.Width = 16;
  entry.Height = 17;
  entry.Top = 18;
  entry.Option = "Abrir";
  // An untouched popup, which puts the starting values into the expected list: ItemHeight 20,
  // SeparatorHeight 5 and the rest zero or empty.
  entry.SubPopup = std::make_unique<TZorDrawingPopup>();
  menu->Popup.Items.push_back(std::move(entry));
  screen.Zones.push_back(std::move(menu));
  // Its three data bytes are expected as a size; the 9 is the number that must not be visited.
  screen.AditionalCursors.push_back({"mano.cur", {1, 2, 3}, 9});

  const std::string zone = "Zones[0].";
  const std::string popup = zone + "Popup[0].";
  const std::string sub = popup + "Items[1].SubPopup[0].";
  // Some places are easy to get wrong: Contextual follows the whole popup, the background follows
  // the zones, and the separator has no ItemPicture line while the entry does.
  const std::vector<std::string> expected = {
      "Width=2",
      "Height=3",
      "Cursors=[0]",
      "Zones=[1]",
      "Zones[0]=<TEPZonaMenu>",
      zone + "Left=1",
      zone + "Top=2",
      zone + "Width=3",
      zone + "Height=4",
      zone + "CursorIndex=5",
      zone + "Option=Archivo",
      zone + "Hint=Abre",
      zone + "PressEffect=true",
      zone + "NormalPicture=none",
      zone + "PressedPicture=none",
      zone + "Popup=[1]",
      zone + "Popup[0]=<TZorDrawingPopup>",
      popup + "Left=6",
      popup + "Top=7",
      popup + "Height=8",
      popup + "Width=9",
      popup + "ItemHeight=20",
      popup + "SeparatorHeight=5",
      popup + "TopMargin=0",
      popup + "MenuPicture=none",
      popup + "Items=[2]",
      popup + "Items[0]=<TZorDrawingPopupItem>",
      popup + "Items[0].IsSeparator=true",
      popup + "Items[0].Width=13",
      popup + "Items[0].Height=14",
      popup + "Items[0].Top=15",
      popup + "Items[0].Option=",
      popup + "Items[0].SubPopup=[0]",
      popup + "Items[1]=<TZorDrawingPopupItem>",
      popup + "Items[1].IsSeparator=false",
      popup + "Items[1].ItemPicture=bmp 2x1",
      popup + "Items[1].Width=16",
      popup + "Items[1].Height=17",
      popup + "Items[1].Top=18",
      popup + "Items[1].Option=Abrir",
      popup + "Items[1].SubPopup=[1]",
      popup + "Items[1].SubPopup[0]=<TZorDrawingPopup>",
      sub + "Left=0",
      sub + "Top=0",
      sub + "Height=0",
      sub + "Width=0",
      sub + "ItemHeight=20",
      sub + "SeparatorHeight=5",
      sub + "TopMargin=0",
      sub + "MenuPicture=none",
      sub + "Items=[0]",
      zone + "Contextual=false",
      "BackGround=bmp 1x1",
      "BMPformat=false",
      "AditionalCursors=[1]",
      "AditionalCursors[0]=<TAditionalCursor>",
      "AditionalCursors[0].CursorName=mano.cur",
      "AditionalCursors[0].CursorData=3 bytes",
  };
  // Comparing the whole vectors also fails on an additional line, which is what proves that
  // nothing else is visited.
  EXPECT_EQ(Record(screen), expected);
}

TEST(ScreenFields, OldCursorRecordsAreVisitedBeforeTheZones) {
  ScreenDocument screen = ScreenDocument::FromBytes(Version21Screen());
  const std::vector<std::string> lines = Record(screen);
  // At most ten lines are taken. The min keeps the end iterator inside the vector when there are
  // fewer, so the comparison fails cleanly instead of reading past the end.
  const std::vector<std::string> head(lines.begin(), lines.begin() + std::min<std::size_t>(lines.size(), 10));
  const std::vector<std::string> expected = {
      "Width=10",
      "Height=11",
      "Cursors=[2]",
      "Cursors[0]=<StoredCursor>",
      "Cursors[0].CursorPicture=none",
      "Cursors[0].CursorNumber=7",
      "Cursors[1]=<StoredCursor>",
      "Cursors[1].CursorPicture=bmp 1x1",
      "Cursors[1].CursorNumber=-5",
      "Zones=[1]",
  };
  EXPECT_EQ(head, expected);
}

TEST(ImageTextEditFields, VisitsTheStoredNamesInStreamOrder) {
  // Its second letter has no picture, and the field is still visited, as "none".
  ImageTextEditDocument edit = SampleEdit();
  const std::vector<std::string> expected = {
      "Width=100",
      "Height=30",
      "Text=S\xed",
      "Background=bmp 10x3",
      "TextImage=bmp 6x3",
      "PromptHeight=20",
      "PromptSpeed=250",
      "Letters=[2]",
      "Letters[0]=<TZorImageTextEditItem>",
      "Letters[0].Left=10",
      "Letters[0].Top=5",
      "Letters[0].Width=8",
      "Letters[0].LetterPicture=bmp 8x9",
      "Letters[1]=<TZorImageTextEditItem>",
      "Letters[1].Left=19",
      "Letters[1].Top=6",
      "Letters[1].Width=3",
      "Letters[1].LetterPicture=none",
      "CaseSensitive=true",
  };
  EXPECT_EQ(Record(edit), expected);
}

TEST(ScreenFields, NoRecordUsesANameTwice) {
  ScreenDocument screen = SampleScreen();
  ImageTextEditDocument edit = SampleEdit();
  std::vector<std::string> repeated;
  // Uses the samples because their lists are filled at several depths; a record that is not
  // present could not be checked.
  RepeatedNames(Capture(screen), "", repeated);
  RepeatedNames(Capture(edit), "", repeated);
  EXPECT_TRUE(repeated.empty()) << ::testing::PrintToString(repeated);
}

// --- copies made field by field ---

TEST(ScreenFields, CopyThroughTheFieldsWritesTheSameStream) {
  // Not const, since capturing goes through the same VisitFields that setting uses.
  ScreenDocument original = SampleScreen();
  const Node captured = Capture(original);

  ScreenDocument copy;
  const std::vector<std::string> problems = SetFrom(captured, copy);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);

  // Compared as hex so that a failure prints readable text. Both values of the argument are tried,
  // as each asks for its own form of the stream.
  EXPECT_EQ(ToHex(copy.ToBytes(false)), ToHex(original.ToBytes(false)));
  EXPECT_EQ(ToHex(copy.ToBytes(true)), ToHex(original.ToBytes(true)));
  // Beyond the bytes: the background flag is set as it is, and the model is
  // the same value, zone kinds and the sub-popup included.
  EXPECT_TRUE(copy.BMPformat);
  EXPECT_TRUE(copy == original);
  // Stops here if a zone is missing, because the lines below index zone 1.
  ASSERT_EQ(copy.ZoneCount(), 2u);
  EXPECT_FALSE(copy.ZoneAt(0).IsMenu());
  ASSERT_TRUE(copy.ZoneAt(1).IsMenu());
  // A cast to a reference throws std::bad_cast on the wrong type; the IsMenu check above turns
  // that case into a plain failure.
  const auto& menu = dynamic_cast<const TEPZonaMenu&>(copy.ZoneAt(1));
  ASSERT_EQ(menu.Popup.Items.size(), 2u);
  EXPECT_EQ(menu.Popup.Items[0].SubPopup, nullptr);
  ASSERT_NE(menu.Popup.Items[1].SubPopup, nullptr);
  // "Reciente" exists in the sub-popup alone, so finding it shows that the nested popup was
  // copied.
  EXPECT_TRUE(menu.Popup.ContainsOption("Reciente"));
}

TEST(ScreenFields, CopyOverAnotherScreenReplacesEverything) {
  // Setting into a screen that already has zones, an entry with a sub-popup
  // where the source has none, and cursors of its own.
  ScreenDocument target = SampleScreen();
  // This reference is good until SetFrom, which clears the zone list and builds other zones in
  // place of these.
  auto& targetMenu = dynamic_cast<TEPZonaMenu&>(target.ZoneAt(1));
  targetMenu.Popup.Items[0].SubPopup = std::make_unique<TZorDrawingPopup>(PopupAt(1, 2, 3, 4));
  target.AditionalCursors.push_back({"otro.cur", {7}, 0});
  // The target now has three zones and two cursors against two and one in the source, so leftovers
  // would change the stream.
  target.Zones.push_back(std::make_unique<TEPZona>());

  ScreenDocument source = SampleScreen();
  auto& sourceMenu = dynamic_cast<TEPZonaMenu&>(source.ZoneAt(1));
  // The source is changed too; otherwise most of the target would match it even if nothing had
  // been set.
  sourceMenu.Popup.Items[1].Option = "Guardar";
  source.Width = 321;

  // The captured node is a temporary that lives until the end of this statement. That is enough,
  // because the returned problems are strings of their own.
  const std::vector<std::string> problems = SetFrom(Capture(source), target);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  EXPECT_EQ(ToHex(target.ToBytes(false)), ToHex(source.ToBytes(false)));
  EXPECT_TRUE(target == source);
}

TEST(ScreenFields, CopyOfAnOldScreenKeepsTheCursorRecordsAndTheirDefaultCursors) {
  // The cursor records are never written, so only the model shows them; the
  // zone names the second record, which the copy must know as well.
  ScreenDocument original = ScreenDocument::FromBytes(Version21Screen());
  // The 21 standard cursors and the two records of the stream.
  ASSERT_EQ(original.DefaultCursors.size(), 23u);

  ScreenDocument copy;
  const std::vector<std::string> problems = SetFrom(Capture(original), copy);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  EXPECT_EQ(copy.Cursors, original.Cursors);
  // DefaultCursors is not a visited field, so the copy has to build it while the cursor records
  // are appended and set.
  EXPECT_EQ(copy.DefaultCursors, original.DefaultCursors);
  EXPECT_TRUE(copy == original);
  EXPECT_EQ(ToHex(copy.ToBytes(false)), ToHex(original.ToBytes(false)));
}

TEST(ScreenFields, ReadingTheFieldsChangesNothing) {
  // A screen that read two old streams holds the default cursors of both;
  // visiting its fields without setting them keeps them, and keeps the menu
  // zone's popup.
  ScreenDocument screen;
  // Loading adds to the default cursors instead of starting again: 21 standard ones, then two for
  // each of the two loads, make 25.
  for (int i = 0; i < 2; ++i) {
    // A new stream for each round, because loading moves the position on.
    MemoryStream stream(Version21Screen());
    screen.LoadFromStream(stream);
  }
  ASSERT_EQ(screen.DefaultCursors.size(), 25u);
  // The results are dropped on purpose; what counts is that visiting has no effect on the screen.
  Capture(screen);
  Record(screen);
  EXPECT_EQ(screen.DefaultCursors.size(), 25u);

  ScreenDocument sample = SampleScreen();
  // Taken before the first visit, so a change made by either visitor would show in the comparison.
  const ScreenDocument before = sample;
  Capture(sample);
  Record(sample);
  EXPECT_TRUE(sample == before);
}

TEST(ImageTextEditFields, CopyThroughTheFieldsWritesTheSameStream) {
  ImageTextEditDocument original = SampleEdit();
  ImageTextEditDocument copy;
  // One step checks names and kinds through the problem list; the two lines after it check the
  // values.
  const std::vector<std::string> problems = SetFrom(Capture(original), copy);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  EXPECT_EQ(ToHex(copy.ToBytes()), ToHex(original.ToBytes()));
  EXPECT_TRUE(copy == original);
}

TEST(ImageTextEditFields, CopyOfALoadedEditWritesTheSameStream) {
  const Bytes stored = SampleEdit().ToBytes();
  ImageTextEditDocument loaded = ImageTextEditDocument::FromBytes(stored);
  ImageTextEditDocument copy;
  copy.Letters.push_back({1, 1, 1, Picture()});  // replaced by the letters set
  const std::vector<std::string> problems = SetFrom(Capture(loaded), copy);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  // Compared with the bytes the edit was loaded from, so a loss in loading would show as well as
  // one in copying.
  EXPECT_EQ(ToHex(copy.ToBytes()), ToHex(stored));
}

// --- the lists ---

TEST(ScreenFieldLists, EveryListRefusesAnUnknownClassAndStaysAsItWas) {
  // The names expected from the two screens together; the comparison with seen fails if one is not
  // visited or if a new list appears.
  const std::set<std::string> screenLists = {"Cursors", "Zones", "Popup", "Items", "SubPopup", "AditionalCursors"};
  // Each list is also offered a class that exists but belongs to another list.
  const std::map<std::string, std::string> misplaced = {
      {"Cursors", "TAditionalCursor"}, {"Zones", "TZorDrawingPopup"},
      {"Popup", "TEPZonaMenu"},        {"Items", "TZorDrawingPopup"},
      {"SubPopup", "TZorDrawingPopupItem"}, {"AditionalCursors", "StoredCursor"},
      {"Letters", "TZorDrawingPopupItem"},
  };
  // Shared by reference with the lambda, so it fills up over several visits.
  std::set<std::string> seen;
  auto check = [&](const std::string& name, FieldList& list) {
    seen.insert(name);
    const std::size_t count = list.Count();
    // The class names are copied before the refused calls, so a record that was replaced at an
    // equal count is noticed too.
    std::vector<std::string> classes;
    for (std::size_t i = 0; i < count; ++i) classes.push_back(list.ClassOf(i));
    EXPECT_FALSE(list.Append("TNoSuchClass")) << name;
    EXPECT_FALSE(list.Append("")) << name;
    // at() throws for a list that is not in the table, so a new kind of list needs its own entry
    // there.
    EXPECT_FALSE(list.Append(misplaced.at(name))) << name;
    // Leaves the lambda alone, not the test, and keeps the loop below from asking for items that
    // are gone.
    ASSERT_EQ(list.Count(), count) << name;
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(list.ClassOf(i), classes[i]) << name;
  };

  // Two screens are needed for filled lists: this one has cursor records, and the sample has a
  // menu popup, a sub-popup and an additional cursor.
  ScreenDocument screen = ScreenDocument::FromBytes(Version21Screen());
  ScreenDocument sample = SampleScreen();
  const ScreenDocument before = sample;
  ListProbe probe(check);
  screen.VisitFields(probe);
  sample.VisitFields(probe);
  EXPECT_EQ(seen, screenLists);
  EXPECT_TRUE(sample == before);

  // Emptied so that the edit document is checked for its own list and nothing left from the
  // screens.
  seen.clear();
  ImageTextEditDocument edit = SampleEdit();
  edit.VisitFields(probe);
  EXPECT_EQ(seen, std::set<std::string>{"Letters"});
  EXPECT_TRUE(edit == SampleEdit());
}

// Runs `action` on the first list of that name met in the screen.
void OnFirstList(ScreenDocument& screen, const std::string& wanted, const std::function<void(FieldList&)>& action) {
  // The probe cannot be stopped, and several lists may have the name, so this flag limits the
  // action to the first one. The walk then goes on through the list as the action left it.
  bool done = false;
  ListProbe probe([&](const std::string& name, FieldList& list) {
    if (!done && name == wanted) {
      done = true;
      action(list);
    }
  });
  screen.VisitFields(probe);
  // Ends this helper and not the calling test, whose later checks still run.
  ASSERT_TRUE(done) << "no list " << wanted;
}

TEST(ScreenFieldLists, ZonesAppendTheNamedKind) {
  ScreenDocument screen;
  OnFirstList(screen, "Zones", [](FieldList& zones) {
    // The menu kind is appended first, the reverse of the sample, so the kind must come from the
    // name and not from the position.
    EXPECT_TRUE(zones.Append("TEPZonaMenu"));
    EXPECT_TRUE(zones.Append("TEPZona"));
    ASSERT_EQ(zones.Count(), 2u);
    EXPECT_EQ(zones.ClassOf(0), "TEPZonaMenu");
    EXPECT_EQ(zones.ClassOf(1), "TEPZona");
  });
  ASSERT_EQ(screen.ZoneCount(), 2u);
  EXPECT_TRUE(screen.ZoneAt(0).IsMenu());
  EXPECT_FALSE(screen.ZoneAt(1).IsMenu());
  // A new menu zone has its popup where a new zone puts it.
  const auto& menu = dynamic_cast<const TEPZonaMenu&>(screen.ZoneAt(0));
  EXPECT_TRUE(menu.Popup == TEPZonaMenu().Popup);

  OnFirstList(screen, "Zones", [](FieldList& zones) {
    // Done through the list, while the check after it reads the screen: the list has to work on
    // the document itself and not on a copy.
    zones.Clear();
    EXPECT_EQ(zones.Count(), 0u);
  });
  EXPECT_EQ(screen.ZoneCount(), 0u);
}

TEST(ScreenFieldLists, AMenuZoneKeepsExactlyOnePopup) {
  ScreenDocument screen = SampleScreen();
  // Stays valid through this test, because the calls below change the popup inside the zone and
  // leave the zone where it is.
  auto& menu = dynamic_cast<TEPZonaMenu&>(screen.ZoneAt(1));
  // A copy by value, to compare with after the refused Append.
  const TZorDrawingPopup stored = menu.Popup;

  // While the popup is there no second one can be appended.
  OnFirstList(screen, "Popup", [](FieldList& popup) {
    EXPECT_EQ(popup.Count(), 1u);
    EXPECT_EQ(popup.ClassOf(0), "TZorDrawingPopup");
    EXPECT_FALSE(popup.Append("TZorDrawingPopup"));
    EXPECT_EQ(popup.Count(), 1u);
  });
  EXPECT_TRUE(menu.Popup == stored);

  // Clear gives back a new zone's popup; one Append fills the list again and
  // a second is refused.
  OnFirstList(screen, "Popup", [&](FieldList& popup) {
    // The popup is a plain member and cannot be missing, so an emptied list shows as a count of 0
    // over a popup with starting values.
    popup.Clear();
    EXPECT_EQ(popup.Count(), 0u);
    EXPECT_TRUE(menu.Popup == TEPZonaMenu().Popup);
    // The lines are not examined; VisitItem just needs a visitor to be called with.
    std::vector<std::string> lines;
    Recorder recorder(lines);
    // With a count of 0 even index 0 is out of range, although the popup object itself exists.
    EXPECT_THROW(popup.VisitItem(0, recorder), std::out_of_range);
    EXPECT_TRUE(popup.Append("TZorDrawingPopup"));
    EXPECT_EQ(popup.Count(), 1u);
    EXPECT_FALSE(popup.Append("TZorDrawingPopup"));
    EXPECT_EQ(popup.Count(), 1u);
  });
  // The appended popup has the place of a new menu zone's popup, -1 and -1, and not the 0 and 0 of
  // a popup created alone.
  EXPECT_EQ(menu.Popup.Left, -1);
  EXPECT_EQ(menu.Popup.Top, -1);
  EXPECT_TRUE(menu.Popup.Items.empty());
}

TEST(ScreenFieldLists, AnEmptySubPopupListMeansNoSubPopup) {
  ScreenDocument screen = SampleScreen();
  auto& menu = dynamic_cast<TEPZonaMenu&>(screen.ZoneAt(1));
  // Both references point into the Items vector, so they hold as long as no entry is added or
  // removed; the calls below touch the sub-popups alone.
  TZorDrawingPopupItem& separator = menu.Popup.Items[0];
  TZorDrawingPopupItem& open = menu.Popup.Items[1];

  // The first SubPopup list met is the separator's, which opens nothing.
  OnFirstList(screen, "SubPopup", [&](FieldList& sub) {
    EXPECT_EQ(sub.Count(), 0u);
    EXPECT_TRUE(sub.Append("TZorDrawingPopup"));
    EXPECT_EQ(sub.Count(), 1u);
    EXPECT_FALSE(sub.Append("TZorDrawingPopup"));
    EXPECT_EQ(sub.Count(), 1u);
  });
  ASSERT_NE(separator.SubPopup, nullptr);
  // Unlike a menu zone's popup, a sub-popup starts as a plain new popup.
  EXPECT_TRUE(*separator.SubPopup == TZorDrawingPopup());
  // The action ran on the first list alone, so the second entry has kept its own sub-popup.
  EXPECT_NE(open.SubPopup, nullptr);

  // Emptying the list of the entry that opens one (the second SubPopup list
  // met in a new sample) drops it.
  ScreenDocument other = SampleScreen();
  auto& otherMenu = dynamic_cast<TEPZonaMenu&>(other.ZoneAt(1));
  // Counts the SubPopup lists in walking order. If the second were left filled, the walk would
  // enter it and meet a third, that of "Reciente".
  int met = 0;
  ListProbe probe([&](const std::string& name, FieldList& list) {
    if (name == "SubPopup" && ++met == 2) {
      EXPECT_EQ(list.Count(), 1u);
      list.Clear();
      EXPECT_EQ(list.Count(), 0u);
    }
  });
  other.VisitFields(probe);
  EXPECT_EQ(met, 2);  // the separator's and the entry's; the dropped popup is not walked
  EXPECT_EQ(otherMenu.Popup.Items[1].SubPopup, nullptr);
  // The option was in the dropped sub-popup, so it can no longer be found from the menu.
  EXPECT_FALSE(otherMenu.Popup.ContainsOption("Reciente"));
  EXPECT_EQ(otherMenu.Popup.Items[0].SubPopup, nullptr);
}

TEST(ScreenFieldLists, AppendedEntriesAndCursorsStartEmpty) {
  ScreenDocument screen = SampleScreen();
  // The first Items list belongs to the menu zone's popup, whose ItemHeight the sample sets to 18.
  // The height checked below must come from there, as a new popup would give 20.
  OnFirstList(screen, "Items", [](FieldList& items) {
    items.Clear();
    EXPECT_TRUE(items.Append("TZorDrawingPopupItem"));
    EXPECT_EQ(items.ClassOf(0), "TZorDrawingPopupItem");
  });
  const auto& menu = dynamic_cast<const TEPZonaMenu&>(screen.ZoneAt(1));
  ASSERT_EQ(menu.Popup.Items.size(), 1u);
  const TZorDrawingPopupItem& item = menu.Popup.Items[0];
  EXPECT_FALSE(item.IsSeparator);
  EXPECT_TRUE(item.Option.empty());
  EXPECT_EQ(item.SubPopup, nullptr);
  EXPECT_EQ(item.Height, 18);  // one item of its popup high, as a read entry starts

  OnFirstList(screen, "AditionalCursors", [](FieldList& cursors) {
    EXPECT_TRUE(cursors.Append("TAditionalCursor"));
    // The sample already has one additional cursor, so the appended one is at index 1.
    EXPECT_EQ(cursors.Count(), 2u);
    EXPECT_EQ(cursors.ClassOf(1), "TAditionalCursor");
  });
  ASSERT_EQ(screen.AditionalCursors.size(), 2u);
  EXPECT_EQ(screen.AditionalCursors[1], TAditionalCursor());

  OnFirstList(screen, "Cursors", [](FieldList& cursors) {
    // The sample has no cursor records, so the appended one is the first.
    EXPECT_TRUE(cursors.Append("StoredCursor"));
    EXPECT_EQ(cursors.ClassOf(0), "StoredCursor");
  });
  ASSERT_EQ(screen.Cursors.size(), 1u);
  EXPECT_EQ(screen.Cursors[0], StoredCursor());
  // The new record's number joins the default cursors.
  ASSERT_EQ(screen.DefaultCursors.size(), 22u);
  // Index 21 follows the standard cursors at 0 to 20, and the record's number is still its
  // starting value, 0.
  EXPECT_EQ(screen.DefaultCursors[21], DefaultCursor::Stored(0));
}

TEST(ScreenFieldLists, ClearingTheCursorRecordsLeavesTheStandardCursors) {
  ScreenDocument screen = ScreenDocument::FromBytes(Version21Screen());
  // Clearing the records must also take back the two default cursors they added, from 23 down to
  // the 21 of a new screen.
  OnFirstList(screen, "Cursors", [](FieldList& cursors) { cursors.Clear(); });
  EXPECT_TRUE(screen.Cursors.empty());
  EXPECT_EQ(screen.DefaultCursors, ScreenDocument().DefaultCursors);
}

}  // namespace
}  // namespace lectorio::screens

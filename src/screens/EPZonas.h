#pragma once
// The zones of an interactive screen and their drawn popup menus, as stored in
// the screen stream: the plain zone TEPZona, the menu zone TEPZonaMenu with its
// popup tree, the popups TZorDrawingPopup and their entries
// TZorDrawingPopupItem. Each record reads and writes itself beside its copy.
//
// Two ways of copying exist and they differ on purpose:
// - the C++ copy constructor and assignment copy a record exactly, field for
//   field (the model as a value);
// - Assign follows the copy rules of the stored model: the screen takes every
//   zone it reads through Assign, and a copied popup gives each of its entries
//   the width of the entry's picture, whatever width was stored.
//
// Every reader takes the version V of the enclosing screen stream.
//
// VisitFields walks the stored fields of each record by their stored names and
// in stream order; fields that are never stored (Selected, an entry's Left)
// are left out. Nested records go through lists: a zone's popup and an entry's
// sub-popup are lists of at most one "TZorDrawingPopup".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Limits.h"
#include "base/MemoryStream.h"
#include "base/Picture.h"
#include "document/FieldVisitor.h"

namespace lectorio::screens {

// Popups nest to any depth in the format; the reader stops at
// kMaxPopupDepth levels (base/Limits.h; the zone's own popup is level 1) so
// that a damaged stream cannot run it out of stack.

class TZorDrawingPopup;

// One entry of a drawn popup: its lit look, its place in the popup, the option
// it reports and the popup it may open.
class TZorDrawingPopupItem {
 public:
  TZorDrawingPopupItem();
  ~TZorDrawingPopupItem();
  TZorDrawingPopupItem(const TZorDrawingPopupItem& other);
  TZorDrawingPopupItem& operator=(const TZorDrawingPopupItem& other);
  TZorDrawingPopupItem(TZorDrawingPopupItem&&) noexcept;
  TZorDrawingPopupItem& operator=(TZorDrawingPopupItem&&) noexcept;

  // The entry record; `depth` is the level of the popup holding this entry.
  void ReadItem(MemoryStream& stream, int depth);
  void WriteItem(MemoryStream& stream, bool asJpeg) const;
  // Left, Top, Height, Width, picture, IsSeparator and Option; the sub-popup
  // is dropped when the source has none, otherwise copied deeply (its own
  // entries then take the widths of their pictures).
  void Assign(const TZorDrawingPopupItem& source);

  // IsSeparator, ItemPicture (not for a separator, which stores none), Width,
  // Height, Top, Option and the list "SubPopup" of zero or one popup.
  void VisitFields(lectorio::document::FieldVisitor& v);

  bool operator==(const TZorDrawingPopupItem& other) const;

  std::int32_t Left = 0;  // always 0 inside the popup; not stored
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  Picture ItemPicture;  // the entry's lit look; separators have none
  std::unique_ptr<TZorDrawingPopup> SubPopup;
  // Stored as a 32-bit integer; any value other than 0 is a separator.
  bool IsSeparator = false;
  std::string Option;
};

// A drawn popup menu: the picture of the opened menu with its entries.
class TZorDrawingPopup {
 public:
  TZorDrawingPopup() = default;

  // The popup record with its entries and their sub-popups. `depth` is this
  // popup's level (1 for a menu zone's popup); deeper than kMaxPopupDepth
  // fails with UnrecognisedFormatError.
  void ReadPopup(MemoryStream& stream, int depth = 1);
  void WritePopup(MemoryStream& stream, bool asJpeg) const;
  // Sizes, margins and the drawn menu; the entries are replaced by copies of
  // the source's, each as wide as its picture.
  void Assign(const TZorDrawingPopup& source);

  // Left, Top, Height, Width, ItemHeight, SeparatorHeight, TopMargin,
  // MenuPicture and the list "Items" of "TZorDrawingPopupItem".
  void VisitFields(lectorio::document::FieldVisitor& v);

  // Some entry, at any depth, reports `name`.
  bool ContainsOption(const std::string& name) const;
  // The first direct entry reporting `name`, or null.
  const TZorDrawingPopupItem* FindItem(const std::string& name) const;
  // The first direct entry that reports `name` or opens a popup holding it
  // (the way to the option); -1 for none.
  int ItemTowards(const std::string& name) const;
  // The entry whose band holds y (the popup's own coordinates), -1 for none.
  // Bands follow one another from TopMargin, ItemHeight high (a separator
  // SeparatorHeight), each ending 2 pixels short of the next start; a y on
  // the boundary of two bands belongs to the later entry.
  int ItemIndexAtY(int y) const;

  bool operator==(const TZorDrawingPopup& other) const = default;

  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t ItemHeight = 20;
  std::int32_t SeparatorHeight = 5;
  std::int32_t TopMargin = 0;
  Picture MenuPicture;  // the drawn menu
  std::vector<TZorDrawingPopupItem> Items;
};

// The rectangle every zone has, in the screen's coordinates.
class TZorSelectionBox {
 public:
  virtual ~TZorSelectionBox() = default;

  // Left, Top, Width, Height.
  void WriteBox(MemoryStream& stream) const;
  virtual void ReadZone(MemoryStream& stream, int version);
  // Left, Top, Width, Height.
  virtual void VisitFields(lectorio::document::FieldVisitor& v);

  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool Selected = false;  // not stored

 protected:
  TZorSelectionBox() = default;
  TZorSelectionBox(const TZorSelectionBox&) = default;
  TZorSelectionBox& operator=(const TZorSelectionBox&) = default;
  bool SameBox(const TZorSelectionBox& other) const;
};

// A plain zone: a rectangle reporting an option when chosen.
class TEPZona : public TZorSelectionBox {
 public:
  TEPZona() = default;
  TEPZona(const TEPZona&) = default;
  TEPZona& operator=(const TEPZona&) = default;

  virtual bool IsMenu() const { return false; }
  // The zone record: the rectangle, CursorIndex, Option, hint, PressEffect and
  // both pictures.
  void ReadZone(MemoryStream& stream, int version) override;
  virtual void WriteZone(MemoryStream& stream, bool asJpeg) const;
  // The rectangle, CursorIndex, Option, Hint, PressEffect, NormalPicture and
  // PressedPicture.
  void VisitFields(lectorio::document::FieldVisitor& v) override;
  // The rectangle and Selected, both pictures, Option, hint, CursorIndex and
  // PressEffect; a menu zone copies its popup and Contextual as well when the
  // source is a menu zone too.
  virtual void Assign(const TEPZona& source);
  // An exact copy of the same kind.
  virtual std::unique_ptr<TEPZona> Clone() const;
  // A new, empty zone of the same kind.
  virtual std::unique_ptr<TEPZona> NewOfSameKind() const;
  // Same kind and the same fields.
  virtual bool SameAs(const TEPZona& other) const;

  // Pointer shape: an index into the screen's default cursors, then into its
  // custom cursors.
  std::int32_t CursorIndex = 0;
  Picture NormalPicture;   // the look while lit
  Picture PressedPicture;  // the look while pressed or while the menu is open
  std::string Option;      // reported when chosen; empty: reports nothing
  std::string Hint;        // the tooltip
  bool PressEffect = true;
};

// A zone that opens a drawn popup menu.
class TEPZonaMenu : public TEPZona {
 public:
  TEPZonaMenu();
  TEPZonaMenu(const TEPZonaMenu&) = default;
  TEPZonaMenu& operator=(const TEPZonaMenu&) = default;

  bool IsMenu() const override { return true; }
  // The zone record, the popup record, then Contextual (only from version 19).
  void ReadZone(MemoryStream& stream, int version) override;
  void WriteZone(MemoryStream& stream, bool asJpeg) const override;
  // The plain zone's fields, the list "Popup" of exactly one popup, then
  // Contextual. Emptying that list resets the popup to a new zone's; one
  // popup may then be appended again.
  void VisitFields(lectorio::document::FieldVisitor& v) override;
  void Assign(const TEPZona& source) override;
  std::unique_ptr<TEPZona> Clone() const override;
  std::unique_ptr<TEPZona> NewOfSameKind() const override;
  bool SameAs(const TEPZona& other) const override;

  TZorDrawingPopup Popup;  // created at -1, -1
  // The popup opens on a right-button release over the zone, and the zone
  // never lights up.
  bool Contextual = false;
};

// The version from which menu zones carry their contextual flag.
constexpr int kFirstVersionWithContextual = 19;

}  // namespace lectorio::screens

// The screen model as a value: round trips through the stream with and
// without JPEG pictures, the copy rules of zones, popups and entries, and the
// lookups the later control builds on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/StreamPrimitives.h"
#include "screens/InteractiveScreen.h"
#include "screens/ScreenErrors.h"
#include "support/TestSupport.h"

namespace lectorio::screens {
namespace {

using lectorio::test::ToHex;

// The divisor is at least 1, so an image one pixel wide or high does not divide by zero: w = 1 has
// only x = 0 and gives 0. With w = 16 the steps are 0, 17, 34 up to 255.
RgbaImage Gradient(int w, int h) {
  RgbaImage img = RgbaImage::Filled(w, h, 0, 0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* p = img.PixelAt(x, y);
      p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1));
      p[2] = 90;
    }
  return img;
}

Picture Bitmap(int w, int h) { return Picture::FromImageAsBmp(Gradient(w, h)); }

// An entry's width is set to its picture's when a screen is read, so a different Width here would
// make a loaded screen unequal to the one built.
TZorDrawingPopupItem Entry(const std::string& option, int pictureWidth, int top) {
  TZorDrawingPopupItem item;
  item.ItemPicture = Bitmap(pictureWidth, 6);
  item.Width = pictureWidth;  // as the screen keeps it
  item.Height = 18;
  item.Top = top;
  item.Option = option;
  return item;
}

TZorDrawingPopupItem Separator(int top) {
  TZorDrawingPopupItem item;
  item.IsSeparator = true;
  item.Height = 5;
  item.Top = top;
  return item;
}

TZorDrawingPopup Popup(int left, int top, std::vector<TZorDrawingPopupItem> items) {
  TZorDrawingPopup popup;
  popup.Left = left;
  popup.Top = top;
  popup.Width = 90;
  popup.Height = 70;
  popup.ItemHeight = 18;
  popup.SeparatorHeight = 6;
  popup.TopMargin = 3;
  popup.MenuPicture = Bitmap(9, 7);
  popup.Items = std::move(items);
  return popup;
}

// A screen with every kind of record: plain zones, a contextual and a plain
// menu zone, popups three deep with separators, a bitmap background and two
// custom cursors. Entry widths already equal their picture widths, as every
// screen that was read has them.
ScreenDocument RichScreen() {
  // Builds the same values on every call, so a test can call it twice and compare one result with
  // the loaded form of the other.
  ScreenDocument screen;
  screen.Width = 640;
  screen.Height = 480;
  screen.BackGround = Bitmap(16, 12);

  auto plain = std::make_unique<TEPZona>();
  plain->Left = 10;
  plain->Top = 11;
  plain->Width = 12;
  plain->Height = 13;
  plain->CursorIndex = 19;
  plain->Option = "Aceptar";
  plain->Hint = "Pulse aqu\xed";  // Windows-1252 bytes pass unchanged
  plain->PressEffect = false;
  plain->NormalPicture = Bitmap(12, 13);
  plain->PressedPicture = Bitmap(12, 13);
  screen.Zones.push_back(std::move(plain));

  auto menu = std::make_unique<TEPZonaMenu>();
  // Overlaps the plain zone, which starts at 10, 11 and comes first in Zones; the lookup test
  // relies on both the overlap and the order.
  menu->Left = 0;
  menu->Top = 0;
  menu->Width = 40;
  menu->Height = 18;
  menu->CursorIndex = 22;  // the second custom cursor
  menu->NormalPicture = Bitmap(40, 18);
  // Built from the inside out, since an entry goes into its parent popup together with the
  // sub-popup it owns. The nesting is menu->Popup, then the popup at 100, 20, then the one at 200,
  // 40 holding Carta and Sobre.
  TZorDrawingPopupItem deepest = Entry("Carta", 7, 0);
  TZorDrawingPopupItem middle = Entry("", 8, 0);
  middle.SubPopup = std::make_unique<TZorDrawingPopup>(Popup(200, 40, {std::move(deepest), Entry("Sobre", 7, 18)}));
  TZorDrawingPopupItem top = Entry("", 9, 3);
  top.SubPopup = std::make_unique<TZorDrawingPopup>(Popup(100, 20, {std::move(middle)}));
  menu->Popup = Popup(0, 18, {std::move(top), Separator(21), Entry("Salir", 10, 26)});
  screen.Zones.push_back(std::move(menu));

  auto contextual = std::make_unique<TEPZonaMenu>();
  contextual->Left = 300;
  contextual->Top = 200;
  contextual->Width = 100;
  contextual->Height = 50;
  contextual->Contextual = true;
  contextual->Popup = Popup(310, 210, {Entry("Copiar", 5, 0), Entry("Pegar", 5, 18)});
  screen.Zones.push_back(std::move(contextual));

  screen.AditionalCursors.push_back({"mano.cur", {0, 0, 2, 0, 1, 0}, 0});
  screen.AditionalCursors.push_back({"reloj.ani", {'R', 'I', 'F', 'F'}, 0});
  return screen;
}

const TEPZonaMenu& Menu(const ScreenDocument& screen, std::size_t index) {
  return dynamic_cast<const TEPZonaMenu&>(screen.ZoneAt(index));
}

// Depth first: an entry's sub-popup is listed before the entry after it. Separators are left out,
// so they do not shift the positions.
void CollectPictures(const TZorDrawingPopup& popup, std::vector<const Picture*>& out) {
  out.push_back(&popup.MenuPicture);
  for (const TZorDrawingPopupItem& item : popup.Items) {
    if (!item.IsSeparator) out.push_back(&item.ItemPicture);
    if (item.SubPopup) CollectPictures(*item.SubPopup, out);
  }
}

// Every picture the stream carries, in stream order.
std::vector<const Picture*> StoredPictures(const ScreenDocument& screen) {
  // The pointers lead into screen, which has to outlive the result and keep its zones unchanged.
  std::vector<const Picture*> out;
  for (const auto& zone : screen.Zones) {
    out.push_back(&zone->NormalPicture);
    out.push_back(&zone->PressedPicture);
    if (zone->IsMenu()) CollectPictures(dynamic_cast<const TEPZonaMenu&>(*zone).Popup, out);
  }
  out.push_back(&screen.BackGround);
  return out;
}

// --- round trips ---

TEST(ScreenRoundTrip, LoadSaveLoadGivesTheSameModelAndTheSameBytes) {
  const Bytes first = RichScreen().ToBytes(false);
  const ScreenDocument loaded = ScreenDocument::FromBytes(first);
  ScreenDocument expected = RichScreen();
  expected.BMPformat = true;  // the background was stored as a bitmap
  EXPECT_TRUE(loaded == expected);
  // Equal models alone would not show a field that the comparison leaves out, so the bytes are
  // compared as well, as hex to keep a mismatch readable.
  const Bytes second = loaded.ToBytes(false);
  EXPECT_EQ(ToHex(second), ToHex(first));
  EXPECT_TRUE(ScreenDocument::FromBytes(second) == loaded);
  EXPECT_TRUE(loaded.BMPformat);
}

TEST(ScreenRoundTrip, SavingWithTheJpegFlagStoresEveryPictureAsJpeg) {
  // Taken through a load first, so both sides of the comparison have been read from a stream and
  // differ only in the flag used to save.
  const ScreenDocument original = ScreenDocument::FromBytes(RichScreen().ToBytes(false));
  const ScreenDocument jpeg = ScreenDocument::FromBytes(original.ToBytes(true));
  EXPECT_FALSE(jpeg.BMPformat);

  const auto before = StoredPictures(original);
  const auto after = StoredPictures(jpeg);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i]->Empty()) {
      EXPECT_TRUE(after[i]->Empty()) << "picture " << i;
      continue;
    }
    // JPEG loses detail, so format and size are compared, not pixels.
    EXPECT_EQ(after[i]->Format(), PictureFormat::Jpeg) << "picture " << i;
    EXPECT_EQ(after[i]->Width(), before[i]->Width()) << "picture " << i;
    EXPECT_EQ(after[i]->Height(), before[i]->Height()) << "picture " << i;
  }

  // Everything but the pictures is as before.
  ASSERT_EQ(jpeg.ZoneCount(), original.ZoneCount());
  for (std::size_t i = 0; i < jpeg.ZoneCount(); ++i) {
    EXPECT_EQ(jpeg.ZoneAt(i).Option, original.ZoneAt(i).Option);
    EXPECT_EQ(jpeg.ZoneAt(i).Hint, original.ZoneAt(i).Hint);
    EXPECT_EQ(jpeg.ZoneAt(i).CursorIndex, original.ZoneAt(i).CursorIndex);
    EXPECT_EQ(jpeg.ZoneAt(i).IsMenu(), original.ZoneAt(i).IsMenu());
  }
  EXPECT_TRUE(Menu(jpeg, 2).Contextual);
  EXPECT_TRUE(Menu(jpeg, 1).Popup.ContainsOption("Carta"));
  EXPECT_EQ(jpeg.AditionalCursors, original.AditionalCursors);
}

TEST(ScreenRoundTrip, BMPformatTellsTheRecordKindNotThePictureKind) {
  // A JPEG picture written without the flag is a record in the picture's own
  // format; only the JPEG flag of the record clears BMPformat.
  ScreenDocument screen;
  // The same JPEG source is saved both ways and comes back equal both times, so only BMPformat
  // tells the two loads apart.
  screen.BackGround = Picture::FromImageAsJpeg(Gradient(8, 8), 90);
  const ScreenDocument ownFormat = ScreenDocument::FromBytes(screen.ToBytes(false));
  EXPECT_TRUE(ownFormat.BMPformat);
  EXPECT_EQ(ownFormat.BackGround, screen.BackGround);
  const ScreenDocument jpegRecord = ScreenDocument::FromBytes(screen.ToBytes(true));
  EXPECT_FALSE(jpegRecord.BMPformat);
  EXPECT_EQ(jpegRecord.BackGround, screen.BackGround);  // a JPEG is stored as it is
}

TEST(ScreenRoundTrip, WriterUsesJpegQualityForBitmaps) {
  // ToBytes takes no quality, so the number reaches the writer through the scope object alive
  // around the call. The blocks keep the two settings apart.
  ScreenDocument screen;
  screen.BackGround = Bitmap(16, 16);
  Bytes low, high;
  {
    JpegQualityScope quality(10);
    low = screen.ToBytes(true);
  }
  {
    JpegQualityScope quality(100);
    high = screen.ToBytes(true);
  }
  // The bitmap holds the gradient's pixels without loss, so encoding the gradient directly gives
  // the bytes expected at 100. The size check then shows that 10 had an effect too.
  const Bytes expectedHigh = EncodeJpeg(Gradient(16, 16), 100);
  EXPECT_EQ(ScreenDocument::FromBytes(high).BackGround.FileBytes(), expectedHigh);
  EXPECT_LT(low.size(), high.size());
}

TEST(ScreenRoundTrip, EveryDamagedByteLoadsOrFailsWithTheFormatError) {
  // Each byte in turn set to FF: the load either copes or raises the format
  // error; nothing else escapes and nothing hangs.
  const Bytes good = RichScreen().ToBytes(false);
  // A changed byte inside a text can still load, one in a count or length may not; either is
  // accepted. A fresh screen for each byte keeps one damaged load from affecting the next.
  for (std::size_t i = 0; i < good.size(); ++i) {
    Bytes damaged = good;
    damaged[i] = 0xFF;
    ScreenDocument screen;
    MemoryStream stream(damaged);
    try {
      screen.LoadFromStream(stream);
    } catch (const UnrecognisedFormatError&) {
    } catch (const std::exception& e) {
      // Handlers are tried in order, so what arrives here is not the format error. It is recorded,
      // and the loop goes on with the remaining bytes.
      ADD_FAILURE() << "byte " << i << ": " << e.what();
    }
  }
}

// --- the copy rules ---

TEST(ZoneCopy, AssignCopiesEveryZoneField) {
  // Left, Top, Width and Height all differ, so two fields swapped in the copy would show.
  TEPZona source;
  source.Left = 1;
  source.Top = 2;
  source.Width = 3;
  source.Height = 4;
  source.Selected = true;
  source.CursorIndex = 5;
  source.Option = "Opci\xf3n";
  source.Hint = "Ayuda";
  source.PressEffect = false;
  source.NormalPicture = Bitmap(3, 4);
  source.PressedPicture = Bitmap(2, 2);
  TEPZona target;
  target.Assign(source);
  EXPECT_TRUE(target.SameAs(source));
  EXPECT_TRUE(target.Selected);
}

TEST(ZoneCopy, MenuZoneFromAPlainZoneKeepsItsPopupAndFlag) {
  TEPZona plain;
  plain.Option = "Plano";
  TEPZonaMenu menu;
  menu.Contextual = true;
  menu.Popup = Popup(1, 2, {Entry("Uno", 4, 0)});
  // A plain zone has no popup to give, so just the shared fields are taken over and the menu parts
  // stay.
  menu.Assign(plain);
  EXPECT_EQ(menu.Option, "Plano");
  EXPECT_TRUE(menu.Contextual);
  ASSERT_EQ(menu.Popup.Items.size(), 1u);
  EXPECT_EQ(menu.Popup.Items[0].Option, "Uno");
}

TEST(ZoneCopy, MenuZoneFromAMenuZoneCopiesItsPopupDeeplyAndItsFlag) {
  TEPZonaMenu source;
  source.Contextual = true;
  TZorDrawingPopupItem withSub = Entry("", 4, 0);
  withSub.SubPopup = std::make_unique<TZorDrawingPopup>(Popup(5, 6, {Entry("Hondo", 6, 0)}));
  source.Popup = Popup(1, 2, {std::move(withSub)});
  TEPZonaMenu target;
  // The target starts with two entries and the source has one, so entries added to the old ones
  // instead of replacing them would be noticed.
  target.Popup = Popup(0, 0, {Entry("Viejo", 2, 0), Entry("Viejo2", 2, 18)});
  target.Assign(source);
  EXPECT_TRUE(target.SameAs(source));
  // Deep: the copy owns its own sub-popup.
  ASSERT_TRUE(target.Popup.Items[0].SubPopup);
  EXPECT_NE(target.Popup.Items[0].SubPopup.get(), source.Popup.Items[0].SubPopup.get());
  target.Popup.Items[0].SubPopup->Items[0].Option = "Cambiado";
  EXPECT_EQ(source.Popup.Items[0].SubPopup->Items[0].Option, "Hondo");
}

TEST(PopupCopy, EveryCopiedEntryIsAsWideAsItsPictureAtEveryDepth) {
  TZorDrawingPopupItem withSub = Entry("", 4, 0);
  // The widths 200, 300 and 100 disagree with the pictures, which are 4 wide, 6 wide and absent,
  // so the result shows which of the two the copy went by.
  withSub.Width = 200;
  TZorDrawingPopupItem deep = Entry("Hondo", 6, 0);
  deep.Width = 300;
  withSub.SubPopup = std::make_unique<TZorDrawingPopup>(Popup(5, 6, {std::move(deep)}));
  TZorDrawingPopupItem separator = Separator(20);
  separator.Width = 100;
  // The braces build an initializer list, from which the vector copies its entries. The odd widths
  // get into source only because the C++ copy, unlike Assign, keeps them.
  const TZorDrawingPopup source = Popup(7, 8, {std::move(withSub), std::move(separator)});

  TZorDrawingPopup copy;
  copy.Assign(source);
  EXPECT_EQ(copy.Left, 7);
  EXPECT_EQ(copy.Top, 8);
  EXPECT_EQ(copy.Width, 90);
  EXPECT_EQ(copy.Height, 70);
  EXPECT_EQ(copy.ItemHeight, 18);
  EXPECT_EQ(copy.SeparatorHeight, 6);
  EXPECT_EQ(copy.TopMargin, 3);
  EXPECT_EQ(copy.MenuPicture, source.MenuPicture);
  ASSERT_EQ(copy.Items.size(), 2u);
  // Assign goes by ItemPicture at each level: 200 becomes 4 and, one popup down, 300 becomes 6.
  // The separator has no picture, so its 100 becomes 0.
  EXPECT_EQ(copy.Items[0].Width, 4);
  EXPECT_EQ(copy.Items[0].SubPopup->Items[0].Width, 6);
  EXPECT_EQ(copy.Items[1].Width, 0);
  EXPECT_TRUE(copy.Items[1].IsSeparator);
  EXPECT_EQ(copy.Items[1].Top, 20);

  // The plain C++ copy keeps the stored widths.
  const TZorDrawingPopup exact = source;
  EXPECT_EQ(exact.Items[0].Width, 200);
  EXPECT_EQ(exact.Items[0].SubPopup->Items[0].Width, 300);
  EXPECT_TRUE(exact == source);
}

TEST(PopupCopy, EntryFromAnEntryWithoutSubPopupDropsItsOwn) {
  TZorDrawingPopupItem target = Entry("", 4, 0);
  // An empty sub-popup is enough: what counts is that the pointer is reset, or the entry would
  // keep a popup the source does not have.
  target.SubPopup = std::make_unique<TZorDrawingPopup>();
  const TZorDrawingPopupItem source = Entry("Fin", 5, 9);
  target.Assign(source);
  EXPECT_FALSE(target.SubPopup);
  EXPECT_EQ(target.Option, "Fin");
  EXPECT_EQ(target.Top, 9);
  EXPECT_EQ(target.Width, 5);
}

TEST(ScreenCopy, CopyOfAScreenIsDeepAndEqual) {
  const ScreenDocument original = RichScreen();
  ScreenDocument copy = original;
  EXPECT_TRUE(copy == original);
  // The change is made one popup below the zone's own, where a shallow copy would write into the
  // original as well.
  dynamic_cast<TEPZonaMenu&>(copy.ZoneAt(1)).Popup.Items[0].SubPopup->Items[0].Option = "Otro";
  EXPECT_FALSE(copy == original);
  EXPECT_EQ(Menu(original, 1).Popup.Items[0].SubPopup->Items[0].Option, "");
}

TEST(ScreenCopy, ZonesOfDifferentKindsAreNotTheSame) {
  TEPZona plain;
  TEPZonaMenu menu;
  EXPECT_FALSE(plain.SameAs(menu));
  EXPECT_FALSE(menu.SameAs(plain));
  EXPECT_TRUE(menu.SameAs(TEPZonaMenu()));
}

// --- new objects ---

TEST(ScreenDefaults, NewZonesAndPopupsHaveTheirStartingValues) {
  TEPZona zone;
  EXPECT_EQ(zone.CursorIndex, 0);
  EXPECT_TRUE(zone.PressEffect);
  EXPECT_TRUE(zone.Option.empty());
  TEPZonaMenu menu;
  EXPECT_FALSE(menu.Contextual);
  EXPECT_EQ(menu.Popup.Left, -1);
  EXPECT_EQ(menu.Popup.Top, -1);
  EXPECT_EQ(menu.Popup.ItemHeight, 20);
  EXPECT_EQ(menu.Popup.SeparatorHeight, 5);
  EXPECT_EQ(menu.Popup.TopMargin, 0);
}

// --- lookups ---

TEST(ScreenLookups, ZoneAtPointIncludesTheEdgesAndPrefersTheFirstZone) {
  const ScreenDocument screen = RichScreen();
  EXPECT_EQ(screen.ZoneIndexAtPoint(10, 11), 0);
  EXPECT_EQ(screen.ZoneIndexAtPoint(22, 24), 0);  // Left + Width, Top + Height
  // One past the right edge at 22. The menu zone spans x = 23 but ends at y = 18, so nothing is
  // hit and the result is -1.
  EXPECT_EQ(screen.ZoneIndexAtPoint(23, 24), -1);
  EXPECT_EQ(screen.ZoneIndexAtPoint(15, 15), 0);  // also inside the menu zone
  EXPECT_EQ(screen.ZoneIndexAtPoint(5, 5), 1);
  EXPECT_EQ(screen.ZoneIndexAtPoint(400, 250), 2);
  EXPECT_EQ(screen.ZoneIndexAtPoint(401, 250), -1);
}

TEST(ScreenLookups, ContainsOptionSearchesEveryDepthAndFindItemOnlyDirectEntries) {
  const ScreenDocument screen = RichScreen();
  const TZorDrawingPopup& popup = Menu(screen, 1).Popup;
  EXPECT_TRUE(popup.ContainsOption("Carta"));  // three popups deep
  EXPECT_TRUE(popup.ContainsOption("Sobre"));
  EXPECT_TRUE(popup.ContainsOption("Salir"));
  // Copiar belongs to the contextual zone's popup, so the search must not go beyond the popup it
  // was called on.
  EXPECT_FALSE(popup.ContainsOption("Copiar"));
  EXPECT_EQ(popup.FindItem("Carta"), nullptr);
  ASSERT_NE(popup.FindItem("Salir"), nullptr);
  EXPECT_EQ(popup.FindItem("Salir")->Top, 26);
}

TEST(ScreenLookups, CursorSlotsAreTheDefaultThenTheCustomCursors) {
  const ScreenDocument screen = RichScreen();
  // 21 standard cursors plus the two custom ones; the last slot is index 22, the one the menu zone
  // uses.
  EXPECT_EQ(screen.CursorSlotCount(), 23u);
}

}  // namespace
}  // namespace lectorio::screens

/*
 * Lists the stored fields of each kind of resource, turns what was read into usable pictures and
 * screens, chooses the bytes to store again, and builds a blank record from a type byte. Since one
 * list serves reading and writing, the order of its calls is the file layout. Image and screen
 * records need a step after the list has run: ReadRecord and ReadFromStream convert what landed in
 * Content. ContentToStore gives the bytes for writing, re-encoded when the compact form is asked
 * for.
 */
#include "document/Resources.h"

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/Errors.h"
#include "base/Identifier.h"
#include "base/StreamPrimitives.h"
#include "document/ScreenContent.h"

namespace lectorio::document {

// --- base and visual parts ---

TRecurso::TRecurso() : Identifier(NewIdentifier()) {}

void TRecurso::BaseFields(RecordVisitor& v) {
  v.Int32("Number", Number, Since::NotStored());  // the loader gives it from the member's name
  v.String("Identifier", Identifier);
  v.String("Name", Name);
  v.Raw("ReservedA", ReservedA, "ReservedA");
  v.Raw("ReservedB", ReservedB, "ReservedB");
  v.Content("Content", *this);
}

void TRecurso::Fields(RecordVisitor& v) { BaseFields(v); }

void TRecurso::SaveContentToFile(const std::string& path, const std::function<void()>& pump) const {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(ContentBytes().data()),
              static_cast<std::streamsize>(ContentBytes().size()));
    // Closing flushes the buffer, so a write that fails only then still reaches the test below;
    // the destructor would hide it.
    out.close();
    // a file that cannot be written stops whoever needed it
    if (!out) throw LectorioError("No se puede crear el archivo \"" + path + "\".", "the resource content could not be written");
  }
  // Wait until the file is there with its whole size, for at most a second.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;) {
    // With the error code, a file that is not visible yet means another round instead of an
    // exception.
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (!ec && size == ContentBytes().size()) return;
    // Running out of time is not an error: the function returns normally even if the size never
    // matched.
    if (std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (pump) pump();
  }
}

void TRecursoVisual::VisualFields(RecordVisitor& v) {
  // These two are stored ahead of the size but shown after it, so moving the calls to match the
  // JSON would change the file layout.
  const Since afterSize = Since().ShownAfter("OriginalHeight");
  v.Int32("ReservedC", ReservedC, afterSize);
  v.Int32("ReservedD", ReservedD, afterSize);
  v.Int32("OriginalWidth", OriginalWidth);
  v.Int32("OriginalHeight", OriginalHeight);
  v.UInt8("ReservedFlag1", ReservedFlag1);
  v.UInt8("ReservedFlag2", ReservedFlag2);
}

void TRecursoVisual::Fields(RecordVisitor& v) {
  BaseFields(v);
  VisualFields(v);
}

std::string TRecursoVisual::Describe() const {
  return "Tamaño: " + FormatKilobytes(static_cast<double>(ContentBytes().size())) + " - Medidas originales: " +
         std::to_string(OriginalWidth) + " x " + std::to_string(OriginalHeight);
}

// --- pictures ---

Picture LoadPictureOfKind(PictureFormat kind, Bytes file) {
  // The format found in the bytes must match the stored one before Check runs, so a mislabelled
  // file is reported as a mismatch.
  Picture picture = Picture::FromFileBytes(std::move(file));
  if (picture.Format() != kind) {
    throw PictureError(std::string("picture stored as ") + PictureFormatName(kind) + " holds a " +
                       PictureFormatName(picture.Format()) + " file");
  }
  picture.Check();
  return picture;
}

// ReadRecord holds the inverse mapping, and the two must change together. These numbers differ
// from PictureKindByte, where 0 is a bitmap and 2 a GIF.
std::uint8_t TRecursoImagen::FormatByteOf(const lectorio::Picture& picture) {
  switch (picture.Format()) {
    case PictureFormat::Jpeg: return 1;
    case PictureFormat::Bmp: return 2;
    case PictureFormat::Gif: return 3;
    default: return 0;
  }
}

// Content wins when it has bytes; ContentToStore prefers the picture instead.
const Bytes& TRecursoImagen::ContentBytes() const {
  return Content.Size() == 0 && !Picture.Empty() ? Picture.FileBytes() : Content.Data();
}

void TRecursoImagen::Fields(RecordVisitor& v) {
  // The byte must agree with what ContentToStore gives: a bitmap is written as 2, but as 1 in the
  // compact form, where its content becomes a JPEG. Otherwise ReadRecord would throw on the
  // mismatch.
  const bool toJpeg = v.WritesCompact() && Picture.Format() == lectorio::PictureFormat::Bmp;
  const Since afterContent = Since().ShownAfter("Content");
  v.DerivedUInt8("PictureFormat", PictureFormat, toJpeg ? 1 : FormatByteOf(Picture), afterContent);
  v.String("FileName", FileName, afterContent);
  v.Picture("Picture", Picture, Since::NotStored().ShownAfter("FileName"));
  TRecursoVisual::Fields(v);
}

// The result may refer to `scratch`, so the caller keeps it alive while using the bytes.
const Bytes& TRecursoImagen::ContentToStore(bool compact, Bytes& scratch) const {
  if (compact && Picture.Format() == lectorio::PictureFormat::Bmp) {
    // Only the low byte of the quality counts: 336 gives 80.
    scratch = EncodeJpeg(Picture.Decode(), JpegQuality & 0xFF);
    return scratch;
  }
  // The picture saved in its own format is the content.
  return Picture.Empty() ? Content.Data() : Picture.FileBytes();
}

void TRecursoImagen::ReadRecord(MemoryStream& s, int version, bool decodePicture) {
  ReadFields(*this, s, version);
  lectorio::PictureFormat kind = PictureFormat == 1   ? lectorio::PictureFormat::Jpeg
                                 : PictureFormat == 2 ? lectorio::PictureFormat::Bmp
                                 : PictureFormat == 3 ? lectorio::PictureFormat::Gif
                                                      : lectorio::PictureFormat::None;
  Picture.Clear();
  // With a byte other than 1, 2 or 3 the picture stays empty and the bytes remain in Content.
  if (kind == lectorio::PictureFormat::None) return;
  if (decodePicture) {
    Picture = LoadPictureOfKind(kind, Content.TakeData());
  } else {
    // Without decoding, the format is still compared but Check is skipped.
    Picture = Picture::FromFileBytes(Content.TakeData());
    if (Picture.Format() != kind)
      throw PictureError(std::string("picture stored as ") + PictureFormatName(kind) + " holds a " +
                         PictureFormatName(Picture.Format()) + " file");
  }
  // The picture now holds the file bytes; ContentBytes() gives them.
}

// --- screens ---

void TRecursoPantalla::ReadFromStream(MemoryStream& s, int version) {
  ReadFields(*this, s, version);
  // A screen without content leaves Snapshot as it was.
  if (Content.Size() == 0) return;
  const ScreenContentCodec& codec = GetScreenContentCodec();
  ScreenContentInfo info = codec.Inspect(Content.Data());
  if (info.storedAsBitmap) {
    // Bitmap backgrounds are kept as JPEG at full quality.
    JpegQualityScope quality(100);
    // The new bytes are built before Content is cleared, because they are made from it.
    Bytes resaved = codec.ResaveWithJpegPictures(Content.Data());
    Content.Clear();
    Content.Write(resaved);
    Content.Rewind();
  }
  Snapshot = std::move(info.background);
}

const Bytes& TRecursoPantalla::ContentToStore(bool compact, Bytes& scratch) const {
  if (!compact || Content.Size() == 0) return Content.Data();
  scratch = GetScreenContentCodec().ResaveWithJpegPictures(Content.Data());
  return scratch;
}

// --- media ---

namespace {

// The media fields of video, Flash and sound records: a flag byte, the file
// name and a date-time.
void MediaFields(RecordVisitor& v, std::uint8_t& flag, std::string& fileName, TDateTime& time) {
  v.UInt8("MediaFlag", flag);
  v.String("FileName", fileName);
  v.DateTime("MediaTime", time);
}

}  // namespace

void TRecursoVisualMedia::Fields(RecordVisitor& v) {
  TRecursoVisual::Fields(v);
  MediaFields(v, MediaFlag, FileName, MediaTime);
}

void TRecursoSonido::Fields(RecordVisitor& v) {
  BaseFields(v);
  MediaFields(v, MediaFlag, FileName, MediaTime);
}

std::string TRecursoSonido::Describe() const {
  return "Tamaño: " + FormatKilobytes(static_cast<double>(Content.Size()));
}

// --- texts ---

void TRecursoVisualTexto::Fields(RecordVisitor& v) {
  TRecursoVisual::Fields(v);
  v.Int32("Opacity", Opacity);
  v.Colour("BackColor", BackColor);
  v.String("Text", Text);
  // A version 25 file holds neither border field: no bytes are read, and they become 255 and 0.
  v.Colour("BorderColor", BorderColor, Since(26), 255);
  v.UInt8("BorderWidth", BorderWidth, Since(26), 0);
}

std::string TRecursoVisualTexto::Describe() const {
  return "Tamaño: " + FormatKilobytes(static_cast<double>(Text.size() + 8));
}

void TRecursoTextoSonido::Fields(RecordVisitor& v) {
  TRecursoVisualTexto::Fields(v);
  // A file older than 33 leaves both the name and the sound held. Blob appends, so reading into a
  // record that already has a sound would join the two.
  v.String("SoundFileName", SoundFileName, Since(33).KeptWhenAbsent());
  v.Blob("Sound", Sound, Since(33));
}

// --- boxes ---

void TRecursoCuadroHint::Fields(RecordVisitor& v) {
  TRecursoVisual::Fields(v);
  v.String("HintText", HintText);
  v.Colour("LineColor", LineColor);
}

void TRecursoCuadroFlujo::Fields(RecordVisitor& v) {
  TRecursoVisual::Fields(v);
  v.Int32("TargetSceneIndex", TargetSceneIndex);
  v.Int32("FlowValue", FlowValue);
}

// An unknown type gives null, which the caller must test. The identifier made by the constructor
// lasts until a stored one is read over it.
std::unique_ptr<TRecurso> NewResourceOfType(std::uint8_t type) {
  switch (type) {
    case ResourceTypes::Imagen: return std::make_unique<TRecursoImagen>();
    case ResourceTypes::Video: return std::make_unique<TRecursoVideo>();
    case ResourceTypes::TextoSonido: return std::make_unique<TRecursoTextoSonido>();
    case ResourceTypes::TextoLibre: return std::make_unique<TRecursoTextoLibre>();
    case ResourceTypes::Sonido: return std::make_unique<TRecursoSonido>();
    case ResourceTypes::Pantalla: return std::make_unique<TRecursoPantalla>();
    case ResourceTypes::Flash: return std::make_unique<TRecursoFlash>();
    case ResourceTypes::CuadroHint: return std::make_unique<TRecursoCuadroHint>();
    case ResourceTypes::CuadroFlujo: return std::make_unique<TRecursoCuadroFlujo>();
    default: return nullptr;
  }
}

// A separator of 0 is taken from the C locale. For example, 1536000 bytes with '.' and ',' give
// 1500 kilobytes, shown as "1,500.00kb".
std::string FormatKilobytes(double bytes, char decimalSeparator, char thousandSeparator) {
  if (decimalSeparator == 0 || thousandSeparator == 0) {
    const std::lconv* lc = std::localeconv();
    char d = (lc && lc->decimal_point && *lc->decimal_point) ? *lc->decimal_point : '.';
    // A locale without a thousands separator gets whichever of comma and point is not the decimal
    // one.
    char t = (lc && lc->thousands_sep && *lc->thousands_sep) ? *lc->thousands_sep : (d == ',' ? '.' : ',');
    if (decimalSeparator == 0) decimalSeparator = d;
    if (thousandSeparator == 0) thousandSeparator = t;
  }
  double kb = bytes / 1024.0;
  // Rounding before the split lets the fraction carry: 2047 bytes give 200 hundredths, so
  // "2.00kb", never a fraction of 100.
  long long hundredths = std::llround(kb * 100.0);
  long long whole = hundredths / 100;
  int fraction = static_cast<int>(hundredths % 100);
  std::string digits = std::to_string(whole);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in where the digits left are a multiple of three: in "1500" before the 5.
    // The test on i keeps "150" from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += thousandSeparator;
    grouped += digits[i];
  }
  char tail[8];
  std::snprintf(tail, sizeof tail, "%c%02dkb", decimalSeparator, fraction);
  return grouped + tail;
}

}  // namespace lectorio::document

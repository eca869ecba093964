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

namespace {

template <std::size_t N>
void ReadRaw(MemoryStream& s, std::array<std::uint8_t, N>& target, const char* what) {
  s.ReadExact(target.data(), N, what);
}

}  // namespace

// --- base and visual parts ---

TRecurso::TRecurso() : Identifier(NewIdentifier()) {}

void TRecurso::ReadBasePart(MemoryStream& s) {
  Identifier = ReadString(s);
  Name = ReadString(s);
  ReadRaw(s, ReservedA, "ReservedA");
  ReadRaw(s, ReservedB, "ReservedB");
  std::int32_t n = ReadInt32(s);
  if (n > 0) {
    Content.Seek(Content.Size());
    s.CopyTo(Content, static_cast<std::size_t>(n), "resource content");
    Content.Rewind();
  }
}

void TRecurso::WriteBasePart(MemoryStream& s, const Bytes& content) const {
  WriteString(s, Identifier);
  WriteString(s, Name);
  s.Write(ReservedA.data(), ReservedA.size());
  s.Write(ReservedB.data(), ReservedB.size());
  WriteInt32(s, static_cast<std::int32_t>(content.size()));
  s.Write(content);
}

void TRecurso::ReadFromStream(MemoryStream& s) { ReadBasePart(s); }
void TRecurso::WriteExact(MemoryStream& s) const { WriteBasePart(s, Content.Data()); }

void TRecurso::SaveContentToFile(const std::string& path, const std::function<void()>& pump) const {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(ContentBytes().data()),
              static_cast<std::streamsize>(ContentBytes().size()));
    out.close();
    // a file that cannot be written stops whoever needed it
    if (!out) throw LectorioError("No se puede crear el archivo \"" + path + "\".", "the resource content could not be written");
  }
  // Wait until the file is there with its whole size, for at most a second.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (!ec && size == ContentBytes().size()) return;
    if (std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (pump) pump();
  }
}

void TRecursoVisual::ReadVisualPart(MemoryStream& s) {
  ReservedC = ReadInt32(s);
  ReservedD = ReadInt32(s);
  OriginalWidth = ReadInt32(s);
  OriginalHeight = ReadInt32(s);
  ReservedFlag1 = ReadUInt8(s);
  ReservedFlag2 = ReadUInt8(s);
}

void TRecursoVisual::WriteVisualPart(MemoryStream& s) const {
  WriteInt32(s, ReservedC);
  WriteInt32(s, ReservedD);
  WriteInt32(s, OriginalWidth);
  WriteInt32(s, OriginalHeight);
  WriteUInt8(s, ReservedFlag1);
  WriteUInt8(s, ReservedFlag2);
}

std::string TRecursoVisual::Describe() const {
  return "Tamaño: " + FormatKilobytes(static_cast<double>(ContentBytes().size())) + " - Medidas originales: " +
         std::to_string(OriginalWidth) + " x " + std::to_string(OriginalHeight);
}

// --- pictures ---

Picture LoadPictureOfKind(PictureFormat kind, Bytes file) {
  Picture picture = Picture::FromFileBytes(std::move(file));
  if (picture.Format() != kind) {
    throw PictureError(std::string("picture stored as ") + PictureFormatName(kind) + " holds a " +
                       PictureFormatName(picture.Format()) + " file");
  }
  picture.Check();
  return picture;
}

std::uint8_t TRecursoImagen::FormatByteOf(const lectorio::Picture& picture) {
  switch (picture.Format()) {
    case PictureFormat::Jpeg: return 1;
    case PictureFormat::Bmp: return 2;
    case PictureFormat::Gif: return 3;
    default: return 0;
  }
}

void TRecursoImagen::ReadFromStream(MemoryStream& s) { ReadRecord(s, true); }

const Bytes& TRecursoImagen::ContentBytes() const {
  return Content.Size() == 0 && !Picture.Empty() ? Picture.FileBytes() : Content.Data();
}

void TRecursoImagen::ReadRecord(MemoryStream& s, bool decodePicture) {
  PictureFormat = ReadUInt8(s);
  FileName = ReadString(s);
  lectorio::PictureFormat kind = PictureFormat == 1   ? lectorio::PictureFormat::Jpeg
                                 : PictureFormat == 2 ? lectorio::PictureFormat::Bmp
                                 : PictureFormat == 3 ? lectorio::PictureFormat::Gif
                                                      : lectorio::PictureFormat::None;
  ReadBasePart(s);
  ReadVisualPart(s);
  Picture.Clear();
  if (kind == lectorio::PictureFormat::None) return;
  if (decodePicture) {
    Picture = LoadPictureOfKind(kind, Content.TakeData());
  } else {
    Picture = Picture::FromFileBytes(Content.TakeData());
    if (Picture.Format() != kind)
      throw PictureError(std::string("picture stored as ") + PictureFormatName(kind) + " holds a " +
                         PictureFormatName(Picture.Format()) + " file");
  }
  // The picture now holds the file bytes; ContentBytes() gives them.
}

void TRecursoImagen::WriteExact(MemoryStream& s) const {
  WriteUInt8(s, FormatByteOf(Picture));
  WriteString(s, FileName);
  // The picture saved in its own format is the content.
  WriteBasePart(s, Picture.Empty() ? Content.Data() : Picture.FileBytes());
  WriteVisualPart(s);
}

void TRecursoImagen::WriteCompact(MemoryStream& s) const {
  if (Picture.Format() != lectorio::PictureFormat::Bmp) {
    WriteExact(s);
    return;
  }
  WriteUInt8(s, 1);
  WriteString(s, FileName);
  WriteBasePart(s, EncodeJpeg(Picture.Decode(), JpegQuality & 0xFF));
  WriteVisualPart(s);
}

// --- screens ---

void TRecursoPantalla::ReadFromStream(MemoryStream& s) {
  ReadBasePart(s);
  ReadVisualPart(s);
  if (Content.Size() == 0) return;
  const ScreenContentCodec& codec = GetScreenContentCodec();
  ScreenContentInfo info = codec.Inspect(Content.Data());
  if (info.storedAsBitmap) {
    // Bitmap backgrounds are kept as JPEG at full quality.
    JpegQualityScope quality(100);
    Bytes resaved = codec.ResaveWithJpegPictures(Content.Data());
    Content.Clear();
    Content.Write(resaved);
    Content.Rewind();
  }
  Snapshot = std::move(info.background);
}

void TRecursoPantalla::WriteExact(MemoryStream& s) const {
  WriteBasePart(s, Content.Data());
  WriteVisualPart(s);
}

void TRecursoPantalla::WriteCompact(MemoryStream& s) const {
  Bytes content = Content.Data();
  if (!content.empty()) content = GetScreenContentCodec().ResaveWithJpegPictures(content);
  WriteBasePart(s, content);
  WriteVisualPart(s);
}

// --- media ---

// The media fields of video, Flash and sound records: a flag byte, the file
// name and a date-time.
namespace {

void ReadMediaPart(MemoryStream& s, std::uint8_t& flag, std::string& fileName, TDateTime& time) {
  flag = ReadUInt8(s);
  fileName = ReadString(s);
  time = ReadDateTime(s);
}

void WriteMediaPart(MemoryStream& s, std::uint8_t flag, const std::string& fileName, TDateTime time) {
  WriteUInt8(s, flag);
  WriteString(s, fileName);
  WriteDateTime(s, time);
}

void VisitMediaPart(FieldVisitor& v, std::uint8_t& flag, std::string& fileName, TDateTime& time) {
  v.Byte("MediaFlag", flag);
  v.Text("FileName", fileName);
  v.Real("MediaTime", time);
}

}  // namespace

void TRecursoVisualMedia::ReadFromStream(MemoryStream& s) {
  ReadBasePart(s);
  ReadVisualPart(s);
  ReadMediaPart(s, MediaFlag, FileName, MediaTime);
}

void TRecursoVisualMedia::WriteExact(MemoryStream& s) const {
  WriteBasePart(s, Content.Data());
  WriteVisualPart(s);
  WriteMediaPart(s, MediaFlag, FileName, MediaTime);
}

void TRecursoSonido::ReadFromStream(MemoryStream& s) {
  ReadBasePart(s);
  ReadMediaPart(s, MediaFlag, FileName, MediaTime);
}

void TRecursoSonido::WriteExact(MemoryStream& s) const {
  WriteBasePart(s, Content.Data());
  WriteMediaPart(s, MediaFlag, FileName, MediaTime);
}

std::string TRecursoSonido::Describe() const {
  return "Tamaño: " + FormatKilobytes(static_cast<double>(Content.Size()));
}

// --- texts ---

void TRecursoVisualTexto::ReadFromStream(MemoryStream& s) {
  ReadBasePart(s);
  ReadVisualPart(s);
  Opacity = ReadInt32(s);
  BackColor = static_cast<TColor>(ReadInt32(s));
  Text = ReadString(s);
  if (LessonFileVersion >= 26) {
    BorderColor = static_cast<TColor>(ReadInt32(s));
    BorderWidth = ReadUInt8(s);
  } else {
    BorderColor = 255;
    BorderWidth = 0;
  }
}

void TRecursoVisualTexto::WriteExact(MemoryStream& s) const {
  WriteBasePart(s, Content.Data());
  WriteVisualPart(s);
  WriteInt32(s, Opacity);
  WriteInt32(s, static_cast<std::int32_t>(BackColor));
  WriteString(s, Text);
  WriteInt32(s, static_cast<std::int32_t>(BorderColor));
  WriteUInt8(s, BorderWidth);
}

std::string TRecursoVisualTexto::Describe() const {
  return "Tamaño: " + FormatKilobytes(static_cast<double>(Text.size() + 8));
}

void TRecursoTextoSonido::ReadFromStream(MemoryStream& s) {
  TRecursoVisualTexto::ReadFromStream(s);
  if (LessonFileVersion > 32) {
    SoundFileName = ReadString(s);
    ReadBlob(s, Sound);
  }
}

void TRecursoTextoSonido::WriteExact(MemoryStream& s) const {
  TRecursoVisualTexto::WriteExact(s);
  WriteString(s, SoundFileName);
  WriteBlob(s, Sound);
}

// --- boxes ---

void TRecursoCuadroHint::ReadFromStream(MemoryStream& s) {
  ReadBasePart(s);
  ReadVisualPart(s);
  HintText = ReadString(s);
  LineColor = static_cast<TColor>(ReadInt32(s));
}

void TRecursoCuadroHint::WriteExact(MemoryStream& s) const {
  WriteBasePart(s, Content.Data());
  WriteVisualPart(s);
  WriteString(s, HintText);
  WriteInt32(s, static_cast<std::int32_t>(LineColor));
}

void TRecursoCuadroFlujo::ReadFromStream(MemoryStream& s) {
  ReadBasePart(s);
  ReadVisualPart(s);
  TargetSceneIndex = ReadInt32(s);
  FlowValue = ReadInt32(s);
}

void TRecursoCuadroFlujo::WriteExact(MemoryStream& s) const {
  WriteBasePart(s, Content.Data());
  WriteVisualPart(s);
  WriteInt32(s, TargetSceneIndex);
  WriteInt32(s, FlowValue);
}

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

std::string FormatKilobytes(double bytes, char decimalSeparator, char thousandSeparator) {
  if (decimalSeparator == 0 || thousandSeparator == 0) {
    const std::lconv* lc = std::localeconv();
    char d = (lc && lc->decimal_point && *lc->decimal_point) ? *lc->decimal_point : '.';
    char t = (lc && lc->thousands_sep && *lc->thousands_sep) ? *lc->thousands_sep : (d == ',' ? '.' : ',');
    if (decimalSeparator == 0) decimalSeparator = d;
    if (thousandSeparator == 0) thousandSeparator = t;
  }
  double kb = bytes / 1024.0;
  long long hundredths = std::llround(kb * 100.0);
  long long whole = hundredths / 100;
  int fraction = static_cast<int>(hundredths % 100);
  std::string digits = std::to_string(whole);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += thousandSeparator;
    grouped += digits[i];
  }
  char tail[8];
  std::snprintf(tail, sizeof tail, "%c%02dkb", decimalSeparator, fraction);
  return grouped + tail;
}

}  // namespace lectorio::document

// --- fields by name ---

namespace lectorio::document {

void TRecurso::VisitFields(FieldVisitor& v) {
  v.Int("Number", Number);
  v.Text("Identifier", Identifier);
  v.Text("Name", Name);
  v.Raw("ReservedA", ReservedA);
  v.Raw("ReservedB", ReservedB);
  if (ContentBytes().data() == Content.Data().data()) {
    v.Payload("Content", Content);
  } else {
    // An image whose picture holds the bytes: a visitor that sets the
    // content makes it the resource's Content again.
    Bytes bytes = ContentBytes();
    v.Payload("Content", bytes);
    if (bytes != ContentBytes()) {
      Content.Clear();
      Content.Write(bytes);
      Content.Rewind();
    }
  }
}

void TRecursoVisual::VisitFields(FieldVisitor& v) {
  TRecurso::VisitFields(v);
  VisitVisualPart(v);
}

void TRecursoVisual::VisitVisualPart(FieldVisitor& v) {
  v.Int("OriginalWidth", OriginalWidth);
  v.Int("OriginalHeight", OriginalHeight);
  v.Int("ReservedC", ReservedC);
  v.Int("ReservedD", ReservedD);
  v.Byte("ReservedFlag1", ReservedFlag1);
  v.Byte("ReservedFlag2", ReservedFlag2);
}

void TRecursoImagen::VisitFields(FieldVisitor& v) {
  TRecurso::VisitFields(v);
  v.Byte("PictureFormat", PictureFormat);
  v.Text("FileName", FileName);
  v.PictureField("Picture", Picture);
  VisitVisualPart(v);
}

void TRecursoPantalla::VisitFields(FieldVisitor& v) { TRecursoVisual::VisitFields(v); }

void TRecursoVisualMedia::VisitFields(FieldVisitor& v) {
  TRecursoVisual::VisitFields(v);
  VisitMediaPart(v, MediaFlag, FileName, MediaTime);
}

void TRecursoSonido::VisitFields(FieldVisitor& v) {
  TRecurso::VisitFields(v);
  VisitMediaPart(v, MediaFlag, FileName, MediaTime);
}

void TRecursoVisualTexto::VisitFields(FieldVisitor& v) {
  TRecursoVisual::VisitFields(v);
  v.Int("Opacity", Opacity);
  v.Colour("BackColor", BackColor);
  v.Text("Text", Text);
  v.Colour("BorderColor", BorderColor);
  v.Byte("BorderWidth", BorderWidth);
}

void TRecursoTextoSonido::VisitFields(FieldVisitor& v) {
  TRecursoVisualTexto::VisitFields(v);
  v.Text("SoundFileName", SoundFileName);
  v.Payload("Sound", Sound);
}

void TRecursoCuadroHint::VisitFields(FieldVisitor& v) {
  TRecursoVisual::VisitFields(v);
  v.Text("HintText", HintText);
  v.Colour("LineColor", LineColor);
}

void TRecursoCuadroFlujo::VisitFields(FieldVisitor& v) {
  TRecursoVisual::VisitFields(v);
  v.Int("TargetSceneIndex", TargetSceneIndex);
  v.Int("FlowValue", FlowValue);
}

}  // namespace lectorio::document

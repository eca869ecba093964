// Writes the seed corpus of every fuzz target, fuzz/corpus/<target>/<seed>,
// from the records the tests build: the filled record of every task kind
// (tests/interactivity/FilledRecords.h), the hand-written bitmaps of the
// screen tests, and small documents made with our own writers.
//
//   make-fuzz-seeds DIR     (fuzz/make-corpus.sh runs it)
#include <gif_lib.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "base/Picture.h"
#include "base/StreamPrimitives.h"
#include "base/ZipArchive.h"
#include "catalogue/CourseIndex.h"
#include "document/Lesson.h"
#include "interactivity/FilledRecords.h"
#include "interactivity/InteractivityKinds.h"
#include "screens/EPZonas.h"
#include "screens/ImageTextEdit.h"
#include "screens/InteractiveScreen.h"
#include "screens/ScreenContentCodecImpl.h"
#include "screens/ScreenFixtures.h"
#include "server/ClientServerMessage.h"

namespace lectorio::fuzz {
namespace {

namespace fs = std::filesystem;
using document::TEscena;
using document::TLeccion;

// Seeds larger than this are left out: the corpus stays a few kilobytes a
// target and the fuzzer grows its own larger inputs.
constexpr std::size_t kMaxSeedBytes = 8 * 1024;

// Set by main before the first Seed call; the target folders are made below it.
fs::path gRoot;
// Counts files written, so skipped seeds are not in the total main prints.
int gWritten = 0;

// A seed over the limit is reported and skipped without failing the run; one of exactly 8192 bytes
// is still written.
void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  if (bytes.size() > kMaxSeedBytes) {
    std::cerr << "skipped " << target << "/" << name << ": " << bytes.size() << " bytes\n";
    return;
  }
  // Folders appear on demand. A seed of the same name is replaced, but files left from earlier
  // runs under other names stay.
  fs::create_directories(gRoot / target);
  std::ofstream out(gRoot / target / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + (gRoot / target / name).string());
  ++gWritten;
}

// Puts the selector bytes in front that a target strips off before it hands the rest to a reader.
Bytes Prefixed(std::initializer_list<std::uint8_t> prefix, const Bytes& rest) {
  Bytes out(prefix);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// Copies the string's own length, so no terminating zero gets into the seed.
Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// --- pictures ---

RgbaImage Gradient(int w, int h) {
  RgbaImage image = RgbaImage::Filled(w, h, 0, 0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = image.PixelAt(x, y);
      // Dividing by w keeps the value below 255: with w = 8 the last column gives 7 * 255 / 8 =
      // 223.
      p[0] = static_cast<std::uint8_t>(x * 255 / w);
      p[1] = static_cast<std::uint8_t>(y * 255 / h);
      // Wraps in larger pictures: in the 13 x 7 one, x + y = 16 gives 256, which is stored as 0.
      p[2] = static_cast<std::uint8_t>((x + y) * 16);
    }
  return image;
}

Bytes SmallJpeg(int w = 8, int h = 8, int quality = 75) { return EncodeJpeg(Gradient(w, h), quality); }

// A GIF written by giflib: a palette of four colours, optionally interlaced,
// with a transparent colour.
Bytes SmallGif(int w, int h, bool interlaced, bool transparent) {
  Bytes out;
  int error = 0;
  // giflib hands back the pointer given as user data, here &out, and takes the returned count as
  // the bytes written; returning less than n would be a write error.
  GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* data, int n) {
    auto* target = static_cast<Bytes*>(g->UserData);
    target->insert(target->end(), data, data + n);
    return n;
  }, &error);
  if (!gif) throw std::runtime_error("giflib cannot open a writer");
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  // giflib accepts only palettes whose size is a power of two.
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // Must come before the screen descriptor, because that call writes the file's signature. The
  // transparent variant needs GIF89a, the version that has graphic control extensions.
  EGifSetGifVersion(gif, transparent);
  EGifPutScreenDesc(gif, w, h, 2, 0, map);
  if (transparent) {
    // Palette entry 2 is the transparent one. The extension has to precede the image descriptor it
    // applies to.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, 2};
    GifByteType ext[4];
    const std::size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
  }
  // No palette of its own, so the image uses the one of the screen descriptor.
  EGifPutImageDesc(gif, 0, 0, w, h, interlaced, nullptr);
  std::vector<GifPixelType> row(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y) {
    // The remainder keeps each pixel within the four palette entries and draws diagonal stripes.
    for (int x = 0; x < w; ++x) row[static_cast<std::size_t>(x)] = static_cast<GifPixelType>((x + y) % 4);
    EGifPutLine(gif, row.data(), w);
  }
  EGifCloseFile(gif, &error);
  // giflib keeps its own copy of the palette, so this one is still ours to free.
  GifFreeMapObject(map);
  return out;
}

void PictureSeeds() {
  Seed("picture-jpeg", "gradient-8x8", SmallJpeg());
  // Neither 13 nor 7 is a multiple of 8, so this JPEG has partly filled blocks at its right and
  // bottom edges.
  Seed("picture-jpeg", "gradient-13x7-q30", SmallJpeg(13, 7, 30));
  Seed("picture-gif", "plain-6x4", SmallGif(6, 4, false, false));
  Seed("picture-gif", "interlaced-transparent-9x9", SmallGif(9, 9, true, true));
  Seed("picture-bmp", "red-1x1", screens::test::Bmp1x1());
  Seed("picture-bmp", "blue-3x2", screens::test::Bmp3x2());
  Seed("picture-bmp", "gradient-5x3-24bit", EncodeBmp(Gradient(5, 3)));
}

// --- course index ---

void CourseIndexSeeds() {
  using catalogue::CourseIndexRecord;
  namespace K = catalogue::RecordKinds;
  // One content object serves all the seeds below; each step changes it in place and writes it
  // again.
  catalogue::CourseIndexContent c;
  c.Title = "Curso de prueba";
  c.SecondText = "Segundo";
  c.CourseId = "C1";
  c.CourseDate = 45000.5;
  c.LocalUsers = true;
  c.UsesServer = true;
  c.ServerTracking = true;
  c.BaseUrl = "http://127.0.0.1:8080/curso";
  c.Users = {{"ana", "clave"}, {"luis", ""}};
  auto record = [](std::uint8_t kind, std::string title, std::string file = {}) {
    CourseIndexRecord r;
    r.Kind = kind;
    r.Title = std::move(title);
    r.FileName = std::move(file);
    return r;
  };
  CourseIndexRecord lesson = record(K::LessonFirst, "Primera", "leccion01.dcl");
  lesson.LessonId = "L1";
  CourseIndexRecord material = record(K::Material, "Guia", "guia.pdf");
  CourseIndexRecord external = record(K::ExternalFirst, "Notas", "notas.txt");
  CourseIndexRecord questionnaire = record(K::Questionnaire, "Evaluacion");
  questionnaire.Text = "Pregunta 1\r\nPregunta 2";
  questionnaire.StoredNumber = 7;
  CourseIndexRecord chapter = record(K::Chapter, "Capitulo");
  chapter.ModuleId = "M1";
  // The same material stands here twice, and the lesson appears again inside the nested chapter,
  // so the tree holds repeated records and a repeated LessonId.
  chapter.Children = {lesson, material, material, external, questionnaire};
  CourseIndexRecord inner = record(K::Chapter, "Dentro");
  inner.ModuleId = "M2";
  inner.Children = {lesson};
  chapter.Children.push_back(inner);
  // The tree is copied at each level: inner had to be complete before it went into chapter, and
  // chapter before this line.
  c.Records = {chapter};
  c.CatalogPicture = SmallJpeg(4, 4);
  // Only VersionText differs between these five seeds.
  for (const char* version : {"14", "13", "12", "11", "10"}) {
    c.VersionText = version;
    Seed("course-index", std::string("version-") + version, catalogue::WriteCourseIndexMember(c));
  }
  c.LoginPicture = Bytes{};
  // Title, users and catalogue picture stay from above, and VersionText is still "10", the loop's
  // last value.
  c.Records.clear();
  Seed("course-index", "no-records", catalogue::WriteCourseIndexMember(c));
}

// --- lesson documents ---

// A lesson with one scene per task kind, a placement per resource kind,
// glossary entries, images of each format and a logo.
void FillLesson(TLeccion& lesson) {
  lesson.Title = "Leccion";
  lesson.ScreenMode = 1;
  lesson.Logo = Picture::FromFileBytes(SmallJpeg(4, 4));
  lesson.Glossary.AddEntry(1, "Archivo", "Un <b>archivo</b>.");
  lesson.Glossary.AddEntry(2, "Carpeta", "");
  // Nothing adds images first, so a new lesson's table must already have its first two slots.
  lesson.Images.ItemAt(0)->Number = 3;
  lesson.Images.ItemAt(0)->Picture = Picture::FromFileBytes(screens::test::Bmp1x1());
  lesson.Images.ItemAt(1)->Number = 4;
  lesson.Images.ItemAt(1)->Picture = Picture::FromFileBytes(SmallGif(3, 3, false, false));
  // Runs on over all scenes, so that each filled placement gets a resource number of its own.
  int number = 1;
  for (const auto& kind : interactivity::AllKinds()) {
    TEscena& scene = lesson.AddScene();
    scene.Name = kind.name;
    scene.Interactivity = kind.filled();
    scene.InteractivityLayer = 1;
    // The new scene is already counted here: the first one gets -1 as previous and 1 as next. The
    // last one's NextIndex equals the scene count, one past the last valid index.
    scene.PreviousIndex = lesson.SceneCount() - 2;
    scene.NextIndex = lesson.SceneCount();
    auto& p = scene.AddPlacement();
    p.Left = 10, p.Top = 20, p.Width = 100, p.Height = 50;
    // Cycles through the types 1 to 9: number 1 gives type 2, 8 gives 9 and 9 gives 1. The
    // increment waits until ResourceNumber, so type, id and number come from the same value.
    p.ResourceType = static_cast<std::uint8_t>(number % 9 + 1);
    p.ResourceId = "R" + std::to_string(number);
    p.ResourceNumber = number++;
    scene.AddPlacement();  // without a resource
  }
}

// One filled lesson is the source of all these seeds but the empty index; its scenes, glossary and
// images are also written on their own.
void LessonSeeds() {
  TLeccion lesson;
  FillLesson(lesson);
  // The same lesson stored in five versions, so the seeds differ in layout and not in content.
  for (int version : {33, 31, 24, 20, 15}) {
    MemoryStream index;
    lesson.WriteIndex(index, version);
    Seed("lesson-index", "version-" + std::to_string(version), index.Data());
  }
  TLeccion empty;
  MemoryStream index;
  empty.WriteIndex(index, 33);
  Seed("lesson-index", "empty", index.Data());

  for (const auto& scene : lesson.Scenes()) {
    // Each scene is stored in two versions, and the byte in front names the one it was written in.
    for (int version : {33, 22}) {
      MemoryStream s;
      scene->WriteToStream(s, version);
      Seed("scene", std::string(scene->Name) + "-" + std::to_string(version),
           Prefixed({static_cast<std::uint8_t>(version)}, s.Data()));
    }
  }

  for (const auto& kind : interactivity::AllKinds()) {
    auto record = kind.filled();
    MemoryStream s;
    record->WriteToStream(s);
    // InteractivityFuzz takes the first byte as the type code that picks the class and the second
    // as the version given to the reader.
    Seed("interactivity", kind.name, Prefixed({record->TypeCode(), 33}, s.Data()));
  }

  MemoryStream glossary, images;
  lesson.Glossary.WriteToStream(glossary);
  lesson.Images.WriteToStream(images);
  // GlossaryImagesFuzz picks the table by the first byte: even for the glossary, odd for the
  // images.
  Seed("glossary-images", "glossary", Prefixed({0}, glossary.Data()));
  Seed("glossary-images", "images", Prefixed({1}, images.Data()));
}

// --- screens ---

screens::ScreenDocument SmallScreen() {
  screens::ScreenDocument screen;
  screen.Width = 40;
  screen.Height = 30;
  screen.BackGround = Picture::FromFileBytes(screens::test::Bmp3x2());
  auto zone = std::make_unique<screens::TEPZona>();
  zone->Left = 1, zone->Top = 2, zone->Width = 10, zone->Height = 8;
  zone->Option = "Aceptar";
  zone->Hint = "Pulse";
  zone->NormalPicture = Picture::FromFileBytes(screens::test::Bmp1x1());
  // The document owns its zones through unique_ptr, so zone is empty after the move and has to be
  // filled before it.
  screen.Zones.push_back(std::move(zone));
  auto menu = std::make_unique<screens::TEPZonaMenu>();
  menu->Left = 12, menu->Width = 20, menu->Height = 6;
  menu->Option = "Archivo";
  screens::TZorDrawingPopupItem item;
  item.Height = 5;
  item.Option = "Abrir";
  item.SubPopup = std::make_unique<screens::TZorDrawingPopup>();
  item.SubPopup->Items.emplace_back();
  item.SubPopup->Items.back().Option = "Reciente";
  screens::TZorDrawingPopupItem separator;
  separator.IsSeparator = true;
  // The items are copied into the menu, so item must be complete with its submenu by now; later
  // changes to it would not reach the screen.
  menu->Popup.Items = {item, separator};
  screen.Zones.push_back(std::move(menu));
  screens::TAditionalCursor cursor;
  cursor.CursorName = "mano.cur";
  cursor.CursorData = {0, 0, 2, 0, 0, 0};
  screen.AditionalCursors.push_back(cursor);
  return screen;
}

screens::ImageTextEditDocument SmallImageTextEdit() {
  screens::ImageTextEditDocument edit;
  edit.Width = 30;
  edit.Height = 12;
  edit.Text = "ab";
  edit.Background = Picture::FromFileBytes(screens::test::Bmp3x2());
  // One letter for each character of Text. The first has a width and a picture, the second just a
  // position, so both a letter with a picture and one without are stored.
  edit.Letters.resize(2);
  edit.Letters[0].Width = 4;
  edit.Letters[0].LetterPicture = Picture::FromFileBytes(screens::test::Bmp1x1());
  edit.Letters[1].Left = 5;
  edit.CaseSensitive = true;
  return edit;
}

void ScreenSeeds() {
  const screens::ScreenDocument screen = SmallScreen();
  Seed("screen", "zones-and-menu", screen.ToBytes(false));
  Seed("screen", "empty", screens::ScreenDocument().ToBytes(false));
  const screens::ImageTextEditDocument edit = SmallImageTextEdit();
  // The same document in two stored versions, 14 and 13.
  Seed("image-text-edit", "two-letters-14", edit.ToBytes(false, 14));
  Seed("image-text-edit", "two-letters-13", edit.ToBytes(false, 13));
}

// --- resources: one of each type, with small contents ---

void ResourceSeeds() {
  // NewResourceOfType has to know all the codes from 1 to 9, since its result is used without a
  // null check.
  for (std::uint8_t type = 1; type <= 9; ++type) {
    std::unique_ptr<document::TRecurso> r = document::NewResourceOfType(type);
    r->Name = r->ClassName();
    // Chosen by class rather than by code, so any type derived from TRecursoImagen gets a picture.
    if (auto* image = dynamic_cast<document::TRecursoImagen*>(r.get())) {
      image->Picture = Picture::FromFileBytes(screens::test::Bmp1x1());
      // Derived from the picture just set, which keeps the stored format byte in step with the
      // data; it must follow that assignment.
      image->PictureFormat = document::TRecursoImagen::FormatByteOf(image->Picture);
      image->FileName = "punto.bmp";
    } else if (type == document::ResourceTypes::Pantalla) {
      // A screen resource carries a whole screen document as its content, so this seed reaches the
      // nested format as well.
      r->Content.Write(SmallScreen().ToBytes(false));
    } else {
      r->Content.WriteText("contenido");
    }
    // Writing leaves the position at the end of the content; it goes back to the start before the
    // resource is stored.
    r->Content.Rewind();
    MemoryStream s;
    r->WriteExact(s);
    Seed("resource", r->ClassName(), Prefixed({type, 33}, s.Data()));
  }
}

// --- archives ---

void ZipSeeds() {
  // ZipWriter works on a path, so each archive passes through a temporary file; the process id
  // keeps runs at the same time apart.
  const fs::path temp = fs::temp_directory_path() / ("lectorio-seeds-" + std::to_string(::getpid()) + ".zip");
  auto write = [&](const std::string& name, const std::string& password,
                   std::vector<std::pair<std::string, Bytes>> members) {
    ZipWriter writer(temp.string(), password);
    for (auto& [member, bytes] : members) writer.Add(member, bytes);
    // The archive has to be finished before it is read back below.
    writer.Commit();
    std::ifstream in(temp, std::ios::binary);
    Seed("zip", name, Bytes(std::istreambuf_iterator<char>(in), {}));
    // The three archives share this path, so each one starts without the file of the one before.
    fs::remove(temp);
  };
  MemoryStream index;
  TLeccion().WriteIndex(index, 33);
  // The run of 300 equal characters compresses well, so packed and unpacked sizes of that member
  // differ widely.
  write("lesson-with-password", "fuzz-seed",
        {{document::kLessonIndexMember, index.Data()}, {"00000001.LRES", TextBytes(std::string(300, 'a'))}});
  write("no-password", "", {{"Index", TextBytes("VORN_Cource_14")}});
  write("empty", "", {});
}

// --- server messages ---

void MessageSeeds() {
  TClientServerMessage m;
  m.Code = 0;
  m.SetString("ERROR_MSG", "Linea 1\r\nLinea 2");
  m.SetInteger("RESULT", 1);
  m.SetBoolean("OK", true);
  m.SetValue("NOTA", "F7.5");
  m.SetValue("FECHA", "D20260102");
  m.SetValue("MOMENTO", "T20260102101112123");
  m.Stream(0).WriteText("blob");
  // A reference into the message: the rows added below become part of m, and the same table is
  // written alone for the dataset seeds.
  MemTable& t = m.DataSet(0);
  t.AddField("Nombre", FieldType::String, 20);
  t.AddField("Nota", FieldType::Float);
  t.AddField("Fecha", FieldType::DateTime);
  t.AddField("Hecho", FieldType::Boolean);
  // Called once the fields are declared and before the first row is appended.
  t.CreateTable();
  t.Append();
  // Fields are addressed by the order of their AddField calls, from 0. This row leaves field 2,
  // "Fecha", unset, and the next row sets none at all.
  t.SetString(0, "Ana");
  t.SetFloat(1, 9.5);
  t.SetBoolean(3, true);
  t.Post();
  t.Append();
  t.Post();
  for (bool compress : {false, true}) {
    MemoryStream s;
    m.SaveToStream(s, compress);
    Seed("message", compress ? "compressed" : "plain", s.Data());
  }
  for (std::uint8_t options : {std::uint8_t(dtsFromFirst), std::uint8_t(dtsNoStructure | dtsFromFirst)}) {
    MemoryStream s;
    TDtsStreamConverter().WriteDataSet(&t, s, options);
    const bool bare = (options & dtsNoStructure) != 0;
    // DatasetFuzz reads the first byte as its choice of table: 1 gives it fields beforehand, for a
    // block without structure, and 0 leaves it empty for a block that brings its own.
    Seed("dataset", bare ? "no-structure" : "with-structure", Prefixed({std::uint8_t(bare ? 1 : 0)}, s.Data()));
  }
}

// --- texts ---

void TextSeeds() {
  // The third entry is adjacent literals joined into one string; a comma between them would make
  // two seeds. The last entry ends in bytes that are not valid UTF-8.
  const char* markups[] = {
      "<b>Negrita</b> <i>cursiva</i> <u>sub</u> texto normal<br>otra linea",
      "<font face=\"Arial\" size=12 color=#FF0000>rojo</font><p align=center>centro</p><hr>",
      ("<table border=1 width=50%><tr><td>a</td><td width=30>b</td></tr><tr><td colspan=2>"
       "<table><tr><td>dentro</td></tr></table></td></tr></table>"),
      "<ul><li>uno<li>dos</ul><ol><li>tres<li>cuatro</ol><blockquote>cita</blockquote>",
      "<a href=\"http://x/\">enlace</a> <img src=\"a.bmp\" width=10> <img src=\"res:LOGO\">",
      "<body bgcolor=#F0F0F0><input type=button value=\"Aceptar\"> <input type=checkbox checked></body>",
      "<dyn name=\"HORA\"> &amp; &lt;b&gt; &nbsp; \xe1\xe9\xed",
  };
  // Seeds are named by position, markup-1 to markup-7, so an entry put in the middle renames those
  // after it.
  int n = 0;
  for (const char* markup : markups)
    Seed("minihtml", "markup-" + std::to_string(++n), Prefixed({0x90, 0x01}, TextBytes(markup)));

  Seed("proxy-settings", "text-values", TextBytes(
      "[Proxy]\n; comment\nProxyServer=\"proxy.example:3128\"\nProxyEnable=dword:00000001\n"
      "ProxyUser=\"ana\"\nProxyBasicAuth=dword:00000000\n"));
  // Unlike the seed above, this one has CRLF line ends, other letter case in the names and hex
  // values in place of dword ones.
  Seed("proxy-settings", "binary-values", TextBytes(
      "proxyserver=http=p:80;https=q:81\r\nPROXYENABLE=hex:01,00,00,00\r\nProxyBasicAuth=hex(b):00\r\n"));
  Seed("proxy-settings", "url", TextBytes("http://user:pw@host.example:8080/path"));
}

// --- cursor files ---

void PutU16(Bytes& b, unsigned v) {
  // Low byte first, as cursor files store numbers: 0x0102 becomes 02 01.
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(Bytes& b, std::uint32_t v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}
void PutText(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }

// A .cur file with one 4 x 4 image of the given depth (palette for <= 8).
Bytes StaticCursor(int bits) {
  const int w = 4, h = 4;
  Bytes image;
  // The 40-byte bitmap header starts here: three 32-bit fields, two 16-bit ones and the six zeros
  // below make 12 + 4 + 24 = 40.
  PutU32(image, 40);
  PutU32(image, w);
  // A cursor's header gives twice the height, 8 for this image, because the colour rows and the
  // mask rows are counted together.
  PutU32(image, 2 * h);
  PutU16(image, 1);
  PutU16(image, static_cast<unsigned>(bits));
  for (int i = 0; i < 6; ++i) PutU32(image, 0);
  // With the header's colour count left at zero, a reader expects a full palette, 2 to the power
  // of bits entries: 16 for 4 bits, 256 for 8.
  if (bits <= 8)
    for (unsigned i = 0; i < (1u << bits); ++i) PutU32(image, i * 0x112233u & 0xFFFFFF);
  // Rows are padded to whole 32-bit words: 4 pixels of 24 bits are 96 bits, so 12 bytes, while 4
  // pixels of 1 bit still take 4.
  const int stride = ((w * bits + 31) / 32) * 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < stride; ++x) image.push_back(static_cast<std::uint8_t>(x * 37 + y * 11));
  for (int y = 0; y < h; ++y) PutU32(image, y % 2 ? 0xF0000000u : 0);  // AND mask rows
  Bytes file;
  // The file header: a reserved zero, type 2 for a cursor (1 would be an icon), and one image.
  PutU16(file, 0);
  PutU16(file, 2);
  PutU16(file, 1);
  file.push_back(w);
  file.push_back(h);
  file.push_back(0);
  file.push_back(0);
  // In a cursor's directory entry these two fields are the hotspot, here x = 1, y = 2.
  PutU16(file, 1);
  PutU16(file, 2);
  PutU32(file, static_cast<std::uint32_t>(image.size()));
  // Offset of the image data: 6 bytes of file header plus one 16-byte directory entry.
  PutU32(file, 22);
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

// Writes one RIFF chunk. The length counts the data without the padding: 5 bytes are announced as
// 5 but followed by a zero, so the next chunk starts at an even offset.
void Chunk(Bytes& b, const char* id, const Bytes& data) {
  PutText(b, id);
  PutU32(b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() % 2) b.push_back(0);
}

Bytes AnimatedCursor() {
  Bytes anih;
  // The nine fields of the animation header, 36 bytes as the first one says: 2 frames, 3 steps, a
  // default rate of 10 and flags 3, meaning that frames are icon data and a sequence is present.
  for (std::uint32_t v : {36u, 2u, 3u, 0u, 0u, 0u, 0u, 10u, 3u}) PutU32(anih, v);
  Bytes rate, seq;
  // One delay for each of the 3 steps, in sixtieths of a second, the last being zero.
  for (std::uint32_t v : {5u, 10u, 0u}) PutU32(rate, v);
  // One frame index per step. The first frame is shown again in the third step, and the values
  // must stay below the frame count of 2.
  for (std::uint32_t v : {0u, 1u, 0u}) PutU32(seq, v);
  Bytes frames;
  // A list's type stands bare before its chunks, with no length of its own; "ACON" does the same
  // in the RIFF chunk.
  PutText(frames, "fram");
  Chunk(frames, "icon", StaticCursor(32));
  Chunk(frames, "icon", StaticCursor(4));
  Bytes form;
  PutText(form, "ACON");
  Chunk(form, "anih", anih);
  Chunk(form, "rate", rate);
  Chunk(form, "seq ", seq);
  Chunk(form, "LIST", frames);
  Bytes file;
  // The nesting is built from the inside out, because Chunk takes the length from finished data.
  Chunk(file, "RIFF", form);
  return file;
}

void CursorSeeds() {
  for (int bits : {1, 4, 8, 24, 32}) Seed("cursor-file", "static-" + std::to_string(bits) + "bit", StaticCursor(bits));
  Seed("cursor-file", "animated", AnimatedCursor());
}

}  // namespace
}  // namespace lectorio::fuzz

int main(int argc, char** argv) {
  using namespace lectorio::fuzz;
  if (argc != 2) {
    std::cerr << "usage: make-fuzz-seeds DIR\n";
    return 2;
  }
  // Must be set before the first seed, since Seed builds its paths from it.
  gRoot = argv[1];
  // The same two installs the targets do through InstallRecordFactories, done before a record is
  // built.
  lectorio::interactivity::InstallInteractivityKinds();
  lectorio::screens::InstallScreenContentCodec();
  // The first exception ends the run with 1; seeds written up to then stay on disk.
  try {
    PictureSeeds();
    CourseIndexSeeds();
    LessonSeeds();
    ScreenSeeds();
    ResourceSeeds();
    ZipSeeds();
    MessageSeeds();
    TextSeeds();
    CursorSeeds();
  } catch (const std::exception& e) {
    std::cerr << "make-fuzz-seeds: " << e.what() << "\n";
    return 1;
  }
  std::cout << gWritten << " seeds written to " << gRoot.string() << "\n";
  return 0;
}

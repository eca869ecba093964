#include "document/Glossary.h"

#include "base/StreamPrimitives.h"
#include "document/Resources.h"

namespace lectorio::document {

TLessonGlossaryItem& TLessonGlossary::AddEntry(std::int32_t number, std::string term, std::string definition) {
  auto item = std::make_unique<TLessonGlossaryItem>();
  item->Number = number;
  item->Term = std::move(term);
  item->Definition = std::move(definition);
  entries_.push_back(std::move(item));
  return *entries_.back();
}

int TLessonGlossary::IndexOfEntry(const TLessonGlossaryItem* entry) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].get() == entry) return static_cast<int>(i);
  return -1;
}

TLessonGlossaryItem* TLessonGlossary::FindByNumber(std::int32_t number) const {
  for (const auto& e : entries_)
    if (e->Number == number) return e.get();
  return nullptr;
}

void TLessonGlossary::ReadFromStream(MemoryStream& s) {
  ClearEntries();
  std::int32_t count = ReadInt32(s);
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t number = ReadInt32(s);
    std::string term = ReadString(s);
    std::string definition = ReadString(s);
    AddEntry(number, std::move(term), std::move(definition));
  }
}

void TLessonGlossary::WriteToStream(MemoryStream& s) const {
  WriteInt32(s, EntryCount());
  for (const auto& e : entries_) {
    WriteInt32(s, e->Number);
    WriteString(s, e->Term);
    WriteString(s, e->Definition);
  }
}

TLessonImagesItem* TLessonImages::ItemAt(int index) {
  if (index < 0) return nullptr;
  while (static_cast<int>(entries_.size()) <= index) entries_.push_back(std::make_unique<TLessonImagesItem>());
  return entries_[static_cast<std::size_t>(index)].get();
}

TLessonImagesItem* TLessonImages::FindByNumber(std::int32_t number) const {
  for (const auto& e : entries_)
    if (e->Number == number) return e.get();
  return nullptr;
}

void TLessonImages::ReadFromStream(MemoryStream& s) {
  ClearEntries();
  std::int32_t count = ReadInt32(s);
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t number = ReadInt32(s);
    std::uint8_t kind = ReadUInt8(s);
    std::int32_t size = ReadInt32(s);
    Bytes file = size > 0 ? ReadBytes(s, static_cast<std::size_t>(size), "image table picture") : Bytes();
    TLessonImagesItem* item = ItemAt(static_cast<int>(i));
    item->Number = number;
    item->Kind = kind;
    PictureFormat format = kind == 0 ? PictureFormat::Bmp : kind == 1 ? PictureFormat::Jpeg
                         : kind == 2 ? PictureFormat::Gif : PictureFormat::None;
    if (format != PictureFormat::None && !file.empty()) item->Picture = LoadPictureOfKind(format, std::move(file));
  }
}

void TLessonImages::WriteToStream(MemoryStream& s) const {
  WriteInt32(s, ImageCount());
  for (const auto& e : entries_) {
    WriteInt32(s, e->Number);
    std::uint8_t kind = e->Kind;
    switch (e->Picture.Format()) {
      case PictureFormat::Bmp: kind = 0; break;
      case PictureFormat::Jpeg: kind = 1; break;
      case PictureFormat::Gif: kind = 2; break;
      default: break;
    }
    WriteUInt8(s, kind);
    WriteInt32(s, static_cast<std::int32_t>(e->Picture.FileBytes().size()));
    s.Write(e->Picture.FileBytes());
  }
}

}  // namespace lectorio::document

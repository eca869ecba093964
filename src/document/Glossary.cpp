#include "document/Glossary.h"

#include <stdexcept>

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

void TLessonGlossaryItem::Fields(RecordVisitor& v) {
  v.Int32("Number", Number);
  v.String("Term", Term);
  v.String("Definition", Definition);
}

namespace {

class GlossaryList final : public RecordList {
 public:
  explicit GlossaryList(TLessonGlossary& glossary) : glossary_(glossary) {}
  std::size_t Count() const override { return static_cast<std::size_t>(glossary_.EntryCount()); }
  std::string ClassOf(std::size_t index) const override {
    Check(index);
    return {};
  }
  void VisitItemFields(std::size_t index, RecordVisitor& visitor) override {
    Check(index);
    glossary_.EntryAt(static_cast<int>(index)).Fields(visitor);
  }
  void Clear() override { glossary_.ClearEntries(); }
  bool Append(const std::string& className) override {
    if (!className.empty()) return false;
    glossary_.AddEntry(-1, {}, {});
    return true;
  }
  bool AppendStored(std::uint8_t) override { return Append({}); }

 private:
  void Check(std::size_t index) const {
    if (index >= Count()) throw std::out_of_range("Glossary: no item " + std::to_string(index));
  }
  TLessonGlossary& glossary_;
};

}  // namespace

void TLessonGlossary::Fields(RecordVisitor& v) {
  GlossaryList entries(*this);
  v.List("Glossary", entries, {});
}

void TLessonGlossary::ReadFromStream(MemoryStream& s) {
  ClearEntries();
  ReadFields(*this, s, kNewestLessonVersion);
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

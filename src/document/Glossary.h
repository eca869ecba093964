#pragma once
// The two numbered tables a lesson's formatted texts refer to: glossary
// entries and inline pictures.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/MemoryStream.h"
#include "base/Picture.h"
#include "document/RecordFields.h"

namespace lectorio::document {

class TLessonGlossaryItem {
 public:
  std::int32_t Number = -1;
  std::string Term;
  std::string Definition;  // mini-HTML markup

  // 32-bit Number, Term, Definition.
  void Fields(RecordVisitor& visitor);
  void VisitFields(FieldVisitor& visitor) { VisitFieldsOf(*this, visitor); }
};

class TLessonGlossary {
 public:
  TLessonGlossaryItem& AddEntry(std::int32_t number, std::string term, std::string definition);
  void ClearEntries() { entries_.clear(); }
  int EntryCount() const { return static_cast<int>(entries_.size()); }
  // The caller keeps the index within 0..count-1.
  TLessonGlossaryItem& EntryAt(int index) const { return *entries_.at(static_cast<std::size_t>(index)); }
  int IndexOfEntry(const TLessonGlossaryItem* entry) const;
  // The first entry in list order with that number, or null.
  TLessonGlossaryItem* FindByNumber(std::int32_t number) const;
  // The entries as a nested list of records.
  std::unique_ptr<RecordList> EntryList();
  // A 32-bit count, then the entries.
  void Fields(RecordVisitor& visitor);
  // Clears, then reads.
  void ReadFromStream(MemoryStream& stream);
  void WriteToStream(MemoryStream& stream) const { WriteFields(*this, stream); }

 private:
  std::vector<std::unique_ptr<TLessonGlossaryItem>> entries_;
};

class TLessonImagesItem {
 public:
  std::int32_t Number = -1;
  lectorio::Picture Picture;
  // The stored kind byte (0 bitmap, 1 JPEG, 2 GIF; another value leaves the
  // picture empty), kept so that the table writes back as it was read.
  std::uint8_t Kind = 0;

  // 32-bit Number, the kind byte, a 32-bit size N and N bytes of the picture
  // file. The tool's JSON shows Number and Picture.
  void Fields(RecordVisitor& visitor);
  void VisitFields(FieldVisitor& visitor) { VisitFieldsOf(*this, visitor); }
};

class TLessonImages {
 public:
  void ClearEntries() { entries_.clear(); }
  int ImageCount() const { return static_cast<int>(entries_.size()); }
  // Within the list: that entry. At or past the end: appends empty entries
  // until the index exists and returns it. Negative: null.
  TLessonImagesItem* ItemAt(int index);
  TLessonImagesItem* FindByNumber(std::int32_t number) const;
  // The entries as a nested list of records.
  std::unique_ptr<RecordList> EntryList();
  // A 32-bit count, then the entries.
  void Fields(RecordVisitor& visitor);
  // Clears, then reads.
  void ReadFromStream(MemoryStream& stream);
  void WriteToStream(MemoryStream& stream) const { WriteFields(*this, stream); }

 private:
  std::vector<std::unique_ptr<TLessonImagesItem>> entries_;
};

}  // namespace lectorio::document

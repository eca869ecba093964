/*
 * Keeps a lesson's glossary entries and inline pictures in two tables that own their items through
 * unique_ptr, so an item's address survives growth of the vector. Each table wraps itself in a
 * small list adapter and hands that to a visitor, which reaches count, items, clearing and
 * appending through it. Both stream reads empty the table first, which ends every pointer taken
 * from it earlier.
 */
#include "document/Glossary.h"

#include <stdexcept>


namespace lectorio::document {

// Numbers aren't checked for duplicates: a second entry with the same number is stored, but
// FindByNumber keeps returning the first.
TLessonGlossaryItem& TLessonGlossary::AddEntry(std::int32_t number, std::string term, std::string definition) {
  auto item = std::make_unique<TLessonGlossaryItem>();
  item->Number = number;
  item->Term = std::move(term);
  item->Definition = std::move(definition);
  entries_.push_back(std::move(item));
  return *entries_.back();
}

// Compares addresses, not contents, so an equal copy of an entry gives -1, as does null.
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
    // The new entry is a blank with Number -1, to be filled by a later visit to its fields.
    glossary_.AddEntry(-1, {}, {});
    return true;
  }
  // The stored byte is ignored because the table has one kind of record; the empty class name
  // makes Append succeed.
  bool AppendStored(std::uint8_t) override { return Append({}); }

 private:
  void Check(std::size_t index) const {
    if (index >= Count()) throw std::out_of_range("Glossary: no item " + std::to_string(index));
  }
  TLessonGlossary& glossary_;
};

}  // namespace

// The adapter refers to this glossary and must not outlive it.
std::unique_ptr<RecordList> TLessonGlossary::EntryList() { return std::make_unique<GlossaryList>(*this); }

void TLessonGlossary::Fields(RecordVisitor& v) {
  GlossaryList entries(*this);
  v.List("Glossary", entries, {});
}

void TLessonGlossary::ReadFromStream(MemoryStream& s) {
  ClearEntries();
  ReadFields(*this, s, kNewestLessonVersion);
}

// With 2 entries, index 4 appends three blanks (2, 3 and 4) and returns the last, so asking for an
// item can change the count.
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

void TLessonImagesItem::Fields(RecordVisitor& v) {
  v.Int32("Number", Number);
  v.KindedPicture("Picture", Picture, Kind, "image table picture");
}

namespace {

class ImageList final : public RecordList {
 public:
  explicit ImageList(TLessonImages& images) : images_(images) {}
  std::size_t Count() const override { return static_cast<std::size_t>(images_.ImageCount()); }
  std::string ClassOf(std::size_t index) const override {
    Check(index);
    return {};
  }
  void VisitItemFields(std::size_t index, RecordVisitor& visitor) override {
    // Needed before ItemAt, which would otherwise grow the table for an index past the end instead
    // of failing.
    Check(index);
    images_.ItemAt(static_cast<int>(index))->Fields(visitor);
  }
  void Clear() override { images_.ClearEntries(); }
  bool Append(const std::string& className) override {
    if (!className.empty()) return false;
    // The count is one past the last index, so ItemAt appends exactly one blank.
    images_.ItemAt(images_.ImageCount());
    return true;
  }
  bool AppendStored(std::uint8_t) override { return Append({}); }

 private:
  void Check(std::size_t index) const {
    if (index >= Count()) throw std::out_of_range("Images: no item " + std::to_string(index));
  }
  TLessonImages& images_;
};

}  // namespace

std::unique_ptr<RecordList> TLessonImages::EntryList() { return std::make_unique<ImageList>(*this); }

void TLessonImages::Fields(RecordVisitor& v) {
  ImageList entries(*this);
  v.List("Images", entries, {});
}

void TLessonImages::ReadFromStream(MemoryStream& s) {
  ClearEntries();
  ReadFields(*this, s, kNewestLessonVersion);
}

}  // namespace lectorio::document

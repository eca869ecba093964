// The task kinds described field by field: what a visitor sees is every
// stored field, by name and in record order, and setting those values into a
// new object gives back the same record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "base/Picture.h"
#include "document/FieldVisitor.h"
#include "interactivity/FieldLists.h"
#include "interactivity/FilledRecords.h"
#include "interactivity/InteractivityKinds.h"
#include "interactivity/RecordTestSupport.h"

namespace lectorio::interactivity {
namespace {

using document::FieldList;
using document::FieldVisitor;
using document::TFuente;

// --- a generic tree of visited values ---

enum class FieldKind { Int, Byte, Bool, Real, Text, TextList, Colour, Rect, Payload, Raw, Font, Picture, List };

// The names serve the failure messages and also Signature, so their spelling must match the
// expected tables further down. The switch has no default, which lets a compiler warn when a new
// kind is left out.
const char* KindName(FieldKind k) {
  switch (k) {
    case FieldKind::Int: return "Int";
    case FieldKind::Byte: return "Byte";
    case FieldKind::Bool: return "Bool";
    case FieldKind::Real: return "Real";
    case FieldKind::Text: return "Text";
    case FieldKind::TextList: return "TextList";
    case FieldKind::Colour: return "Colour";
    case FieldKind::Rect: return "Rect";
    case FieldKind::Payload: return "Payload";
    case FieldKind::Raw: return "Raw";
    case FieldKind::Font: return "Font";
    case FieldKind::Picture: return "Picture";
    case FieldKind::List: return "List";
  }
  return "?";
}

// The types are recursive: a Record holds Fields, a Field holds Items, and an Item holds a Record.
// A vector may be declared with an incomplete element type, so this declaration is enough to break
// the circle.
struct Field;

// The fields of one object, in the order they were visited.
struct Record {
  // Vectors compare position by position, so two records with the same fields in another order are
  // not equal.
  std::vector<Field> fields;
  bool operator==(const Record&) const;
};

// One item of a nested list.
struct Item {
  // This is the name the list's ClassOf gave. SettingVisitor hands it back to Append to make an
  // item of the same class.
  std::string className;
  Record record;
  bool operator==(const Item&) const = default;
};

using Value = std::variant<std::monostate, std::int32_t, std::uint8_t, bool, double, std::string,
                           std::vector<std::string>, TColor, TRect, Bytes, TFuente, Picture>;

// The kind is stored beside the value because the variant alone is not enough: Payload and Raw
// both hold Bytes. For a list, value stays std::monostate and only items is used.
struct Field {
  std::string name;
  FieldKind kind;
  Value value;              // everything but lists
  std::vector<Item> items;  // lists
  bool operator==(const Field&) const = default;
};

// Defined here, not in the struct, because comparing the vectors needs Field to be complete.
bool Record::operator==(const Record& other) const { return fields == other.fields; }

void Describe(std::ostream& os, const Record& record, int depth);

// The text is meant for failure messages only. Whether two values are equal is decided by their
// own operator==, so two fonts or pictures may print alike and still differ.
void DescribeValue(std::ostream& os, const Value& value) {
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          os << "-";
        } else if constexpr (std::is_same_v<V, std::uint8_t>) {
          // Without the cast a byte would be streamed as a character, so 65 would print as A.
          os << int(v);
        } else if constexpr (std::is_same_v<V, std::string>) {
          os << '"' << v << '"';
        } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
          os << "[";
          for (const auto& s : v) os << '"' << s << "\" ";
          os << "]";
        } else if constexpr (std::is_same_v<V, TRect>) {
          os << "(" << v.Left << "," << v.Top << "," << v.Right << "," << v.Bottom << ")";
        } else if constexpr (std::is_same_v<V, Bytes>) {
          os << test::ToHex(v);
        } else if constexpr (std::is_same_v<V, TFuente>) {
          os << "font " << v.Font.Name << " " << v.Font.Size;
        } else if constexpr (std::is_same_v<V, Picture>) {
          os << (v.Empty() ? "no picture" : "picture");
        } else {
          // The 32-bit integers, booleans, doubles and colours end up here and use the stream's
          // own output.
          os << v;
        }
      },
      value);
}

// Each level of nesting adds two steps of depth, one for the item's class line and one for its
// fields. From depth 1, a field is indented by 2 spaces, an item by 4 and the item's fields by 6.
void Describe(std::ostream& os, const Record& record, int depth) {
  for (const auto& f : record.fields) {
    os << std::string(depth * 2, ' ') << KindName(f.kind) << " " << f.name << " = ";
    if (f.kind == FieldKind::List) {
      os << f.items.size() << " items\n";
      for (const auto& item : f.items) {
        os << std::string(depth * 2 + 2, ' ') << item.className << "\n";
        Describe(os, item.record, depth + 2);
      }
    } else {
      DescribeValue(os, f.value);
      os << "\n";
    }
  }
}

// GoogleTest finds this function by its name and argument type and uses it whenever it prints a
// Record, both in EXPECT_EQ failures and in PrintToString. The leading newline puts the tree on
// lines of its own.
void PrintTo(const Record& record, std::ostream* os) {
  *os << "\n";
  Describe(*os, record, 1);
}

// Stores every visited value, lists with the class of each item.
class CapturingVisitor final : public FieldVisitor {
 public:
  // Keeps a reference and fills the caller's record as the visit goes on, so that record must
  // outlive the visitor.
  explicit CapturingVisitor(Record& out) : out_(out) {}

  void Int(const char* name, std::int32_t& v) override { Add(name, FieldKind::Int, v); }
  void Byte(const char* name, std::uint8_t& v) override { Add(name, FieldKind::Byte, v); }
  void Bool(const char* name, bool& v) override { Add(name, FieldKind::Bool, v); }
  void Real(const char* name, double& v) override { Add(name, FieldKind::Real, v); }
  void Text(const char* name, std::string& v) override { Add(name, FieldKind::Text, v); }
  void TextList(const char* name, std::vector<std::string>& v) override { Add(name, FieldKind::TextList, v); }
  void Colour(const char* name, TColor& v) override { Add(name, FieldKind::Colour, v); }
  void Rect(const char* name, TRect& v) override { Add(name, FieldKind::Rect, v); }
  void Payload(const char* name, Bytes& v) override { Add(name, FieldKind::Payload, v); }
  // A stream payload is stored as Bytes too, so both Payload overloads give the same kind of field
  // and compare alike.
  void Payload(const char* name, MemoryStream& v) override { Add(name, FieldKind::Payload, v.Data()); }
  void Raw(const char* name, std::uint8_t* data, std::size_t size) override {
    Add(name, FieldKind::Raw, Bytes(data, data + size));
  }
  void Font(const char* name, TFuente& v) override { Add(name, FieldKind::Font, v); }
  void PictureField(const char* name, Picture& v) override { Add(name, FieldKind::Picture, v); }
  // Reads each item through the list's interface: ClassOf names it, and VisitItem runs a new
  // visitor over its fields. Lists inside an item come back to this method, so any depth is
  // captured.
  void List(const char* name, FieldList& list) override {
    Field f{name, FieldKind::List, std::monostate{}, {}};
    for (std::size_t i = 0; i < list.Count(); ++i) {
      Item item{list.ClassOf(i), {}};
      // The inner visitor refers to item.record, so the item may be moved into the list only after
      // its visit is over.
      CapturingVisitor inner(item.record);
      list.VisitItem(i, inner);
      f.items.push_back(std::move(item));
    }
    out_.fields.push_back(std::move(f));
  }

 private:
  // The argument's own type picks the variant alternative. Set relies on this when it asks for the
  // same type with std::get_if.
  void Add(const char* name, FieldKind kind, Value value) {
    out_.fields.push_back(Field{name, kind, std::move(value), {}});
  }

  Record& out_;
};

// The record cannot be const, because the same VisitFields serves visitors that write. Capturing
// only copies values out.
Record Capture(TInteractivity& record) {
  Record out;
  CapturingVisitor visitor(out);
  record.VisitFields(visitor);
  return out;
}

// Sets every visited field from a captured tree, by name; lists are cleared
// and rebuilt item by item. A field asked for that the tree lacks, or of
// another kind, fails the test, and so does a field of the tree that was
// never asked for.
class SettingVisitor final : public FieldVisitor {
 public:
  // Holds the tree by reference. A temporary passed to SetFrom is fine, since it lives until the
  // whole call expression ends.
  SettingVisitor(const Record& in, std::string where) : in_(in), where_(std::move(where)) {}
  // By the time the visitor goes away its visit is over, so a name still unused was never asked
  // for. Lists make one visitor per item, so this check runs for each item as well. ADD_FAILURE is
  // used because it does not return, which a destructor could not allow for the fatal macros.
  ~SettingVisitor() override {
    for (const auto& f : in_.fields) {
      if (!used_.count(f.name)) ADD_FAILURE() << where_ << "." << f.name << " was captured but not set";
    }
  }

  void Int(const char* name, std::int32_t& v) override { Set(name, FieldKind::Int, v); }
  void Byte(const char* name, std::uint8_t& v) override { Set(name, FieldKind::Byte, v); }
  void Bool(const char* name, bool& v) override { Set(name, FieldKind::Bool, v); }
  void Real(const char* name, double& v) override { Set(name, FieldKind::Real, v); }
  void Text(const char* name, std::string& v) override { Set(name, FieldKind::Text, v); }
  void TextList(const char* name, std::vector<std::string>& v) override { Set(name, FieldKind::TextList, v); }
  void Colour(const char* name, TColor& v) override { Set(name, FieldKind::Colour, v); }
  void Rect(const char* name, TRect& v) override { Set(name, FieldKind::Rect, v); }
  void Payload(const char* name, Bytes& v) override { Set(name, FieldKind::Payload, v); }
  void Payload(const char* name, MemoryStream& v) override {
    // Starts from what the stream already holds, so if the lookup fails the same bytes are written
    // back and the only effect is the reported failure.
    Bytes bytes = v.Data();
    Set(name, FieldKind::Payload, bytes);
    // Clearing first keeps the tail of a longer old payload from surviving, and rewinding
    // afterwards leaves the stream at its start, ready to be read.
    v.Clear();
    v.Write(bytes);
    v.Rewind();
  }
  void Raw(const char* name, std::uint8_t* data, std::size_t size) override {
    Bytes bytes(data, data + size);
    Set(name, FieldKind::Raw, bytes);
    // A raw field is a fixed block that cannot grow or shrink. The sizes must match before the
    // copy, or memcpy would write past the field or read past the captured bytes.
    ASSERT_EQ(bytes.size(), size) << where_ << "." << name;
    std::memcpy(data, bytes.data(), size);
  }
  void Font(const char* name, TFuente& v) override { Set(name, FieldKind::Font, v); }
  void PictureField(const char* name, Picture& v) override { Set(name, FieldKind::Picture, v); }
  void List(const char* name, FieldList& list) override {
    const Field* f = Find(name, FieldKind::List);
    // Find has already reported the failure. The list is left as it was.
    if (!f) return;
    list.Clear();
    EXPECT_EQ(list.Count(), 0u) << where_ << "." << name << " after Clear";
    for (std::size_t i = 0; i < f->items.size(); ++i) {
      const Item& item = f->items[i];
      std::string where = where_ + "." + name + "[" + std::to_string(i) + "]";
      // Return from List on refusal, since there would be no item i to visit. The items after it
      // are then not built either.
      ASSERT_TRUE(list.Append(item.className)) << where << ": class " << item.className << " refused";
      // Append must add exactly one item at the end, otherwise index i would not be the item just
      // made.
      ASSERT_EQ(list.Count(), i + 1) << where;
      EXPECT_EQ(list.ClassOf(i), item.className) << where;
      // The path grows with each level, for example
      // TQuestionsInteractivity.Questions[2].Answers[0], so a failure names the exact item. The
      // visitor ends with each pass of the loop, and its destructor then checks that item's
      // fields.
      SettingVisitor inner(item.record, where);
      list.VisitItem(i, inner);
    }
  }

 private:
  // Looks a field up by name and takes the first match, which is enough because names do not
  // repeat within one record; a test below checks that. A field of the wrong kind is not marked as
  // used, so the destructor reports it a second time.
  const Field* Find(const char* name, FieldKind kind) {
    for (const auto& f : in_.fields) {
      if (f.name != name) continue;
      // Wrapping one side in std::string makes this a comparison of text, not of two pointers.
      EXPECT_EQ(KindName(f.kind), std::string(KindName(kind))) << where_ << "." << name;
      if (f.kind != kind) return nullptr;
      used_.insert(name);
      return &f;
    }
    ADD_FAILURE() << where_ << "." << name << " was asked for but never captured";
    return nullptr;
  }

  // T is the type of the field being set. The kind has matched already, and std::get_if then
  // confirms that the captured value has that type; it gives null for any other, and the target
  // stays unchanged.
  template <typename T>
  void Set(const char* name, FieldKind kind, T& target) {
    if (const Field* f = Find(name, kind)) {
      const T* value = std::get_if<T>(&f->value);
      ASSERT_NE(value, nullptr) << where_ << "." << name;
      target = *value;
    }
  }

  const Record& in_;
  std::string where_;
  // Names that were asked for and found with the right kind; the destructor compares the tree with
  // this set.
  std::set<std::string> used_;
};

// The visitor is local, so its final check runs before this function returns and is reported
// within the calling test and its SCOPED_TRACE.
void SetFrom(const Record& tree, TInteractivity& record) {
  SettingVisitor visitor(tree, record.ClassName());
  record.VisitFields(visitor);
}

// A visitor that does nothing, for visitors that care about a few calls.
class QuietVisitor : public FieldVisitor {
 public:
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
  void Font(const char*, TFuente&) override {}
  void PictureField(const char*, Picture&) override {}
  void List(const char*, FieldList&) override {}
};

// --- the cases: every kind, and the records the plain table leaves out ---

// A multi-editor whose fields include one of the plain field class, which is
// written with the kind byte 255.
std::unique_ptr<TInteractivity> FilledMultiEditorWithPlainField() {
  auto r = FilledMultiEditor();
  // The reference points at the object, not at the smart pointer, so it stays valid while r is
  // handed back to the caller.
  auto& task = static_cast<TMultiEditorInteractivity&>(*r);
  auto plain = std::make_unique<TMultiEditorInteractivityEditor>(&task);
  plain->EditorFont = ArialFont();
  plain->EditorBounds = {-1, -2, 30, 40};
  plain->EditorFlag = 255;
  plain->Caption = "Sin tipo";
  // Goes in between the text field and the number field. The test of appended items relies on this
  // order: text at 0, plain at 1, number at 2.
  task.Editors.insert(task.Editors.begin() + 1, std::move(plain));
  return r;
}

// Answers marked correct, as evaluative questions have them; the mark is not
// in the lesson record, so only the comparison of the objects shows it.
std::unique_ptr<TInteractivity> FilledQuestionsWithMarkedAnswers() {
  auto r = FilledQuestions();
  auto& task = static_cast<TQuestionsInteractivity&>(*r);
  // The new question is the third. A later test reads its answers at index 2 and expects the first
  // to be marked and the second not.
  auto& third = task.AddQuestion();
  third.QuestionText = "Elija";
  third.AddAnswer("Norte", true);
  third.AddAnswer("Sur", false);
  third.AddAnswer("Este", true);
  third.Explanation = "Dos";
  return r;
}

// Adds two cases to the shared table. Each has a name, a function that makes a new filled record
// and a function that compares two records, so the loops below can change what they get without
// affecting one another.
std::vector<Kind> AllCases() {
  std::vector<Kind> cases = AllKinds();
  cases.push_back({"multi-editor with a plain field", FilledMultiEditorWithPlainField,
                   SameRecord<TMultiEditorInteractivity>});
  cases.push_back({"questions with marked answers", FilledQuestionsWithMarkedAnswers,
                   SameRecord<TQuestionsInteractivity>});
  return cases;
}

// --- setting what was captured ---

TEST(FieldVisit, SettingWhatWasCapturedIntoANewObjectRebuildsTheRecord) {
  for (const auto& c : AllCases()) {
    SCOPED_TRACE(c.name);
    auto source = c.filled();
    // A default object of the same class, reached without naming the class, which lets one loop
    // serve all the cases.
    auto target = source->NewOfSameClass();
    // Every field of the source differs from the default, so one that is not
    // visited shows in the bytes.
    ASSERT_NE(WrittenHex(*target), WrittenHex(*source));

    Record tree = Capture(*source);
    ASSERT_FALSE(tree.fields.empty());
    SetFrom(tree, *target);

    // The three checks reach differently far: the bytes cover what is stored, the object
    // comparison also covers the answers' marks, and the second capture shows that the visitor
    // reads back what it set.
    EXPECT_EQ(WrittenHex(*target), WrittenHex(*source));
    EXPECT_TRUE(c.same(*target, *source)) << "source " << ::testing::PrintToString(Capture(*source)) << "target "
                                          << ::testing::PrintToString(Capture(*target));
    EXPECT_EQ(Capture(*target), tree);
  }
}

TEST(FieldVisit, SettingTheDefaultsOverAFilledObjectGivesTheDefaults) {
  // Lists are emptied before they are rebuilt, and every field is set, so
  // nothing of the filled object remains.
  for (const auto& c : AllCases()) {
    SCOPED_TRACE(c.name);
    auto target = c.filled();
    auto defaults = target->NewOfSameClass();
    // The direction is turned round here: the tree holds defaults, often with empty lists, and the
    // target is full. A setter that only appended would leave old items behind.
    SetFrom(Capture(*defaults), *target);
    EXPECT_EQ(WrittenHex(*target), WrittenHex(*defaults));
    EXPECT_TRUE(c.same(*target, *defaults));
  }
}

TEST(FieldVisit, SettingOneFilledObjectOverAnotherGivesTheSource) {
  // The marked-answer questions over the plain questions, the multi-editor
  // with a plain field over the one without: lists of another length and
  // items of other classes are replaced.
  struct Pair {
    const char* name;
    std::function<std::unique_ptr<TInteractivity>()> source, target;
  };
  const Pair pairs[] = {
      {"longer question list", FilledQuestionsWithMarkedAnswers, FilledQuestions},
      {"shorter question list", FilledQuestions, FilledQuestionsWithMarkedAnswers},
      {"field of another class in the middle", FilledMultiEditorWithPlainField, FilledMultiEditor},
      {"fewer fields", FilledMultiEditor, FilledMultiEditorWithPlainField},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.name);
    auto source = p.source();
    auto target = p.target();
    // Guards against an empty test: if the two trees were equal already, the checks below would
    // pass without anything being set.
    ASSERT_NE(Capture(*source), Capture(*target));
    SetFrom(Capture(*source), *target);
    EXPECT_EQ(Capture(*target), Capture(*source));
    EXPECT_EQ(WrittenHex(*target), WrittenHex(*source));
  }
}

TEST(FieldVisit, AppendedItemsBelongToTheTargetAndHaveTheirClass) {
  auto questionsSource = FilledQuestionsWithMarkedAnswers();
  TQuestionsInteractivity questions;
  SetFrom(Capture(*questionsSource), questions);
  ASSERT_EQ(questions.QuestionCount(), 3);
  // The owner is not among the visited fields, so the captured tree cannot supply it; Append has
  // to set it to the task being filled.
  for (const auto& q : questions.Questions) EXPECT_EQ(q->Owner, &questions);
  EXPECT_TRUE(questions.QuestionAt(2)->AnswerAt(0)->Correct);
  EXPECT_FALSE(questions.QuestionAt(2)->AnswerAt(1)->Correct);

  auto editorsSource = FilledMultiEditorWithPlainField();
  TMultiEditorInteractivity editors;
  SetFrom(Capture(*editorsSource), editors);
  ASSERT_EQ(editors.Editors.size(), 3u);
  for (const auto& e : editors.Editors) EXPECT_EQ(e->Owner, &editors);
  EXPECT_NE(dynamic_cast<TMultiEditorInteractivityText*>(editors.Editors[0].get()), nullptr);
  // The plain field is recognised by its kind byte, because it is the base of the other two
  // classes and a cast to it would succeed for all three.
  EXPECT_EQ(editors.Editors[1]->KindByte(), 255);
  EXPECT_NE(dynamic_cast<TMultiEditorInteractivityNum*>(editors.Editors[2].get()), nullptr);
}

TEST(FieldVisit, NewFieldsOfAMultiEditorStartWithTheirCaptions) {
  TMultiEditorInteractivity task;
  // The list works directly on the task it is given, so items added through it are seen in
  // task.Editors at once.
  MultiEditorFieldList list(task);
  ASSERT_TRUE(list.Append(kMultiEditorTextClass));
  ASSERT_TRUE(list.Append(kMultiEditorNumClass));
  ASSERT_TRUE(list.Append(kMultiEditorFieldClass));
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(task.Editors[0]->Caption, kTextEditorCaption);
  EXPECT_EQ(task.Editors[1]->Caption, kNumEditorCaption);
  EXPECT_EQ(task.Editors[2]->Caption, "");
  EXPECT_EQ(list.ClassOf(0), kMultiEditorTextClass);
  EXPECT_EQ(list.ClassOf(1), kMultiEditorNumClass);
  EXPECT_EQ(list.ClassOf(2), kMultiEditorFieldClass);
  // With three items, 3 is the first index out of range. Both calls must throw there instead of
  // reading past the vector.
  EXPECT_THROW(list.ClassOf(3), std::out_of_range);
  QuietVisitor quiet;
  EXPECT_THROW(list.VisitItem(3, quiet), std::out_of_range);
}

// --- names and order ---

void CheckUniqueNames(const Record& record, const std::string& where) {
  // Each call has its own set, so a name may appear again in a nested item but not twice in one
  // record. SettingVisitor needs this: with a repeated name it would give both fields the first
  // one's value.
  std::set<std::string> seen;
  for (const auto& f : record.fields) {
    EXPECT_TRUE(seen.insert(f.name).second) << where << ": " << f.name << " visited more than once";
    for (std::size_t i = 0; i < f.items.size(); ++i) {
      CheckUniqueNames(f.items[i].record, where + "." + f.name + "[" + std::to_string(i) + "]");
    }
  }
}

TEST(FieldVisit, NoNameIsVisitedTwiceOnOneLevel) {
  for (const auto& c : AllCases()) {
    SCOPED_TRACE(c.name);
    auto record = c.filled();
    Record tree = Capture(*record);
    ASSERT_FALSE(tree.fields.empty());
    CheckUniqueNames(tree, record->ClassName());
  }
}

// "Kind Name" for each field of a record.
std::vector<std::string> Signature(const Record& record) {
  // A Rect field named Box, for example, becomes "Rect Box", so one string comparison checks the
  // kind and the name together.
  std::vector<std::string> out;
  for (const auto& f : record.fields) out.push_back(std::string(KindName(f.kind)) + " " + f.name);
  return out;
}

// The signature of every item class found anywhere in the tree; items of one
// class must all have the same one.
void CollectItemSignatures(const Record& record, std::map<std::string, std::vector<std::string>>& out) {
  for (const auto& f : record.fields) {
    for (const auto& item : f.items) {
      auto sig = Signature(item.record);
      // The first item of a class is stored as the model. For later ones emplace changes nothing
      // and reports false, and their signature is compared with the stored one.
      auto [it, added] = out.emplace(item.className, sig);
      if (!added) {
        EXPECT_EQ(it->second, sig) << "items of class " << item.className << " differ";
      }
      // Goes on into the item's own lists, which is how the answers inside the questions are
      // reached.
      CollectItemSignatures(item.record, out);
    }
  }
}

using Names = std::vector<std::string>;

const std::map<std::string, Names>& ExpectedTopLevel() {
  static const Names confirmation = {"Text ConfirmScreen", "Text ConfirmOption", "Text ConfirmKey1",
                                     "Text ConfirmKey2"};
  // The first list is taken by value, so the shared names are not changed by joining. The nested
  // use for the text editor puts CaseSensitive after the confirmation strings, where the record
  // has it.
  auto with = [](Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  static const std::map<std::string, Names> expected = {
      {"TNoInteractivity", {"Bool AdvanceAfterTime", "Bool NextEnabled"}},
      {"TControlInteractivity", {"Text ScreenName", "Text CorrectOption"}},
      {"TClicInteractivity",
       {"Rect Box", "Bool DoubleClick", "Bool RightButton", "Int CursorId", "Byte MarkerStyle", "Colour LineColor",
        "Colour FillColor", "Int FillOpacity", "Byte LineWidth", "Text CursorFileName", "Payload CursorFile"}},
      {"TTwoClicInteractivity",
       {"Rect FirstBox", "Rect SecondBox", "Bool InOrder", "Int CursorId", "Byte MarkerStyle", "Colour LineColor",
        "Colour FillColor", "Int FillOpacity", "Byte LineWidth"}},
      {"TListInteractivity",
       with({"TextList Items", "Int CorrectIndex", "Rect ListBounds", "Font ItemsFont"}, confirmation)},
      {"TNumEditorInteractivity",
       with({"Text DisplayFormat", "Real CorrectValue", "Font EditorFont", "Rect EditBounds"}, confirmation)},
      {"TTextEditorInteractivity",
       with(with({"Text CorrectText", "Font EditorFont", "Rect EditBounds"}, confirmation), {"Bool CaseSensitive"})},
      {"TTextWriteInteractivity", {"Int Left", "Int Top", "Payload EditorData"}},
      {"TQuestionsInteractivity", {"List Questions"}},
      {"TMultiEditorInteractivity",
       {"Text ConfirmScreen", "Text ConfirmOption", "Text MidKey1", "Text MidKey2", "Text LastKey1", "Text LastKey2",
        "List Editors"}},
      {"TKeyPressInteractivity", {"Int KeyCode", "Byte ShiftState"}},
      {"TDragAndDropVideoInteractivity",
       {"Payload MovieBytes", "Rect VideoArea", "Rect StartBox", "Rect EndBox", "Bool ReservedFlag",
        "Bool RightButton", "Text MovieFileName", "Int ReservedValueB", "Int ReservedValueA", "Int PathTolerance",
        "Byte MarkerStyle", "Byte LineWidth", "Byte StartOpacity", "Colour StartLineColor",
        "Colour StartFillColor", "Byte EndOpacity", "Colour EndLineColor", "Colour EndFillColor"}},
  };
  return expected;
}

// The three editor classes begin with the same four fields. The plain class has just those, and
// the other two add their own after them.
const std::map<std::string, Names>& ExpectedItems() {
  static const Names shared = {"Font EditorFont", "Rect EditorBounds", "Byte EditorFlag", "Text Caption"};
  auto with = [](Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  static const std::map<std::string, Names> expected = {
      {"TInteractivityQuestion", {"Text QuestionText", "List Answers", "Byte StoredByte", "Text Explanation"}},
      {"TInteractivityQuestionAnswer", {"Text Text", "Bool Correct"}},
      {"TMultiEditorInteractivityEditor", shared},
      {"TMultiEditorInteractivityText", with(shared, {"Text CorrectText", "Bool CaseSensitive"})},
      {"TMultiEditorInteractivityNum", with(shared, {"Real CorrectValue", "Text DisplayFormat"})},
  };
  return expected;
}

TEST(FieldVisit, EveryKindVisitsItsStoredFieldsInRecordOrder) {
  // The names are those of the tool's JSON; the order is that of the
  // written record.
  std::set<std::string> classesSeen;
  // Collected over all the cases and compared only after the loop, since no single record contains
  // items of all five classes.
  std::map<std::string, Names> items;
  for (const auto& c : AllCases()) {
    SCOPED_TRACE(c.name);
    auto record = c.filled();
    Record tree = Capture(*record);
    auto expected = ExpectedTopLevel().find(record->ClassName());
    ASSERT_NE(expected, ExpectedTopLevel().end()) << record->ClassName();
    EXPECT_EQ(Signature(tree), expected->second);
    classesSeen.insert(record->ClassName());
    CollectItemSignatures(tree, items);
  }
  // Each class seen was found in the table above, so equal sizes mean the two sets are the same
  // and no expected class was left untested.
  EXPECT_EQ(classesSeen.size(), ExpectedTopLevel().size());
  EXPECT_EQ(items, ExpectedItems());
}

TEST(FieldVisit, FieldsOfEvaluativeQuestionsAloneAreNotVisited) {
  TQuestionsInteractivity task;
  // These fields are given values that are not defaults, and still the tree must hold one list
  // with one question, whose signature is the ordinary one.
  task.Evaluative = true;
  task.EvaluationId = "E-7";
  auto& q = task.AddQuestion();
  q.PointsIfCorrect = 5;
  q.PointsIfWrong = -2;
  q.ClickQuestion = true;
  q.CorrectArea = {1, 2, 3, 4};
  q.QuestionPicture = Picture::FromImageAsJpeg(RgbaImage::Filled(2, 2, 1, 2, 3), 90);
  Record tree = Capture(task);
  ASSERT_EQ(tree.fields.size(), 1u);
  ASSERT_EQ(tree.fields[0].items.size(), 1u);
  EXPECT_EQ(Signature(tree.fields[0].items[0].record), ExpectedItems().at("TInteractivityQuestion"));
}

// --- stored integers of other widths ---

void PutInt32(Bytes& bytes, std::size_t offset, std::int32_t value) {
  // Writes the value lowest byte first, as the records store integers: -2 becomes fe ff ff ff. The
  // shifts are done on the unsigned value, so a negative number needs no special case, and at()
  // throws if the offset lies outside the record.
  auto u = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(u >> (8 * i));
}

// Sets one integer field and leaves every other field alone.
class SetOneInt final : public QuietVisitor {
 public:
  SetOneInt(const char* name, std::int32_t value) : name_(name), value_(value) {}
  void Int(const char* name, std::int32_t& v) override {
    // name_ is a std::string, so the comparison is by content and not by pointer.
    if (name_ != name) return;
    v = value_;
    ++sets_;
  }
  // Lets the test confirm that the field was met exactly once. A misspelt name would otherwise
  // change nothing and go unnoticed.
  int sets_ = 0;

 private:
  std::string name_;
  std::int32_t value_;
};

TEST(FieldVisit, KeyCodeAndCursorIdAreVisitedAsTheStoredInteger) {
  // Captured as the integer the record holds: the cursor number keeps its
  // sign.
  auto clic = FilledClic();
  auto key = FilledKeyPress();
  // Returns a pointer into the record it is given, so the captured trees below are kept in
  // variables for as long as the pointers are used.
  auto find = [](const Record& r, const std::string& name) -> const Field* {
    for (const auto& f : r.fields)
      if (f.name == name) return &f;
    return nullptr;
  };
  Record clicTree = Capture(*clic);
  const Field* cursor = find(clicTree, "CursorId");
  ASSERT_NE(cursor, nullptr);
  // The expected value is built from an explicit std::int32_t, because variants are equal only if
  // they hold the same alternative.
  EXPECT_EQ(cursor->value, Value(std::int32_t{-21}));
  Record keyTree = Capture(*key);
  const Field* keyCode = find(keyTree, "KeyCode");
  ASSERT_NE(keyCode, nullptr);
  EXPECT_EQ(keyCode->value, Value(std::int32_t{121}));

  // A value set through the visitor is taken as the reader takes the same
  // stored integer, beyond 16 bits and negative ones included.
  struct Where {
    const char* name;
    std::function<std::unique_ptr<TInteractivity>()> filled;
    const char* field;
    std::size_t offset;  // of the integer in the written record
  };
  // The offsets follow from the fields in front: a click has one rectangle of 16 bytes and two
  // 4-byte flags, 16 + 8 = 24; two clicks have two rectangles and one flag, 32 + 4 = 36. A field
  // added before the integer would shift them.
  const Where places[] = {
      {"click", FilledClic, "CursorId", 24},
      {"two clicks", FilledTwoClic, "CursorId", 36},
      {"key press", FilledKeyPress, "KeyCode", 0},
  };
  // The values lie around the 16-bit limits. 0x10041 has the same low 16 bits as 65, and -65536
  // has the same as 0, so cutting the value short would show.
  const std::int32_t values[] = {0, 65, -2, -32768, 32767, 65535, 0x10041, -65536, 0x7FFFFFFF};
  for (const auto& place : places) {
    for (std::int32_t value : values) {
      SCOPED_TRACE(std::string(place.name) + " " + std::to_string(value));
      // One way to the value is to patch it into the stored bytes and read them; the other, below,
      // is to set it through the visitor. Both objects are then written and must agree, so any
      // narrowing in the reader must happen in the setter too.
      Bytes stored = Written(*place.filled());
      PutInt32(stored, place.offset, value);
      MemoryStream s(stored);
      auto read = place.filled()->NewOfSameClass();
      read->ReadFromStream(s, kNewestVersion);
      ASSERT_TRUE(s.AtEnd());

      auto set = place.filled();
      SetOneInt visitor(place.field, value);
      set->VisitFields(visitor);
      ASSERT_EQ(visitor.sets_, 1);
      EXPECT_EQ(WrittenHex(*set), WrittenHex(*read));
    }
  }
}

// --- lists refuse classes they do not hold ---

// Every class name a list of the kinds knows.
const std::map<std::string, std::set<std::string>>& ListClasses() {
  // The keys are the names that VisitFields passes to List, and ListProbe looks them up directly.
  // A new list needs an entry here, or the probe fails on it.
  static const std::map<std::string, std::set<std::string>> classes = {
      {"Questions", {kQuestionClass}},
      {"Answers", {kAnswerClass}},
      {"Editors", {kMultiEditorFieldClass, kMultiEditorTextClass, kMultiEditorNumClass}},
  };
  return classes;
}

// On every list: Append of a class the list does not hold returns false and
// adds nothing; Append of each class it holds adds an item of that class.
// Goes into the items first, so nested lists are tried as well.
class ListProbe final : public QuietVisitor {
 public:
  // Gathers list names over all the records visited, since one probe serves the whole test.
  std::set<std::string> probed;

  void List(const char* name, FieldList& list) override {
    probed.insert(name);
    auto known = ListClasses().find(name);
    ASSERT_NE(known, ListClasses().end()) << "list " << name;
    for (std::size_t i = 0; i < list.Count(); ++i) {
      EXPECT_EQ(known->second.count(list.ClassOf(i)), 1u) << name << " holds " << list.ClassOf(i);
      // Passing the probe itself makes nested lists come back to this method. The loop ends before
      // anything is appended to this list, so the items added below are not visited.
      list.VisitItem(i, *this);
    }

    // Some of these are near misses: other letter case, a trailing space, the name of the task
    // class itself. The match must be exact.
    std::vector<std::string> strangers = {"", "TUnknown", "TInteractivity", "TQuestionsInteractivity",
                                          "tinteractivityquestion", "TMultiEditorInteractivityText "};
    for (const auto& [other, classes] : ListClasses()) {
      for (const auto& cls : classes) {
        // Classes known to the other lists are tried too, so Questions must refuse an answer as
        // firmly as an unknown name.
        if (!known->second.count(cls)) strangers.push_back(cls);
      }
    }
    for (const auto& cls : strangers) {
      std::size_t before = list.Count();
      EXPECT_FALSE(list.Append(cls)) << name << " took \"" << cls << "\"";
      EXPECT_EQ(list.Count(), before) << name << " grew on \"" << cls << "\"";
    }
    for (const auto& cls : known->second) {
      std::size_t before = list.Count();
      EXPECT_TRUE(list.Append(cls)) << name << " refused " << cls;
      ASSERT_EQ(list.Count(), before + 1) << name;
      // The old count is the index of the new item, which shows that it was added at the end and
      // with the class asked for.
      EXPECT_EQ(list.ClassOf(before), cls) << name;
    }
  }
};

TEST(FieldVisit, ListsRefuseClassesTheyDoNotHold) {
  ListProbe probe;
  for (const auto& c : AllCases()) {
    SCOPED_TRACE(c.name);
    // The probe leaves extra items in the lists, so each case works on a record of its own.
    auto record = c.filled();
    record->VisitFields(probe);
  }
  std::set<std::string> all;
  for (const auto& [name, classes] : ListClasses()) all.insert(name);
  // Shows that every list in the table was really reached, nested Answers included; otherwise its
  // checks could have been skipped without notice.
  EXPECT_EQ(probe.probed, all);
}

}  // namespace
}  // namespace lectorio::interactivity

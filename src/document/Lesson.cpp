#include "document/Lesson.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/StreamPrimitives.h"
#include "base/Identifier.h"
#include "base/ZipArchive.h"

namespace lectorio::document {

std::string ResourceMemberName(std::int32_t number) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%08d.LRES", number);
  return buf;
}

// --- placements ---

void TRecursoEscena::Fields(RecordVisitor& v) {
  v.Int32("Left", Left);
  v.Int32("Top", Top);
  v.Int32("Width", Width);
  v.Int32("Height", Height);
  v.Bool8("Visible", Visible);
  v.Int32("ReservedValue", ReservedValue);
  v.UInt8("ReservedFlag", ReservedFlag);
  v.UInt8("ResourceType", ResourceType);
  v.ResourceLink("ResourceId", ResourceId, "ResourceNumber", ResourceNumber);
}

void TRecursoEscena::Assign(const TRecursoEscena& source) {
  if (&source == this) return;
  // A working copy links to the resource itself; the fields that name the
  // resource stay as they were.
  std::uint8_t type = ResourceType;
  std::string id = std::move(ResourceId);
  std::int32_t number = ResourceNumber;
  CopyFields(source, *this);
  ResourceType = type;
  ResourceId = std::move(id);
  ResourceNumber = number;
  Resource = source.Resource;
}

namespace {

// The placements of a scene: one kind of record, shown without a class.
class PlacementList final : public RecordList {
 public:
  explicit PlacementList(std::vector<std::unique_ptr<TRecursoEscena>>& placements) : placements_(placements) {}
  std::size_t Count() const override { return placements_.size(); }
  std::string ClassOf(std::size_t index) const override {
    Check(index);
    return {};
  }
  void VisitItemFields(std::size_t index, RecordVisitor& visitor) override {
    Check(index);
    placements_[index]->Fields(visitor);
  }
  void Clear() override { placements_.clear(); }
  bool Append(const std::string& className) override {
    if (!className.empty()) return false;
    placements_.push_back(std::make_unique<TRecursoEscena>());
    return true;
  }
  bool AppendStored(std::uint8_t) override { return Append({}); }

 private:
  void Check(std::size_t index) const {
    if (index >= placements_.size()) throw std::out_of_range("Placements: no item " + std::to_string(index));
  }
  std::vector<std::unique_ptr<TRecursoEscena>>& placements_;
};

}  // namespace

// --- scenes ---

TEscena::TEscena(TLeccion* lesson) : lesson_(lesson) {}
TEscena::~TEscena() = default;

TRecursoEscena& TEscena::AddPlacement() {
  placements_.push_back(std::make_unique<TRecursoEscena>());
  return *placements_.back();
}

TRecursoEscena* TEscena::PlacementAt(int index) const {
  if (index < 0 || index >= PlacementCount()) return nullptr;
  return placements_[static_cast<std::size_t>(index)].get();
}

TEscena* TEscena::PreviousScene() const {
  if (!previous_) previous_ = (PreviousIndex < 0 || !lesson_) ? nullptr : lesson_->SceneAt(PreviousIndex);
  return *previous_;
}

TEscena* TEscena::NextScene() const {
  if (!next_) next_ = (NextIndex < 0 || !lesson_) ? nullptr : lesson_->SceneAt(NextIndex);
  return *next_;
}

void TEscena::Clear() {
  BackStop = true;
  WaitForNext = true;
  Name.clear();
  Reserved1.fill(0);
  Reserved2.fill(0);
  placements_.clear();
  Interactivity.reset();
  previous_.reset();
  next_.reset();
}

void TEscena::Fields(RecordVisitor& v) {
  v.LongString("Name", Name, "scene name");
  v.Bool8("BackStop", BackStop);
  v.Bool8("WaitForNext", WaitForNext);
  v.Raw("Reserved1", Reserved1, "scene Reserved1");
  v.Raw("Reserved2", Reserved2, "scene Reserved2");
  v.Int32("MaxAttempts", MaxAttempts);
  v.DateTime("TimeLimit", TimeLimit);
  v.Colour("BackgroundColor", BackgroundColor, Since(30), clWhite);
  PlacementList placements(placements_);
  v.List("Placements", placements, {}, Since().ShownAfter("NextIndex"));
  v.Task("Interactivity", Interactivity, Since().ShownAfter("Placements"));
  v.UInt8("ErrorCorner", ErrorCorner, Since(18), 0);
  v.Int32("InteractivityLayer", InteractivityLayer, Since(23), -1);
  v.Int32("PreviousIndex", PreviousIndex, Since(32), -1);
  v.Int32("NextIndex", NextIndex, Since(32), -1);
}

void TEscena::Assign(const TEscena& source) {
  Clear();
  // The stored fields, and a new task of the source's class assigned from
  // its task.
  CopyFields(source, *this);
  previous_ = source.PreviousScene();
  next_ = source.NextScene();
  // The placements link to the same resources.
  for (std::size_t i = 0; i < placements_.size(); ++i) {
    placements_[i] = std::make_unique<TRecursoEscena>();
    placements_[i]->Assign(*source.placements_[i]);
  }
}

void TEscena::ReadFromStream(MemoryStream& s, int version) {
  if (s.AtEnd()) return;
  Clear();
  ReadFields(*this, s, version);
  if (lesson_) {
    for (const auto& p : placements_)
      if (!p->ResourceId.empty()) p->Resource = lesson_->FindResourceById(p->ResourceId);
  }
}

void TEscena::WriteToStream(MemoryStream& s, int version) const { WriteFields(*this, s, version); }

// --- lesson ---

TLeccion::TLeccion() : Identifier(NewIdentifier()) {}
TLeccion::~TLeccion() {
  // Scenes link to resources; drop them first.
  scenes_.clear();
  resources_.clear();
}

TEscena& TLeccion::AddScene() {
  scenes_.push_back(std::make_unique<TEscena>(this));
  return *scenes_.back();
}

void TLeccion::AddResource(std::unique_ptr<TRecurso> resource) { resources_.push_back(std::move(resource)); }

void TLeccion::Clear() {
  Title.clear();
  scenes_.clear();
  resources_.clear();
  Identifier = NewIdentifier();
  ScreenMode = 0;
  Logo.Clear();
}

TEscena* TLeccion::SceneAt(int index) const {
  if (index < 0 || index >= SceneCount()) return nullptr;
  return scenes_[static_cast<std::size_t>(index)].get();
}

int TLeccion::IndexOfScene(const TEscena* scene) const {
  for (std::size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].get() == scene) return static_cast<int>(i);
  return -1;
}

TRecurso* TLeccion::FindResourceById(const std::string& identifier) const {
  for (const auto& r : resources_)
    if (r->Identifier == identifier) return r.get();
  return nullptr;
}

TRecurso* TLeccion::FindResourceByNumber(std::int32_t number) const {
  for (const auto& r : resources_)
    if (r->Number == number) return r.get();
  return nullptr;
}

namespace {

int ParseLessonVersion(const std::uint8_t* digits) {
  if (digits[0] < '0' || digits[0] > '9' || digits[1] < '0' || digits[1] > '9') {
    std::string text(reinterpret_cast<const char*>(digits), 2);
    throw LectorioError("'" + text + "' no es un valor entero válido.", "lesson version digits are not a number");
  }
  return (digits[0] - '0') * 10 + (digits[1] - '0');
}

// The scenes of a lesson: one kind of record, shown without a class.
class SceneList final : public RecordList {
 public:
  SceneList(TLeccion& lesson, std::vector<std::unique_ptr<TEscena>>& scenes) : lesson_(lesson), scenes_(scenes) {}
  std::size_t Count() const override { return scenes_.size(); }
  std::string ClassOf(std::size_t index) const override {
    Check(index);
    return {};
  }
  void VisitItemFields(std::size_t index, RecordVisitor& visitor) override {
    Check(index);
    scenes_[index]->Fields(visitor);
  }
  void Clear() override { scenes_.clear(); }
  bool Append(const std::string& className) override {
    if (!className.empty()) return false;
    lesson_.AddScene();
    return true;
  }
  bool AppendStored(std::uint8_t) override { return Append({}); }

 private:
  void Check(std::size_t index) const {
    if (index >= scenes_.size()) throw std::out_of_range("Scenes: no item " + std::to_string(index));
  }
  TLeccion& lesson_;
  std::vector<std::unique_ptr<TEscena>>& scenes_;
};

// The resource table, each resource shown with its class. Not stored in the
// index: each resource is a member of the archive of its own.
class ResourceList final : public RecordList {
 public:
  explicit ResourceList(std::vector<std::unique_ptr<TRecurso>>& resources) : resources_(resources) {}
  std::size_t Count() const override { return resources_.size(); }
  std::string ClassOf(std::size_t index) const override {
    Check(index);
    return resources_[index]->ClassName();
  }
  void VisitItemFields(std::size_t index, RecordVisitor& visitor) override {
    Check(index);
    resources_[index]->Fields(visitor);
  }
  void Clear() override { resources_.clear(); }
  bool Append(const std::string& className) override {
    for (int type = 1; type <= 255; ++type) {
      auto candidate = NewResourceOfType(static_cast<std::uint8_t>(type));
      if (candidate && className == candidate->ClassName()) {
        resources_.push_back(std::move(candidate));
        return true;
      }
    }
    return false;
  }
  bool AppendStored(std::uint8_t) override { return false; }

 private:
  void Check(std::size_t index) const {
    if (index >= resources_.size()) throw std::out_of_range("Resources: no item " + std::to_string(index));
  }
  std::vector<std::unique_ptr<TRecurso>>& resources_;
};

// Every scene takes at least one byte: a count beyond what is left fails
// before the scenes are made.
constexpr ListLayout kSceneLayout{ListLayout::Count::Int32, 1, "lesson scenes"};

}  // namespace

void TLeccion::Fields(RecordVisitor& v) {
  v.Int32("Version", Version, Since::NotStored());
  // An older index leaves the lesson the identifier it was made with.
  v.String("Identifier", Identifier, Since(25).KeptWhenAbsent());
  v.String("Title", Title);
  SceneList scenes(*this, scenes_);
  v.List("Scenes", scenes, kSceneLayout, Since().ShownAfter("Logo"));
  ResourceList resources(resources_);
  v.List("Resources", resources, {}, Since::NotStored().ShownAfter("Scenes"));
  // The lists live as long as this function: the JSON shows them later.
  std::unique_ptr<RecordList> glossary = Glossary.EntryList();
  v.List("Glossary", *glossary, {}, Since().ShownAfter("Resources"));
  std::unique_ptr<RecordList> images = Images.EntryList();
  v.List("Images", *images, {}, Since().ShownAfter("Glossary"));
  v.Jpeg("Logo", Logo, Since(21).KeptWhenAbsent().ShownAfter("ScreenMode"));
  v.UInt8("ScreenMode", ScreenMode, Since(24), 0);
}

int TLeccion::ReadIndex(MemoryStream& s) {
  std::uint8_t header[5];
  if (s.Read(header, 5) != 5 || header[0] != 'l' || header[1] != 's' || header[2] != 's')
    throw LectorioError(kDownloadErrorMessage, "the lesson index does not start with lss");
  const int v = ParseLessonVersion(header + 3);
  if (v > kNewestLessonVersion)
    throw LectorioError(kNewerVersionMessage, "lesson version " + std::to_string(v) + " is newer than 33");
  Version = v;
  ReadFields(*this, s, v);
  // Placements find the resources the lesson already holds by identifier.
  for (const auto& scene : scenes_)
    for (const auto& p : scene->Placements())
      if (!p->ResourceId.empty()) p->Resource = FindResourceById(p->ResourceId);
  return SceneCount();
}

void TLeccion::WriteIndex(MemoryStream& s, int v) const {
  char header[6];
  std::snprintf(header, sizeof header, "lss%02d", v);
  s.Write(header, 5);
  WriteFields(*this, s, v);
}

void TLeccion::LinkResources() {
  for (const auto& scene : scenes_)
    for (const auto& p : scene->Placements()) p->Resource = FindResourceByNumber(p->ResourceNumber);
  for (const auto& r : resources_)
    if (auto* flow = dynamic_cast<TRecursoCuadroFlujo*>(r.get())) flow->TargetScene = SceneAt(flow->TargetSceneIndex);
}

namespace {

// Decodes pictures on other threads while the loader extracts the next
// members. Failures are kept with the position of their resource in load
// order, so that the loader reports the same failure a one-by-one read would:
// the first one in load order.
class PictureDecoder {
 public:
  PictureDecoder() {
    unsigned n = std::thread::hardware_concurrency();
    unsigned workers = n > 1 ? n - 1 : 1;
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~PictureDecoder() { Finish(); }

  void Add(std::size_t order, const Picture* picture) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back({order, picture});
    }
    wake_.notify_one();
  }

  // Decodes what is left on this thread too, then waits for the others.
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    Work();
    for (auto& t : threads_)
      if (t.joinable()) t.join();
    threads_.clear();
  }

  // The first failure in load order before `limit`, if any.
  std::exception_ptr FirstFailure(std::size_t limit = SIZE_MAX) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::exception_ptr first;
    std::size_t firstOrder = SIZE_MAX;
    for (const auto& [order, error] : failures_)
      if (order < limit && order < firstOrder) firstOrder = order, first = error;
    return first;
  }

 private:
  struct Job {
    std::size_t order;
    const Picture* picture;
  };

  void Work() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = jobs_.front();
        jobs_.pop_front();
      }
      try {
        job.picture->Check();
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.emplace_back(job.order, std::current_exception());
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<std::pair<std::size_t, std::exception_ptr>> failures_;
  std::vector<std::thread> threads_;
  bool closing_ = false;
};

// Extracts every other member of the load order on a thread of its own,
// through a second handle on the archive, while the loader extracts and
// reads the others: decrypting and inflating take most of a lesson's
// opening, and two handles share it between two cores. It keeps at most
// kAhead positions ahead of the loader, so that no more than a member or two
// wait in memory. A member it was not given, or one it could not get
// because its own handle did not open, the loader extracts itself; a
// member whose extraction failed fails for the loader as its own extraction
// would.
class MemberPrefetcher {
 public:
  static constexpr std::size_t kAhead = 1;

  MemberPrefetcher(const std::string& path, const std::string& password, const std::vector<std::string>& order)
      : order_(order), threadOwns_(order.size(), false) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      positions_.emplace(order[i], i);
      if (i % 2 == 1) slots_.emplace(i, Slot{});
    }
    if (!slots_.empty() && std::thread::hardware_concurrency() > 1) {
      for (const auto& [position, slot] : slots_) threadOwns_[position] = true;
      thread_ = std::thread([this, path, password, order] { Work(path, password, order); });
    } else {
      slots_.clear();
    }
  }
  ~MemberPrefetcher() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  MemberPrefetcher(const MemberPrefetcher&) = delete;
  MemberPrefetcher& operator=(const MemberPrefetcher&) = delete;

  // The member `name`: the thread's (waiting for it), or extracted here,
  // two of the loader's own at a time (the second kept until it is asked
  // for, its error too, so that errors come in the load order).
  Bytes Member(const ZipArchive& archive, const std::string& name) {
    if (std::optional<Bytes> member = Take(name)) return std::move(*member);
    if (kept_ && keptName_ == name) {
      ZipExtraction kept = std::move(*kept_);
      kept_.reset();
      if (kept.error) std::rethrow_exception(kept.error);
      return std::move(kept.contents);
    }
    const auto at = positions_.find(name);
    if (at == positions_.end()) return archive.Extract(name);
    std::size_t next = at->second + 1;
    while (next < order_.size() && threadOwns_[next]) ++next;
    if (next >= order_.size() || kept_) return archive.Extract(name);
    std::array<ZipExtraction, 2> got = archive.ExtractTwo(name, order_[next]);
    kept_ = std::move(got[1]);
    keptName_ = order_[next];
    if (got[0].error) std::rethrow_exception(got[0].error);
    return std::move(got[0].contents);
  }

  // The member from the thread (waiting for it), or nothing when the loader
  // is to extract it itself.
  std::optional<Bytes> Take(const std::string& name) {
    auto at = positions_.find(name);
    if (at == positions_.end()) return std::nullopt;
    std::unique_lock<std::mutex> lock(mutex_);
    if (at->second + 1 > reached_) reached_ = at->second + 1;
    wake_.notify_all();
    auto slot = slots_.find(at->second);
    if (slot == slots_.end()) return std::nullopt;
    wake_.wait(lock, [&] { return slot->second.done; });
    Slot taken = std::move(slot->second);
    slots_.erase(slot);
    if (taken.error) std::rethrow_exception(taken.error);
    if (!taken.extracted) return std::nullopt;
    return std::move(taken.member);
  }

 private:
  struct Slot {
    bool done = false;
    bool extracted = false;
    Bytes member;
    std::exception_ptr error;
  };

  void Work(const std::string& path, const std::string& password, const std::vector<std::string>& order) {
    std::optional<ZipArchive> archive;
    try {
      archive.emplace(ZipArchive::Open(path, password));
    } catch (...) {
      // the loader extracts everything itself
    }
    // two of its members at a time, decrypted side by side
    for (std::size_t i = 1; i < order.size(); i += 4) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return closing_ || i < reached_ + kAhead; });
        if (closing_) break;
      }
      const bool two = i + 2 < order.size();
      std::array<ZipExtraction, 2> got;
      if (archive) {
        if (two) {
          got = archive->ExtractTwo(order[i], order[i + 2]);
        } else {
          try {
            got[0].contents = archive->Extract(order[i]);
            got[0].extracted = true;
          } catch (...) {
            got[0].error = std::current_exception();
          }
        }
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t k = 0; k < (two ? 2u : 1u); ++k) {
          auto at = slots_.find(i + 2 * k);
          if (at == slots_.end()) continue;
          at->second.done = true;
          at->second.extracted = archive && got[k].extracted;
          at->second.member = std::move(got[k].contents);
          at->second.error = archive ? got[k].error : nullptr;
        }
      }
      wake_.notify_all();
    }
    // what is left is the loader's to extract
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [position, slot] : slots_)
      if (!slot.done) slot.done = true;
    wake_.notify_all();
  }

  std::unordered_map<std::string, std::size_t> positions_;
  const std::vector<std::string> order_;
  std::vector<bool> threadOwns_;  // the positions the thread extracts (fixed once it runs)
  // the second of the loader's last two, until it is asked for
  std::optional<ZipExtraction> kept_;
  std::string keptName_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::size_t, Slot> slots_;  // the thread's members, by position in the load order
  std::size_t reached_ = 0;            // positions the loader has asked for
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace

void TLeccion::OpenArchive(const std::string& path, const std::string& password,
                           const std::function<void(int, int)>& onScene) {
  ZipArchive archive = ZipArchive::Open(path, password);
  {
    MemoryStream index(archive.Extract(kLessonIndexMember));
    ReadIndex(index);
  }
  // the resources' members in the order the loop below reads them
  std::vector<std::string> loadOrder;
  {
    std::set<std::int32_t> seen;
    for (const auto& scene : scenes_)
      for (const auto& p : scene->Placements())
        if (p->ResourceNumber > 0 && !FindResourceByNumber(p->ResourceNumber) && seen.insert(p->ResourceNumber).second)
          loadOrder.push_back(ResourceMemberName(p->ResourceNumber));
  }
  MemberPrefetcher prefetcher(path, password, loadOrder);
  PictureDecoder decoder;
  std::size_t order = 0;
  try {
    const int sceneCount = SceneCount();
    for (int i = 0; i < sceneCount; ++i) {
      if (onScene) onScene(i, sceneCount);
      for (const auto& p : scenes_[static_cast<std::size_t>(i)]->Placements()) {
        p->Resource = FindResourceByNumber(p->ResourceNumber);
        if (p->Resource || p->ResourceNumber <= 0) continue;
        std::unique_ptr<TRecurso> resource = NewResourceOfType(p->ResourceType);
        if (!resource) {
          // Loading stops at a placement whose type no resource class has.
          throw LectorioError("La lección contiene un recurso de tipo desconocido (" +
                                  std::to_string(p->ResourceType) + ").",
                              "scene " + std::to_string(i) + ", resource " + std::to_string(p->ResourceNumber));
        }
        const std::string name = ResourceMemberName(p->ResourceNumber);
        MemoryStream member(prefetcher.Member(archive, name));
        if (auto* image = dynamic_cast<TRecursoImagen*>(resource.get())) {
          image->ReadRecord(member, Version, false);
          if (!image->Picture.Empty()) decoder.Add(order, &image->Picture);
        } else {
          resource->ReadFromStream(member, Version);
        }
        ++order;
        resource->Number = p->ResourceNumber;
        p->Resource = resource.get();
        AddResource(std::move(resource));
      }
    }
  } catch (...) {
    // A picture that failed before this point failed first.
    decoder.Finish();
    if (auto earlier = decoder.FirstFailure(order)) std::rethrow_exception(earlier);
    throw;
  }
  decoder.Finish();
  if (auto failure = decoder.FirstFailure()) std::rethrow_exception(failure);
  for (const auto& r : resources_)
    if (auto* flow = dynamic_cast<TRecursoCuadroFlujo*>(r.get())) flow->TargetScene = SceneAt(flow->TargetSceneIndex);
}

void TLeccion::WriteArchive(const std::string& path, const std::string& password, bool compact) const {
  ZipWriter writer(path, password);
  MemoryStream index;
  WriteIndex(index, kNewestLessonVersion);
  writer.Add(kLessonIndexMember, index.TakeData());
  std::vector<std::int32_t> written;
  auto writeResource = [&](const TRecurso& r) {
    if (r.Number <= 0) return;
    for (std::int32_t n : written)
      if (n == r.Number) return;
    written.push_back(r.Number);
    MemoryStream member;
    if (compact) r.WriteCompact(member);
    else r.WriteExact(member);
    writer.Add(ResourceMemberName(r.Number), member.TakeData());
  };
  for (const auto& r : resources_) writeResource(*r);
  writer.Commit();
}

}  // namespace lectorio::document

#pragma once
// A lesson built in memory and the lesson window on it, offscreen, with the
// clock driven by hand and the scene's players replaced by ones that only
// remember whether they play.
#include <gtest/gtest.h>

#include <QApplication>

#include "document/Lesson.h"
#include "interactivity/InteractivityKinds.h"
#include "interactivity/PointerKinds.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "player/LessonViewer.h"
#include "screens/ScreenContentCodecImpl.h"

namespace lectorio::player {

using namespace lectorio::document;

class WatchedMedia : public SceneMedia {
 public:
  WatchedMedia(Kind kind, QString file) : kind_(kind), file_(std::move(file)) {}
  Kind MediaKind() const override { return kind_; }
  void Play() override { playing_ = true; }
  void Stop() override { playing_ = false; }
  bool Playing() const override { return playing_; }
  QString File() const { return file_; }

 private:
  Kind kind_;
  QString file_;
  bool playing_ = false;
};

// A lesson made in memory: resources numbered in order, placements at
// given bounds.
class LessonBuilding {
 protected:
  template <typename T>
  T& AddResource() {
    auto r = std::make_unique<T>();
    r->Number = static_cast<std::int32_t>(lesson_.Resources().size()) + 1;
    T& ref = *r;
    lesson_.AddResource(std::move(r));
    return ref;
  }

  static void Place(TEscena& scene, TRecurso& r, QRect bounds = QRect(10, 10, 100, 50)) {
    TRecursoEscena& p = scene.AddPlacement();
    p.Left = bounds.x();
    p.Top = bounds.y();
    p.Width = bounds.width();
    p.Height = bounds.height();
    p.Resource = &r;
    p.ResourceNumber = r.Number;
    p.ResourceType = r.ResourceType();
  }

  TLeccion lesson_;
};

class LessonWindow : public ::testing::Test, public LessonBuilding {
 protected:
  void SetUp() override {
    interactivity::InstallInteractivityKinds();
    screens::InstallScreenContentCodec();
    platform::SetClock(&clock_);
    // boxes are remembered, never shown (a modal box would wait for a click)
    platform::SetMessageBoxHook([this](platform::BoxKind, const QString&, const QString& text) { boxes_ << text; });
  }
  void TearDown() override {
    delete viewer_;
    platform::SetMessageBoxHook({});
    platform::SetClock(nullptr);
  }

  TEscena& AddScene(bool withTask = false) {
    TEscena& s = lesson_.AddScene();
    if (withTask) s.Interactivity = std::make_unique<interactivity::TClicInteractivity>();
    return s;
  }

  void Open(int start = 0, bool voice = true) {
    viewer_ = new TfrmLessonViewer(lesson_, start, voice);
    viewer_->SetMediaFactory([this](SceneMedia::Kind kind, const QString& file, QWidget*) {
      auto m = std::make_unique<WatchedMedia>(kind, file);
      media_.push_back(m.get());
      return m;
    });
    viewer_->PrepareWindow();
    viewer_->show();
    Pump();
  }

  void Pump() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  TfrmLessonViewer* viewer_ = nullptr;
  platform::ManualClock clock_;
  std::vector<WatchedMedia*> media_;
  QStringList boxes_;
};

}  // namespace lectorio::player

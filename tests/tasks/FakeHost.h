#pragma once
// A lesson window as a task sees it, with nothing behind it: a scene area of
// 800x550, and a record of every outcome and guidance the task asked for.
#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/Lesson.h"
#include "platform/Clock.h"
#include "tasks/SceneTask.h"

namespace lectorio::tasks::test {

struct Highlight {
  TRect rect;
  TColor colour;
  std::string caption;
};

class FakeHost : public TaskHost {
 public:
  FakeHost() : scene_(&lesson_) {
    area_.resize(800, 550);
    area_.show();
  }
  ~FakeHost() override {
    for (auto& c : controls) delete c.data();
  }

  document::TEscena& CurrentScene() override { return scene_; }
  QWidget* SceneArea() override { return &area_; }
  void AddInteractivityControl(QWidget* control) override { controls.emplace_back(control); }
  QWidget* ScreenControl(const std::string&) override { return nullptr; }
  void TaskSucceeded() override { ++succeeded; }
  void TaskDoneAfterPause() override { ++succeeded; }
  void CountWrongAction() override { ++wrong; }
  void TaskFailed(bool timeExceeded) override { failed.push_back(timeExceeded); }
  void ShowWrongActionNotice() override { ++notices; }
  void ShowHighlight(const TRect& rect, TColor colour, const std::string& caption) override {
    highlights.push_back({rect, colour, caption});
  }
  void HideHighlight() override { ++hidden; }
  void ClipPointer(const TRect& rect) override { clips.push_back(rect); }
  void ReleasePointer() override { ++releases; }
  void RestartTimeLimit() override { ++restarts; }
  // Files of the scene, in a folder of the test's own.
  std::string NewTempFile(const std::string& extension) override {
    if (noTempFolder) throw std::runtime_error("cannot create a temporary folder");
    tempFiles.push_back(files_.filePath(QStringLiteral("f%1").arg(tempFiles.size())).toStdString() + extension);
    return tempFiles.back();
  }
  void EnableExit() override { ++exitsEnabled; }
  std::string ServerBaseUrl() override { return baseUrl; }

  void ResetCounts() {
    succeeded = wrong = notices = hidden = releases = restarts = exitsEnabled = 0;
    failed.clear();
    highlights.clear();
    clips.clear();
  }

  int succeeded = 0, wrong = 0, notices = 0, hidden = 0, releases = 0, restarts = 0, exitsEnabled = 0;
  std::string baseUrl;
  bool noTempFolder = false;  // NewTempFile fails as without a temporary folder
  std::vector<bool> failed;
  std::vector<Highlight> highlights;
  std::vector<TRect> clips;
  std::vector<QPointer<QWidget>> controls;
  std::vector<std::string> tempFiles;

 private:
  QTemporaryDir files_;
  document::TLeccion lesson_;
  document::TEscena scene_;
  QWidget area_;
};

// The manual clock for the test's lifetime.
class ManualTime {
 public:
  ManualTime() { platform::SetClock(&clock); }
  ~ManualTime() { platform::SetClock(nullptr); }
  void Advance(int ms) {
    clock.Advance(ms);
    QApplication::processEvents();
  }
  platform::ManualClock clock;
};

}  // namespace lectorio::tasks::test

#pragma once
// A player of the scene: a video, a sound (a sound resource or the audio of
// a spoken text) or an animation. The scene area starts them by kind when
// the scene starts and stops them when it is torn down.
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace lectorio::player {

class SceneMedia {
 public:
  enum Kind { Video = 0, Sound = 1, Animation = 2 };
  virtual ~SceneMedia() = default;
  virtual Kind MediaKind() const = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual bool Playing() const = 0;
  // Whether what it shows is on the screen, or never will be (a movie whose
  // page is still starting is not, nor a video before its first frame).
  virtual bool Shown() const { return true; }
};

// Makes the players of the scene (replaceable, so that tests can watch them):
// the kind, the media file and the panel it plays on (none for a sound).
using MediaFactory = std::function<std::unique_ptr<SceneMedia>(SceneMedia::Kind, const QString& file, QWidget* panel)>;

}  // namespace lectorio::player

#pragma once
// The virtual display. The program never changes the learner's real screen
// resolution: each window fills the screen with black and shows its stage
// (800 x 600 or 1024 x 768 design pixels) centred, scaled up without
// distortion when the screen is larger. One scale factor per process, fitted
// to the larger stage, is set through QT_SCALE_FACTOR before the application
// object exists. SetDisplayMode keeps its meaning for the code above: it
// records the mode asked for, and the screen size it reports is the stage's.
#include <QSize>
#include <QWidget>

namespace lectorio::platform {

// Computes the factor from the primary screen (asked of the X server, or,
// on other window systems, of a short-lived QGuiApplication) and sets
// QT_SCALE_FACTOR. Call in main() before the
// QApplication. LECTORIO_SCALE in the environment overrides the factor.
// Returns the factor used.
double ConfigureDisplayScaling(int argc, char** argv);
// The factor for a screen of that many device pixels: max(1, min(w/1024, h/768)).
double StageScaleFor(QSize devicePixels);

// The display mode the program asked for last; starts at the real screen's
// size in design pixels.
QSize CurrentDisplayMode();
// Records the display mode (the stage size the code above designs for). The
// real resolution is left alone.
void SetDisplayMode(int width, int height);

// A black full-screen window holding one stage widget centred on it.
class StageWindow : public QWidget {
 public:
  explicit StageWindow(QWidget* stage, QWidget* parent = nullptr);
  QWidget* Stage() const { return stage_; }
  // Fills the screen (geometry first, for sessions without a window manager).
  void ShowOnScreen();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* stage_;
  const uchar* prefaulted_ = nullptr;  // the screen buffer whose pages are mapped
};

}  // namespace lectorio::platform

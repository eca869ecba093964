#pragma once
// The demo course's two Flash movies, written by our own movie writer:
//
//   animacion.swf  the animation of the lesson "Tablas y listas": two
//                  squares that cross a light stage in opposite directions
//   arrastre.swf   the movie of its drag task: a table of cells over which
//                  an orange cell travels, frame by frame, from the centre
//                  of the task's start box to the centre of its end box
//
// make-movies writes them into examples/demo/media; a test checks that the
// files kept there are still what these functions write.
#include "platform/SwfWriter.h"

namespace lectorio::demo {

struct DemoMovie {
  const char* fileName;
  Bytes (*make)();
};

Bytes MakeAnimationMovie();
Bytes MakeDragMovie();

// Where the travelling cell of the drag movie is on a frame (0 for the
// first): its top left corner, in the movie's pixels.
struct CellPlace {
  double x = 0, y = 0;
};
CellPlace DragMovieCellAt(int frame);

inline constexpr int kDragMovieWidth = 600, kDragMovieHeight = 350, kDragMovieFrames = 30;
inline constexpr int kAnimationWidth = 320, kAnimationHeight = 160, kAnimationFrames = 36;

inline constexpr DemoMovie kDemoMovies[] = {
    {"animacion.swf", &MakeAnimationMovie},
    {"arrastre.swf", &MakeDragMovie},
};

}  // namespace lectorio::demo

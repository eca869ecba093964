#include "DemoMovies.h"

namespace lectorio::demo {

using platform::swf::MovieWriter;
using platform::swf::Rgb;

namespace {

constexpr double kFrameRate = 12;

// Along a straight line from `from` to `to`, evenly over `frames` frames.
double Between(double from, double to, int frame, int frames) {
  return frames > 1 ? from + (to - from) * frame / (frames - 1) : from;
}

}  // namespace

Bytes MakeAnimationMovie() {
  MovieWriter movie(8, kAnimationWidth, kAnimationHeight, kFrameRate);
  movie.FileAttributes(0);
  movie.SetBackgroundColor(Rgb{238, 243, 250});
  constexpr double kSide = 48;
  movie.DefineRectangle(1, kSide, kSide, Rgb{41, 128, 185});  // blue, left to right, above
  movie.DefineRectangle(2, kSide, kSide, Rgb{192, 57, 43});   // red, right to left, below
  movie.DefineRectangle(3, kAnimationWidth - 20, 4, Rgb{120, 130, 150});  // the line between them
  movie.PlaceObject(1, 3, 10, kAnimationHeight / 2.0 - 2);
  const double right = kAnimationWidth - 10 - kSide;
  for (int f = 0; f < kAnimationFrames; ++f) {
    const double blue = Between(10, right, f, kAnimationFrames);
    const double red = Between(right, 10, f, kAnimationFrames);
    if (f == 0) {
      movie.PlaceObject(2, 1, blue, 20);
      movie.PlaceObject(3, 2, red, kAnimationHeight - 20 - kSide);
    } else {
      movie.MoveObject(2, blue, 20);
      movie.MoveObject(3, red, kAnimationHeight - 20 - kSide);
    }
    movie.ShowFrame();
  }
  return movie.Finish();
}

// The drag task's boxes, in the movie's pixels (the movie's panel stands at
// the task's video area, 100,100): start 50..110 x 100..140, end 450..510 x
// 200..240. The cell has their size and travels between their corners.
constexpr double kCellWidth = 60, kCellHeight = 40;
constexpr double kFromX = 50, kFromY = 100, kToX = 450, kToY = 200;

CellPlace DragMovieCellAt(int frame) {
  return {Between(kFromX, kToX, frame, kDragMovieFrames), Between(kFromY, kToY, frame, kDragMovieFrames)};
}

Bytes MakeDragMovie() {
  MovieWriter movie(8, kDragMovieWidth, kDragMovieHeight, kFrameRate);
  movie.FileAttributes(0);
  movie.SetBackgroundColor(Rgb{255, 255, 255});
  // a table of pale cells, one place apart, under the travelling cell
  movie.DefineRectangle(1, kCellWidth - 2, kCellHeight - 2, Rgb{226, 232, 240});
  movie.DefineRectangle(2, kCellWidth, kCellHeight, Rgb{230, 126, 34});
  std::uint16_t depth = 1;
  for (int row = 0; row * kCellHeight < kDragMovieHeight - 30; ++row)
    for (int column = 0; column * kCellWidth < kDragMovieWidth - 20; ++column)
      movie.PlaceObject(depth++, 1, 10 + column * kCellWidth + 1, 20 + row * kCellHeight + 1);
  for (int f = 0; f < kDragMovieFrames; ++f) {
    const CellPlace at = DragMovieCellAt(f);
    if (f == 0)
      movie.PlaceObject(depth, 2, at.x, at.y);
    else
      movie.MoveObject(depth, at.x, at.y);
    movie.ShowFrame();
  }
  return movie.Finish();
}

}  // namespace lectorio::demo

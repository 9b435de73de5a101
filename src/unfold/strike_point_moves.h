// A gusset's strike lines stay on the flanges it stood on after the unbend has taken it off; their
// points are where it met each flange. A piece the unbend or the rebend moves takes the points
// lying on it along, so that the flat pattern draws each line across the developed bend and the
// folded part gets the points back where they were.
#pragma once

#include <vector>

#include "math/tw_math.h"
#include "moniker/strike_lines.h"

class TWSMStrikePointMoves {
 public:
  // The points of the strike lines on the body, before any piece moves. 0 or the failing code.
  [[nodiscard]] int Collect(int body);
  // The piece has just moved by fold: the points that lay on it go with it. 0 or the kernel's code.
  [[nodiscard]] int NotePiece(int piece, const TWTmat &fold);
  // The whole body has moved by t: every point goes with it.
  void NoteWholeBody(const TWTmat &t);
  // The strike lines on the body take the new places. 0 or the failing code.
  [[nodiscard]] int Apply(int body) const;

 private:
  std::vector<std::array<double, 3>> points_;
  KrStrikePointMoves moves_;
};

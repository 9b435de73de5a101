// Classified pieces made by hand, as the classification of a render would give them: each with a
// segment of its own carrying the visibility flags and a 2-D curve record of the given letter.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "flatpattern/rendered_line_classes.h"

namespace rpfix {

struct PieceList {
  std::vector<std::unique_ptr<CVHLSegment>> segments;
  TWSMClassifiedPieces pieces;
  template <class T>
  void Add(char letter, const T &record, int pieceClass, uint16_t flags) {
    segments.push_back(std::make_unique<CVHLSegment>());
    segments.back()->flags = flags;
    TWSMSharedCurve curve = TWSMMakeSharedCurve();
    curve->curve = new T(record);
    curve->type = letter;
    pieces.Append(segments.back().get(), curve, pieceClass, 0);
  }
};

}  // namespace rpfix

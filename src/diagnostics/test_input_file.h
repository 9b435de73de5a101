// Test-input files that let a flattening or unbend case be replayed outside the host: a ".IN"
// text naming a body file with the case's arguments, and the body beside it, both in the
// private temporary folder. Written only while debug switch 5 is on; callers ignore the result,
// since a debug file must never change the modelling it describes.
#pragma once

#include <string>

#include "taglist/tag_list.h"

// Arguments of a flat case. A zero tag means the entity is not given. frame holds three
// triples: origin, normal and first axis of the flat.
struct TWSMFlatTestInput {
  int body = 0;
  int identifierEntity = 0;
  const double *frame = nullptr;
  int referenceEdge = 0;
  int referenceVertex = 0;
  int outerType = 0;
  double outerValue = 0;
  int innerType = 0;
  double innerValue = 0;
  int removeRipRelief = 0;
  int simplify = 0;
  double minArcLength = 0;
  double deviationTolerance = 0;
};

// 1 when written or when switch 5 is off, 0 on a failure, which leaves neither a partial ".IN"
// nor a partial body. The ".IN" is created exclusively, never over or through an existing entry.
[[nodiscard]] int TWSMWriteFlatTestInputFile(const TWSMFlatTestInput &input);
[[nodiscard]] int TWSMWriteUnbendTestInputFile(int body, double thickness, int stationary, TAG_LIST *bends);
// The first free prefix + "001".."999" whose ".in" is absent from the temporary folder: 1, or 0
// when all are taken or there is no folder.
[[nodiscard]] int TWSMFindFreeTestInputName(const char *prefix, std::string *name);

// The cut of a new bend's flat strips out of the part: the strip faces swept through the
// thickness into a slab, its side faces named, subtracted from the part.
#pragma once

#include "math/tw_math.h"

struct TWSMSplitArgs {
  int sideFace;
  int bendFace;
  int cutFace;  // a second strip (of the part or of its own sheet) or 0
  double thickness;
  TWVector3 baseDirection;
  int firstNamingTag;
  int secondNamingTag;
  int partBody;
  int segmentId1, segmentId2;
  int featureType;
  unsigned computeVersion;
  int *body;  // in/out
  int wantSyncData;
};

// 0, 0x80004005, or a bind-data registration's negative code.
[[nodiscard]] int TWSMSplitBodyAtNewBend(const TWSMSplitArgs &args);
// No-merge attributes on the body's edges that run along the face, next to a face with a
// curved edge; never fails.
void TWSMMarkNoMergeEdgesAtFace(int body, int face);
// True when the face has an edge that is not a line.
[[nodiscard]] bool TWSMFaceHasNonLinearEdge(int face);

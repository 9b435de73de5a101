// The ends of a contour flange's run along its connect edge: the point where each end lies when
// the flange keeps its setback from the part's neighbouring edge, and the direction in which each
// end face is laid (square to the part's side face or along its layer).
#pragma once

#include "math/tw_math.h"

// The point of one end: the connect point (a kernel point) moved along the part's layer edge at
// the vertex it lies on, so that the flange keeps the setback s from that edge; inside the edge,
// the point moved by s into the part. 0, or 0x80004005 (also for a chain's joint until chained
// flanges are built).
[[nodiscard]] int TWSMComputeFlangeEndVector(double setback, int point, int edge, int thicknessFace, int chained,
                                             int arc, int joint, TWPoint3 *out);

struct TWSMFlangeEndRequest {
  int endExtensionCode;  // 29 the start end only, 30 the far end only, any other both
  int startEndCode;      // 76 square to the side face, 77 along the layer
  int endEndCode;
  double thickness;
  int workingEdge;
  int thicknessFace;
  int connectPoint;  // a kernel point
  TWPoint3 extentStart, extentEnd;
  TWVector3 direction;     // the run's unit direction D
  TWVector3 profileStart;  // the profile's unit direction t at its connect vertex
  int chained;
};
// End vectors A (start end) and B (far end); an end not computed keeps its value. 0, or
// 0x80004005.
[[nodiscard]] int TWSMComputeFlangeEndDirections(const TWSMFlangeEndRequest &request, TWVector3 *a, TWVector3 *b);
// At each end of the edge, the sheet-metal face on the far side of the bend that meets the edge
// there (its other layer's face unless faceOnly or the bend is an outer one); written only when
// the start point is one of the edge's ends, in (start end, far end) order. 0, or 0x80004005.
[[nodiscard]] int TWSMFindFacesAcrossEndBends(int baseFace, int edge, TWPoint3 start, int faceOnly, int *startFace,
                                              int *endFace);

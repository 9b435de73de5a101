// Carrying the faces of a deformed region from where they attach now (the old anchor curve Cold)
// onto a target curve Cnew and surface: in mode 0 a point of Cold goes to the same parameter of
// Cnew (the faces follow a rebuilt bend), in mode 1 to the same arc length, scaled, from where the
// curves meet (a bend developed onto the flat). Off the curve a point keeps its distances along
// the face's normal and across the curve.
#pragma once

#include "math/tw_math.h"

struct TWSMTransferTarget {
  int faceSurface;
  int startCurve;  // Cs of the group's leading face
  int isV;
  int side;
  int mode;
  int reverse;
  int oldCurve;  // Cold
  double scale;
  int newSurface;
  int newCurve;     // Cnew
  int newEndCurve;  // where the carried face ends on the target, or 0
  int targetSide;
  int senseAgree;
};

// The point of the line or circle A carried onto B: its arc length from the curves' meeting
// point, times the scale, laid off along B. 1, or 0 when A or B is neither or a query fails.
[[nodiscard]] int TWSMTransferPointAlongCurves(int curveA, int curveB, int reverse, double scale, TWPoint3 point,
                                               double out[3]);
// The point carried onto the target; 1 or 0.
[[nodiscard]] int TWSMTransferPointOntoTarget(const TWSMTransferTarget &t, TWPoint3 point, double out[3]);
// A line or circle edge square to Cold (within 1e-5) moved rigidly onto the target (mode 1): a
// moved copy of its curve and the interval between its carried ends. 0, or 0x80004005 when the
// edge is of another kind, not square, or a query fails.
[[nodiscard]] int TWSMTransferEdgeByFrame(int edge, const TWSMTransferTarget &t, int *curve, double interval[2]);
// The edge's start, end and mid points carried onto the target: 1 when all three are, else 0.
[[nodiscard]] int TWSMTransferEdgeEndPoints(int edge, const TWSMTransferTarget &t, TWPoint3 *start, TWPoint3 *end,
                                            TWPoint3 *mid);
// The edge's curve through its transferred samples, ends snapped onto Cnew or the new end curve
// within 1e-7. 0 or 0x80004005.
[[nodiscard]] int TWSMTransferEdgeCurve(int edge, const TWSMTransferTarget &t, int *curve);
// A sheet face on the new surface bounded by the loop's transferred edges. 0 or 0x80004005.
[[nodiscard]] int TWSMMakeTransferredLoopSheet(int loop, const TWSMTransferTarget &t, int *sheet);
// The sheet of the face carried onto the target (its attribute and index kept); 0x80004005 on
// failure. A face hanging on its Face1Id face without a common edge cannot be carried.
[[nodiscard]] int TWSMTransferFaceOntoTarget(int face, const TWSMTransferTarget &t, int featureType,
                                             unsigned computeVersion, int *sheet);

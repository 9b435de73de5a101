// Points of a face that runs along a straight line (the bend line of the older flange
// geometry): the face's edge nearest the line, the far ends of its neighbours, their feet on
// the line and the four corners of a strip between the face and the line; and whether two faces
// span the same stretch of the line. Nothing here changes the model.
#pragma once

#include "math/tw_math.h"

// The edge of the face whose mid point lies nearest the line through P along D; the first of
// equally near edges wins and a face without edges gives 0. 0, or 0x80004005 when a query fails.
[[nodiscard]] int TWFindFaceEdgeNearestLine(int face, TWPoint3 P, TWVector3 D, int *edge);
// 1 when the end points of the two edges coincide pairwise (within 1e-8) in either order; 0
// otherwise or when a query fails.
[[nodiscard]] int TWEdgesHaveSameEndPoints(int edgeA, int edgeB);

// S-E is the nearest edge, oriented along the line; SS and ES are the far ends of the edges
// leaving S and E; footS and footES lie on the line. Q1..Q4 bound the strip: Q1, Q2 halfway
// from S and E towards the line, Q3, Q4 beyond ES and SS by ES's distance from the line.
struct TWSMFaceStripPoints {
  TWPoint3 S, E, ES, SS;
  TWPoint3 footS, footES;
  TWPoint3 Q1, Q2, Q3, Q4;
};
// The strip points of the face against the line through P along D (unit). The fourth argument
// is accepted and not used. 0, or 0x80004005 when a query fails.
[[nodiscard]] int TWSMComputeFaceStripPoints(int face, TWPoint3 P, TWVector3 D, const TWVector3 *unused, TWSMFaceStripPoints *out);
// flagA is 0 when face A's strip spans exactly the stretch between the feet of X1 and X2 on the
// line through O along D, else 1; flagB the same for face B. 0, or 0x80004005.
[[nodiscard]] int TWSMCompareFaceSpansOnLine(int faceA, int faceB, TWPoint3 X1, TWPoint3 X2, TWPoint3 O, TWVector3 D, int *flagA,
                               int *flagB);

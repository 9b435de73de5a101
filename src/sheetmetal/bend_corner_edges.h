// Bend questions of the corner code: the bends at a corner edge, the bend at an edge with what is
// across it, how a point is carried across a bend along its neutral arc, the angle two face edges
// make at a vertex, and corner geometry stored in a close-corner attribute in a frame of the
// corner's own (origin O, unit axes X and Y).
#pragma once

#include "math/tw_math.h"

// The two bends of a corner edge: the linear finder for a straight edge, the curved one otherwise.
[[nodiscard]] int TWSMFindBendsFromCornerEdge(int cornerEdge, int bends[2]);
// The same with the ordered finder for a straight edge.
[[nodiscard]] int TWSMFindBendsFromCornerEdgeOrdered(int cornerEdge, int bends[2]);
// The first bend (or deformed bend) face of the edge, its other-layer face and the face across the
// edge from it; 1 when all three were found, else 0 (*bend written once found).
[[nodiscard]] int TWSMGetBendAndFacesAtEdge(int edge, int *bend, int *otherLayerBend, int *otherFace);
// The transform that turns the far side's tangent frame at C into the near side's tangent plane,
// moved by the neutral arc length of the bend: A the bend-line direction, B on the near tangent
// line, C on the far one. 0, a negative props status, or 0x80004005.
[[nodiscard]] int TWSMBuildTransformAcrossBendNeutralArc(const int &bend, double thickness, TWDirection3 a, TWPoint3 b,
                                                         TWPoint3 c, TWTmat *out);
// The angle between the chords of the face's two edges at the vertex; 1, or 0 unless exactly two
// edges of the face meet there.
[[nodiscard]] int TWSMGetAngleBetweenFaceEdgesAtVertex(int face, int vertex, double *angle);

struct TWSMCornerFrame {
  TWPoint3 origin;
  TWVector3 x, y;
};
[[nodiscard]] int TWSMPutCloseCornerAttributeWithVectorsInFrame(int entity, int role, const TWSMCornerFrame &frame,
                                                                TWPoint3 p1, TWPoint3 p2);
[[nodiscard]] int TWSMPutCloseCornerAttributeWith4DoublesInFrame(int entity, int role, const TWSMCornerFrame &frame,
                                                                 TWPoint3 p, double d);
[[nodiscard]] int TWSMPutCloseCornerAttributeExtendedInFrame(int entity, int role, const TWSMCornerFrame &frame,
                                                             TWPoint3 p, TWDirection3 d, double s1, double s2,
                                                             double s3);

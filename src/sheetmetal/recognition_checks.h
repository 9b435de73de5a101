// Checks and repairs the recognition of a thin solid makes around a bend: whether an edge runs
// along a bend edge, the two sides of a bend region, the repair of a straight edge whose curve the
// modelling left slightly off its faces' line, the re-pairing of two layer faces at a sharp bend,
// and the nearest opposed face.
#pragma once

#include "taglist/tag_list.h"

// Adds (unique) the edges the two entities share; 0, or a negative status.
[[nodiscard]] int TWSMFindCommonEdgesBetweenEntities(int entityA, int entityB, TAG_LIST *edges);
// 1 when each end vertex of the edge has exactly two faces with a face or bend attribute and an
// edge of the body with a bend attribute is collinear with it; else 0.
[[nodiscard]] int TWSMIsEdgeAtBendEdge(int body, int edge);
// Puts a straight edge onto the line where its two faces meet, its vertices onto their nearest
// points of that line. Left alone when the faces do not meet in exactly one line, or when the
// edge's chord runs along the line (1e-9) and its precision is 1e-8 or better or its curve is a
// line. 1 when repaired or left alone; 0 on a failure, the edge then keeping its old geometry.
[[nodiscard]] int TWSMRepairLinearEdgeGeometry(int edge);
// The sides of the bend region entered from the face: side 1 the face, side 2 the bend (with the
// curved faces next to the tangent faces that reach side 1 in mode), the faces tangent to the bend
// across its straight edges, and the curved faces across the thickness from the bend's edges with
// side 1 (extraCurved). *ok 0 when it is no bend region to recognise. Nonzero, or 0 on a failure.
[[nodiscard]] int TWSMCollectBendRegionSides(int face, int bend, int *ok, TAG_LIST *side1, TAG_LIST *side2,
                                             TAG_LIST *extraCurved, TAG_LIST *tangent, int mode);
// The sharp edges of P with the bend side (edges1) and of the layer groups of P's other-layer face
// Q and of the bend side's (edges2, those of the first's convexity left out). *ok 0 when they are
// no bend; *repaired 1 (and *ok 0) when an inner bend edge of P or Q meets them again, P and Q then
// re-paired. The last status.
[[nodiscard]] int TWSMRepairLayerPairAtBend(int body, int faceP, int faceQ, int bendSide, TAG_LIST *edges1,
                                            TAG_LIST *edges2, int *ok, int *repaired);
// The nearest face of the body exactly opposed to a planar face (or coaxial with a cylindrical
// one) whose topological and surface distances agree (1e-5); nonzero when found.
[[nodiscard]] int TWSMFindNearestOpposedFace(int face, int *otherFace, double *distance);

// The marks recognition leaves on a thin body: side (thickness) faces marked 10701 between two
// layer faces, and sharp edges taken as bends of a given radius, paired across the layers.
//
// Statuses: "nonzero success, 0 failure". Nothing here takes a partition mark: attributes written
// before a failure stay and the caller rolls back.
#pragma once

#include "taglist/tag_list.h"

// The temporary marker value of a side (thickness) face found by the recognition.
inline constexpr int kTWSMThicknessFaceMarker = 10701;

// Bend attributes on the edges where two planar regions meet, layer 1 and layer 2 in step: the
// convex side has radius + thickness with the outer Props 4, the other the radius with the inner
// Props 2. 0 for empty lists or lists of different length.
[[nodiscard]] int TWSMPlaceSMBendAttrsWithRadiusOnBothLayers(TAG_LIST *layer1Edges, TAG_LIST *layer2Edges, double nf,
                                                             double radius, double thickness);
// *out 1 when the edge is convex seen from its first face (kernel order).
[[nodiscard]] int TWSMIsEdgeConvexOnFirstFace(int edge, int *out);

// Marks 10701 every face adjacent to both faces (another temporary marker there is replaced).
[[nodiscard]] int TWSMMarkThicknessFacesBetweenLayers(int layerFace, int oppositeFace);
// 1 when the face's first temporary marker holds 10701.
[[nodiscard]] int TWSMIsThicknessFaceMarked(int face);
// 1 when marked already or marked now; 0 when the marker cannot be placed.
[[nodiscard]] int TWSMMarkThicknessFace(int face);
// Appends the faces across the face's outer linear edges and the curved faces across any of its
// linear edges, each once, leaving out those marked 10701.
[[nodiscard]] int TWSMGetUnmarkedNeighbourFaces(int face, TAG_LIST *out);

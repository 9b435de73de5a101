// Bend reliefs cut into a finished sheet-metal body by sweeping a relief profile through the
// flange at each end of each bend: the reach is measured from the faces around the bend end, the
// profile drawn in the flange's plane and swept through the thickness. Beside it the tidying of
// rip reliefs next to a bend, the collection of connected rip-relief faces and the transfer of
// property attributes across a split.
#pragma once

#include "taglist/tag_list.h"

// Relief values of a bend without a bend-relief attribute: rectangular, 0.001 wide, 0.002 deep.
inline constexpr int kTWSMDefaultReliefKind = 51;
inline constexpr double kTWSMDefaultReliefWidth = 0.001;
inline constexpr double kTWSMDefaultReliefDepth = 0.002;

// Every outer bend of a sheet-metal body: 1 for no body or one that is not sheet metal
// (unchanged); else the last bend's result, stopping at the first negative one.
[[nodiscard]] int TWSMSweepBendReliefsOfBody(int body);
// The reliefs at both ends of one bend face and the tidying of rip reliefs beside it.
[[nodiscard]] int TWSMSweepBendReliefsOfBend(int bend);
// The relief at the end of bend A where the face B closes it; 0 also when nothing fits (nothing
// cut), 0x80004005 on a failed step.
[[nodiscard]] int TWSMSweepReliefAtBendEnd(int body, int bend, int face, int kind, double width, double depth,
                                           double thickness);
// A relief of the width and depth at the corner of the flange on bend A and the face B.
[[nodiscard]] int TWSMSweepReliefAtFlangeCorner(int body, int bend, int face, int kind, double width, double depth,
                                                double thickness);
// Imprints lines at the vertices of the bend's edges across its thickness; the grouping's status.
[[nodiscard]] int TWSMImprintBendEdgeLines(int bend);
// Puts F on the plane through the edge that Q and B share, square to B; 0, or 0x80004005 when a
// query fails or the kernel refuses the new surface.
[[nodiscard]] int TWSMReplaceFaceByPlaneAtBendEdge(int face, int bend, int faceB);
// Purges the list; for a rip-relief face that is no bend, fills it with the rip-relief faces (no
// bend) connected to it through such faces. 0.
[[nodiscard]] int TWSMCollectConnectedRipReliefFaces(int face, TAG_LIST *faces);
// Copies property attributes across the pairs of edges (old, new) of a split of F into A2 and B2;
// 0, or 0x80004005.
struct TWSMEdgePairs {
  const int (*pairs)[2];
  int count;
};
[[nodiscard]] int TWSMTransferPropertyAttributesAcrossEdges(int face, int faceA2, int faceB2, TWSMEdgePairs pairs);

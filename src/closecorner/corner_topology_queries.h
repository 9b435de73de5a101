// Topology questions round a closed corner: the straight thickness edge a corner is closed along,
// its corner and side faces, the smooth chain of corner edges on the face across it, the side edge
// and the inner-layer thickness edge, the corner bend and its flange, and the bend's axis.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// The mold edges (bend to layer face) among the vertex's edges.
[[nodiscard]] int TWSMCountMoldEdgesAtVertex(int vertex);
// 0 when the edge is a straight thickness edge (no mold edge) of a corner that can be closed: a
// bend arc at an end, the arc's far vertex a meeting of mold edges with a straight side edge, the
// corner faces (the face across the edge from its sheet-metal face, then the arc's faces without a
// bend attribute) and the planar side faces of the side edge, each group touching the sheet by a
// straight edge, readable bends at the side edge's ends, no other straight edge of those faces
// ending where mold edges meet. 0x80004005 (or a failed bend read's status) otherwise.
[[nodiscard]] int TWSMCheckCloseCornerThicknessEdge(int edge, TAG_LIST *faces, TAG_LIST *sideFaces);
// The edges of the edge's smooth chain that lie on the face across it from its sheet-metal face,
// the corner arc (a curved one with an end where mold edges meet) left out, in chain order. 0 or
// 0x80004005.
[[nodiscard]] int TWSMGetCornerFaceEdgeChain(int edge, TAG_LIST *chain);
// On the face X across the edge from its sheet-metal face: the side edge (straight, neither mold
// nor thickness edge, an end where straight mold edges meet), and through the arc at its end and
// that arc's planar face, the inner-layer thickness edge of the corner. 0 or 0x80004005.
[[nodiscard]] int TWSMFindCornerSideEdgeAndInnerEdge(int edge, int *innerEdge, int *sideEdge);
// The thickness edge's twin on the inner layer of its corner bend: the edge itself when the bend
// beside its sheet-metal face is the inner face (props bit 2), its other-layer edge when the outer
// (bit 4). 0, or 0x80004005 with neither bit or no corner bend.
[[nodiscard]] int TWSMGetInnerThicknessEdgeOfCorner(int edge, int *innerEdge);
// Whether the bend face has a vertex where mold edges meet and, among that vertex's other edges,
// one with the face across the edge from its sheet-metal face.
[[nodiscard]] bool TWSMIsCornerBendOfEdge(int edge, int bend);
// From the ends of the edge: the bend (outer layer) on the planar face's curved non-mold edges,
// the flange (the layer face on the vertex's first mold edge, beside that bend), and the bend's
// curved non-mold edge that shares a vertex with the edge. 0 or 0x80004005.
[[nodiscard]] int TWSMFindCornerBendAndFlange(int edge, int face, int *arcEdge, int *bend, int *flange);
// The axis of the cylindrical bend at the face's corner, pointing from the bend's straight edge's
// far end towards the corner vertex. 0 or 0x80004005.
[[nodiscard]] int TWSMGetCornerBendAxisDirection(int face, TWVector3 *direction);

// The removal of closed corners: the material that closes a corner is cut away along the ends of
// its bends (and flanges) with sheets, the faces the closure added go, and the new end faces are
// handed back for naming.
#pragma once

#include <vector>

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// The two-bend closed corner at the corner edge taken out: per side the new face beside the bend
// and beside the flange. 0 (also for a concave corner whose flanges lie flat with the base:
// nothing done), 0x80070057 when the edge is no such corner edge or the bend ends are not
// parallel, 0x80004005 or the failing step's status (the part may be cut part way).
[[nodiscard]] int TWSMRemoveClosedCornerAtBends(int cornerEdge, int bendSideFaces[2], int flangeSideFaces[2]);
// The cut at one bend of a concave corner: cap across the bend at the corner vertex and patch
// across the flange's end up to the outer face. 0 or a failure status.
[[nodiscard]] int TWSMRemoveClosedCornerAtBend(int baseFace, int bend, int flangeFace, int outerFace,
                                               const TAG_LIST &chain, int *bendSideFace, int *flangeSideFace);
// The cut of a relief corner: the closure cut away past the relief's reach (walls across the
// base), the corner faces healed away and both bends made whole again up to where the bend lines
// cross, the flanges keeping their lengths; bendSideFaces get the bends' new ends. 0 or a failure
// status.
[[nodiscard]] int TWSMRemoveClosedCornerWithCornerFace(int baseFace, const int bends[2], const int flangeFaces[2],
                                                       const int sideFaces[2], const int cornerFaces[3],
                                                       const int outerFaces[2], int bendSideFaces[2],
                                                       int flangeSideFaces[2]);
// A planar cap closing the bend in its cross-section through P (a point of the tangent edge e1),
// between e1 and e2 and across the thickness, its normal pointing along e1 towards P. 0,
// 0x80070057 when the edges are not parallel, 0x80004005 or the other-layer lookup's status.
[[nodiscard]] int TWSMCreateBendEndCapSheet(int bend, int e1, int e2, TWPoint3 p, int *sheet);
// A planar patch across the flange's thickness along its tangent edge e with the bend, from P's
// place on e to the face g; its normal points from e towards P. 0 or a failure status.
[[nodiscard]] int TWSMCreateFlangeEndPatchSheet(int flangeFace, int g, int e, TWPoint3 p, int *sheet);

// The corners of a patch between a bend face and its other-layer face: P0 to P1 along the bend
// face, P2 to P3 along the other layer, P1-P2 and P3-P0 across the thickness.
struct TWSMBendLayerPatchPoints {
  TWPoint3 P[4];
};
// A four-sided sheet face spanning the bend's thickness between the points: its layer sides are
// arcs about the bend axis when P0-P1 runs square to the axis, else helices about it (turning by
// the angle between the two radial directions while they advance along the axis); its side from
// P2 to P3 carries close-corner role 6. 0, 0x80004005 when a helix would turn by less than 1e-5
// or a step fails, or the other-layer lookup's status.
[[nodiscard]] int TWSMBuildBendLayerPatchFace(int bend, const TWSMBendLayerPatchPoints &points, int *sheet);

// Subtracts the sheets from the body, keeping what lies behind them (their backs face the part
// that stays); on success the sheets are consumed and productEdges gets the new edges that still
// exist. 0 or 0x80004005 (the body and the sheets as they were).
[[nodiscard]] int TWSMCutCornerWithSheets(int body, const std::vector<int> &sheets, std::vector<int> *productEdges);

// A three-bend closed corner found from its faces and taken out: the fill face rebuilt, or each
// bend cut back and given a corner patch's surface. The new faces (values, up to three) get role
// 10. 0; 1 when the faces are no recognised three-bend corner (nothing changed); negative.
[[nodiscard]] int TWSMRemoveClosedCornerFromFaces(TAG_LIST *faces, int values[3]);
// The cut path of the three-bend removal. 0 or negative.
[[nodiscard]] int TWSMRemove3BendClosedCorner(const int facesAtBends[3], const int facesAtFaces[4], int values[3]);

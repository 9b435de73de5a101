// Panel corners of a flat: rip-relief notches filled, marked small faces merged, panel corners
// and doglegs closed by merges, prisms or offsets of the side faces.
#pragma once

#include "taglist/tag_list.h"

// The four passes in order; the status of the last (dogleg) pass.
[[nodiscard]] int TWSMTreatPanelCornersOnFlat(int body, int featureType, unsigned version);

// Fills the notch between adjacent rip-relief faces with a block united with the flat; 0, or
// 0x80004005 at the first fill that fails (the fills before stay).
[[nodiscard]] int TWSMFillRipReliefCorners(int body, int featureType, unsigned version);
// Merges the pairs of small faces at marked corner edges; 0 or 0x80004005.
[[nodiscard]] int TWSMMergeFacesAtMarkedCornerEdges(int body);
// The panel-corner and dogleg passes: 0 (the dogleg pass: the status of its last prism fill or
// offset), or 0x80004005 when the faces cannot be listed.
[[nodiscard]] int TWSMTreatPanelCornerFaces(int body);
[[nodiscard]] int TWSMTreatPanelCornerDoglegFaces(int body);
// Reduces the tolerances of every edge and vertex to what the geometry needs.
void TWSMOptimiseBodyEdgesAndVertices(int body);
// Fills the corner between two perpendicular relief faces with a block united with the flat
// (when one carries the panel rectangular-relief marker or a corner edge is tiny) and joins the
// block's faces into the layer faces. 0 also when nothing was to be done; 0x80004005.
[[nodiscard]] int TWSMFillCornerWithBlock(int faceA, int faceB, int featureType, unsigned version);
// True when the two faces share an edge and the edges opposite it are alike and close enough
// for the faces to become one.
[[nodiscard]] int TWSMCanMergeQuadrilateralFaces(int faceA, int faceB);
// Merges two four-sided faces across their common edge. 0 without a change when they are not
// both four-sided or cannot be merged; 0x80004005 on failure. The merge itself (the join and the
// corner triangles) is not built yet and answers 0x80004005.
[[nodiscard]] int TWSMMergeQuadrilateralFaces(int faceA, int faceB, int healAfter);
// The same at a dogleg: keepSense chooses which side of the common edge survives, and with
// dogleg set a corner triangle whose default neighbour is not a bend goes into the face across
// its other corner edge, its vertices merged afterwards. 0 without a change when the faces do not
// qualify; 0x80004005 on failure. Like the plain merge, the join itself is not built yet and
// answers 0x80004005.
[[nodiscard]] int TWSMCanMergeQuadrilateralFacesAtDogleg(int faceA, int faceB);
[[nodiscard]] int TWSMMergeQuadrilateralFacesAtDogleg(int faceA, int faceB, int healAfter, int keepSense, int dogleg);
// The marked face merged with its first neighbour that is a side face at a bend and not coplanar
// with it; a failed merge is rolled back. 0 or 0x80004005.
[[nodiscard]] int TWSMMergeDoglegFace(int face);
// The two chains of edges along the bend sides of a panel corner (the marked face and its
// coplanar neighbours); 0 or 0x80004005.
[[nodiscard]] int TWSMGetPanelCornerEdgeChains(TAG_LIST *faces, TAG_LIST *chainA, TAG_LIST *chainB);
// How to close the corner: 0 by offsetting its side faces, 1 by a prism, 2 as a dogleg.
[[nodiscard]] int TWSMClassifyPanelCorner(TAG_LIST *faces);
// Whether the corner steps back alike on both sides: its second chain edges parallel, its third
// ones too, at the same distance apart. A corner whose chains cannot be built, or hold fewer than
// two edges each, counts as regular.
[[nodiscard]] bool TWSMIsRegularPanelCorner(TAG_LIST *faces);
// Closing a panel corner (the marked face and its coplanar neighbours). Each leaves a corner of
// more than two faces as it is (0).
// A prism on the corner's bend-side edge chains, extruded through the sheet and united with the
// flat; its new faces are named. 0 or 0x80004005 (the caller rolls back).
[[nodiscard]] int TWSMFillPanelCornerWithPrism(TAG_LIST *faces);
// The prism: the polygon of the chains' vertices closed by the meeting point of the bend-side
// edges beyond both chain ends, extruded by depth away from the bends. 0, 61 for a polygon of
// fewer than three points, 0x80004005.
[[nodiscard]] int TWSMBuildPanelCornerPrism(TAG_LIST *chainA, TAG_LIST *chainB, double depth, int *prism);
// Offsets the pair of side faces beside the corner with the smaller gap by the corner's width;
// an offset that does not come out clean is rolled back. 0 or 0x80004005.
[[nodiscard]] int TWSMCloseCornerByOffset(TAG_LIST *faces);
// Moves the side faces around the corner (and those in line with them along their bends) half
// the distance between the first two, then merges those two when the corner's faces are gone.
[[nodiscard]] int TWSMCloseCornerGapByOffset(TAG_LIST *faces);

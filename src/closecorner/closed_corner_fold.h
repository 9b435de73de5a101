// Closed corners through rebend and bend-angle edits, and the pieces of that work the corner
// controls use for new corners: the corner point of a bend end with the size a relief may take
// there, and the unite that merges a corner piece into its bend.
#pragma once

#include "math/tw_math.h"

// The corner point of a flange bend A ending against bend B, and how large a relief may be there.
struct TWSMCornerGapArgs {
  int bendA = 0;            // the flange bend (plain or deformed)
  int bendB = 0;            // the bend it ends against
  int third = 0;            // handed on with the two bends; the measure does not read it
  double thickness = 0.0;
  TWDirection3 d1{};        // along bend A's mold edge, towards the corner
  TWPoint3 p2{};            // the corner vertex point of bend A
  TWPoint3 p3{};            // the end of bend A's end edge in its flange
  double *limit = nullptr;  // in: the relief's half size; out: the size it may take
  int *side = nullptr;      // out: 1 the relief reaches past the corner (a cut), 0 it stays short
  TWPoint3 *corner = nullptr;
};
// I is where the half neutral arcs of both bends, laid off from the corner vertex, meet in the
// developed plane; dmax and dmin are its largest distance to P2 and the developed P3 and its
// smallest to the three corner lines. A limit up to dmax cuts (side 1); one at or below
// dmin - 1e-8 stays short (side 0); in between the nearer end of the band is taken, and the short
// one always in history-free mode. 0 or 0x80004005.
[[nodiscard]] int TWSMComputeCornerPointAndGapLimit(const TWSMCornerGapArgs &args);
// The corner point I of the measure above alone (limit and side are not read): 0, 0x80070057
// without a corner out-pointer, 0x80004005 when bend B has no mold edge at P2, a bend lacks its
// attribute or the two developed lines do not meet.
[[nodiscard]] int TWSMComputeCornerPointOfBends(const TWSMCornerGapArgs &args);

// Unites the tool into the target, with coincident imprints merged or kept; 0, or 0x80004005 when
// the kernel fails or reports a failed boolean.
[[nodiscard]] int TWSMUniteCornerBody(int target, int tool, bool mergeImprinted);
// The unite with coincident imprints merged, by which a corner patch joins its bend.
[[nodiscard]] int TWSMUniteMergingImprints(int target, int tool);

#include "taglist/tag_list.h"

// Closes a three-bend corner at its three corner edges: A and B end the two flange bends at the
// corner, C is the corner edge on the third bend. The end faces beside A and B and the corner's
// thickness face become one face, split into the planar corner face through the four outer
// corners of the flange ends and two side faces fitted to the old corner edges; all three get
// role 8 and are added to newFaces. 0 or 0x80004005.
[[nodiscard]] int TWSMReplaceCornerByPlanarFace(int a, int b, int c, TAG_LIST *newFaces);
// Tidies the face and joins each neighbour that shares two edges with it into one; 1 on success.
int TWSMMergeDoubledEdgesOfFace(int face);
// The corner's three edges from one of them: two role-4 (or deformed-bend) edges at its ends make
// it the corner edge C; one makes it A with that one as C and the next role-4 edge at C as B. A, B,
// C and their other-layer counterparts are marked taken (role 6). 0; 0x80004005 when no triple is
// found or a mark fails; the counterpart lookup's negative status (edges marked so far stay).
[[nodiscard]] int TWSMFindCornerEdgeTriple(int edge, int *a, int *b, int *c);
// Cuts the cone of the corner size from the closed corner at A, B, C, listing the cone's faces;
// 0 or 0x80004005.
[[nodiscard]] int TWSMCutCornerCone(int a, int b, int c, TAG_LIST *coneFaces);
// Gives the face the plane through the two edges (both made straight first; the plane's normal
// is a x b) and turns the faces across its other edges to planes and lines where they now lie
// flat. 0 or 0x80004005.
[[nodiscard]] int TWSMMakeFacePlanarThroughEdges(int face, int a, int b);

// Three finders and a refit kept with the corner rebuild though no step calls them.
// Puts on the face a surface fitted to its edges; where none spans its loops the kernel's fill
// makes it from them instead. 0 or 0x80004005.
[[nodiscard]] int TWSMRefitFaceSurfaceFromEdges(int face);
// The entity's first edge between a sheet-metal face and a face that is neither a sheet-metal
// face nor a bend (0 when it has none); 0, 0x80070057 without an out-pointer, 0x80004005 when the
// edges or their faces cannot be listed.
[[nodiscard]] int TWSMFindEdgeBetweenSheetFaceAndOther(int entity, int *edge);
// Of the faces that join A and B (faces next to both), the first curved edge two of them share
// (0 when none); every other curved edge of those faces into others and, where one is found, its
// counterpart on the other layer into counterparts. 0, 0x80070057 without an out-pointer,
// 0x80004005 when a topology query fails.
[[nodiscard]] int TWSMFindCurvedEdgeBetweenCornerFaces(int faceA, int faceB, int *edge, TAG_LIST *others,
                                                      TAG_LIST *counterparts);

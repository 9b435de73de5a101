// The flat body of a part whose sheet-metal attributes were written by the recognition: a new
// solid built beside the part from pieces. Each layer-1 face becomes a slab in its flat place,
// bend faces are detached and developed by the unfold, each sharp bend (a bend attribute on the
// edge between two planar regions) becomes a strip of its bend allowance, deformed bends are
// developed, and everything is united.
#pragma once

#include "base/part_outcome.h"
#include "math/tw_math.h"
#include "moniker/sm_id.h"
#include "sheetmetal/bend_numbers.h"
#include "taglist/tag_list.h"

// Flat sizes of a sharp bend: the setback L = R tan((pi - A) / 2) and the bend allowance
// BA = (Rin + NF T)(pi - A), Rin = R when Props has the inner bit 0x2, else R - T.
struct TWSMSharpBendSizes {
  double setback;
  double allowance;
};
[[nodiscard]] TWSMSharpBendSizes TWSMGetSharpBendSizes(const TWSMBendNumbers &bend, int props);

// The flat body in *flatBody from the stationary face (or an edge, whose stationary face the
// unfold finds). The temporary markers of the body are removed and its refold matrices reset
// afterwards. Status 0, 0x80004005 or a callee's status; on failure nothing built is left.
[[nodiscard]] PartOutcome TWSMBuildFlatBodyOfRecognizedPart(PartOutcome *outcome, int *body, int stationaryEntity,
                                                            double thickness, int featureType, int computeVersion,
                                                            int *flatBody);
// The slabs of the faces of one layer-1 face attribute, swept along the direction; a face with a
// sharp-bend edge loses the setback strip along it first. Each slab's near cap takes the layer
// face's attributes and its far cap those of the first other-layer face.
[[nodiscard]] PartOutcome TWSMBuildFlatSlabOfLayerFace(PartOutcome *outcome, int faceAttribute, int body,
                                                       double thickness, const double direction[3], TAG_LIST *slabs);
// The face as a sheet without the strip of setback width along each of its sharp-bend edges
// (each bend cut once); nonzero success, 0 failure (*sheet 0).
[[nodiscard]] int TWSMCutSetbackStripsFromFaceSheet(int face, int *sheet);
// Deletes from the sheet (a copy of `face`, cut along its sharp bends) every face that has an edge
// on an edge of the face carrying the sharp bend's id: the sheet's own edges carry no attributes,
// so the face it was made from tells where the bend runs. Nonzero success, 0 failure.
[[nodiscard]] int TWSMDeleteSheetFacesAtSharpBend(int sheet, TWSMID id, int face);
// The developed strip of a sharp bend, half from each side, each side moved flat by its fold
// matrix and swept through the thickness, united into pieces that carry the bend's attributes.
[[nodiscard]] int TWSMBuildFlatSharpBend(int edge, double thickness, int featureType, int computeVersion,
                                         TAG_LIST *pieces);
// The face's half of the allowance as sheets beside the edge: the setback strip cut down to
// half the allowance, lengthened to it, or kept when it already is (within 1e-8).
[[nodiscard]] int TWSMBuildHalfBendStrip(int face, int edge, double thickness, int featureType, int computeVersion,
                                         TAG_LIST *strips);
// The strips lengthened by the distance beyond the sharp bend's edge (a rectangle on each strip
// edge lying on an edge of the bend's id, away from the face along -D, facing along N, united with
// the strips); nonzero success, 0 failure.
[[nodiscard]] int TWSMExtendHalfBendStrip(int edge, const TWVector3 &D, const TWVector3 &N, double distance,
                                          int featureType, int computeVersion, TAG_LIST *strips);
// One unite (tolerance 1e-5) of every body of both lists into the first; the resulting bodies
// replace *out. 1, or 0 when a list is empty or the unite fails.
[[nodiscard]] int TWSMUniteFlatPieceLists(TAG_LIST *a, TAG_LIST *b, int featureType, int computeVersion,
                                          TAG_LIST *out);
// The bend attributes of the sharp-bend edge and of its other-layer bend on the near (facing
// against the direction) and far caps of each piece; nonzero success, 0 failure.
[[nodiscard]] int TWSMCopyBendAttrsToFlatBendFaces(int edge, const TAG_LIST &bodies, const TWVector3 &direction);
// The marker that carries a face's rip-relief borders from the part onto its flat slab.
inline constexpr int kTWSMRipReliefBorderMarker = 3949;
// Marks the face's common edge with each neighbour that carries the rip-relief marker; 0 or
// 0x80004005.
[[nodiscard]] int TWSMMarkRipReliefEdgesOfFace(int face);
// Each face of the body's marked edges that is no sheet-metal face gets the rip-relief marker;
// 0 or 0x80004005.
[[nodiscard]] int TWSMPlaceRipReliefOnMarkedEdges(int body);
// *out 1 when an edge of the face carries a bend attribute (of the id, when given).
[[nodiscard]] int TWSMFaceHasSharpBendEdge(int face, int *out, const TWSMID *id);
// The two faces the sharp-bend edge joins, in the kernel's order.
[[nodiscard]] int TWSMGetFacesOfSharpBend(int edge, int *face1, int *face2);

// A developed bend sheet turned into a slab of the sheet thickness, by a sweep along the flat
// normal or by the thickening, with the old face's sheet-metal attributes, names and bind data
// moved onto the slab: its caps stand for the old face and its twin, its sides for the old side
// faces. And the imprint that puts a bend face's inner boundaries onto its developed sheet.
#pragma once

#include <qz/qz.h>

#include "base/part_outcome.h"
#include "taglist/tag_list.h"
#include "unfold/pair_arrays.h"

// The edge pairs of the last bend slab, plug edges left out; they live for the process.
extern TWTagPairArray TWSMLastSweepEdgeMap;

// Sweeps *sheet along the direction by the thickness; *sheet is then the slab.
[[nodiscard]] PartOutcome TWSMSweepUnfoldedSheetToSolid(PartOutcome *outcome, int oldFace, int *sheet, double thickness,
                                          const double direction[3], int spare1, int namingFeatureId,
                                          int featureType, unsigned computeVersion, int body, int namingOwner,
                                          int spare2, TWTagPairArray *edgeMap, int copyFlag, int faceMap);
// Thickens *sheet by the thickness; the caps swap for a bend of pi or more.
[[nodiscard]] PartOutcome TWSMThickenUnfoldedSheetToSolid(PartOutcome *outcome, int oldFace, int *sheet, double thickness,
                                            double bendAngle, int namingFeatureId, int featureType,
                                            unsigned computeVersion, int body, int namingOwner, int spare,
                                            TWTagPairArray *edgeMap);
// 0 or a negative code.
[[nodiscard]] int TWSMTransferAttributesToUnfoldedSolid(int oldFace, int slab, int cap1, int cap2, int namingFeatureId, int body,
                                          int namingOwner, int spare, TWTagPairArray *edgeMap, int copyFlag,
                                          int faceMap);
[[nodiscard]] int TWSMNameUnfoldedSolidFaces(int oldFace, int cap1, int cap2, int namingFeatureId, int body, int namingOwner,
                               TWTagPairArray *edgeMap);
// 0 or 0x80004005.
[[nodiscard]] int TWSMCopyFaceAttributesToNewFace(int copyFlag, int oldFace, int newFace, int namingFeatureId, int namingOwner);
// Non-zero on success.
[[nodiscard]] int TWSMImprintOnOriginalBendFace(int sheet, const TAG_LIST &tools, TWTagPairArray *edgeMap);
// Pairs {edge, map-curve kind} of the body's edges that carry a map-curve attribute; 0 or
// 0x80004005.
[[nodiscard]] int TWSMCollectMapCurveEdges(TWTagPairArray *edges, int body);
// The new edges of an imprint stand for the tool edges they lie on: each takes its tool edge's
// place as the second of the edge map's first pair that holds it, and a tool edge's map-curve
// kind (from mapCurves, {edge, kind} pairs). 0 (also without an edge map), or 0x80004005 when a
// tool edge is in no pair or a map-curve attribute cannot be put; pairs updated before that stay.
[[nodiscard]] int TWSMUpdateEdgeMapFromImprint(const QZ_imprint_r_t &tracking, const TWTagPairArray &mapCurves,
                                               TWTagPairArray *edgeMap);
// Non-zero with the face at the sheet's first laminar edge.
[[nodiscard]] int TWSMGetLaminarFaceOfSheet(int sheet, int *face);
void TWSMGetLastSweepEdgeMap(TWTagPairArray *out);

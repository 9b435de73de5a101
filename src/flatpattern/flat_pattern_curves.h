// The flat pattern of a part as classified plane curves: centre lines first, then every rendered
// line of the flat seen along the normal of its flat face, with the transform that places the
// curves' plane in model space.
#pragma once

#include "base/wide_string.h"
#include "flatpattern/flat_pattern.h"
#include "flatpattern/flat_pattern_records.h"
#include "flatpattern/hidden_line.h"
#include "moniker/sm_id.h"

// Written to the status cell when the flat pattern cannot be made.
inline constexpr int TWSM_FLAT_CURVES_NO_FLAT = 0x882;
// The marker that finds the flat face again in a copy of its body.
inline constexpr int kTWSMCopiedFlatFaceMarker = 10651;

// 0, or 0x80004005 with the model as it was (records appended stay in the vector).
[[nodiscard]] int TWSMGetFlatPatternCurves(int entity, int flatFace, TWSMFlatPatternCurveVector *curves, int *statusCell,
                                           TWWideString material, int referenceEdge, int referenceVertex, int makeFlat,
                                           TWTmat *transformOut);
[[nodiscard]] bool TWSMExtractFlatPatternCurves(int body, int flatFace, const TWSMFlatPlacement *placement,
                                                TWSMFlatPatternCurveVector *curves, int *statusCell,
                                                int *flatPatternErrorCell, TWSMBendTable table, TWWideString material,
                                                int referenceEdge, int referenceVertex, int makeFlat,
                                                TWTmat *transformOut);
// The SM id of a face, or of the sheet face or bend of an edge: 0 or 0x80004005.
[[nodiscard]] int TWSMGetSMIDOfEntity(int entity, TWSMID *out);
// A copy of the body and the face in it that lies where the face lies in the body: the face is
// marked (its other markers dropped) before the copy and keeps the mark. True when the copy holds
// the marked face (or, failing that, an edge with the mark).
[[nodiscard]] bool TWSMCopyBodyWithMarkedFace(int body, int face, int *copy, int *faceInCopy);
// The flat pattern made for the curves: the SM id of the flat face into *smid, then the flat by
// the reference edge and vertex when both are given (makeFlat its place option), else by the flat
// face as the stationary entity. The flat's body goes to *bodyOut on a result that is not negative.
[[nodiscard]] int TWSMMakeFlatPatternForCurves(int body, int referenceEdge, int referenceVertex,
                                               const TWSMFlatPlacement *placement, int *bodyOut, TWSMID *smid,
                                               int makeFlat, int flatFace, int *errorCell);
// The flat face of the SM id (the given one when the id has none in the body) and the planes of
// it and of its face on the other layer, each with the outward normal of its face.
[[nodiscard]] bool TWSMGetFlatFacePlanes(int *flatFace, int body, const TWSMID *smid, TWSMLayerPlane *top,
                                         TWSMLayerPlane *bottom);
// Leaves the flat face of the SM id, and then its face on the other layer, with one face-and-bend
// attribute each, their first face attribute. True when nothing failed; also true, without
// touching the other layer, when the flat face has no face attribute.
[[nodiscard]] bool TWSMCleanFlatFaceAttributes(int body, const TWSMID *smid);
// The transform that carries the top plane's 2-D system (x along its x direction, y = normal x
// x) from the plane z = 0 of model space onto the plane.
void TWSMFlatPlaneTransform(const TWSMLayerPlane &top, TWTmat *out);
// Renders the body along the reversed normal of the top plane: true when the render succeeded.
[[nodiscard]] bool TWSMRenderFlatBody(int body, const TWSMLayerPlane *top, CVHLRenderer *renderer);
struct TWSMClassifiedPieces;
// Appends a record per classified piece (its own copy of the curve, kind from the segment's
// visibility, code from class and side), leaving out a line or arc that repeats one already in
// the vector; false for an unknown letter or class (the records appended so far stay).
[[nodiscard]] bool TWSMAppendClassifiedPieces(const TWSMClassifiedPieces &pieces, TWSMFlatPatternCurveVector *curves);
// The curve code of a classified piece, or -1 for a class that has none.
int TWSMFlatCurveCode(int pieceClass, int side);

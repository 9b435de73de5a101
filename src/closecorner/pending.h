// Close-corner functions the fold engine calls from below this folder: the unbend reopens closed
// corners and the rebend closes them again, and the flat carries the bend plugs' curves.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

struct TWSMSyncCornerData;
// Rebuilds the corners marked for rebuilding after a bend-angle change, listing the entities
// to name; 0 or a negative status.
[[nodiscard]] int TWSMRebuildCloseCornersForBendAngleEdit(int body, int featureType, unsigned computeVersion, TAG_LIST *out);

struct TWTagPairArray;
// Carries the closed corners of a developed bend onto its flat faces: role-4 markings follow the
// edge map, corners of compute version 7 on are re-created by their own step, a role-3 corner
// without role-1 edges only has its face centred. 0, or negative where a corner could not be made
// again (the unfold does not test it). *cap1 and *cap2 may be replaced by the faces that took
// their places.
[[nodiscard]] int TWSMRecreateCloseCornersAfterUnfold(int face, int *cap1, int *cap2, TWTagPairArray *pairs, int word,
                                        unsigned computeVersion);
// The same after a refold; 0 or negative (the refold then fails).
[[nodiscard]] int TWSMRecreateCloseCornersAfterRefold(int face, double thickness, int featureType,
                                                      unsigned computeVersion, int *sheetFace, int *offsetFace,
                                                      TWTagPairArray *pairs);
// Copies the role-4 marks of an opened corner's edges from the old edges of the map to their new
// edges, and nothing else: a bend developed straight to an edited angle keeps the marks by which
// the corner is closed again. 0, 0x80070057 without a map, 0x80004005 when a copy fails.
[[nodiscard]] int TWSMCarryReopenedCornerMarks(TWTagPairArray *pairs);
// Offsets the face across a role-3 corner of the unfolded bend so that it sits half way between
// the bend's two flat edges; 0 or 0x80004005 (0 also when the map gives no such face).
[[nodiscard]] int TWSMCentreCornerFaceAfterUnfold(int bendFace, TWTagPairArray *pairs);

// Opens one closed corner between the flange faces a and b: the corner fill goes, the flange
// faces get their straight edges back (every edge role 4) and *cornerFace, the face between them
// on entry, becomes the face that takes its place (role 10). 0 or negative.
[[nodiscard]] int TWSMRemoveCornerFillFaceAndRestoreEdge(int a, int b, int *cornerFace);
// Closes again the opened corner at the corner face with the opposite face; 0 or negative.
[[nodiscard]] int TWSMRecloseCorner(int cornerFace, int oppositeFace, int featureType, unsigned computeVersion);
// Rebuilds every corner at the role-4 edges of the body, listing the new faces; 0 or negative.
[[nodiscard]] int TWSMRebuildClosedCornersAtCornerEdges(int body, TAG_LIST *newFaces);
// The flat outline of a closed corner's bend plug (the plug edges without their kind-9 edges),
// moved by the fold transform: 2, 3 or 4 curves with their intervals and plug markers, in kernel
// arrays of four entries the caller frees (on failure too, once allocated). 0; 0x80070057 for a
// null array pointer; 0x8007000E when an array cannot be had; the layer query's or a marker's
// negative status; 0x80004005 otherwise.
[[nodiscard]] int TWSMBuildBendPlugFlatCurves(int flatBody, TAG_LIST *plugEdges, TWTagPairArray *pairs, int option,
                                              TWTmat foldTransform, int *count, int **curves, double **intervals,
                                              int **markers);

// The faces of a closed corner's bend plug through unfold and refold. After a bend is developed:
// names the flat faces its plug outline made (0 also when the bend has no plug).
[[nodiscard]] int TWSMNameFlatBendPlugFaces(int bend, int flatBody, int owner, int ownerId, int option,
                                            TWTagPairArray *pairs);
// Per face of a refold: cuts the plug off the refolded bend body, trims it and unites it again,
// then gives the refolded plug edges their kinds and names their faces (0 without plug edges).
[[nodiscard]] int TWSMRefoldBendPlugs(int face, int bendBody, int refoldedFace, TWTagPairArray *pairs, int ownerId,
                                      int owner);
// After the rebend's unite: names the plug faces the rebuilt corners made; 0 or the first failure.
[[nodiscard]] int TWSMNameRefoldedBendPlugFaces(int body, int owner, int ownerId);

// Mirrors the body in the plane through the point with the normal; 0 or negative.
[[nodiscard]] int TWSMReflectBody(int body, TWPoint3 point, TWVector3 normal);
// Sections the face's body at the corner plane along the direction through the other point, moving
// *point onto the section; 0 or negative.
[[nodiscard]] int TWSMSectionBodyAtCornerPlane(int face, TWDirection3 direction, TWPoint3 *point, TWPoint3 other,
                                               double thickness);


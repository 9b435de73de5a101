// A flat face of a cylindrical bend carried back onto the bend cylinder and thickened. The
// boundary refold works in the refold frame (bend line on the y axis, the flat in the xy plane,
// developed along x); the loop and face refolds move the sheets into that frame and back.
#pragma once

#include <functional>
#include <vector>

#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "taglist/tag_list.h"

struct TWTagPairArray;

// The flat one-face sheet refolded onto the cylinder of radius R about the y axis, flat lengths
// kept at rho, placed so that the bend starts at the origin; the new sheet in *out. The flat
// edges' 10009/10010 marks move to the new edges and the edge map's second members become the
// new edges. The frame, when given, takes the part's space into the refold frame the sheet lies
// in: the cylinder is then parametrised by the part's space, alike for every frame. The face
// transform and the two context values are not used. On failure nothing new is left and *out is
// 0; an edge refold's outcome is passed on.
[[nodiscard]] PartOutcome TWSMRefoldBoundaryOnCylinder(PartOutcome *outcome, int sheet, double R, double rho,
                                                       double angle, double thickness, const TWTmat *frame,
                                                       const TWTmat *faceTransform, int context1, int context2,
                                                       TWTagPairArray *pairs, int *out);
// As the core for any angle: above pi the sheet is turned over about x, refolded by 2 pi - angle,
// turned back and shifted by -thickness along z. The frame is not used.
[[nodiscard]] PartOutcome TWSMRefoldBoundaryBody(PartOutcome *outcome, int sheet, double radius, double rho,
                                                 double angle, double thickness, const TWTmat *frame,
                                                 const TWTmat *faceTransform, int context1, int context2,
                                                 TWTagPairArray *pairs, int *out);
// The core (with the frame) followed by a body check, a thicken by the thickness into a solid
// whose layer faces carry 10021 and 10020, and a second check. 0x80070057 for a null body, else 0x80004005 for
// any failed step; a body made before the failure stays in *out for the caller to delete.
[[nodiscard]] PartOutcome TWSMRefoldBoundaryBodyAndThicken(PartOutcome *outcome, int sheet, double R, double rho,
                                                           double angle, double thickness, const TWTmat *frame,
                                                           const TWTmat *faceTransform, int context1, int featureType,
                                                           unsigned computeVersion, int context2,
                                                           TWTagPairArray *pairs, int *out);
// The refold of one loop's flat sheet (in the refold frame) into a new sheet; true on success.
using TWSMBoundaryRefold = std::function<bool(int working, int *sheet)>;
// One loop of a flat face as a sheet refolded by the given step: the loop's sheet (from version 3
// the body of a one-loop face, consumed) moved into the refold frame when one is given, refolded
// and moved back. 0x80070057 for a null loop, else 0x80004005.
[[nodiscard]] PartOutcome TWSMRefoldLoopWith(int loop, const TWTmat *refoldFrame, unsigned computeVersion,
                                             TWTagPairArray *edgeMap, const TWSMBoundaryRefold &refold, int *sheet);
// One loop of a flat face as a refolded sheet in *sheet, in the model's position. From version 3
// the body of a one-loop face is the working sheet and is consumed.
[[nodiscard]] PartOutcome TWSMRefoldLoop(int loop, const TWTmat *refoldFrame, double R, double rho, double angle,
                                         double thickness, const TWTmat *faceTransform, int namingFeatureId,
                                         unsigned computeVersion, int namingOwner, TWTagPairArray *edgeMap,
                                         int *sheet);
// The flat face refolded into a solid piece of the bend in *piece, its marks, corners and names
// carried over. After a failure the piece made so far stays for the caller's rollback.
[[nodiscard]] PartOutcome TWSMRefoldCylindricalBendFace(int face, const TWTmat *refoldFrame, double R, double rho,
                                                        double angle, double thickness, int namingFeatureId,
                                                        int featureType, unsigned computeVersion, int body,
                                                        int namingOwner, int plugContext, int *piece,
                                                        int faceMapFlag, int faceMap,
                                                        const std::vector<int> &keepSquare = {});
// A face lying along a cylindrical bend, refolded with it: its sheets (cut across the bend's
// edges, moved onto the bend's layer) each refolded loop by loop, thickened and moved back off
// the layer by the face's distance. One body per sheet into *out. 0, a passed-on status, or
// 0x80004005; nothing it made is left behind on failure.
[[nodiscard]] PartOutcome TWSMRefoldFaceLyingOnBend(int face, int bendFace, int flag, const TWTmat *refoldFrame, double R,
                                                    double rho, double angle, double thickness, int namingFeatureId,
                                                    int featureType, unsigned computeVersion, int body, int namingOwner,
                                                    TAG_LIST *out);

// Lists, clash tests and frames shared by the refold of bend faces and the unfold of faces
// lying alongside a bend: the faces lying on a bend face, whether two bodies clash or overlap,
// the fold matrix of a bend's neighbour and the refold frame of a bend from its axis data.
#pragma once

#include <vector>

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// Adds the faces that run alongside the bend face (coaxial or parallel, facing its way) beyond
// the faces next to it; side faces joining the bend to its other layer are never added. 0, or
// 0x80004005 when an id or query fails.
[[nodiscard]] int TWSMFindFacesLyingOnBendFace(int bendFace, TAG_LIST *faces);
// True when the kernel clash test finds any clash between the two bodies.
[[nodiscard]] bool TWSMDoBodiesClash(int bodyA, int bodyB);
// True when the bodies abut, coincide or touch.
[[nodiscard]] bool TWSMDoBodiesOverlap(int bodyA, int bodyB);
// The fold matrix of the bend's first Face1-side face (the identity for a reference-thickness
// face; the layer-1 twin's for a face on the other layer); non-zero on success.
[[nodiscard]] int TWSMGetFoldMatrixOfBendNeighbour(int bendFace, TWTmat *out);
struct TWFrameSequence;
struct TWTagPairArray;

// A sheet copy of a flat face, each face edge paired with the identical sheet edge, extended at
// its bend edges but those in keepSquare; 0, the extension's status, or 0x80004005 on a failed
// kernel step.
[[nodiscard]] int TWSMMakeSheetFromFaceWithEdgePairs(int face, int *sheet, TWTagPairArray *pairs,
                                                     const std::vector<int> *keepSquare = nullptr);
// The sheets of a face lying on a bend: its sheet copy cut across the bend's sheet-metal edges,
// each piece offset by d back to the bend's layer; every piece edge is paired with the face edge
// it came from (0 for a new one). 0 or 0x80004005; sheets made before a failure stay in *sheets.
[[nodiscard]] int TWSMMakeOffsetSheetsOfFaceOnBend(int face, int bendFace, double offset, double thickness, int featureType,
                                     unsigned computeVersion, TAG_LIST *sheets, TWTagPairArray *pairs);

// The cone a conical bend is refolded onto: apex, unit axis and semi-angle.
struct TWSMRefoldCone {
  double apex[3];
  double axis[3];
  double semiAngle;
};

// Carries the points of the graphic-bend attributes of the bend face (or, when it has none, of
// its twin) from the flat onto the formed bend: a cylinder of outer radius R and neutral radius
// rho in the refold frame Q; a cone when cone is given; a developed surface when both frame
// sequences and the surface are given. Points of a kind not served keep their value. 0, or the
// first failing kernel call's code.
[[nodiscard]] int TWSMRefoldGraphicBendAttributes(int bendFace, double K, double T, double R, double rho, int offsetFace,
                                    const TWTmat *Q, const TWSMRefoldCone *cone, const TWFrameSequence *formed,
                                    const TWFrameSequence *flat, int developedSurface);
// The frame in which the bend's axis runs along y and its normal along z, from the bend's
// stored axis data; non-zero on success.
[[nodiscard]] int TWSMGetBendAxisFrame(int bendFace, TWTmat *out);
// Unites the tools into (or subtracts them from) the target with the options of a merge of
// faces on a bend; *result the first result body (0 when none). 0 or 0x80004005.
[[nodiscard]] int TWSMMergeBodiesOnBend(int target, const std::vector<int> &tools, int function, int booleanVersion, int *result);

// The corner block: a hexahedron that a rip or a conversion cuts from a corner where three
// faces of one layer meet and that is not a plain three-plane corner, built from offset lines in
// the three faces with corrections for corners that open past a right angle; its faces carry
// close-corner role 14 with the inner corner point. Beside it the offset corner body (a patch or
// a block on the other layer with its side faces moved out) and the bend corner block that finds
// the planar face beyond a bend and builds the offset body there.
#pragma once

#include "math/tw_math.h"

// A plane as an origin and a unit normal.
struct TWSMPlaneRecord {
  TWPoint3 origin;
  TWVector3 normal;
};
// The plane at pA with normal unit((pA - pC) x (pB - pC)); 1.
[[nodiscard]] int TWSMMakePlaneThroughPoints(const TWPoint3 &pA, const TWPoint3 &pB, const TWPoint3 &pC,
                                             TWSMPlaneRecord *out);
// 1 when the angles at P between the directions to D and G, G and M, M and U, U and D add up to
// a full turn within 1e-8 (P inside the quadrilateral D, G, M, U), else 0.
[[nodiscard]] int TWSMIsPointInsideQuad(const TWPoint3 &P, const TWPoint3 &D, const TWPoint3 &G, const TWPoint3 &M,
                                        const TWPoint3 &U);

// The block of the corner of A, B and C reaching d beyond the outer layer into *body: 1 (or the
// answer of the split of its face when both side angles are acute), 0 on any failure with
// nothing left behind.
[[nodiscard]] int TWSMBuildCornerBlockBody(int faceA, int faceB, int faceC, double d, int *body);
// A corner patch (onOtherLayer 0, reaching max(x, y)) or a corner block on the other layer, whose
// side faces are then moved out (always on the other layer, with offsetFaces otherwise).
// Non-zero with *body, or 0.
[[nodiscard]] int TWSMBuildCornerBodyWithOffset(int faceA, int faceB, int faceC, double x, double y, int onOtherLayer,
                                                int offsetFaces, int featureType, unsigned computeVersion, int *body);
// At the corner of A, B and the bend face, the offset corner body for the planar face beyond the
// bend, which replaces *bendFace on success. Non-zero, or 0 (bendFace untouched).
[[nodiscard]] int TWSMBuildBendCornerBlock(int faceA, int faceB, int *bendFace, double d, int featureType,
                                           unsigned computeVersion, int *body);

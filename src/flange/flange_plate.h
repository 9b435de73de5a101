// The flange plate: the host's open profile closed by a straight edge, filled and swept through
// the sheet thickness into the flat part of a new flange, marked for the bend that will join it
// to the part; and the two measurements the builder takes from the profile first.
#pragma once

#include "math/tw_math.h"

// Distance between the edge and the wire's extreme topology towards the edge line (seen from the
// side face's fin of the edge). True with *gap written; false on a failure or a null edge or
// wire (*gap is set to 0 first whenever both are given).
[[nodiscard]] bool TWSMMeasureProfileGap(int edge, int sideFace, int profileWire, double *gap);
// The point of the edge, face or body furthest along direction 1 (ties by 2, then 3) and the
// topology holding it; the kernel's status, 10 for another kind of entity.
[[nodiscard]] int TWFindExtremeOfEntity(const double direction1[3], const double direction2[3],
                                        const double direction3[3], int entity, double point[3], int *topology);
// The unit plane normal of the profile wire turned to the side of the reference; 1, or 0 when
// the wire has no plane normal.
[[nodiscard]] int TWSMGetProfilePlaneNormal(double normal[3], const double reference[3], const int *profileWire);
// The plate from a copy of the profile (the caller's wire is not touched), shifted by the
// position code (1: one thickness against the profile normal; 9: by the setback rule of a bend
// of that angle; else none), closed (10001 on the closing edge), swept along the profile normal
// by the thickness, caps marked 10002 / 10003 and paired as layers 1 and 2 with the base
// transform, the face of the closing edge between them marked 10005. 0 or the pairing's
// status with *plate written; 0x80004005 or a negative callee status on failure, *plate
// untouched and no new body left behind.
[[nodiscard]] int TWSMCreateFlangePlateBody(int profileWire, const double profileNormal[3], const double sideNormal[3],
                                            int positionCode, double thickness, double bendAngle, TWTmat baseTmat,
                                            double setback, int *plate, int firstNamingTag, int secondNamingTag,
                                            int partBody);

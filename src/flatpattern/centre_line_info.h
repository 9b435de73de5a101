// The bend-centre-line information a flat keeps on each bend face: the bend's radius and angle
// and its centre line (or, for a deformed bend, its centre curve), so later steps on the flat
// and the host find the bend after its faces were cut, merged or healed.
#pragma once

#include "moniker/sm_id.h"

// Statuses of the attribute functions besides 0 and the kernel's codes.
inline constexpr int TWSM_CLI_NO_DEFINITION = 3;
inline constexpr int TWSM_CLI_NO_ATTRIBUTE = 19;
inline constexpr int TWSM_CLI_NOT_DEFORMED = 30;

// Writes {radius, angle, flatAngle, centre-line ends} and the flag onto each entity's attribute
// (made when it has none, overwritten when it has one); the first failure, later entities
// unwritten.
[[nodiscard]] int TWSMPutBendCenterLineInfo(double radius, double angle, double flatAngle, const double points[6],
                                            int flag, int count, const int *entities);
// The same for a deformed bend, naming its centre curve (which must be in the face's part) by
// identifier over [t0, t1]. A curve that an earlier write named is deleted.
[[nodiscard]] int TWSMPutDeformedBendCenterLineInfo(double radius, double angle, double flatAngle, int flag, int curve,
                                                    double t0, double t1, int face);
// Reads the entity's attribute; any output but the points may be null. Radius -1.0 when both
// radius and angle are asked and both are zero.
[[nodiscard]] int TWSMGetBendCenterLineInfo(int entity, int *version, double *radius, double *angle, double *flatAngle,
                                            double points[6], int *flag);
[[nodiscard]] int TWSMGetDeformedBendCenterLineInfo(int face, int *version, double *radius, double *angle,
                                                    double *flatAngle, int *curve, double interval[2], int *flag);
// 1 when the entity carries the attribute, else 0 (also without definition or on a failure).
[[nodiscard]] int TWSMHasBendCenterLineInfo(const int *entity);
// The source's values onto the target, when the source's can be read.
void TWSMCopyBendCenterLineInfo(int source, int target);
// The entities of the part carrying the attribute (kernel memory); 0 with *count 0 when none.
[[nodiscard]] int TWSMGetBendCenterLineInfoOwners(int part, int *count, int **owners);
// 1 with *face the face carrying the attribute: itself, or a face of the same bend.
[[nodiscard]] int TWSMFindBendCenterLineInfoFace(int *face);

// Writes the attribute on every bend of the flat face's layer; 0 or 0x80004005, the bends written
// before a failure keeping theirs.
[[nodiscard]] int TWSMWriteBendCenterLines(int body, int flatFace);
// Writes it on the layer-1 bends and deformed bends, the direction flags read for a flat face on
// layer 1 (inverted when it lies on layer 2), a bend without stored angle measured. 0 or
// 0x80004005.
[[nodiscard]] int TWSMWriteBendCenterLinesWithSMID(int body, int flatFace, const TWSMID *smid);

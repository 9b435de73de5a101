// A contour flange lying with a side face on a side face of the part: where that part face
// borders inside-corner relief faces the flange is trimmed onto them, and the builder is told to
// unite flange and part through their coincident faces. Also the included angle of a bend face.
#pragma once

// How near a flange face must lie to a part face to be taken as lying on it (mm).
inline constexpr double kTWSMFlangeFaceCoincidence = 1e-6;
// Plane faces sharing at least this much area (mm2) are coincident for the kernel's test as well:
// its fuzzy common at kTWSMFlangeFaceCoincidence counts any shared area above 1e-6.
inline constexpr double kTWSMSureSharedArea = 1e-4;
// Corners of one face this close to the other's plane: the kernel's fuzzy common, at
// kTWSMFlangeFaceCoincidence, takes the faces as lying in one plane.
inline constexpr double kTWSMSamePlaneGap = 0.1 * kTWSMFlangeFaceCoincidence;

// *unite set (1, or 0 when the part face borders no relief face) only when a side face of the
// flange lies on, or back to back with, a side face of the part; the flange is then trimmed at
// up to three relief vertices (*flangeBody may change). 0 or a failure status.
[[nodiscard]] int TWSMFindCoincidentFlangeFaces(int *flangeBody, int partBody, double thickness, double neutralFactor,
                                                int recomputeContext, int featureType, unsigned computeVersion,
                                                int *unite);
// The kernel's coincidence answer (QZ_FACE_coi_same_c or QZ_FACE_coi_opposed_c) told by measure
// where it is sure, for the search above: two convex plane faces of straight edges, the corners of
// each within a tenth of the coincidence tolerance of the other's plane, sharing an area well
// above what the kernel counts, lie on one another or back to back as their outward normals say.
// False (result untouched) for any other pair, the kernel's test then deciding. The search takes
// it as a library shortcut, off with the others; each answer counts as CoplanarOverlapByMeasure.
[[nodiscard]] bool TWSMCoplanarOverlap(int faceA, int faceB, int *result);
// Bend attributes on the flange's new bend (faces marked 10021 and 10020 beside d) when it has
// none yet; *placed 1 when placed. 0 or a status.
[[nodiscard]] int TWSMPlaceBendAttributesOnCoincidentFlange(int partFace, int flangeFace, double neutralFactor,
                                                            int *placed);
// The bend attributes beside d turned back into the markers 10021 (outer) and 10020, and the
// faces beside the outer one marked 10012.
[[nodiscard]] int TWSMRestoreFlangeBendMarkers(int flangeFace);
// The included angle of a cylindrical bend face (pi flat): pi minus the angle between the
// directions from the axis to two of its straight edges, else pi minus its parameter range.
// 0, or 0x80004005 (angle not written).
[[nodiscard]] int TWSMGetBendFaceAngle(int bendFace, double *angle);

// A flange placed at an offset from its edge: the slab on the side face, one thickness deep and
// the offset wide, that moves the base to where the flange will stand; united with the part or
// cut from it, its faces named, and the new base edge with its two faces found.
#pragma once

// Offset codes.
inline constexpr int kTWSMFlangeOffsetAddsMaterial = 2;
inline constexpr int kTWSMFlangeOffsetPullsEnds = 1;
// Position codes of the slab's faces in their bind data.
inline constexpr int kTWSMOffsetFaceOutward = 118;
inline constexpr int kTWSMOffsetFaceInward = 119;
inline constexpr int kTWSMOffsetFaceEnd2 = 117;
inline constexpr int kTWSMOffsetFaceEnd1 = 116;

// Moves the base of a flange with the open profile by the offset along the side face's outward
// normal (offset code 44: nothing is done, 0). A, B are the flange's ends on the base edge line.
// Outputs the new base edge, side face and base (layer) face. 0 or a non-negative naming status
// on success; 0x807B0015 when the kernel refuses the boolean with its error 547; 0x80004005 or
// a callee's negative status otherwise (the part may then already hold the slab).
[[nodiscard]] int TWSMOffsetFlangeBase(int *body, int profile, int baseEdge, int sideFace, const double A[3],
                                       const double B[3], double thickness, int offsetCode, double offset,
                                       int *newBaseEdge, int *newSideFace, int *newBaseFace, int secondNamingTag,
                                       int featureType, unsigned computeVersion, int firstNamingTag, int segmentId1,
                                       int segmentId2);
// Files the offset bind data on the slab's faces by their normals against the side-face normal
// nS and the flange direction f (118 / 119 along nS with value 0, 117 / 116 along f with the
// segment ids). The last registration's status; 0x80004005 when a query fails.
[[nodiscard]] int TWSMNameFlangeOffsetFaces(int slab, const double nS[3], const double f[3], int secondNamingTag, int body,
                                            int firstNamingTag, int segmentId1, int segmentId2);

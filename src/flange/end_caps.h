// End caps: where a new bend line runs into a neighbouring bend or flange of the base face, a
// tool body sewn from strips and sections through the thickness that cuts the neighbour back to
// the bend line; named for the host and listed for the caller to subtract.
#pragma once

#include "taglist/tag_list.h"

// Extent codes.
inline constexpr int kTWSMEndCapNone = 44;
inline constexpr int kTWSMEndCapNeighbourOnly = 54;
inline constexpr int kTWSMEndCapOneFaceMore = 55;
inline constexpr int kTWSMEndCapWalk = 142;
// Markers on the cap faces.
inline constexpr int kTWSMEndCapClosingStrip = 10101;
inline constexpr int kTWSMEndCapFirstStrip = 10102;
inline constexpr int kTWSMEndCapSectionAgainst = 10105;
inline constexpr int kTWSMEndCapSectionAlong = 10106;
inline constexpr int kTWSMEndCapFaceSectionAgainst = 10109;
inline constexpr int kTWSMEndCapFaceSectionAlong = 10110;

// The caps of the bend line P1-P2 on the base face, for a planar side face: 0 without caps for
// another side face; 0x80004005 when the flange edge or the side-face normal cannot be had;
// otherwise TWSMCreateEndCaps's status.
[[nodiscard]] int TWSMCreateEndCapsOnPlanarFace(int body, int baseFace, int sideFace, const double P1[3],
                                                const double P2[3], double thickness, int secondNamingTag,
                                                int extentCode, TAG_LIST *caps, int firstNamingTag,
                                                int sourceEntity);
// One cap per linear sheet-metal neighbour edge of the base face that the bend line reaches.
// start and end are the flange edge's ends. A non-negative status; 0x80004005 or a negative
// callee status (caps finished before stay listed; the unfinished cap is deleted).
[[nodiscard]] int TWSMCreateEndCaps(int body, int baseFace, const double sideNormal[3], const double start[3],
                                    const double end[3], const double P1[3], const double P2[3], double thickness,
                                    int secondNamingTag, int extentCode, TAG_LIST *caps, int firstNamingTag,
                                    int sourceEntity);
// The face's linear edges whose face across is of the sheet (or lies on a reference-thickness
// face); nothing for a face that is not of the sheet. 0, or 0x80004005.
[[nodiscard]] int TWSMGetLinearSMNeighbourEdgesOfFace(int face, TAG_LIST *edges);
// True when the face is one of the edge's faces (false also on a failed query).
[[nodiscard]] bool TWIsFaceOfEdge(int edge, int face);
// Sews the sheet into the cap with a tolerance of 1e-6, lowered to half its shortest edge;
// 0 or 0x80004005; *cap becomes the sewn body.
[[nodiscard]] int TWSMSewIntoEndCap(int *cap, int sheet);
// Removes 10109 from each cap face that carries it together with another marker.
[[nodiscard]] int TWSMRemoveDuplicateEndCapMarks(int cap);
// The lofted surface through the two curves attached to the face; 1, or 0 on failure.
[[nodiscard]] int TWSMAttachLoftedSurfaceToFace(int curve1, const double interval1[2], int curve2,
                                                const double interval2[2], int face);

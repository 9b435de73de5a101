// End caps: where a new bend line runs into a neighbouring bend or flange of the base face, a
// tool body sewn from strips and sections through the thickness that cuts the neighbour back to
// the bend line; named for the host and listed for the caller to subtract.
#pragma once

#include "taglist/tag_list.h"

// Extent codes.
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
// Those of the edges that contain the point, in the same order; 0, or 0x80004005.
[[nodiscard]] int TWSMGetNeighbourEdgesThroughPoint(int face, const double point[3], TAG_LIST *edges);
// Sets *extentCode to 44 (no cap) or 54 where the neighbour is a bend whose corner at the flange
// edge calls for it; the status.
[[nodiscard]] int TWSMReclassifyEndCapExtent(int baseFace, const double start[3], const double end[3], int edge,
                                             int *extentCode);
// *side 1 when the edge's direction on the base face runs from X towards the flange edge line.
[[nodiscard]] int TWSMGetEndCapSide(int baseFace, int edge, const double X[3], const double start[3],
                                    const double end[3], int *side);
// The strip along the first neighbour edge through X, from X to its end on the side's
// direction, swept through the thickness (towards Y when given, else against the face normal);
// *strip stays 0 when X lies at an end of that edge.
[[nodiscard]] int TWSMCreateEndCapSheet(int face, const double X[3], const double *Y, int side, double thickness,
                                        int reverse, int *nextFace, int *strip);
// The section sheet across the face beyond the edge at X, between both layers; its far end and
// that end's partner on the other layer.
[[nodiscard]] int TWSMCreateEndCapPlaneSheet(int face, int edge, const double X[3], double thickness, int side,
                                             int *nextFace, double far[3], double partner[3], int *sheet);
// The section strip across the face after the neighbour edge through Y; *sheet stays 0 when none
// is made, *stop set where the walk must stop.
[[nodiscard]] int TWSMCreateEndCapFaceSheet(int face, const double Y[3], int side, double thickness, int *nextFace,
                                            double far[3], int *sheet, int *stop);
[[nodiscard]] int TWSMSectionFaceAtPoint(int face, int edge, const double X[3], int *curve, double interval[2]);
[[nodiscard]] int TWSMSectionFaceByPlane(const double normal[3], int face, const double X[3], int *curve,
                                         double interval[2]);
[[nodiscard]] int TWSMGetEndCapDirection(int *edgeOnFace, double direction[3], int face, const TAG_LIST *edges,
                                         const double reference[3], const double Y[3], int *stop);
[[nodiscard]] int TWSMGetEndCapAxisDirection(double direction[3], int face, int otherFace, const double point[3]);
// 10105 / 10106 on the section sheet's face and 10109 / 10110 on the strip's, by the axis.
[[nodiscard]] int TWSMMarkEndCapSectionFaces(int faceA, int sectionSheet, int faceB, int sectionStrip,
                                             const double point[3]);
[[nodiscard]] int TWSMRelateEndCapFaceMonikers(int strip, int face, int firstNamingTag, int secondNamingTag, int body);
// Names the first cap face of each marker value (variant 4 or 5).
[[nodiscard]] int KrMBindEndCapFaces(int cap, int secondNamingTag, int body, int sourceEntity, int variant,
                                     int firstNamingTag);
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

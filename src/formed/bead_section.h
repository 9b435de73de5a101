// The bead's cross section: a closed outline in the local XY plane, symmetric about Y, standing on
// the sheet face y = 0 with the opposite face at y = -t and rising along +Y (the forming
// direction) to the bead's height; its edges marked by role, its two halves for the formed ends
// and the point bead, and the footprint width the bead takes on the sheet with its die round.
#pragma once

#include <vector>

#include "base/tw_vectors.h"
#include "formed/outline_sheets.h"

// Section types: circular, U (flat bottom), V (rounded apex).
inline constexpr int kKrMBeadCircular = 120;
inline constexpr int kKrMBeadU = 121;
inline constexpr int kKrMBeadV = 122;
// Rounds code of a bead without rounds.
inline constexpr int kKrMBeadNoRounds = 102;
// End types: punched end of the given length, punched end of the smallest length, formed end.
inline constexpr int kKrMBeadPunchedEnd = 123;
inline constexpr int kKrMBeadShortPunchedEnd = 124;
inline constexpr int kKrMBeadFormedEnd = 125;
// Direction code that forms along the direction as given (any other reverses it).
inline constexpr int kKrMBeadDirectionAsGiven = 7;
// The bead's feature type.
inline constexpr int kKrMBeadFeature = 58;

// Temporary markers of the bead's geometry (the path's start markers are the sheet-metal
// services' kTWSMBeadPathStartVertexMarker and kTWSMBeadPathStartEdgeMarker).
enum KrMBeadMarker : int {
  kKrMBeadBottom = 10663,  // the arc of a circular section, the flat of a U, the apex of a V
  kKrMBeadWall1 = 10664,
  kKrMBeadWall2 = 10665,
  kKrMBeadSheetSide = 10666,  // the three edges closing the section on the sheet side
  kKrMBeadStartCap = 10667,
  kKrMBeadEndCap = 10668,
  kKrMBeadOffsetBottom = 10669,  // the hollow's offset faces of 10663, 10664, 10665
  kKrMBeadOffsetWall1 = 10670,
  kKrMBeadOffsetWall2 = 10671,
  kKrMBeadSheetFace = 10672,  // the face holding the paths
  kKrMBeadOtherFace = 10673,  // its other-layer face
  kKrMBeadPunchStart = 10674,  // the four sides of a punched end's rectangle
  kKrMBeadPunchFar = 10675,
  kKrMBeadPunchSide1 = 10676,
  kKrMBeadPunchSide2 = 10677,
};

// The section's sizes (sideAngle in radians, measured from the forming direction).
struct KrMBeadSectionSpec {
  int type = kKrMBeadU;
  double thickness = 0.0;
  double height = 0.0;
  double bottomWidth = 0.0;  // U
  double sideAngle = 0.0;    // U and V
  double radius = 0.0;       // the arc (circular) or the apex (V)
};

// The outline the tool is swept from: closed (the last point is the first), a bulge per
// segment, the marker of each segment; its walls (or arc) run on through the sheet to the far
// face, where the sheet side closes it. W is the width between the section's outer corners on
// the sheet face.
struct KrMBeadOutline : KrMMarkedOutline {
  double width = 0.0;
};
// 0, or 0x80070057 for another section type or sizes that give no outline (not finite, not
// positive, an arc that does not reach the sheet).
[[nodiscard]] int KrMBeadSectionOutline(const KrMBeadSectionSpec &spec, KrMBeadOutline *outline);

// The footprint width W': the section width W widened by the die round where the bead leaves the
// sheet (W itself for the rounds code without rounds). 0, or 0x80004005 for another section type.
[[nodiscard]] int KrMComputeBeadFootprintWidth(int roundsCode, const KrMBeadSectionSpec &spec, double width,
                                               double dieRadius, double *footprintWidth);

// The section as a one-face planar sheet in the local XY plane, its edges marked by role (each
// by the outline segment its mid point lies on), split
// into halves and given their segment ids; width is W.
struct KrMBeadSection {
  int wire = 0;
  int half1 = 0;  // the half on the -X side (the second wall): the first end's
  int half2 = 0;  // the half on the +X side (the first wall): the second end's
  double width = 0.0;
};
// 0, 0x80070057 for another section type, 0x80004005 when the outline, its marks, halves or
// segment ids cannot be made; on failure nothing is left behind.
[[nodiscard]] int KrMBuildBeadSection(const KrMBeadSectionSpec &spec, int featureId, int featureTag,
                                      KrMBeadSection *section);
// The section of one type as a marked one-face sheet (*wire) and its width W: circular (arc of
// radius t + r), U (flat bottom, walls at sideAngle) and V (apex of radius t + r). 0, 0x80070057 for
// sizes that give no section, 0x80004005 when the sheet cannot be made (*wire 0).
[[nodiscard]] int KrMBuildCircularBeadSection(double thickness, double height, double radius, double *width, int *wire);
[[nodiscard]] int KrMBuildUBeadSection(double thickness, double height, double bottomWidth, double sideAngle,
                                       double *width, int *wire);
[[nodiscard]] int KrMBuildVBeadSection(double thickness, double height, double sideAngle, double radius, double *width,
                                       int *wire);
// Marks the edge of the wire (or sheet) that runs between the two points. 0, 0x80004005 when no
// edge ends there, or the marker's negative status. The section's own edges are marked by the
// segment their middle lies on instead: a circular section's arc and its closing line share both
// ends.
[[nodiscard]] int KrMMarkEdgeBetweenPoints(int wire, const TWPoint3 &a, const TWPoint3 &b, int marker);
// Marks the edges p1-p2, p2-p3 and p3-p4 as the sheet side (10666); stops at the first failure.
[[nodiscard]] int KrMMarkBeadSectionTopEdges(int wire, const TWPoint3 &p1, const TWPoint3 &p2, const TWPoint3 &p3,
                                             const TWPoint3 &p4);
// Cuts a copy of the section by the plane x = 0 into its two halves (half1 on the -X side).
// 0 or 0x80004005 (nothing left behind).
[[nodiscard]] int KrMSplitBeadSectionInHalves(int *half1, int wire, int *half2);
// Gives the section's edges their segment ids by role: walls 651 and 652, bottom 653, the sheet
// side 667, 668, then 669. 0 or 0x80004005.
[[nodiscard]] int KrMRegisterBeadSectionSegments(int wire, int featureId, int featureTag);

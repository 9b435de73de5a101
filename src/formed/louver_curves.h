// The louver's small curve routines: one-edge wire bodies of a line and of an arc, the closed
// outline of the region the formed louver leaves in the sheet (its footprint), and whether the
// slit wire touches an edge of the part.
#pragma once

#include "base/tw_vectors.h"

// Louver types: formed (a hood with rounded ends) and lanced (a flap with square ends).
inline constexpr int kKrMFormedLouver = 93;
inline constexpr int kKrMLancedLouver = 94;
// Louver rounds: punch and die rounds, or none.
inline constexpr int kKrMLouverRounded = 95;
inline constexpr int kKrMLouverSharp = 96;
// The depth direction that puts the louver on the other side of the slit, and the height
// direction that makes it rise to the other side of the sheet.
inline constexpr int kKrMLouverDepthFlipped = 1;
inline constexpr int kKrMLouverHeightFlipped = 8;
// The louver's feature type.
inline constexpr int kKrMLouverFeature = 50;

// Temporary markers of the louver's geometry.
enum KrMLouverMarker : int {
  kKrMFootprintSlit = 10401,  // the footprint's sides F0-F1 (along the slit) to F3-F4
  kKrMFootprintSide1 = 10402,
  kKrMFootprintFar = 10403,
  kKrMFootprintSide2 = 10404,
  kKrMLancedHingeWall = 10451,  // the lanced section: hinge across the sheet, along the far face
  kKrMLancedHingeFloor = 10452,
  kKrMLancedFlapLower = 10453,
  kKrMLancedFlapUpper = 10454,
  kKrMLancedFlapEnd = 10455,
  kKrMLancedOuterRound = 10456,
  kKrMLancedInnerRound = 10457,
  kKrMFormedOuterArc = 10458,  // the formed section: outer arc, inner arc, apex edge
  kKrMFormedInnerArc = 10459,
  kKrMFormedApex = 10460,
  kKrMFormedEndFace = 10461,      // face marks of a quarter spin: its end face, its section face
  kKrMFormedSectionFace = 10462,
  kKrMFormedPunchRound = 10463,
  kKrMFormedDieRound = 10464,
};
// A line or arc imprint that made more than one edge.
inline constexpr int kKrMWireNotOneEdge = 999;

// A wire body of one straight edge from P to Q; 0, 999 or the kernel's code.
[[nodiscard]] int KrMMakeLineWireBody(TWPoint3 p, TWPoint3 q, int *body);
// A wire body of one arc about the centre from P to Q, turning about the axis; 0, 999 or the
// kernel's code.
[[nodiscard]] int KrMMakeArcWireBody(TWPoint3 centre, TWPoint3 p, TWPoint3 q, TWVector3 axis, int *body);

// The corners of a footprint from the slit ends S' and E', the slit direction L, the depth
// direction D and the depth d': F0 = F4 = S', F1 = E'; formed: F2 = E' + d'D - d'L and
// F3 = S' + d'D + d'L; lanced: F2 = E' + d'D and F3 = F2 - |E' - S'| L.
struct KrMFootprintCorners {
  TWPoint3 f[5];
};
[[nodiscard]] KrMFootprintCorners KrMFootprintCornersOf(TWPoint3 s, TWPoint3 e, TWVector3 l, TWVector3 d, double depth,
                                                      int louverType);
// The closed outline F0-F1-F2-F3-F4: the slit, then (formed) a quarter arc of radius d', the far
// side and a second quarter arc, or (lanced) three straight sides. The result is the kernel code
// of the last step (0x80004005 when a side cannot be added); the outline is deleted on failure.
[[nodiscard]] int KrMMakeLouverFootprintOutline(const KrMFootprintCorners &corners, int louverType, double depth,
                                                TWVector3 l, TWVector3 d, int *outline);
// True when the wire of exactly one edge touches (within 1e-8) an edge of the body.
[[nodiscard]] bool KrMLouverWireTouchesBodyEdge(int body, int wire);

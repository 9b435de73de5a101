// The lofted flange: a sheet-metal wall of constant thickness whose middle sheet is lofted
// through two or more planar cross sections, open or closed, thickened to the sheet thickness,
// its faces given the sheet-metal roles and names; as a new part, or joined to an existing part
// by a plain union or by a bend with reliefs; and the division lines of its bends afterwards.
//
// Results: 0 (or another non-negative status of a step) on success, TW_E_INVALIDARG for fewer
// than two sections, TW_E_FAIL for other failures; the host's feature error code goes through
// the request's errorCode cell (0 whenever a flange was handed out).
#pragma once

#include <qz/qz.h>

#include <vector>

#include "base/tw_vectors.h"
#include "taglist/tag_list.h"

// Feature errors the host shows for a lofted flange.
inline constexpr int kKrMLoftedFlangeOutOfMemory = 10;
inline constexpr int kKrMLoftedFlangeNamingFailed = 12;
inline constexpr int kKrMLoftedFlangeNoStartVertex = 159;
inline constexpr int kKrMLoftedFlangeIncompatibleWires = 166;
inline constexpr int kKrMLoftedFlangeArcTooTight = 436;
inline constexpr int kKrMLoftedFlangeThickenFailed = 437;
inline constexpr int kKrMLoftedFlangeNoConnectEdge = 952;

// The feature kind of the lofted flange (wire builder, graphic-bend attribute, booleans).
inline constexpr int kKrMLoftedFlangeFeatureType = 53;

// Section kinds.
inline constexpr int kKrMLoftedFlangeWireSection = 48;   // a wire body with a start point
inline constexpr int kKrMLoftedFlangeEdgeSection = 49;   // a set of edges

// The bend division the host asks for after the flange (the drivers hand it through unread).
struct KrMLoftedFlangeParams {
  bool divide = false;
  int count = 20;
  double value = 0.00635;
};

// One cross section of a lofted flange; the drivers change it in place (rounded, re-created,
// re-ordered) and the caller owns what it holds at the end.
struct KrMLoftedFlangeSection {
  int kind = 0;
  TAG_LIST edgeSet;          // kind 49: the chain's edges
  int edgeValue = 0;         // kind 49: the host's value
  TAG_LIST startVertices;    // kind 48: the wire's vertex at the start point
  TWPoint3 startPoint;       // kind 48: where that vertex lies (kept for re-created wires)
  int wire = 0;              // the section wire
  double tolerance = 1e-8;   // the precision of the start vertex
  std::vector<int> edges;    // the wire's edges ordered from the start vertex
  int sameOrientation = 1;   // runs in the same sense as section 0
  TWPoint3 referencePoint;   // the start point of the profile
  TWVector3 direction;       // unit normal of the section plane
  int recreate = 0;          // the pair counts as not developable without a test
  TWPoint3 planeOrigin;      // the profile plane: origin, and the direction again as normal
  int segmentId = 0;         // kind 48: the segment id of the reference edge
  int keptCopy = 0;          // kind 48: a copy of the host's wire for re-creation
};

// Everything a lofted-flange driver takes. The sections are changed in place.
struct KrMLoftedFlangeRequest {
  int baseBody = 0;              // the existing part for a secondary flange, else 0
  int count = 0;
  KrMLoftedFlangeSection *sections = nullptr;
  double bendRadius = 0;
  double thickness = 0;
  double neutralFactor = 0.5;
  int materialSide = 1;          // 1 or 2; the rounding step or the base part may change it
  int monikerOwner = 0;
  int namingOwner = 0;
  int featureId = 0;
  int standAlone = 1;            // 0: find the connect edge on the base part
  int *developable = nullptr;    // in/out
  int *errorCode = nullptr;      // out: the host's feature error code
  int *result = nullptr;         // out: the thickened flange
  int *connectEdge = nullptr;    // out, optional
  const KrMLoftedFlangeParams *params = nullptr;
};

// The flange from open cross sections.
[[nodiscard]] int KrMCreateLoftedFlange(KrMLoftedFlangeRequest &request);
// The flange from closed cross sections (no base connection, never a single loft).
[[nodiscard]] int KrMCreateLoftedFlangeFromClosedSections(KrMLoftedFlangeRequest &request);

// The secondary flange's joining to its part.
struct KrMSecondaryLoftedFlangeRequest {
  KrMLoftedFlangeRequest flange;  // baseBody is the part
  int *part = nullptr;            // in/out: the part, holding the joined result
  int neutralFactorKind = 0;      // handed to the bend attributes
  int bendOption = 0;             // 0: joined without a bend; else the relief option
  double reliefValue1 = 0;
  double reliefValue2 = 0;
  int featureCode = 0;            // 54, 55, 142 ask for end caps
  int code157 = 0;
  unsigned computeVersion = 0;
};
// A lofted flange on an existing part: built next to it, then united or joined by a bend.
// 0x80070057 for no part, 0x80004005 on failure.
[[nodiscard]] int KrMCreateSecondaryLoftedFlange(KrMSecondaryLoftedFlangeRequest &request);

// Division lines on every bend of the feature in the body, as the parameters ask (nothing
// unless the count is at least 2): 0, or a failure status (bends done before it keep theirs).
[[nodiscard]] int KrMPostDivideBendAttributes(int namingOwner, int body, int featureId,
                                              const KrMLoftedFlangeParams *params);
// The division lines of a cylindrical bend at k/(count + 1) of its angle, k = 1..count, from its
// first sheet-metal neighbour edge toward the second: count start points, then count end points.
// 0, 900 for no room or a face that is not a cylinder with two neighbour edges, 1018 when an
// imprint gives other than one line, or the kernel's code.
[[nodiscard]] int TWSMDivideCylindricalBend(int bendFace, int count, std::vector<TWPoint3> *points);

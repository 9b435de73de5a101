// The bend relief of a flange builder: a planar profile beside the ends of a bend line, in the
// plane of a layer face, swept through the thickness into a tool body whose faces are named;
// the caller subtracts it.
#pragma once

#include "flange/bend_relief_wire.h"
#include "taglist/tag_list.h"

// End classes of a bend line against its edge.
inline constexpr int kTWSMReliefEndUnknown = 0;
inline constexpr int kTWSMReliefEndInside = 1;
inline constexpr int kTWSMReliefEndAtCorner = 2;

// The relief tool of the bend line P1-P2 (in/out: an end moved onto its corner is written back)
// on the edge the side and base faces share. *C1, *C2 are the end classes (0 is classified
// here). sideCode names the variant of the faces; endOverride asks for the plain strip between
// the bend line and the edge; extendFlag extends the relief along a concave neighbour.
struct TWSMBendReliefRequest {
  int body = 0, sideFace = 0, baseFace = 0;
  TWPoint3 *P1 = nullptr, *P2 = nullptr;
  double thickness = 0.0;
  int *C1 = nullptr, *C2 = nullptr;
  int reliefType = 0;
  double width = 0.0, depth = 0.0;
  int secondNamingTag = 0, featureType = 0;
  unsigned computeVersion = 0;
  int sideCode = 0;
  double bendAngle = 0.0;
  int syncFlag = 0, firstNamingTag = 0, sourceEntity = 0, endOverride = 0, segmentId1 = 0, segmentId2 = 0;
  int extendFlag = 0;
};
// Builds the request's relief tool and appends it to *reliefs. 0 or a non-negative callee status;
// 0x80004005 or a negative callee status on failure (no tool appended).
[[nodiscard]] int TWSMCreateBendRelief(const TWSMBendReliefRequest &request, TAG_LIST *reliefs);
// The same in the host's argument order, the points as three doubles each.
[[nodiscard]] int TWSMCreateBendRelief(int body, int sideFace, int baseFace, double P1[3], double P2[3], double thickness,
                                       int *C1, int *C2, int reliefType, double width, double depth,
                                       int secondNamingTag, int featureType, unsigned computeVersion, int sideCode,
                                       TAG_LIST *reliefs, double bendAngle, int syncFlag, int firstNamingTag,
                                       int sourceEntity, int endOverride, int segmentId1, int segmentId2,
                                       int extendFlag);

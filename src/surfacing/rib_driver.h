// The rib and the web network: a wall of material grown from a profile wire onto a target solid.
// A rib lies across its profile plane (the profile thickened along the direction) and runs to the
// body or to a depth; a web is the profile swept along the direction and thickened. Both are made
// by one driver that records the request, writes its test input under debug switch 5, has the tool
// built and merges it into the target.
#pragma once

#include "base/tw_vectors.h"
#include "taglist/tag_list.h"

struct KrMTreatmentData;

// 1 on success, 0 on failure. The gusset passes kind 1 and extend 1.
[[nodiscard]] int KrMCreateRibBody(int namingOwner, int namingId, int kind, int extend, int target, int profile,
                                   TWVector3 direction, int thicknessSide, int materialSide, double thickness,
                                   int reserved, int computeVersion, const double *depth, TAG_LIST *topCapFaces,
                                   TAG_LIST *bottomCapFaces, TAG_LIST *sideFaces);
[[nodiscard]] int KrMCreateWebNetworkBody(int namingOwner, int namingId, int extend, int target, int profile,
                                          TWVector3 direction, int materialSide, double thickness,
                                          const double *depth, int endFaceNaming, int computeVersion,
                                          const KrMTreatmentData *treatment, int treatmentArgument);

struct KrMRibRequest {
  int profile;
  int kind;
  int namingOwner;
  int namingId;
  int extend;
  int target;
  TWVector3 direction;
  int thicknessSide;
  int materialSide;
  double thickness;
  const double *depth;  // null: to next
  int reserved;
  int extensionOption;  // rib 1, web 0
  int computeVersion;
  int featureType;      // 7 rib, 45 web
  int endFaceNaming;
  const KrMTreatmentData *treatment;
  int treatmentArgument;
  TAG_LIST *topCapFaces;
  TAG_LIST *bottomCapFaces;
  TAG_LIST *sideFaces;
};
[[nodiscard]] int KrMCreateRibOrWebBody(const KrMRibRequest &request);

// The test input of the request (debug switch 5) under "R", the row's letter, the side digit and
// the row's counter: 1 when the file and both bodies were written, 0 otherwise (also for an open
// rib without extension, which has no row).
[[nodiscard]] int KrMWriteRibTestInput(const KrMRibRequest &request, int open);

// The from-to tool between two planes and its combination with the target: the profile swept
// far both ways and cut back by a sheet on each plane, so that the tool fills the slab between
// them, then united with or subtracted from the target; an open profile's tool is first
// imprinted on the target and only the face sets a selection step picks take part.
#pragma once

#include <qz/qz.h>

#include "material/protrusion_records.h"
#include "taglist/tag_list.h"

// Callbacks of the tool boolean: a check of the imprint, the selection of the faces whose
// regions take part, and a last word on the face boolean's result.
using TWFromToCheckFn = int (*)(int open, int add, int imprintStatus, const QZ_imprint_r_t &imprint);
using TWFromToSelectFn = int (*)(int open, int add, int mode, int extent, const QZ_BODY_identify_facesets_r_t &sets,
                                 TAG_LIST *faces);
using TWFromToFinishFn = int (*)(int *result);

struct TWFromToBooleanRequest {
  int oid;
  int computeVersion;
  int featureType;
  int *target;
  int *tool;  // 0 once the face boolean consumed it
  int add;    // non-zero unites, zero subtracts
  int open;   // non-zero for an open profile
  int mode;   // handed to the selection
  int extent;
  TAG_LIST *markDefinitions;
  TAG_LIST *deleteDefinitions;
  int include;  // the selected regions are included rather than excluded
  TWFromToCheckFn check;
  TWFromToSelectFn select;
  TWFromToFinishFn finish;
  int *status;  // 137 lands here
  unsigned char *hasResult;
};
// 0, a status (206, 215, 216, 9999) or a kernel code.
[[nodiscard]] int TWFromToImprintBoolean(TWFromToBooleanRequest request);

// The callbacks of the plane-to-plane driver.
[[nodiscard]] int TWFromToCheckImprint(int open, int add, int imprintStatus, const QZ_imprint_r_t &imprint);
[[nodiscard]] int TWFromToSelectFaceSets(int open, int add, int mode, int extent,
                                         const QZ_BODY_identify_facesets_r_t &sets, TAG_LIST *faces);
[[nodiscard]] int TWFromToFinishBoolean(int *result);
// Every face of the tool's kept sets for extents 13 and 15; 9999 for 14 and 16; none otherwise.
[[nodiscard]] int TWCollectFaceSetFaces(const QZ_BODY_identify_facesets_r_t &sets, int extent, TAG_LIST *faces);

// The tool between the two planes in the build record's tool cell (target, plane, start,
// extension mode, operation, ids, versions, treatments and flags read from the record). 0, 19,
// 948 or a kernel code; a partial tool stays in the cell.
struct KrMFromToSolid {
  const KrMBuildRecord *build;
  const KrMProfilePlane *from;
  const KrMProfilePlane *to;
  const KrMExtentOffset *fromOffset;
  const KrMExtentOffset *toOffset;
  int open;
  int firstEnd, secondEnd;
};
[[nodiscard]] int create_from_to_solid(const KrMFromToSolid &solid);
// The sweep length that reaches both planes from the profile's marked edges and the unit
// direction from the from plane toward the to plane; 19 when the planes coincide along it.
[[nodiscard]] int TWGetFromToSweepDistance(int profile, const double direction[3], const KrMProfilePlane &from,
                                           const KrMProfilePlane &to, double *distance, double u[3]);
// Origin, outward normal and x axis of a planar face.
[[nodiscard]] int TW_FACE_GetPlaneData(KrMProfilePlane *plane, int face);

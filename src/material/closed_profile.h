// Closed profiles swept into tools: the extrusion that unites the tool with the target, cuts a
// sheet-metal target through its thickness or subtracts it, and the revolve.
#pragma once

#include "material/protrusion_records.h"
#include "math/tw_math.h"
#include "taglist/tag_list.h"

// 0 or a status; may write the host error code (137). Reads target, tool, distance, plane,
// direction, start, extensionMode, operation, sheetMetalMode, context, namingId, oid, errorCode,
// pmarkSlot, computeVersion, passIndex, sideCell, the treatments, featureType, faceTrackFlags,
// modified and markProfileEdges.
[[nodiscard]] int KrMExtrudeClosedProfile(const KrMBuildRecord &record);

struct KrMRevolveRecord {
  int *target = nullptr;
  int *tool = nullptr;
  const double *axisPoint = nullptr;
  const double *axisDirection = nullptr;
  double angle = 0.0;
  int add = 0;
  void *context = nullptr;
  int namingId = 0;
  int oid = -1;
  int *featureType = nullptr;
  unsigned computeVersion = 0;
  int passIndex = 0;
  unsigned char *faceTrackFlags = nullptr;
  unsigned char *modified = nullptr;
};
// 0, 137, 216 or a status.
[[nodiscard]] int KrMRevolveClosedProfile(const KrMRevolveRecord &record);

// The part thickness of the sheet-metal part; 0 or the status of the attribute read.
[[nodiscard]] int KrMGetPartThicknessOf(int part, double *thickness);
// 1 when the positions of both end vertices of the edge were read (a closed edge has none).
[[nodiscard]] int KrMGetEdgeEndPoints(TWPoint3 *first, TWPoint3 *second, int edge);

// Adds every entity whose segment id is not 3 (the id of edges a profile extension made).
void KrMSkipExtensionEntities(int count, const int *entities, TAG_LIST *out);
// The from-to builders' name for it.
inline void KrMFilterOutSegment3Faces(int count, const int *faces, TAG_LIST *out) {
  KrMSkipExtensionEntities(count, faces, out);
}

// The boolean version of the request's feature.
[[nodiscard]] int KrMBooleanVersion(const int *featureType, unsigned computeVersion);
// 216 when the target is gone, else 0.
[[nodiscard]] int KrMTargetGoneStatus(int target);
// Sweep flags text from the face-track flag byte.
void KrMSweepFlags(const unsigned char *faceTrackFlags, char flags[2]);

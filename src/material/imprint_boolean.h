// Through-all protrusions and cutouts: the profile is swept far beyond both bodies, tool and
// target imprinted on each other, the face sets to keep selected from the working attributes and
// the result made by a face boolean that carries the common topology as matched regions. The face
// boolean itself is chosen by feature type and compute version.
#pragma once

#include <qz/qz.h>

#include "material/protrusion_records.h"

// Reads target, tool, plane, start, extensionMode, direction, extent, operation, sheetMetalMode,
// pmarkSlot, computeVersion, errorCode, context, namingId, oid, passIndex, sideCell, treatments,
// featureType, faceTrackFlags and modified. 0 or a status; may write the host error code (137).
[[nodiscard]] int KrMImprintBooleanThroughAll(const KrMBuildRecord &record);

struct KrMFaceBooleanCall {
  int featureType = 0;  // 0: the module's feature context
  int computeVersion = 0;
  int targetCount = 0;
  const int *targets = nullptr;
  int toolCount = 0;
  const int *tools = nullptr;
  QZ_FACE_boolean_o_t *options = nullptr;
  int *resultCount = nullptr;
  int **resultBodies = nullptr;  // kernel memory, the caller's
  unsigned char *hasResult = nullptr;
};
// The kernel's status, or 5072 (changed nothing), 547, 21652 or 21653.
[[nodiscard]] int KrMFaceBooleanByVersion(const KrMFaceBooleanCall &call);

// The three switches of the face boolean for a feature type and compute version.
struct KrMFaceBooleanSwitches {
  bool newer;
  bool failureAnalysis;
  bool strict;
};
KrMFaceBooleanSwitches KrMFaceBooleanSwitchesFor(int featureType, int computeVersion);

[[nodiscard]] int KrMTrimProfileSheetByFace(int sheet, int face, int namingContext, int id);
[[nodiscard]] int KrMFaceHasEdgeWithAttribute(int face, int definition, int *flag);
double *KrMVec3Subtract(double out[3], const double a[3], const double b[3]);

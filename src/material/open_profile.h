// Open profiles: the extension of a profile's free ends to the target, and the open-profile
// extrusion and revolve that sweep the extended profile and keep the face sets it cuts off.
#pragma once

#include "material/extent_drivers.h"
#include "material/protrusion_records.h"

struct KrMOpenExtension {
  int target = 0;
  int *profile = nullptr;
  int firstEnd = 0;
  int secondEnd = 0;
  const double *normal = nullptr;
  const KrMProfileStart *start = nullptr;
  int extensionMode = 0;
  int throughFlag = 0;
  int operation = 0;
  int namingId = 0;
  int oid = -1;
  int *joined = nullptr;
  int *reversed = nullptr;
  int *throughOut = nullptr;
  int *profileCopy = nullptr;
  const int *featureType = nullptr;
};
// 0, 19 (no end at the start point), 99, 214 (kernel 942) or the first failing code.
int KrMExtendOpenProfileToBody(const KrMOpenExtension &extension);

// Reads the build record with its end vertices; 0 or a status; may write the host error code.
int KrMExtrudeOpenProfile(const KrMBuildRecord &record);
// The open-profile revolve of revolve_finite.
int KrMRevolveOpenProfileDriver(const KrMRevolveExtent &revolve, int firstEnd, int secondEnd);
// The through cut of a sheet-metal part on both sides; 3 when the request does not qualify.
int KrMExtrudeThroughSheetMetal(const KrMBuildRecord &record);

// Add-and-remove-material functions whose owning work is not built yet: the from-to extents.
// Each one answers failure (0x80004005) and does nothing else.
#pragma once

#include <vector>

#include "material/protrusion_records.h"
#include "taglist/tag_list.h"

// From-to extents: one limit pair of the request, after the driver resolved the kinds.
struct KrMFromToCall {
  KrMBuildRecord build;
  int fromKind;
  const void *fromEntity;
  const TAG_LIST *fromFaces;
  const KrMFromToOffset *fromOffset;
  int toKind;
  const void *toEntity;
  const TAG_LIST *toFaces;
  const KrMFromToOffset *toOffset;
};
[[nodiscard]] int TWRP2RP(const KrMFromToCall &call);
[[nodiscard]] int KrMFromToPlaneFace(const KrMFromToCall &call);
[[nodiscard]] int KrMFromToFaceFace(const KrMFromToCall &call);
[[nodiscard]] int TW_FromCSGToCSG(const KrMFromToCall &call);
[[nodiscard]] int KrMFromToSheetPlane(const KrMFromToCall &call);
[[nodiscard]] int KrMFromToSheetFace(const KrMFromToCall &call);
[[nodiscard]] int KrMFromToBase(const KrMFromToCall &call);
[[nodiscard]] int DeleteInnerBoundariesOfFromToSheets(int featureType, unsigned computeVersion, int sheet);

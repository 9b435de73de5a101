// The drivers of one profile's extent: finite and symmetric extrusions into a target or as a base
// body, through extents on one or both sides, and the revolves. They choose the sweep direction,
// move or rotate the profile for symmetric extents, tell open from closed profiles and hand the
// geometry to the profile builders.
#pragma once

#include "material/protrusion_records.h"

// Reads target, tool, plane, start, side, distance, extensionMode, operation, sheetMetalMode,
// context, namingId, oid, pmarkSlot, errorCode, computeVersion, passIndex, the treatments,
// featureType, faceTrackFlags and modified. Side 6 counts as symmetric; an unknown side code is
// refused (0x80070057) before the profile moves.
[[nodiscard]] int extrude_finite(const KrMBuildRecord &record);
// The profile itself becomes the swept solid.
[[nodiscard]] int base_extrude_finite(int profile, double distance, const KrMProfilePlane *plane, int side, int namingId, int oid,
                        const KrMProfileStart *start, const KrMTreatmentData *startTreatment,
                        const KrMTreatmentData *endTreatment);
// Also reads extent; the distance is 0.0 from the driver.
[[nodiscard]] int extrude_through(const KrMBuildRecord &record);

// The protrusion driver's names for the three.
[[nodiscard]] inline int KrMFiniteExtent(const KrMBuildRecord &record) { return extrude_finite(record); }
[[nodiscard]] inline int KrMFiniteExtentBase(int profile, double distance, const KrMProfilePlane *plane, int side,
                                             int namingId, int oid, const KrMProfileStart *start,
                                             const KrMTreatmentData *startTreatment,
                                             const KrMTreatmentData *endTreatment) {
  return base_extrude_finite(profile, distance, plane, side, namingId, oid, start, startTreatment, endTreatment);
}
[[nodiscard]] inline int KrMThroughExtent(const KrMBuildRecord &record) { return extrude_through(record); }

struct KrMRevolveExtent {
  KrMBuildRecord build;  // target, tool, side, ids, cells, version, flags and treatments
  double normal[3];      // the profile plane's normal
  double axisPoint[3];
  double axisDirection[3];
  double angle;
};
[[nodiscard]] int revolve_finite(KrMRevolveExtent revolve);
[[nodiscard]] int base_revolve_finite(int profile, double angle, const double normal[3], const double axisPoint[3],
                        const double axisDirection[3], int side, int namingId, int oid);

// The soft outcomes of the builders that a two-sided through extent accepts.
[[nodiscard]] bool KrMIsSoftThroughStatus(int status, bool closedProfile);
// The combined status of a two-sided through extent.
[[nodiscard]] int KrMCombineThroughPasses(int first, int second);

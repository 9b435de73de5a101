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
[[nodiscard]] int KrMExtendOpenProfileToBody(const KrMOpenExtension &extension);

// The outward unit tangent of the open end at the vertex and the end edge there.
[[nodiscard]] int KrMGetOpenEndTangent(int vertex, double tangent[3], int *edge);
bool KrMIsEdgeStraight(int edge);
// Completes a single-arc profile along its own circle (and replaces or chords it as asked).
[[nodiscard]] int KrMCloseArcProfile(int body, int *profile, const double normal[3], int edge, const double p1[3],
                                     const double p2[3], bool reversed, int curve, bool through, int namingId, int oid);
// Imprints the chord into the profile's first face and keeps the faces it bounds with marked
// edges; always consumes the chord.
[[nodiscard]] int KrMImprintChordAndKeepFaces(int *profile, int *chord, double start, double end, int firstEdge,
                                              int secondEdge, int namingId, int oid);
// 1 when the feature type uses the arc side test / the tolerant join of prolonged ends.
int KrMExtendArcSideTestByVersion(int featureType, int version);
int KrMExtendJoinToleranceByVersion(int featureType, int version);

// Reads the build record with its end vertices; 0 or a status; may write the host error code.
[[nodiscard]] int KrMExtrudeOpenProfile(const KrMBuildRecord &record);
// The open-profile revolve of revolve_finite.
[[nodiscard]] int KrMRevolveOpenProfileDriver(const KrMRevolveExtent &revolve, int firstEnd, int secondEnd);
// The through cut of a sheet-metal part on both sides; 3 when the request does not qualify.
[[nodiscard]] int KrMExtrudeThroughSheetMetal(const KrMBuildRecord &record);

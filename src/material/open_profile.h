// Open profiles: the extension of a profile's free ends to the target, and the open-profile
// extrusion and revolve that sweep the extended profile and keep the face sets it cuts off.
#pragma once

#include <qz/qz_boolean.h>

#include "material/extent_drivers.h"
#include "material/open_profile_sweep.h"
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
// The extension of a builder's open profile: target, profile, mode, operation, names and feature
// type from the record, the outputs into the given cells.
KrMOpenExtension KrMExtensionOf(const KrMBuildRecord &record, int firstEnd, int secondEnd, const double normal[3],
                                const KrMProfileStart *start, int throughFlag, int *joined, int *reversed,
                                int *throughOut);
// 0, 19 (no end at the start point), 99, 214 (kernel 942) or the first failing code.
[[nodiscard]] int KrMExtendOpenProfileToBody(const KrMOpenExtension &extension);

// The outward unit tangent of the open end at the vertex and the end edge there.
[[nodiscard]] int KrMGetOpenEndTangent(int vertex, double tangent[3], int *edge);
[[nodiscard]] bool KrMIsEdgeStraight(int edge);
// Completes a single-arc profile along its own circle (and replaces or chords it as asked).
[[nodiscard]] int KrMCloseArcProfile(int body, int *profile, const double normal[3], int edge, const double p1[3],
                                     const double p2[3], bool reversed, int curve, bool through, int namingId, int oid);
// Imprints the chord into the profile's first face and keeps the faces it bounds with marked
// edges; always consumes the chord.
[[nodiscard]] int KrMImprintChordAndKeepFaces(int *profile, int *chord, double start, double end, int firstEdge,
                                              int secondEdge, int namingId, int oid);
// 1 when the feature type uses the arc side test / the tolerant join of prolonged ends.
[[nodiscard]] int KrMExtendArcSideTestByVersion(int featureType, int version);
[[nodiscard]] int KrMExtendJoinToleranceByVersion(int featureType, int version);

// The first planar face of the body parallel to the direction that holds all the points.
[[nodiscard]] int KrMFindPlanarFaceContainingPoints(int body, int count, const double (*points)[3],
                                                    const double direction[3], int *found, int *face);
// Imprints the axis line on the sheet and keeps the faces bounded by marked edges off the axis;
// 73 when a removal that keeps the sheet whole leaves no or several bodies.
[[nodiscard]] int KrMTrimSheetByAxisLine(int *sheet, const double axisPoint[3], const double axisDirection[3],
                                         int context, int id, int featureType, unsigned computeVersion);
// Carries the part's mold edges between planar faces of different sheet-metal ids over the tab's
// cap faces (temporary indexes 101 and 102) among the faces; 3 on a kernel failure.
[[nodiscard]] int TWSMExtendMoldEdgesOnCapFaces(int part, int faceCount, const int *faces, unsigned char *changed);

// The target's face sets of an identification, kept then dropped: where a profile face lies.
KrMFaceSetList KrMFaceSetListOf(const QZ_BODY_identify_facesets_r_t &sets);

// Reads the build record with its end vertices; 0 or a status; may write the host error code.
[[nodiscard]] int KrMExtrudeOpenProfile(const KrMBuildRecord &record);
// The open-profile revolve of revolve_finite.
[[nodiscard]] int KrMRevolveOpenProfile(const KrMRevolveExtent &revolve, int firstEnd, int secondEnd);

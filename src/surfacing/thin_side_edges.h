// The open boundary of the thin wall's offset sheet and the edges that reach it: the side edges
// (between two wall faces, one end on the boundary) are recorded with their curves, the
// free-form surfaces beside the boundary get room to grow, and each side edge's curve is cut with
// the cap sheets, keeping the hit its extension meets first.
//
// Results are kernel codes (0 success) unless a function says otherwise.
#pragma once

#include "base/growable_array.h"
#include "base/tw_vectors.h"
#include "taglist/tag_list.h"

struct KrMThinEdgeHit {
  int edge;
  int face;       // the cap-sheet face hit
  double point[3];
  double uv[2];   // on the face's surface
  double t;       // on the record's curve
  int kind;       // the kernel's intersection type
  int valid;
};

struct KrMThinEdgeRecord {
  int edge = 0;
  int curve = 0;           // the curve to extend along (a trimmed curve's basis)
  int curveClass = 0;
  bool sameSense = true;   // the edge runs with its curve
  double start = 0.0, end = 0.0;
  int boundaryVertex = 0;  // the end on the open boundary, 0 when neither
  TWGrowableArray<KrMThinEdgeHit> hits;
};

// A side edge whose ray meets no cap face.
inline constexpr int KrMThinNoExtension = 35;
// A replaceable side edge without exactly two faces.
inline constexpr int KrMThinNotTwoFaces = 1044;

[[nodiscard]] int KrMCollectSideEdges(int sheet, TAG_LIST *sideEdges, TAG_LIST *openEdges, TAG_LIST *vertices);
[[nodiscard]] int KrMGetBoundaryOffsetFaces(int sheet, TAG_LIST *faces);
[[nodiscard]] int KrMPrepareSideEdgeRecords(TAG_LIST *sideEdges, TAG_LIST *vertices, int n, KrMThinEdgeRecord *records,
                                            int replace);
int KrMIsExtensionCandidateSurface(int surface);
[[nodiscard]] int KrMExtendBoundaryFaceSurfaces(TAG_LIST *faces, int n, KrMThinEdgeRecord *records, TAG_LIST *caps,
                                                int *replaced);
[[nodiscard]] int KrMGetSideEdgeExtension(KrMThinEdgeRecord *record, TAG_LIST *caps, double *length, TWPoint3 *point,
                                          TWVector3 *direction);
[[nodiscard]] int KrMGetOutwardTangentAtVertex(int vertex, TWVector3 *direction, int edge);
// The distance along the ray to the nearest face it meets at or beyond the point; 0 when none.
int KrMRayDistanceToFaces(TWPoint3 point, TWVector3 direction, TAG_LIST *faces, double *length);
[[nodiscard]] int KrMEnlargeBoxAlongOpenEdges(int face, TAG_LIST *caps, double box[6]);
[[nodiscard]] int KrMIntersectSideEdgesWithCaps(int n, KrMThinEdgeRecord *records, TAG_LIST *caps);
void KrMKeepNearestHit(int n, KrMThinEdgeRecord *records, TAG_LIST *vertices);
[[nodiscard]] int KrMGetTraceInterval(const KrMThinEdgeRecord *record, double interval[2]);
[[nodiscard]] int KrMDetachEdgeGeometry(int edge);
[[nodiscard]] int KrMReverseEdgeCurve(int edge);
[[nodiscard]] int KrMAttachEdgeCurvesAndCheck(const int *edges, int n, const int *curves);

// Whether the curve counts as periodic for the trace (closed and periodic), with its period.
bool KrMCurvePeriod(int curve, double *period);

// The bead's section on its path: where a path starts (from the host's start marks), the frame
// at a path vertex, the section placed there and swept along the path with its faces marked by
// the section edge each came from, the check of the path's arcs, and the point bead (half the
// section spun a full turn about the forming direction).
#pragma once

#include <utility>
#include <vector>

#include "base/tw_vectors.h"

// A formed end's set-back does not fit on the path's end edge.
inline constexpr int kKrMBeadSetbackTooLong = static_cast<int>(0x807b0068u);
// The transform onto a section frame cannot be made.
inline constexpr int kKrMBeadNoFrameTransform = 900;
// The sweep of the section succeeded but its faces could not be marked.
inline constexpr int kKrMBeadSweepNotMarked = 3;

// The section's frame at a path vertex: its origin, the path tangent T (out of the path at the
// vertex) and the frame's X axis. The origin and T are the section plane the sweep starts from.
struct KrMBeadFrame {
  TWPoint3 origin;
  TWVector3 tangent;
  TWVector3 xAxis;
  TWPoint3 onPath;  // the frame's point on the path (the origin before it moves through the sheet)
};

// The start of the path from its marks: the vertex marked as the start (0 when none), the edge
// marked as the start, the vertex whose frame places the section and the path edge there.
// 0, 0x80070057 (neither mark found) or 0x80004005 (a mark found twice, a failed query).
struct KrMBeadPathStart {
  int startVertex = 0;
  int startEdge = 0;
  int nextEdge = 0;
  int frameVertex = 0;
};
[[nodiscard]] int KrMFindBeadPathStart(int path, KrMBeadPathStart *start);

// The forming direction and the sheet the frames stand on: the direction as given when the
// direction code is 7, else reversed; N the normal of the face holding the paths.
struct KrMBeadSheetSide {
  TWVector3 direction;
  int directionCode = 0;
  TWVector3 normal;
  double thickness = 0.0;
};
// The frame at the vertex of the edge, set back into the edge by offset (0: at the vertex). The
// origin is the point on the path, or one thickness below it against N when the forming direction
// is not N; X = forming direction x T, snapped. 0, 0x80004005 (not an end of the edge, a curve
// other than a line or circle with an offset, a failed query) or 0x807b0068 (the set-back leaves
// the edge).
[[nodiscard]] int KrMGetBeadPathFrame(int vertex, const KrMBeadSheetSide &side, double offset, int edge,
                                      KrMBeadFrame *frame);
// A copy of the section moved from the local frame (origin, X, Z) to the frame (origin, X, T).
// 0, a kernel code, or 900 when the transform cannot be made.
[[nodiscard]] int KrMTransformSectionToFrame(TWPoint3 origin, TWVector3 xAxis, TWVector3 tangent, int section,
                                             int *placed);
// The section placed at the path's frame vertex. 0 or the failing step's code.
[[nodiscard]] int KrMPlaceBeadSection(int path, int section, const KrMBeadSheetSide &side, int *placed,
                                      KrMBeadFrame *frame);
// *pointPath set for a path without edges; otherwise every circular edge must bend no tighter
// than half the footprint width on either side. 0, 0x807b0002 or 0x80004005.
[[nodiscard]] int KrMCheckBeadPathArcs(TWVector3 direction, double footprintWidth, int path, bool *pointPath);

// The marker of each edge of the body, read before a spin or sweep replaces them: the kernel
// names the source edge of each new face by the tag it had.
[[nodiscard]] std::vector<std::pair<int, int>> KrMEdgeMarkers(int body);
// The marker the list holds for the edge, 0 when none.
[[nodiscard]] int KrMMarkerOfEdge(const std::vector<std::pair<int, int>> &markers, int edge);

struct KrMLoftSweepTrackRecord;
// The faces of the sweep record take the marker of the section edge they came from (bottom,
// walls, sheet side); the record's first caps 10667, its second caps 10668. 0, 0x80070057 (no
// record), 0x80004005 (no sheet-side edge) or a marker code.
[[nodiscard]] int KrMMarkSweptBeadFaces(int placedSection, const KrMLoftSweepTrackRecord *record);
// Sweeps the placed section along the path and marks its faces. 0, the sweep's status, or 3
// when the marking fails (the swept body is then deleted).
[[nodiscard]] int KrMSweepBeadSection(int featureTag, int featureId, int part, const KrMBeadFrame &frame, int path,
                                      int placedSection, int sweepContext, int *swept);
// The point bead at the path's one vertex: the half section spun a full turn about the forming
// direction D, its faces marked and named by their section edges. 0, 0x80004005 or a naming code.
struct KrMPointBeadArgs {
  int half = 0;
  int face = 0;  // the sheet face holding the point
  TWVector3 direction;
  double thickness = 0.0;
  int featureId = 0;
  int part = 0;
  int featureTag = 0;
};
[[nodiscard]] int KrMCreatePointBead(const KrMPointBeadArgs &args, int *body, int path);

// The crown of an extrusion's side faces: a circular arc across each side face, swept along the
// chain of profile edges, gives the side faces new surfaces.
#pragma once

#include <vector>

#include "base/growable_array.h"
#include "material/protrusion_records.h"
#include "math/tw_math.h"
#include "taglist/tag_list.h"

// Own status of the crown: a face, an edge or an intersection it needs is missing, or the arc
// cannot be built.
inline constexpr int KrMCrownMissing = KrMMeasureFailed;

// Edges given a curve with the surface replacement, collected over one chain: edges[i] takes
// curves[i]; the vertices met so far with their points.
struct KrMCrownEdgeData {
  TAG_LIST edges;
  std::vector<int> curves;  // kernel curves, owned until the replacement takes them
  TAG_LIST vertices;
  TWPointArray points;
};

// Crowns the side faces of one chain: edges and sideFaces by position, points the mid point of
// each edge (three doubles each), direction the treatment direction. 0, a kernel status or 9999.
[[nodiscard]] int CreateCrown(TAG_LIST *edges, int body, TAG_LIST *sideFaces, const std::vector<double> &points,
                              const KrMTreatmentData *crown, bool flip, const double direction[3]);

// The chain edge where the crown sweep starts, its side face and the start point; *startGiven
// when the start is a listed mid point rather than a vertex. 0 or a kernel status.
[[nodiscard]] int GetSuitableEdgeForCrownWire(const TAG_LIST *edges, const TAG_LIST *sideFaces,
                                              const std::vector<double> &points, int *edge, int *face, double start[3],
                                              bool *startGiven);

// The curves the surface replacement gives the edges of the side face, matched to the edges of
// the crown face at the point. 0, a kernel status or 9999.
[[nodiscard]] int GenerateEdgeDataForReplaceSurfs(int sideFace, int crownFace, bool sheet, const double point[3],
                                                  KrMCrownEdgeData *data);

// The last edge of the face found at the point within the tolerance (through a vertex, its first
// other edge on the face), skipping one edge. The kernel status, or 9999 when none is found.
[[nodiscard]] int TWFindOtherEdgeOfFaceAtPoint(int face, const double point[3], double tolerance, int skip, int *edge);

// The edge's curve, and point and tangent at the middle of its interval or at its point nearest
// the given one. Nothing is written when the curve or its interval cannot be read.
void TWEvaluateEdgeAtPointOrMiddle(int edge, const TWPoint3 *point, int *curve, TWPoint3 *out, TWVector3 *tangent);

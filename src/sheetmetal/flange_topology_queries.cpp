/*
 * Answers small questions about edges, vertices and corners, mostly by comparing end points within
 * tolerance or by asking the kernel for neighbours. The two corner functions share one pattern:
 * find the common end of both edges, form unit directions from it to the far ends, then test or
 * intersect with those. The rest are independent helpers for attributes, owned arrays, status
 * codes and nearly axial edges. Result conventions differ between them, with 0 meaning success in
 * some and failure in others.
 */
#include "sheetmetal/flange_topology_queries.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "geomlib/geomlib.h"
#include "kernelaccess/face_normals.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/points_lines_arcs.h"

namespace {

// The hexadecimal values do not fit a signed int, so they are cast once here to compare equal to
// the int statuses passed in.
constexpr int kFeatureStatusA = static_cast<int>(0x807B0015u);
constexpr int kFeatureStatusB = static_cast<int>(0x807B0089u);
// A component this small, yet above the parallel tolerance, marks a nearly axial vector.
constexpr double kAlmostOnAxis = 1e-7;


// The target comes first: the result points from the second point toward the first.
void UnitBetween(double out[3], const double to[3], const double from[3]) {
  const double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  TWNormaliseVector(out, d);
}

// The end of A that coincides with an end of B (C), and the far ends of A and B.
bool CornerOfEdges(int edgeA, int edgeB, double c[3], double farA[3], double farB[3]) {
  double a[6], b[6];
  if (!TWSMGetEdgeEndPoints(edgeA, a) || !TWSMGetEdgeEndPoints(edgeB, b)) return false;
  // If the edges share both ends, the first end of A is taken as the corner.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      if (TWSMArePointsCoincident(TWPointFrom(a + 3 * i), TWPointFrom(b + 3 * j))) {
        TWAssignXYZ(c, a + 3 * i);
        // Each edge holds two points of three numbers, so 1 - i selects the other end: for i = 0
        // the far end starts at index 3.
        TWAssignXYZ(farA, a + 3 * (1 - i));
        TWAssignXYZ(farB, b + 3 * (1 - j));
        return true;
      }
  return false;
}

// The first edge of the face, other than A and B and open, with an end at the point; 0 when none.
int EdgeOfFaceEndingAt(int face, int edgeA, int edgeB, const double point[3], bool *failed) {
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_FACE_ask_edges(face, &n, edges.out())) {
    *failed = true;
    return 0;
  }
  int found = 0;
  for (int i = 0; i < n && !found; ++i) {
    const int e = edges[i];
    if (e == edgeA || e == edgeB) continue;
    QZ_EDGE_type_t type{};
    // An edge whose type or end points cannot be read is passed over and does not set the failure
    // flag. Only a failed edge list does that.
    if (QZ_EDGE_ask_type(e, &type) || type.topology != QZ_EDGE_open_c) continue;
    double p[6];
    if (!TWSMGetEdgeEndPoints(e, p)) continue;
    if (TWSMArePointsCoincident(TWPointFrom(p), TWPointFrom(point)) || TWSMArePointsCoincident(TWPointFrom(p + 3), TWPointFrom(point))) found = e;
  }
  return found;
}

}  // namespace

// Since no match also returns success, set *edge to 0 before the call to tell the two outcomes
// apart.
int TWFindEdgeByEndPoints(int body, const TWPoint3 *A, const TWPoint3 *B, int *edge) {
  if (!A || !B || !edge) return TW_E_FAIL;
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(body, &n, edges.out())) return TW_E_FAIL;
  int status = TW_OK;
  for (int i = 0; i < n; ++i) {
    QZ_tag_t v[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(edges[i], v)) {
      status = TW_E_FAIL;
      break;
    }
    // Edges without vertices have no end points to compare.
    if (!v[0] || !v[1]) continue;
    double s[3], e[3];
    if (TWGetVertexPoint(v[0], s) || TWGetVertexPoint(v[1], e)) {
      status = TW_E_FAIL;
      break;
    }
    if ((TWSMArePointsCoincident(TWPointFrom(s), *A) && TWSMArePointsCoincident(TWPointFrom(e), *B)) ||
        (TWSMArePointsCoincident(TWPointFrom(s), *B) && TWSMArePointsCoincident(TWPointFrom(e), *A))) {
      *edge = edges[i];
      break;
    }
  }
  return status;
}

// Looks for edgeB among the edges at each vertex of edgeA. If both arguments are the same edge,
// its first vertex is the answer.
int TWFindVertexSharedByEdges(int edgeA, int edgeB, int *vertex) {
  QZ_tag_t v[2] = {0, 0};
  if (!vertex || QZ_EDGE_ask_vertices(edgeA, v)) return 0;
  for (const QZ_tag_t candidate : v) {
    if (!candidate) continue;
    int n = 0;
    TWKernelArray<QZ_tag_t> edges;
    if (QZ_VERTEX_ask_oriented_edges(candidate, &n, edges.out(), nullptr)) return 0;
    bool found = false;
    for (int i = 0; i < n && !found; ++i) found = edges[i] == edgeB;
    if (found) {
      *vertex = candidate;
      return 1;
    }
  }
  return 0;
}

// Combines the segment-edge class with a side test at the corner. The intersection writes straight
// into out, so out must not be used after a false result.
bool TWSMClassifySegmentEdgeIntersection(TWPoint3 P0, TWPoint3 P1, int edgeA, int edgeB, double out[3],
                                         int *segmentClass, int mode, int preferStart) {
  if (!out || !segmentClass) return false;
  const int face = TWSMFindAnySheetMetalFace(edgeB);
  if (!face) return false;
  int faceEdgeCount = 0;
  // A null array asks for the count alone.
  if (QZ_FACE_ask_edges(face, &faceEdgeCount, nullptr)) return false;

  int onSegment = 0, onEdge = 0;
  if (!TWSMIntersectSegmentWithEdge(P0, P1, edgeA, out, &onSegment, &onEdge, mode, preferStart)) return false;

  double c[3], farA[3], farB[3];
  if (!CornerOfEdges(edgeA, edgeB, c, farA, farB)) return false;
  double dA[3], dB[3];
  UnitBetween(dA, farA, c);
  UnitBetween(dB, farB, c);

  bool failed = false;
  const int w = EdgeOfFaceEndingAt(face, edgeA, edgeB, farA, &failed);
  if (failed) return false;

  bool onW = false, sameSide = false;
  // With a two-edge face and a curved edge A there may be no further edge at A's far end. There is
  // then nothing to test the point against, and both flags stay false.
  const bool excepted = faceEdgeCount == 2 && !TWVYIsLinearEdge(edgeA) && !w;
  if (!excepted) {
    const QZ_VECTOR_t at = {{out[0], out[1], out[2]}};
    QZ_tag_t holder = 0;
    if (QZ_EDGE_contains_vector(w, &at, &holder)) return false;
    onW = holder != 0;
    double toPoint[3], a[3], b[3];
    UnitBetween(toPoint, out, c);
    // Both cross products start from B's direction, so a positive dot product puts the point on
    // the same side of B as edge A. With B along x and A along y, the direction (0.6, 0.8, 0)
    // gives 0.8, and (0.6, -0.8, 0) gives -0.8.
    TWCrossProductXYZ(a, dB, toPoint);
    TWCrossProductXYZ(b, dB, dA);
    sameSide = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] > 0.0;
  }
  *segmentClass = (onEdge == TWSM_OUTSIDE && !(sameSide && onW)) ? 1 : 2;
  return true;
}

int TWSMIntersectLineWithCornerBisector(TWPoint3 P0, TWPoint3 P1, int edgeA, int edgeB, double out[3],
                                        int *segmentClass) {
  if (!out || !segmentClass) return 0;
  double c[3], farA[3], farB[3];
  if (!CornerOfEdges(edgeA, edgeB, c, farA, farB)) return 0;
  double dA[3], dB[3];
  UnitBetween(dA, farA, c);
  UnitBetween(dB, farB, c);
  // Adding unit directions makes the bisector independent of the edge lengths. Directions along x
  // and y give (0.707, 0.707, 0).
  const double sum[3] = {dA[0] + dB[0], dA[1] + dB[1], dA[2] + dB[2]};
  double bisector[3];
  TWNormaliseVector(bisector, sum);
  // The intersection takes two points per line, so a second point is made one unit from the
  // corner.
  const double onBisector[3] = {c[0] + bisector[0], c[1] + bisector[1], c[2] + bisector[2]};
  const double p0[3] = {P0.x, P0.y, P0.z}, p1[3] = {P1.x, P1.y, P1.z};
  // The lines meet in their own plane; a corner off the XY plane must not be flattened into it,
  // and lines that miss each other give no point at all.
  double meet[3];
  if (TWGIntersectLines(p0, p1, c, onBisector, meet) != TWG_OK) return 0;
  TWAssignXYZ(out, meet);
  *segmentClass = 2;
  return 1;
}

int TWIsThicknessEdge(int edge) { return TWSMIsThicknessEdge(edge); }

int TWSMDeleteExtraFABAttributes(int entity) {
  const int definition = TWGetSMFABAttributeDef();
  if (!definition) return TW_ATTDEF_MISSING;
  int n = 0;
  TWKernelArray<QZ_tag_t> attributes;
  int status = QZ_ENTITY_ask_attribs(entity, definition, &n, attributes.out());
  // Starts at 1 to keep the first attribute, so zero or one attribute means nothing is deleted.
  // The first failed deletion ends the loop and becomes the result.
  for (int i = 1; i < n && !status; ++i) status = QZ_ENTITY_delete(1, &attributes[i]);
  return status;
}

// Frees the array but not the holder. The array must come from new[]; clearing the pointer makes a
// second call harmless, and a null holder is handed back as it is.
TWOwnedArray *TWFreeOwnedArray(TWOwnedArray *holder) {
  if (holder) {
    delete[] holder->items;
    holder->items = nullptr;
  }
  return holder;
}

int TWGetSnappedFaceNormal(int face, const double *position, double out[3]) {
  if (!TWGetFaceNormalAtPoint(face, position, out)) return 0;
  TWSMSnappedUnitXYZ(out, out);
  return 1;
}

int TWMapFeatureErrorCode(int status, int *out) {
  if (status == kFeatureStatusA) {
    *out = 52;
    return 1;
  }
  if (status == kFeatureStatusB) {
    *out = 1130;
    return 1;
  }
  return 0;
}

// The first parameter is ignored. A result of 0 covers both an edge that needs no correction and a
// failed query.
int TWSMGetEdgeAxisCorrection(int, int face, int edge, TWTmat *out) {
  if (!out) return 0;
  double p[6];
  if (!TWSMGetEdgeEndPoints(edge, p)) return 0;
  double u[3];
  UnitBetween(u, p + 3, p);
  bool almost = false;
  // A component of 5e-9 triggers the correction. One of 0.3 is plainly oblique and one of 1e-12
  // counts as exactly zero, so neither does.
  for (const double c : u) almost = almost || (std::fabs(c) > tw::kParallelTolerance && std::fabs(c) < kAlmostOnAxis);
  if (!almost) return 0;
  double mid[3], n[3];
  if (TWSMGetEdgeMidPoint(edge, mid) || !TWGetFaceNormalAtPoint(face, mid, n)) return 0;
  const TWPoint3 origin = TWPointFrom(p);
  // The same origin is given for both frames, which is what keeps the edge's start point in place.
  return TWSMCreateFrameToFrameTransform(origin, TWVector3{u[0], u[1], u[2]}, TWVector3{n[0], n[1], n[2]}, origin,
                                         TWVector3{0, 0, 1}, TWVector3{1, 0, 0}, out)
             ? 1
             : 0;
}

/*
 * Tilts the end plane of a flange run, cuts a body with it, and offers edge and sheet helpers for
 * the same work. TWSMMakeMitredBody takes its plane from TWSMGetMitrePlane and hands it to
 * TWSMSectionByPlane, which builds a temporary sheet on that plane and sections the body in place.
 * TWSMMitreEndOverrun gives the extra run length needed so that the tilted plane still meets the
 * body everywhere, so it matters before the cut. The chain search works on vertex tags and falls
 * back to a bend's cylinder when no two edges meet directly.
 */
#include "contourflange/mitred_end.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "featurecore/sweep_output.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_sweep.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/axis_snapping.h"

namespace {

// A thousandth of the reach more keeps the tilted plane clear of the square end's own edges.
constexpr double kOverrunMargin = 1e-3;

// Points from the treated end into the flange. Any code other than the far end's is read as the
// start end.
TWVector3 Along(const TWSMMitreEnd &end) {
  return end.endCode == kTWSMMitreFarEnd ? TWMathPointDifference(end.runStart, end.runEnd)
                                         : TWMathPointDifference(end.runEnd, end.runStart);
}

}  // namespace

int TWSMGetMitrePlane(const TWSMMitreEnd &end, TWPoint3 *location, TWDirection3 *normal) {
  // The limit is about 1.5698 radians. There the tangent is close to 1000, which also bounds the
  // tilt term in TWSMMitreEndOverrun.
  if (!std::isfinite(end.value) || std::fabs(end.value) > M_PI / 2 - kTWSMMitreTiltLimit) return TW_E_INVALIDARG;
  const TWVector3 along = Along(end);
  if (TWMathIsZeroVector(along) || TWMathIsZeroVector(end.axis)) return TW_E_INVALIDARG;
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &along);
  const TWVector3 dv{d.x, d.y, d.z};
  const TWVector3 axis = TWUnitOrUnchanged(end.axis);
  // The axis lies in the square end plane; tilting about it keeps the plane
  // through the pivot.
  const TWTmat turn = TWMathRotationTmat(end.pivot, axis, end.value);
  const TWVector3 n = TWUnitOrUnchanged(TWMathTransformVector(turn, dv));
  if (TWMathIsZeroVector(n)) return TW_E_FAIL;
  *location = end.pivot;
  *normal = TWDirection3{n.x, n.y, n.z};
  return TW_OK;
}

// With a reach of 10, a tilt of pi/4 and the pivot 2 outside `from`, the result is 10 + 0.01 + 2 =
// 12.01. The sign of the tilt does not matter.
double TWSMMitreEndOverrun(const TWSMMitreEnd &end, double reach, const TWPoint3 &from) {
  if (end.value == 0.0) return 0.0;
  // Along points inward, so the negated projection is positive only when the pivot lies outside
  // `from`. A pivot further in is clamped to 0 and never shortens the overrun.
  const double beyond = std::max(0.0, -TWDot(end.pivot - from, TWUnitOrUnchanged(Along(end))));
  return std::fabs(std::tan(end.value)) * reach + reach * kOverrunMargin + beyond;
}

int TWSMSectionByPlane(int body, const TWPoint3 &at, const TWDirection3 &n, TAG_LIST *cutFaces) {
  const TWVector3 nv{n.x, n.y, n.z};
  // Any direction across the normal serves as the plane's reference.
  const TWVector3 seed = std::fabs(n.x) < 0.9 ? TWVector3{1, 0, 0} : TWVector3{0, 1, 0};
  // The seed must not be nearly parallel to the normal, or the cross product vanishes. Once |n.x|
  // reaches 0.9, a unit normal's y is at most about 0.44, so the Y axis is a sound seed.
  const TWVector3 ref = TWUnitOrUnchanged(TWCross(nv, seed));
  QZ_PLANE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{at.x, at.y, at.z}};
  sf.basis_set.axis = QZ_VECTOR_t{{n.x, n.y, n.z}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{ref.x, ref.y, ref.z}};
  CTWScratchEntity plane, sheet;
  if (QZ_PLANE_create(&sf, plane.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  QZ_BOX_t box{};
  if (QZ_TOPOL_find_box(body, &box) != QZ_ERROR_no_errors) return TW_E_FAIL;
  // No point of the box is further from its minimum corner than the diagonal, so diagonal plus
  // distance to that corner bounds the distance from `at`. A 3 by 4 by 12 box with `at` on that
  // corner gives 13 + 0 + 1 = 14.
  const double size =
      std::hypot(box.coord[3] - box.coord[0], box.coord[4] - box.coord[1], box.coord[5] - box.coord[2]) +
      TWDistance(at, TWPoint3{box.coord[0], box.coord[1], box.coord[2]}) + 1.0;
  // The plane's parameters are lengths measured from `at`, so the sheet is a square centred there
  // and reaches past the body on all sides.
  const QZ_UVBOX_t uv{{-size, -size, size, size}};
  if (QZ_SURF_make_sheet_body(plane.Get(), &uv, sheet.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  const QZ_BODY_section_o_t options{.o_t_version = 4,
                                    .fence = QZ_section_keep_front_c,
                                    .prune_front = QZ_LOGICAL_false,
                                    .prune_back = QZ_LOGICAL_false,
                                    .merge_imprinted = QZ_LOGICAL_false,
                                    .check_fa = 0,
                                    .tolerance = tw::kPointTolerance,
                                    .max_tol = 0.0,
                                    .tracking = QZ_LOGICAL_false,
                                    .reserved = QZ_LOGICAL_false};
  TWSMTrackingResult r;
  TWSMInitTrackingResult(&r);
  QZ_TOPOL_track_r_t tracking{};
  const int err = QZ_BODY_section_with_sheet_2(body, sheet.Get(), &options, &tracking, &r.record);
  // Callers go on using the same tag, so success needs exactly one front piece that still carries
  // it. A cut that leaves two pieces in front is reported as a failure.
  const bool kept = err == QZ_ERROR_no_errors && r.record.status != QZ_section_result_failed_c &&
                    r.record.n_front == 1 && r.record.front[0] == body;
  // The face tags are read here because the record's arrays are gone after the release below.
  if (kept && cutFaces)
    for (int i = 0; i < r.record.n_section_faces; ++i) cutFaces->add(r.record.section_faces[i]);
  TWSMFreeTrackingResult(&r);
  (void)TWSMFreeTrackingRecord(&tracking);  // a record the kernel cannot release changes no result
  return kept ? TW_OK : TW_E_FAIL;
}

int TWSMMakeMitredBody(int body, const TWSMMitreEnd &end, TAG_LIST *cutFaces) {
  TWPoint3 at{};
  TWDirection3 n{};
  if (const int st = TWSMGetMitrePlane(end, &at, &n); st != TW_OK) return st;
  return TWSMSectionByPlane(body, at, n, cutFaces);
}

void TWSMInitTrackingResult(TWSMTrackingResult *result) {
  if (!result) return;
  result->record = QZ_section_r_t{};
  result->record.status = QZ_section_result_success_c;
}

void TWSMFreeTrackingResult(TWSMTrackingResult *result) {
  if (!result) return;
  // The status is saved across the release and the clearing, so it can still be read afterwards.
  const int status = result->record.status;
  (void)QZ_section_r_f(&result->record);  // it only releases memory
  result->record = QZ_section_r_t{};
  result->record.status = status;
}

bool TWSMFreeTrackingRecord(QZ_TOPOL_track_r_t *tracking) {
  return QZ_TOPOL_track_r_f(tracking) == QZ_ERROR_no_errors;
}

int TWSMFirstCylindricalFaceOfEdge(int edge) {
  TWKernelArray<QZ_tag_t> faces;
  if (!edge || QZ_EDGE_ask_faces(edge, faces.count_out(), faces.out()) != QZ_ERROR_no_errors) return 0;
  for (QZ_tag_t face : faces.span()) {
    QZ_tag_t surface = 0;
    QZ_class_t klass = 0;
    // A face whose surface or class cannot be read is passed over, so a result of 0 does not tell
    // a failed query from an edge without a bend.
    if (face && QZ_FACE_ask_surf(face, &surface) == QZ_ERROR_no_errors && surface &&
        QZ_ENTITY_ask_class(surface, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_cyl)
      return face;
  }
  return 0;
}

namespace {

bool EdgeEnds(QZ_tag_t edge, QZ_tag_t v[2]) {
  v[0] = v[1] = 0;
  return QZ_EDGE_ask_vertices(edge, v) == QZ_ERROR_no_errors;
}

// A null vertex matches nothing, so two edges that both lack vertices do not count as connected.
bool HasVertex(const QZ_tag_t v[2], QZ_tag_t vertex) { return vertex && (v[0] == vertex || v[1] == vertex); }

// The edges at the vertex of the first listed edge that ends at p; none when no edge ends there.
int EdgesAtPoint(const TAG_LIST &edges, const TWPoint3 &p, std::vector<int> *at) {
  for (int e : edges.to_vector()) {
    QZ_tag_t v[2];
    if (!e || !EdgeEnds(e, v)) return TW_E_FAIL;
    for (QZ_tag_t vertex : v) {
      double q[3];
      if (!vertex) continue;
      if (TWGetVertexPoint(vertex, q) != 0) return TW_E_FAIL;
      if (!TWMathPointsEqual(TWPointFrom(q), p)) continue;
      TAG_LIST around;
      if (!query_topology(vertex, TWEdgeClass, &around)) return TW_E_FAIL;
      // These edges come from the body's topology, so they can include edges that are not in the
      // list.
      for (int e2 : around.to_vector())
        if (e2) at->push_back(e2);
      return TW_OK;
    }
  }
  return TW_OK;
}

// The edge of the face from a vertex of a to a vertex of b, other than a and b.
int JoiningEdgeOfFace(int face, const QZ_tag_t va[2], const QZ_tag_t vb[2], int a, int b, int *c) {
  *c = 0;
  TWKernelArray<QZ_tag_t> faceEdges;
  if (QZ_FACE_ask_edges(face, faceEdges.count_out(), faceEdges.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  for (QZ_tag_t e : faceEdges.span()) {
    QZ_tag_t v[2];
    if (!e || static_cast<int>(e) == a || static_cast<int>(e) == b) continue;
    if (!EdgeEnds(e, v)) return TW_E_FAIL;
    // Both directions are tried because the order of an edge's vertices need not follow the chain
    // from a to b.
    const bool joins = (HasVertex(va, v[0]) && HasVertex(vb, v[1])) || (HasVertex(va, v[1]) && HasVertex(vb, v[0]));
    if (joins) {
      *c = static_cast<int>(e);
      return TW_OK;
    }
  }
  return TW_OK;
}

}  // namespace

int TWSMFindEdgeChainBetweenPoints(const TAG_LIST &edges, const TWPoint3 &P, const TWPoint3 &Q, TAG_LIST *out) {
  if (!out) return TW_E_INVALIDARG;
  std::vector<int> atP, atQ;
  if (EdgesAtPoint(edges, P, &atP) != TW_OK || EdgesAtPoint(edges, Q, &atQ) != TW_OK) return TW_E_FAIL;
  for (int a : atP)
    for (int b : atQ) {
      QZ_tag_t va[2], vb[2];
      if (!EdgeEnds(a, va) || !EdgeEnds(b, vb)) return TW_E_FAIL;
      // An edge running from P to Q is found at both points and would share vertices with itself,
      // hence the test for a different edge.
      if (a != b && (HasVertex(vb, va[0]) || HasVertex(vb, va[1]))) {
        out->add(a);
        out->add(b);
        return TW_OK;
      }
    }
  // Reached only when no pair shares a vertex, so a direct two-edge chain wins over one across a
  // bend.
  for (int a : atP) {
    const int cylinder = TWSMFirstCylindricalFaceOfEdge(a);
    if (!cylinder) continue;
    for (int b : atQ) {
      if (b == a || TWSMFirstCylindricalFaceOfEdge(b) != cylinder) continue;
      QZ_tag_t va[2], vb[2];
      if (!EdgeEnds(a, va) || !EdgeEnds(b, vb)) return TW_E_FAIL;
      int c = 0;
      if (JoiningEdgeOfFace(cylinder, va, vb, a, b, &c) != TW_OK) return TW_E_FAIL;
      if (!c) continue;
      out->add(a);
      out->add(c);
      out->add(b);
      return TW_OK;
    }
  }
  return TW_OK;
}

int TWSMThickenSheet(int sheet, double front, double back, double tolerance, int *localStatus) {
  const QZ_BODY_thicken_o_t options = TWNewerThickenOptions(true);
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  const int err = TW_QZ_BODY_thicken_3(sheet, front, back, tolerance, &options, tracking.Out(), results.Out());
  // Written even when the thicken returns an error, so the caller can look at both values.
  if (localStatus) *localStatus = results->status;
  return err;
}

/*
 * Sheets taken from deformed bend faces are thickened here, and the regions of such faces are cut
 * out of a body or exchanged between two bodies. The main cut groups a region's boundary edges
 * into runs, sweeps a short profile along each run into a sheet, and subtracts the joined sheets
 * with a fence; thickened copies of the faces stand in when that fails. The web rebuild applies
 * this cut to both bodies with opposite fences, moves one piece over and unites it. Faces are
 * matched between bodies by their ids, and temporary indices link a sheet to its source faces and
 * edges, so they must survive until the naming is done.
 */
#include "sheetmetal/deformed_bend_rebuild.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_sweep.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "moniker/sm_transforms.h"
#include "featurecore/sweep_output.h"
#include "sheetmetal/region_bodies.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/edge_comparisons.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_distances.h"
#include "sheetmetal/sm_id_array.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/temp_index_attribute.h"

namespace {

// A bend face of zero inner radius thickens at this tolerance, else its corner collapses.
constexpr double kSharpBendThickenTolerance = 10 * tw::kLinearTolerance;
// The swept cutting profile reaches beyond both sides of the sheet by more than the boolean's
// 1e-5 reach: an end only 1e-6 past the far side was pulled onto it, and on an arc run the cut
// face then reached 1e-6 out of the part (3.3e-7 of a tab's volume too much).
constexpr double kProfileOvershootFront = 10 * tw::kPointTolerance;
constexpr double kProfileOvershootBack = 10 * tw::kPointTolerance;
// A run end counts as at the lock vertex within this distance.
constexpr double kLockVertexTolerance = 100 * tw::kLinearTolerance;
// A web's edge on its start face may turn by up to this angle between its ends.
constexpr double kCornerTurnLimit = std::numbers::pi / 6 + tw::kLinearTolerance;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kRingLoop = 5414;
constexpr int kLoopsRunWrongWay = 13826;
constexpr int kBooleanFailed = QZ_boolean_result_failed_c;

double Distance(const double a[3], const double b[3]) {
  return TWGetDistanceBetweenPoints(a[0], a[1], a[2], b[0], b[1], b[2]);
}

bool SameId(const TWSMID &a, const TWSMID &b) { return TWSMIsSameSMID(&a, &b) != 0; }

bool IsDeformed(int face) { return TWSMHasSMDeformBendAttribute(face, nullptr) || TWSMHasSMDeformWebAttribute(face, nullptr); }
bool IsSheetMetalFace(int face) {
  return TWSMHasSMFaceAttribute(face, nullptr) || TWSMHasSMBendAttribute(face, nullptr) || IsDeformed(face);
}

// The bend attribute is tried before the web attribute. The result is 0 when the face has neither,
// which ReadFace1Id takes as nothing to read.
int DeformAttribute(int face) {
  int a = 0;
  if (TWSMHasSMDeformBendAttribute(face, &a) || TWSMHasSMDeformWebAttribute(face, &a)) return a;
  return 0;
}
bool ReadFace1Id(int face, TWSMID *id) {
  int a = DeformAttribute(face);
  return a && TWSMFABAttrGetFace1Id(&a, id) == 0;
}

// A failed query and an entity without such neighbours both give an empty list. A caller that must
// tell them apart passes ok, as the loops over a body's or a region's own topology do.
std::vector<int> Topology(int entity, int wanted, bool *ok = nullptr) {
  TAG_LIST list;
  const bool done = query_topology(entity, wanted, &list) != 0;
  if (ok) *ok = done;
  return done ? list.to_vector() : std::vector<int>{};
}

// The list is filtered by class so that the callers can treat every entry as a face. A failed
// conversion also gives an empty list, which the web rebuild takes as no counterpart in the other
// body.
std::vector<int> FacesWithId(int body, const TWSMID &id) {
  TAG_LIST list;
  if (!TWSMConvertIDtoFace(body, id, &list)) return {};
  std::vector<int> faces;
  for (int f : list.to_vector()) {
    QZ_class_t klass = 0;
    if (QZ_ENTITY_ask_class(f, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_face) faces.push_back(f);
  }
  return faces;
}

int FirstFace(int body) {
  QZ_tag_t face = 0;
  return QZ_BODY_ask_first_face(body, &face) == QZ_ERROR_no_errors ? face : 0;
}

bool Normal(int face, const double at[3], double n[3]) { return TWGetFaceNormalAtPoint(face, at, n) != 0; }

// One sheet body of the face (a copy).
int SheetOfFaces(const std::vector<int> &faces) {
  if (faces.empty()) return 0;
  QZ_FACE_make_sheet_bodies_o_t options{};
  options.o_t_version = 1;
  int n = 0;
  TWKernelArray<QZ_tag_t> bodies;
  // Faces that do not hang together come back as several bodies, so the count is checked before
  // the result is used. The single body passes to the caller, who must own it.
  if (QZ_FACE_make_sheet_bodies(static_cast<int>(faces.size()), faces.data(), &options, &n, bodies.out()) !=
      QZ_ERROR_no_errors)
    return 0;
  if (n != 1) {
    TWDeleteScratch(n, bodies.get());  // more than one body is no answer
    return 0;
  }
  return bodies[0];
}

// Thickens in place; the tracking record is left to the caller when asked for.
int Thicken(int sheet, double front, double back, double tolerance, QZ_TOPOL_track_r_t *tracking) {
  const QZ_BODY_thicken_o_t options = TWNewerThickenOptions(false);
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> ownTracking;
  const int err = TW_QZ_BODY_thicken_3(sheet, front, back, tolerance, &options,
                                       tracking ? tracking : ownTracking.Out(), results.Out());
  if (err != QZ_ERROR_no_errors) return err;
  // The kernel call can succeed while the local operation reports a problem in its own status, so
  // both are tested and either one comes back as a nonzero result.
  return results->status == QZ_local_status_ok_c ? 0 : results->status;
}

int BooleanVersion(int featureType, int computeVersion) {
  const unsigned v = static_cast<unsigned>(computeVersion);
  return TWGetBooleanVersionForFeature(&featureType, &v, 0);
}

// A versioned boolean of one sheet tool fenced to one side; 0 or the failure.
int FencedBoolean(int target, int tool, int function, int fence, int version) {
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = function;
  options.fence = fence;
  int n = 0;
  int *bodies = nullptr;
  const int tools[1] = {tool};
  const int err = TW_QZ_BODY_boolean_by_version(target, 1, tools, &options, version, &n, &bodies);
  // The returned array gets its owner before the error is looked at, so it is released on success
  // and on failure alike.
  TWKernelArray<int> owned(bodies);
  return err;
}

}  // namespace

// ---- thickening ------------------------------------------------------------------------------

int TWSMDeformSheetThickenTolerance(int sheet, double thickness, double *tolerance) {
  QZ_BOX_t box{};
  if (QZ_TOPOL_find_box(sheet, &box) != QZ_ERROR_no_errors) return TW_E_INVALIDARG;
  // The longest side of the box scales the tolerance down for small sheets and never up for large
  // ones. A side of 0.02 gives 0.02 times the point tolerance, while a side of 3 gives the point
  // tolerance itself.
  const double L = std::max({box.coord[3] - box.coord[0], box.coord[4] - box.coord[1], box.coord[5] - box.coord[2]});
  double t = std::min(L * tw::kPointTolerance, tw::kPointTolerance);
  for (int f : Topology(sheet, TWFaceClass)) {
    int attribute = 0;
    if (!TWSMHasSMBendAttribute(f, &attribute) && !TWSMHasSMDeformBendAttribute(f, &attribute)) continue;
    double radius = 0;
    int props = 0;
    if (TWSMFABAttrGetRadius(&attribute, &radius) != 0 || TWSMFABAttrGetProps(&attribute, &props) != 0) continue;
    // The radius belongs to the face that carries the attribute, so a sharp bend shows in two
    // ways: an inner face of radius about 0, or an outer face whose radius equals the thickness.
    // With thickness 2, an outer radius of 2 leaves an inner radius of 0.
    const bool sharpInner = (props & TWSMFABPropInner) && radius < tw::kPointTolerance;
    const bool sharpOuter = (props & TWSMFABPropOuter) && std::fabs(radius - thickness) < tw::kPointTolerance;
    if (sharpInner || sharpOuter) {
      // One sharp bend settles the tolerance for the whole sheet, because the value is a minimum
      // with a constant and a second sharp face could not lower it further.
      t = std::min(t, kSharpBendThickenTolerance);
      break;
    }
  }
  *tolerance = t;
  return 0;
}

int TWSMThickenDeformBendSheet(int sheet, int part, double thickness, int referenceBend, int naming1, int naming2) {
  // Without a reference bend the sheet is taken as the front skin and all material goes behind it.
  double front = 0, back = thickness;
  if (referenceBend) {
    int props = 0;
    double nf = 0;
    if (TWSMGetSMProps(referenceBend, &props) != 0 || !TWSMGetBendNF(referenceBend, &nf)) return TW_E_FAIL;
    const bool outer = (props & TWSMFABPropOuter) != 0;
    // For nf -0.1, thickness 2 and an outer face, the plain formulas below would ask for 2.2 in
    // front and -0.2 behind. Offsetting the sheet by 0.2 first and then using nf 0 gives 2 in
    // front and 0 behind, which fills the same space without a negative depth. An inner face is
    // offset the other way.
    if (nf < 0) {
      // The neutral layer lies outside the sheet: carry the sheet there first.
      if (QZ_BODY_offset(sheet, outer ? -nf * thickness : nf * thickness, tw::kLinearTolerance, QZ_LOGICAL_false) !=
          QZ_ERROR_no_errors)
        return TW_E_FAIL;
      nf = 0;
    }
    // The two depths always add up to the thickness, and the outer case mirrors the inner one
    // because its normal points the other way through the sheet. With nf 0.4 and thickness 2, an
    // outer face gets 1.2 in front and 0.8 behind, an inner face 0.8 and 1.2.
    front = outer ? (1 - nf) * thickness : nf * thickness;
    back = outer ? nf * thickness : (1 - nf) * thickness;
  }
  double tolerance = 0;
  if (const int s = TWSMDeformSheetThickenTolerance(sheet, thickness, &tolerance); s != 0) return s;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  if (Thicken(sheet, front, back, tolerance, tracking.Out()) != 0) return TW_E_INVALIDARG;
  for (int r = 0; r < tracking->n_track_records; ++r) {
    const QZ_TOPOL_track_record_t &rec = tracking->track_records[r];
    // Only derived topology matters here: a product face derived from a sheet face is the opposite
    // skin, and one derived from a sheet edge is a side wall. The source is read from the record's
    // first original, so a record without originals is passed over.
    if (rec.track != QZ_TOPOL_track_derive_c || rec.n_original_topols < 1) continue;
    const int u = rec.original_topols[0];
    QZ_class_t klass = 0;
    if (QZ_ENTITY_ask_class(u, &klass) != QZ_ERROR_no_errors) continue;
    for (int k = 0; k < rec.n_product_topols; ++k) {
      const int v = rec.product_topols[k];
      QZ_class_t vClass = 0;
      if (QZ_ENTITY_ask_class(v, &vClass) != QZ_ERROR_no_errors || vClass != QZ_CLASS_face) continue;
      if (klass == QZ_CLASS_face) {
        // The face the sheet face was made from: on the product when the kernel carried the
        // index over, else on the sheet face itself.
        int f = 0;
        if ((!TWSMGetSMTempIndex(v, &f) || !f) && (!TWSMGetSMTempIndex(u, &f) || !f)) continue;
        if (KrMRelateFaceMonikers(naming2, u, f, naming1, 0, part) != 0) return TW_E_FAIL;
        // A face with no twin found stands for itself.
        int twin = f;
        // The twin starts as f, so a search that finds nothing without reporting an error keeps f.
        // Only a negative status stops the naming.
        if (TWSMFindCorrespondingFaceOnOtherLayer(f, &twin) < 0) return TW_E_FAIL;
        if (KrMRelateFaceMonikers(naming2, v, twin, naming1, 0, part) != 0) return TW_E_FAIL;
        // The old attribute goes before the twin's is copied on. In the opposite order the
        // deletion would hit the copy, and without it the new skin could keep the attribute of the
        // wrong layer.
        if (!TWSMDeleteSMFABAttribute(v) || TWSMCopyFABAttribute(twin, v) != 0) return TW_E_FAIL;
      } else if (klass == QZ_CLASS_edge) {
        // A side wall takes its name from the part's unattributed face that matches the indexed
        // edge. A wall for which none is found stays unrelated, and this does not fail the
        // thickening.
        int g = 0;
        if (TWSMFindUnattributedFaceWithIndexedEdge(part, u, &g) == 0 && g &&
            KrMRelateFaceMonikers(naming2, v, g, naming1, 0, part) != 0)
          return TW_E_FAIL;
      }
    }
  }
  // The indices are taken off last because both the face and the edge branches above look up their
  // partners through them.
  return TWSMRemoveAllTemporarySMIndexAttributes(sheet) < 0 ? TW_E_FAIL : 0;
}

// ---- rebuild by sweeps along the boundary --------------------------------------------------------

int TWSMCollectDeformBendEdgeRun(int a, int face, TAG_LIST *candidates, TAG_LIST *run, int *curve, double interval[2]) {
  if (!run || !curve || !interval) return 0;
  // The seed goes in first so that the search over the candidates below skips it. The run may
  // therefore hold it even when the function returns 0.
  run->add(a);
  TWSMID faceId{};
  if (TWSMGetSMID(face, &faceId) != 0) return 0;
  QZ_tag_t c = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2]{};
  QZ_INTERVAL_t range{};
  if (QZ_EDGE_ask_geometry(a, QZ_LOGICAL_true, &c, &klass, ends, &range, nullptr) != QZ_ERROR_no_errors || !c) return 0;
  double S[3] = {ends[0].coord[0], ends[0].coord[1], ends[0].coord[2]};
  double E[3] = {ends[1].coord[0], ends[1].coord[1], ends[1].coord[2]};
  interval[0] = range.value[0];
  interval[1] = range.value[1];
  *curve = c;

  // Corners: where a slanted face that is not on a layer meets the run, its end moves onto the
  // line where that face's far edge projects.
  bool moved = false;
  for (int d : Topology(a, TWEdgeClass)) {
    if (!TWSMIsFaceOfEdge(d, face)) continue;
    int v = 0;
    if (!TWFindVertexSharedByEdges(a, d, &v) || !v) return 0;
    const int g = TWSMGetOtherFaceOfEdge(d, face);
    if (!g || TWSMHasSMLayerFaceAttribute(g, nullptr)) continue;
    double p[3], n[3], m[3];
    if (!TWSMGetVertexPoint(v, p) || !Normal(face, p, n) || !Normal(g, p, m)) continue;
    // A face square to this one needs no correction, since its far edge projects onto the corner
    // where the run already ends.
    if (std::fabs(TWDotProductXYZ(n, m)) < tw::kPointTolerance) continue;
    for (int k : Topology(a, TWEdgeClass)) {
      if (k == d || !TWSMIsFaceOfEdge(k, g)) continue;
      double kEnds[6];
      if (!TWSMGetEdgeEndPoints(k, kEnds)) continue;
      // The end of k away from the corner lies on the far side of the sheet. Its projection on the
      // run's curve shows how far the slanted face leans: a run from 0 to 10 beside a face that
      // reaches 10.5 below is extended to 10.5, and one that leans inwards is shortened.
      const double *far = Distance(kEnds, p) > Distance(kEnds + 3, p) ? kEnds : kEnds + 3;
      double q[3];
      if (TWGetClosestPointOnGeom(c, far[0], far[1], far[2], q) != 0) continue;
      // The curve may run either way relative to the corner being handled, so the end to move is
      // picked by distance to the projected point and not by vertex order.
      double *nearer = Distance(S, q) <= Distance(E, q) ? S : E;
      std::copy(q, q + 3, nearer);
      moved = true;
    }
  }
  if (moved) {
    const QZ_VECTOR_t pts[2] = {{{S[0], S[1], S[2]}}, {{E[0], E[1], E[2]}}};
    QZ_INTERVAL_t t{};
    if (QZ_CURVE_find_vector_interval(c, &pts[0], &pts[1], &t) != QZ_ERROR_no_errors) return 0;
    interval[0] = t.value[0];
    interval[1] = t.value[1];
  }
  // A circular edge forms a run by itself. Only its ends are adjusted above, and no other piece on
  // the same circle is joined to it.
  if (klass == QZ_CLASS_circle) return 1;

  for (int e : candidates ? candidates->to_vector() : std::vector<int>{}) {
    if (run->find(e) >= 0) continue;
    QZ_tag_t ec = 0;
    QZ_class_t eClass = 0;
    QZ_VECTOR_t eEnds[2]{};
    QZ_INTERVAL_t eRange{};
    if (QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &ec, &eClass, eEnds, &eRange, nullptr) != QZ_ERROR_no_errors) return 0;
    if (ec != c && !TWSMAreCurvesCoincident(c, ec)) continue;
    int n = 0;
    TWKernelArray<QZ_tag_t> faces;
    if (QZ_EDGE_ask_faces(e, &n, faces.out()) != QZ_ERROR_no_errors || n < 1) return 0;
    // Either side of the edge may hold the matching face. The first deformed face found is tried,
    // and if its id differs from the run's, the face across the edge gets its turn; the edge is
    // dropped when neither carries the id.
    int deformed = IsDeformed(faces[0]) ? faces[0] : (n > 1 ? faces[1] : 0);
    TWSMID id{};
    if (!deformed || TWSMGetSMID(deformed, &id) != 0) continue;
    if (!SameId(id, faceId)) {
      deformed = TWSMGetOtherFaceOfEdge(e, deformed);
      if (!deformed || !IsDeformed(deformed) || TWSMGetSMID(deformed, &id) != 0 || !SameId(id, faceId)) continue;
    }
    // The run's curve parameterises the piece: its interval is read on the run's curve.
    double lo = eRange.value[0], hi = eRange.value[1];
    if (ec != c) {
      QZ_INTERVAL_t onRun{};
      if (QZ_CURVE_find_vector_interval(c, &eEnds[0], &eEnds[1], &onRun) != QZ_ERROR_no_errors) return 0;
      // A piece may run against the run's curve, so its bounds are sorted before merging. A piece
      // read as 7 to 4 joined to a run of 0 to 3 gives 0 to 7; the gap from 3 to 4 is swept as
      // well, which keeps the cutting sheet in one piece.
      lo = std::min(onRun.value[0], onRun.value[1]);
      hi = std::max(onRun.value[0], onRun.value[1]);
    }
    interval[0] = std::min(interval[0], lo);
    interval[1] = std::max(interval[1], hi);
    run->add(e);
  }
  return 1;
}

namespace {

// The sheet swept along one run of boundary edges of face h; 0 or a failure.
int SweepRunSheet(int g, int h, double thickness, TAG_LIST *boundary, TAG_LIST *run, CTWScratchBody *sheet) {
  // The run's curve becomes a wire path, and a straight profile standing through the thickness at
  // its start is swept along it. On success the caller's scratch body owns the sheet, and run
  // lists the edges that it covers.
  int curve = 0;
  double interval[2];
  if (!TWSMCollectDeformBendEdgeRun(g, h, boundary, run, &curve, interval)) return TW_E_FAIL;
  CTWScratchBody wire;
  const QZ_INTERVAL_t bound{{interval[0], interval[1]}};
  QZ_CURVE_make_wire_body_o_t wireOptions{};
  wireOptions.o_t_version = 1;
  wireOptions.tolerance = tw::kLinearTolerance;
  int nNew = 0;
  TWKernelArray<QZ_tag_t> newEdges;
  TWKernelArray<int> index;
  const QZ_tag_t curves[1] = {curve};
  if (TW_QZ_CURVE_make_wire_body_2(1, curves, &bound, &wireOptions, wire.Out(), &nNew, newEdges.out(), index.out()) !=
          QZ_ERROR_no_errors ||
      !wire || nNew < 1)
    return TW_E_FAIL;
  QZ_VECTOR_t P{};
  if (QZ_CURVE_eval(curve, interval[0], 0, &P) != QZ_ERROR_no_errors) return TW_E_FAIL;
  QZ_tag_t vertices[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(newEdges[0], vertices) != QZ_ERROR_no_errors) return TW_E_FAIL;
  // The lock vertex must be the wire end at which the profile stands. The wire's own vertex order
  // need not follow the interval, so the end nearer to P is chosen.
  int lock = vertices[0];
  {
    double a[3], b[3];
    if (vertices[0] && vertices[1] && TWSMGetVertexPoint(vertices[0], a) && TWSMGetVertexPoint(vertices[1], b) &&
        Distance(b, P.coord) < Distance(a, P.coord))
      lock = vertices[1];
  }
  double N[3];
  if (!Normal(h, P.coord, N)) return TW_E_FAIL;
  const double top[3] = {P.coord[0] + kProfileOvershootFront * N[0], P.coord[1] + kProfileOvershootFront * N[1],
                         P.coord[2] + kProfileOvershootFront * N[2]};
  // The profile runs against the outward normal. With P at height 0, the normal up and thickness
  // 2, it starts just above 0 and ends just below -2, so that the swept sheet pierces both skins.
  const double depth = thickness + kProfileOvershootBack;
  const double bottom[3] = {P.coord[0] - depth * N[0], P.coord[1] - depth * N[1], P.coord[2] - depth * N[2]};
  CTWScratchEntity line;
  const QZ_LINE_sf_t lineSf{{{{P.coord[0], P.coord[1], P.coord[2]}}, {{-N[0], -N[1], -N[2]}}}};
  if (QZ_LINE_create(&lineSf, line.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  QZ_INTERVAL_t profileBound{};
  const QZ_VECTOR_t ends[2] = {{{top[0], top[1], top[2]}}, {{bottom[0], bottom[1], bottom[2]}}};
  if (QZ_CURVE_find_vector_interval(line.Get(), &ends[0], &ends[1], &profileBound) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  CTWScratchBody profile;
  const QZ_tag_t lineTag[1] = {line.Get()};
  if (TW_QZ_CURVE_make_wire_body(1, lineTag, &profileBound, profile.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  const QZ_BODY_make_swept_body_2_o_t options = TWAlongPathSweepOptions(tw::kLinearTolerance);
  CTWResultRecord<QZ_BODY_swept_r_t, QZ_BODY_swept_r_f> swept;
  const QZ_tag_t profiles[1] = {profile.Get()};
  const QZ_tag_t locks[1] = {lock};
  if (TW_QZ_BODY_make_swept_body_2(1, profiles, wire.Get(), locks, &options, swept.Out()) != QZ_ERROR_no_errors ||
      swept->status != QZ_sweep_status_ok_c || !swept->body)
    return TW_E_FAIL;
  // The body changes hands here: the scratch sheet takes it and the record's field is cleared, so
  // that only one of them answers for it.
  sheet->Reset(swept.Get().body);
  swept.Get().body = 0;

  // Orientation: the sheet's normal must point along the edges of h that leave the run at its
  // lock vertex, into the region being cut.
  double X[3];
  if (!Normal(FirstFace(sheet->Get()), P.coord, X)) return TW_E_FAIL;
  double lockPoint[3];
  if (!TWSMGetVertexPoint(lock, lockPoint)) return TW_E_FAIL;
  double tangent[3] = {0, 0, 0};
  bool found = false;
  // The first pass looks only at edges that leave the run at the lock vertex, where X was
  // measured. The second accepts an edge at either end of g, for the case where the first finds no
  // usable one.
  for (int pass = 0; pass < 2 && !found; ++pass) {
    for (int e : Topology(h, TWEdgeClass)) {
      if (e == g) continue;
      int v = 0;
      if (!TWFindVertexSharedByEdges(e, g, &v) || !v) continue;
      if (pass == 0) {
        double vp[3];
        if (!TWSMGetVertexPoint(v, vp) || Distance(vp, lockPoint) > kLockVertexTolerance) continue;
      }
      double t[3];
      if (TWSMGetEdgeTangentAtVertex(e, v, t) != 0) return TW_E_FAIL;
      // An edge whose tangent lies in the swept sheet has no component along X and cannot tell one
      // side from the other, so the search goes on.
      if (std::fabs(TWDotProductXYZ(t, X)) > tw::kLinearTolerance) {
        std::copy(t, t + 3, tangent);
        found = true;
        break;
      }
    }
  }
  // With no edge to judge by (a closed circle run), the sheet stays as swept.
  if (found && TWDotProductXYZ(tangent, X) < 0 && QZ_BODY_reverse_orientation(sheet->Get()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  return 0;
}

// The body itself is changed only by the boolean at the end. A failure while the sheets are being
// collected, swept or sewn therefore leaves it as it was for the caller's second method.
int SweepRebuild(int body, double thickness, TAG_LIST *faces, int featureType, int computeVersion, int keepFlag) {
  TAG_LIST boundary;
  for (int f : faces->to_vector()) {
    bool ok = false;
    for (int e : Topology(f, TWEdgeClass, &ok)) {
      // An edge counts as boundary only when a sheet metal face outside the set lies across it.
      // Edges between two listed faces are inside the region, and edges to plain side walls
      // already end the material, so neither needs a cut.
      int o = 0;
      if (TWSMFindOtherFaceAcrossEdge(f, e, &o) && faces->find(o) < 0 && IsSheetMetalFace(o)) boundary.add(e);
    }
    if (!ok) return TW_E_FAIL;
  }
  TAG_LIST used;
  std::vector<CTWScratchBody> sheets;
  for (int g : boundary.to_vector()) {
    if (used.find(g) >= 0) continue;
    int n = 0;
    TWKernelArray<QZ_tag_t> edgeFaces;
    if (QZ_EDGE_ask_faces(g, &n, edgeFaces.out()) != QZ_ERROR_no_errors || n < 1) return TW_E_FAIL;
    // The sweep needs the face on the region's side of the edge, because its normal places the
    // profile and its other edges show which way the region lies.
    const int h = faces->find(edgeFaces[0]) >= 0 ? edgeFaces[0] : (n > 1 ? edgeFaces[1] : 0);
    if (!h) return TW_E_FAIL;
    TAG_LIST run;
    CTWScratchBody sheet;
    if (const int s = SweepRunSheet(g, h, thickness, &boundary, &run, &sheet); s != 0) return s;
    // All edges of the run are marked at once, so a boundary broken into several pieces on one
    // curve is cut by a single sheet.
    used.add(run);
    sheets.push_back(std::move(sheet));
  }
  if (sheets.empty()) return TW_E_FAIL;
  int tool = sheets.front().Get();
  if (sheets.size() > 1) {
    TAG_LIST list, none;
    for (auto &s : sheets) list.add(s.Get());
    if (TWSMUniteAndSewBodies(list, none, &tool) != 0) return TW_E_FAIL;
  }
  // Each sheet was turned to face into the region where an edge could show the way, so one fence
  // choice serves the whole tool. A nonzero keepFlag selects the front fence and zero the back
  // one; the web rebuild relies on the two giving opposite pieces.
  const int err =
      FencedBoolean(body, tool, QZ_boolean_subtract_c, keepFlag ? QZ_boolean_fence_front_c : QZ_boolean_fence_back_c,
                    BooleanVersion(featureType, computeVersion));
  if (err != 0) return TW_E_FAIL;
  for (auto &s : sheets) s.Release();  // consumed by the sew and the boolean
  return 0;
}

}  // namespace

int TWSMRebuildDeformBendBySweep(int body, double thickness, TAG_LIST *faces, int featureType, int computeVersion,
                                 int keepFlag) {
  if (!faces) return TW_E_INVALIDARG;
  // Whatever code the sweep returns, the thickened sheets are tried next, and the caller sees only
  // the status of that second attempt.
  if (SweepRebuild(body, thickness, faces, featureType, computeVersion, keepFlag) == 0) return 0;
  return TWSMCutDeformBendsByThickenedSheets({body, thickness, faces, featureType, computeVersion});
}

int TWSMCutDeformBendsByThickenedSheets(TWSMDeformCutArgs args) {
  if (!args.faces) return TW_E_INVALIDARG;
  const std::vector<int> faces = args.faces->to_vector();
  std::vector<int> twins;
  twins.reserve(faces.size());
  // All twins are looked up before the first boolean, since cutting the body may remove the very
  // faces that the search starts from. For the same reason the sheets below are separate bodies
  // made beforehand.
  for (int f : faces) {
    int twin = 0;
    if (const int s = TWSMFindCorrespondingFaceOnOtherLayer(f, &twin); s < 0) return s;
    // A face without a twin would leave the other layer's region in the part.
    if (!twin) return TW_E_FAIL;
    twins.push_back(twin);
  }
  CTWScratchBody first(SheetOfFaces(faces));
  CTWScratchBody second(SheetOfFaces(twins));
  if (!first || !second) return TW_E_FAIL;
  const int version = BooleanVersion(args.featureType, args.computeVersion);
  for (CTWScratchBody *sheet : {&first, &second}) {
    // Both sheets are thickened backwards by the full thickness, so each fills the region from its
    // own side. On a plate from 0 to 2, the sheet at 2 reaches down to 0 and the one at 0 reaches
    // up to 2; together they also cover a region whose outline differs between the layers.
    if (Thicken(sheet->Get(), 0.0, args.thickness, tw::kLinearTolerance, nullptr) != 0) return TW_E_INVALIDARG;
    int tool = sheet->Get(), target = args.body;
    bool hasResult = false;
    if (TW_BODY_boolean(&tool, &target, QZ_boolean_subtract_c, nullptr, version, &hasResult) != 0) return TW_E_INVALIDARG;
    sheet->Release();
  }
  return 0;
}

int TWSMRebuildDeformBendStub(int, double, TAG_LIST *) { return TW_E_FAIL; }

// ---- webs ------------------------------------------------------------------------------------

namespace {

// The copied web is united with the first body right after its move: it moves at a tenth of the
// linear tolerance, so that the faces it shares with that body still coincide.
constexpr double kWebCopyMoveTolerance = 1e-9;

// A position on a web that can be found again in another body, which lets the two frames define
// the move between them. Both directions have unit length.
struct WebFrame {
  TWPoint3 origin;
  TWVector3 normal;
  TWVector3 along;
};

// The frame of web w at its straight common edge with face s: origin the edge's midpoint, the
// web's normal, and the edge's direction turned so that the web lies to its left.
bool FrameAtEdge(int w, int s, WebFrame *frame) {
  int edge = 0;
  if (TWSMFindCommonEdgeOfFaces(w, s, &edge) != 0 || !edge || !TWVYIsLinearEdge(edge)) return false;
  double mid[3], n[3], c[3];
  TWPoint3 a{}, b{};
  if (TWSMGetEdgeMidPoint(edge, mid) != 0 || !TWSMGetEdgeVertexPoints(edge, &a, &b) || !Normal(w, nullptr, n) ||
      !TWSMGetFaceUVBoxCentrePoint(w, c))
    return false;
  double x[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  const double len = std::sqrt(TWDotProductXYZ(x, x));
  // The length is tested before the division, because an edge with coinciding ends gives no
  // direction.
  if (len < tw::kLinearTolerance) return false;
  for (double &v : x) v /= len;
  // The edge's own direction is arbitrary, so the web's centre fixes it: along is flipped until
  // its cross product with the normal points towards the centre. With the normal along z, the edge
  // along y and the centre at negative x, the product points to positive x and the direction
  // becomes negative y. Applying one rule in both bodies keeps the move from turning the web
  // round.
  const double xn[3] = {x[1] * n[2] - x[2] * n[1], x[2] * n[0] - x[0] * n[2], x[0] * n[1] - x[1] * n[0]};
  const double toCentre[3] = {c[0] - mid[0], c[1] - mid[1], c[2] - mid[2]};
  if (TWDotProductXYZ(xn, toCentre) < 0)
    for (double &v : x) v = -v;
  *frame = {{mid[0], mid[1], mid[2]}, {n[0], n[1], n[2]}, {x[0], x[1], x[2]}};
  return true;
}

}  // namespace

int TWSMRebuildDeformWebFaces(int bodyA, int bodyB, double thickness, int featureType, int computeVersion) {
  bool ok = false;
  const std::vector<int> facesA = Topology(bodyA, TWFaceClass, &ok);
  if (!ok) return TW_E_FAIL;
  for (int w : facesA) {
    if (!TWSMHasSMDeformWebAttribute(w, nullptr)) continue;
    int layer = 0;
    if (const int s = TWSMGetSMLayer(w, &layer); s < 0) return s;
    // Webs are taken from layer 1 only, since the cut goes through the whole thickness and takes
    // the other layer's face with it.
    if (layer != 1) continue;
    TWSMID r{}, s{};
    if (const int st = TWSMGetSMID(w, &r); st < 0) return st;
    const std::vector<int> inB = FacesWithId(bodyB, r);
    if (inB.empty()) continue;
    // A web is exchanged only if its counterpart in the second body touches a deform face; all
    // others stay as they are in the first body.
    bool nextToDeformFace = false;
    for (int n : Topology(inB.front(), TWFaceClass))
      if (TWSMHasSMDeformFaceAttribute(n, nullptr)) nextToDeformFace = true;
    if (!nextToDeformFace) continue;
    if (!ReadFace1Id(w, &s)) return TW_E_FAIL;
    const std::vector<int> startA = FacesWithId(bodyA, s);
    // The start face must be unique in the first body, otherwise the edge that carries the frame
    // would be ambiguous. Webs that fail this or have no straight common edge are passed over
    // without an error.
    if (startA.size() != 1) continue;
    WebFrame fa{}, fb{};
    if (!FrameAtEdge(w, startA.front(), &fa)) continue;
    const std::vector<int> startB = FacesWithId(bodyB, s);
    if (startB.empty() || !FrameAtEdge(inB.front(), startB.front(), &fb)) continue;
    TWTmat tmat{};
    // The transform carries the second body's frame onto the first body's, so the argument order
    // matters: swapping the frames would move the copy the opposite way.
    if (!TWSMCreateFrameToFrameTransform(fb.origin, fb.along, fb.normal, fa.origin, fa.along, fa.normal, &tmat))
      return TW_E_FAIL;
    QZ_TRANSF_sf_t sf{};
    CTWScratchEntity transform;
    if (TWToCorvexTransf(&tmat, &sf) != 0 || QZ_TRANSF_create(&sf, transform.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    CTWScratchBody copy;
    // The work is done on a copy because the cut and the move change the body, and later webs in
    // this loop still read the second body.
    if (QZ_ENTITY_copy(bodyB, copy.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    TAG_LIST webB, webA;
    // The copy has its own tags, so its web faces are found again by id; the faces already found
    // in the second body cannot be used on it.
    for (int f : FacesWithId(copy.Get(), r)) webB.add(f);
    for (int f : FacesWithId(bodyA, r)) webA.add(f);
    // The flag is 1 for the copy and 0 for the first body below, so the two cuts use opposite
    // fences and the copy supplies the piece that the first body gives up. The copy is cut before
    // it is moved.
    if (TWSMRebuildDeformBendBySweep(copy.Get(), thickness, &webB, featureType, computeVersion, 1) < 0) return TW_E_FAIL;
    if (QZ_BODY_transform(copy.Get(), transform.Get(), kWebCopyMoveTolerance) != QZ_ERROR_no_errors) return TW_E_FAIL;
    if (TWSMRebuildDeformBendBySweep(bodyA, thickness, &webA, featureType, computeVersion, 0) < 0) return TW_E_FAIL;
    QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
    options.function = QZ_boolean_unite_c;
    CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
    CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
    const QZ_tag_t tools[1] = {copy.Get()};
    // A boolean can return without a kernel error and still report a failed result, so both are
    // tested before the copy is given up.
    if (TW_QZ_BODY_boolean_2(bodyA, 1, tools, &options, tracking.Out(), results.Out()) != QZ_ERROR_no_errors ||
        results->result == kBooleanFailed)
      return TW_E_FAIL;
    copy.Release();  // consumed by the unite
  }
  return TWSMRemoveAllTemporarySMIndexAttributes(bodyA) < 0 ? TW_E_FAIL : 0;
}

bool TWSMIsClosedCircleEdgeOfDeformWeb(int edge) {
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(edge, &n, faces.out()) != QZ_ERROR_no_errors) return false;
  bool web = false;
  for (int i = 0; i < n; ++i) web = web || TWSMHasSMDeformWebAttribute(faces[i], nullptr);
  if (!web) return false;
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2]{};
  QZ_INTERVAL_t range{};
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &range, nullptr) != QZ_ERROR_no_errors ||
      klass != QZ_CLASS_circle)
    return false;
  // A full turn and coinciding ends are both required. An interval from 1 to 7.283 passes, whereas
  // a half circle spans only 3.142 and fails.
  return std::fabs(range.value[1] - range.value[0] - kTwoPi) < tw::kLinearTolerance && Distance(ends[0].coord, ends[1].coord) < tw::kLinearTolerance;
}

// The test asks whether a straight edge of a web and the parallel edge on the web's other side
// meet the start face in matching corners. It finds the web, its start face and their common edge
// e in turn, and answers false as soon as one is missing.
bool TWSMFindDeformWebEdgeCornerVertex(int a) {
  if (!a || !TWVYIsLinearEdge(a)) return false;
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(a, &n, faces.out()) != QZ_ERROR_no_errors) return false;
  int w = 0;
  for (int i = 0; i < n && !w; ++i)
    if (TWSMHasSMDeformWebAttribute(faces[i], nullptr)) w = faces[i];
  if (!w) return false;
  TWSMID s{};
  if (!ReadFace1Id(w, &s)) return false;
  QZ_tag_t body = 0;
  if (QZ_FACE_ask_body(w, &body) != QZ_ERROR_no_errors) return false;
  // Several faces of the body may share the start face's id, so the one that touches this web is
  // taken.
  int c = 0;
  for (int f : FacesWithId(body, s))
    if (TWSMIsFaceOfEntity(w, f)) {
      c = f;
      break;
    }
  if (!c) return false;
  const std::vector<int> webEdges = Topology(w, TWEdgeClass);
  int e = 0;
  for (int k : webEdges)
    if (TWSMIsFaceOfEdge(k, c)) {
      e = k;
      break;
    }
  int v = 0;
  if (!e || !TWFindVertexSharedByEdges(a, e, &v) || !v) return false;
  int k = 0, v2 = 0;
  for (int cand : webEdges) {
    // The partner must be parallel to a but not on the same line, which rules out a continuation
    // of a itself, and it must also end on e.
    if (cand == a || TWSMAreLinearEdgesCollinear(cand, a) || !TWSMAreLinearEdgesParallel(cand, a)) continue;
    int shared = 0;
    if (TWFindVertexSharedByEdges(cand, e, &shared) && shared) {
      k = cand;
      v2 = shared;
      break;
    }
  }
  if (!k) return false;
  double tA[3], tE[3], tK[3], tE2[3];
  if (TWSMGetEdgeTangentAtVertex(a, v, tA) != 0 || TWSMGetEdgeTangentAtVertex(e, v, tE) != 0 ||
      TWSMGetEdgeTangentAtVertex(k, v2, tK) != 0 || TWSMGetEdgeTangentAtVertex(e, v2, tE2) != 0)
    return false;
  // On a straight e the tangents at its two ends are opposite and their product is -1. A turn of
  // 20 degrees gives -0.94, off by 0.06 and within the allowed 0.134, while 40 degrees is off by
  // 0.234 and fails. The second condition asks that both web edges meet e at the same angle.
  return std::fabs(TWDotProductXYZ(tE2, tE) + 1) <= 1 - std::cos(kCornerTurnLimit) &&
         std::fabs(TWDotProductXYZ(tA, tE) - TWDotProductXYZ(tK, tE2)) <= tw::kPointTolerance;
}

// ---- sheets the kernel rejects ---------------------------------------------------------------

namespace {

// The first face of the sheet and its oriented surface and class; false on a kernel failure.
bool FirstFaceSurface(int sheet, int *face, QZ_tag_t *surface, QZ_logical_t *sense, QZ_class_t *klass) {
  *face = FirstFace(sheet);
  return *face && QZ_FACE_ask_oriented_surf(*face, surface, sense) == QZ_ERROR_no_errors &&
         QZ_ENTITY_ask_class(*surface, klass) == QZ_ERROR_no_errors;
}

// The new sheet's face takes the source face's index (or the source itself) and attribute.
int TagLikeSource(int face, int source) {
  // A source without an index is itself the original face, so its own tag is stored. The
  // thickening later reads this index to find the part face that the sheet stands for.
  int index = 0;
  if (!TWSMGetSMTempIndex(source, &index)) index = source;
  if (TWSMPutTemporarySMIndexAttribute(face, index) != 0) return TW_E_FAIL;
  if (TWSMHasSMFaceAttribute(source, nullptr) || TWSMHasSMBendAttribute(source, nullptr) ||
      TWSMHasSMDeformFaceAttribute(source, nullptr) || IsDeformed(source))
    if (TWSMCopyFABAttribute(source, face) != 0) return TW_E_FAIL;
  return 0;
}

bool SurfaceSheet(int surface, QZ_UVBOX_t box, bool reversed, CTWScratchBody *sheet) {
  if (QZ_SURF_make_sheet_body(surface, &box, sheet->Out()) != QZ_ERROR_no_errors) return false;
  // A sheet made from a surface follows the surface's own direction, so it is turned over when the
  // face it replaces ran against that surface.
  return !reversed || QZ_BODY_reverse_orientation(sheet->Get()) == QZ_ERROR_no_errors;
}

}  // namespace

int TWSMMakeSheetFromFaceSurface(int *sheet, int source) {
  if (!sheet) return TW_E_INVALIDARG;
  int F = 0;
  QZ_tag_t surface = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_class_t klass = 0;
  if (!FirstFaceSurface(*sheet, &F, &surface, &sense, &klass)) return TW_E_FAIL;
  // Here and in the tests below, 0 with the sheet unchanged means that the repair does not apply.
  // Only a full cylindrical band, bounded by two ring loops of one edge each, is considered.
  if (klass != QZ_CLASS_cyl) return 0;
  int nLoops = 0, nEdges = 0;
  TWKernelArray<QZ_tag_t> loops, edges;
  if (QZ_FACE_ask_loops(F, &nLoops, loops.out()) != QZ_ERROR_no_errors ||
      QZ_FACE_ask_edges(F, &nEdges, edges.out()) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  if (nLoops != 2 || nEdges != 2) return 0;
  for (int i = 0; i < nLoops; ++i) {
    int type = 0;
    if (QZ_LOOP_ask_type(loops[i], &type) != QZ_ERROR_no_errors) return TW_E_FAIL;
    if (type != kRingLoop) return 0;
  }
  QZ_FACE_check_o_t checkOptions{};
  checkOptions.o_t_version = 2;
  int nFaults = 0;
  TWKernelArray<QZ_check_fault_t> faults;
  if (QZ_FACE_check(F, &checkOptions, &nFaults, faults.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  bool wrongWay = false;
  // The sheet is remade only for this one fault state; other faults that the check reports are
  // left alone.
  for (int i = 0; i < nFaults; ++i) wrongWay = wrongWay || faults[i].state == kLoopsRunWrongWay;
  if (!wrongWay) return 0;
  // The new sheet is limited to the old face's parameter box, so it covers the same band while the
  // kernel makes its loops afresh.
  QZ_UVBOX_t box{};
  if (QZ_FACE_find_uvbox(F, &box) != QZ_ERROR_no_errors) return TW_E_FAIL;
  CTWScratchBody remade;
  if (!SurfaceSheet(surface, box, !sense, &remade)) return TW_E_FAIL;
  const int face = FirstFace(remade.Get());
  if (!face || TagLikeSource(face, source) != 0) return TW_E_FAIL;
  // The remade edges have new tags, so they are paired with the old ones by geometry and take over
  // their indices. Without these the thickening could not relate the side walls that grow from the
  // edges.
  for (int e : Topology(remade.Get(), TWEdgeClass))
    for (int i = 0; i < nEdges; ++i) {
      int index = 0;
      if (TWSMAreEdgesIdentical(e, edges[i]) && TWSMGetSMTempIndex(edges[i], &index) &&
          TWSMPutTemporarySMIndexAttribute(e, index) != 0)
        return TW_E_FAIL;
    }
  *sheet = remade.Release();
  return 0;
}

int TWSMMakeSheetFromFullTurnTorusFace(TWSMFullTurnTorusArgs args) {
  if (!args.sheet) return TW_E_INVALIDARG;
  QZ_UVBOX_t sourceBox{}, box{};
  if (QZ_FACE_find_uvbox(args.sourceFace, &sourceBox) != QZ_ERROR_no_errors) return TW_E_FAIL;
  // Only a source face that makes a full turn in the first parameter is treated, because then the
  // two faces can differ only in the band they cover in the second one.
  if (std::fabs(sourceBox.param[2] - sourceBox.param[0] - kTwoPi) >= tw::kLinearTolerance) return 0;
  int P = 0;
  QZ_tag_t surface = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_class_t klass = 0;
  if (!FirstFaceSurface(*args.sheet, &P, &surface, &sense, &klass)) return TW_E_FAIL;
  if (klass != QZ_CLASS_torus) return 0;
  if (QZ_FACE_find_uvbox(P, &box) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (std::fabs(box.param[2] - box.param[0] - kTwoPi) >= tw::kLinearTolerance) return 0;
  const double vSpan = box.param[3] - box.param[1], sourceVSpan = sourceBox.param[3] - sourceBox.param[1];
  // Equal spans mean that the sheet already covers the band of its source. A differing span is
  // taken as the complementary band: a source of 1.571 may come back as 4.712, and the whole torus
  // of 6.283 less that sheet leaves the 1.571 wanted.
  if (std::fabs(vSpan - sourceVSpan) < tw::kLinearTolerance) return 0;
  QZ_UVBOX_t whole{};
  if (QZ_SURF_ask_uvbox(surface, &whole) != QZ_ERROR_no_errors) return TW_E_FAIL;
  CTWScratchBody full, cut;
  if (!SurfaceSheet(surface, whole, !sense, &full)) return TW_E_FAIL;
  const QZ_tag_t faces[1] = {P};
  // The tool is a body of its own made from the face, so the boolean uses that up and the caller's
  // sheet is still there if nothing remains.
  if (QZ_FACE_make_sheet_body(1, faces, cut.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  int tool = cut.Get(), target = full.Get();
  bool hasResult = false;
  const int version = BooleanVersion(args.featureType, args.computeVersion);
  if (TW_BODY_boolean(&tool, &target, QZ_boolean_subtract_c, nullptr, version, &hasResult) != 0) return TW_E_FAIL;
  cut.Release();
  if (!FirstFace(full.Get())) return 0;  // nothing left: the sheet stays as it is
  // The cut result has a new face, so it needs the source's index and attribute before it takes
  // the place of the caller's sheet.
  if (TagLikeSource(FirstFace(full.Get()), args.sourceFace) != 0) return TW_E_FAIL;
  *args.sheet = full.Release();
  return 0;
}

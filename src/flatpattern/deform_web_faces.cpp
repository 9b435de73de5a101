/*
 * Repairs deformed webs on a flattened sheet body, edge by edge. Both public walks run
 * WalkWebEdges, which picks the web edges whose map-curve attribute has the wanted kind and hands
 * them to a repair: a round hole cut anew, or a side face made planar. Each repair first finds the
 * edge's web, then asks BendBoundaryOfWeb for the edge the web shares with the face named by its
 * Face1Id, and takes its directions from that edge. The body is changed in place.
 */
#include "flatpattern/deform_web_faces.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/sm_distances.h"

namespace {

constexpr int kHoleKind = 3;
constexpr int kSideFaceKind = 1;
// The range search's own accuracy: coarser than the comparisons made with what it finds.
constexpr double kRangeTolerance = tw::kKernelFitTolerance;

// For each edge of the body's deformed webs whose map-curve kind is the kind, the repair. A
// kind that cannot be read ends the walk quietly with the status reached.
template <class Repair>
int WalkWebEdges(int body, int kind, Repair repair) {
  bool ok = false;
  const std::vector<int> faces = TWAskKernelList(QZ_BODY_ask_faces, body, &ok);
  if (!ok) return TW_E_FAIL;
  for (int face : faces) {
    if (!TWSMHasSMDeformWebAttribute(face, nullptr)) continue;
    const std::vector<int> edges = TWAskKernelList(QZ_FACE_ask_edges, face, &ok);
    if (!ok) return TW_E_FAIL;
    for (int edge : edges) {
      int attribute = 0, found = 0;
      if (!TWSMGetMapCurveAttribute(edge, &attribute)) continue;
      if (TWSMAskMapCurveAttributeKind(attribute, &found) != 0) return 0;
      // Only a negative result is a failure: a repair that finds nothing to do returns 0 and the
      // walk goes on.
      if (found == kind && repair(edge) < 0) return TW_E_FAIL;
    }
  }
  return 0;
}

bool IsLineOrCircle(int edge) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  if (QZ_EDGE_ask_curve(edge, &curve) || !curve || QZ_ENTITY_ask_class(curve, &klass)) return false;
  return klass == QZ_CLASS_line || klass == QZ_CLASS_circle;
}

// The web face of the edge: its layer face, or else the face of the edge carrying the web
// attribute (a web face carries no layer attribute of its own).
int WebFaceOfEdge(int edge) {
  // The layer face is taken without a look at its web attribute, so a caller that needs a deformed
  // web tests the attribute itself.
  if (const int w = TWSMGetLayerFaceOfEdge(edge)) return w;
  for (int f : TWAskKernelList(QZ_EDGE_ask_faces, edge))
    if (TWSMHasSMDeformWebAttribute(f, nullptr)) return f;
  return 0;
}

// The first face with the web's Face1Id that shares an edge with the web, and that edge.
int BendBoundaryOfWeb(int web, int *bendFace, int *boundary) {
  *bendFace = *boundary = 0;
  int attribute = 0;
  TWSMID id{};
  QZ_tag_t body = 0;
  // A web without the attribute or a readable Face1Id is a failure, but an id that finds no
  // adjoining face returns 0 with both outputs 0. Callers must test the outputs as well as the
  // status.
  if (!TWSMHasSMDeformWebAttribute(web, &attribute) || TWSMFABAttrGetFace1Id(&attribute, &id) != 0 ||
      QZ_FACE_ask_body(web, &body))
    return TW_E_FAIL;
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces)) return TW_E_FAIL;
  for (int i = 0; i < faces.count(); ++i) {
    const int f = faces[i];
    if (!f || f == web || !TWSMIsFaceOfEntity(web, f)) continue;
    if (TWSMFindCommonEdgeOfFaces(f, web, boundary) != 0) return TW_E_FAIL;
    *bendFace = f;
    return 0;
  }
  return 0;
}

std::vector<int> VertexEdges(int vertex) {
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> orients;
  if (QZ_VERTEX_ask_oriented_edges(vertex, edges.count_out(), edges.out(), orients.out())) return {};
  return std::vector<int>(edges.get(), edges.get() + edges.count());
}

}  // namespace

// Rebuilds the circle from two opposite points of the distorted edge, the one nearest the bend and
// the one on the far side of the hole, then deletes the old wall and subtracts a cylinder in its
// place. When the range search yields nothing usable the body is left untouched and the result is
// 0.
int TWSMCutRoundHoleInDeformWeb(TWSMCutRoundHoleArgs args) {
  const int edge = args.edge;
  if (IsLineOrCircle(edge)) return 0;
  const int web = WebFaceOfEdge(edge);
  if (!web || !TWSMHasSMDeformWebAttribute(web, nullptr)) return 0;
  const int wall = TWSMGetOtherFaceOfEdge(edge, web);
  double n[3];
  if (!wall || !TWGetFaceNormalAtPoint(web, nullptr, n)) return TW_E_FAIL;
  int bend = 0, boundary = 0;
  if (BendBoundaryOfWeb(web, &bend, &boundary) != 0) return TW_E_FAIL;
  if (!boundary) return 0;
  QZ_tag_t curve = 0, boundaryCurve = 0;
  if (QZ_EDGE_ask_curve(edge, &curve) || QZ_EDGE_ask_curve(boundary, &boundaryCurve)) return TW_E_FAIL;
  QZ_range_o_t options{};
  options.o_t_version = 2;
  options.opt_level = QZ_range_opt_minimum_c;
  options.tolerance = kRangeTolerance;
  QZ_range_r_t near{};
  if (QZ_GEOM_range(curve, boundaryCurve, &options, &near) || near.result != QZ_range_result_found_c) return 0;
  const QZ_VECTOR_t p = near.end[0].vector, q = near.end[1].vector;
  double u[3] = {p.coord[0] - q.coord[0], p.coord[1] - q.coord[1], p.coord[2] - q.coord[2]};
  const double lu = std::hypot(u[0], u[1], u[2]);
  // Curves that touch give no direction to measure along, so the hole is left as it is.
  if (lu <= 0) return 0;
  for (double &c : u) c /= lu;
  // The probe lies far beyond the hole on the line from q through p, so the curve point nearest to
  // it is on the far side. With q = (0, 0, 0), p = (0, 0.01, 0) and a far side at (0, 0.03, 0), u
  // is (0, 1, 0), the diameter 0.02, the radius 0.01 and the centre (0, 0.02, 0).
  const QZ_VECTOR_t probe{{p.coord[0] + 100 * u[0], p.coord[1] + 100 * u[1], p.coord[2] + 100 * u[2]}};
  QZ_range_r_t across{};
  if (QZ_GEOM_range_vector(curve, &probe, &options, &across) || across.result != QZ_range_result_found_c) return 0;
  const QZ_VECTOR_t r = across.end[0].vector;
  const double diameter = std::hypot(r.coord[0] - p.coord[0], r.coord[1] - p.coord[1], r.coord[2] - p.coord[2]);
  if (diameter <= 0) return 0;
  QZ_CYL_sf_t cyl{};
  for (int k = 0; k < 3; ++k) {
    cyl.basis_set.location.coord[k] = 0.5 * (p.coord[k] + r.coord[k]);
    // The axis runs against the web's normal, so the tool starts at the web and goes one unit into
    // the sheet.
    cyl.basis_set.axis.coord[k] = -n[k];
    cyl.basis_set.ref_direction.coord[k] = u[k];
  }
  cyl.radius = diameter / 2;
  QZ_tag_t surface = 0, tool = 0, body = 0;
  const QZ_INTERVAL_t height{{0, 1}};
  if (QZ_FACE_ask_body(web, &body) || QZ_CYL_create(&cyl, &surface) ||
      QZ_CYL_make_solid_body(surface, &height, &tool))
    return TW_E_FAIL;
  int toolFace = 0;
  for (int f : TWAskKernelList(QZ_BODY_ask_faces, tool)) {
    QZ_tag_t s = 0;
    QZ_class_t klass = 0;
    if (QZ_FACE_ask_surf(f, &s) == 0 && QZ_ENTITY_ask_class(s, &klass) == 0 && klass == QZ_CLASS_cyl) toolFace = f;
    if (toolFace) break;
  }
  // The wall is healed away before a subtraction that can still fail: both run under one mark.
  int status = TW_E_FAIL;
  // The mark goes back before the tool is deleted: a rollback after it would bring the tool back.
  if (CTWPartitionMark mark; toolFace && KrMMNKRCopyMonikerAttribsFromEntityToEntity(wall, toolFace, 0) == 0 &&
                             (mark = CTWPartitionMark::OnEntity(body)).Valid()) {
    // The wall's monikers are already on the tool's cylindrical face. They had to be copied while
    // the wall still existed, and the subtraction makes that face the new wall.
    const QZ_tag_t walls[1] = {static_cast<QZ_tag_t>(wall)};
    int n = 0;
    TWKernelArray<QZ_tag_t> bodies;
    const int featureType = args.featureType;
    const int version = TWGetBooleanVersionForFeature(&featureType, &args.version, 0);
    int target = body;
    bool hasResult = false;
    // Deleting the wall first closes the hole, so the cylinder is cut from whole material. With
    // the old hole still open, its outline would remain wherever it reaches outside the circle.
    if (QZ_FACE_delete(1, walls, QZ_FACE_heal_grow_c, QZ_LOGICAL_true, QZ_LOGICAL_false, &n, bodies.out()) == 0 &&
        TW_BODY_boolean(&tool, &target, QZ_boolean_subtract_c, nullptr, version, &hasResult) == 0) {
      status = 0;
      mark.Commit();
    }
  }
  TWDeleteScratch(tool);  // the subtraction consumes it on success
  return status;
}

// Gives the side face a plane through one end of a bend boundary, spanned by the web's normal and
// the direction in the web square to that boundary. The cut edge must share a vertex with the
// web's boundary, or the call fails; a web that borders no deformed bend is left alone.
int TWSMMakeDeformWebSideFacePlanar(int edge) {
  if (IsLineOrCircle(edge)) return 0;
  const int web = WebFaceOfEdge(edge);
  if (!web) return 0;
  const int side = TWSMGetOtherFaceOfEdge(edge, web);
  int twin = 0;
  if (TWSMFindCorrespondingFaceOnOtherLayer(web, &twin) < 0 || !twin) return TW_E_FAIL;
  const double h = TWGetMinimumDistance(web, twin);
  double n[3];
  if (!TWGetFaceNormalAtPoint(web, nullptr, n)) return TW_E_FAIL;
  if (!TWSMHasSMDeformWebAttribute(web, nullptr)) return 0;
  int bend = 0, boundary = 0;
  if (BendBoundaryOfWeb(web, &bend, &boundary) != 0) return TW_E_FAIL;
  if (!bend || !TWSMHasSMDeformBendAttribute(bend, nullptr)) return 0;
  QZ_tag_t ev[2] = {0, 0}, bv[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, ev) || QZ_EDGE_ask_vertices(boundary, bv)) return TW_E_FAIL;
  int v = (ev[0] == bv[0] || ev[0] == bv[1]) ? ev[0] : (ev[1] == bv[0] || ev[1] == bv[1]) ? ev[1] : 0;
  if (!v) return TW_E_FAIL;
  const int far = v == static_cast<int>(ev[0]) ? ev[1] : ev[0];
  double pv[3], pf[3];
  if (TWGetVertexPoint(v, pv) != 0 || TWGetVertexPoint(far, pf) != 0) return TW_E_FAIL;
  const double length = std::hypot(pf[0] - pv[0], pf[1] - pv[1], pf[2] - pv[2]);
  int g = 0;
  // g is an edge of the bend at v other than the boundary. Without one there is nothing to compare
  // the cut edge with, and the face stays as it is.
  for (int e : VertexEdges(v)) {
    if (e != boundary && TWSMIsFaceOfEdge(e, bend)) {
      g = e;
      break;
    }
  }
  if (!g) return 0;
  double te[3], tg[3], tb[3];
  if (TWSMGetEdgeTangentAwayFromVertex(edge, v, te) || TWSMGetEdgeTangentAwayFromVertex(g, v, tg) ||
      TWSMGetEdgeTangentAwayFromVertex(boundary, v, tb))
    return TW_E_FAIL;
  // Both tangents point away from v, so edges that run on into each other have a product near -1:
  // te = (1, 0, 0) and tg = (-1, 0, 0) give 0 here and pass, while a right angle gives 1 and keeps
  // the plane at v.
  if (std::fabs(TWDotProductXYZ(tg, te) + 1) < 0.1) {
    // The web edge runs straight on into the bend's edge: the plane stands on the bend's
    // boundary edge at the far end of that edge.
    int other = 0, otherBoundary = 0;
    if (BendBoundaryOfWeb(bend, &other, &otherBoundary) != 0 || !otherBoundary) return TW_E_FAIL;
    QZ_tag_t gv[2] = {0, 0}, ov[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(g, gv) || QZ_EDGE_ask_vertices(otherBoundary, ov)) return TW_E_FAIL;
    v = (gv[0] == ov[0] || gv[0] == ov[1]) ? gv[0] : (gv[1] == ov[0] || gv[1] == ov[1]) ? gv[1] : 0;
    if (!v || TWGetVertexPoint(v, pv) != 0 || TWSMGetEdgeTangentAwayFromVertex(otherBoundary, v, tb))
      return TW_E_FAIL;
  }
  // a is the web normal crossed with the boundary tangent, turned to the side the cut edge runs
  // to. For n = (0, 0, 1) and tb = (1, 0, 0) it is (0, 1, 0); a cut edge heading along (0, -1, 0)
  // reverses it.
  double a[3] = {n[1] * tb[2] - n[2] * tb[1], n[2] * tb[0] - n[0] * tb[2], n[0] * tb[1] - n[1] * tb[0]};
  const double la = std::hypot(a[0], a[1], a[2]);
  if (la <= 0) return TW_E_FAIL;
  const double sign = TWDotProductXYZ(a, te) < 0 ? -1 : 1;
  for (double &c : a) c *= sign / la;
  const double depth = h + tw::kPointTolerance;
  const TWPoint3 corners[4] = {
      TWMathMakePoint(pv[0], pv[1], pv[2]),
      TWMathMakePoint(pv[0] + length * a[0], pv[1] + length * a[1], pv[2] + length * a[2]),
      TWMathMakePoint(pv[0] + length * a[0] - depth * n[0], pv[1] + length * a[1] - depth * n[1],
                      pv[2] + length * a[2] - depth * n[2]),
      TWMathMakePoint(pv[0] - depth * n[0], pv[1] - depth * n[1], pv[2] - depth * n[2])};
  CTWScratchBody sheet;  // the surface is copied onto the face
  if (TWCreatePlanarSheetFromPoints(4, corners, sheet.Out()) != 0 || !sheet) return TW_E_FAIL;
  QZ_tag_t face = 0, surface = 0;
  if (QZ_BODY_ask_first_face(sheet.Get(), &face) != 0 || QZ_FACE_ask_surf(face, &surface) != 0) return TW_E_FAIL;
  const QZ_tag_t faces[1] = {static_cast<QZ_tag_t>(side)};
  const QZ_logical_t senses[1] = {QZ_LOGICAL_true};
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  return TW_QZ_FACE_replace_surfs_3(1, faces, &surface, senses, tw::kLinearTolerance, nullptr, nullptr,
                                    results.Out()) == 0
             ? 0
             : TW_E_FAIL;
}

int TWSMMaintainHoleForFlatPattern(int body, int) {
  return WalkWebEdges(body, kHoleKind, [](int edge) {
    TWSMCutRoundHoleArgs args{0, 0, edge};
    return TWSMCutRoundHoleInDeformWeb(args);
  });
}

int TWSMFlattenDeformWebSideFaces(int body) {
  return WalkWebEdges(body, kSideFaceKind, [](int edge) { return TWSMMakeDeformWebSideFacePlanar(edge); });
}

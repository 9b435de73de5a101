#include "contourflange/contour_flange_body.h"

#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "contourflange/contour_geometry.h"
#include "contourflange/contour_naming.h"
#include "contourflange/mitred_end.h"
#include "contourflange/mitred_sheet.h"
#include "contourflange/pending.h"
#include "contourflange/profile_checks.h"
#include "contourflange/swept_flange_naming.h"
#include "featurecore/sweep_output.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_sweep.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/material_services.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_comparisons.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sync_mode.h"
#include "sheetmetal/temp_index_attribute.h"
#include "diagnostics/services.h"

namespace {

PartOutcome Fail(PartOutcome *outcome, int status) {
  outcome->SetStatus(status);
  return *outcome;
}

QZ_VECTOR_t Q(const TWVector3 &v) { return QZ_VECTOR_t{{v.x, v.y, v.z}}; }

// Whether the face that sweeping the profile edge along the path makes faces
// the material: a copy of the edge is swept and its face asked at the end of the edge nearest
// `at`, where the material side was read (an arc past a half turn faces the other way at its
// middle).
bool SweptSheetFacesMaterial(int edge, const TWVector3 &path, const TWVector3 &material, const TWPoint3 &at,
                             bool *faces) {
  QZ_tag_t wire = 0;
  int made = 0;
  TWKernelArray<QZ_tag_t> madeEdges;
  if (QZ_EDGE_make_wire_body(1, &edge, nullptr, &wire, &made, madeEdges.out()) != QZ_ERROR_no_errors || !wire)
    return false;
  const QZ_VECTOR_t v = Q(path);
  int n = 0;
  TWKernelArray<QZ_tag_t> laterals, bases;
  double normal[3] = {0, 0, 0};
  double s[3], e[3];
  const bool ok = QZ_BODY_sweep(wire, &v, 0, &n, laterals.out(), bases.out(), nullptr) == QZ_ERROR_no_errors &&
                  n == 1 && TW_EDGE_ask_end_points(bases[0], s, e) &&
                  TWGetFaceNormalAtPoint(laterals[0],
                                         TWDistance(TWPointFrom(s), at) <= TWDistance(TWPointFrom(e), at) ? s : e,
                                         normal) == 1;
  TWDeleteScratch(wire);  // the scratch sheet has answered
  *faces = normal[0] * material.x + normal[1] * material.y + normal[2] * material.z > 0;
  return ok;
}

bool Alive(int tag) {
  QZ_logical_t is = 0;
  return QZ_ENTITY_is(tag, &is) == QZ_ERROR_no_errors && is;
}

bool HasVertexMarked(int face, int value, int *vertex) {
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_FACE_ask_vertices(face, vertices.count_out(), vertices.out()) != QZ_ERROR_no_errors) return false;
  for (QZ_tag_t v : vertices.span()) {
    if (KrMSMHasAttributeValue(v, value)) {
      *vertex = v;
      return true;
    }
  }
  return false;
}

// The side faces at one end of the run lie in one plane: they merge into one face.
int MergeRunEndSideFaces(int profile, const std::vector<int> &sheetFaces, const std::vector<int> &offsetFaces) {
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(profile, faces.count_out(), faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  for (QZ_tag_t face : faces.span()) {
    if (!Alive(face) || std::ranges::count(sheetFaces, face) || std::ranges::count(offsetFaces, face)) continue;
    TWKernelArray<QZ_tag_t> faceEdges;
    if (QZ_FACE_ask_edges(face, faceEdges.count_out(), faceEdges.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    for (QZ_tag_t e : faceEdges.span())
      if (Alive(e) && QZ_TOPOL_delete_redundant(e) != QZ_ERROR_no_errors) return TW_E_FAIL;
  }
  return TW_OK;
}

// The profile's vertex positions from one free end to the other; false for a profile that is not
// one open chain of edges.
bool OrderedProfilePoints(int profile, std::vector<TWPoint3> *points) {
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(profile, edges.count_out(), edges.out()) != QZ_ERROR_no_errors || edges.count() == 0)
    return false;
  std::vector<std::array<QZ_tag_t, 2>> ends;
  for (QZ_tag_t e : edges.span()) {
    std::array<QZ_tag_t, 2> v{0, 0};
    if (QZ_EDGE_ask_vertices(e, v.data()) != QZ_ERROR_no_errors || !v[0] || !v[1] || v[0] == v[1]) return false;
    ends.push_back(v);
  }
  auto uses = [&](QZ_tag_t v) {
    return std::ranges::count_if(ends, [&](const auto &pair) { return pair[0] == v || pair[1] == v; });
  };
  QZ_tag_t at = 0;
  for (const auto &pair : ends) {
    if (uses(pair[0]) == 1) at = pair[0];
    else if (uses(pair[1]) == 1) at = pair[1];
    if (at) break;
  }
  if (!at) return false;
  std::vector<bool> walked(ends.size(), false);
  points->clear();
  for (;;) {
    double p[3];
    if (TWGetVertexPoint(at, p) != 0) return false;
    points->push_back({p[0], p[1], p[2]});
    std::size_t next = ends.size();
    for (std::size_t i = 0; i < ends.size() && next == ends.size(); ++i)
      if (!walked[i] && (ends[i][0] == at || ends[i][1] == at)) next = i;
    if (next == ends.size()) break;
    walked[next] = true;
    at = ends[next][0] == at ? ends[next][1] : ends[next][0];
  }
  return points->size() == ends.size() + 1;
}

// Cuts the mitred ends into the swept sheet. The profile stood at `points` shifted by
// `startShift` when it was swept by `sweep`, so its copies at the two ends of the sheet are found
// there. The sheet faces the material and is thickened along its normals.
int CutMitresIntoSheet(int sheet, const std::vector<TWPoint3> &points, const TWVector3 &startShift,
                       const TWVector3 &sweep, const TWSMMitreEnd *startMitre, const TWSMMitreEnd *farMitre,
                       double thickness, unsigned computeVersion) {
  auto cut = [&](const TWSMMitreEnd &end, const TWVector3 &shift) {
    std::vector<TWPoint3> moved;
    for (const TWPoint3 &p : points) moved.push_back(p + shift);
    const TWSMMitredSheetParams params{.pointCount = static_cast<int>(moved.size()),
                                       .points = moved.data(),
                                       .thickness = thickness,
                                       .radiusSide = 2,
                                       .computeVersion = computeVersion,
                                       .offsetPlane = false};
    return TWSMMakeMitredSheet(sheet, params, end);
  };
  if (startMitre)
    if (const int st = cut(*startMitre, startShift); st != TW_OK) return st;
  if (farMitre)
    if (const int st = cut(*farMitre, startShift + sweep); st != TW_OK) return st;
  return TW_OK;
}

struct MitredEndsCut {
  const TWSMMitreEnd *startMitre;         // null: the start stays square
  const TWSMMitreEnd *farMitre;           // null: the far end stays square
  const double *sweepDirection;           // unit, as the profile was swept
  bool facesMaterial;                     // false: the profile swept back from the far end
  const TWSMContourFlangeNaming *naming;  // null: the caps are not named
};

// The tilted planes take the overrun and the square caps with it (after the bends are named from
// the caps' profile edges); the faces they leave are the caps of those ends. The kernel rebuilds
// the body on a cut, so the caps of both ends are marked and named again.
int CutMitredEnds(int profile, const MitredEndsCut &cut) {
  TAG_LIST cutStartCaps, cutEndCaps;
  if (cut.startMitre)
    if (const int st = TWSMMakeMitredBody(profile, *cut.startMitre, &cutStartCaps); st != TW_OK) return st;
  if (cut.farMitre)
    if (const int st = TWSMMakeMitredBody(profile, *cut.farMitre, &cutEndCaps); st != TW_OK) return st;
  TAG_LIST squareAlong, squareAgainst;
  if (TWSMGetFacesFacingDirection(profile, cut.sweepDirection, &squareAlong, &squareAgainst) != 0) return TW_E_FAIL;
  // The caps facing along the sweep lie at the run's far end unless the profile swept back from it.
  const TAG_LIST &alongEnd = cut.facesMaterial ? cutEndCaps : cutStartCaps;
  const bool alongCut = cut.facesMaterial ? cut.farMitre != nullptr : cut.startMitre != nullptr;
  const TAG_LIST &againstEnd = cut.facesMaterial ? cutStartCaps : cutEndCaps;
  const bool againstCut = cut.facesMaterial ? cut.startMitre != nullptr : cut.farMitre != nullptr;
  const TAG_LIST &caps0 = alongCut ? alongEnd : squareAlong;
  const TAG_LIST &caps1 = againstCut ? againstEnd : squareAgainst;
  if (!caps0.count() || !caps1.count()) return TW_E_FAIL;
  for (int i = 0; i < caps0.count(); ++i)
    if (const int st = KrMSMPutAttribute(caps0[i], TWSMTabCapMarker1); st < 0) return st;
  for (int i = 0; i < caps1.count(); ++i)
    if (const int st = KrMSMPutAttribute(caps1[i], TWSMTabCapMarker2); st < 0) return st;
  if (cut.naming && TWSMNameContourFlangeCaps(*cut.naming, caps0, caps1) < 0) return TW_E_FAIL;
  return TW_OK;
}

// ---- the run along a curved connect edge ----

constexpr double kSweepTolerance = 1e-7;  // the kernel's precision: the swept faces keep exact edges
constexpr int kSweepRefused = 141;          // the kernel could not place the profile on the path
constexpr int kMarkerRefused = 5020;        // a run-end or profile marker could not be put
constexpr double kOnPlaneTolerance = 1e-6;  // a length: points that coincide on the part (vertex to run end, vertex to cap plane)

TWPoint3 PointOf(const double p[3]) { return {p[0], p[1], p[2]}; }

// The path of the sweep: a wire of the connect edge over the run (the whole edge, or the piece
// between the run's ends imprinted on it), or, for a run once round a closed edge, whose vertex
// (imprinted where there is none) is the run's start; its vertex at the run's start.
struct SweepPath {
  CTWScratchBody wire;
  QZ_tag_t startVertex = 0;
  bool closed = false;
};

// The vertex of a closed path edge at the point: its own, or one imprinted there on an edge that
// has none.
int ClosedPathVertex(QZ_tag_t edge, const QZ_tag_t v[2], const TWPoint3 &at, QZ_tag_t *vertex) {
  if (v[0]) {
    double p[3];
    if (v[0] != v[1] || TWGetVertexPoint(v[0], p) != 0 || TWDistance(PointOf(p), at) >= kOnPlaneTolerance)
      return TW_E_FAIL;  // the run must start where the closed edge does
    *vertex = v[0];
    return TW_OK;
  }
  const QZ_POINT_sf_t sf{Q(at - TWPoint3{0, 0, 0})};
  CTWScratchEntity point;
  QZ_tag_t split = 0;
  if (QZ_POINT_create(&sf, point.Out()) != QZ_ERROR_no_errors ||
      QZ_EDGE_imprint_point(edge, point.Get(), vertex, &split) != QZ_ERROR_no_errors || !*vertex)
    return TW_E_FAIL;
  return TW_OK;
}

// The vertex of the wire at the point on its edge: the edge's own there, or one imprinted (the edge
// split in two). 0 when the point is not on the edge.
QZ_tag_t VertexOnWireEdge(QZ_tag_t edge, const TWPoint3 &at) {
  const QZ_POINT_sf_t sf{Q(at - TWPoint3{0, 0, 0})};
  CTWScratchEntity point;
  QZ_tag_t vertex = 0, split = 0;
  if (QZ_POINT_create(&sf, point.Out()) != QZ_ERROR_no_errors) return 0;
  const QZ_error_t e = QZ_EDGE_imprint_point(edge, point.Get(), &vertex, &split);
  return e == QZ_ERROR_no_errors || e == QZ_ERROR_at_vertex ? vertex : 0;
}

// A run over part of the edge: its ends imprinted on the wire of the whole edge, the path becomes
// a wire of the edge between them (of a closed edge's two, the one leaving the start along the
// run's direction), the start vertex that at the run's start.
int CutPathToRun(QZ_tag_t edge, const TWPoint3 &start, const TWPoint3 &end, const TWVector3 &direction,
                 SweepPath *path) {
  const QZ_tag_t vs = VertexOnWireEdge(edge, start);
  if (!vs) return TW_E_FAIL;
  // The end lies on the edge or on the piece split off it.
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(path->wire.Get(), edges.count_out(), edges.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  QZ_tag_t ve = 0;
  for (QZ_tag_t e : edges.span())
    if (!ve) ve = VertexOnWireEdge(e, end);
  if (!ve || ve == vs) return TW_E_FAIL;
  if (QZ_BODY_ask_edges(path->wire.Get(), edges.count_out(), edges.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  QZ_tag_t run = 0;
  for (QZ_tag_t e : edges.span()) {
    QZ_tag_t v[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(e, v) != QZ_ERROR_no_errors) return TW_E_FAIL;
    if (!((v[0] == vs && v[1] == ve) || (v[0] == ve && v[1] == vs))) continue;
    double t[3];
    if (TWSMGetEdgeTangentAwayFromVertex(static_cast<int>(e), static_cast<int>(vs), t) != 0) return TW_E_FAIL;
    if (TWDot(TWVector3{t[0], t[1], t[2]}, direction) > 0) run = e;
  }
  CTWScratchBody wire;
  int made = 0;
  TWKernelArray<QZ_tag_t> madeEdges;
  if (!run || QZ_EDGE_make_wire_body(1, &run, nullptr, wire.Out(), &made, madeEdges.out()) != QZ_ERROR_no_errors ||
      made != 1)
    return TW_E_FAIL;
  QZ_tag_t v[2] = {0, 0};
  double a[3];
  if (QZ_EDGE_ask_vertices(madeEdges[0], v) != QZ_ERROR_no_errors || TWGetVertexPoint(v[0], a) != 0) return TW_E_FAIL;
  path->startVertex = TWDistance(PointOf(a), start) < kOnPlaneTolerance ? v[0] : v[1];
  path->wire = std::move(wire);
  return TW_OK;
}

int MakeSweepPath(int connectEdge, const TWPoint3 &start, const TWPoint3 &end, const TWVector3 &direction,
                  SweepPath *path) {
  int made = 0;
  TWKernelArray<QZ_tag_t> madeEdges;
  if (QZ_EDGE_make_wire_body(1, &connectEdge, nullptr, path->wire.Out(), &made, madeEdges.out()) !=
          QZ_ERROR_no_errors ||
      !path->wire || made != 1)
    return TW_E_FAIL;
  QZ_tag_t v[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(madeEdges[0], v) != QZ_ERROR_no_errors) return TW_E_FAIL;
  path->closed = (!v[0] || v[0] == v[1]) && TWDistance(start, end) < kOnPlaneTolerance;
  if (path->closed) {
    if (ClosedPathVertex(madeEdges[0], v, start, &path->startVertex) != TW_OK) return TW_E_FAIL;
  } else if (!v[0] || v[0] == v[1]) {
    if (CutPathToRun(madeEdges[0], start, end, direction, path) != TW_OK) return TW_E_FAIL;
  } else {
    double a[3], b[3];
    if (TWGetVertexPoint(v[0], a) != 0 || TWGetVertexPoint(v[1], b) != 0) return TW_E_FAIL;
    const bool along =
        TWDistance(PointOf(a), start) < kOnPlaneTolerance && TWDistance(PointOf(b), end) < kOnPlaneTolerance;
    const bool against =
        TWDistance(PointOf(b), start) < kOnPlaneTolerance && TWDistance(PointOf(a), end) < kOnPlaneTolerance;
    if (along || against) path->startVertex = along ? v[0] : v[1];
    else if (CutPathToRun(madeEdges[0], start, end, direction, path) != TW_OK) return TW_E_FAIL;
  }
  return TW_OK;
}

// The flange's edges at the start of the run that lie on the profile's edges take the profile
// edges' segment ids and rounded-corner markers, and its vertices at the profile's start and end
// vertices take those markers, so the caps and pairs can be named.
int CarryProfileMarkers(int profile, int flange) {
  TWKernelArray<QZ_tag_t> profileEdges, sheetEdges, profileVertices, sheetVertices;
  if (QZ_BODY_ask_edges(profile, profileEdges.count_out(), profileEdges.out()) != QZ_ERROR_no_errors ||
      QZ_BODY_ask_edges(flange, sheetEdges.count_out(), sheetEdges.out()) != QZ_ERROR_no_errors ||
      QZ_BODY_ask_vertices(profile, profileVertices.count_out(), profileVertices.out()) != QZ_ERROR_no_errors ||
      QZ_BODY_ask_vertices(flange, sheetVertices.count_out(), sheetVertices.out()) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  for (QZ_tag_t pe : profileEdges.span()) {
    for (QZ_tag_t se : sheetEdges.span()) {
      if (!TWSMAreEdgesIdentical(pe, se)) continue;
      if (KrMSMHasAttributeValue(pe, TWSMProfileBlendArc)) {
        if (KrMSMPutAttribute(se, TWSMProfileBlendArc) < 0) return TW_E_FAIL;
      } else if (int id = 0; KrMMNKRGetSegmentId(pe, &id) == 0 && KrMMNKRSetSegmentId(0, se, id, 0) != 0) {
        return TW_E_FAIL;
      }
    }
  }
  for (QZ_tag_t pv : profileVertices.span()) {
    for (const int marker : {int{TWSMProfileStartVertex}, int{TWSMProfileEndVertex}}) {
      if (!KrMSMHasAttributeValue(pv, marker)) continue;
      double p[3];
      if (TWGetVertexPoint(pv, p) != 0) return TW_E_FAIL;
      for (QZ_tag_t sv : sheetVertices.span()) {
        double q[3];
        if (TWGetVertexPoint(sv, q) != 0) return TW_E_FAIL;
        if (TWDistance(PointOf(p), PointOf(q)) < kOnPlaneTolerance && KrMSMPutAttribute(sv, marker) < 0)
          return TW_E_FAIL;
      }
    }
  }
  return TW_OK;
}

// The sheet thickened in front by the thickness into a solid; each sheet face moves out and its
// tracked product is the back face left where the sheet lay: the products are the sheet's layer
// (sheetFaces), the moved faces the offset layer.
struct ThickenOffsets {
  double front, back, tolerance;
};
// A face of the sheet whose tracked product is no face leaves the two lists unequal.
constexpr int kUnequalFaceLists = 5112;

int ThickenInFront(QZ_tag_t sheet, const ThickenOffsets &by, std::vector<int> *sheetFaces,
                   std::vector<int> *offsetFaces) {
  constexpr int kTrackedThicken = 3;
  int count = 0;
  TWKernelArray<int> sources, products;
  if (const int st = TW_QZ_BODY_thicken_by_version(static_cast<int>(sheet), by.front, by.back, by.tolerance, 0,
                                                   kTrackedThicken, &count, sources.out(), products.out());
      st != 0)
    return st;
  int type = 0;
  if (QZ_BODY_ask_type(sheet, &type) != QZ_ERROR_no_errors || type != QZ_BODY_type_solid_c)
    return TW_THICKEN_CHECK_FAILED;
  for (int i = 0; i < count; ++i) {
    QZ_class_t a = 0, b = 0;
    if (QZ_ENTITY_ask_class(sources[i], &a) != QZ_ERROR_no_errors || a != QZ_CLASS_face) continue;
    if (QZ_ENTITY_ask_class(products[i], &b) != QZ_ERROR_no_errors || b != QZ_CLASS_face) return kUnequalFaceLists;
    sheetFaces->push_back(products[i]);
    offsetFaces->push_back(sources[i]);
  }
  return TW_OK;
}

// The swept sheet made solid. Once round a closed edge the kernel rebuilds a band of one face
// only, so a sheet of several faces (a profile that turns) is thickened face by face, each face a
// band of its own, and the rings are united.
int ThickenSweptSheet(CTWScratchBody *sheet, const ThickenOffsets &by, bool closed, std::vector<int> *sheetFaces,
                      std::vector<int> *offsetFaces) {
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(sheet->Get(), faces.count_out(), faces.out()) != QZ_ERROR_no_errors || faces.count() == 0)
    return TW_E_FAIL;
  if (!closed || faces.count() == 1) {
    if (const int st = ThickenInFront(sheet->Get(), by, sheetFaces, offsetFaces); st != TW_OK) return st;
    return sheetFaces->empty() ? kUnequalFaceLists : TW_OK;
  }
  std::vector<CTWScratchBody> rings;
  for (QZ_tag_t f : faces.span()) {
    CTWScratchBody ring;
    if (QZ_FACE_make_sheet_body(1, &f, ring.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    if (const int st = ThickenInFront(ring.Get(), by, sheetFaces, offsetFaces); st != TW_OK) return st;
    rings.push_back(std::move(ring));
  }
  std::vector<QZ_tag_t> tools;
  for (std::size_t i = 1; i < rings.size(); ++i) tools.push_back(rings[i].Get());
  int n = 0;
  TWKernelArray<QZ_tag_t> results;
  if (QZ_BODY_unite_bodies(rings[0].Get(), static_cast<int>(tools.size()), tools.data(), &n, results.out()) !=
          QZ_ERROR_no_errors ||
      n != 1)
    return TW_E_FAIL;
  for (std::size_t i = 1; i < rings.size(); ++i) (void)rings[i].Release();  // consumed by the union
  // Faces the union merged or removed are no longer the layers'.
  for (std::size_t i = sheetFaces->size(); i-- > 0;) {
    QZ_logical_t a = QZ_LOGICAL_false, b = QZ_LOGICAL_false;
    if (QZ_ENTITY_is((*sheetFaces)[i], &a) != QZ_ERROR_no_errors || QZ_ENTITY_is((*offsetFaces)[i], &b) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    if (!a || !b) return TW_E_FAIL;
  }
  *sheet = std::move(rings[0]);
  return sheetFaces->empty() ? TW_E_FAIL : TW_OK;
}

// A straight path grown by the extensions at its ends: a new wire along the line, and the profile
// moved back to the new start.
int ExtendStraightPath(int profile, const TWPoint3 &start, const TWPoint3 &end, double startExtension,
                       double endExtension, SweepPath *path) {
  TWKernelArray<QZ_tag_t> edges;
  QZ_tag_t curve = 0;
  if (QZ_BODY_ask_edges(path->wire.Get(), edges.count_out(), edges.out()) != QZ_ERROR_no_errors ||
      edges.count() != 1 || QZ_EDGE_ask_curve(edges[0], &curve) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(curve, &klass) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (klass != QZ_CLASS_line) return TW_OK;  // only a straight path grows
  const TWVector3 u = TWUnitOrUnchanged(end - start);
  const double before = std::max(startExtension, 0.0), after = std::max(endExtension, 0.0);
  const TWPoint3 from = start - before * u;
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = Q(from - TWPoint3{0, 0, 0});
  sf.basis_set.axis = Q(u);
  CTWScratchEntity line;
  CTWScratchBody wire;
  const QZ_INTERVAL_t bounds{{0.0, before + TWDistance(start, end) + after}};
  if (QZ_LINE_create(&sf, line.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  const QZ_tag_t curves[1] = {line.Get()};
  if (QZ_CURVE_make_wire_body(1, curves, &bounds, wire.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_BODY_ask_vertices(wire.Get(), vertices.count_out(), vertices.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  QZ_tag_t startVertex = 0;
  for (QZ_tag_t v : vertices.span()) {
    double p[3];
    if (TWGetVertexPoint(v, p) == 0 && TWDistance(PointOf(p), from) < kOnPlaneTolerance) startVertex = v;
  }
  if (!startVertex || (before > 0.0 && !TWSMTranslateBody(profile, -before * u))) return TW_E_FAIL;
  path->wire = std::move(wire);
  path->startVertex = startVertex;
  return TW_OK;
}

// The sheet's edges on the profile's edges are the run-start edges (10009); on an open path the
// edges that touch none of them at either end are the far-end edges (10010).
int MarkRunEndEdges(int profile, int sheet, bool closed) {
  TWKernelArray<QZ_tag_t> profileEdges, sheetEdges;
  if (QZ_BODY_ask_edges(profile, profileEdges.count_out(), profileEdges.out()) != QZ_ERROR_no_errors ||
      QZ_BODY_ask_edges(sheet, sheetEdges.count_out(), sheetEdges.out()) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  std::vector<QZ_tag_t> startVertices;
  for (QZ_tag_t se : sheetEdges.span()) {
    if (std::none_of(profileEdges.get(), profileEdges.get() + profileEdges.count(),
                     [&](QZ_tag_t pe) { return TWSMAreEdgesIdentical(pe, se); }))
      continue;
    if (TWSMPutTemporarySMIndexAttribute(se, kTWSMBendLine1Marker) != 0) return kMarkerRefused;
    QZ_tag_t v[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(se, v) != QZ_ERROR_no_errors) return TW_E_FAIL;
    startVertices.insert(startVertices.end(), {v[0], v[1]});
  }
  if (closed) return TW_OK;
  for (QZ_tag_t se : sheetEdges.span()) {
    QZ_tag_t v[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(se, v) != QZ_ERROR_no_errors) return TW_E_FAIL;
    if (std::ranges::count(startVertices, v[0]) || std::ranges::count(startVertices, v[1])) continue;
    if (TWSMPutTemporarySMIndexAttribute(se, kTWSMBendLine2Marker) != 0) return kMarkerRefused;
  }
  return TW_OK;
}

// The face of the sheet swept from the profile edge: the one its middle lies on (once round a
// closed edge the sheet has no edge there).
int SheetFaceAtProfileEdge(int sheet, int profileEdge) {
  double mid[3];
  TWKernelArray<QZ_tag_t> faces;
  if (TWGetEdgeMidPoint(profileEdge, mid) != 0 ||
      QZ_BODY_ask_faces(sheet, faces.count_out(), faces.out()) != QZ_ERROR_no_errors)
    return 0;
  for (QZ_tag_t f : faces.span())
    if (TWSMGetDistanceFromPointToTopol(PointOf(mid), static_cast<int>(f)) < kOnPlaneTolerance) return f;
  return 0;
}

// The profile swept along the curved connect edge, thickened towards the material and its faces
// marked, named and given their deformed-region attributes; *body becomes the solid.
int SweepAlongConnectEdge(int *body, const TWSMContourFlangeBodyRequest &request) {
  const int profile = *body;
  int sweptTag = 0;
  if (TWSMSweepProfileAlongConnectEdge(profile, request.connectEdge, request.start, request.end, request.direction,
                                       0.0, 0.0, &sweptTag) != TW_OK)
    return TW_E_FAIL;
  CTWScratchBody sheet(sweptTag);

  // The sheet must face the material so that thickening in front of it adds the material on the
  // profile's chosen side: the face swept from the profile's start edge is asked.
  const int startSheetFace = SheetFaceAtProfileEdge(sheet.Get(), request.startEdge);
  double mid[3], normal[3];
  if (!startSheetFace || TWGetEdgeMidPoint(request.startEdge, mid) != 0 ||
      TWGetFaceNormalAtPoint(startSheetFace, mid, normal) != 1)
    return TW_E_FAIL;
  if (TWDot(TWVector3{normal[0], normal[1], normal[2]}, request.material) < 0 &&
      QZ_BODY_reverse_orientation(sheet.Get()) != QZ_ERROR_no_errors)
    return TW_E_FAIL;

  // Round a closed edge the sweep closes on itself: no caps. Otherwise the side faces at the
  // run's start are the start caps, those at its far end the end caps; the two left over grew
  // from the profile's free ends.
  TAG_LIST sheetList, offsetList, startCaps, endCaps;
  int solid = sheet.Release();
  const int thickened = TWSMThickenSweptFlangeSheet(&solid, request.thickness, 0.0, tw::kLinearTolerance, &sheetList,
                                                    &offsetList, &startCaps, &endCaps);
  sheet.Reset(solid);
  if (thickened != TW_OK) return TW_E_FAIL;
  if (CarryProfileMarkers(profile, sheet.Get()) != TW_OK) return TW_E_FAIL;
  const bool closed = !startCaps.count() && !endCaps.count();
  if (!closed && (!startCaps.count() || !endCaps.count())) return TW_E_FAIL;
  const std::vector<int> sheetFaces = sheetList.to_vector(), offsetFaces = offsetList.to_vector();
  const int pairs = static_cast<int>(sheetFaces.size());
  int startFace = 0, endFace = 0;
  if (TWSMMarkContourFlangeBodyFaces(sheet.Get(), startCaps, endCaps, pairs, offsetFaces.data(), sheetFaces.data(),
                                     &startFace, &endFace) < 0)
    return TW_E_FAIL;
  const TWSMSweptFlangeFaces named{.startCaps = &startCaps,
                                   .endCaps = &endCaps,
                                   .startFace = startFace,
                                   .endFace = endFace,
                                   .n = pairs,
                                   .thickFaces = offsetFaces.data(),
                                   .sheetFaces = sheetFaces.data()};
  const TWSMSweptFlangeNaming naming{.namingContext = request.namingTag,
                                     .namingOwner = request.namingOwner,
                                     .capIndex = request.namingTag ? 0 : -1,
                                     .partBody = request.partBody,
                                     .smLayer = request.smLayer,
                                     .layerTransform = request.layerTransform,
                                     .deformFlag = 0};
  if (TWSMNameAndAttributeSweptContourFlange(sheet.Get(), request.connectEdge, named, naming) < 0) return TW_E_FAIL;
  TWSMResetBodyEdgePrecision(sheet.Get());
  TWDeleteScratch(profile);  // the solid replaces the profile in the caller's slot
  *body = sheet.Release();
  return TW_OK;
}

}  // namespace

int TWSMSweepProfileAlongConnectEdge(int profile, int connectEdge, const TWPoint3 &start, const TWPoint3 &end,
                                     const TWVector3 &direction, double startExtension, double endExtension,
                                     int *body) {
  *body = 0;
  SweepPath path;
  if (const int st = MakeSweepPath(connectEdge, start, end, direction, &path); st != TW_OK) return st;
  if (!path.closed && (startExtension > 0.0 || endExtension > 0.0))
    if (const int st = ExtendStraightPath(profile, start, end, startExtension, endExtension, &path); st != TW_OK)
      return st;
  const QZ_BODY_make_swept_body_2_o_t options = TWAlongPathSweepOptions(kSweepTolerance);
  CTWResultRecord<QZ_BODY_swept_r_t, QZ_BODY_swept_r_f> swept;
  const QZ_tag_t profiles[1] = {static_cast<QZ_tag_t>(profile)};
  if (const QZ_error_t err =
          TW_QZ_BODY_make_swept_body_2(1, profiles, path.wire.Get(), &path.startVertex, &options, swept.Out());
      err != QZ_ERROR_no_errors)
    return err;
  if (swept->status == QZ_sweep_status_bad_vertex_c || swept->status == QZ_sweep_status_unmatched_c)
    return kSweepRefused;
  if (swept->status != QZ_sweep_status_ok_c || !swept->body) return TW_E_FAIL;
  CTWScratchBody sheet(swept.Get().body);
  swept.Get().body = 0;
  if (CarryProfileMarkers(profile, sheet.Get()) != TW_OK) return kMarkerRefused;
  if (const int st = MarkRunEndEdges(profile, sheet.Get(), path.closed); st != TW_OK) return st;
  *body = sheet.Release();
  return TW_OK;
}

int TWSMThickenSweptFlangeSheet(int *sheet, double front, double back, double tolerance, TAG_LIST *sheetFaces,
                                TAG_LIST *offsetFaces, TAG_LIST *startFaces, TAG_LIST *endFaces) {
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(*sheet, edges.count_out(), edges.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  // A sheet swept once round a closed edge has no far-end edges.
  const bool closed = std::none_of(edges.get(), edges.get() + edges.count(), [](QZ_tag_t e) {
    return TWSMHasTemporarySMIndexAttributeValue(e, kTWSMBendLine2Marker) != 0;
  });
  std::vector<int> layer, offset;
  CTWScratchBody held(*sheet);
  const int st = ThickenSweptSheet(&held, ThickenOffsets{front, back, tolerance}, closed, &layer, &offset);
  *sheet = held.Release();  // the caller's, thickened or not
  if (st != TW_OK) return st;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(*sheet, faces.count_out(), faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  for (QZ_tag_t f : faces.span()) {
    const int face = static_cast<int>(f);
    if (std::ranges::count(layer, face) || std::ranges::count(offset, face)) continue;
    bool atStart = false, atEnd = false;
    for (const std::vector<int> *pairs : {&layer, &offset})
      for (int partner : *pairs) {
        TAG_LIST common;
        if (!TWSMGetCommonEdgesOfFaces(face, partner, &common)) continue;
        for (int e : common.to_vector()) {
          atStart = atStart || TWSMHasTemporarySMIndexAttributeValue(e, kTWSMBendLine1Marker);
          atEnd = atEnd || TWSMHasTemporarySMIndexAttributeValue(e, kTWSMBendLine2Marker);
        }
      }
    if (atStart) startFaces->add(face);
    else if (atEnd) endFaces->add(face);
  }
  for (std::size_t i = 0; i < layer.size(); ++i) {
    sheetFaces->add(layer[i]);
    offsetFaces->add(offset[i]);
  }
  return TW_OK;
}

int TWSMMarkContourFlangeBodyFaces(int body, const TAG_LIST &startCaps, const TAG_LIST &endCaps, int n,
                                   const int *offsetFaces, const int *sheetFaces, int *startFace, int *endFace) {
  *startFace = *endFace = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(body, faces.count_out(), faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  std::vector<int> candidates(faces.get(), faces.get() + faces.count());
  auto drop = [&](int face) { std::erase(candidates, face); };
  for (int i = 0; i < startCaps.count(); ++i) {
    if (const int st = KrMSMPutAttribute(startCaps[i], TWSMTabCapMarker1); st < 0) return st;
    drop(startCaps[i]);
  }
  for (int i = 0; i < endCaps.count(); ++i) {
    if (const int st = KrMSMPutAttribute(endCaps[i], TWSMTabCapMarker2); st < 0) return st;
    drop(endCaps[i]);
  }
  for (int i = 0; i < n; ++i) {
    drop(offsetFaces[i]);
    drop(sheetFaces[i]);
  }
  for (int face : candidates) {
    int vertex = 0;
    if (!*startFace && HasVertexMarked(face, TWSMProfileStartVertex, &vertex)) {
      *startFace = face;
      if (const int st = KrMSMRemoveAttributeWithValue(vertex, TWSMProfileStartVertex); st < 0) return st;
    }
    if (!*endFace && HasVertexMarked(face, TWSMProfileEndVertex, &vertex)) *endFace = face;
  }
  if (startCaps.count() && endCaps.count() && !(*startFace && *endFace)) return TW_E_FAIL;
  if (*startFace)
    if (const int st = KrMSMPutAttribute(*startFace, kTWSMFlangeReferenceFallbackMarker); st < 0) return st;
  if (*endFace)
    if (const int st = KrMSMPutAttribute(*endFace, TWSMCFEndFace); st < 0) return st;
  for (int i = 0; i < n; ++i) {
    int st = KrMSMPutAttribute(sheetFaces[i], TWSMCFSheetFace);
    if (st >= 0) st = KrMSMPutAttribute(offsetFaces[i], TWSMCFThickenedFace);
    if (st >= 0) st = TWSMPutTemporarySMIndexAttribute(sheetFaces[i], i);
    if (st >= 0) st = TWSMPutTemporarySMIndexAttribute(offsetFaces[i], i);
    if (st < 0) return st;
  }
  return TW_OK;
}

PartOutcome TWSMBuildContourFlangeBodyFromProfile(PartOutcome *outcome, int *body,
                                                  const TWSMContourFlangeBodyRequest &request) {
  outcome->SetStatus(TW_OK);
  const int profile = *body;
  TAG_LIST edges;
  {
    TWKernelArray<QZ_tag_t> listed;
    if (QZ_BODY_ask_edges(profile, listed.count_out(), listed.out()) != QZ_ERROR_no_errors || listed.count() == 0)
      return Fail(outcome, TW_E_INVALIDARG);
    for (QZ_tag_t e : listed.span()) edges.add(e);
  }
  if (const int st = TWSMCheckProfileArcRadius(edges, request.direction, request.side, request.thickness); st != 0)
    return Fail(outcome, st);
  if (!TWSMBlendMarkedProfileVertices(outcome, profile, request.bendRadius, request.thickness, request.radiiSwapped)
           .Success())
    return *outcome;
  if (!TWSMThickenContourFlangeProfile(outcome, body, request).Success()) return *outcome;
  if (!TWSMRemoveProfileVertexMarkers(*body)) TWPrintMessage("Problem removing the vertex SM attributes");
  return *outcome;
}

PartOutcome TWSMThickenContourFlangeProfile(PartOutcome *outcome, int *body, const TWSMContourFlangeBodyRequest &request) {
  outcome->SetStatus(TW_OK);
  const int profile = *body;
  {
    TWKernelArray<QZ_tag_t> listed;
    if (QZ_BODY_ask_edges(profile, listed.count_out(), listed.out()) != QZ_ERROR_no_errors || listed.count() == 0)
      return Fail(outcome, TW_E_INVALIDARG);
  }
  // Mitres are not cut on a run swept along a curved edge.
  if (!request.straightConnectEdge) {
    if (const int st = SweepAlongConnectEdge(body, request); st != TW_OK) return Fail(outcome, st);
    return *outcome;
  }

  // A mitred end is cut by its tilted plane from a run that reaches past it far
  // enough for the plane to cross the whole section; a square end (no tilt)
  // needs no cut.
  const TWSMContourFlangeMitres &m = request.mitres;
  const bool cutStart =
      request.endCondition != kTWSMOptionNone && request.endCondition != kTWSMMitreFarEnd && m.startValue != 0.0;
  const bool cutFar =
      request.endCondition != kTWSMOptionNone && request.endCondition != kTWSMMitreStartEnd && m.endValue != 0.0;
  auto mitreAt = [&](int code, const TWPoint3 &pivot, const TWVector3 &axis, double value) {
    return TWSMMitreEnd{.runStart = request.start,
                        .runEnd = request.end,
                        .pivot = pivot,
                        .axis = axis,
                        .endCode = code,
                        .value = value};
  };
  const TWSMMitreEnd startMitre = mitreAt(kTWSMMitreStartEnd, m.startPivot, m.startAxis, m.startValue);
  const TWSMMitreEnd farMitre = mitreAt(kTWSMMitreFarEnd, m.endPivot, m.endAxis, m.endValue);
  double before = 0.0, after = 0.0;
  if (cutStart || cutFar) {
    TWPoint3 at{};
    TWDirection3 n{};
    if (cutStart)
      if (const int st = TWSMGetMitrePlane(startMitre, &at, &n); st != TW_OK) return Fail(outcome, st);
    if (cutFar)
      if (const int st = TWSMGetMitrePlane(farMitre, &at, &n); st != TW_OK) return Fail(outcome, st);
    QZ_BOX_t box{};
    if (QZ_TOPOL_find_box(profile, &box) != QZ_ERROR_no_errors) return Fail(outcome, TW_E_FAIL);
    const TWPoint3 lo{box.coord[0], box.coord[1], box.coord[2]}, hi{box.coord[3], box.coord[4], box.coord[5]};
    const double section = TWDistance(lo, hi) + 2 * request.thickness;
    if (cutStart) before = TWSMMitreEndOverrun(startMitre, section + TWDistance(m.startPivot, lo), request.start);
    if (cutFar) after = TWSMMitreEndOverrun(farMitre, section + TWDistance(m.endPivot, lo), request.end);
  }

  // The sheet must face the material, so that thickening in front of it adds
  // the material on the right side: where a sweep from the start would face
  // away, the profile sweeps back from the end instead.
  TWVector3 sweep = TWMathPointDifference(request.end, request.start);
  bool facesMaterial = true;
  if (!SweptSheetFacesMaterial(request.startEdge, sweep, request.material, request.start, &facesMaterial))
    return Fail(outcome, TW_E_FAIL);
  const bool cutSheet = request.endFlag == kTWSMMitreTheSheetEndFlag && (cutStart || cutFar);
  std::vector<TWPoint3> profilePoints;
  if (cutSheet && !OrderedProfilePoints(profile, &profilePoints)) return Fail(outcome, TW_E_FAIL);
  TWVector3 startShift{0, 0, 0};
  if (before > 0.0 || after > 0.0) {
    // The run grows by the overrun at both ends, so it starts 'before' back from the run's
    // start; a profile that sweeps back from the end is carried there from that point too.
    const TWVector3 u = TWUnitOrUnchanged(sweep);
    startShift = -before * u;
    if (!TWSMTranslateBody(profile, startShift)) return Fail(outcome, TW_E_FAIL);
    sweep = sweep + (before + after) * u;
  }
  const TWVector3 sheetRun = sweep;
  if (!facesMaterial) {
    if (!TWSMTranslateBody(profile, sweep)) return Fail(outcome, TW_E_FAIL);
    sweep = TWVector3{-sweep.x, -sweep.y, -sweep.z};
  }
  const QZ_VECTOR_t path = Q(sweep);
  int n = 0;
  TWKernelArray<QZ_tag_t> laterals, bases;
  int check = 0;
  const int sw = QZ_BODY_sweep(profile, &path, 0, &n, laterals.out(), bases.out(), &check);
  if (sw != QZ_ERROR_no_errors || n == 0) return Fail(outcome, TW_E_FAIL);
  if (TWSMIsSyncMode()) TWTransferDMFaceAttributes(n, laterals.get(), bases.get());
  if (cutSheet && CutMitresIntoSheet(profile, profilePoints, startShift, sheetRun, cutStart ? &startMitre : nullptr,
                                     cutFar ? &farMitre : nullptr, request.thickness,
                                     request.computeVersion) != TW_OK)
    return Fail(outcome, TW_E_FAIL);
  const int version = TWGetThickenVersionForFeature(&request.featureType, &request.computeVersion, request.namingTag);
  int count = 0;
  TWKernelArray<int> sources, products;
  const int tcode = TW_QZ_BODY_thicken_by_version(profile, request.thickness, 0, tw::kLinearTolerance, 0, version,
                                                  &count, sources.out(), products.out());
  if (tcode != 0) return Fail(outcome, TW_E_FAIL);
  int type = 0;
  if (QZ_BODY_ask_type(profile, &type) != QZ_ERROR_no_errors || type != QZ_BODY_type_solid_c)
    return Fail(outcome, TW_E_FAIL);

  std::vector<int> sheetFaces, offsetFaces;
  for (int i = 0; i < count; ++i) {
    QZ_class_t a = 0, b = 0;
    if (QZ_ENTITY_ask_class(sources[i], &a) == QZ_ERROR_no_errors &&
        QZ_ENTITY_ask_class(products[i], &b) == QZ_ERROR_no_errors && a == QZ_CLASS_face && b == QZ_CLASS_face) {
      sheetFaces.push_back(sources[i]);
      offsetFaces.push_back(products[i]);
    }
  }
  if (!TWSMIsSyncMode() && MergeRunEndSideFaces(profile, sheetFaces, offsetFaces) != TW_OK)
    return Fail(outcome, TW_E_FAIL);

  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &sweep);
  const double dd[3] = {d.x, d.y, d.z};
  TAG_LIST startCaps, endCaps;
  if (TWSMGetFacesFacingDirection(profile, dd, &startCaps, &endCaps) != 0 || !startCaps.count() || !endCaps.count())
    return Fail(outcome, TW_E_FAIL);
  int startFace = 0, endFace = 0;
  const int pairs = static_cast<int>(sheetFaces.size());
  if (TWSMMarkContourFlangeBodyFaces(profile, startCaps, endCaps, pairs, offsetFaces.data(), sheetFaces.data(),
                                     &startFace, &endFace) < 0)
    return Fail(outcome, TW_E_FAIL);
  const TWSMContourFlangeNaming naming{.namingOwner = request.namingOwner,
                                       .namingTag = request.namingTag,
                                       .partBody = request.partBody,
                                       .capIndex = request.namingTag ? 0 : -1,
                                       .layerTransform = request.layerTransform};
  if (request.nameStraightRun) {
    if (TWSMNameContourFlangeBody(naming, startCaps, endCaps, startFace, endFace, pairs, offsetFaces.data(),
                                  sheetFaces.data(), kTWSMThickenedFacesOnLayer1) < 0)
      return Fail(outcome, TW_E_FAIL);
  }
  if ((cutStart || cutFar) && !cutSheet) {
    const MitredEndsCut cut{.startMitre = cutStart ? &startMitre : nullptr,
                            .farMitre = cutFar ? &farMitre : nullptr,
                            .sweepDirection = dd,
                            .facesMaterial = facesMaterial,
                            .naming = request.nameStraightRun ? &naming : nullptr};
    if (const int st = CutMitredEnds(profile, cut); st != TW_OK) return Fail(outcome, st);
  }
  TWSMResetBodyEdgePrecision(profile);
  return *outcome;
}

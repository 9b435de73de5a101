// Removal of two-bend closed corners: for each side a planar cap closes the bend in a
// cross-section and a planar patch closes the flange's end; with a wall across the base for a
// relief corner they are subtracted from the part in one cut fenced to the back, so the closure
// in front of them goes, and a relief corner's bends are made whole again up to where the bend
// lines cross. Each sheet goes to the cut on its own: a union of sheets may turn a
// piece over, and the cut reads the side to keep from each sheet's normal. The new faces beside
// the bends and flanges come from the boolean's tracking.
#include "bendedit/closed_corner_removal.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "bendedit/bend_rebuild.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_topology.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_sweep.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/closed_corner_faces.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_delete_heal.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sm_queries.h"
#include "unfold/bend_frames.h"
#include "unfold/edge_refold.h"
#include "unfold/twin_distance.h"

using namespace twcc;

namespace {

bool Adjacent(int a, int b) { return TWSMIsFaceOfEntity(a, b) != 0; }
bool IsFace(int tag) {
  QZ_class_t k = 0;
  return tag && QZ_ENTITY_ask_class(tag, &k) == QZ_ERROR_no_errors && k == QZ_CLASS_face;
}

bool SamePoint(const TWPoint3 &a, const TWPoint3 &b) { return TWDistance(a, b) < tw::kPointTolerance; }

TWPoint3 Foot(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &direction) {
  double out[3];
  (void)TWProjectPointOntoLine(p, origin, TWUnitVector(direction), out);  // the foot is written in every case
  return TWPointFrom(out);
}

bool EndPoints(int edge, TWPoint3 *s, TWPoint3 *t) {
  double a[3], b[3];
  if (!TW_EDGE_ask_end_points(edge, a, b)) return false;
  *s = TWPointFrom(a), *t = TWPointFrom(b);
  return true;
}

// Turns the sheet so that its face normal runs with the direction.
int PointSheetAlong(int sheet, const TWVector3 &direction) {
  QZ_tag_t face = 0;
  if (QZ_BODY_ask_first_face(sheet, &face) || !face) return TW_E_FAIL;
  TWVector3 n{};
  if (!TWGetFaceUnitNormal(static_cast<int>(face), &n)) return TW_E_FAIL;
  if (TWDot(n, direction) < 0 && QZ_BODY_reverse_orientation(sheet)) return TW_E_FAIL;
  return 0;
}

// Subtracts the sheets; the product edges of the cut.
int CutWithSheets(int body, std::vector<CTWScratchBody> *sheets, std::vector<int> *edges) {
  std::vector<int> tools;
  for (const CTWScratchBody &s : *sheets) tools.push_back(static_cast<int>(s.Get()));
  if (TWSMCutCornerWithSheets(body, tools, edges)) return TW_E_FAIL;
  for (CTWScratchBody &s : *sheets) (void)s.Release();  // consumed by the boolean
  return 0;
}

int CylinderOf(int face, QZ_CYL_sf_t *cyl) {
  QZ_tag_t surf = 0;
  return QZ_FACE_ask_surf(face, &surf) || !surf || QZ_CYL_ask(surf, cyl) ? TW_E_FAIL : 0;
}

// The circle about the axis through the two points, its interval from a to b the way the axis
// turns them.
int Arc(const TWPoint3 &centre, const TWVector3 &axis, double radius, const TWPoint3 &a, const TWPoint3 &b,
        std::vector<QZ_tag_t> *curves, std::vector<QZ_INTERVAL_t> *bounds) {
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set.location = TWToKernel(centre);
  sf.basis_set.axis = TWToKernel(axis);
  sf.basis_set.ref_direction = TWToKernel(TWUnitVector(a - centre));
  sf.radius = radius;
  QZ_tag_t circle = 0;
  if (QZ_CIRCLE_create(&sf, &circle)) return TW_E_FAIL;
  curves->push_back(circle);
  const bool forward = TWDot(TWCross(TWUnitVector(a - centre), TWUnitVector(b - centre)), axis) > 0;
  const QZ_VECTOR_t from = TWToKernel(forward ? a : b), to = TWToKernel(forward ? b : a);
  QZ_INTERVAL_t range{};
  if (QZ_CURVE_find_vector_interval(circle, &from, &to, &range)) return TW_E_FAIL;
  bounds->push_back(range);
  return 0;
}

int Segment(const TWPoint3 &a, const TWPoint3 &b, std::vector<QZ_tag_t> *curves, std::vector<QZ_INTERVAL_t> *bounds) {
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = TWToKernel(a);
  sf.basis_set.axis = TWToKernel(TWUnitVector(b - a));
  QZ_tag_t line = 0;
  if (QZ_LINE_create(&sf, &line)) return TW_E_FAIL;
  curves->push_back(line);
  bounds->push_back(QZ_INTERVAL_t{{0, TWDistance(a, b)}});
  return 0;
}

// The curves of a wire being made; deleted once the wire holds its own.
struct WireCurves {
  std::vector<QZ_tag_t> curves;
  std::vector<QZ_INTERVAL_t> bounds;
  ~WireCurves() { TWDeleteScratch(static_cast<int>(curves.size()), curves.data()); }
};

// A one-face sheet spanning the closed wire of the curves, on a surface fitted to it; the edge of
// curve `marked` (when not negative) gets the close-corner role.
int FittedFaceOfCurves(WireCurves *w, int marked, int role, CTWScratchBody *wire) {
  QZ_CURVE_make_wire_body_o_t options{.o_t_version = 2, .tolerance = tw::kLinearTolerance,
                                      .allow_disjoint = QZ_LOGICAL_false};
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<int> index;
  int count = 0;
  if (TW_QZ_CURVE_make_wire_body_2(static_cast<int>(w->curves.size()), w->curves.data(), w->bounds.data(), &options,
                                   wire->Out(), &count, edges.out(), index.out()) ||
      !*wire || count == 0)
    return TW_E_FAIL;
  for (int i = 0; i < count && marked >= 0; ++i)
    if (index[i] == marked && TWSMPutCloseCornerAttribute(edges[i], role)) return TW_E_FAIL;
  const QZ_logical_t sense = QZ_LOGICAL_true;
  const int shared = -1;
  QZ_tag_t face = 0;
  const QZ_tag_t first = edges[0];
  if (QZ_EDGE_make_faces_from_wire(1, &first, &sense, &shared, &face) || !face ||
      QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_false, nullptr))
    return TW_E_FAIL;
  return 0;
}

// The cylinders of the bend and of its face on the other layer. 0, the other-layer lookup's
// status, or 0x80004005.
int BendCylinders(int bend, QZ_CYL_sf_t *cyl, QZ_CYL_sf_t *otherCyl) {
  int other = 0;
  if (const int status = TWSMFindCorrespondingFaceOnOtherLayer(bend, &other); status < 0) return status;
  if (!other) return TW_E_FAIL;
  return CylinderOf(bend, cyl) || CylinderOf(other, otherCyl) ? TW_E_FAIL : 0;
}

// The layer side from a to b on the cylinder of the radius about the axis: an arc when the two
// lie in one cross-section, else a helix turning from a's radial direction to b's as it advances
// from a's foot on the axis to b's.
int LayerSide(const TWPoint3 &origin, const TWVector3 &axis, double radius, const TWPoint3 &a, const TWPoint3 &b,
              std::vector<QZ_tag_t> *curves, std::vector<QZ_INTERVAL_t> *bounds) {
  const TWPoint3 fa = Foot(a, origin, axis), fb = Foot(b, origin, axis);
  if (std::fabs(TWDot(TWUnitVector(b - a), axis)) <= tw::kDotTolerance)
    return Arc(fa, axis, radius, a, b, curves, bounds);
  const TWVector3 ra = TWUnitVector(a - fa), rb = TWUnitVector(b - fb), advance = TWUnitVector(fb - fa);
  const double turn = std::atan2(TWLength(TWCross(ra, rb)), TWDot(ra, rb));
  if (turn < tw::kMeasuredDirectionTolerance) return TW_E_FAIL;  // no helix turns by less than 1e-5
  const double height = TWDistance(fa, fb);
  QZ_HELIX_sf_t sf{};
  sf.axis.location = TWToKernel(fa);
  sf.axis.axis = TWToKernel(advance);
  sf.start_direction = TWToKernel(ra);
  sf.radius = radius;
  sf.pitch = 2 * tw::kPi * height / turn;
  sf.height = height;
  sf.right_handed = TWDot(TWCross(ra, rb), advance) < 0 ? QZ_LOGICAL_false : QZ_LOGICAL_true;
  int helix = 0;
  if (!TWSMMakeHelixBCurve(sf, &helix)) return TW_E_FAIL;
  curves->push_back(helix);
  const QZ_VECTOR_t from = TWToKernel(a), to = TWToKernel(b);
  QZ_INTERVAL_t range{};
  if (QZ_CURVE_find_vector_interval(helix, &from, &to, &range)) return TW_E_FAIL;
  bounds->push_back(range);
  return 0;
}

int MakeSheet(const TWPoint3 (&points)[4], const TWVector3 &facing, CTWScratchBody *sheet) {
  int made = 0;
  if (TWCreatePlanarSheetFromPoints(4, points, &made)) return TW_E_FAIL;
  sheet->Reset(made);
  return PointSheetAlong(made, facing);
}

// The planar face beside the face whose plane passes through p square to the direction; 0 when
// there is none.
int PlaneFaceBesideThrough(int face, const TWPoint3 &p, const TWVector3 &direction) {
  for (int g : TWTopologyOf(face, TWFaceClass)) {
    QZ_tag_t surf = 0;
    QZ_PLANE_sf_t plane{};
    if (QZ_FACE_ask_surf(g, &surf) || !surf || QZ_PLANE_ask(surf, &plane)) continue;
    const TWVector3 n = TWUnitVector(TWVectorFrom(plane.basis_set.axis));
    double foot[3];
    if (std::fabs(1 - std::fabs(TWDot(n, direction))) <= tw::kDotTolerance &&
        TWSMDistancePointToPlane(p, TWPointFrom(plane.basis_set.location), n, foot) < tw::kPointTolerance)
      return g;
  }
  return 0;
}

// Unites the tool with the part, merging the faces it meets; the tool is consumed when it succeeds.
int UniteMerged(int body, CTWScratchBody *tool) {
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = QZ_boolean_unite_c;
  options.merge_imprinted = QZ_LOGICAL_true;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  const QZ_tag_t tools[1] = {tool->Get()};
  if (TW_QZ_BODY_boolean_2(body, 1, tools, &options, nullptr, results.Out()) ||
      results->result == QZ_boolean_result_failed_c)
    return TW_E_FAIL;
  (void)tool->Release();  // consumed by the unite
  return 0;
}

// Gives the bend back its piece from its cut end (the section through `from`, on the tangent
// line with the base) to the section through `to`: a piece of the bend's own cylinder between
// the tangent lines with the base and with the flange (edge ef), thickened inward by t, united
// with the part and merged into it. The bend keeps its face, and what the cut left standing
// there (its end endFace, a face a wall left on the base) goes inside. *newEnd: the bend's end
// at `to`.
int RefillBendPiece(int body, int bend, int endFace, int ef, const TWPoint3 &from, const TWPoint3 &to, double t,
                    int *newEnd) {
  QZ_tag_t surf = 0;
  QZ_CYL_sf_t cyl{};
  TWPoint3 fs, fe;
  int arc = 0;
  double middle[3];
  if (QZ_FACE_ask_surf(bend, &surf) || !surf || QZ_CYL_ask(surf, &cyl) || !TWSMGetEdgeVertexPoints(ef, &fs, &fe) ||
      TWSMFindCommonEdgeOfFaces(bend, endFace, &arc) || !arc || TWSMGetEdgeMidPoint(arc, middle))
    return TW_E_FAIL;
  const TWVector3 axis = TWUnitVector(TWVectorFrom(cyl.basis_set.axis));
  TWSMBendSectionPoints section{};
  section.P[0] = from;
  section.P[1] = Foot(from, fs, fe - fs);
  section.P[2] = Foot(to, fs, fe - fs);
  section.P[3] = to;
  section.P[4] = TWPointFrom(middle) + TWDot(to - from, axis) * axis;  // the arc's middle, in the piece
  CTWScratchBody piece;
  int made = 0;
  if (TWSMBuildBendBody(static_cast<int>(surf), 4, &section, t, 0, nullptr, &made)) return TW_E_FAIL;
  piece.Reset(made);
  if (UniteMerged(body, &piece)) return TW_E_FAIL;
  *newEnd = PlaneFaceBesideThrough(bend, to, TWUnitVector(to - from));
  return *newEnd ? 0 : TW_E_FAIL;
}

// Gives the base back its corner square between the walls (X, Y0, Y0 + Y1 - X, Y1, down by t
// from the base's layer along -n), united with the part and merged into it. A relief centred on
// the corner vertex takes a quarter disc out of that square; healing its face away leaves the
// whole square open, since the walls stand on the relief's flat sides.
int RefillBaseCorner(int body, const TWPoint3 &cross, const TWPoint3 (&y)[2], const TWVector3 &n, double t) {
  const TWPoint3 corners[4] = {cross, y[0], y[0] + (y[1] - cross), y[1]};
  CTWScratchBody block;
  if (MakeSheet(corners, n, &block) ||
      TW_QZ_BODY_thicken(block.Get(), 0, t, tw::kLinearTolerance, QZ_LOGICAL_false, nullptr, nullptr, nullptr))
    return TW_E_FAIL;
  return UniteMerged(body, &block);
}

}  // namespace

int TWSMCutCornerWithSheets(int body, const std::vector<int> &sheets, std::vector<int> *productEdges) {
  static const QZ_boolean_config_t config{1, QZ_LOGICAL_true, QZ_LOGICAL_false, QZ_LOGICAL_false, QZ_LOGICAL_false};
  QZ_BODY_boolean_o_t o{};
  (void)QZ_BODY_boolean_o_m(&o);  // fills defaults only
  o.function = QZ_boolean_subtract_c;
  o.configuration = &config;
  o.merge_imprinted = QZ_LOGICAL_false;
  o.prune_in_solid = o.prune_in_void = QZ_LOGICAL_false;
  o.fence = QZ_boolean_fence_back_c;
  o.allow_disjoint = QZ_LOGICAL_true;
  o.selective_merge = QZ_LOGICAL_false;
  o.check_fa = QZ_boolean_check_fa_yes_c;
  o.default_tol = tw::kOperationTolerance;
  o.max_tol = 0;
  o.tracking = QZ_LOGICAL_true;
  const std::vector<QZ_tag_t> tools(sheets.begin(), sheets.end());
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  if (QZ_BODY_boolean_2(body, static_cast<int>(tools.size()), tools.data(), &o, tracking.Out(), results.Out()) ||
      results->result == QZ_boolean_result_failed_c)
    return TW_E_FAIL;
  for (int r = 0; r < tracking->n_track_records; ++r) {
    const QZ_TOPOL_track_record_t &record = tracking->track_records[r];
    for (int i = 0; i < record.n_product_topols; ++i) {
      QZ_class_t k = 0;
      const int e = record.product_topols[i];
      if (QZ_ENTITY_ask_class(e, &k) == QZ_ERROR_no_errors && k == QZ_CLASS_edge && productEdges) productEdges->push_back(e);
    }
  }
  return 0;
}

int TWSMCreateBendEndCapSheet(int bend, int e1, int e2, TWPoint3 p, int *sheet) {
  if (!sheet) return TW_E_INVALIDARG;
  QZ_CYL_sf_t cyl{}, otherCyl{};
  if (const int status = BendCylinders(bend, &cyl, &otherCyl)) return status;
  const double t = std::fabs(cyl.radius - otherCyl.radius);
  const TWVector3 axis = TWUnitVector(TWVectorFrom(cyl.basis_set.axis));
  const TWPoint3 origin = TWPointFrom(cyl.basis_set.location);
  TWPoint3 s1, t1, s2, t2;
  if (!EndPoints(e1, &s1, &t1) || !EndPoints(e2, &s2, &t2)) return TW_E_FAIL;
  const TWVector3 d2 = TWUnitVector(s2 - t2);
  const TWVector3 d1 = SamePoint(p, s1) ? TWUnitVector(s1 - t1) : TWUnitVector(t1 - s1);
  if (std::fabs(1 - std::fabs(TWDot(d1, d2))) > tw::kDotTolerance) return TW_E_INVALIDARG;
  const TWPoint3 p2 = Foot(p, s2, axis), centre = Foot(p, origin, axis);
  double n1[3], n2[3];
  const double at1[3] = {p.x, p.y, p.z}, at2[3] = {p2.x, p2.y, p2.z};
  if (TWGetFaceNormalAtPoint(bend, at1, n1) != 1 || TWGetFaceNormalAtPoint(bend, at2, n2) != 1) return TW_E_FAIL;
  const TWPoint3 pi = p - t * TWUnitVector(TWVectorFrom(n1)), p2i = p2 - t * TWUnitVector(TWVectorFrom(n2));
  WireCurves w;
  if (Arc(centre, axis, cyl.radius, p, p2, &w.curves, &w.bounds) || Segment(p2, p2i, &w.curves, &w.bounds) ||
      Arc(centre, axis, otherCyl.radius, pi, p2i, &w.curves, &w.bounds) || Segment(p, pi, &w.curves, &w.bounds))
    return TW_E_FAIL;
  CTWScratchBody wire;
  if (FittedFaceOfCurves(&w, -1, 0, &wire) || PointSheetAlong(static_cast<int>(wire.Get()), d1)) return TW_E_FAIL;
  *sheet = wire.Release();
  return 0;
}

int TWSMBuildBendLayerPatchFace(int bend, const TWSMBendLayerPatchPoints &points, int *sheet) {
  if (!sheet) return TW_E_INVALIDARG;
  QZ_CYL_sf_t cyl{}, otherCyl{};
  if (const int status = BendCylinders(bend, &cyl, &otherCyl)) return status;
  const TWVector3 axis = TWUnitVector(TWVectorFrom(cyl.basis_set.axis));
  const TWPoint3 origin = TWPointFrom(cyl.basis_set.location);
  const TWPoint3(&p)[4] = points.P;
  WireCurves w;
  if (const int status = LayerSide(origin, axis, cyl.radius, p[0], p[1], &w.curves, &w.bounds)) return status;
  if (Segment(p[1], p[2], &w.curves, &w.bounds)) return TW_E_FAIL;
  if (const int status = LayerSide(origin, axis, otherCyl.radius, p[2], p[3], &w.curves, &w.bounds)) return status;
  if (Segment(p[3], p[0], &w.curves, &w.bounds)) return TW_E_FAIL;
  CTWScratchBody wire;
  // The side along the other layer (curve 2) is the patch's rebuild edge.
  if (FittedFaceOfCurves(&w, 2, TWSMCornerRolePatchEdge, &wire)) return TW_E_FAIL;
  *sheet = wire.Release();
  return 0;
}

int TWSMCreateFlangeEndPatchSheet(int flangeFace, int g, int e, TWPoint3 p, int *sheet) {
  if (!sheet) return TW_E_INVALIDARG;
  int other = 0;
  if (const int status = TWSMFindCorrespondingFaceOnOtherLayer(flangeFace, &other); status < 0) return status;
  TWVector3 nO{};
  if (!other || !TWVYIsPlanar(other) || !TWGetFaceUnitNormal(other, &nO)) return TW_E_FAIL;
  TWPoint3 s, t;
  if (!EndPoints(e, &s, &t)) return TW_E_FAIL;
  const TWVector3 dir = TWUnitVector(s - t);
  const TWPoint3 f = Foot(p, s, dir);
  const TWVector3 u = TWUnitVector(p - f);
  const auto meet = [&](const TWPoint3 &from, const TWVector3 &along, int face, TWPoint3 *out) {
    double hit[3];
    if (TWVYIsPlanar(face)) {
      const int status = TWSMIntersectLineWithFaceSurface(
          TWSMLineFaceArgs{{from.x, from.y, from.z}, {along.x, along.y, along.z}, face, hit});
      if (status) return status;
    } else {
      QZ_tag_t surf = 0;
      const double at[3] = {from.x, from.y, from.z}, d[3] = {along.x, along.y, along.z};
      if (QZ_FACE_ask_surf(face, &surf) || TWSMProjectPointOnSurfaceAlongVector(surf, at, d, hit)) return TW_E_FAIL;
    }
    *out = TWPointFrom(hit);
    return 0;
  };
  TWPoint3 gp, hg, hf;
  if (const int status = meet(f, nO, other, &gp)) return status;
  if (const int status = meet(gp, dir, g, &hg)) return status;
  if (const int status = meet(f, dir, g, &hf)) return status;
  const TWPoint3 corners[4] = {f, gp, hg, hf};
  CTWScratchBody made;
  if (MakeSheet(corners, u, &made)) return TW_E_FAIL;
  *sheet = made.Release();
  return 0;
}

int TWSMRemoveClosedCornerAtBend(int baseFace, int bend, int flangeFace, int outerFace, const TAG_LIST &chain,
                                 int *bendSideFace, int *flangeSideFace) {
  const int body = BodyOf(baseFace);
  if (!body) return TW_E_FAIL;
  const std::vector<int> chainFaces = chain.to_vector();
  int heldBack = 0;
  for (int c : chainFaces) {
    int common = 0;
    if (TWSMFindCommonEdgeOfFaces(c, bend, &common) || !TWSMIsCornerEdge(common)) continue;
    if (chainFaces.size() > 2) {
      TAG_LIST one;
      one.add(c);
      if (TWSMDeleteFacesAndHeal(body, one)) return TW_E_FAIL;
    } else {
      heldBack = c;
    }
    break;
  }
  TWKernelArray<QZ_tag_t> commons;
  int n = 0;
  if (QZ_FACE_find_edges_common(baseFace, bend, &n, commons.out())) return TW_E_FAIL;
  int e1 = 0, vertex = 0;
  for (int i = 0; i < n && !vertex; ++i)
    for (int c : chainFaces) {
      int ends[2] = {0, 0};
      if (!IsFace(c) || !EdgeVertices(commons[i], ends)) continue;
      for (int v : ends)
        if (!vertex && v && TWSMEntityHasFace(v, c)) vertex = v, e1 = commons[i];
      if (vertex) break;
    }
  TWPoint3 p{};
  if (!vertex || !VertexPoint(vertex, &p)) return TW_E_FAIL;
  int e2 = 0;
  if (TWSMFindCommonEdgeOfFaces(bend, flangeFace, &e2)) return TW_E_FAIL;
  int capTag = 0, patchTag = 0;
  if (const int status = TWSMCreateBendEndCapSheet(bend, e1, e2, p, &capTag)) return status;
  std::vector<CTWScratchBody> sheets;
  sheets.emplace_back(capTag);
  if (const int status = TWSMCreateFlangeEndPatchSheet(flangeFace, outerFace, e2, p, &patchTag)) return status;
  sheets.emplace_back(patchTag);
  std::vector<int> edges;
  if (CutWithSheets(body, &sheets, &edges)) return TW_E_FAIL;
  std::vector<int> bendSide, flangeSide;
  for (int e : edges) {
    int across = 0;
    if (TWSMEntityHasFace(e, bend)) {
      if (!TWSMFindOtherFaceAcrossEdge(bend, e, &across)) return TW_E_FAIL;
      *bendSideFace = across;
      bendSide.push_back(across);
    } else if (TWSMEntityHasFace(e, flangeFace)) {
      if (!TWSMFindOtherFaceAcrossEdge(flangeFace, e, &across)) return TW_E_FAIL;
      *flangeSideFace = across;
      flangeSide.push_back(across);
    }
  }
  if (bendSide.size() > 1 && heldBack) {
    TAG_LIST one;
    one.add(heldBack);
    if (IsFace(heldBack) && TWSMDeleteFacesAndHeal(body, one)) return TW_E_FAIL;
    *bendSideFace = 0;
    for (int f : bendSide)
      if (!*bendSideFace && IsFace(f)) *bendSideFace = f;
  }
  if (flangeSide.size() > 1) {
    const int a = flangeSide[0], b = flangeSide[1];
    *flangeSideFace = a < b ? a : b;
    if (a != b && Adjacent(a, b)) {
      TAG_LIST one;
      one.add(a < b ? b : a);
      (void)TWSMDeleteFacesAndHeal(body, one);  // a face left beside its twin only costs a seam
    }
  }
  return 0;
}

int TWSMRemoveClosedCornerWithCornerFace(int baseFace, const int bends[2], const int flangeFaces[2],
                                         const int sideFaces[2], const int cornerFaces[3], const int outerFaces[2],
                                         int bendSideFaces[2], int flangeSideFaces[2]) {
  const int body = BodyOf(baseFace);
  if (!body) return TW_E_FAIL;
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 3; ++i) {
      const int s = sideFaces[k], c = cornerFaces[i];
      if (!s || !c || !Adjacent(s, c)) continue;
      TWKernelArray<QZ_tag_t> commons;
      int n = 0;
      if (QZ_FACE_find_edges_common(s, c, &n, commons.out())) return TW_E_FAIL;
      for (int j = 0; j < n; ++j) TWSMRemoveEdgeNoMergeAttribute(commons[j]);
    }
  TWVector3 n{};
  double t = 0;
  QZ_CYL_sf_t relief{};
  if (!TWGetFaceUnitNormal(baseFace, &n) || !TWSMGetDistanceToOtherLayerFace(baseFace, &t) || t <= 0 ||
      CylinderOf(cornerFaces[0], &relief))
    return TW_E_FAIL;
  const double rc = relief.radius;
  int eb[2] = {0, 0}, ef[2] = {0, 0};
  TWPoint3 s[2], e[2];
  for (int k = 0; k < 2; ++k)
    if (TWSMFindCommonEdgeOfFaces(baseFace, bends[k], &eb[k]) ||
        TWSMFindCommonEdgeOfFaces(bends[k], flangeFaces[k], &ef[k]) || !TWSMGetEdgeVertexPoints(eb[k], &s[k], &e[k]))
      return TW_E_FAIL;
  double x[3] = {0, 0, 0};
  int failed = 1;
  TWSMIntersectLines2D(TWSMLines2DArgs{s[0], e[0], s[1], e[1], x, &failed});
  if (failed) return TW_E_FAIL;
  const TWPoint3 cross = TWPointFrom(x);
  TWVector3 d[2];
  TWPoint3 y[2];
  for (int k = 0; k < 2; ++k) {
    d[k] = TWUnitVector(cross - s[k]);
    y[k] = cross - rc * d[k];
  }
  std::vector<CTWScratchBody> walls;
  for (int k = 0; k < 2; ++k) {
    const TWPoint3 corners[4] = {cross, y[k], y[k] - t * n, cross - t * n};
    CTWScratchBody wall;
    if (MakeSheet(corners, d[1 - k], &wall)) return TW_E_FAIL;
    int capTag = 0, patchTag = 0;
    if (const int status = TWSMCreateBendEndCapSheet(bends[k], eb[k], ef[k], y[k], &capTag)) return status;
    CTWScratchBody cap(capTag);
    if (PointSheetAlong(capTag, d[k])) return TW_E_FAIL;
    if (const int status = TWSMCreateFlangeEndPatchSheet(flangeFaces[k], outerFaces[k], ef[k], y[k], &patchTag))
      return status;
    walls.push_back(std::move(wall));
    walls.push_back(std::move(cap));
    walls.emplace_back(patchTag);
  }
  std::vector<int> edges;
  if (CutWithSheets(body, &walls, &edges)) return TW_E_FAIL;
  for (int edge : edges)
    for (int k = 0; k < 2; ++k) {
      int across = 0;
      if (TWSMEntityHasFace(edge, bends[k])) {
        if (!TWSMFindOtherFaceAcrossEdge(bends[k], edge, &across)) return TW_E_FAIL;
        bendSideFaces[k] = across;
      } else if (TWSMEntityHasFace(edge, flangeFaces[k])) {
        if (!TWSMFindOtherFaceAcrossEdge(flangeFaces[k], edge, &across)) return TW_E_FAIL;
        flangeSideFaces[k] = across;
      }
    }
  TAG_LIST corner;
  for (int i = 0; i < 3; ++i)
    if (IsFace(cornerFaces[i])) corner.add(cornerFaces[i]);
  if (corner.valid_count() && TWSMDeleteFacesAndHeal(body, corner)) return TW_E_FAIL;
  // A relief centred at X or on the base's side of it cut into the base's corner square.
  const TWPoint3 centre = TWPointFrom(relief.basis_set.location);
  if (TWDot(centre - cross, d[0]) <= tw::kLinearTolerance && TWDot(centre - cross, d[1]) <= tw::kLinearTolerance)
    if (const int status = RefillBaseCorner(body, cross, y, n, t)) return status;
  // Each bend goes back from Y to X. The relief is centred past the corner (where the developed
  // bend zones' middles cross), so the base reaches past X towards Y and the walls leave faces
  // on it there; a face offset keeps every face and cannot take those in, a unite of the bend's
  // missing piece does.
  for (int k = 0; k < 2; ++k) {
    if (!IsFace(bendSideFaces[k])) continue;
    if (const int status = RefillBendPiece(body, bends[k], bendSideFaces[k], ef[k], y[k], cross, t, &bendSideFaces[k]))
      return status;
  }
  for (int k = 0; k < 2; ++k) {
    if (IsFace(flangeSideFaces[k]) && (!bendSideFaces[k] || Adjacent(flangeSideFaces[k], bendSideFaces[k]))) continue;
    // The face the cut left under the flange went on with the bend; what stays of it is the
    // face of the flange's end beside the bend's new end.
    flangeSideFaces[k] = 0;
    for (int g : TWTopologyOf(flangeFaces[k], TWFaceClass))
      if (!flangeSideFaces[k] && g != bends[k] && bendSideFaces[k] && Adjacent(g, bendSideFaces[k]) &&
          TWVYIsPlanar(g) && !TWSMHasSMLayerFaceAttribute(g, nullptr))
        flangeSideFaces[k] = g;
  }
  for (int k = 0; k < 2; ++k) {
    int common = 0;
    if (!IsFace(bendSideFaces[k]) || !IsFace(flangeSideFaces[k]) ||
        TWSMFindCommonEdgeOfFaces(bendSideFaces[k], flangeSideFaces[k], &common) || !common)
      continue;
    QZ_tag_t def = 0, attrib = 0;
    if (QZ_ATTDEF_find(tw::kNoMergeAttributeName, &def) || !def) return TW_E_FAIL;
    if (QZ_ENTITY_ask_first_attrib(common, def, &attrib)) return TW_E_FAIL;
    if (!attrib && QZ_ATTRIB_create_empty(common, def, &attrib)) return TW_E_FAIL;
  }
  return 0;
}

int TWSMRemoveClosedCornerAtBends(int cornerEdge, int bendSideFaces[2], int flangeSideFaces[2]) {
  if (!bendSideFaces || !flangeSideFaces) return TW_E_INVALIDARG;
  bendSideFaces[0] = bendSideFaces[1] = flangeSideFaces[0] = flangeSideFaces[1] = 0;
  int kind = 0, base = 0, bends[2] = {}, flanges[2] = {}, sides[2] = {}, outer[2] = {}, corner[3] = {};
  TAG_LIST chains[2];
  if (const int status = TWSMFindCloseCornerFaces(cornerEdge, &kind, &base, bends, flanges, chains, sides, outer, corner))
    return status;
  if (!BodyOf(base)) return TW_E_FAIL;
  if (kind == 1) {
    int chainSides[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
      if (chains[k].valid_count()) chainSides[k] = chains[k].to_vector().front();
    if (const int status = TWSMRemoveClosedCornerWithCornerFace(base, bends, flanges, chainSides, corner, outer,
                                                                bendSideFaces, flangeSideFaces))
      return status;
  } else {
    TWVector3 nb{}, nf{}, ng{};
    if (!TWGetFaceUnitNormal(base, &nb) || !TWGetFaceUnitNormal(flanges[0], &nf) ||
        !TWGetFaceUnitNormal(flanges[1], &ng))
      return TW_E_FAIL;
    // Both flanges flat with the base: nothing closes the corner.
    if (std::fabs(1 - TWDot(nf, ng)) < tw::kDotTolerance && std::fabs(1 - std::fabs(TWDot(nf, nb))) < tw::kDotTolerance)
      return 0;
    for (int i = 0; i < 2; ++i) {
      const std::vector<int> chain = chains[i].to_vector();
      if (chain.size() == 1 && TWVYIsPlanar(chain[0])) continue;
      const int h = sides[i] ? sides[i] : corner[1 + i];
      if (h)
        for (int c : chain) {
          int common = 0;
          if (Adjacent(h, c) && TWSMFindCommonEdgeOfFaces(h, c, &common) == 0) TWSMRemoveEdgeNoMergeAttribute(common);
        }
      if (const int status = TWSMRemoveClosedCornerAtBend(base, bends[i], flanges[i], outer[i], chains[i],
                                                          &bendSideFaces[i], &flangeSideFaces[i]))
        return status;
      if (IsFace(corner[1 + i])) {
        TAG_LIST one;
        one.add(corner[1 + i]);
        (void)TWSMDeleteFacesAndHeal(BodyOf(base), one);  // a corner face left standing does not undo the cut
      }
    }
  }
  const QZ_FACE_simplify_geom_o_t options{1, QZ_LOGICAL_false};
  for (int f : outer) {
    if (!IsFace(f) || TWVYIsPlanar(f)) continue;
    const QZ_tag_t faces[1] = {f};
    int n = 0;
    TWKernelArray<QZ_tag_t> simplified;
    if (QZ_FACE_simplify_geom(1, faces, &options, &n, simplified.out())) return TW_E_FAIL;
  }
  return 0;
}

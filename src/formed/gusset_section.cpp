/*
 * Turns a picked bend and edge into the section line of a gusset and the occurrences of its
 * pattern. The pick is reduced to the bend's largest-radius side and one start edge; these give an
 * axis direction, an origin on the axis and, with the two flange normals, the bisector along which
 * the gusset's size is measured. The section wire is made at that height and handed to the pattern
 * step for its copies. Callers who want just the origin or a reference point leave earlier, before
 * a wire exists. The radius map and the nearest-entity search also serve the code for user-drawn
 * profiles.
 */
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "formed/gusset.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/face_on_bend.h"
#include "moniker/related_layer.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/other_layer_faces.h"
#include "surfacing/extend_offset_vector.h"

namespace {

constexpr const char *kSource = "gusset_section";
// The flange search's answer for a bend without exactly two flanges.
constexpr int kNotTwoFlanges = TW_BODY_CHECK_FAULTS;
// The section line crosses the bend's cylinder within this parameter range either side of Q.
constexpr double kSectionRange = 500.0;
// The reference point beside C that fixes the section direction.
constexpr double kSectionSideStep = 0.005;
// The wire of the section line is this short; only its curve is intersected later.
constexpr double kSectionWireHalfLength = tw::kPointTolerance;

// Traces the status and returns it unchanged, so a caller can report and leave in one statement.
int Fail(int status, const char *name) {
  TWTraceError(0, 0, status, nullptr, kSource, 0, name);
  return status;
}

// The surface of a bend face as an axis and a radius; 0x80070057 for a surface of another kind.
struct BendSurface {
  QZ_tag_t surface = 0;
  TWPoint3 location{0, 0, 0};
  TWDirection3 axis{0, 0, 0};
  double radius = 0.0;
};
int AskBendSurface(int face, BendSurface *out) {
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  if (QZ_FACE_ask_surf(face, &surf) || !surf || QZ_ENTITY_ask_class(surf, &klass)) return TW_E_FAIL;
  QZ_AXIS2_sf_t basis{};
  if (klass == QZ_CLASS_cyl) {
    QZ_CYL_sf_t cyl{};
    if (QZ_CYL_ask(surf, &cyl)) return TW_E_FAIL;
    basis = cyl.basis_set, out->radius = cyl.radius;
  } else if (klass == QZ_CLASS_cone) {
    // A cone is represented by the single radius in its record, and later comparisons between bend
    // faces use that value alone.
    QZ_CONE_sf_t cone{};
    if (QZ_CONE_ask(surf, &cone)) return TW_E_FAIL;
    basis = cone.basis_set, out->radius = cone.radius;
  } else {
    return TW_E_INVALIDARG;
  }
  out->surface = surf;
  out->location = TWPointFrom(basis.location);
  out->axis = TWUnit(TWVectorFrom(basis.axis));
  return 0;
}

bool HasKind(int entity, int (*has)(int, int *)) { return has(entity, nullptr) != 0; }

// The start-edge test of one edge: it borders a face that is marked as lying on a bend or that
// is no sheet-metal face at all.
bool BordersNonSheetFace(int edge) {
  TWKernelArray<QZ_tag_t> faces;
  // An edge whose faces cannot be read is not offered as a start edge; the search goes on with the
  // others.
  if (QZ_EDGE_ask_faces(edge, faces.count_out(), faces.out())) return false;
  int plain = 0;
  for (QZ_tag_t f : faces) {
    int attribute = 0;
    // Counts the faces that are ordinary sheet metal: not marked as lying on a bend, and carrying
    // an attribute.
    if (!KrFaceHasFaceOnBendAttribute(f) && TWSMGetFABAttributeTag(f, &attribute) && attribute) ++plain;
  }
  // An edge between a sheet face and an unmarked side face has 1 plain face of 2 and qualifies;
  // between two sheet faces it is 2 of 2 and does not.
  return plain != faces.count();
}

// The point where the line through q along b meets the bend surface nearest to the bend face:
// of the surface's hits (the cylinder is met twice, both at surface distance 0) the one on the
// face wins. Unset when there is no hit.
int MakeLine(const TWPoint3 &at, const TWDirection3 &along, QZ_tag_t *line) {
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = TWToKernel(at);
  sf.basis_set.axis = TWToKernel(along);
  return QZ_LINE_create(&sf, line);
}

int BaseOnBend(int bendFace, QZ_tag_t surface, const TWPoint3 &q, const TWDirection3 &b, TWPoint3 *base) {
  *base = KrMGussetUnsetPoint();
  QZ_tag_t line = 0;
  if (MakeLine(q, b, &line)) return TW_E_FAIL;
  const QZ_INTERVAL_t range{{-kSectionRange, kSectionRange}};
  const QZ_intersect_o_t options{1, 0.0};
  TWKernelArray<QZ_VECTOR_t> points;
  TWKernelArray<QZ_UV_t> uvs;
  TWKernelArray<double> params;
  TWKernelArray<int> types;
  int n = 0;
  // The whole surface is intersected, not the trimmed face, so a foot is found even where the face
  // stops short of the line.
  int err = QZ_SURF_intersect_curve(surface, line, &range, &options, &n, points.out(), uvs.out(), params.out(),
                                    types.out());
  double best = std::numeric_limits<double>::max();
  for (int i = 0; i < n && !err; ++i) {
    // Hits of another type, such as a tangent touch, are not used as a foot.
    if (types[i] != QZ_intersect_simple_c) continue;
    QZ_range_o_t ro{};
    ro.o_t_version = 2, ro.opt_level = QZ_range_opt_minimum_c, ro.result_kind = QZ_range_report_entities_c;
    QZ_range_r_t r{};
    // The distance to the face, not to its surface: both hits lie on the surface.
    err = QZ_TOPOL_range_vector(bendFace, &points[i], &ro, &r);
    // For a line through the axis of a cylinder of radius 3, the hits lie 3 to either side. The
    // one on the face has distance 0 and beats the one opposite. If neither is on the face, the
    // nearer still wins.
    if (!err && r.result == QZ_range_result_found_c && r.distance < best) {
      best = r.distance;
      *base = TWPointFrom(points[i]);
    }
  }
  (void)QZ_ENTITY_delete(1, &line);
  // A plain miss also returns 0; the caller must test *base for the unset coordinate.
  return err ? TW_E_FAIL : 0;
}

int MakeSectionWire(const TWPoint3 &c, const TWDirection3 &d, int *wire) {
  QZ_tag_t line = 0;
  if (MakeLine(c, d, &line)) return TW_E_FAIL;
  const QZ_INTERVAL_t bounds{{-kSectionWireHalfLength, kSectionWireHalfLength}};
  QZ_tag_t body = 0;
  // The code is kept rather than returned at once, so the line is dealt with below on failure as
  // well.
  const int err = QZ_CURVE_make_wire_body(1, &line, &bounds, &body);
  // The wire's edge holds a curve of its own; the line stays free unless the kernel took it.
  if (TWEntityExists(line)) {
    TWKernelArray<QZ_tag_t> owners;
    if (QZ_CURVE_ask_edges(line, owners.count_out(), owners.out()) == 0 && owners.count() == 0)
      (void)QZ_ENTITY_delete(1, &line);
  }
  if (err) return TW_E_FAIL;
  *wire = body;
  return 0;
}

}  // namespace

// Orders radii downwards: 5 comes before 3, and radii closer than the tolerance share one key.
// Callers take map.begin() as the side of the bend with the largest radius, so reversing this
// order would move gussets to the inner side.
bool KrMGussetRadiusLess::operator()(double a, double b) const { return a - b >= tw::kPointTolerance; }

int KrMSortBendFacesBasedOnRadius(const TAG_LIST &faces, KrMGussetRadiusMap *map) {
  for (int face : faces.to_vector()) {
    BendSurface s;
    // A face that is neither cylinder nor cone ends the sort, and faces handled before it stay in
    // the map. The map is not cleared first, so callers start with an empty one.
    if (int status = AskBendSurface(face, &s)) return status;
    (*map)[s.radius].insert(face);
  }
  return 0;
}

int TWGetGussetStartEdgeCandidates(TAG_LIST *bendFaces, TAG_LIST *edges) {
  edges->purge();
  KrMGussetRadiusMap map;
  if (int status = KrMSortBendFacesBasedOnRadius(*bendFaces, &map)) return Fail(status, "TWGetGussetStartEdgeCandidates");
  if (map.empty()) return Fail(TW_E_FAIL, "TWGetGussetStartEdgeCandidates");
  // Just the largest-radius group supplies edges. When both sides of a bend are given, those of
  // the inner side are not considered.
  for (int face : map.begin()->second) {
    TWKernelArray<QZ_tag_t> faceEdges;
    if (QZ_FACE_ask_edges(face, faceEdges.count_out(), faceEdges.out())) {
      // Emptied again, so a failed call does not hand back part of the candidates.
      edges->purge();
      return Fail(TW_E_FAIL, "TWGetGussetStartEdgeCandidates");
    }
    for (QZ_tag_t e : faceEdges)
      if (BordersNonSheetFace(e)) edges->add(e);
  }
  return 0;
}

int KrMGussetNearestOf(const std::vector<int> &tags, const TWPoint3 &point, int *nearest) {
  *nearest = 0;
  // An empty list is a success with *nearest at 0, as is a search that finds nothing, so callers
  // must test the tag as well as the return code.
  if (tags.empty()) return 0;
  QZ_range_o_t ro{};
  ro.o_t_version = 2, ro.opt_level = QZ_range_opt_minimum_c, ro.result_kind = QZ_range_report_entities_c;
  QZ_range_r_t r{};
  const QZ_VECTOR_t v = TWToKernel(point);
  if (int err = QZ_TOPOL_range_array_vector(static_cast<int>(tags.size()), tags.data(), &v, &ro, &r)) return err;
  if (r.result != QZ_range_result_found_c) return 0;
  // The range names the nearest topology, which may be an edge or vertex of a listed entity:
  // take the listed one that holds it.
  const int end = r.end[0].entity;
  // The comma expression stores the tag and then returns 0.
  for (int t : tags)
    if (t == end) return *nearest = t, 0;
  for (int t : tags) {
    // A tag that is not a face is looked up as an edge, so the list should hold just these two
    // kinds. If the range ends at a vertex shared by two listed edges, the one earlier in the list
    // wins.
    const int klass = TWIsEntityOfClass(t, QZ_CLASS_face) ? TWFaceClass : TWEdgeClass;
    for (int owner : TWTopologyOf(end, klass))
      if (owner == t) return *nearest = t, 0;
  }
  return 0;
}

int KrMGetGussetStartEdgeNearPoint(TAG_LIST *bendFaces, int *edge, TWPoint3 point) {
  TAG_LIST candidates;
  if (int status = TWGetGussetStartEdgeCandidates(bendFaces, &candidates); status < 0) {
    *edge = 0;
    return status;
  }
  int nearest = 0;
  if (KrMGussetNearestOf(candidates.to_vector(), point, &nearest)) {
    *edge = 0;
    return Fail(TW_E_FAIL, "KrMGetGussetStartEdgeNearPoint");
  }
  // With no candidate, *edge keeps the caller's value; it is set to 0 on the failure paths alone.
  if (nearest) *edge = nearest;
  return 0;
}

int KrMGetBendFaceForGusset(const TAG_LIST &bendFaces, TWPoint3 point, int *face, TAG_LIST *faces, TAG_LIST *others) {
  KrMGussetRadiusMap map;
  if (int status = KrMSortBendFacesBasedOnRadius(bendFaces, &map)) return Fail(status, "KrMGetBendFaceForGusset");
  if (map.empty()) return Fail(TW_E_FAIL, "KrMGetBendFaceForGusset");
  // The outer face of a bend (both of its faces given) or the only radius there is.
  for (int f : map.begin()->second) faces->add(f);
  int nearest = 0;
  if (KrMGussetNearestOf(std::vector<int>(map.begin()->second.begin(), map.begin()->second.end()), point, &nearest))
    return Fail(TW_E_FAIL, "KrMGetBendFaceForGusset");
  if (nearest) *face = nearest;
  // The rest of the input, usually the inner side of the bend, goes to others. Both lists are
  // added to, not emptied, and a face already in faces on entry is also kept out of others.
  for (int f : bendFaces.to_vector())
    if (faces->find(f) < 0) others->add(f);
  return 0;
}

int KrMGetGussetBendFaceAndStartEdge(const TAG_LIST &entities, int *bendFace, int *startEdge, int *errorNumber,
                                     int body) {
  (void)body;
  *bendFace = 0, *startEdge = 0;
  TAG_LIST bends, edges;
  for (int e : entities.to_vector()) {
    if (HasKind(e, TWSMHasSMBendAttribute)) {
      // An unfolded bend has no corner for a gusset to fill, so it is refused with an error number
      // of its own.
      int unfolded = 0;
      if (int status = TWSMIsBendUnfolded(e, &unfolded); status < 0) return status;
      if (unfolded) {
        *errorNumber = kKrMGussetErrUnbent;
        return Fail(TW_E_FAIL, "KrMGetGussetBendFaceAndStartEdge");
      }
      bends.add(e);
    } else if (TWIsEntityOfClass(e, QZ_CLASS_edge)) {
      edges.add(e);
    }
  }
  // The number of edges must be exactly one, while several bend faces may be given. Entities of
  // other kinds are ignored.
  if (edges.valid_count() != 1) {
    *errorNumber = kKrMGussetErrNotOneEdge;
    return Fail(TW_E_FAIL, "KrMGetGussetBendFaceAndStartEdge");
  }
  int edge = edges.to_vector().front();
  int nearest = 0;
  if (bends.valid_count() == 1) {
    int twin = 0;
    // A single picked face may be the inner side. Adding its twin from the other layer lets the
    // radius order below choose the outer one; a bend without a twin goes on alone.
    if (int status = TWSMFindCorrespondingFaceOnOtherLayer(bends.to_vector().front(), &twin); status < 0) return status;
    if (twin) bends.add(twin);
    TWPoint3 start{0, 0, 0}, end{0, 0, 0};
    // The start of the picked edge serves as the pick point for a fallback edge. Without it
    // nearest stays 0 and the fallback is not tried.
    if (TWSMGetEdgeVertexPoints(edge, &start, &end)) {
      if (int status = KrMGetGussetStartEdgeNearPoint(&bends, &nearest, start); status < 0) return status;
    }
  }
  KrMGussetRadiusMap map;
  if (int status = KrMSortBendFacesBasedOnRadius(bends, &map); status < 0) return status;
  if (map.empty()) return Fail(TW_E_FAIL, "KrMGetGussetBendFaceAndStartEdge");
  TAG_LIST related;
  // One face of the largest-radius group is enough; the loop stops after the first that is not 0.
  for (int f : map.begin()->second) {
    if (!f) continue;
    if (int status = TWSMGetRelatedLayerEntities(f, &related); status < 0) return status;
    break;
  }
  int found = 0, face = 0;
  auto test = [&](int e) {
    // Counts the faces beside the edge that are related to the chosen bend and remembers the last.
    // The result is definite when the count is exactly one.
    for (int f : TWTopologyOf(e, TWFaceClass))
      if (related.find(f) >= 0) ++found, face = f;
  };
  test(edge);
  // If the user's edge touches no related face, found is 0 and the fallback edge can bring it to
  // 1. If it touched two, a further hit can but raise the count, so the pick is still refused.
  if (found != 1 && nearest) {
    edge = nearest;
    // The count goes on from the first pick: a pick that touched the bend twice stays refused.
    test(edge);
  }
  if (found != 1) return Fail(TW_E_FAIL, "KrMGetGussetBendFaceAndStartEdge");
  *bendFace = face, *startEdge = edge;
  return 0;
}

int KrMGetBendAdjacentPlanarFaces(int bendFace, KrMGussetFlange *first, KrMGussetFlange *second,
                                  TAG_LIST *commonEdges) {
  std::vector<int> flanges;
  for (int f : TWTopologyOf(bendFace, TWFaceClass)) {
    // The tests for bends and deform faces come first, so that a face which also carries a flange
    // attribute is still left out.
    if (HasKind(f, TWSMHasSMBendAttribute) || HasKind(f, TWSMHasSMDeformFaceAttribute)) continue;
    if (HasKind(f, TWSMHasSMFaceAttribute) || HasKind(f, TWSMHasSMDeformWebAttribute)) flanges.push_back(f);
  }
  // The order of first and second is the order in which the topology query lists the faces;
  // nothing here sorts them by position.
  if (flanges.size() != 2) return kNotTwoFlanges;
  KrMGussetFlange *out[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    TWKernelArray<QZ_tag_t> shared;
    if (int err = QZ_FACE_find_edges_common(flanges[i], bendFace, shared.count_out(), shared.out())) return err;
    // Edges of both flanges go into the one list, which the caller uses to measure the bend's
    // length.
    for (QZ_tag_t e : shared) commonEdges->add(e);
    double p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
    if (int err = TWGetFaceMidPointAndNormal(flanges[i], p, n)) return err;
    out[i]->face = flanges[i];
    out[i]->middle = TWPointFrom(p);
    // The face normal is reversed, so the two directions point to the side of the flanges away
    // from their normals. Their sum later gives the bisector.
    out[i]->inward = TWUnit(-TWVectorFrom(n));
  }
  return 0;
}

int KrMComputeGussetPatternSpacing(double bendLength, const KrMGussetParams &params, double *spacing) {
  double s = 0.0;
  int count = 0;
  switch (params.patternType) {
    case kKrMGussetPatternFit:
      if (params.patternCount == 0) return Fail(TW_E_FAIL, "KrMComputeGussetPatternSpacing");
      // Three gussets on a bend of 120 give 120 / 4 = 30, so they stand at 30, 60 and 90.
      s = bendLength / (params.patternCount + 1), count = params.patternCount;
      break;
    case kKrMGussetPatternCountSpacing:
      s = params.patternSpacing, count = params.patternCount;
      break;
    case kKrMGussetPatternFill:
      s = params.patternSpacing;
      // This count is not returned; it just lets the test below refuse a spacing too small to
      // divide by.
      count = s > tw::kLinearTolerance ? static_cast<int>(bendLength / s) + 1 : 0;
      break;
    default:
      // Without a pattern *spacing is left alone, so a caller's own offset survives.
      return 0;
  }
  // Written as a negated comparison so that a spacing that is not a number is refused too.
  if (!(s >= tw::kLinearTolerance) || count == 0) return Fail(TW_E_FAIL, "KrMComputeGussetPatternSpacing");
  *spacing = s;
  return 0;
}

int TWCreateSectionWireForBendAxisAndPoint(KrMGussetParams *params, KrMGussetSectionOutputs *out, int *errorNumber,
                                           int body) {
  // The picker writes its error number without a null test, so it gets a local one, which is
  // passed on if the caller wants it.
  int bendFace = 0, startEdge = 0, number = 0;
  const int picked = KrMGetGussetBendFaceAndStartEdge(params->inputEntities, &bendFace, &startEdge, &number, body);
  if (errorNumber) *errorNumber = number;
  if (picked < 0) return picked;
  if (!bendFace || !startEdge) return Fail(TW_E_INVALIDARG, "TWCreateSectionWireForBendAxisAndPoint");
  params->bendFace = bendFace;

  BendSurface bend;
  if (int status = AskBendSurface(bendFace, &bend))
    return Fail(status == TW_E_INVALIDARG ? status : TW_E_FAIL, "TWCreateSectionWireForBendAxisAndPoint");
  TWPoint3 p{0, 0, 0};
  TWDirection3 grow{0, 0, 0}, side{0, 0, 0};
  if (TWGetOffsetVector(bendFace, startEdge, &p, &grow, &side))
    return Fail(TW_E_FAIL, "TWCreateSectionWireForBendAxisAndPoint");
  TWDirection3 a = bend.axis;
  // Offsets and copies are measured along plus a, so the axis is turned to run against grow, the
  // direction found at the start edge.
  if (TWDot(a, grow) > 0) a = TWUnit(-a);
  // The foot of p on the axis: with the location at (0,0,0), the axis along z and p = (3,0,10),
  // the origin is (0,0,10). Turning a round does not change it.
  const TWPoint3 origin = bend.location + TWDot(a, p - bend.location) * a;
  out->origin = origin, out->axis = a;
  // Leaves before the flange search, so an origin can be had even for a bend without two flanges.
  if (out->originOnly && !out->wantPointA && !out->wantPointB) return picked;

  KrMGussetFlange f1, f2;
  TAG_LIST shared;
  if (int status = KrMGetBendAdjacentPlanarFaces(bendFace, &f1, &f2, &shared))
    return Fail(status, "TWCreateSectionWireForBendAxisAndPoint");
  out->flange1 = f1.face, out->flange2 = f2.face;
  double length = 0.0;
  for (int e : shared.to_vector()) {
    double l = 0.0;
    if (TWSMGetEdgeLength(e, &l)) return Fail(TW_E_FAIL, "TWCreateSectionWireForBendAxisAndPoint");
    // The flange edges may differ in length, for instance after a cut; the longest is taken as the
    // bend's length.
    length = std::max(length, l);
  }
  if (length <= 0.0) return Fail(TW_E_FAIL, "TWCreateSectionWireForBendAxisAndPoint");
  // With a pattern the spacing replaces the offset in params, so the first gusset stands one step
  // from the start of the bend.
  if (params->patternType != kKrMGussetPatternNone)
    if (int status = KrMComputeGussetPatternSpacing(length, *params, &params->offset)) return status;

  const TWPoint3 q = origin + params->offset * a;
  if (out->wantPointA) {
    out->pointA = q;
    return picked;
  }
  // For inward directions (1,0,0) and (0,1,0) this is (0.71,0.71,0), halfway between the flanges.
  const TWDirection3 b = TWUnit(TWAsVector(f1.inward) + TWAsVector(f2.inward));
  if (out->wantPointB) {
    // Measured from p on the start edge and not from q, so this point ignores the offset.
    out->pointB = p + (0.5 * params->size) * b;
    return picked;
  }
  TWPoint3 base{0, 0, 0};
  if (BaseOnBend(bendFace, bend.surface, q, b, &base)) return Fail(TW_E_FAIL, "TWCreateSectionWireForBendAxisAndPoint");
  // A line that misses the bend has no foot to stand the gusset on.
  if (base.x == kKrMGussetUnsetCoordinate) return Fail(TW_E_FAIL, "TWCreateSectionWireForBendAxisAndPoint");
  const TWPoint3 c = base + params->size * b;
  const TWDirection3 n = TWMathPerpendicularDirection(b);
  TWPoint3 r = c + kSectionSideStep * n;
  // Removing the part along a brings r into the plane through c square to the axis, so the section
  // line does not lean along the bend.
  r = r - TWDot(a, r - c) * a;
  params->sectionPlane = {c, a};
  const TWDirection3 d = TWUnit(c - r);
  // If the perpendicular chosen for b ran along the axis, the projection above put r back on c and
  // no direction is left.
  if (TWIsZeroDirection(d)) return Fail(TW_E_FAIL, "TWCreateSectionWireForBendAxisAndPoint");
  int wire = 0;
  if (MakeSectionWire(c, d, &wire)) return Fail(TW_E_FAIL, "TWCreateSectionWireForBendAxisAndPoint");
  // Records which way the section line runs. With b = (0,1,0) and d = (-1,0,0) the cross product
  // is (0,0,1); for a along plus z that is side 1, for minus z side 2.
  params->materialSide = TWDot(TWUnit(TWCross(b, d)), a) > 0 ? 1 : 2;

  KrMGussetPatternRequest pattern;
  pattern.width = params->width;
  pattern.offset = params->offset;
  pattern.bendLength = length;
  pattern.origin = origin;
  pattern.axis = a;
  pattern.sectionWire = wire;
  pattern.patternType = params->patternType;
  // The first gusset is not a copy, so a pattern asks for one fewer. For three fitted on 120 the
  // offset is 30, and 2 copies over the remaining 90 again get a step of 30.
  pattern.count = params->patternType != kKrMGussetPatternNone ? params->patternCount - 1 : params->patternCount;
  pattern.spacing = params->patternSpacing;
  pattern.flange1 = f1.face, pattern.flange2 = f2.face;
  KrMGussetOccurrences occurrences;
  pattern.out = &occurrences;
  pattern.includeFirst = out->includeFirst;
  const int status = KrMCreateGussetOccurrences(pattern);
  // The pattern step removes its own copies when it fails but leaves this wire to its caller, so
  // it is deleted here.
  if (status) {
    (void)QZ_ENTITY_delete(1, &wire);
    return status;
  }
  if (out->occurrences) {
    // With includeFirst set and a pattern in use, the first entry names the same wire as
    // sectionWire below. It is one entity under two names and must be deleted once.
    for (KrMGussetOccurrence &o : occurrences) out->occurrences->push_back(std::move(o));
  } else {
    KrMDeleteGussetOccurrenceEntities(&occurrences);
  }
  out->sectionWire = wire;
  return picked;
}

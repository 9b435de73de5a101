/*
 * Finds the centre line of a bend face and trims it to the bend. The boundary edges of the bend
 * are reduced to two; when there is just one, the second is derived from the bend's developed
 * length or from a parallel edge of the face. The line runs midway between parallel edges, or
 * along the bisector of edges that meet. It is then crossed with the faces that share the bend's
 * id, and the outermost crossings become its ends. A bend for which this gives no line is reported
 * through a flag, apart from the return value.
 */
#include "flatpattern/bend_centre_line.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "featurecore/curve_surface_geometry.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/edge_comparisons.h"
#include "sheetmetal/edge_face_predicates.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/other_layer_faces.h"

namespace {

// Crossings of the trimming wire with the bend's faces lie this close to them.
// Tuned value: the linear tolerance would drop crossings the line really makes.
constexpr double kCrossingTolerance = 2e-7;

// A vector no longer than the linear tolerance comes back unscaled, which avoids dividing by
// almost nothing. Callers that need unit length must not pass coincident points.
TWVector3 Unit(const TWVector3 &v) {
  const double l = TWMathLength(v);
  return l > tw::kLinearTolerance ? TWMathMakeVector(v.x / l, v.y / l, v.z / l) : v;
}
TWPoint3 Mid(const TWPoint3 &a, const TWPoint3 &b) {
  return TWMathMakePoint((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

// Returns false without touching the outputs when the edge has no end points to give.
bool EndPoints(int edge, TWPoint3 *start, TWPoint3 *end) {
  double s[3], e[3];
  if (!TW_EDGE_ask_end_points(edge, s, e)) return false;
  *start = TWPointFrom(s);
  *end = TWPointFrom(e);
  return true;
}

// The point itself when the surface has no nearest point to it.
TWPoint3 OntoSurface(int surface, const TWPoint3 &p) {
  const QZ_VECTOR_t v{{p.x, p.y, p.z}};
  QZ_range_r_t range{};
  if (surface && QZ_GEOM_range_vector(surface, &v, nullptr, &range) == QZ_ERROR_no_errors &&
      range.result == QZ_range_result_found_c) {
    const double *q = range.end[0].vector.coord;
    return TWMathMakePoint(q[0], q[1], q[2]);
  }
  return p;
}

// Where the line crosses the faces: the points the kernel reports on a face itself against the
// wire.
bool CrossingPoints(const TAG_LIST &faces, const TWPoint3 &point, const TWVector3 &direction,
                    std::vector<TWPoint3> *points) {
  const double p[3] = {point.x, point.y, point.z}, d[3] = {direction.x, direction.y, direction.z};
  int line = 0;
  QZ_INTERVAL_t interval{};
  if (TW_LINE_create(p, d, &line, &interval)) return false;
  // The scratch object deletes the line on every return from here on.
  const CTWScratchBody curve(line);  // the wire holds its own copy
  CTWScratchBody wire;
  const QZ_tag_t curves[1] = {curve.Get()};
  if (QZ_CURVE_make_wire_body(1, curves, &interval, wire.Out())) return false;
  bool ok = true;
  QZ_range_o_t options{};
  // Local ranging reports several near places for each face, not just the nearest one, and a face
  // crossed more than once needs them all.
  options.o_t_version = 2;
  options.opt_level = QZ_range_opt_minimum_c;
  options.result_kind = QZ_range_report_entities_c;
  for (int face : faces.to_vector()) {
    TWKernelArray<QZ_range_r_t> ranges;
    if (QZ_TOPOL_range_local(face, wire.Get(), &options, ranges.count_out(), ranges.out())) {
      ok = false;
      break;
    }
    for (int i = 0; i < ranges.count(); ++i) {
      const QZ_range_r_t &r = ranges[i];
      // Keeps a hit only if it lies on the face's interior and on an entity of the wire. Hits
      // reported on an edge or vertex of the face are dropped.
      if (r.distance > kCrossingTolerance || r.end[0].entity != face || !r.end[1].entity || r.end[1].entity == face)
        continue;
      // Points are added face by face, so they are in no order along the line; TrimmedLine sorts
      // that out.
      points->push_back(TWPointFrom(r.end[0].vector.coord));
    }
  }
  return ok;
}

// The line from the outermost two crossings; false when there are fewer than two.
bool TrimmedLine(const std::vector<TWPoint3> &points, TWSMLineRecord *line) {
  if (points.size() < 2) return false;
  TWPoint3 a = points.front(), b = points.back();
  // With two points, either order gives the same segment, so sorting is needed only from three on.
  if (points.size() > 2) {
    std::vector<int> order(points.size());
    if (!TWSMOrderPointsAlongLine(static_cast<int>(points.size()), points.data(), order.data())) return false;
    a = points[order.front()];
    b = points[order.back()];
  }
  const double s[3] = {a.x, a.y, a.z}, e[3] = {b.x, b.y, b.z};
  return TWGMakeLineRecord(s, e, line) == TWG_OK;
}

// Expects unit vectors, and opposite directions count as parallel. The tolerance applies to the
// cosine, not the angle: directions 0.01 radians apart differ from 1 by about 0.00005.
bool Parallel(const TWVector3 &a, const TWVector3 &b, double tolerance) {
  return std::fabs(1.0 - std::fabs(TWDot(a, b))) < tolerance;
}

TWDirection3 SnappedUnit(const TWPoint3 &from, const TWPoint3 &to) {
  const TWVector3 v = TWMathPointDifference(to, from);
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return d;
}

}  // namespace

// Picks the longest suitable straight edge and then a partner for it. It returns 0 and leaves
// chosen alone when there are fewer than two edges or a length cannot be read. A return of 1 does
// not promise two edges, so callers must look at the list.
int TWSMChooseBendBoundaryEdges(TAG_LIST *edges, TAG_LIST *chosen) {
  const std::vector<int> all = edges->to_vector();
  if (all.size() < 2) return 0;
  std::vector<int> offRefThk;
  for (int e : all) {
    int onRefThk = 0;
    if (!TWVYIsLinearEdge(e)) continue;
    // Straight edges on a reference thickness face are set aside here; they can come back only as
    // the partner in the last resort below.
    if (TWSMIsEdgeOnRefThkFace(e, &onRefThk) && onRefThk) continue;
    offRefThk.push_back(e);
  }
  int first = 0;
  double longest = 0;
  for (int e : offRefThk) {
    double length = 0;
    if (TWSMGetEdgeLength(e, &length)) return 0;
    // An edge must be longer by more than the tolerance to take over, so among practically equal
    // edges the earlier one stays and rounding does not change the choice.
    if (!first || length > longest + tw::kLinearTolerance) first = e, longest = length;
  }
  int second = 0;
  for (int e : offRefThk)
    if (e != first && !TWSMAreLinearEdgesCollinear(e, first) && TWSMAreLinearEdgesParallel(e, first)) {
      second = e;
      break;
    }
  // Without a parallel partner, any straight edge off the first one's line will do, even one set
  // aside before. The caller handles such a pair as lines that meet.
  if (!second && first)
    for (int e : all)
      if (e != first && TWVYIsLinearEdge(e) && !TWSMAreLinearEdgesCollinear(e, first)) {
        second = e;
        break;
      }
  chosen->purge();
  if (first) chosen->add(first);
  if (second) chosen->add(second);
  return 1;
}

// Supplies the far side of a bend that has only one boundary edge. A bend with an angle shifts the
// given line by the developed length; one without takes a parallel edge of the face. False means
// that the frame, the parameters, the allowance or an edge could not be read.
bool TWSMGetSecondBendLine(int edge, int bendFace, TWPoint3 start, TWPoint3 end, TWPoint3 *otherStart,
                           TWPoint3 *otherEnd) {
  double frameStart[3], across[3], normal[3];
  if (!TWSMGetLinearEdgeFrameOnFace(bendFace, edge, frameStart, across, normal)) return false;
  QZ_tag_t body = 0;
  double thickness = 0, radius = 0, nf = 0, angle = 0;
  int props = 0, kind = 0;
  if (QZ_FACE_ask_body(bendFace, &body) || TWSMGetPartThickness(body, &thickness) ||
      !TWSMGetBendParams(bendFace, &radius, &nf, &angle, &props, &kind))
    return false;
  // A zero angle on this kind of bend may just mean that the value is held by the matching face on
  // the other layer, so that face is asked before the bend is treated as flat.
  if (kind == TWSMFABBend && std::fabs(angle) < tw::kLinearTolerance) {
    int twin = 0, attribute = 0;
    double twinAngle = 0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(bendFace, &twin) >= 0 && twin &&
        TWGetSMBendAttributeTag(twin, &attribute) && TWSMFABAttrGetBendAngle(&attribute, &twinAngle) == 0)
      angle = twinAngle;
  }
  if (std::fabs(angle) > tw::kLinearTolerance) {
    // The allowance is computed from the inner radius. Unless the face is marked as inner, the
    // thickness is taken off: radius 5 with thickness 2 gives 3.
    const double r = (props & TWSMFABPropInner) ? radius : radius - thickness;
    double setback = 0, length = 0;
    if (!TWSMComputeBendAllowanceAndSetback({.radius = r, .thickness = thickness, .neutralFactor = nf, .angle = angle}, &setback, &length)) return false;
    // Both ends get the same shift within the face, so the second line is parallel to the first
    // and equally long.
    const TWVector3 shift = TWMathMakeVector(across[0] * length, across[1] * length, across[2] * length);
    *otherStart = TWMathPointPlusVector(start, shift);
    *otherEnd = TWMathPointPlusVector(end, shift);
    return true;
  }
  // A bend without angle has no developed length: its far side is the face's own parallel edge.
  const TWDirection3 along = SnappedUnit(start, end);
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_FACE_ask_edges(bendFace, edges.count_out(), edges.out())) return false;
  for (int i = 0; i < edges.count(); ++i) {
    const int e = edges[i];
    // Skips the edge itself, its continuation on the same line and the edges of holes, none of
    // which marks the far side.
    if (e == edge || !TWVYIsLinearEdge(e) || TWSMAreLinearEdgesCollinear(e, edge) ||
        TWSMIsEdgeOnInnerLoopOfFace(e, bendFace))
      continue;
    TWPoint3 s, t;
    if (!EndPoints(e, &s, &t)) return false;
    const TWDirection3 d = SnappedUnit(s, t);
    if (!Parallel(TWMathDirectionComponents(d), TWMathDirectionComponents(along), tw::kParallelTolerance)) continue;
    *otherStart = s;
    *otherEnd = t;
    return true;
  }
  *otherStart = start;
  *otherEnd = end;
  // With no parallel edge found, the given line serves as its own partner, so the centre line
  // falls on that edge.
  return true;
}

// Two results must be told apart: true with hasLine 0 means that the bend has no centre line,
// while false means that the second line could not be worked out. As hasLine starts at 1, callers
// must check the return value first.
bool TWSMGetBendFaceCenterLine(int bendFace, int body, TWSMLineRecord *line, int *hasLine) {
  *hasLine = 1;
  auto noLine = [hasLine] {
    *hasLine = 0;
    return true;
  };
  TAG_LIST faces, edges;
  if (!TWSMGetFacesWithSameSMID(bendFace, body, &faces).Success() ||
      TWSMGetSMNeighbourEdgesOfFace(bendFace, &edges) < 0)
    return noLine();
  if (edges.valid_count() >= 3) {
    TAG_LIST kept;
    for (int e : edges.to_vector()) {
      int role = 0;
      const int other = TWSMGetOtherFaceOfEdge(e, bendFace);
      // An edge towards a face opened for a closed corner does not bound the bend, so it must not
      // compete in the choice of the two edges.
      if (other && TWSMHasCloseCornerAttribute(other, &role) && role == TWSMCornerRoleOpenedFace) continue;
      kept.add(e);
    }
    TAG_LIST chosen;
    (void)TWSMChooseBendBoundaryEdges(&kept, &chosen);  // fewer than two left: the list stays as it was kept
    edges = chosen.valid_count() ? chosen : kept;
  }
  const std::vector<int> boundary = edges.to_vector();
  if (boundary.empty()) return noLine();

  TWPoint3 s1, e1, s2, e2;
  if (!EndPoints(boundary[0], &s1, &e1)) return noLine();
  if (boundary.size() == 1) {
    int props = 0;
    // These bends do not have the constant width that shifting a single edge relies on.
    if (TWSMGetSMProps(bendFace, &props) == 0 && (props & (TWSMFABPropConical | TWSMFABPropGeneral))) return noLine();
    if (!TWSMGetSecondBendLine(boundary[0], bendFace, s1, e1, &s2, &e2)) return false;
  } else if (!EndPoints(boundary[1], &s2, &e2)) {
    return noLine();
  }

  int surface = 0;
  // With surface 0, OntoSurface returns its points unchanged, so a failure here costs only the
  // projection.
  if (QZ_FACE_ask_surf(bendFace, &surface)) surface = 0;
  TWVector3 u1 = Unit(TWMathPointDifference(e1, s1)), u2 = Unit(TWMathPointDifference(e2, s2));
  TWPoint3 point;
  TWVector3 direction;
  if (Parallel(u1, u2, tw::kPointTolerance)) {
    // The ends must correspond before midpoints are taken. For edges (0, 0) to (10, 0) and (10, 4)
    // to (0, 4), both midpoints would be (5, 2) and leave no direction; after the swap they are
    // (0, 2) and (10, 2).
    if (TWDot(u1, u2) < 0) std::swap(s2, e2);
    point = OntoSurface(surface, Mid(s1, s2));
    const TWPoint3 end = OntoSurface(surface, Mid(e1, e2));
    direction = Unit(TWMathPointDifference(end, point));
  } else {
    double meet[3];
    int failed = 1;
    TWSMIntersectLines2D({s1, e1, s2, e2, meet, &failed});
    // Lines without a usable meeting point give no bisector to follow.
    if (failed) return noLine();
    point = OntoSurface(surface, TWPointFrom(meet));
    // Edges run either way along their lines; the bisector wanted lies between the lines as they
    // point away from where they meet, so both must point the same way.
    if (TWDot(u1, u2) < 0) u2 = TWMathMakeVector(-u2.x, -u2.y, -u2.z);
    // The sum of two unit vectors halves the angle between them: (1, 0) and (0, 1) give the
    // diagonal. With vectors of unequal length it would lean towards the longer one.
    direction = Unit(TWMathMakeVector((u1.x + u2.x) / 2, (u1.y + u2.y) / 2, (u1.z + u2.z) / 2));
  }

  std::vector<TWPoint3> crossings;
  // Up to here the line has only a position and a direction. Its ends come from the crossings, and
  // fewer than two of them count as no line.
  if (!CrossingPoints(faces, point, direction, &crossings) || !TrimmedLine(crossings, line)) return noLine();
  return true;
}

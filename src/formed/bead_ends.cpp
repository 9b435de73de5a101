/*
 * Decides how the two ends of each open bead path finish and builds bodies for those that need
 * one. KrMCreateBeadEnds checks each path against the sheet face and passes open wires to
 * KrMCreateBeadPathEnds, which clears ends that meet another path or the face boundary and gives
 * the rest a spun dome or a punch. Path wires are changed in place, so they must be swept only
 * afterwards. The new bodies go to the caller's lists, and their faces are bound to the feature
 * through roles derived from section or rectangle markers.
 */
#include "formed/bead_ends.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/whole_body_operations.h"
#include "flange/bulge_profiles.h"
#include "formed/bead_section.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_distances.h"
#include "sheetmetal/vertex_moves.h"

namespace {

// Flange bind data of end faces: family 5, variant 1 for formed ends and 2 for punched ones.
constexpr int kBindFamily = 5, kFormedEndVariant = 1, kPunchedEndVariant = 2;
// The compute version from which a path square to the thickness edge it ends on stays as drawn.
constexpr unsigned kSquareEndsKeptVersion = 7;

// Bind roles of formed-end faces by section marker, first end then second end (0: the marker
// cannot come from that end's half).
int FormedEndRole(int marker, int which) {
  // Three kinds of result matter to the caller: a positive role is registered, -1 skips the face,
  // and 0 is an error. For example, the second wall gives 654 at the first end but 0 at the
  // second, whose half has no such wall.
  switch (marker) {
    case kKrMBeadBottom: return which ? 657 : 655;
    case kKrMBeadWall1: return which ? 656 : 0;
    case kKrMBeadWall2: return which ? 0 : 654;
    case kKrMBeadSheetSide: return 667;
    default: return -1;  // no section face
  }
}
// Bind roles of punch faces by the side of the rectangle they were swept from.
int PunchRole(int marker, int which) {
  // The second end's roles are those of the first plus four, as in 660 and 664 for the start side.
  // Unlike in FormedEndRole, 0 here just means a face without a role.
  switch (marker) {
    case kKrMBeadPunchStart: return which ? 664 : 660;
    case kKrMBeadPunchFar: return which ? 665 : 661;
    case kKrMBeadPunchSide1: return which ? 662 : 658;
    case kKrMBeadPunchSide2: return which ? 663 : 659;
    default: return 0;
  }
}

// The distance counts only when the kernel reports that a range was found, so both are tested.
bool Touching(const QZ_range_r_t &range) {
  return range.result == QZ_range_result_found_c && range.distance < tw::kLinearTolerance;
}

// A null entity or a failed query gives 0, so the callers' comparisons with edge and vertex simply
// do not match.
QZ_class_t ClassOf(int entity) {
  QZ_class_t klass = 0;
  return entity && QZ_ENTITY_ask_class(entity, &klass) == 0 ? klass : 0;
}

// A failed query looks like a vertex without edges; callers see an empty list in both cases.
std::vector<int> EdgesAt(int vertex) {
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> senses;
  if (QZ_VERTEX_ask_oriented_edges(vertex, edges.count_out(), edges.out(), senses.out())) return {};
  return std::vector<int>(edges.begin(), edges.end());
}

// The path's two ends: the marked start first (or the wire's first free end), then the other.
int PathEnds(int path, KrMBeadEnd ends[2]) {
  KrMBeadPathStart start;
  if (int status = KrMFindBeadPathStart(path, &start)) return status;
  int open = 0, v[2] = {0, 0};
  if (TWisOpenWire(path, &open, &v[0], &v[1]) || !open) return TW_E_FAIL;
  // If the marked start is v[1] the ends are swapped, so ends[0] takes v[1] and ends[1] takes
  // v[0]; otherwise the wire's own order stands. The order matters because it selects the half
  // section and the bind roles.
  const int first = start.startVertex == v[1] ? 1 : 0;
  for (int i = 0; i < 2; ++i) {
    ends[i].vertex = v[i == 0 ? first : 1 - first];
    ends[i].which = i;
    const std::vector<int> edges = EdgesAt(ends[i].vertex);
    // A free end has exactly one edge, which later supplies the path's tangent there.
    if (edges.size() != 1) return TW_E_FAIL;
    ends[i].edge = edges.front();
  }
  return 0;
}

}  // namespace

// A failed range query counts as not near.
bool KrMIsVertexNearBody(int body, int vertex) {
  const QZ_range_o_t options = TWSMMinimumRangeOptions(QZ_range_bound_none_c, 0.0);
  QZ_range_r_t range{};
  return QZ_TOPOL_range(body, vertex, &options, &range) == 0 && Touching(range);
}

// An edge is returned as it is, whatever its kind, so the caller still has to test it. At a vertex
// a mold edge wins over a thickness edge, which makes the caller reject a path ending at such a
// corner.
int KrMFindEndThicknessEdge(int entity) {
  const QZ_class_t klass = ClassOf(entity);
  if (klass == QZ_CLASS_edge) return entity;
  if (klass != QZ_CLASS_vertex) return 0;
  const std::vector<int> edges = EdgesAt(entity);
  for (int e : edges)
    if (TWSMIsMoldEdge(e)) return e;
  for (int e : edges)
    if (TWSMIsThicknessEdge(e)) return e;
  return 0;
}

// Returns 0 when the edges are square to each other and 1 otherwise, including for curved edges
// and failed queries. Directions (1,0,0) and (0,1,0) have dot product 0 and give 0; (1,0,0) and
// (0.6,0.8,0) have 0.6 and give 1.
int KrMAreEdgesPerpendicular(int edgeA, int edgeB) {
  TWVector3 d[2];
  const int edges[2] = {edgeA, edgeB};
  for (int i = 0; i < 2; ++i) {
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    if (QZ_EDGE_ask_geometry(edges[i], QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) ||
        klass != QZ_CLASS_line)
      return 1;
    d[i] = TWUnitVector(TWPointFrom(ends[1]) - TWPointFrom(ends[0]));
  }
  return std::fabs(TWDot(d[0], d[1])) < tw::kLinearTolerance ? 0 : 1;
}

// Moves the path's end along its tangent until it is level with the farthest point of the face, so
// the sweep clears a slanted edge over its whole width. With the end at (10,0,0), tangent (1,0,0)
// and farthest point (14,5,0), the vertex goes to (14,0,0). Only the frame's tangent and path
// point are used, so a fixed z direction serves as the side.
int KrMExtendBeadPathEnd(int endEdge, int endVertex, int face) {
  const KrMBeadSheetSide along{.direction = {0, 0, 1}, .directionCode = kKrMBeadDirectionAsGiven, .normal = {0, 0, 1}};
  KrMBeadFrame frame{};
  if (KrMGetBeadPathFrame(endVertex, along, 0.0, endEdge, &frame)) return TW_E_FAIL;
  // The kernel takes two tie-break directions; any square to the path serve, as every point of a
  // tie lies equally far along it.
  const TWVector3 side = TWUnitVector(TWCross(frame.tangent, std::fabs(frame.tangent.z) < 0.9 ? TWVector3{0, 0, 1}
                                                                                              : TWVector3{1, 0, 0}));
  const QZ_VECTOR_t out = TWToKernel(frame.tangent), tie1 = TWToKernel(side),
                    tie2 = TWToKernel(TWCross(frame.tangent, side));
  QZ_VECTOR_t extreme{};
  QZ_tag_t holder = 0;
  if (QZ_FACE_find_extreme(face, &out, &tie1, &tie2, &extreme, &holder)) return TW_E_FAIL;
  double to[3];
  (void)TWProjectPointOntoLine(TWPointFrom(extreme), frame.onPath, frame.tangent, to);  // the parameter is not needed
  return TWSMMoveVertexTo(endVertex, TWPointFrom(to));
}

// Contacts inside the face are fine, but the path may meet the boundary only at thickness edges.
// The loop stops at the first range beyond tolerance, so it relies on the nearest coming first.
int KrMCheckBeadPathOnFace(int path, int face) {
  QZ_range_o_t options = TWSMMinimumRangeOptions(QZ_range_bound_none_c, 0.0);
  options.o_t_version = 2;
  TWKernelArray<QZ_range_r_t> ranges;
  if (QZ_TOPOL_range_local(face, path, &options, ranges.count_out(), ranges.out())) return TW_E_FAIL;
  for (int i = 0; i < ranges.count() && ranges[i].distance <= tw::kLinearTolerance; ++i) {
    // The face is the first argument of the range call, so end[0] is the entity on the face and
    // not the one on the path.
    const int entity = ranges[i].end[0].entity;
    const QZ_class_t klass = ClassOf(entity);
    if (klass == QZ_CLASS_edge && !TWSMIsThicknessEdge(entity)) return kKrMBeadPathOffFace;
    if (klass == QZ_CLASS_vertex) {
      int thickness = 0;
      for (int e : EdgesAt(entity)) thickness += TWSMIsThicknessEdge(e) ? 1 : 0;
      // A corner between two thickness edges counts 2 and passes; one between a thickness edge and
      // another kind counts 1 and puts the path off the face.
      if (thickness < 2) return kKrMBeadPathOffFace;
    }
  }
  return 0;
}

// Builds the dome by placing a half section across the path and spinning it half a turn. The
// path's end vertex is moved as well, so calling this twice for one end would shorten the path
// twice.
int KrMCreateFormedBeadEnd(const KrMBeadEnd &end, int half, const KrMBeadEndsArgs &a, int *body) {
  if (!body) return TW_E_INVALIDARG;
  *body = 0;
  KrMBeadFrame frame{};
  // Half the footprint width is passed as the distance, 5 for a width of 10, which leaves room for
  // the dome; punches and extensions pass 0.
  if (int status = KrMGetBeadPathFrame(end.vertex, a.side, a.footprintWidth / 2, end.edge, &frame)) return status;
  TWDirection3 axis{};
  const TWVector3 across = TWCross(frame.tangent, frame.xAxis);
  TWSMGetSnappedUnitVector(&axis, &across);
  TWPoint3 pivot = frame.origin;
  // An axis pointing against the sheet normal has its pivot shifted by one thickness: with
  // thickness 2 and normal (0,0,1), an axis of (0,0,-1) moves the pivot by 2 along z.
  if (TWDot(axis, a.side.normal) < 0) pivot += a.side.thickness * a.side.normal;
  // The swept bead stops where the dome begins.
  if (TWSMMoveVertexTo(end.vertex, frame.onPath)) return TW_E_FAIL;

  CTWScratchBody spun;
  if (KrMTransformSectionToFrame(frame.origin, frame.xAxis, frame.tangent, half, spun.Out())) return TW_E_FAIL;
  TW_BODY_save_to_file(spun.Get(), "halfwire");
  // The markers are read before the spin, while the body is still the bare profile; afterwards
  // each new face is matched through the base edge it grew from.
  const std::vector<std::pair<int, int>> markers = KrMEdgeMarkers(spun.Get());
  // The second end uses the other half of the section, so it has to turn the opposite way.
  const TWVector3 spinAxis = end.which ? -TWAsVector(axis) : TWAsVector(axis);
  const QZ_AXIS1_sf_t line{TWToKernel(pivot), TWToKernel(spinAxis)};
  int n = 0, check = 0;
  TWKernelArray<QZ_tag_t> laterals, bases;
  if (QZ_BODY_spin(spun.Get(), &line, tw::kPi, QZ_LOGICAL_true, &n, laterals.out(), bases.out(), &check) ||
      check == QZ_local_check_failed_c)
    return TW_E_FAIL;
  TW_BODY_save_to_file(spun.Get(), "formend");
  for (int i = 0; i < n; ++i) {
    const int marker = KrMMarkerOfEdge(markers, bases[i]);
    const int role = FormedEndRole(marker, end.which);
    if (role < 0) continue;
    if (role == 0) return TW_E_FAIL;  // a wall of the other half
    if (KrMSMPutAttribute(laterals[i], marker) < 0 ||
        KrMRegisterFlangeBindData(laterals[i], a.featureId, a.part, kBindFamily, kFormedEndVariant, role,
                                  a.featureTag, 0, 0))
      return TW_E_FAIL;
  }
  (void)QZ_TOPOL_delete_redundant(spun.Get());  // redundant edges only cost a face more
  *body = spun.Release();
  return 0;
}

// Sweeps a rectangle, starting at the path's end and as wide as the footprint, through the sheet
// thickness. Unlike the formed end, it leaves the path's vertex where it is.
int KrMCreatePunchedBeadEnd(const KrMBeadEnd &end, double punchLength, const KrMBeadEndsArgs &a, int *body) {
  if (!body) return TW_E_INVALIDARG;
  *body = 0;
  KrMBeadFrame frame{};
  if (KrMGetBeadPathFrame(end.vertex, a.side, 0.0, end.edge, &frame)) return TW_E_FAIL;
  TWDirection3 s{};
  const TWVector3 across = TWCross(frame.tangent, a.side.direction);
  TWSMGetSnappedUnitVector(&s, &across);
  const double w = a.footprintWidth;
  TWPoint3 c[5];
  // With origin (0,0,0), tangent (1,0,0), s (0,1,0), width 4 and length 3, the corners are
  // (0,-2,0), (0,2,0), (3,2,0) and (3,-2,0). The fifth repeats the first to close the outline, and
  // zero bulges keep the sides straight.
  c[0] = frame.origin - (w / 2) * s;
  c[1] = c[0] + w * s;
  c[2] = c[1] + punchLength * frame.tangent;
  c[3] = c[2] - w * s;
  c[4] = c[0];
  const double bulges[5] = {0, 0, 0, 0, 0};
  CTWScratchBody punch;
  if (TWImprintBulgePolylineOnBody(a.side.direction, 5, c, bulges, nullptr, punch.Out(), nullptr, 0))
    return TW_E_FAIL;
  // The order must match the corners: side i runs from c[i] to c[i + 1], so the far side is c[2]
  // to c[3]. The marks have to be set before the sweep, which turns these edges into the faces
  // that receive roles.
  const int sides[4] = {kKrMBeadPunchStart, kKrMBeadPunchSide1, kKrMBeadPunchFar, kKrMBeadPunchSide2};
  for (int i = 0; i < 4; ++i) {
    int edge = 0;
    if (TWFindEdgeByEndPoints(punch.Get(), &c[i], &c[i + 1], &edge) || !edge) return TW_E_FAIL;
    if (int status = KrMSMPutAttribute(edge, sides[i]); status < 0) return status;
  }
  TWDirection3 forming{};
  const TWVector3 f = TWCross(frame.tangent, frame.xAxis);
  TWSMGetSnappedUnitVector(&forming, &f);
  const std::vector<std::pair<int, int>> markers = KrMEdgeMarkers(punch.Get());
  // The sweep runs against the forming axis by exactly one thickness.
  const QZ_VECTOR_t path = TWToKernel(-a.side.thickness * forming);
  int n = 0, check = 0;
  TWKernelArray<QZ_tag_t> laterals, bases;
  if (QZ_BODY_sweep(punch.Get(), &path, QZ_LOGICAL_true, &n, laterals.out(), bases.out(), &check) ||
      check == QZ_local_check_failed_c)
    return TW_E_FAIL;
  for (int i = 0; i < n; ++i) {
    const int role = PunchRole(KrMMarkerOfEdge(markers, bases[i]), end.which);
    if (!role) continue;
    if (int status = KrMRegisterFlangeBindData(laterals[i], a.featureId, a.part, kBindFamily, kPunchedEndVariant, role,
                                               a.featureTag, 0, 0);
        status < 0)
      return status;
  }
  TW_BODY_save_to_file(punch.Get(), "punchbod");
  *body = punch.Release();
  return 0;
}

int KrMCreateBeadPathEnds(int path, const KrMBeadEndsArgs &a) {
  KrMBeadEnd ends[2];
  if (int status = PathEnds(path, ends)) return status;
  // The short end ignores the given punch length but keeps a small positive one, since a zero
  // length would collapse the rectangle.
  const double punchLength =
      a.endType == kKrMBeadShortPunchedEnd ? tw::kMinLengthFactor * tw::kLinearTolerance : a.punchLength;
  bool needs[2] = {true, true};
  for (int i = 0; i < 2; ++i) {
    // An end that meets another path of the bead continues into it, so neither path gets an end
    // body there.
    for (int p = 0; p < a.pathCount && needs[i]; ++p)
      if (a.paths[p] != path && KrMIsVertexNearBody(a.paths[p], ends[i].vertex)) needs[i] = false;
    if (!needs[i]) continue;
    const QZ_range_o_t options = TWSMMinimumRangeOptions(QZ_range_bound_none_c, 0.0);
    QZ_range_r_t range{};
    if (QZ_TOPOL_range(a.face, ends[i].vertex, &options, &range)) return TW_E_FAIL;
    // An end that does not touch the face keeps its need for a body, just like one inside the
    // face.
    if (!Touching(range)) continue;
    const int on = range.end[0].entity;
    const QZ_class_t klass = ClassOf(on);
    if (klass != QZ_CLASS_vertex && klass != QZ_CLASS_edge) continue;  // inside the face: an end body
    const int boundary = KrMFindEndThicknessEdge(on);
    if (boundary && TWSMIsMoldEdge(boundary)) return kKrMBeadPathOffFace;
    // A path leaving through a thickness edge is extended unless it is straight and square to a
    // straight edge. That exception starts at version 7; version 6 extends square ends too.
    if (boundary && TWSMIsThicknessEdge(boundary) &&
        !(a.computeVersion >= kSquareEndsKeptVersion && KrMAreEdgesPerpendicular(ends[i].edge, boundary) == 0))
      if (KrMExtendBeadPathEnd(ends[i].edge, ends[i].vertex, a.face)) return TW_E_FAIL;
    needs[i] = false;
  }
  // Bodies are made only after both ends have been judged, so a path rejected at its second end
  // leaves no body for its first, and no dome has moved a vertex while the ends are being tested.
  for (int i = 0; i < 2; ++i) {
    if (!needs[i]) continue;
    int body = 0;
    if (a.endType == kKrMBeadFormedEnd) {
      if (int status = KrMCreateFormedBeadEnd(ends[i], i ? a.half2 : a.half1, a, &body)) return status;
      a.formed->add(body);
    } else {
      if (int status = KrMCreatePunchedBeadEnd(ends[i], punchLength, a, &body)) return status;
      a.punches->add(body);
    }
  }
  return 0;
}

// Both output lists are required. Closed wires get only the face check. On failure, bodies made
// for earlier paths stay in the lists, and the caller has to dispose of them.
int KrMCreateBeadEnds(const KrMBeadEndsArgs &a) {
  if (!a.paths || a.pathCount < 1 || !a.punches || !a.formed) return TW_E_INVALIDARG;
  for (int p = 0; p < a.pathCount; ++p) {
    TAG_LIST edges;
    if (!query_topology(a.paths[p], QZ_CLASS_edge, &edges)) return TW_E_FAIL;
    if (edges.valid_count() == 0) continue;  // a point bead has no ends
    if (int status = KrMCheckBeadPathOnFace(a.paths[p], a.face)) return status;
    int open = 0;
    if (TWisOpenWire(a.paths[p], &open, nullptr, nullptr)) return TW_E_FAIL;
    if (open)
      if (int status = KrMCreateBeadPathEnds(a.paths[p], a)) return status;
  }
  return 0;
}

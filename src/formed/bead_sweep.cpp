/*
 * Turns a bead's cross section into a body, either swept along the path or, for a path of a single
 * vertex, made by spinning half of the section about the forming direction. KrMCheckBeadPathArcs
 * tells the two cases apart. KrMPlaceBeadSection finds the start vertex, builds the frame there
 * and moves a copy of the section onto it; that same frame then goes to KrMSweepBeadSection, which
 * takes its section plane from it. Integer markers on the section's edges carry the roles: both
 * routes trace a new face back to its source edge and give the face that edge's marker.
 */
#include "formed/bead_sweep.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "contourflange/profile_checks.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/whole_body_operations.h"
#include "formed/bead_section.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/position_queries.h"
#include "loft/track_record.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/marker_attributes.h"
#include "surfacing/sweep_along_wire.h"
#include "taglist/tag_list.h"

namespace {

// Flange bind data of a point bead's faces: family 5, variant 3, the role by section edge.
constexpr int kBindFamily = 5, kPointBeadVariant = 3;
constexpr int kWall1Role = 651, kWall2Role = 652, kBottomRole = 653, kSheetSideRole = 667;

TWVector3 Snapped(const TWVector3 &v) {
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return TWAsVector(d);
}

TWVector3 FormingDirection(const KrMBeadSheetSide &side) {
  return side.directionCode == kKrMBeadDirectionAsGiven ? side.direction : -side.direction;
}

// The origin of a frame on the path: one thickness below the path face when the bead is formed
// away from that face's normal.
TWPoint3 SheetOrigin(TWPoint3 p, TWVector3 forming, TWVector3 normal, double thickness) {
  // Any direction other than the normal itself shifts the point, not only the exact opposite. With
  // normal +Z, forming -Z and thickness 2, the dot product is -1, the difference is 2, and a point
  // at z = 0 moves to z = -2.
  return std::fabs(1.0 - TWDot(forming, normal)) > tw::kParallelTolerance ? p - thickness * normal : p;
}

// Takes the first edge at the vertex that is not the excluded one; passing 0 as the other edge
// excludes nothing. A vertex with no further edge is a failure, so a caller that gets 0 back has a
// usable edge.
int FirstEdgeAt(int vertex, int other, int *edge) {
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> senses;
  if (QZ_VERTEX_ask_oriented_edges(vertex, edges.count_out(), edges.out(), senses.out())) return TW_E_FAIL;
  *edge = 0;
  for (QZ_tag_t e : edges)
    if (e != other) {
      *edge = e;
      break;
    }
  return *edge ? 0 : TW_E_FAIL;
}

// The sheet-side edges share one marker, so faces from any of them get the single role 667. A
// result of 0 means the edge has no role, and KrMCreatePointBead leaves such a face unmarked.
int RoleOf(int marker) {
  switch (marker) {
    case kKrMBeadBottom: return kBottomRole;
    case kKrMBeadWall1: return kWall1Role;
    case kKrMBeadWall2: return kWall2Role;
    case kKrMBeadSheetSide: return kSheetSideRole;
    default: return 0;
  }
}

}  // namespace

std::vector<std::pair<int, int>> KrMEdgeMarkers(int body) {
  std::vector<std::pair<int, int>> out;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(body, edges.count_out(), edges.out())) return out;
  for (QZ_tag_t e : edges) {
    int value = 0;
    if (KrMSMGetAttribute(e, &value)) out.emplace_back(e, value);
  }
  return out;
}

int KrMMarkerOfEdge(const std::vector<std::pair<int, int>> &markers, int edge) {
  for (const auto &[e, value] : markers)
    if (e == edge) return value;
  return 0;
}

int KrMFindBeadPathStart(int path, KrMBeadPathStart *start) {
  if (!start) return TW_E_INVALIDARG;
  *start = {};
  int open = 0, ends[2] = {0, 0};
  if (TWisOpenWire(path, &open, &ends[0], &ends[1])) return TW_E_FAIL;
  TAG_LIST vertices, edges;
  if (KrMSMFindVerticesWithAttributeValue(path, kTWSMBeadPathStartVertexMarker, &vertices) < 0 ||
      KrMSMFindEdgesWithAttributeValue(path, kTWSMBeadPathStartEdgeMarker, &edges) < 0)
    return TW_E_FAIL;
  if (vertices.valid_count() > 1 || edges.valid_count() > 1) return TW_E_FAIL;
  // Having neither mark gets its own code, so a caller can tell an unmarked path from a doubled
  // mark or a failed query.
  if (vertices.valid_count() == 0 && edges.valid_count() == 0) return TW_E_INVALIDARG;
  if (vertices.valid_count()) start->startVertex = vertices.to_vector().front();
  if (edges.valid_count()) start->startEdge = edges.to_vector().front();
  if (open) {
    // For an open path with ends 11 and 12, a mark on 11 puts the frame at 12, and a mark on 12
    // keeps it there. With only an edge marked, the frame goes to 11. The second test keeps the
    // marked vertex when both ends are the same.
    start->frameVertex = start->startVertex == ends[0] && start->startVertex != ends[1] ? ends[1]
                         : start->startVertex                                          ? start->startVertex
                                                                                       : ends[0];
    return FirstEdgeAt(start->frameVertex, 0, &start->nextEdge);
  }
  // A closed path has no ends to fall back on, so an edge mark alone is not enough here. The
  // marked edge is then left out of the search, which makes nextEdge the other edge at the start
  // vertex.
  if (!start->startVertex) return TW_E_FAIL;
  start->frameVertex = start->startVertex;
  return FirstEdgeAt(start->frameVertex, start->startEdge, &start->nextEdge);
}

int KrMGetBeadPathFrame(int vertex, const KrMBeadSheetSide &side, double offset, int edge, KrMBeadFrame *frame) {
  if (!frame) return TW_E_INVALIDARG;
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_tag_t vertices[2] = {0, 0};
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) ||
      QZ_EDGE_ask_vertices(edge, vertices))
    return TW_E_FAIL;
  if (!vertex || (vertex != vertices[0] && vertex != vertices[1])) return TW_E_FAIL;
  const bool first = vertex == vertices[0];
  // The edge's first vertex sits at the low parameter only when edge and curve run the same way.
  // With the sense reversed it sits at the high one, and the set-back must then reduce the
  // parameter.
  const bool atLow = first == (sense == QZ_LOGICAL_true);
  double t = atLow ? interval.value[0] : interval.value[1];
  // An offset within tolerance stays at the vertex and accepts any curve type; only a real
  // set-back needs a line or a circle.
  if (offset > tw::kLinearTolerance) {
    double step = offset;
    if (klass == QZ_CLASS_circle) {
      QZ_CIRCLE_sf_t circle{};
      if (QZ_CIRCLE_ask(curve, &circle) || !(circle.radius > tw::kLinearTolerance)) return TW_E_FAIL;
      // A circle's parameter is an angle, so the set-back length is divided by the radius: 5 along
      // a radius of 20 is a step of 0.25 radians. On a line the length is used directly as the
      // parameter step.
      step = offset / circle.radius;
    } else if (klass != QZ_CLASS_line) {
      return TW_E_FAIL;
    }
    t += atLow ? step : -step;
    // On a line from 0 to 10, a set-back of 3 from the high end gives 7, while 12 gives -2 and is
    // refused. The tolerance lets a set-back use up the whole edge.
    if (t < interval.value[0] - tw::kParameterTolerance || t > interval.value[1] + tw::kParameterTolerance)
      return kKrMBeadSetbackTooLong;
  }
  QZ_VECTOR_t p[1], tangent{};
  if (QZ_CURVE_eval_with_tangent(curve, t, 0, p, &tangent)) return TW_E_FAIL;
  TWVector3 T = TWUnitVector(TWVectorFrom(tangent));
  // First turns the curve's tangent into the edge's own direction, from its first vertex to its
  // second. That already points outwards at the second vertex, so only the first vertex needs the
  // further flip.
  if (!sense) T = -T;
  if (first) T = -T;  // out of the edge at its first vertex
  const TWVector3 forming = FormingDirection(side);
  frame->onPath = TWPointFrom(p[0]);
  frame->origin = SheetOrigin(frame->onPath, forming, side.normal, side.thickness);
  frame->tangent = T;
  frame->xAxis = Snapped(TWCross(forming, T));
  return 0;
}

int KrMTransformSectionToFrame(TWPoint3 origin, TWVector3 xAxis, TWVector3 tangent, int section, int *placed) {
  if (!placed) return TW_E_INVALIDARG;
  *placed = 0;
  // The move is made on a copy, so the caller's section stays in its local frame and can be placed
  // again. The copy is handed over only after the transform succeeds; until then *placed stays 0.
  CTWScratchBody copy, toGlobal, fromGlobal;
  if (int err = QZ_ENTITY_copy(section, copy.Out())) return err;
  if (!TWSMCreateTransformToGlobalFrame(origin, tangent, xAxis, toGlobal.Out(), fromGlobal.Out()))
    return kKrMBeadNoFrameTransform;
  if (int err = QZ_BODY_transform(copy.Get(), fromGlobal.Get(), tw::kLinearTolerance)) return err;
  *placed = copy.Release();
  return 0;
}

int KrMPlaceBeadSection(int path, int section, const KrMBeadSheetSide &side, int *placed, KrMBeadFrame *frame) {
  if (!placed || !frame) return TW_E_INVALIDARG;
  *placed = 0;
  KrMBeadPathStart start;
  if (int status = KrMFindBeadPathStart(path, &start)) return status;
  // The offset of 0 puts the section right at the vertex. The frame is an output as well, because
  // KrMSweepBeadSection needs its origin and tangent.
  if (int status = KrMGetBeadPathFrame(start.frameVertex, side, 0.0, start.nextEdge, frame)) return status;
  return KrMTransformSectionToFrame(frame->origin, frame->xAxis, frame->tangent, section, placed);
}

int KrMCheckBeadPathArcs(TWVector3 direction, double footprintWidth, int path, bool *pointPath) {
  if (!pointPath) return TW_E_INVALIDARG;
  TAG_LIST edges;
  if (!query_topology(path, QZ_CLASS_edge, &edges)) return TW_E_FAIL;
  *pointPath = edges.valid_count() == 0;
  // A path without edges has no arcs to test, so it succeeds here and the caller goes by the flag.
  if (*pointPath) return 0;
  // Both sides are tested because the bead spreads to either side of its path; a footprint of 12
  // asks for 6 on each.
  for (int side : {1, 2})
    if (int status = TWSMCheckProfileArcRadius(edges, direction, side, footprintWidth / 2)) return status;
  return 0;
}

int KrMMarkSweptBeadFaces(int placedSection, const KrMLoftSweepTrackRecord *record) {
  if (!record) return TW_E_INVALIDARG;
  int roles[3] = {0, 0, 0};
  const int markers[3] = {kKrMBeadBottom, kKrMBeadWall1, kKrMBeadWall2};
  for (int i = 0; i < 3; ++i) {
    TAG_LIST edges;
    if (KrMSMFindEdgesWithAttributeValue(placedSection, markers[i], &edges) < 0) return TW_E_FAIL;
    // A section without some role, such as a circular one without walls, leaves 0 here, and the
    // matching below skips it. The sheet side, in contrast, must be present.
    if (edges.valid_count()) roles[i] = edges.to_vector().front();
  }
  TAG_LIST top;
  if (KrMSMFindEdgesWithAttributeValue(placedSection, kKrMBeadSheetSide, &top) < 0 || top.valid_count() == 0)
    return TW_E_FAIL;
  const auto mark = [](int entity, int marker) {
    // The old marker is removed first because a merged face can be marked in both passes, and the
    // later marker has to replace the earlier one.
    if (KrMSMRemoveAttribute(entity) < 0) return TW_E_FAIL;
    return KrMSMPutAttribute(entity, marker);
  };
  // A face merged from a wall and the sheet side in its plane is the wall, whatever the order of
  // its entries: it is not opened. The sheet side is marked first, the roles over it.
  for (bool roleMarks : {false, true})
    for (int i = 0; i < record->count; ++i)
      for (int j = 0; j < record->originCounts[i]; ++j) {
        const int source = record->origins[i][j];
        int marker = 0;
        for (int k = 0; k < 3; ++k)
          if (roles[k] && source == roles[k]) marker = markers[k];
        if (!roleMarks && !marker && top.find(source) >= 0) marker = kKrMBeadSheetSide;
        // Lets only sheet-side markers through in the first pass and only the roles in the second.
        // A face that came from wall 1 and the sheet side gets 10666 first, then 10664 over it.
        if (marker && (marker == kKrMBeadSheetSide) != roleMarks)
          if (int status = mark(record->newFaces[i], marker)) return status;
      }
  for (int face : record->startCaps.to_vector())
    if (int status = mark(face, kKrMBeadStartCap)) return status;
  for (int face : record->endCaps.to_vector())
    if (int status = mark(face, kKrMBeadEndCap)) return status;
  return 0;
}

int KrMSweepBeadSection(int featureTag, int featureId, int part, const KrMBeadFrame &frame, int path,
                        int placedSection, int sweepContext, int *swept) {
  if (!swept) return TW_E_INVALIDARG;
  *swept = 0;
  const KrMSectionPlane plane{frame.origin, frame.tangent};
  int section = placedSection;
  int body = 0;
  KrMLoftSweepTrackRecord *record = nullptr;
  const int status = KrMSweepAlongWire(featureTag, featureId, part, &section, &plane, path, 0, 0, sweepContext, 1,
                                       QZ_sweep_alignment_normal_c, &body, &record, 0, kKrMBeadFeature, 0, 0, 1,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (status) return status;
  // The marked edges are looked up on the section after the sweep, so the section and its markers
  // must still exist then. The tag read is the one the sweep left in the local variable, not the
  // argument.
  const int marked = KrMMarkSweptBeadFaces(section, record);
  (void)KrMFreeLoftSweepTrackRecord(&record);  // freeing only releases memory
  if (marked) {
    TWDeleteScratch(body);
    return kKrMBeadSweepNotMarked;
  }
  *swept = body;
  return 0;
}

int KrMCreatePointBead(const KrMPointBeadArgs &a, int *body, int path) {
  if (!body) return TW_E_INVALIDARG;
  *body = 0;
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_BODY_ask_vertices(path, vertices.count_out(), vertices.out()) || vertices.count() != 1) return TW_E_FAIL;
  int segment = 0;
  // The vertex's segment id goes into the bind data of every marked face, tying the bead to its
  // point.
  if (KrMMNKRGetSegmentId(vertices[0], &segment) < 0) return TW_E_FAIL;

  // The frame: the spin axis along D, X square to it along the first principal direction that
  // is not D.
  const TWVector3 d = TWUnitVector(a.direction);
  // For D along Z the first cross product already works and gives X = (0,1,0). For D along X it is
  // zero, so the second direction is used and gives (0,0,1). Which perpendicular is chosen does
  // not change the shape, since the spin is a full turn.
  TWVector3 x{};
  for (const TWVector3 &p : {TWVector3{1, 0, 0}, TWVector3{0, 1, 0}, TWVector3{0, 0, 1}})
    if (TWLength(TWCross(d, p)) > tw::kParallelTolerance) {
      x = Snapped(TWCross(d, p));
      break;
    }
  double at[3], n[3];
  // The two calls report differently: the vertex query fails with a nonzero result, the normal
  // query with a false one.
  if (TWGetVertexPoint(vertices[0], at) || !TWGetFaceNormalAtPoint(a.face, nullptr, n)) return TW_E_FAIL;
  // The direction is used as passed, with no direction code applied, so the caller must already
  // have reversed it where needed.
  const TWPoint3 origin = SheetOrigin(TWPointFrom(at), d, TWVectorFrom(n), a.thickness);

  CTWScratchBody spun;
  // The section's Y goes to D: its plane normal is X x D.
  if (KrMTransformSectionToFrame(origin, x, TWCross(x, d), a.half, spun.Out())) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> sectionFaces;
  if (QZ_BODY_ask_faces(spun.Get(), sectionFaces.count_out(), sectionFaces.out())) return TW_E_FAIL;
  for (QZ_tag_t f : sectionFaces)
    if (KrMNameNewFace(f, 1) < 0) return TW_E_FAIL;
  const std::vector<std::pair<int, int>> markers = KrMEdgeMarkers(spun.Get());
  // The axis runs through the frame's origin along D, which is the section's line x = 0. The half
  // section lies on one side of that line; a whole one would cross the axis and sweep through
  // itself.
  const QZ_AXIS1_sf_t axis{TWToKernel(origin), TWToKernel(d)};
  int n_laterals = 0, check = 0;
  TWKernelArray<QZ_tag_t> laterals, bases;
  // The spin can return without an error and still report a failed local check, so both results
  // are tested.
  if (QZ_BODY_spin(spun.Get(), &axis, 2 * tw::kPi, QZ_LOGICAL_true, &n_laterals, laterals.out(), bases.out(),
                   &check) ||
      check == QZ_local_check_failed_c)
    return TW_E_FAIL;
  for (int i = 0; i < n_laterals; ++i) {
    // The arrays run in step: bases[i] is the section edge from which laterals[i] was spun. An
    // edge marked 10664 gives its face the marker 10664 and the role 651.
    const int marker = KrMMarkerOfEdge(markers, bases[i]);
    if (!RoleOf(marker)) continue;
    if (KrMSMPutAttribute(laterals[i], marker) < 0) return TW_E_FAIL;
    if (int status = KrMRegisterFlangeBindData(laterals[i], a.featureId, a.part, kBindFamily, kPointBeadVariant,
                                               RoleOf(marker), a.featureTag, 0, segment))
      return status;
  }
  (void)QZ_TOPOL_delete_redundant(spun.Get());  // redundant edges only cost a face more
  TW_BODY_save_to_file(spun.Get(), "pointbead");
  *body = spun.Release();
  return 0;
}

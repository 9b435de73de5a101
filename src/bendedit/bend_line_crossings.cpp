/*
 * Finds where two bend lines cross the faces of one sheet-metal layer, then subtracts end caps and
 * bend reliefs from the body at those crossings. CollectBendLineCrossings fills a heap record,
 * CutBendLineEndCaps and CreateBendReliefs read it, and FreeBendLineCrossings releases it, also
 * after a failed collection. Caps are paired from crossings flagged inner, while reliefs start
 * from crossings that resolved to no edge. A relief is built as a scratch solid whose faces get
 * their names through temporary edge markers. Tools belong to this code until the boolean
 * succeeds.
 */
#include "bendedit/bend_line_crossings.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "flange/bulge_profiles.h"
#include "flange/end_caps.h"
#include "flange/tool_vectors.h"
#include "sheetmetal/planar_sheets.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/section_solid.h"

namespace {

// A rip is as narrow as the module builds anything.
constexpr double kRipWidth = tw::kMinLengthFactor * tw::kLinearTolerance;
// A crossing on the bend line itself gives no direction to the line: its cap takes the direction
// to the other bend line and starts this far along it, off the line it lies on.
constexpr double kCapOffLine = 2e-6;
// The tool builder tests for 52 and 53 alone; 51 is written when an extended rounded relief has to
// become rectangular.
constexpr int kRoundedRelief = 52, kRipRelief = 53, kRectangularRelief = 51;
// Indexed by outline side, not in numeric order: NameSidesFromCap turns slots 0, 1, 2, 3 into
// kinds 301, 303, 302, 304, so 10306 on Q1-Q2 becomes 303. Reordering the array changes the names
// the side faces get.
constexpr int kReliefSideMarkers[4] = {10304, 10306, 10305, 10307};  // Q0-Q1, Q1-Q2, Q2-Q3, Q3-Q0
constexpr int kStartCapKind = 305, kEndCapKind = 306;

using flangetools::Snap;

// Reads just the body's first edge, so for a wire of several edges the points are the ends of that
// edge, not of the wire.
bool ProfileEnds(int profile, TWPoint3 *start, TWPoint3 *end, int *edge) {
  QZ_tag_t e = 0;
  double a[3], b[3];
  if (QZ_BODY_ask_first_edge(profile, &e) != QZ_ERROR_no_errors || !e || !TW_EDGE_ask_end_points(e, a, b))
    return false;
  *start = TWPointFrom(a);
  *end = TWPointFrom(b);
  if (edge) *edge = e;
  return true;
}

bool IsSheetMetalFace(int face) {
  int attribute = 0;
  return TWSMHasSMFaceAttribute(face, &attribute) || TWSMHasSMBendAttribute(face, &attribute) ||
         TWSMHasSMDeformBendAttribute(face, &attribute);
}

// The crossings of the curve with the face, classified; fewer than two leave *out empty.
int Intersect(int face, int curve, const TWSMBendLineInterval &interval, std::vector<TWSMBendLineCrossing> *out) {
  out->clear();
  // Confines the intersection to the bend line's own stretch; crossings elsewhere on the curve are
  // left out.
  QZ_INTERVAL_t range{{interval.low, interval.high}};
  QZ_intersect_o_t options{};
  options.o_t_version = 1;
  int n = 0;
  TWKernelArray<QZ_VECTOR_t> points;
  TWKernelArray<QZ_UV_t> uvs;
  TWKernelArray<double> params;
  TWKernelArray<int> types;
  if (QZ_FACE_intersect_curve(face, curve, &range, &options, &n, points.out(), uvs.out(), params.out(), types.out()) !=
      QZ_ERROR_no_errors)
    return TW_E_FAIL;
  // A single hit does not bound a run across the face, so it counts as success with an empty list,
  // which the collector reads as "not crossed".
  if (n < 2) return 0;
  QZ_FACE_contains_vectors_o_t containment{};
  containment.o_t_version = 2;
  TWKernelArray<QZ_tag_t> topols;
  // The crossings are sorted by the topology they lie on, so the same points go through a
  // containment query; index i means the same crossing in all the arrays.
  if (QZ_FACE_contains_vectors(face, &containment, n, points.get(), topols.out()) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  out->resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    TWSMBendLineCrossing &c = (*out)[static_cast<std::size_t>(i)];
    ClassifyCrossingTopology(topols[i], &c.edge, &c.inner);
    for (int k = 0; k < 3; ++k) c.point[k] = points[i].coord[k];
    c.parameter = params[i];
    c.topologyClass = types[i];
    // An edge that is not a mold edge still counts as inner when the line passes over it from one
    // face to another of the same layer. That needs exactly two faces, both sheet metal; the
    // layers are compared only after the attribute checks pass.
    if (!c.inner && c.edge) {
      TAG_LIST faces;
      if (!query_topology(c.edge, TWFaceClass, &faces)) return TW_E_FAIL;
      const std::vector<int> two = faces.to_vector();
      int la = 0, lb = 0;
      if (two.size() == 2 && IsSheetMetalFace(two[0]) && IsSheetMetalFace(two[1]) &&
          TWSMGetSMLayer(two[0], &la) == 0 && TWSMGetSMLayer(two[1], &lb) == 0 && la == lb)
        c.inner = 1;
    }
  }
  return 0;
}

// Allocated with calloc because FreeBendLineCrossings releases it with std::free. The callers pass
// at least two crossings, so null means that memory ran out.
TWSMBendLineCrossing *Copy(const std::vector<TWSMBendLineCrossing> &from) {
  auto *to = static_cast<TWSMBendLineCrossing *>(std::calloc(from.size(), sizeof(TWSMBendLineCrossing)));
  if (to)
    for (std::size_t i = 0; i < from.size(); ++i) to[i] = from[i];
  return to;
}

// Keeps the ownership rule for tools: the list is emptied once the boolean succeeds, so after a
// failure a caller can delete whatever is still in it. No tools is a success that leaves the body
// alone.
int Subtract(int body, std::vector<int> *tools, int featureType, unsigned version, bool merge) {
  if (tools->empty()) return 0;
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = QZ_boolean_subtract_c;
  options.merge_imprinted = merge ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &version, 0);
  int n = 0;
  int *bodies = nullptr;
  const int status =
      TW_QZ_BODY_boolean_by_version(body, static_cast<int>(tools->size()), tools->data(), &options, booleanVersion, &n,
                                    &bodies);
  TWKernelArray<int> held(bodies);
  if (status == 0) tools->clear();  // the boolean took them
  // Exactly one body must remain. A cut that severs the sheet gives n = 2 and fails, although the
  // tools are already consumed by then.
  return status == 0 && n == 1 ? 0 : TW_E_FAIL;
}

}  // namespace

// A null topology, or one that is neither edge nor vertex, leaves both results 0. A point in the
// interior of a face ends up this way, and CreateBendReliefs looks for that zero edge.
void ClassifyCrossingTopology(int topology, int *edge, int *inner) {
  *edge = 0;
  *inner = 0;
  QZ_class_t kind = 0;
  if (!topology || QZ_ENTITY_ask_class(topology, &kind) != QZ_ERROR_no_errors) return;
  if (kind == QZ_CLASS_edge) {
    *edge = topology;
    *inner = TWSMIsMoldEdge(topology) ? 1 : 0;
    return;
  }
  if (kind != QZ_CLASS_vertex) return;
  TAG_LIST edges;
  if (!query_topology(topology, TWEdgeClass, &edges)) return;
  // Unlike a direct edge hit, a vertex accepts only thickness and mold edges, so the edge can stay
  // 0 here. The loop does not stop at a match: a later matching edge replaces an earlier one.
  for (int e : edges.to_vector()) {
    if (TWSMIsThicknessEdge(e)) {
      *edge = e;
    } else if (TWSMIsMoldEdge(e)) {
      *edge = e;
      *inner = 1;
    }
  }
}

// The record itself stays with the caller. The list of the second line may be null, which
// std::free accepts, and the reset at the end makes a second call harmless.
void FreeBendLineCrossings(TWSMBendLineCrossings *record) {
  if (!record) return;
  for (int i = 0; i < record->count; ++i) {
    std::free(record->entries[i].one);
    std::free(record->entries[i].two);
  }
  std::free(record->entries);
  record->entries = nullptr;
  record->count = 0;
}

// The record's old pointer is overwritten, so a record that still holds entries must be freed
// before it is reused. On an error the entries gathered so far stay in it, and the caller has to
// free them.
int CollectBendLineCrossings(int, int wireOne, int wireTwo, const TWSMBendLineInterval &one,
                             const TWSMBendLineInterval &two, int face, TWSMBendLineCrossings *out) {
  out->count = 0;
  out->entries = nullptr;
  if (!TWSMLayerFaceCacheRefill(face)) return TW_E_FAIL;
  TAG_LIST faces;
  if (TWSMLayerFaceCacheSameLayerFaces(face, &faces) != 0) return TW_E_FAIL;
  const std::vector<int> layer = faces.to_vector();
  if (layer.empty()) return kTWSMNoFaceUnderProfile;
  int curves[2] = {0, 0};
  if (!TWSMWireCurve(wireOne, &curves[0]) || !TWSMWireCurve(wireTwo, &curves[1])) return TW_E_FAIL;
  // One slot per layer face is the upper limit, so the array never grows: with five layer faces of
  // which two are crossed, five slots exist and count is 2.
  out->entries =
      static_cast<TWSMBendLineCrossingEntry *>(std::calloc(layer.size(), sizeof(TWSMBendLineCrossingEntry)));
  if (!out->entries) return TW_E_OUTOFMEMORY;
  for (int f : layer) {
    std::vector<TWSMBendLineCrossing> first, second;
    int status = Intersect(f, curves[0], one, &first);
    if (status != 0) return status;
    // The first line decides whether a face gets an entry; a face crossed by the second line alone
    // is skipped. When only the second line misses, its list stays null with count 0 and later
    // loops see it as empty.
    if (first.size() < 2) continue;
    status = Intersect(f, curves[1], two, &second);
    if (status != 0) return status;
    TWSMBendLineCrossingEntry &entry = out->entries[out->count];
    entry.face = f;
    entry.one = Copy(first);
    if (!entry.one) return TW_E_OUTOFMEMORY;
    entry.countOne = static_cast<int>(first.size());
    // Counted as soon as the first list is stored and before the second copy can fail, so
    // FreeBendLineCrossings can reach the first list on that path too.
    ++out->count;
    if (second.size() >= 2) {
      entry.two = Copy(second);
      if (!entry.two) return TW_E_OUTOFMEMORY;
      entry.countTwo = static_cast<int>(second.size());
    }
  }
  return 0;
}

// Both results are -1 when no inner crossing is left. With four crossings, after = -1 and inner
// ones at 1 and 2, the pair is 1, 2. With only 2 inner it is 2, 0, so the second index can be the
// lower one. With only 0 inner it is 0, 3.
void NextCrossingPair(int after, int *first, int *second, int count, const TWSMBendLineCrossing *crossings) {
  *first = *second = -1;
  for (int i = after + 1; i < count; ++i) {
    if (!crossings[i].inner) continue;
    if (*first < 0) {
      *first = i;
    } else {
      *second = i;
      return;
    }
  }
  if (*first < 0) return;
  // One inner crossing: its partner is the crossing just after the index, or the last one when
  // that is the inner crossing itself.
  *second = after + 1 != *first ? after + 1 : count - 1;
}

int DirectionToBendLine(int wire, const TWPoint3 &point, TWVector3 *direction) {
  TWPoint3 a, b;
  if (!ProfileEnds(wire, &a, &b, nullptr)) return TW_E_FAIL;
  double foot[3];
  const double d = TWProjectPointOntoLine(point, a, TWUnitVector(b - a), foot);
  // The negated comparison also rejects a distance that is not a number. Below the tolerance the
  // foot and the point nearly coincide, and their difference gives no usable direction.
  if (!(d >= tw::kLinearTolerance)) return TW_E_FAIL;
  *direction = Snap(TWPointFrom(foot) - point);
  return 0;
}

// Each cap is cut as soon as its tool exists, so an error part way leaves the earlier caps already
// cut into the body.
int CutBendLineEndCaps(const TWSMBendLineEnds &e, int endCapOption, const TWSMBendLineCrossings &crossings) {
  TWPoint3 start, end;
  if (!ProfileEnds(e.profile, &start, &end, nullptr)) return TW_E_FAIL;
  const TWVector3 along = Snap(end - start);
  for (int line = 0; line < 2; ++line) {
    const int otherWire = line == 0 ? e.wireTwo : e.wireOne;
    for (int k = 0; k < crossings.count; ++k) {
      const TWSMBendLineCrossingEntry &entry = crossings.entries[k];
      const int count = line == 0 ? entry.countOne : entry.countTwo;
      const TWSMBendLineCrossing *list = line == 0 ? entry.one : entry.two;
      int after = -1;
      while (true) {
        int a = -1, b = -1;
        NextCrossingPair(after, &a, &b, count, list);
        // Both indices are equal when the one inner crossing left is both the next and the last:
        // of three inner crossings, 0 and 1 pair up and 2 has no partner.
        if (a < 0 || b < 0 || a == b) break;
        // The search must go on past the higher index. After the pair 2, 0, going on from 0 would
        // pair crossing 2 a second time.
        after = std::max(a, b);
        const TWPoint3 P1 = TWPointFrom(list[a].point);
        double foot[3];
        const double d = TWProjectPointOntoLine(P1, start, along, foot);
        TWVector3 capDirection;
        TWPoint3 capStart = start, capEnd = end;
        // Away from the profile's line, the cap direction points from the crossing straight back
        // to that line.
        if (d > tw::kLinearTolerance) {
          capDirection = TWUnitVector(TWPointFrom(foot) - P1);
        } else {
          const int status = DirectionToBendLine(otherWire, P1, &capDirection);
          if (status != 0) return status;
          capStart = start + kCapOffLine * capDirection;
          capEnd = end + kCapOffLine * capDirection;
        }
        const double n[3] = {capDirection.x, capDirection.y, capDirection.z};
        const double s[3] = {capStart.x, capStart.y, capStart.z}, t[3] = {capEnd.x, capEnd.y, capEnd.z};
        TAG_LIST tools;
        const int status = TWSMCreateEndCaps(e.body, entry.face, n, s, t, list[a].point, list[b].point, e.thickness,
                                             e.pass, endCapOption, &tools, 0, 0);
        if (status < 0) return status;
        for (int tool : tools.to_vector()) {
          std::vector<int> one = {tool};
          // Subtract empties the one-element list when the boolean takes the tool, so the delete
          // below touches only a tool that was not consumed. Imprinted edges are merged except in
          // history-free mode.
          if (Subtract(e.body, &one, e.featureType, e.version, !e.historyFree) != 0) {
            TWDeleteScratch(static_cast<int>(one.size()), one.data());
            return TW_E_FAIL;
          }
        }
      }
    }
  }
  return 0;
}

namespace {

// Names the relief's side faces by the markers of the cap's edges; false when the cap has an
// unmarked edge.
bool NameSidesFromCap(int cap, const TWSMOneRelief &r, int word, int *status) {
  TAG_LIST edges;
  if (!query_topology(cap, TWEdgeClass, &edges)) {
    *status = TW_E_FAIL;
    return false;
  }
  for (int edge : edges.to_vector()) {
    int marker = 0;
    // Status stays 0 here, which is how the caller tells "try the other cap" from a real error.
    if (!KrMSMGetAttribute(edge, &marker)) return false;
    int kind = 0;
    for (int k = 0; k < 4; ++k)
      if (marker == kReliefSideMarkers[k]) kind = k == 0 ? 301 : k == 1 ? 303 : k == 2 ? 302 : 304;
    // The markers sit on edges, so the side face is reached as the edge's other face beside the
    // cap. A marker outside the table is an error, not a reason to try the other cap.
    const int side = kind ? TWSMGetOtherFaceOfEdge(edge, cap) : 0;
    if (!kind || !side) {
      *status = TW_E_FAIL;
      return false;
    }
    const int named = KrMRegisterFlangeBindData(side, r.pass, r.body, 3, word, kind, 0, 0, 0);
    if (named < 0) {
      *status = named;
      return false;
    }
  }
  return true;
}

// Draws the outline Q0 to Q3 at the crossing, marks its edges, sweeps it into a solid and turns
// the markers into bind data. The marking has to come before the sweep, because the names are read
// back from the edges of the swept caps.
int BuildRelief(const TWSMOneRelief &r, CTWScratchBody *tool) {
  double nv[3];
  if (!TWGetFaceNormalAtPoint(r.face, nullptr, nv)) return TW_E_FAIL;
  const TWVector3 normal = TWUnitVector(TWVectorFrom(nv));
  // A rip ignores the requested width and depth and reaches just as far as the crossing lies from
  // the profile line.
  const double width = r.reliefType == kRipRelief ? kRipWidth : r.width;
  const double depth = r.reliefType == kRipRelief ? 0.0 : r.depth;
  const TWVector3 profile = r.profileEnd - r.profileStart;
  double footValues[3];
  const double d = TWProjectPointOntoLine(r.crossing, r.profileStart, TWUnitVector(profile), footValues);
  const TWPoint3 F = TWPointFrom(footValues);
  TWVector3 across = TWUnitVector(r.crossing - F);
  // A crossing on the profile line gives no direction across it, so the flag picks the side. With
  // the profile along +x and the normal along +z, a set flag gives -y and a clear one +y.
  if (d < tw::kLinearTolerance) across = TWUnitVector(r.orientationFlag ? TWCross(profile, normal) : TWCross(normal, profile));
  // The relief widens away from the profile, beyond the end nearer to the foot; a tie counts as
  // the end point.
  const bool nearStart = TWDistance(F, r.profileEnd) > TWDistance(F, r.profileStart);
  const TWVector3 along = nearStart ? -TWUnitVector(profile) : TWUnitVector(profile);
  const double reach = d + depth;
  // With a profile from (0,0) to (10,0), crossing (0,1), depth 2 and width 0.5, the foot is (0,0)
  // and reach is 1 + 2 = 3. The corners are (0,0), (0,3), (-0.5,3) and (-0.5,0).
  const TWPoint3 Q0 = F, Q1 = Q0 + reach * across, Q2 = Q1 + width * along, Q3 = Q2 - reach * across;
  const TWPoint3 outline[5] = {Q0, Q1, Q2, Q3, Q0};
  double bulges[5] = {0, 0, 0, 0, 0};
  // A bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle with Q1-Q2 as
  // its diameter. Mirroring the outline reverses the way it is walked about the normal, so the
  // sign depends on both the nearer end and the flag.
  if (r.reliefType == kRoundedRelief) bulges[1] = (nearStart != (r.orientationFlag != 0)) ? 1.0 : -1.0;
  if (TWImprintBulgePolylineOnBody(normal, 5, outline, bulges, nullptr, tool->Out(), nullptr, 0) != 0) {
    // Second way to the same shape: a plain four-cornered sheet, whose straight Q1-Q2 edge is then
    // given a circle when the relief is rounded.
    if (TWCreatePlanarSheetFromPoints(4, outline, tool->Out()) != 0) return TW_E_FAIL;
    if (r.reliefType == kRoundedRelief) {
      int edge = 0, circle = 0;
      if (TWFindEdgeByEndPoints(tool->Get(), &Q1, &Q2, &edge) != 0 || !edge ||
          TWCreateCircleFromBulge({normal, Q1, Q2, bulges[1], &circle}) != 0)
        return TW_E_FAIL;
      CTWScratchEntity held(circle);
      QZ_tag_t e = edge, c = circle;
      // The straight curve is detached before the circle takes its place. The circle stays under
      // scratch ownership until it is attached, so a failure here still cleans it up.
      if (QZ_TOPOL_detach_geom(1, &e) != QZ_ERROR_no_errors || QZ_EDGE_attach_curves(1, &e, &c) != QZ_ERROR_no_errors)
        return TW_E_FAIL;
      held.Release();
    }
  }
  // The repeated Q0 at the end of the outline lets side 3 use the same indexing. A rounded side is
  // found too, since the arc keeps Q1 and Q2 as its ends.
  for (int k = 0; k < 4; ++k) {
    int edge = 0;
    if (TWFindEdgeByEndPoints(tool->Get(), &outline[k], &outline[k + 1], &edge) != 0 || !edge ||
        KrMSMPutAttribute(edge, kReliefSideMarkers[k]) != 0)
      return TW_E_FAIL;
  }
  const TWVector3 down = -normal;
  TAG_LIST starts, ends;
  if (TWSweepSheetToSectionSolid(0, tool->Get(), &down, r.thickness, &starts, &ends, 0, nullptr, 0, nullptr, nullptr,
                                 nullptr, nullptr) != 0)
    return TW_E_FAIL;
  // Gives the four corners distinct words, because their faces share the same kinds: with the flag
  // set 1 at the start and 2 at the end, with it clear 3 and 4.
  const int word = r.orientationFlag ? (nearStart ? 1 : 2) : (nearStart ? 3 : 4);
  const std::vector<int> s = starts.to_vector(), t = ends.to_vector();
  if (s.empty() || t.empty()) return TW_E_FAIL;
  int status = 0;
  // The end cap is tried only when the start cap had an unmarked edge; a nonzero status stops at
  // once.
  if (!NameSidesFromCap(s.front(), r, word, &status) &&
      (status != 0 || !NameSidesFromCap(t.front(), r, word, &status)))
    return status;
  status = KrMRegisterFlangeBindData(s.front(), r.pass, r.body, 3, word, kStartCapKind, 0, 0, 0);
  if (status >= 0) status = KrMRegisterFlangeBindData(t.front(), r.pass, r.body, 3, word, kEndCapKind, 0, 0, 0);
  if (status < 0) return status;
  if (r.reliefType == kRipRelief) {
    TAG_LIST faces;
    if (!query_topology(tool->Get(), TWFaceClass, &faces)) return TW_E_FAIL;
    for (int face : faces.to_vector()) {
      const int f = face;
      if (TWSMPlaceRipReliefAttribute(&f) != 0) return TW_E_FAIL;
    }
  }
  return 0;
}

}  // namespace

int CreateBendReliefAtCrossing(const TWSMOneRelief &r, int *tool) {
  *tool = 0;
  CTWScratchBody made;
  const int status = BuildRelief(r, &made);
  // The tool's temporary markers go on every path; a failed step keeps its own status and its
  // half-made tool goes with it.
  int cleared = made ? KrMSMRemoveAllAttributes(made.Get()) : 0;
  // Positive codes become TW_E_FAIL, so a caller sees either 0 or a negative status.
  if (status != 0) return status < 0 ? status : TW_E_FAIL;
  if (cleared != 0) return cleared < 0 ? cleared : TW_E_FAIL;
  *tool = made.Release();
  return 0;
}

int ExtendBendRelief(int tool, int face, const TWVector3 &v, const TWPoint3 &crossing) {
  const TWVector3 u = TWUnitVector(v);
  int end = 0;
  for (QZ_tag_t f : TWTopologyOf(tool, TWFaceClass)) {  // an empty list ends the search below
    double n[3];
    if (!TWGetFaceNormalAtPoint(f, nullptr, n)) return TW_E_FAIL;
    // Applies to 1 - (n . u) of unit vectors, which has no length unit: the tool's end face is the
    // one facing along the relief.
    if (std::fabs(1.0 - TWDot(TWUnitVector(TWVectorFrom(n)), u)) < tw::kLinearTolerance) {
      end = f;
      break;
    }
  }
  if (!end) return 0;
  // The point where the relief now ends. With the end face 2 away from the crossing, it lies 2
  // along u.
  const TWPoint3 at = crossing + TWSMGetDistanceFromPointToTopol(crossing, end) * u;
  const QZ_VECTOR_t position = TWToKernel(at);
  QZ_FACE_contains_vectors_o_t containment{};
  containment.o_t_version = 2;
  TWKernelArray<QZ_tag_t> holder;
  if (QZ_FACE_contains_vectors(face, &containment, 1, &position, holder.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  // A holder other than the face itself means that this point is on the boundary or outside, so
  // there is nothing to extend.
  if (holder[0] != face) return 0;
  CTWScratchBody copy;
  QZ_tag_t f = face;
  // A sheet made from this one face limits the pick to the face's own edges; a ray at the whole
  // body could hit edges of other faces.
  if (QZ_FACE_make_sheet_body(1, &f, copy.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  QZ_BODY_pick_topols_o_t options{};
  options.o_t_version = 1;
  options.max_edges = 2;
  options.distance_tolerance = tw::kPointTolerance;
  const QZ_AXIS1_sf_t ray{position, TWToKernel(u)};
  const QZ_tag_t bodies[1] = {copy.Get()};
  CTWResultRecord<QZ_BODY_pick_topols_r_t, QZ_BODY_pick_topols_r_f> hits;
  if (QZ_BODY_pick_topols(1, bodies, nullptr, &ray, &options, hits.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  const int n = hits->n_edges;
  if (n < 1 || n > 2) return 0;
  // Takes the last hit returned: with distances 3 and 5 the end face moves by 5 plus the
  // tolerance. The small excess carries it past the edge instead of leaving it flush.
  const double offset = hits->edges[n - 1].distance + tw::kPointTolerance;
  const QZ_tag_t faces[1] = {end};
  return QZ_FACE_offset(1, faces, &offset, tw::kLinearTolerance, QZ_LOGICAL_false) == QZ_ERROR_no_errors ? 0 : TW_E_FAIL;
}

// Builds the relief tools first and subtracts them together at the end, so the faces in the
// crossing record are still uncut while later tools are built on them.
int CreateBendReliefs(const TWSMBendLineEnds &e, const TWSMReliefRequest &relief,
                      const TWSMBendLineCrossings &crossings, TWSMReliefPoints *points) {
  TWPoint3 start, end;
  int profileEdge = 0;
  if (!ProfileEnds(e.profile, &start, &end, &profileEdge)) return TW_E_FAIL;
  if (relief.sideCode != 1 && relief.sideCode != 2) return TW_E_INVALIDARG;
  const TWVector3 along = Snap(TWCross(end - start, relief.direction));
  const TWVector3 reliefVector = relief.sideCode == 2 ? -along : along;
  std::vector<int> tools;  // grows with the relief points, however many the faces give
  const auto dropTools = [&] { TWDeleteScratch(static_cast<int>(tools.size()), tools.data()); };
  for (int k = 0; k < crossings.count; ++k) {
    const TWSMBendLineCrossingEntry &entry = crossings.entries[k];
    for (int line = 0; line < 2; ++line) {
      const int count = line == 0 ? entry.countOne : entry.countTwo;
      const TWSMBendLineCrossing *list = line == 0 ? entry.one : entry.two;
      int found[2] = {-1, -1};
      // Keeps the first two crossings without an edge, the places where the line ends inside the
      // face. Edges of 0, 17, 23, 0 give found = {0, 3}.
      for (int i = 0, n = 0; i < count && n < 2; ++i)
        if (!list[i].edge) found[n++] = i;
      for (int which = 0; which < 2; ++which) {
        if (found[which] < 0) continue;
        const TWSMBendLineCrossing &c = list[found[which]];
        // The two bend lines get opposite flags: side code 1 gives 0 for the first line and 1 for
        // the second, and side code 2 the reverse.
        const int orientation = line == 0 ? relief.sideCode == 2 : relief.sideCode == 1;
        // Extension applies to the second line only, and only when a single face was crossed. A
        // rounded relief turns rectangular for it, because a straight Q1-Q2 side sweeps into a
        // flat face that ExtendBendRelief can match by its normal and offset.
        const bool extended = line == 1 && crossings.count == 1 && relief.extendRelief;
        const TWSMOneRelief one{.crossing = TWPointFrom(c.point),
                                .profileStart = start,
                                .profileEnd = end,
                                .face = entry.face,
                                .reliefType = extended && relief.reliefType == kRoundedRelief ? kRectangularRelief
                                                                                             : relief.reliefType,
                                .width = relief.width,
                                .depth = relief.depth,
                                .thickness = e.thickness,
                                .orientationFlag = orientation,
                                .pass = e.pass,
                                .featureType = e.featureType,
                                .version = e.version,
                                .body = e.body,
                                .extendRelief = relief.extendRelief,
                                .profileEdge = profileEdge,
                                .historyFree = e.historyFree};
        int tool = 0;
        const int status = CreateBendReliefAtCrossing(one, &tool);
        if (status != 0) {
          dropTools();
          return status < 0 ? status : TW_E_FAIL;
        }
        // Listed before the extension is tried, so a failure there deletes this tool along with
        // the earlier ones.
        tools.push_back(tool);
        if (extended) {
          const int pushed = ExtendBendRelief(tool, entry.face, reliefVector, TWPointFrom(c.point));
          if (pushed != 0) {
            dropTools();
            return pushed;
          }
        }
        if (!extended && e.historyFree && points) {
          double *slot = which == 0 ? points->first : points->second;
          int &have = which == 0 ? points->haveFirst : points->haveSecond;
          if (!have) {
            for (int i = 0; i < 3; ++i) slot[i] = c.point[i];
            have = 1;
          }
        }
      }
    }
  }
  const int status = Subtract(e.body, &tools, e.featureType, e.version, true);
  // Tools that the boolean consumed are no longer listed, so this deletes only those still owned
  // here.
  if (status != 0) dropTools();
  return status;
}

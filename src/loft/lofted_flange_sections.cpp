// Cross sections of the lofted flange before the loft: their wires with start vertices and
// ordered edges, corners rounded to the bend radius (R on the side away from the material, R + T
// on the side towards it), the pair's wires re-made when the pair must be re-lofted, and the
// small queries the drivers make of section wires.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/common.h"
#include "base/kernel_array.h"
#include "contourflange/profile_checks.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/services.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/cross_section.h"
#include "loft/loft_profile.h"
#include "loft/lofted_flange_steps.h"
#include "loft/naming_tables.h"
#include "loft/naming_transfer.h"
#include "loft/path_ends.h"
#include "loft/position_queries.h"
#include "loft/wire_edges.h"
#include "math/status_codes.h"
#include "moniker/material_services.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/flange_edge_points.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/patch_face_split.h"
#include "sheetmetal/points_lines_arcs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_predicates.h"

namespace {

// The surface-data values on a section wire's vertices: the vertex an edge leaves and the one it
// reaches, read by the swept-surface naming.
constexpr int kSurfDataEdgeStart = 4;
constexpr int kSurfDataEdgeEnd = 5;
// A rounded corner at radius 0 is an arc this short; a longer arc is a real bend.
constexpr double kShortArcLength = tw::kPointTolerance;

// Returns false with the output untouched when the kernel reports an error, so a caller must test
// the result before it reads the point.
bool VertexPosition(int vertex, TWPoint3 *p) {
  double xyz[3];
  if (TWGetVertexPoint(vertex, xyz)) return false;
  *p = TWPointFrom(xyz);
  return true;
}

// The class query fails for a tag that no longer exists, and the comparison rejects a tag that now
// names something else; tag 0 is turned away before the kernel is asked.
bool IsLiveVertex(int vertex) {
  QZ_class_t klass = 0;
  return vertex && QZ_ENTITY_ask_class(vertex, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_vertex;
}

// The result 0 means failure, either because the edge has no curve or because a query failed.
// Callers therefore test for 0 first and only then compare the class with the one they want.
int CurveClassOfEdge(int edge, int *curve) {
  QZ_class_t klass = 0;
  *curve = 0;
  if (QZ_EDGE_ask_curve(edge, curve) != QZ_ERROR_no_errors || !*curve) return 0;
  if (QZ_ENTITY_ask_class(*curve, &klass) != QZ_ERROR_no_errors) return 0;
  return klass;
}

// The section's edges read again from its wire into its edge list.
bool ReadWireEdges(KrMLoftedFlangeSection *section) {
  // The edges go into a local list first, so a failed query leaves the section's earlier list as
  // it was.
  std::vector<int> edges;
  if (TWAskKernelList(QZ_BODY_ask_edges, section->wire, &edges) != QZ_ERROR_no_errors) return false;
  section->edges = std::move(edges);
  return true;
}

// Fewer than two edges have no order to settle and succeed at once. Otherwise the list must hold
// as many edges as the chain from this vertex has, because a walk that ends early counts as
// failure.
bool OrderEdgesFrom(KrMLoftedFlangeSection *section, int vertex) {
  if (section->edges.size() < 2) return true;
  return KrMGetOrderedEdgesFromVertex(vertex, static_cast<int>(section->edges.size()), section->edges.data()) == 0;
}

// Puts the swept-surface naming's {edge, 4} and {edge, 5} pairs along the wire from the vertex.
int MarkWireFrom(int wire, int startVertex) {
  // Walks edge by edge from the start vertex and marks both ends of each edge. For a chain
  // v0-e1-v1-e2-v2, v0 gets {e1, 4}, v1 gets {e1, 5} and {e2, 4}, and v2 gets {e2, 5}. The list of
  // edges seen keeps the walk from turning back.
  int vertex = startVertex, previous = 0;
  std::vector<int> seen;
  for (;;) {
    TWKernelArray<QZ_tag_t> edges;
    TWKernelArray<QZ_logical_t> senses;
    if (QZ_VERTEX_ask_oriented_edges(vertex, edges.count_out(), edges.out(), senses.out()) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    if (edges.count() == 0) return TW_E_FAIL;
    // The edge that leaves the vertex first, so that the marks follow the edges' own sense.
    int next = 0;
    // The first pass accepts only edges that leave the vertex by their own sense. The second takes
    // any edge not yet walked, so a wire whose edges run against the walk is still marked to its
    // end.
    for (int pass = 0; pass < 2 && !next; ++pass)
      for (int i = 0; i < edges.count() && !next; ++i)
        if ((pass == 1 || senses[i]) && edges[i] != previous &&
            std::find(seen.begin(), seen.end(), edges[i]) == seen.end())
          next = edges[i];
    // No unwalked edge is left at this vertex, which is the normal end of an open wire and so a
    // success.
    if (!next) return TW_OK;
    QZ_tag_t ends[2] = {0, 0};
    // An edge without a vertex gives the walk nowhere to go on from and nothing to mark, so it is
    // an error.
    if (QZ_EDGE_ask_vertices(next, ends) != QZ_ERROR_no_errors || !ends[0]) return TW_E_FAIL;
    const int far = ends[0] == vertex ? ends[1] : ends[0];
    if (!far) return TW_E_FAIL;
    if (KrMPutTempSurfDataAttribute(vertex, next, kSurfDataEdgeStart) ||
        KrMPutTempSurfDataAttribute(far, next, kSurfDataEdgeEnd))
      return TW_E_FAIL;
    seen.push_back(next);
    previous = next;
    vertex = far;
    (void)wire;
    // A closed wire ends here, once the walk is back at its first vertex.
    if (vertex == startVertex) return TW_OK;
  }
}

// The profile steps' radius flag for the material side. The thickness goes along tangent x
// normal for side 2, against it for side 1 (the sheet's material side); the profile steps mark
// corners by their turn about the normal the other way round, so side 1 swaps their radii: a
// corner whose concave side faces the material takes R + T, the other R.
bool RadiiSwapped(int materialSide) { return materialSide == 1; }

// The host's start point of a section: its start vertex while that lives, else where it was.
bool SectionStartPoint(const KrMLoftedFlangeSection &section, TWPoint3 *p) {
  // A live start vertex wins over the stored point, so the position follows the host's present
  // geometry. The stored point serves only when there is exactly one start vertex and it is gone;
  // none or several make the function fail.
  if (section.startVertices.count() == 1 && IsLiveVertex(section.startVertices[0]))
    return VertexPosition(section.startVertices[0], p);
  if (section.startVertices.count() != 1) return false;
  *p = section.startPoint;
  return true;
}

// The point body of a section given as one vertex, carrying the vertex's names: 0 with *point
// set (0 when the entity is no vertex), or TW_E_FAIL.
int PointSectionOfVertex(const TAG_LIST &entities, int *point) {
  *point = 0;
  int vertex = 0;
  // The list may hold zero tags, so the first nonzero one is taken.
  for (int i = 0; i < entities.count() && !vertex; ++i) vertex = entities[i];
  QZ_class_t klass = 0;
  // Something other than a vertex is no error here: the point stays 0 and the caller goes on to
  // build a wire from the edge set.
  if (QZ_ENTITY_ask_class(vertex, &klass) != QZ_ERROR_no_errors || klass != QZ_CLASS_vertex) return TW_OK;
  TWPoint3 at;
  QZ_POINT_sf_t sf{};
  QZ_tag_t made = 0, body = 0;
  if (!VertexPosition(vertex, &at)) return TW_E_FAIL;
  sf.position = TWToKernel(at);
  if (QZ_POINT_create(&sf, &made) || QZ_POINT_make_minimum_body(made, &body)) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> vertices;
  // The names must land on the new body's own vertex, so exactly one is expected. If that or the
  // copying of names fails, the body is deleted here, since the caller would never learn its tag.
  if (QZ_BODY_ask_vertices(body, vertices.count_out(), vertices.out()) || vertices.count() != 1 ||
      KrMCopyMonikerTableAttributes(vertex, vertices[0]) < 0) {
    TWDeleteScratch(body);
    return TW_E_FAIL;
  }
  *point = body;
  return TW_OK;
}

// The wire of a section given as edges: copies of them.
int MakeWireOfEdgeSet(KrMLoftedFlangeSection *section) {
  // An empty set is refused. The section's wire is written only after the new one has been made,
  // so a failure leaves it alone.
  if (section->edgeSet.count() == 0) return TW_E_FAIL;
  TAG_LIST edges = section->edgeSet;
  TWWireFromEdgesOptions options;
  int wire = 0;
  if (TWMakeWireFromEdges(&edges, options, &wire) || !wire) return TW_E_FAIL;
  section->wire = wire;
  return TW_OK;
}

}  // namespace

// ---- wires ------------------------------------------------------------------------------------

int KrMGetOrderedEdgesFromVertex(int vertex, int n, int *edges) {
  // Rebuilds the order purely by walking the topology from the vertex: the array's old contents
  // are not read, only overwritten, and n says how many edges the walk must find. One edge or none
  // returns 0 with the array untouched.
  if (n <= 1) return 0;
  if (!edges) return KrMLoftBadInput;
  std::vector<int> ordered;
  int current = vertex, previous = 0;
  while (static_cast<int>(ordered.size()) < n) {
    TWKernelArray<QZ_tag_t> at;
    TWKernelArray<QZ_logical_t> leaves;
    if (QZ_VERTEX_ask_oriented_edges(current, at.count_out(), at.out(), leaves.out()) != QZ_ERROR_no_errors) break;
    int next = 0;
    // An edge leaving the vertex first; else the one that is not the edge just walked.
    for (int i = 0; i < at.count() && !next; ++i)
      if (leaves[i] && at[i] != previous) next = at[i];
    if (!next) {
      // Reached when no other edge leaves the vertex, as where the edges point against the walk. A
      // lone edge is then the first edge of an open chain; with two, the one not just walked is
      // taken. At a vertex where e1 and e2 both end, coming along e1 gives e2.
      if (at.count() == 1 && at[0] != previous) next = at[0];
      else if (at.count() == 2) next = at[0] == previous ? at[1] : at[0];
    }
    // The far end of an open wire offers no new edge, so the walk stops there instead of turning
    // back.
    if (!next || next == previous) break;
    // On a closed wire the walk has come round to its first edge. Stopping here keeps that edge
    // from being listed twice when n is larger than the loop.
    if (!ordered.empty() && next == ordered.front()) break;
    QZ_tag_t ends[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(next, ends) != QZ_ERROR_no_errors) break;
    if (ends[0] != current && ends[1] != current) break;
    ordered.push_back(next);
    previous = next;
    current = ends[0] == current ? ends[1] : ends[0];
    if (!current) break;
  }
  // What was found is copied even when the walk fell short, so after KrMLoftBadInput the front of
  // the array holds the partial chain and the rest its old entries.
  std::copy(ordered.begin(), ordered.end(), edges);
  return static_cast<int>(ordered.size()) < n ? KrMLoftBadInput : 0;
}

// Brings each section to a state the rounding can use: a wire, naming marks from its first end, an
// orientation flag and an ordered edge list. A section that already has a wire keeps it, which
// lets the re-creation of a pair run through the same steps. It returns at the first failure, with
// earlier sections already changed.
int KrMCreateCSWires(int count, KrMLoftedFlangeSection *sections, int featureType, int *errorCode) {
  if (count < 1 || !sections) return TW_E_INVALIDARG;
  for (int i = 0; i < count; ++i) {
    KrMLoftedFlangeSection &s = sections[i];
    if (!s.wire && s.edgeSet.valid_count() == 1) {
      int point = 0;
      if (const int err = PointSectionOfVertex(s.edgeSet, &point); err < 0) return err;
      // A point section has no ends, marks or edge order, so the remaining steps are skipped and
      // its edge list is left empty.
      if (point) {
        s.wire = point;
        s.edges.clear();
        continue;
      }
    }
    if (!s.wire && MakeWireOfEdgeSet(&s)) return TW_E_FAIL;
    int open = 0, first = 0, second = 0;
    if (KrMOpenWire(s.wire, &open, &first, &second)) return TW_E_FAIL;
    TWPoint3 p;
    const bool hasPoint = SectionStartPoint(s, &p);
    // A loop has no ends of its own, so the start point must pick the vertex. Without a start
    // point or a vertex found for it, the section fails.
    if (!open) {
      // A closed wire: both ends are its vertex at the start point.
      if (!hasPoint || KrMGetVertexOnBody(s.wire, p, &first, &s.tolerance) || !first) {
        // The specific error code is set only for this feature type; a caller that passes another
        // type, such as 0, sees just the failing return value.
        if (featureType == kKrMLoftedFlangeFeatureType && errorCode) *errorCode = kKrMLoftedFlangeNoStartVertex;
        return TW_E_FAIL;
      }
      second = first;
    }
    if (!first || !second) return TW_E_FAIL;
    if (MarkWireFrom(s.wire, first)) return TW_E_FAIL;
    if (!hasPoint) {
      if (featureType == kKrMLoftedFlangeFeatureType && errorCode) *errorCode = kKrMLoftedFlangeNoStartVertex;
      return TW_E_FAIL;
    }
    TWPoint3 a, b;
    if (!VertexPosition(first, &a) || !VertexPosition(second, &b)) return TW_E_FAIL;
    const bool atStart = TWSMArePointsCoincident(p, a);
    // The flag tells whether the host starts at the end where the walk begins. With ends at
    // (0,0,0) and (10,0,0) in that order, a start point at (10,0,0) gives 0. On a closed wire both
    // ends are the same vertex.
    s.sameOrientation = atStart ? 1 : 0;
    if (!atStart && !TWSMArePointsCoincident(p, b) && featureType == kKrMLoftedFlangeFeatureType && errorCode)
      *errorCode = kKrMLoftedFlangeNoStartVertex;
    // The edges are ordered from the wire's first end even if the host starts at the other one.
    // The orientation flag carries that difference, and CopyLoftdataToTwProfileCvs turns it into a
    // sense of 1 or -1.
    if (!ReadWireEdges(&s) || !OrderEdgesFrom(&s, first)) return TW_E_FAIL;
  }
  return TW_OK;
}

// ---- rounding ---------------------------------------------------------------------------------

int KrMCheckSectionArcsAgainstThickness(int materialSide, double thickness, const std::vector<int> &edges,
                                        const TWVector3 &normal) {
  // Looks only at circular edges, the arcs already in the profile before any corner is rounded. It
  // returns at the first arc whose radius the thickness would use up, or at the first failed
  // query.
  for (int edge : edges) {
    int curve = 0;
    const int klass = CurveClassOfEdge(edge, &curve);
    if (!klass) return TW_E_FAIL;
    if (klass != QZ_CLASS_circle) continue;
    QZ_tag_t ends[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(edge, ends) != QZ_ERROR_no_errors || !ends[0]) return TW_E_FAIL;
    TWPoint3 p;
    double t[3];
    if (!VertexPosition(ends[0], &p) || TWGetEdgeTangentAtVertex(edge, ends[0], t)) return TW_E_FAIL;
    QZ_CIRCLE_sf_t circle{};
    if (QZ_CIRCLE_ask(curve, &circle) != QZ_ERROR_no_errors) return TW_E_FAIL;
    // The cross product of the start tangent and the direction to the centre gives the axis the
    // arc turns about. Starting at (1,0,0) with tangent (0,1,0) and centre at the origin, u is
    // (-1,0,0) and n is (0,0,1), a counter-clockwise turn.
    const TWVector3 u = TWUnitVector(TWPointFrom(circle.basis_set.location) - p);
    const TWVector3 n = TWUnitVector(TWCross(TWVectorFrom(t), u));
    // The sum is 2 when the thickness goes towards the centre: side 1 with a turn along the normal
    // (1 + 1), or side 2 with a turn against it (2 + 0). The sums 1 and 3 mean it goes outwards,
    // where the radius grows and needs no check.
    const int towards = materialSide + (TWDot(n, normal) > 0 ? 1 : 0);
    // The inner radius must stay above the length tolerance. With thickness 2, an arc of radius 3
    // leaves 1 and passes, while an arc of radius 2 leaves 0 and is refused.
    if (towards == 2 && circle.radius - thickness <= tw::kLengthTolerance) return TWSM_CF_ARC_TOO_TIGHT;
  }
  return TW_OK;
}

// For each section, corners are classified, checked against radius and thickness, and then blended
// in the wire itself. Since blending changes the topology, the edge list, its order and the
// reference point are all renewed afterwards. The material side is both input and output, so the
// caller must go on with the value it gets back.
PartOutcome TWSMFilletCrossSections(PartOutcome *outcome, int count, KrMLoftedFlangeSection *sections,
                                    const TWVector3 &direction, double bendRadius, double thickness, int *materialSide,
                                    bool closed) {
  KrMSetOutcome(outcome, TW_OK);
  if (count < 2 || !sections || !materialSide) return KrMSetOutcome(outcome, TW_E_INVALIDARG);
  const double radius = TWSMClampToMinimumLength(bendRadius);
  // Section 0 sets the orientation with which the others are compared.
  const int sense0 = sections[0].sameOrientation;
  for (int i = 0; i < count; ++i) {
    KrMLoftedFlangeSection &s = sections[i];
    if (KrMIsSinglePeriodicCurveBody(s.wire) == 0) {
      // A full circle has no corner: its one edge is the thickness reference.
      if (s.edges.empty() || KrMSMPutAttribute(s.edges[0], kKrMLoftThicknessReferenceEdge)) {
        TWPrintMessage("KrMSMPutAttribute");
        return KrMSetOutcome(outcome, TW_E_FAIL);
      }
      continue;
    }
    TWDirection3 snapped{};
    TWSMGetSnappedUnitVector(&snapped, &direction);
    TWVector3 normal = TWAsVector(snapped);
    // A section that runs the opposite way to section 0 turns its corners the other way about the
    // same normal. Reversing the normal makes corresponding corners classify alike, so they get
    // matching radii.
    if (i > 0 && s.sameOrientation != sense0) normal = -normal;
    PartOutcome step;
    // This step has to come before the check and the blend, because both work on the corners it
    // marks.
    TWSMClassifyProfileVertices(&step, s.wire, normal, true);
    if (!step.Success()) return KrMSetOutcome(outcome, step.GetStatus());
    TWSMCheckProfileSegmentsForBends(&step, s.wire, radius, thickness, RadiiSwapped(*materialSide), 1, 0.0);
    // If the profile cannot be bent with the material on the given side, the other side is tried
    // once. A side that then works stays set for the steps below and for the caller; if both fail,
    // the status of the second try is returned.
    if (!step.Success()) {
      *materialSide = *materialSide == 1 ? 2 : 1;
      TWSMCheckProfileSegmentsForBends(&step, s.wire, radius, thickness, RadiiSwapped(*materialSide), 1, 0.0);
      if (!step.Success()) return KrMSetOutcome(outcome, step.GetStatus());
    }
    // The arc check needs the wire's present edges, so they are read again here.
    if (!ReadWireEdges(&s) || s.edges.empty()) return KrMSetOutcome(outcome, TW_E_INVALIDARG);
    if (int status = KrMCheckSectionArcsAgainstThickness(*materialSide, thickness, s.edges, normal))
      return KrMSetOutcome(outcome, status);
    TW_BODY_save_to_file(s.wire, "befprof");
    int referenceEdge = 0;
    bool referenceLeavesStart = false;
    if (closed) {
      int vertex = 0, startEdge = 0;
      // On a closed wire the start corner may itself be rounded away, so its position will not
      // find it later. The edge leaving it is tagged now, while the corner still exists, and the
      // reference edge is looked up by segment id in the unrounded edge list.
      if (KrMFindVertexAtPoint(s.wire, s.referencePoint, &vertex) || !vertex ||
          !KrMTagFirstForwardEdgeOfVertex(&startEdge, vertex) || !KrMFindSectionEdgeBySegmentId(s, &referenceEdge))
        return KrMSetOutcome(outcome, TW_E_FAIL);
      referenceLeavesStart = referenceEdge == startEdge;
      // When the reference edge is also the start edge, it carries only the start tag through the
      // blend and is given the reference mark afterwards.
      if (!referenceLeavesStart && KrMSMPutAttribute(referenceEdge, kKrMLoftThicknessReferenceEdge)) {
        TWPrintMessage("KrMSMPutAttribute");
        return KrMSetOutcome(outcome, TW_E_FAIL);
      }
    }
    TWSMBlendMarkedProfileVertices(&step, s.wire, radius, thickness, RadiiSwapped(*materialSide));
    if (!step.Success()) return KrMSetOutcome(outcome, step.GetStatus());
    TW_BODY_save_to_file(s.wire, "filprof");
    // Blending shortens edges and adds arcs, so the list read before it no longer describes the
    // wire.
    if (!ReadWireEdges(&s)) return KrMSetOutcome(outcome, TW_E_FAIL);
    int start = 0;
    // A closed wire finds its start through the tagged edge. An open one is looked up by position,
    // which relies on a vertex still lying at the reference point after the blend.
    if (closed) {
      TAG_LIST marked;
      if (KrMSMFindEdgesWithAttributeValue(s.wire, kKrMLoftClosedStartEdge, &marked) < 0 || marked.count() == 0)
        return KrMSetOutcome(outcome, TW_E_FAIL);
      // The tagged edge was chosen because it leaves the start vertex, so its first vertex is the
      // start, wherever the rounding has moved it.
      QZ_tag_t ends[2] = {0, 0};
      if (QZ_EDGE_ask_vertices(marked[0], ends) != QZ_ERROR_no_errors || !ends[0])
        return KrMSetOutcome(outcome, TW_E_FAIL);
      start = ends[0];
      if (referenceLeavesStart) {
        // The start tag has done its work, and this edge now changes roles to become the thickness
        // reference.
        if (KrMSMRemoveAttribute(marked[0])) {
          TWPrintMessage("KrMSMRemoveAttribute");
          return KrMSetOutcome(outcome, TW_E_FAIL);
        }
        if (KrMSMPutAttribute(marked[0], kKrMLoftThicknessReferenceEdge)) {
          TWPrintMessage("KrMSMPutAttribute");
          return KrMSetOutcome(outcome, TW_E_FAIL);
        }
      }
    } else if (KrMFindVertexAtPoint(s.wire, s.referencePoint, &start) || !start) {
      return KrMSetOutcome(outcome, TW_E_FAIL);
    }
    // The reference point is moved to the actual start vertex, so that later lookups by position
    // find it. On a closed wire, a right-angled start corner at (0,0,0) rounded with radius 2 puts
    // the start 2 along the leaving edge, for example at (2,0,0).
    if (!OrderEdgesFrom(&s, start) || !VertexPosition(start, &s.referencePoint))
      return KrMSetOutcome(outcome, TW_E_FAIL);
  }
  return *outcome;
}

// ---- orientation and re-creation ---------------------------------------------------------------

int CreateWiresAndAlignDirectionsOfCS(int count, KrMLoftedFlangeSection *sections, bool deleteRedundant) {
  // Unlike KrMCreateCSWires, this returns 1 for success and 0 for failure.
  if (count < 1 || !sections) return 0;
  KrMLoftCrossSections set;
  if (!set.SetSize(count)) return 0;
  for (int i = 0; i < count; ++i) {
    KrMLoftCrossSection *cs = set.GetSection(i);
    if (!cs || cs->SetCrossSectionFromBody(sections[i].wire, true, KrMLoftAnyVersion, KrMLoftAnyVersion) < 0) return 0;
  }
  if (!set.OrientSections(false)) return 0;
  const int reversed0 = set.GetSection(0)->reversed;
  for (int j = 0; j < count; ++j) {
    KrMLoftedFlangeSection &s = sections[j];
    // Orientation is relative to section 0, which therefore gets 1 even when it is itself
    // reversed. Reversed flags 1, 1, 0 give 1, 1, 0, and flags 0, 1, 0 give 1, 0, 1.
    s.sameOrientation = j == 0 || set.GetSection(j)->reversed == reversed0 ? 1 : 0;
    // Removing redundant topology can merge edges, so it has to be done before the edge list is
    // read.
    if (deleteRedundant && QZ_TOPOL_delete_redundant(s.wire) != QZ_ERROR_no_errors) return 0;
    if (!ReadWireEdges(&s)) return 0;
    // With more than one edge, a vertex must lie at the reference point, or the whole call fails;
    // a single edge needs no start vertex.
    if (s.edges.size() > 1) {
      int vertex = 0;
      if (KrMFindVertexAtPoint(s.wire, s.referencePoint, &vertex) || !vertex || !OrderEdgesFrom(&s, vertex)) return 0;
    }
  }
  return 1;
}

namespace {

// Both wires of the pair deleted and made again from their kept copies.
bool RemakePairWires(KrMLoftedFlangeSection *pair) {
  // The kept copy is itself copied and not handed over, so the pair can be re-made again later.
  // Both sections must have one.
  for (int k = 0; k < 2; ++k) {
    KrMLoftedFlangeSection &s = pair[k];
    if (!s.keptCopy) return false;
    TWDeleteScratch(s.wire);
    // The tag and edge list are cleared at once, so a failed copy leaves no reference to the
    // deleted wire.
    s.wire = 0;
    s.edges.clear();
    int copy = 0;
    if (QZ_ENTITY_copy(s.keptCopy, &copy) != QZ_ERROR_no_errors) return false;
    s.wire = copy;
  }
  return true;
}

}  // namespace

// The route for an open pair: fresh wires, marks and orientation, reference points, rounding, then
// the two loft profiles. The order matters, since the rounding needs orientation flags and
// reference points, and the profiles need the rounded edges. Returns 1 or 0, and the material side
// may come back switched.
int CleanupCSWiresAndCreateAfresh(KrMLoftedFlangeSection *pair, double bendRadius, double thickness, int *materialSide,
                                  const TWVector3 &direction, int *errorCode, KrMLoftProfile *profile0,
                                  KrMLoftProfile *profile1) {
  if (!RemakePairWires(pair)) return 0;
  // The wires already exist here, so this call only marks, orients and orders them. Feature type 0
  // keeps it from setting the error code.
  if (KrMCreateCSWires(2, pair, 0, errorCode)) {
    TWPrintMessage("Failed in KrMCreateCSWires : KrMCreateLoftedFlange\n");
    return 0;
  }
  // The re-made wires start where the host's did.
  for (int k = 0; k < 2; ++k)
    if (!SectionStartPoint(pair[k], &pair[k].referencePoint)) return 0;
  PartOutcome outcome;
  TWSMFilletCrossSections(&outcome, 2, pair, direction, bendRadius, thickness, materialSide, false);
  if (!outcome.Success()) {
    // Only an arc too tight for the thickness is passed on as a specific error code; other
    // rounding failures show just in the return value.
    if (outcome.GetStatus() == TWSM_CF_ARC_TOO_TIGHT && errorCode) *errorCode = kKrMLoftedFlangeArcTooTight;
    TWPrintMessage("Failed in TWSMFilletCrossSections : KrMCreateLoftedFlange\n");
    return 0;
  }
  if (!CopyLoftdataToTwProfileCvs(pair[0], profile0) || !CopyLoftdataToTwProfileCvs(pair[1], profile1)) {
    TWPrintMessage("Failed in CopyLoftdataToTwProfileCvs : KrMCreateLoftedFlange\n");
    return 0;
  }
  return 1;
}

// The route for a closed pair. Orientation comes from comparing the two sections, because a loop
// has no ends to match with a start point. Redundant vertices are kept, and the rounding runs in
// its closed mode, which tracks the start by a tagged edge.
int CleanupClosedCSWiresAndCreateAfresh(KrMLoftedFlangeSection *pair, double bendRadius, double thickness,
                                        int *materialSide, const TWVector3 &direction, KrMLoftProfile *profile0,
                                        KrMLoftProfile *profile1) {
  if (!RemakePairWires(pair)) return 0;
  if (!CreateWiresAndAlignDirectionsOfCS(2, pair, false)) {
    TWPrintMessage("Failed in CreateWiresAndAlignDirectionsOfCS : KrMCreateLoftedFlange\n");
    return 0;
  }
  PartOutcome outcome;
  TWSMFilletCrossSections(&outcome, 2, pair, direction, bendRadius, thickness, materialSide, true);
  if (!outcome.Success()) {
    TWPrintMessage("Failed in TWSMFilletCrossSections : KrMCreateLoftedFlange\n");
    return 0;
  }
  return CopyLoftdataToTwProfileCvs(pair[0], profile0) && CopyLoftdataToTwProfileCvs(pair[1], profile1) ? 1 : 0;
}

// The old contents are released first, so the profile must be in a releasable state on entry. A
// section that runs against the others is passed with sense -1, which leaves its edge list in wire
// order.
int CopyLoftdataToTwProfileCvs(const KrMLoftedFlangeSection &section, KrMLoftProfile *profile) {
  KrMReleaseLoftProfile(profile);
  return KrMMakeLoftProfile(static_cast<int>(section.edges.size()), section.edges.data(),
                            section.sameOrientation ? 1 : -1, profile) == 0
             ? 1
             : 0;
}

// ---- queries on section wires -------------------------------------------------------------------

int GetOtherEndPos(int wire, const TWPoint3 &start, TWPoint3 *other) {
  // Only the first end is compared with the start: a match gives the second end, and anything else
  // gives the first, even when the start lies at neither.
  int open = 0, first = 0, second = 0;
  if (TWisOpenWire(wire, &open, &first, &second) || !first || !second) {
    TWPrintMessage("TW_WIRE_is_open");
    return 0;
  }
  TWPoint3 a, b;
  if (!VertexPosition(first, &a) || !VertexPosition(second, &b)) {
    TWPrintMessage("TW_VERTEX_ask_position");
    return 0;
  }
  *other = TWSMArePointsCoincident(a, start) ? b : a;
  return 1;
}

// Finds the curve parameter at the point and evaluates one derivative there: d[0] is the position
// and d[1] the tangent, which is then snapped to a unit vector. It follows the curve's own
// direction, not an edge's sense. Returns 0 or the kernel's error.
int KrMCurveTangent(int curve, const TWPoint3 &point, TWVector3 *tangent) {
  QZ_VECTOR_t p = TWToKernel(point);
  double t = 0;
  if (int err = QZ_CURVE_parameterise_vector(curve, &p, &t)) return err;
  QZ_VECTOR_t d[2];
  if (int err = QZ_CURVE_eval(curve, t, 1, d)) return err;
  const TWVector3 raw = TWVectorFrom(d[1]);
  TWDirection3 snapped{};
  TWSMGetSnappedUnitVector(&snapped, &raw);
  *tangent = TWAsVector(snapped);
  return 0;
}

int KrMGetAbsoluteThicknessDirection(const KrMLoftedFlangeSection &section, int materialSide, TWVector3 *direction,
                                     TWPoint3 *reference, TWVector3 *thicknessDirection) {
  if (section.kind != kKrMLoftedFlangeWireSection) return 0;
  int open = 0, start = 0, end = 0;
  if (KrMOpenWire(section.wire, &open, &start, &end) || !start) return 0;
  TWPoint3 p;
  if (!VertexPosition(start, &p)) return 0;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> senses;
  // The start must be a free end with exactly one edge; otherwise there would be no single tangent
  // to take.
  if (QZ_VERTEX_ask_oriented_edges(start, edges.count_out(), edges.out(), senses.out()) != QZ_ERROR_no_errors ||
      edges.count() != 1)
    return 0;
  QZ_tag_t curve = 0;
  QZ_logical_t sense = 0;
  if (QZ_EDGE_ask_oriented_curve(edges[0], &curve, &sense) != QZ_ERROR_no_errors || !curve) return 0;
  TWVector3 t;
  if (KrMCurveTangent(curve, p, &t)) return 0;
  // The thickness goes square to both the start tangent and the section direction. Tangent (1,0,0)
  // and direction (0,0,1) give (0,-1,0) for side 2, and the next line turns it to (0,1,0) for side
  // 1.
  TWVector3 k = TWUnitVector(TWCross(t, section.direction));
  if (materialSide != 2) k = -k;
  *direction = section.direction;
  *reference = p;
  *thicknessDirection = k;
  return 1;
}

int KrMGetTheEndPointsOfTheEdgeContainingRefPt(int wire, const TWPoint3 &reference, TWPoint3 *p, TWPoint3 *q) {
  int vertex = 0;
  if (KrMFindVertexAtPoint(wire, reference, &vertex) || !vertex) return 0;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> senses;
  // Exactly one edge is required, so the reference point has to be at a free end of the wire; at
  // an inner vertex the edge would be ambiguous.
  if (QZ_VERTEX_ask_oriented_edges(vertex, edges.count_out(), edges.out(), senses.out()) != QZ_ERROR_no_errors ||
      edges.count() != 1)
    return 0;
  double a[3], b[3];
  if (!TW_EDGE_ask_end_points(edges[0], a, b)) return 0;
  *p = TWPointFrom(a);
  *q = TWPointFrom(b);
  return 1;
}

// Searches the section's stored edge list and not the wire, so that list must be up to date. The
// first edge with the section's segment id wins, and a failure to read an id ends the search.
int KrMFindSectionEdgeBySegmentId(const KrMLoftedFlangeSection &section, int *edge) {
  for (int e : section.edges) {
    int id = 0;
    if (KrMMNKRGetSegmentId(e, &id) < 0) return 0;
    if (id == section.segmentId) {
      *edge = e;
      return 1;
    }
  }
  return 0;
}

// Finding nothing is not an error: the result is TW_OK with the edge set to 0, so callers must
// check both. Only end points are compared, in either order, so the first edge joining them is
// taken whatever its curve.
int KrMFindEdgeBetweenPoints(int body, const TWPoint3 &a, const TWPoint3 &b, int *edge) {
  *edge = 0;
  TWKernelArray<QZ_tag_t> edges;
  if (int err = QZ_BODY_ask_edges(body, edges.count_out(), edges.out())) return err;
  for (QZ_tag_t e : edges) {
    QZ_tag_t v[2] = {0, 0};
    if (int err = QZ_EDGE_ask_vertices(e, v)) return err;
    TWPoint3 p, q;
    // A closed edge has one vertex and joins no two points.
    if (!v[0] || !v[1] || v[0] == v[1]) continue;
    if (!KrMVertexPosition(v[0], &p) || !KrMVertexPosition(v[1], &q)) return TW_E_FAIL;
    if ((TWSMArePointsCoincident(p, a) && TWSMArePointsCoincident(q, b)) ||
        (TWSMArePointsCoincident(p, b) && TWSMArePointsCoincident(q, a))) {
      *edge = e;
      return TW_OK;
    }
  }
  return TW_OK;
}

// Takes the first edge whose sense leaves the vertex and tags it, so that the closed wire's start
// can be found again after rounding. Returns 0 if no edge leaves or the tag cannot be put, and
// then the output is not written.
int KrMTagFirstForwardEdgeOfVertex(int *edge, int vertex) {
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> leaves;
  if (QZ_VERTEX_ask_oriented_edges(vertex, edges.count_out(), edges.out(), leaves.out()) != QZ_ERROR_no_errors) return 0;
  for (int i = 0; i < edges.count(); ++i) {
    if (!leaves[i]) continue;
    if (KrMSMPutAttribute(edges[i], kKrMLoftClosedStartEdge)) {
      TWPrintMessage("KrMSMPutAttribute");
      return 0;
    }
    *edge = edges[i];
    return 1;
  }
  return 0;
}

namespace {

// Whether every vertex of the wire, moved by the shift, lies on a vertex of the other wire.
bool WireMovesOntoWire(int wire, const TWVector3 &shift, int other) {
  // The shift is applied to a copy, so the section's own wire stays in place.
  CTWScratchBody copy;
  if (QZ_ENTITY_copy(wire, copy.Out()) != QZ_ERROR_no_errors) return false;
  const QZ_VECTOR_t by = TWToKernel(shift);
  CTWScratchEntity move;
  if (QZ_TRANSF_create_translation(&by, move.Out()) != QZ_ERROR_no_errors) return false;
  if (QZ_BODY_transform(copy.Get(), move.Get(), tw::kLinearTolerance) != QZ_ERROR_no_errors) return false;
  std::vector<int> moved, target;
  if (TWAskKernelList(QZ_BODY_ask_vertices, copy.Get(), &moved) ||
      TWAskKernelList(QZ_BODY_ask_vertices, other, &target))
    return false;
  std::vector<TWPoint3> targets;
  for (int w : target) {
    TWPoint3 q;
    if (!VertexPosition(w, &q)) return false;
    targets.push_back(q);
  }
  for (int v : moved) {
    TWPoint3 p;
    if (!VertexPosition(v, &p)) return false;
    // Each moved vertex needs some partner within the coincidence test, in no particular order, so
    // the two wires may number their vertices differently.
    if (std::none_of(targets.begin(), targets.end(), [&](const TWPoint3 &q) { return TWSMArePointsCoincident(p, q); }))
      return false;
  }
  return true;
}

}  // namespace

bool KrMAreCrossSectionsTranslatedCopies(int count, const KrMLoftedFlangeSection *sections, const TWVector3 &direction,
                                         bool *singleEdge) {
  *singleEdge = false;
  if (count != 2) return false;
  // The second section may lie either way along the section direction: a copy moved the
  // distance either way must land on it.
  const double distance = TWSMGetTopolDistance(sections[0].wire, sections[1].wire);
  // With a unit direction along z and wires at z = 0 and z = 10, the distance is 10: the shift by
  // -10 finds no partners, and the shift by +10 lands on the second wire.
  if (!WireMovesOntoWire(sections[0].wire, -distance * direction, sections[1].wire) &&
      !WireMovesOntoWire(sections[0].wire, distance * direction, sections[1].wire))
    return false;
  // Each section must also have at least one curved edge shorter than the short-arc limit, the
  // sign of a corner rounded at radius 0. A section of straight edges only, or one whose arcs are
  // all real bends, makes the answer false.
  for (int k = 0; k < 2; ++k) {
    bool shortArc = false;
    for (int edge : sections[k].edges) {
      if (TWVYIsLinearEdge(edge)) continue;
      double length = 0;
      if (TWSMGetEdgeLength(edge, &length)) return false;
      if (length < kShortArcLength) shortArc = true;
    }
    if (!shortArc) return false;
  }
  *singleEdge = sections[0].edges.size() == 1 && sections[1].edges.size() == 1;
  return true;
}

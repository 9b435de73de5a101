/*
 * Makes a flange's bend out of a strip of the part itself: two lines imprinted on both layers
 * bound the strip, which is refolded into a body of its own, joined to a fill body and finally cut
 * away from the part. NewBendBuild carries this out as a fixed list of steps, and a step can run
 * only after those that set the members it reads. Integer markers on faces and edges let later
 * steps find entities again after the kernel has divided or refolded them. The free functions do
 * the imprinting, interval stretching and naming, and the last two complete the union with the
 * fill.
 */
#include "flange/new_bend.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "flange/new_bend_attributes.h"
#include "sheetmetal/edge_curve_queries.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/curve_surface_geometry.h"
#include "flange/bend_fill.h"
#include "base/build_steps.h"
#include "flange/bulge_profiles.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/flange_topology_queries.h"
#include "flange/new_bend_split.h"
#include "flange/tool_vectors.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/flange_edge_points.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sm_face_bend.h"
#include "unfold/rebend_driver.h"

namespace {

// Start value of the nearest-edge search, and the sign afterwards that no edge was found; an edge
// at this distance or farther is never picked.
constexpr double kFarAway = 100000.0;
// Cut strips are no sheet-metal face of their own until the split removes them.
constexpr TWSMID kCutFaceId{-1, -1};
// Attribute mode the new bend hands to the bend-attribute placement.
constexpr int kNewBendMode = 100;

using flangetools::Foot;
using flangetools::Snap;

// Zero stands for no marker, so callers compare the result with non-zero marker values only.
int FirstMarker(int entity) {
  int value = 0;
  return KrMSMGetAttribute(entity, &value) ? value : 0;
}

// The old marker goes first. If the put then fails, the entity is left without the marker that was
// removed, and the status tells the caller.
int ReplaceMarker(int entity, int value) {
  int status = KrMSMRemoveAttribute(entity);
  if (status == 0) status = KrMSMPutAttribute(entity, value);
  return status;
}

// A kernel line along the direction through the point and its interval between two points of it.
struct BoundedLine {
  CTWScratchEntity line;
  double interval[2] = {0, 0};
  // Move puts another tag in the holder, so ask for the curve again after a move instead of
  // keeping the earlier tag.
  [[nodiscard]] int curve() const { return line.Get(); }
  bool Make(const TWPoint3 &through, const TWVector3 &direction, const TWPoint3 &a, const TWPoint3 &b) {
    const double p[3] = {through.x, through.y, through.z}, d[3] = {direction.x, direction.y, direction.z};
    QZ_INTERVAL_t unused{};
    if (TW_LINE_create(p, d, line.Out(), &unused) != 0) return false;
    return Bound(a, b);
  }
  bool Bound(const TWPoint3 &a, const TWPoint3 &b) {
    const QZ_VECTOR_t va = TWToKernel(a), vb = TWToKernel(b);
    QZ_INTERVAL_t range{};
    // On failure the interval keeps its former values, so it is usable only after a true result.
    if (QZ_CURVE_find_vector_interval(curve(), &va, &vb, &range) != QZ_ERROR_no_errors) return false;
    interval[0] = range.value[0];
    interval[1] = range.value[1];
    return true;
  }
  // The interval is left as it is. That fits the pure translation used here, because shifting a
  // line does not change lengths along it.
  bool Move(int transform) {
    QZ_tag_t moved = 0;
    if (QZ_GEOM_transform(curve(), transform, tw::kLinearTolerance, &moved) != QZ_ERROR_no_errors) return false;
    line.Reset(moved);  // a copy that moved replaces the line, which goes
    return true;
  }
  bool End(int which, TWPoint3 *out) const {
    QZ_VECTOR_t p{};
    if (QZ_CURVE_eval(curve(), interval[which], 0, &p) != QZ_ERROR_no_errors) return false;
    *out = TWPointFrom(p);
    return true;
  }
};

// Keeps only the first face-and-bend attribute of a cut strip and, when asked, marks it as no
// sheet-metal face of its own.
int PrepareCutStrip(int face, bool clearIds) {
  int attribute = 0;
  if (!TWSMHasSMFaceAttribute(face, &attribute)) return TW_E_FAIL;
  const int status = TWSMDeleteExtraFABAttributes(face);
  if (status != 0) return status < 0 ? status : TW_E_FAIL;
  if (!clearIds) return TW_OK;
  // The attribute is looked up again because the call above deletes attributes on this face, so
  // the tag found earlier need not be the one that remained. Both the face's own id and its
  // partner's id get the cut value.
  if (!TWSMHasSMFaceAttribute(face, &attribute) || TWSMFABAttrSetId(&attribute, &kCutFaceId, 1) != 0 ||
      TWSMFABAttrSetOtherId(&attribute, &kCutFaceId, 1) != 0)
    return TW_E_FAIL;
  return TW_OK;
}

std::vector<int> FacesMarked(int body, int value) {
  TAG_LIST faces;
  // A search that fails and one that finds nothing both give an empty list, so callers treat the
  // two alike.
  if (KrMSMFindAttributeWithThisId(body, value, &faces) != 0) return {};
  return faces.to_vector();
}

// The normal at the face's last vertex (the last vertex of its edge list).
bool NormalAtLastVertex(int face, TWVector3 *n) {
  TAG_LIST vertices;
  // A face bounded by no vertex, such as one with only closed edges, gives no point to measure at
  // and counts as a failure.
  if (!query_topology(face, TWVertexClass, &vertices) || vertices.valid_count() == 0) return false;
  const std::vector<int> all = vertices.to_vector();
  double p[3];
  return TWGetVertexPoint(all.back(), p) == 0 && TWGetFaceUnitNormal(face, TWPointFrom(p), n);
}

// The bend's end face that carries the bend-line marker: marked itself, or the face other than
// the layer faces at an edge the refold left marked.
int BendEndFace(int bend, int marker) {
  const std::vector<int> marked = FacesMarked(bend, marker);
  if (!marked.empty()) return marked.front();
  TAG_LIST edges;
  if (!query_topology(bend, TWEdgeClass, &edges)) return 0;
  // The layer faces meet the end face along the same marked edge, so they have to be ruled out by
  // their own markers. A marked edge with nothing but layer faces is passed over and the search
  // goes on.
  for (int edge : edges.to_vector()) {
    if (FirstMarker(edge) != marker) continue;
    TAG_LIST faces;
    if (!query_topology(edge, TWFaceClass, &faces)) return 0;
    for (int face : faces.to_vector())
      if (KrMSMHasAttributeValue(face, kTWSMFillLayerMarker1) != 1 && KrMSMHasAttributeValue(face, kTWSMFillLayerMarker2) != 1) return face;
  }
  // Zero also covers a failed query; KrMBindBendEndFaces takes it as nothing to name and reports
  // success.
  return 0;
}

}  // namespace

void TWSMGetBendEndReferences(const TWVector3 &chord, const TWVector3 &dBend, int segmentId1, int segmentId2, int *refA,
                              int *refB) {
  // The sense of the chord decides which segment belongs to which end. With chord (1,0,0) and
  // dBend (-1,0,0) the product is -1, so refA becomes segmentId2 and refB segmentId1. A product of
  // zero counts as against.
  const bool along = TWDot(chord, dBend) > 0;
  *refA = along ? segmentId1 : segmentId2;
  *refB = along ? segmentId2 : segmentId1;
  // One id at both ends could not tell them apart, so neither end gets a reference.
  if (*refA && *refA == *refB) *refA = *refB = 0;
}

int KrMBindBendEndFaces(int bend, const TWVector3 &dBend, int secondNamingTag, int body, int firstNamingTag, int source,
                        int refA, int refB, int layerFaceA, int layerFaceB) {
  const int end = BendEndFace(bend, kTWSMBendLine2Marker);
  if (!end) return TW_OK;
  TAG_LIST around;
  // Asking a face for faces yields its neighbours. The end face and those neighbours are named
  // together, less the two layer faces the caller passes in; a zero there excludes nothing.
  if (!query_topology(end, TWFaceClass, &around)) return TW_E_FAIL;
  std::vector<int> named = {end};
  for (int face : around.to_vector())
    if (face != layerFaceA && face != layerFaceB) named.push_back(face);
  for (int face : named) {
    TWVector3 n;
    if (!NormalAtLastVertex(face, &n)) return TW_E_FAIL;
    // The refold may already have named the face, and that name has to go before the new one is
    // registered.
    if (KrMHasMoniker(face) && KrMRemoveMoniker(face, 1) != 0) return TW_E_FAIL;
    // The face's own normal picks the side: facing along dBend it gets the along marker and refB,
    // otherwise the against marker and refA. KrMBindRefoldedBendFaces uses the same pairing, so
    // the two must change together.
    const bool along = TWDot(n, dBend) > 0;
    const int status = KrMRegisterFlangeBindData(face, secondNamingTag, body, 1, 1,
                                                 along ? kTWSMFillSideAlong : kTWSMFillSideAgainst, firstNamingTag,
                                                 source, along ? refB : refA);
    // Only negative codes stop the naming; a positive status counts as done.
    if (status < 0) return status;
  }
  return TW_OK;
}

int TWSMFindBaseReferenceFace(int body, int *sideFace, int *baseEdge) {
  if (!sideFace || !baseEdge) return TW_E_INVALIDARG;
  TAG_LIST sides;
  int status = KrMSMFindAttributeWithThisId(body, kTWSMFlangeReferenceMarker, &sides);
  if (status != 0) return status < 0 ? status : TW_E_FAIL;
  const std::vector<int> candidates = sides.to_vector();
  if (candidates.empty()) return TW_E_FAIL;
  // A sole candidate is taken as it is. Among several, the order of trust is a contour vertex
  // marker, then the base edge marker, then simply the last face in the list.
  int side = candidates.size() == 1 ? candidates.front() : 0;
  const auto firstWith = [&](int wanted, auto test) {
    for (int face : candidates) {
      TAG_LIST items;
      // A face whose query fails is skipped here, not reported, so a later candidate can still be
      // chosen.
      if (!query_topology(face, wanted, &items)) continue;
      for (int item : items.to_vector())
        if (test(FirstMarker(item))) return face;
    }
    return 0;
  };
  if (!side) side = firstWith(TWVertexClass, [](int v) { return v == kTWSMContourVertexMarkerA || v == kTWSMContourVertexMarkerB; });
  if (!side) side = firstWith(TWEdgeClass, [](int v) { return v == kTWSMBaseEdgeMarker; });
  if (!side) side = candidates.back();
  *sideFace = side;
  TAG_LIST edges;
  if (!query_topology(side, TWEdgeClass, &edges)) return TW_E_FAIL;
  for (int edge : edges.to_vector())
    if (FirstMarker(edge) == kTWSMBaseEdgeMarker) {
      *baseEdge = edge;
      return TW_OK;
    }
  // With no marked edge on the side face, the base edge is taken as the first edge it shares with
  // the first face marked as bend base. No shared edge means failure.
  TAG_LIST bases;
  status = KrMSMFindAttributeWithThisId(body, kTWSMBendBaseFaceMarker, &bases);
  if (status != 0) return status < 0 ? status : TW_E_FAIL;
  if (bases.valid_count() == 0) return TW_E_FAIL;
  TAG_LIST common;
  if (!TWSMGetCommonEdgesOfFaces(side, bases.to_vector().front(), &common) || common.valid_count() == 0)
    return TW_E_FAIL;
  *baseEdge = common.to_vector().front();
  return TW_OK;
}

int TWSMImprintBoundedCurveOnFace(int *face, int curve, const double interval[2], int referenceFace, int marker,
                                  int *piece) {
  if (!face || !*face || !piece) return TW_E_INVALIDARG;
  int nEdges = 0, nFaces = 0;
  TWKernelArray<QZ_tag_t> edges, faces;
  // The curve must leave at least one edge and add at most one face. Edges without a new face are
  // accepted: the line then lies in the face without dividing it.
  if (QZ_FACE_imprint_curve(*face, curve, interval[0], interval[1], &nEdges, edges.out(), &nFaces, faces.out()) !=
          QZ_ERROR_no_errors ||
      nEdges == 0 || nFaces > 1)
    return TW_E_FAIL;
  if (marker != kTWSMNoMarker)
    for (int i = 0; i < nEdges; ++i) {
      const int status = KrMSMPutAttribute(edges[i], marker);
      if (status != 0) return status;
    }
  *piece = nFaces == 1 ? faces[0] : *face;
  TAG_LIST adjacent;
  // On return *piece is the part next to the reference face and *face the rest. The old tag is
  // tested, since the kernel may leave it on either side of the line; if it touches the reference
  // face the two change places. With no new face both name the same face and the swap does
  // nothing.
  if (!query_topology(*face, TWFaceClass, &adjacent)) return TW_E_FAIL;
  if (adjacent.find(referenceFace) >= 0) std::swap(*face, *piece);
  return TW_OK;
}

// Pushes each end that is not yet on an edge of the face outward to the nearest straight edge
// lying directly ahead, so that an imprint can reach right across. The interval is written only on
// success.
int TWSMExtendIntervalToFaceEdges(int face, int curve, double interval[2]) {
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  QZ_VECTOR_t x[2];
  if (QZ_FACE_ask_edges(face, &n, edges.out()) != QZ_ERROR_no_errors ||
      QZ_CURVE_eval(curve, interval[0], 0, &x[0]) != QZ_ERROR_no_errors ||
      QZ_CURVE_eval(curve, interval[1], 0, &x[1]) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  for (int end = 0; end < 2; ++end) {
    // The second pass may see the first end already moved. It moved along the same line, so the
    // outward direction stays the same.
    const TWPoint3 p = TWPointFrom(x[end]), other = TWPointFrom(x[1 - end]);
    bool onEdge = false;
    for (int i = 0; i < n && !onEdge; ++i) {
      QZ_tag_t topol = 0;
      onEdge = QZ_EDGE_contains_vector(edges[i], &x[end], &topol) == QZ_ERROR_no_errors && topol;
    }
    if (onEdge) continue;
    const TWVector3 u = Snap((p - other));
    double best = kFarAway;
    TWPoint3 target{};
    for (int i = 0; i < n; ++i) {
      if (!TWVYIsLinearEdge(edges[i])) continue;
      double y[3];
      if (TWGetClosestPointOnTopol(edges[i], p.x, p.y, p.z, y) != 0) return TW_E_FAIL;
      const TWVector3 toward = (TWPointFrom(y) - p);
      const double d = TWMathLength(toward);
      // A point at no distance gives no direction and would divide by zero.
      if (d <= 0) continue;
      const QZ_VECTOR_t a{{toward.x / d, toward.y / d, toward.z / d}}, b{{u.x, u.y, u.z}};
      QZ_logical_t equal = QZ_LOGICAL_false;
      if (QZ_VECTOR_is_equal(&a, &b, &equal) != QZ_ERROR_no_errors) return TW_E_FAIL;
      // Only an edge whose closest point lies exactly in the outward direction counts. With the
      // end at (10,0,0), the other at (0,0,0) and an edge along x = 12, the closest point is
      // (12,0,0), the unit vector (1,0,0) matches and the end moves by 2. An edge at x = -3 gives
      // (-1,0,0) and is ignored.
      if (equal && d < best) {
        best = d;
        target = TWPointFrom(y);
      }
    }
    // With no edge ahead, or one nearer than the point tolerance, the end stays where it was; this
    // is not an error.
    if (best < kFarAway && best > tw::kPointTolerance) x[end] = TWToKernel(target);
  }
  QZ_INTERVAL_t range{};
  if (QZ_CURVE_find_vector_interval(curve, &x[0], &x[1], &range) != QZ_ERROR_no_errors) return TW_E_FAIL;
  interval[0] = range.value[0];
  interval[1] = range.value[1];
  return TW_OK;
}

int TWSMIsSegmentOffLine(const TWPoint3 &S1, const TWPoint3 &S2, const TWPoint3 &P1b, const TWPoint3 &P2b) {
  // The line is taken as endless, so feet beyond P1b or P2b still count as on it; only the
  // sideways distance matters. One end off the line is enough for a result of 1.
  const TWVector3 d = Snap((P2b - P1b));
  double foot[3];
  return TWProjectPointOntoLine(S1, P1b, d, foot) > tw::kLinearTolerance ||
         TWProjectPointOntoLine(S2, P1b, d, foot) > tw::kLinearTolerance;
}

int KrMBindRefoldedBendFaces(int bendBody, const TWVector3 &dBend, int secondNamingTag, int body, int firstNamingTag,
                             int refA, int refB) {
  TAG_LIST faces;
  if (!query_topology(bendBody, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int face : faces.to_vector()) {
    // Named faces keep their names, including the end faces NameBendEnds has already dealt with.
    if (KrMHasMoniker(face)) continue;
    TAG_LIST edges;
    if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
    for (int edge : edges.to_vector()) {
      // A bend-line marker moves from the edge up to its unnamed face. The first marked edge
      // settles it, so a face never takes both line markers.
      const int value = FirstMarker(edge);
      if (value != kTWSMBendLine1Marker && value != kTWSMBendLine2Marker) continue;
      if (KrMSMRemoveAttributeWithValue(edge, value) != 0 || ReplaceMarker(face, value) != 0) return TW_E_FAIL;
      break;
    }
  }
  int marked = bendBody;
  // The side markers set here are what the loop below searches for, so this call has to come
  // first.
  const int status = TWSMMarkFaceSidesByDirection(&marked, &dBend);
  if (status < 0) return status;
  for (const auto &[marker, ref] : {std::pair{kTWSMFillSideAgainst, refA}, std::pair{kTWSMFillSideAlong, refB}}) {
    const std::vector<int> found = FacesMarked(bendBody, marker);
    // Only the first face found for each side is named. A side without a face is passed over, not
    // treated as a failure.
    if (found.empty() || KrMHasMoniker(found.front())) continue;
    if (KrMRegisterFlangeBindData(found.front(), secondNamingTag, body, 1, 1, marker, firstNamingTag, 0, ref) != 0)
      return TW_E_FAIL;
  }
  return TW_OK;
}

int TWSMDeleteLayerFaceAttributes(int body) {
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  return TWSMDeleteLayerFaceAttributes(faces.to_vector());
}

int TWSMDeleteLayerFaceAttributes(const std::vector<int> &faces) {
  // The layer markers tell which faces to strip, so they must still be in place when this runs. A
  // failure stops at that face, with earlier ones already stripped.
  for (int face : faces)
    if ((KrMSMHasAttributeValue(face, kTWSMFillLayerMarker2) == 1 || KrMSMHasAttributeValue(face, kTWSMFillLayerMarker1) == 1) &&
        !TWSMDeleteSMFABAttribute(face))
      return TW_E_FAIL;
  return TW_OK;
}

namespace {

// Finite numbers and a bend the kernel can make.
bool IsSaneNewBend(const TWSMNewBendArgs &a) {
  if (!a.body || !*a.body || !a.bend || !a.baseFace) return false;
  // Infinity would pass the range tests below, and the neutral factor and developed length have no
  // other test at all. A null plate is allowed, as FindFlangeNormal can do without one.
  for (double v : {a.bendAngle, a.bendRadius, a.neutralFactor, a.thickness, a.developedLength})
    if (!std::isfinite(v)) return false;
  for (const TWPoint3 &p : {a.S1, a.S2, a.P1b, a.P2b, a.Q1, a.Q2, TWPoint3{a.chord.x, a.chord.y, a.chord.z}})
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  // Coincident points would leave dBase_ without a direction, and every step from Orient on leans
  // on it.
  if (TWMathPointsEqual(a.P1b, a.P2b)) return false;
  // A radius of zero is accepted; an angle of zero or a full turn is not.
  return a.thickness > 0 && a.bendRadius >= 0 && a.bendAngle > 0 && a.bendAngle < 2 * M_PI;
}

// The new bend in its steps; each step hands on what it finds to the next through members.
class NewBendBuild {
 public:
  explicit NewBendBuild(const TWSMNewBendArgs &a)
      : a_(a), S1_(a.S1), S2_(a.S2), Q1_(a.Q1), Q2_(a.Q2), P1b_(a.P1b), P2b_(a.P2b), baseFace_(a.baseFace) {}

  int Run() {
    using Step = int (NewBendBuild::*)();
    // The order is binding. For example, FindBendDirection needs nTarget_, and ImprintOtherLayer
    // shifts the very lines the two earlier imprints used, so it cannot run before them.
    static constexpr Step kSteps[] = {
        &NewBendBuild::FindReferenceFaces, &NewBendBuild::Orient,           &NewBendBuild::TakeNormals,
        &NewBendBuild::FindFlangeNormal,   &NewBendBuild::FindBendDirection, &NewBendBuild::ImprintFirstLine,
        &NewBendBuild::ImprintSecondLine,  &NewBendBuild::MarkFirstBendFace, &NewBendBuild::ImprintOtherLayer,
        &NewBendBuild::PlaceBendAttributes, &NewBendBuild::Refold,          &NewBendBuild::NameBendEnds,
        &NewBendBuild::AddFill};
    // A step that fails ends the build before the part is split, but lines already imprinted and
    // attributes already placed are not undone here.
    if (const int status = TWRunBuildSteps(*this, kSteps); status != 0) return status;
    return Split();
  }

 private:
  // 1-3: the side face, the base edge, the opposite face, its layer and the base fold transform.
  int FindReferenceFaces() {
    const int status = TWSMFindBaseReferenceFace(*a_.body, &side_, &baseEdge_);
    if (status != 0) return status;
    TAG_LIST others;
    if (!TWSMGetOtherLayerFaces(a_.baseFace, &others).Success() || others.valid_count() == 0) return TW_E_FAIL;
    if (others.valid_count() == 1) {
      opposite_ = others.to_vector().front();
    } else {
      // Of several faces on the other layer, the one wanted shares an edge with the side face. If
      // exactly one does, it is taken; if more do, the library lookup decides; if none does,
      // opposite_ stays zero and the check below fails.
      int sharing = 0;
      for (int face : others.to_vector()) {
        TAG_LIST common;
        if (TWSMGetCommonEdgesOfFaces(face, side_, &common) && common.valid_count() > 0) {
          opposite_ = face;
          ++sharing;
        }
      }
      if (sharing > 1 && TWSMFindOtherLayerFace(a_.baseFace, *a_.body, &opposite_) != 0) return TW_E_FAIL;
    }
    int oppositeAttr = 0, baseAttr = 0;
    if (!opposite_ || !TWSMHasSMFaceAttribute(opposite_, &oppositeAttr) ||
        !TWSMHasSMFaceAttribute(a_.baseFace, &baseAttr) || TWSMFABAttrGetLayer(&oppositeAttr, &L_) != 0 ||
        TWSMFABAttrGetTmat(&baseAttr, &M_) != 0)
      return TW_E_FAIL;
    return 0;
  }

  // 4: the profile feet, the flange-side points and the base edge's ends all run along dBase.
  int Orient() {
    // After this step, index 1 and index 2 mean the same end for every pair. With P1b (0,0,0) and
    // P2b (10,0,0), feet at x = 8 and x = 2 are swapped. RememberClosing pairs T1_ with V0_ and
    // T2_ with V1_, and its rectangle would cross itself otherwise.
    dBase_ = Snap((P2b_ - P1b_));
    if (TWDot(Snap((S2_ - S1_)), dBase_) < 0) std::swap(S1_, S2_);
    if (TWDot(Snap((Q2_ - Q1_)), dBase_) < 0) std::swap(Q1_, Q2_);
    QZ_tag_t vertices[2] = {0, 0};
    double v0[3], v1[3];
    if (QZ_EDGE_ask_vertices(baseEdge_, vertices) != QZ_ERROR_no_errors || TWGetVertexPoint(vertices[0], v0) != 0 ||
        TWGetVertexPoint(vertices[1], v1) != 0)
      return TW_E_FAIL;
    V0_ = TWPointFrom(v0);
    V1_ = TWPointFrom(v1);
    if (TWDot(Snap((V1_ - V0_)), dBase_) < 0) std::swap(V0_, V1_);
    return 0;
  }

  // 5: the side face's normal (at its middle when it is curved) and the base face's.
  int TakeNormals() {
    if (TWVYIsPlanar(side_)) {
      if (!TWGetFaceUnitNormal(side_, &nSide_)) return TW_E_FAIL;
    } else {
      // Later steps use nSide_ as one constant direction, so on a curved face this single normal
      // stands for the whole of it.
      double centre[3];
      if (!TWSMGetFaceUVBoxCentrePoint(side_, centre) || !TWGetFaceUnitNormal(side_, TWPointFrom(centre), &nSide_))
        return TW_E_FAIL;
    }
    return TWGetFaceUnitNormal(a_.baseFace, &nBase_) ? 0 : TW_E_FAIL;
  }

  // 6: the flange's normal, turned from the side face's without a plate, else read off the plate.
  int FindFlangeNormal() {
    if (!a_.plate) {
      // The turn is about the direction of the base edge. With nSide_ (1,0,0), nBase_ (0,0,1) and
      // a bend of 90 degrees, the side normal turns by the remaining 90 degrees and ends as
      // (0,0,1), the plate lying flat on the side plane's far turn.
      const TWTmat turn = TWMathRotationTmat(Q1_, TWCross(nSide_, nBase_), M_PI - a_.bendAngle);
      nTarget_ = TWMathTransformVector(turn, nSide_);
      // The sense is settled by the base face, so the result never points away from the base
      // normal.
      if (TWDot(nTarget_, nBase_) < 0) nTarget_ = -nTarget_;
      return 0;
    }
    std::vector<int> plateFaces = FacesMarked(a_.plate, kTWSMFlangeReferenceMarker);
    if (plateFaces.empty()) plateFaces = FacesMarked(a_.plate, kTWSMFlangeReferenceFallbackMarker);
    if (plateFaces.empty() || !TWGetFaceUnitNormal(plateFaces.front(), &nTarget_)) return TW_E_FAIL;
    return 0;
  }

  // 7: where the side plane and the flange plane meet, along dBase.
  int FindBendDirection() {
    dBend_ = dBase_;
    // Equal normals mean parallel planes with no line in common, so the base direction stands. At
    // a right angle the difference is 1 and the planes are intersected.
    if (std::fabs(1 - TWDot(nTarget_, nSide_)) >= tw::kParallelTolerance) {
      double point[3], direction[3];
      if (!TWSMIntersectPlanes(P1b_, Snap(nSide_), Q1_, Snap(nTarget_), point, direction)) return TW_E_FAIL;
      dBend_ = TWVectorFrom(direction);
    }
    // An intersection line has no preferred sense. It has to run with dBase_ because its sign
    // later decides which end gets which marker and reference.
    if (TWDot(dBend_, dBase_) < 0) dBend_ = -dBend_;
    return 0;
  }

  // 8: line 1 on the base face.
  int ImprintFirstLine() {
    if (!line1_.Make(P1b_, dBase_, P1b_, P2b_)) return TW_E_FAIL;
    const int status = TWSMImprintBoundedCurveOnFace(&baseFace_, line1_.curve(), line1_.interval, side_,
                                                     kTWSMBendLine1Marker, &bendFace1_);
    split_ = baseFace_ != bendFace1_;
    return status;
  }

  // 9: line 2, half the developed length across the bend, when it falls inside the strip.
  int ImprintSecondLine() {
    const TWVector3 half = a_.developedLength * 0.5 * nSide_;
    T1_ = TWMathPointPlusVector(Foot(S1_, P1b_, dBase_), half);
    T2_ = TWMathPointPlusVector(Foot(S2_, P1b_, dBase_), half);
    const TWPoint3 Tm{(T1_.x + T2_.x) / 2, (T1_.y + T2_.y) / 2, (T1_.z + T2_.z) / 2};
    {
      const QZ_VECTOR_t probes[3] = {TWToKernel(T1_), TWToKernel(T2_), TWToKernel(Tm)};
      QZ_FACE_contains_vectors_o_t options{2, 0.0};
      TWKernelArray<QZ_tag_t> where;
      if (QZ_FACE_contains_vectors(bendFace1_, &options, 3, probes, where.out()) != QZ_ERROR_no_errors || !where)
        return TW_E_FAIL;
      // A probe counts only if the query returns the face itself. One hit among the two ends and
      // the middle is enough, so a line that runs partly beyond the strip is still drawn.
      for (int i = 0; i < 3; ++i) secondLine_ = secondLine_ || static_cast<int>(where[i]) == bendFace1_;
    }
    if (!secondLine_) return ReplaceMarker(baseEdge_, kTWSMBendLine2Marker);
    const TWVector3 d2 = Snap((T2_ - T1_));
    int status = split_ ? ClipSecondLine() : (RememberClosing(), 0);
    if (status != 0) return status;
    if (!line2_.Make(T1_, d2, T1_, T2_)) return TW_E_FAIL;
    int piece = 0;
    status = TWSMImprintBoundedCurveOnFace(&bendFace1_, line2_.curve(), line2_.interval, side_, kTWSMBendLine2Marker,
                                           &piece);
    if (status != 0 || !split_) return status;
    cutFace_ = piece;
    return PrepareCutStrip(cutFace_, true);
  }

  // With the base face split, line 2 runs between the base edge's neighbours in the strip.
  int ClipSecondLine() {
    int previous = 0, next = 0;
    const int status = TWGetAdjacentEdgesInFaceLoop(baseEdge_, bendFace1_, &previous, &next);
    if (status != 0) return status;
    double x[3];
    int segmentClass = 0, edgeClass = 0;
    // Both intersections use the original segment; otherwise the second would work on an end the
    // first had already moved.
    const TWPoint3 t1 = T1_, t2 = T2_;
    const int version = static_cast<int>(a_.computeVersion);
    if (!TWSMIntersectSegmentWithEdge(t1, t2, previous, x, &segmentClass, &edgeClass, version, 1)) return TW_E_FAIL;
    T1_ = TWPointFrom(x);
    if (!TWSMIntersectSegmentWithEdge(t1, t2, next, x, &segmentClass, &edgeClass, version, 0)) return TW_E_FAIL;
    T2_ = TWPointFrom(x);
    // Previous and next follow the sense of the face's loop, not dBase_, so the ends are sorted
    // again.
    if (TWDot(Snap((T2_ - T1_)), dBase_) < 0) std::swap(T1_, T2_);
    return 0;
  }

  // Without the split, the rectangle between line 2 and the base edge closes the cut later.
  void RememberClosing() {
    const TWVector3 dEdge = Snap((V1_ - V0_));
    TWPoint3 U1 = Foot(T1_, V0_, dEdge), U2 = Foot(T2_, V0_, dEdge);
    QZ_tag_t topol = 0;
    QZ_VECTOR_t q = TWToKernel(U1);
    // A corner that falls within the base edge is moved out to the edge's end, so the rectangle
    // covers the whole edge; one beyond the edge stays. With the edge from 0 to 10 and feet at 2
    // and 12, the corners become 0 and 12.
    if (QZ_EDGE_contains_vector(baseEdge_, &q, &topol) == QZ_ERROR_no_errors && topol) U1 = V0_;
    q = TWToKernel(U2);
    topol = 0;
    if (QZ_EDGE_contains_vector(baseEdge_, &q, &topol) == QZ_ERROR_no_errors && topol) U2 = V1_;
    // The first point is repeated to close the ring, which gives the five points Split passes on.
    closing_ = {T1_, T2_, U2, U1, T1_};
  }

  // 10
  int MarkFirstBendFace() { return ReplaceMarker(bendFace1_, kTWSMNewBendFaceMarker); }

  // 11-12: the same lines on the other layer.
  int ImprintOtherLayer() {
    if (!TWGetFaceUnitNormal(bendFace1_, &nBend_)) return TW_E_FAIL;
    CTWScratchEntity shift;
    // The shift goes against the base-side normal, through the sheet: with thickness 2 and normal
    // (0,0,1) it is (0,0,-2), which lands on the opposite face.
    const QZ_VECTOR_t by{{-a_.thickness * nBend_.x, -a_.thickness * nBend_.y, -a_.thickness * nBend_.z}};
    if (QZ_TRANSF_create_translation(&by, shift.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    if (!line1_.Move(shift.Get())) return TW_E_FAIL;
    // The opposite face may reach farther than the base face, so the shifted ends are stretched to
    // its edges before the imprint.
    int status = TWSMExtendIntervalToFaceEdges(opposite_, line1_.curve(), line1_.interval);
    if (status != 0) return status;
    int oppositeFace = opposite_;
    status = TWSMImprintBoundedCurveOnFace(&oppositeFace, line1_.curve(), line1_.interval, side_, kTWSMNoMarker,
                                           &bendFace2_);
    if (status != 0) return status;
    const bool otherDivided = oppositeFace != bendFace2_;
    if (secondLine_) {
      if (!line2_.Move(shift.Get())) return TW_E_FAIL;
      status = TWSMExtendIntervalToFaceEdges(bendFace2_, line2_.curve(), line2_.interval);
      if (status != 0) return status;
      int piece = 0;
      status = TWSMImprintBoundedCurveOnFace(&bendFace2_, line2_.curve(), line2_.interval, side_, kTWSMNoMarker,
                                             &piece);
      if (status != 0) return status;
      if (split_) {
        status = PrepareCutStrip(piece, otherDivided);
        if (status != 0) return status;
      }
    }
    return ReplaceMarker(bendFace2_, kTWSMNewBendFaceMarker);
  }

  // 13-14: bend attributes, paired across the layers.
  int PlaceBendAttributes() {
    if (QZ_FACE_ask_body(side_, &sideBody_) != QZ_ERROR_no_errors) return TW_E_FAIL;
    TAG_LIST layerOne, layerTwo;
    const int status = TWSMPlaceBendAttributesOnNewBendFaces(sideBody_, a_.Bend(), L_, kNewBendMode, M_, &layerOne,
                                                             &layerTwo, 0, nullptr, nullptr);
    if (status != 0) return status;
    int bend1 = 0, bend2 = 0;
    TWSMID id1{}, id2{};
    // Each bend face gets the other's id as its partner. This works only after the placement above
    // has given both their attributes.
    if (!TWSMHasSMBendAttribute(bendFace1_, &bend1) || !TWSMHasSMBendAttribute(bendFace2_, &bend2) ||
        TWSMFABAttrGetId(&bend1, &id1) != 0 || TWSMFABAttrGetId(&bend2, &id2) != 0 ||
        TWSMFABAttrSetOtherId(&bend2, &id1, 1) != 0 || TWSMFABAttrSetOtherId(&bend1, &id2, 1) != 0)
      return TW_E_FAIL;
    return 0;
  }

  // 15-16: the refolded bend; its layer faces lose the names the refold gave them.
  int Refold() {
    TAG_LIST refolded;
    if (!TWSMRefoldBend(nullptr, bendFace1_, sideBody_, a_.thickness, a_.secondNamingTag, a_.featureType,
                        a_.firstNamingTag, &refolded, 0, a_.computeVersion, 0, 0)
             .Success() ||
        refolded.valid_count() == 0)
      return TW_E_FAIL;
    *a_.bend = refolded.to_vector().front();
    // The lists are kept for NameBendEnds, which must leave these faces out when it names the
    // neighbours of the end face.
    listA_ = FacesMarked(*a_.bend, kTWSMFillLayerMarker2);
    listB_ = FacesMarked(*a_.bend, kTWSMFillLayerMarker1);
    for (size_t i = 0; i < listA_.size(); ++i) {
      if (KrMRemoveMoniker(listA_[i], 1) != 0) return TW_E_FAIL;
      if (i < listB_.size() && KrMRemoveMoniker(listB_[i], 1) != 0) return TW_E_FAIL;
    }
    return 0;
  }

  // 17-19: the end references, and the end faces' names when the profile stands off the line.
  int NameBendEnds() {
    TWSMGetBendEndReferences(a_.chord, dBend_, a_.segmentId1, a_.segmentId2, &refA_, &refB_);
    // With the feet on the line, the end faces are left to KrMBindRefoldedBendFaces in AddFill.
    // Off the line they are named here first, and that later call then skips them.
    offLine_ = TWSMIsSegmentOffLine(S1_, S2_, P1b_, P2b_) != 0;
    if (offLine_) {
      const int status =
          KrMBindBendEndFaces(*a_.bend, dBend_, a_.secondNamingTag, *a_.body, a_.firstNamingTag, 0, refA_, refB_,
                              listA_.empty() ? 0 : listA_.back(), listB_.empty() ? 0 : listB_.back());
      if (status != 0) return status < 0 ? status : TW_E_FAIL;
    }
    TW_BODY_save_to_file(*a_.bend, "bendone");
    return 0;
  }

  // 20-28: the fill body, its names and its union with the refolded bend.
  int AddFill() {
    const TWVector3 across = a_.developedLength * nSide_;
    const TWPoint3 G1 = TWMathPointPlusVector(Foot(Q1_, P1b_, dBase_), across);
    const TWPoint3 G2 = TWMathPointPlusVector(Foot(Q2_, P1b_, dBase_), across);
    int edgeFaces[2] = {0, 0};
    {
      int n = 0;
      TWKernelArray<QZ_tag_t> faces;
      if (QZ_EDGE_ask_faces(baseEdge_, &n, faces.out()) != QZ_ERROR_no_errors || n < 1) return TW_E_FAIL;
      edgeFaces[0] = faces[0];
      edgeFaces[1] = n > 1 ? faces[1] : 0;
    }
    // The base edge joins the side face to one other face, and the fill is given that other one;
    // it is zero if the edge has no second face.
    const int edgeFace = edgeFaces[0] != side_ ? edgeFaces[0] : edgeFaces[1];
    const TWPoint3 end1 = secondLine_ ? T1_ : V0_, end2 = secondLine_ ? T2_ : V1_;
    CTWScratchBody made;
    int status = TWSMCreateBendFillBody(P1b_, P2b_, edgeFace, dBend_, Snap(nSide_), Snap(nTarget_), a_.bendAngle,
                                        a_.bendRadius, a_.neutralFactor, a_.thickness, a_.developedLength, end1, end2,
                                        G1, G2, a_.secondNamingTag, a_.featureType, a_.computeVersion, made.Out());
    if (status < 0) return TW_E_FAIL;
    const int fill = made.Release();  // named on the part from here: the caller's mark removes it on a failure
    // The bend's own faces are named while it is still a separate body, before any union mixes
    // them with the fill's.
    status = KrMBindRefoldedBendFaces(*a_.bend, dBend_, a_.secondNamingTag, *a_.body, a_.firstNamingTag, refA_, refB_);
    if (status == 0 && offLine_) status = TWSMMarkSecondFillFaces(fill);
    if (status == 0)
      status = KrMBindNewBendFaces(fill, a_.secondNamingTag, *a_.body, a_.firstNamingTag, 0, refA_, refB_);
    if (status != 0) return status;
    TW_BODY_save_to_file(fill, "bendtwo");
    // A caller that asks for the fill gets it named but not united, and *bend stays apart from it.
    // TWSMFinishFillUnitedElsewhere does the remaining work after the caller's own union.
    if (a_.fill) {
      *a_.fill = fill;
      return 0;
    }
    status = TWSMJoinFillToBend(a_, fill);
    if (status != 0) return status;
    TW_BODY_save_to_file(*a_.bend, "wholebend");
    return 0;
  }

  // 29: the strips leave the part, cut at line 2 or at the closing rectangle.
  int Split() {
    TWSMSplitArgs cut{.sideFace = side_,
                      .bendFace = bendFace1_,
                      .cutFace = cutFace_,
                      .thickness = a_.thickness,
                      .baseDirection = dBase_,
                      .firstNamingTag = a_.firstNamingTag,
                      .secondNamingTag = a_.secondNamingTag,
                      .partBody = *a_.body,
                      .segmentId1 = a_.segmentId1,
                      .segmentId2 = a_.segmentId2,
                      .featureType = a_.featureType,
                      .computeVersion = a_.computeVersion,
                      .body = a_.body,
                      .wantSyncData = a_.wantSyncData};
    if (split_ || closing_.empty()) return TWSMSplitBodyAtNewBend(cut);
    CTWScratchBody sheet;  // ours until the split takes it
    // A bulge of zero makes a straight segment, so the sheet is a plain four-sided outline.
    const double bulges[5] = {0, 0, 0, 0, 0};
    if (TWImprintBulgePolylineOnBody(nBend_, 5, closing_.data(), bulges, nullptr, sheet.Out(), nullptr, 0) != 0)
      return TW_E_FAIL;
    int F = 0;
    TWVector3 nF;
    // The sheet has to face the same way as the bend face; if its normal points against nBend_,
    // the whole body is reversed.
    if (QZ_BODY_ask_first_face(sheet.Get(), &F) != QZ_ERROR_no_errors || !TWGetFaceUnitNormal(F, &nF) ||
        (TWDot(nF, nBend_) < 0 && QZ_BODY_reverse_orientation(sheet.Get()) != QZ_ERROR_no_errors))
      return TW_E_FAIL;
    cut.cutFace = F;
    // Released before the call, so the holder does not delete the sheet afterwards even if the
    // split fails.
    sheet.Release();
    return TWSMSplitBodyAtNewBend(cut);
  }

  // Held by reference, so the arguments must outlive the build. The S and Q points are copied
  // because Orient may swap them, and the caller's stay as they were.
  const TWSMNewBendArgs &a_;
  TWPoint3 S1_, S2_, Q1_, Q2_;
  const TWPoint3 P1b_, P2b_;
  int baseFace_;
  int side_ = 0, baseEdge_ = 0, opposite_ = 0, L_ = 0;
  TWTmat M_{};
  TWVector3 dBase_{}, nSide_{}, nBase_{}, nTarget_{}, dBend_{}, nBend_{};
  TWPoint3 V0_{}, V1_{}, T1_{}, T2_{};
  // Both lines lie on the base face until ImprintOtherLayer shifts them, and they are not shifted
  // back.
  BoundedLine line1_, line2_;
  int bendFace1_ = 0, bendFace2_ = 0, cutFace_ = 0;
  bool split_ = false, secondLine_ = false;
  std::vector<TWPoint3> closing_;
  QZ_tag_t sideBody_ = 0;
  std::vector<int> listA_, listB_;
  int refA_ = 0, refB_ = 0;
  bool offLine_ = false;
};

}  // namespace

int TWSMJoinFillToBend(const TWSMNewBendArgs &a, int fill) {
  // The union comes first because it is the united body's faces that are named and stripped. If it
  // fails, neither is attempted.
  if (const int status = TWSMUniteBendFillWithBend(a.featureType, a.computeVersion, fill, a.bend); status != 0)
    return status;
  (void)KrMBindUnnamedFaces(*a.bend, a.firstNamingTag, a.secondNamingTag);  // names are completed later anyway
  return TWSMDeleteLayerFaceAttributes(*a.bend);
}

int TWSMFinishFillUnitedElsewhere(const TWSMNewBendArgs &a, int bend, const std::vector<int> &faces) {
  (void)KrMBindUnnamedFaces(faces, bend, a.firstNamingTag, a.secondNamingTag);  // names are completed later anyway
  // Only the faces handed in are stripped, so other faces of the body they now belong to keep
  // their attributes.
  return TWSMDeleteLayerFaceAttributes(faces);
}

int TWSMCreateNewBend(const TWSMNewBendArgs &a) {
  // The check precedes all kernel work, so arguments refused here leave the part untouched.
  if (!IsSaneNewBend(a)) return TW_E_INVALIDARG;
  NewBendBuild build(a);
  return build.Run();
}

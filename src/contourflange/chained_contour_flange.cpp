/*
 * Builds one sheet-metal contour flange along a connect edge and the chain of edges around it,
 * sweeping the same open profile over them. Control runs through one object: corner reliefs are
 * cut, the profile is brought to a vertex of the connect edge, the chain is walked to both ends,
 * the later edges are recorded, then the first flange and the later ones are built and the corners
 * closed. Building replaces edges of the body, so later edges are kept as tokens with recorded end
 * points and angles, and looked up again when their turn comes. The profile's starting frame, the
 * records and the list of covered edges are the state these steps share, which fixes their order.
 * A second entry point runs the same build in sync mode and then attributes the old and new layer
 * faces.
 */
#include "contourflange/chained_contour_flange.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "contourflange/base_contour_flange.h"
#include "contourflange/cf_data_model.h"
#include "contourflange/cf_row_column.h"
#include "contourflange/chain_corner_closing.h"
#include "contourflange/chain_walk.h"
#include "contourflange/contour_geometry.h"
#include "contourflange/corner_relief.h"
#include "contourflange/edge_contour_flange.h"
#include "contourflange/flange_bend_attributes.h"
#include "contourflange/flange_extent.h"
#include "contourflange/flange_unite.h"
#include "contourflange/pending.h"
#include "contourflange/profile_checks.h"
#include "diagnostics/services.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/moniker_table.h"
#include "moniker/sm_finders.h"
#include "moniker/sync_attributes.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/sync_mode.h"

namespace {

// With this data model code the caller's choice on joint bends counts and no corners are closed;
// with other codes joint bends are kept and the closing runs at the end.
constexpr int kNoCornerClosing = 175;
constexpr int kSeveralSegmentsEndFlag = 81;
constexpr int kSquareFlangeType = 56;
constexpr int kCappedFlangeType = 54;

// How the two ends of one flange are treated. The S members belong to the start vertex and the E
// members to the far one: end code, end value and joint flag. The defaults describe two square
// ends with zero values and no joint.
struct EndCodes {
  int ext = TWSMEndExtensionBoth;
  int kS = TWSMEndSquareToSide, kE = TWSMEndSquareToSide;
  double vS = 0, vE = 0;
  int arc = 0;
  int jS = 0, jE = 0;
};

// Half the joint angle; a plain joint turns the end the other way.
double Half(double angle, int code) { return code == TWSMEndSquareToSide ? -0.5 * angle : 0.5 * angle; }
// For a flange whose start is a free end of the chain. The far side is a joint and so keeps its
// extension; the caller's code decides just the start. None becomes Far, and Start becomes Both.
int StartSideCode(int ext) {
  return ext == TWSMEndExtensionFar || ext == TWSMEndExtensionNone ? TWSMEndExtensionFar : TWSMEndExtensionBoth;
}
// The mirror case, with the free end on the far side: None becomes Start, and Far becomes Both.
int FarSideCode(int ext) {
  return ext == TWSMEndExtensionStart || ext == TWSMEndExtensionNone ? TWSMEndExtensionStart : TWSMEndExtensionBoth;
}

// An end that needs no treatment (a straight continuation or a square end) leaves the code.
int DropStart(int ext) {
  // Removes the start from the pair of extended ends: Both becomes Far, Start becomes None, and a
  // code without the start is returned as it came. DropFar does the same for the other end, so
  // applying both to Both gives None.
  return ext == TWSMEndExtensionBoth ? TWSMEndExtensionFar : ext == TWSMEndExtensionStart ? TWSMEndExtensionNone : ext;
}
int DropFar(int ext) {
  return ext == TWSMEndExtensionBoth ? TWSMEndExtensionStart : ext == TWSMEndExtensionFar ? TWSMEndExtensionNone : ext;
}

bool Position(int vertex, TWPoint3 *p) { return TWSMChainVertexPosition(vertex, p); }
bool Vertices(int edge, int v[2]) { return TWSMChainEdgeVertices(edge, v); }
bool Tangent(int edge, int vertex, TWVector3 *t) { return TWSMChainTangentAway(edge, vertex, t); }

TWVector3 Snap(const TWVector3 &v) {
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return TWAsVector(d);
}

// Holds one build from start to finish. Fields are filled step by step, so a method may rely just
// on what the steps before it in Run have set. An object serves one Run, as the lists of records
// and covered edges are not reset.
class ChainBuild {
 public:
  explicit ChainBuild(const TWSMChainedContourFlangeParams &p) : p_(p) {}

  // Runs the steps in order and returns the first non-zero status. Nothing is rolled back here, so
  // a failure part way leaves the reliefs and flanges made so far in the body.
  int Run() {
    if (!p_.body || !p_.chainEdges) return TW_E_INVALIDARG;
    caller_ = *p_.chainEdges;
    // The connect edge joins the list so that walks and counts see the whole chain; the count of
    // later flanges takes one off for it again.
    caller_.add(p_.connectEdge);
    layer0_ = TWSMGetLayerFaceOfEdge(p_.connectEdge);
    if (!layer0_) return TW_E_FAIL;
    working_ = caller_;
    for (int e : caller_.to_vector())
      if (e && !TWVYIsLinearEdge(e)) {
        nonLinear_ = true;
        // Before version 8 curved edges get no flange of their own and are taken off the count
        // below. With a connect edge and three more, one of them curved, version 7 expects 4 - 1 -
        // 1 = 2 later flanges and version 8 expects 4 - 0 - 1 = 3.
        if (p_.computeVersion < 8) ++nonLinearCount_;
      }
    // The reliefs change the body at the chain's corners, so they come before vertices, chain ends
    // and records are read; positions taken earlier could be out of date.
    if (TWSMCutChainCornerReliefs(p_.body, p_.connectEdge, caller_, p_.profile, p_.thickness, p_.bendRadius,
                                  p_.reliefType, p_.reliefWidth, p_.reliefDepth, p_.namingContext, p_.featureType,
                                  p_.computeVersion) != TW_OK)
      return TW_E_FAIL;
    jointKeep_ = p_.dataModelCode == kNoCornerClosing ? p_.keepJointBends : 1;
    // The frame step sets the start and far vertices that the walk starts from, and the walk gives
    // the ends that the record request needs, so these three calls cannot change places.
    if (const int st = FirstFlangeFrame(); st != 0) return st;
    if (const int st = ChainEnds(); st != 0) return st;
    if (const int st = Records(); st != 0) return st;
    // Every further chain edge must have been met by the walk from the connect edge: an edge it
    // cannot reach has no record, and no flange could be placed on it.
    const int later = caller_.valid_count() - nonLinearCount_ - 1;
    if (later < 0 || static_cast<int>(ids_.size()) < later) return TW_E_FAIL;
    if (const int st = FirstFlange(); st != 0) return st;
    // The covered list grows while this loop runs, because a straight run can take in edges that
    // come later. The test therefore has to be made at each turn and not once beforehand.
    for (int i = 0; i < later; ++i)
      if (!Covered(ids_[i]))
        if (const int st = LaterFlange(i); st != 0) return st;
    // The closing needs the finished flanges on both sides of a corner, and the outer bend face
    // markers left on them, so it follows the last flange.
    if (p_.dataModelCode != kNoCornerClosing &&
        TWSMCloseChainCorners(p_.namingContext, p_.body, p_.thickness, p_.dataModelCode, &p_.cornerSize,
                              p_.recomputeContext, p_.featureType, p_.computeVersion) != TW_OK)
      return TW_E_FAIL;
    return TW_OK;
  }

 private:
  // Brings the open profile onto a vertex of the connect edge and takes the frame there: start
  // point, edge direction away from it and layer face normal. Later flanges are placed by mapping
  // this frame onto their own edge. A profile that cannot be tied to the edge gives the builder
  // status 952 in place of the general failure.
  int FirstFlangeFrame() {
    int v[2];
    if (!Vertices(p_.connectEdge, v)) return TW_E_FAIL;
    int open = 0, a = 0, b = 0;
    if (TWisOpenWire(p_.profile, &open, &a, &b) != 0 || !open) return TW_E_FAIL;
    int pv = 0;
    if (!TWSMFindConnectVertex(p_.connectEdge, a, b, &pv) || !pv) return TWSM_CF_BUILDER_952;
    TWPoint3 at{}, e0{}, e1{};
    if (!Position(pv, &at)) return TW_E_FAIL;
    // An edge may have no second vertex, so each position carries its own flag and is compared
    // only if it was read.
    const bool has0 = Position(v[0], &e0), has1 = Position(v[1], &e1);
    if (!(has0 && TWMathPointsEqual(at, e0)) && !(has1 && TWMathPointsEqual(at, e1))) {
      // A profile touching the edge between its vertices goes to the edge's end.
      if (!has0) return TWSM_CF_BUILDER_952;
      TWPoint3 target = e0;
      if (!TWVYIsLinearEdge(p_.connectEdge)) {
        if (MoveAlongCurvedEdge(pv, v[0]) != TW_OK) return TWSM_CF_BUILDER_952;
      } else {
        if (p_.computeVersion >= 8 && nonLinear_ && has1)
          for (int e : caller_.to_vector()) {
            int shared = 0;
            if (e && e != p_.connectEdge && TWFindVertexSharedByEdges(p_.connectEdge, e, &shared)) target = e1;
          }
        // The caller's profile itself is shifted, not a copy. With the touching vertex at x = 3
        // and the target at x = 0 the shift is -3. The copy kept for later flanges is taken after
        // this, so it matches the frame.
        if (!TWSMTranslateBody(p_.profile, target - at)) return TWSM_CF_BUILDER_952;
      }
      at = target;
    }
    TAG_LIST profileEdges;
    if (!query_topology(pv, TWEdgeClass, &profileEdges) || profileEdges.valid_count() == 0) return TW_E_FAIL;
    const int firstEdge = profileEdges.to_vector().front();
    if (const int st = TWSMGetEdgeDirectionAtVertex(firstEdge, pv, &profileDir_); st != 0) return st;
    // Start is whichever vertex the profile now sits on. The block above has moved it there if it
    // was between the two, so not matching the first vertex means the second.
    start_ = has0 && TWMathPointsEqual(at, e0) ? v[0] : v[1];
    far_ = start_ == v[0] ? v[1] : v[0];
    // A closed edge with a single vertex uses it for both ends, which makes the two end points
    // equal.
    if (!far_) far_ = start_;
    if (!Position(start_, &P0_) || !Position(far_, &P1_)) return TW_E_FAIL;
    if (!Tangent(p_.connectEdge, start_, &dir0_) || !TWGetFaceUnitNormal(layer0_, P0_, &n0_)) return TW_E_FAIL;
    if (TWSMIsSyncMode())
      if (const int st = ReplaceFlatStart(firstEdge, pv, n0_, &profileDir_); st != 0) return st;
    return TW_OK;
  }

  // Carries the profile round the curved connect edge from where it touches onto the vertex.
  int MoveAlongCurvedEdge(int profileVertex, int edgeVertex) const {
    int transform = 0;
    if (TWSMGetProfileToCurvedEdgeTransform(layer0_, p_.connectEdge, edgeVertex, profileVertex, &transform) != 0)
      return TW_E_FAIL;
    return TWSMMoveBodyByTransform(p_.profile, transform);
  }

  // In history-free mode a profile that starts along the layer face is read from its next edge.
  static int ReplaceFlatStart(int firstEdge, int pv, const TWVector3 &normal, TWVector3 *dir) {
    // The dot product is signed, so a start direction is kept just when it rises along the normal.
    // A dot of 0, in the face, and one of -1, against the normal, both go on to the next edge.
    if (TWDot(TWUnitOrUnchanged(*dir), normal) >= tw::kLinearTolerance) return TW_OK;
    int v[2];
    if (!Vertices(firstEdge, v)) return TW_E_FAIL;
    const int farEnd = v[0] == pv ? v[1] : v[0];
    TAG_LIST edges;
    // Exactly two edges at the far vertex means the wire goes on there. With one edge the profile
    // has a single segment, and its direction is left as it is.
    if (!farEnd || !query_topology(farEnd, TWEdgeClass, &edges) || edges.valid_count() != 2) return TW_OK;
    for (int e : edges.to_vector())
      if (e && e != firstEdge) return TWSMGetEdgeDirectionAtVertex(e, farEnd, dir);
    return TW_OK;
  }

  // Finds the last edge and vertex of the chain on both sides: A beyond the start vertex, B beyond
  // the far one. If the connect edge is itself an end, that side's end edge is the connect edge,
  // which FirstFlange tests for.
  int ChainEnds() {
    int st = 0;
    if (p_.computeVersion >= 8) {
      // Copied before the first walk, because the walk takes its list by pointer. Both walks so
      // begin from the same edges, and the list left by the start-side walk serves the later
      // corner and continuation queries.
      TAG_LIST other = working_;
      st = TWSMWalkConnectEdgeChain(&working_, p_.connectEdge, start_, &endA_, &vA_);
      if (st == 0) st = TWSMWalkConnectEdgeChain(&other, p_.connectEdge, far_, &endB_, &vB_);
    } else {
      TAG_LIST one = working_, two = working_;
      st = TWSMFindChainEndByPoints(&one, p_.connectEdge, start_, &endA_, &vA_);
      if (st == 0) st = TWSMFindChainEndByPoints(&two, p_.connectEdge, far_, &endB_, &vB_);
    }
    if (st != 0 || !endA_ || !endB_) return TW_E_FAIL;
    // The ends are kept as points as well, since later flanges compare recorded positions with
    // them after edges have been rebuilt.
    if (!Position(vA_, &A_) || !Position(vB_, &B_)) return TW_E_FAIL;
    return TW_OK;
  }

  // Takes down everything that must be read before the first flange changes the body: a copy of
  // the profile, the records of the later edges, and the corner angles at both ends of the connect
  // edge.
  int Records() {
    if (QZ_ENTITY_copy(p_.profile, kept_.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    TAG_LIST recorded;
    if (p_.computeVersion >= 8) {
      if (!TWSMMarkChainArcJointsExcluding(working_, &caller_)) return TW_E_FAIL;
      // Copied after the marking call, which receives the caller's list by pointer, so the request
      // sees the list as that call leaves it.
      recorded = caller_;
    } else if (!TWSMMarkChainArcJoints(caller_)) {
      return TW_E_FAIL;
    }
    // The records start from end A and leave out the connect edge, whose flange is built
    // separately. The request points at local and member lists, so it must not outlive this
    // method.
    const TWSMChainRecordRequest request{.chain = p_.computeVersion >= 8 ? &working_ : &caller_,
                                         .recorded = &recorded,
                                         .endEdgeA = endA_,
                                         .endEdgeB = endB_,
                                         .endVertexA = vA_,
                                         .excludedEdge = p_.connectEdge,
                                         .alternativeVertex = far_,
                                         .keep = jointKeep_,
                                         .radius = p_.jointRadius,
                                         .thickness = p_.thickness,
                                         .capacity = caller_.valid_count()};
    const int collected = p_.computeVersion >= 8 ? TWSMCollectChainEdgeRecordsEx(request, &ids_, &records_)
                                                 : TWSMCollectChainEdgeRecords(request, &ids_, &records_);
    if (collected != 0) return TW_E_FAIL;
    if (!Corner(p_.connectEdge, start_, &kindS_, &aS_) || !Corner(p_.connectEdge, far_, &kindE_, &aE_))
      return TW_E_FAIL;
    // The sign rule reads the profile direction, which at this point is still the one found at the
    // connect edge.
    SignRule(n0_, kindS_, &aS_);
    SignRule(n0_, kindE_, &aE_);
    if (p_.computeVersion >= 5) {
      TAG_LIST profileEdges;
      if (!query_topology(p_.profile, TWEdgeClass, &profileEdges) || profileEdges.valid_count() == 0)
        return TW_E_FAIL;
      // The order of these assignments sets the priority: the caller's flag first, then the
      // several-segments flag for an unextended profile of more than one edge on a chain without
      // curves, and last the same flag for any build that closes corners.
      endFlag_ = p_.endFlag;
      if (p_.endExtensionCode == TWSMEndExtensionNone && profileEdges.valid_count() > 1 && !nonLinear_)
        endFlag_ = kSeveralSegmentsEndFlag;
      if (p_.dataModelCode != kNoCornerClosing) {
        endFlag_ = kSeveralSegmentsEndFlag;
        // One chain edge off the connect edge's layer face is enough to change the type, and the
        // changed type then applies to the first flange and the later ones alike.
        if (flangeType_ == kSquareFlangeType)
          for (int e : caller_.to_vector())
            if (e && !TWSMIsFaceOfEdge(e, layer0_)) flangeType_ = kCappedFlangeType;
      }
    }
    return TW_OK;
  }

  // From version 8 the angle also depends on the walked chain, the joint radius and the thickness;
  // earlier versions look at the edge and vertex alone. False means the query failed.
  bool Corner(int edge, int vertex, int *kind, double *angle) const {
    if (p_.computeVersion >= 8) {
      const TWSMChainCornerQuery q{edge, vertex, &working_, 0, jointKeep_, p_.jointRadius, p_.thickness};
      return TWSMGetEdgeCornerAngleEx(q, kind, angle) == 0;
    }
    return TWSMGetCornerAngleAtVertex(edge, vertex, 0, kind, angle) == 0;
  }

  // A joint at a bend on the side the profile turns to does not tilt the end.
  void SignRule(const TWVector3 &normal, int kind, double *angle) const {
    // The sign of this dot product tells which side of the layer face the profile turns to. If it
    // is positive at an outer bend, an angle of 0.6 becomes 0 from version 8 and -0.6 before. A
    // dot of exactly 0 leaves the angle alone.
    const double side = TWDot(Snap(profileDir_), normal);
    const bool flip = (side > 0 && kind == kTWSMJointOuterBend) || (side < 0 && kind == kTWSMJointInnerBend);
    if (flip) *angle = p_.computeVersion >= 8 ? 0.0 : -*angle;
  }

  // Tells whether an end needs no joint treatment, either because another chain edge continues it
  // in line or because a relief edge meets it there. Versions below 8 report 0, which also turns
  // off the straight runs in FirstFlange.
  int Straightness(int edge, int vertex, int *straight) const {
    *straight = 0;
    if (p_.computeVersion < 8) return TW_OK;
    int other = 0;
    if (TWSMFindStraightContinuation(working_, edge, vertex, &other, straight) != 0) return TW_E_FAIL;
    if (TWSMVertexHasReliefEdge(edge, vertex)) *straight = 1;
    return TW_OK;
  }

  // The end values change sign here: a caller's 0.2 is stored as -0.2. That is the sign Half gives
  // a square joint, where an angle of 0.4 also becomes -0.2.
  EndCodes CallerCodes() const {
    return EndCodes{.ext = p_.endExtensionCode,
                    .kS = p_.startEndCode,
                    .kE = p_.endEndCode,
                    .vS = -p_.startEndValue,
                    .vE = -p_.endEndValue};
  }

  void ApplyStraightRule(bool sStraight, bool eStraight, EndCodes *c) const {
    if (p_.computeVersion < 8) return;
    // An end whose value is practically zero is dropped just like a straight one. With Both, a
    // start value of 0 and a far value of -0.3, the code becomes Far; with both values at 0 it
    // becomes Far and then None.
    if (sStraight || std::fabs(c->vS) < tw::kLinearTolerance) c->ext = DropStart(c->ext);
    if (eStraight || std::fabs(c->vE) < tw::kLinearTolerance) c->ext = DropFar(c->ext);
  }

  // Builds the flange on the connect edge, stretched over any edges that continue it in line past
  // the far vertex. It then decides which of its two ends are free ends of the chain, which take
  // the caller's treatment, and which are joints, which take half the corner angle.
  int FirstFlange() {
    const int sArc = TWSMIsChainEdgeEndAtArc(p_.connectEdge, start_);
    int sStraight = 0, eStraight = 0;
    if (Straightness(p_.connectEdge, start_, &sStraight) != 0 || Straightness(p_.connectEdge, far_, &eStraight) != 0)
      return TW_E_FAIL;
    int lastEdge = p_.connectEdge, lastFar = far_;
    TWPoint3 runEnd = P1_;
    if (eStraight) {
      if (StraightRun(caller_, &lastEdge, &lastFar) != TW_OK || !Position(lastFar, &runEnd)) return TW_E_FAIL;
      if (lastEdge != p_.connectEdge) {
        // The run ends at another vertex, so straightness and corner angle at the far side are
        // read again there; those of the connect edge's own far vertex no longer apply.
        if (Straightness(lastEdge, lastFar, &eStraight) != 0 || !Corner(lastEdge, lastFar, &kindE_, &aE_))
          return TW_E_FAIL;
        SignRule(n0_, kindE_, &aE_);
      }
    }
    const int eArc = TWSMIsChainEdgeEndAtArc(lastEdge, lastFar);
    // B is compared with the last edge of the run, as that is where this flange really stops.
    const bool isA = endA_ == p_.connectEdge, isB = endB_ == lastEdge;
    const bool single = caller_.valid_count() == 1 || (TWSMIsSyncMode() && caller_.valid_count() <= 1);
    EndCodes c;
    if (single || (isA && isB && lastEdge != p_.connectEdge)) {
      // One edge, or one straight run over the whole chain: both ends are the chain's, with the
      // caller's treatment.
      c = CallerCodes();
    } else if (isA == isB) {
      // Reached for an edge with joints on both sides, and also when both chain ends fall on the
      // connect edge although the chain has more edges. The arc flag is added to the square code
      // to select the next one, so it has to be 0 or 1. With a corner angle of 0.8 the value is
      // -0.4 for a square end and 0.4 at an arc.
      c.kS = TWSMEndSquareToSide + sArc, c.vS = Half(aS_, c.kS);
      c.kE = TWSMEndSquareToSide + eArc, c.vE = Half(aE_, c.kE);
      c.arc = sArc && eArc;
      // An end counts as a joint to be fitted only where it meets neither an arc nor a straight
      // continuation.
      c.jS = !sArc && !sStraight;
      c.jE = !eArc && !eStraight;
    } else if (isA) {
      // The start is free and takes the caller's code and value; the far end is a joint.
      c.ext = StartSideCode(p_.endExtensionCode);
      c.kS = p_.startEndCode, c.vS = -p_.startEndValue;
      c.kE = TWSMEndSquareToSide + eArc, c.vE = Half(aE_, c.kE);
      c.arc = eArc;
      c.jE = !eArc && !eStraight;
    } else {
      // The far end is free and the start is a joint, so the roles are swapped.
      c.ext = FarSideCode(p_.endExtensionCode);
      c.kS = TWSMEndSquareToSide + sArc, c.vS = Half(aS_, c.kS);
      c.kE = p_.endEndCode, c.vE = -p_.endEndValue;
      c.arc = sArc;
      c.jS = !sArc && !sStraight;
    }
    ApplyStraightRule(sStraight, eStraight, &c);
    if (lastEdge == p_.connectEdge) return BuildOne(p_.profile, p_.connectEdge, P1_ - P0_, p_.extentLength, c, 1);
    // A run takes its direction and length from its real end points: in-line edges of 40 and 25
    // give one flange of length 65. The single-edge call above keeps the caller's length instead.
    return BuildOne(p_.profile, p_.connectEdge, runEnd - P0_, TWDistance(P0_, runEnd), c, 1, lastEdge, lastFar);
  }

  // The chain's straight run from the edge on past its far vertex through further straight chain
  // edges that continue it: the run's last edge and its far vertex. The edges passed on are built
  // with this edge's flange (one bend, no joint between them) and get no flange of their own.
  int StraightRun(const TAG_LIST &chain, int *edge, int *farVertex) {
    if (p_.computeVersion < 8) return TW_OK;
    // The number of edges in the chain bounds the steps, so a ring of edges cannot keep this loop
    // going.
    for (int guard = chain.valid_count(); guard > 0; --guard) {
      int next = 0, straight = 0, v[2];
      if (TWSMFindStraightContinuation(chain, *edge, *farVertex, &next, &straight) != 0) return TW_E_FAIL;
      if (!next || !straight || !TWVYIsLinearEdge(next) || !Vertices(next, v)) return TW_OK;
      const int beyond = v[0] == *farVertex ? v[1] : v[0];
      // Arriving back at the start vertex of the connect edge ends the run, so it does not close
      // on itself.
      if (!beyond || beyond == start_) return TW_OK;
      // The token is read now, while the edge still exists; the flange about to be built may
      // replace the edge, and Covered later compares tokens.
      int token = 0;
      if (KrMGetMonikerTableAttribute(next, &token, nullptr) != 0) return TW_E_FAIL;
      covered_.push_back(token);
      *edge = next;
      *farVertex = beyond;
    }
    return TW_OK;
  }

  // The later records whose edges are gone and that lie on the segment a..b.
  void CoverMergedRecords(int i, const TWPoint3 &a, const TWPoint3 &b) {
    // Records up to i have had their turn. Both recorded ends must lie on the segment, with its
    // end points included: on a segment from 0 to 65, a record from 40 to 65 is covered and one
    // from 65 to 90 is not.
    for (size_t j = i + 1; j < records_.size(); ++j)
      if (!FindEdgeById(ids_[j]) && TWSMClassifyPointOnSegment(a, b, TWPointFrom(records_[j].start)) != TWSM_OUTSIDE &&
          TWSMClassifyPointOnSegment(a, b, TWPointFrom(records_[j].end)) != TWSM_OUTSIDE)
        covered_.push_back(ids_[j]);
  }

  // The recorded edges as they are now, found in one pass over the body's edges.
  TAG_LIST CurrentChain() const {
    TAG_LIST edges, now;
    // If the query fails the list is empty, and StraightRun then makes no step, leaving the run at
    // the single edge it began with.
    if (!query_topology(*p_.body, TWEdgeClass, &edges)) return now;
    for (int e : edges.to_vector()) {
      int token = 0;
      if (e && KrMGetMonikerTableAttribute(e, &token, nullptr) == 0 &&
          std::find(ids_.begin(), ids_.end(), token) != ids_.end())
        now.add(e);
    }
    return now;
  }

  bool Covered(int token) const { return std::find(covered_.begin(), covered_.end(), token) != covered_.end(); }

  // Turns one set of end codes into a call of the single-edge builder and clears the temporary
  // markers afterwards. A zero run end edge means that the flange covers just its own edge. The
  // first flange fills the base face sheet and the later ones are given that same sheet.
  int BuildOne(int profile, int edge, const TWVector3 &direction, double length, const EndCodes &c, int first,
               int runEndEdge = 0, int runEndVertex = 0) {
    double dir[3];
    // The parameters hold a pointer to this local array, so it has to live until the build call
    // has returned.
    TWWrite(direction, dir);
    const TWSMContourFlangeOnEdgeParams params{.partBody = p_.body,
                                               .profile = profile,
                                               .connectEdge = edge,
                                               .thickness = p_.thickness,
                                               .bendRadius = p_.bendRadius,
                                               .extentParameter = p_.extentParameter,
                                               .extentSide = 2,
                                               .direction = dir,
                                               .extentLength = length,
                                               // A straight run over several edges is as long as the run: to
                                               // the edge's end would stop it at the connect edge's vertex.
                                               .extentType = runEndEdge ? TWSMExtentFinite : p_.extentType,
                                               .bodyOption = p_.bodyOption,
                                               .neutralFactor = p_.neutralFactor,
                                               .reliefType = p_.reliefType,
                                               .reliefWidth = p_.reliefWidth,
                                               .reliefDepth = p_.reliefDepth,
                                               .flangeType = flangeType_,
                                               .endExtensionCode = c.ext,
                                               .startEndCode = c.kS,
                                               .endEndCode = c.kE,
                                               .startEndValue = c.vS,
                                               .endEndValue = c.vE,
                                               .endFlag = endFlag_,
                                               .dataModelCode = p_.dataModelCode,
                                               .cornerSize = p_.cornerSize,
                                               .chained = 1,
                                               .arc = c.arc,
                                               .firstFlange = first,
                                               .startJoint = c.jS,
                                               .farJoint = c.jE,
                                               .baseFaceSheet = first ? baseSheet_.Out() : baseSheet_.InPlace(),
                                               .recomputeContext = p_.recomputeContext,
                                               .secondRecomputeContext = p_.secondRecomputeContext,
                                               .featureType = p_.featureType,
                                               .computeVersion = p_.computeVersion,
                                               .reliefOption = p_.reliefOption,
                                               .reserved = nullptr,
                                               .chain = &caller_,
                                               .namingContext = p_.namingContext,
                                               .runEndEdge = runEndEdge,
                                               .runEndVertex = runEndVertex};
    PartOutcome outcome;
    if (const int st = TWSMBuildContourFlangeOnEdge(&outcome, params).GetStatus(); st != 0) return st;
    return ForgetFlangeBaseMarkers();
  }

  // The next flange finds its own base faces and new bend by these markers; the outer bend faces
  // keep theirs for the corner closing.
  int ForgetFlangeBaseMarkers() const {
    TAG_LIST faces;
    if (!query_topology(*p_.body, TWFaceClass, &faces)) return TW_E_FAIL;
    for (int f : faces.to_vector())
      for (int marker : {kTWSMBendBaseFaceMarker, kTWSMBendCapFaceMarker, kTWSMFillLayerMarker1})
        if (f && KrMSMRemoveAttributeWithValue(f, marker) < 0) return TW_E_FAIL;
    return TW_OK;
  }

  // Returns the first edge of the current body that carries the token. The result is 0 when none
  // does and also when the body's edges cannot be read.
  int FindEdgeById(int id) const {
    TAG_LIST edges;
    if (!query_topology(*p_.body, TWEdgeClass, &edges)) return 0;
    for (int e : edges.to_vector()) {
      int token = 0;
      if (e && KrMGetMonikerTableAttribute(e, &token, nullptr) == 0 && token == id) return e;
    }
    return 0;
  }

  // Builds the flange for record i. The edge is found by its token and its present end points are
  // compared with the recorded ones, because earlier flanges may have shortened it, merged it with
  // a neighbour or left it as it was. A moved copy of the profile is then swept with end codes
  // chosen from that comparison.
  int LaterFlange(int i) {
    const TWSMChainSegmentRecord &rec = records_[i];
    const int edge = FindEdgeById(ids_[i]);
    int v[2];
    if (!edge || !Vertices(edge, v)) return TW_E_FAIL;
    const TWPoint3 S = TWPointFrom(rec.start);
    TWPoint3 q0{}, q1{};
    if (!Position(v[0], &q0)) return TW_E_FAIL;
    if (!Position(v[1], &q1)) q1 = q0;
    // The nearer vertex is taken as the start, since a shortened edge need not begin at the
    // recorded point any more. With a recorded start at 0 and an edge now running from 2 to 40,
    // the distances are 2 and 40, and the vertex at 2 wins.
    const int startV = TWDistance(q0, S) < TWDistance(q1, S) ? v[0] : v[1];
    const int farV = startV == v[0] ? v[1] : v[0];
    const TWPoint3 startP = startV == v[0] ? q0 : q1, farP = startV == v[0] ? q1 : q0;
    int sStraight = 0, eStraight = 0;
    if (Straightness(edge, startV, &sStraight) != 0 || Straightness(edge, farV, &eStraight) != 0) return TW_E_FAIL;
    int lastEdge = edge, lastFar = farV;
    TWPoint3 runEnd = farP;
    // The flanges built so far have replaced some of the chain's edges: the run is walked over
    // the edges as they are now.
    if (StraightRun(CurrentChain(), &lastEdge, &lastFar) != TW_OK || !Position(lastFar, &runEnd)) return TW_E_FAIL;
    // A union may have merged a straight neighbour into the edge already: its flange is this one.
    const bool merged = TWVYIsLinearEdge(edge) && TWSMClassifyPointOnSegment(startP, farP, TWPointFrom(rec.end)) ==
                                                      TWSM_INSIDE;
    // Merged means that the recorded end now lies strictly inside the edge, as when a record from
    // 0 to 40 finds its edge running from 0 to 65. The records swallowed by it are marked so that
    // they get no second flange.
    if (merged) CoverMergedRecords(i, startP, farP);
    const bool run = lastEdge != edge || merged;
    if (run && Straightness(lastEdge, lastFar, &eStraight) != 0) return TW_E_FAIL;
    int sArc = TWSMIsChainEdgeEndAtArc(edge, startV), eArc = TWSMIsChainEdgeEndAtArc(lastEdge, lastFar);
    // From here on a straight end is handled like an arc: it gets the code next to the square one,
    // and no joint is set for it.
    sArc = sArc || sStraight;
    eArc = eArc || eStraight;

    CTWScratchBody copy;
    // The kept profile stays in the connect edge's frame and a fresh copy is moved for this edge.
    // Moving the kept one would make the source frame wrong for the next flange.
    if (QZ_ENTITY_copy(kept_.Get(), copy.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    const int layer = TWSMGetLayerFaceOfEdge(edge);
    TWVector3 n{};
    if (!layer || !TWGetFaceUnitNormal(layer, S, &n)) return TW_E_FAIL;
    if (p_.computeVersion >= 8) {
      if (TWSMPlaceProfileOnChainEdge(copy.Get(), P0_, dir0_, n0_, edge, startV, n) != TW_OK) return TW_E_FAIL;
    } else {
      if (TWSMMoveProfileToChainEdge(copy.Get(), n0_, P0_, P1_, edge, startV, farV) != TW_OK) return TW_E_FAIL;
    }
    // The copy has vertices of its own, so the one that touches this edge has to be searched for
    // again after the move.
    int open = 0, a = 0, b = 0, pv = 0;
    if (TWisOpenWire(copy.Get(), &open, &a, &b) != 0 || !open) return TW_E_FAIL;
    if (!TWSMFindConnectVertex(edge, a, b, &pv) || !pv) return TWSM_CF_BUILDER_952;
    TAG_LIST profileEdges;
    if (!query_topology(pv, TWEdgeClass, &profileEdges) || profileEdges.valid_count() == 0) return TW_E_FAIL;
    const int firstEdge = profileEdges.to_vector().front();
    // This overwrites the direction of the previous flange and has to come before the sign rule
    // calls below, which read it.
    if (const int st = TWSMGetEdgeDirectionAtVertex(firstEdge, pv, &profileDir_); st != 0) return st;
    if (TWSMIsSyncMode())
      if (const int st = ReplaceFlatStart(firstEdge, pv, n, &profileDir_); st != 0) return st;
    double aS = rec.startAngle, aE = rec.endAngle;
    int kindE = rec.endJointKind;
    // The recorded angles were measured on the unbuilt chain. A run ends at a vertex other than
    // the recorded one, so its far angle is measured now.
    if (run && !Corner(lastEdge, lastFar, &kindE, &aE)) return TW_E_FAIL;
    SignRule(n, rec.startJointKind, &aS);
    SignRule(n, kindE, &aE);

    const TWPoint3 E = run ? runEnd : TWPointFrom(rec.end);
    // True where the edge still reaches its recorded end point. For a run the far test holds by
    // construction, because E is then the run's end itself.
    const bool sAt = TWMathPointsEqual(startP, S), eAt = TWMathPointsEqual(runEnd, E);
    const bool atA = TWMathPointsEqual(S, A_), atB = TWMathPointsEqual(E, B_);
    // Where both ends are joints, the arc treatment is used for both or for neither; a single arc
    // end is not enough.
    const int P = sArc && eArc;
    EndCodes c;
    const auto joints = [&](int arcS, int arcE) {
      c.kS = TWSMEndSquareToSide + arcS, c.vS = Half(aS, c.kS);
      c.kE = TWSMEndSquareToSide + arcE, c.vE = Half(aE, c.kE);
    };
    if (atA && atB && (sAt || eAt)) {
      // From one free end of the chain to the other: the caller's treatment at both.
      c = CallerCodes();
    } else if (!sAt && !eAt) {
      // Both ends have drawn back from their recorded points, so neither is flagged as a joint.
      joints(P, P);
      c.arc = P;
    } else if (!atA && !atB) {
      joints(P, P);
      c.arc = P;
      // With both ends in place, an end is a joint unless it is an arc. If one has drawn back, the
      // joint flag stays with the end still in place, provided that the ends are not both arcs.
      if (sAt && eAt) {
        c.jS = !sArc, c.jE = !eArc;
      } else if (!P) {
        c.jS = sAt, c.jE = eAt;
      }
    } else if (atB) {
      c.ext = FarSideCode(p_.endExtensionCode);
      // The helper sets both ends, so the caller's values for the free far end must be written
      // after it. The last branch does the same for a free start.
      joints(sArc, 0);
      c.kE = p_.endEndCode, c.vE = -p_.endEndValue;
      c.arc = sArc;
      if (!sArc) c.jS = sAt;
    } else {
      c.ext = StartSideCode(p_.endExtensionCode);
      joints(0, eArc);
      c.kS = p_.startEndCode, c.vS = -p_.startEndValue;
      c.arc = eArc;
      if (!eArc) c.jE = eAt;
    }
    ApplyStraightRule(sStraight, eStraight, &c);
    TWVector3 direction = E - S;
    // A chord does not give a curved edge's direction at its end, so the tangent is taken at a
    // vertex that still lies where it was recorded, the start if possible.
    if (p_.computeVersion >= 8 && !TWVYIsLinearEdge(edge) && !Tangent(edge, sAt ? startV : farV, &direction))
      return TW_E_FAIL;
    // The flanges built before may have shortened the edge at a joint: the flange covers what is
    // left of it, not the edge's length as recorded.
    return BuildOne(copy.Release(), edge, direction, TWDistance(startP, runEnd), c, 0, run ? lastEdge : 0,
                    run ? lastFar : 0);
  }

  // Held by reference, so the parameters must outlive this object. It is declared first because
  // the initialisers of the end flag and flange type further down read from it.
  const TWSMChainedContourFlangeParams &p_;
  TAG_LIST caller_, working_;
  int layer0_ = 0;
  bool nonLinear_ = false;
  int nonLinearCount_ = 0;
  int jointKeep_ = 0;
  int start_ = 0, far_ = 0;
  // P0 and P1 are the start and far points of the connect edge, A and B the two ends of the whole
  // chain.
  TWPoint3 P0_{}, P1_{}, A_{}, B_{};
  // The first two belong to the connect edge and stay fixed as the source frame. The profile
  // direction is replaced for each later flange that gets built.
  TWVector3 dir0_{}, n0_{}, profileDir_{};
  int endA_ = 0, endB_ = 0, vA_ = 0, vB_ = 0;
  CTWScratchBody kept_;
  CTWScratchBody baseSheet_;  // the first flange's sheet of its base face, read by the later ones
  // Runs parallel to the records: the same index gives an edge's token here and its end points,
  // angles and joint kinds there.
  std::vector<int> ids_;
  std::vector<TWSMChainSegmentRecord> records_;
  std::vector<int> covered_;  // tokens of edges built with an earlier flange's straight run
  int kindS_ = 0, kindE_ = 0;
  double aS_ = 0, aE_ = 0;
  int endFlag_ = p_.endFlag;
  int flangeType_ = p_.flangeType;
};

}  // namespace

PartOutcome TWSMChainedContourFlange(PartOutcome *outcome, const TWSMChainedContourFlangeParams &params) {
  // Declared before the build so that it is still open when the check for a pending flange is
  // made.
  const CTWPendingFlangeScope pending;
  ChainBuild build(params);
  int status = build.Run();
  // A flange held back for a later one of the chain that never came would be lost.
  if (status == 0 && TWSMGetFirstPendingFlangeBody()) status = TW_E_FAIL;
  return KrMSetOutcome(outcome, status);
}

// Runs the chained flange in sync mode and then links the layer faces that were there before with
// those that were added. Even without sync data the row and column attributes are written; just
// the data model step is left out.
int TWSMSyncChainedContourFlange(const TWSMChainedContourFlangeParams &p, int *messageId, TWSMSyncData *syncData) {
  if (!p.body || !p.chainEdges) return TW_E_INVALIDARG;
  TAG_LIST before;
  if (!query_topology(*p.body, TWFaceClass, &before)) return TW_E_FAIL;
  TAG_LIST sources = *p.chainEdges;
  sources.add(p.connectEdge);
  std::vector<TWSMID> ids;
  TAG_LIST layers;
  for (int e : sources.to_vector()) {
    const int layer = e ? TWSMGetLayerFaceOfEdge(e) : 0;
    // Several chain edges often lie on one layer face, which is listed once. An edge without a
    // layer face is passed over.
    if (!layer || layers.find(layer) >= 0) continue;
    layers.add(layer);
    TWSMID id{};
    // The build can replace faces, so the identifiers are stored now and turned back into faces
    // afterwards.
    if (const int st = TWSMGetSMID(layer, &id); st < 0) return st;
    ids.push_back(id);
  }
  int status = 0;
  {
    // The block limits sync mode to the build; the steps after it run once the scope has ended.
    const CTWSyncModeScope sync;
    PartOutcome outcome;
    status = TWSMChainedContourFlange(&outcome, p).GetStatus();
    if (status != 0 && messageId) (void)TWSMMapContourFlangeStatus(status, messageId);  // unmapped: left as it was
  }
  if (p.flangeType == 55 || p.flangeType == 142) {
    if (TWSMSyncSplitBendThicknessFaces(*p.body, p.thickness, nullptr) != 0) return TW_E_FAIL;
  }
  // A negative status ends the work here, while a positive one still goes on to the attributes.
  if (status < 0) return status;
  TAG_LIST oldFaces, after, added;
  for (const TWSMID &id : ids) (void)TWSMConvertIDtoFace(*p.body, id, &oldFaces);  // a gone face adds none
  if (!query_topology(*p.body, TWFaceClass, &after)) return TW_E_FAIL;
  // A face is new if it is a layer face, was not in the body before and is not an old face found
  // by identifier. The last test matters for an old face that has come back under another tag.
  for (int f : after.to_vector())
    if (f && before.find(f) < 0 && oldFaces.find(f) < 0 && TWSMHasSMLayerFaceAttribute(f, nullptr)) added.add(f);
  if (TWSMContourFlangeRowColumnAttribtue(&oldFaces, &added, 0) < 0) {
    TWPrintMessage("TWSMContourFlangeRowColumnAttribtue.\n");
    return TW_E_FAIL;
  }
  if (!syncData) return TW_OK;
  if (TWSMContourFlangeGenerateGRLDataModel(oldFaces, added, p.reliefType, p.reliefWidth, p.reliefDepth,
                                            p.dataModelCode, p.cornerSize, syncData) < 0) {
    TWPrintMessage("TWSMContourFlangeGenerateGRLDataModel.\n");
    return TW_E_FAIL;
  }
  return TW_OK;
}

// Moves the profile by the transform that carries one frame onto another. With source origin
// (0,0,0), direction x and normal z, and a target at (10,0,0) with direction y and normal z, it
// makes a quarter turn about z and a shift, so that the profile point (0,0,5) lands on (10,0,5).
// Both directions point away from their vertex, which keeps the profile on the matching side of
// the edge.
int TWSMPlaceProfileOnChainEdge(int profile, const TWPoint3 &sourcePoint, const TWVector3 &sourceDirection,
                                const TWVector3 &sourceNormal, int edge, int vertex, const TWVector3 &targetNormal) {
  // The direction away from a vertex the edge does not have would be taken at its end.
  int v[2];
  if (!vertex || !Vertices(edge, v) || (v[0] != vertex && v[1] != vertex)) return TW_E_FAIL;
  TWPoint3 at{};
  TWVector3 along{};
  if (!Position(vertex, &at) || !Tangent(edge, vertex, &along)) return TW_E_FAIL;
  int transform = 0;
  if (!TWSMCreateFrameAlignmentTransform(sourcePoint, sourceDirection, sourceNormal, at, along, targetNormal, &transform))
    return TW_E_FAIL;
  return TWSMMoveBodyByTransform(profile, transform);
}

// Cuts a relief at each concave corner of the chain, with a setback worked out from the angle at
// which the profile leaves the connect edge. It returns success without cutting when the chain has
// no second edge, when the connect edge has no face across from its layer face, or when the chain
// does not continue on that layer face.
int TWSMCutChainCornerReliefs(int *body, int connectEdge, const TAG_LIST &chain, int profile, double thickness,
                              double bendRadius, int reliefType, double reliefWidth, double reliefDepth,
                              int namingContext, int featureType, unsigned computeVersion) {
  if (!body) return TW_E_INVALIDARG;
  const int layer = TWSMGetLayerFaceOfEdge(connectEdge);
  const int across = layer ? TWSMGetOtherFaceOfEdge(connectEdge, layer) : 0;
  int onLayer = 0;
  // The first edge other than the connect edge decides: 1 if it lies on the layer face, -1 if not,
  // and 0 if there is no such edge.
  for (int e : chain.to_vector())
    if (!onLayer && e && e != connectEdge) onLayer = TWSMIsFaceOfEdge(e, layer) ? 1 : -1;
  if (!across || onLayer != 1) return TW_OK;
  int open = 0, a = 0, b = 0, pv = 0;
  if (TWisOpenWire(profile, &open, &a, &b) != 0 || !open) return TW_E_FAIL;
  if (!TWSMFindConnectVertex(connectEdge, a, b, &pv) || !pv) return TW_OK;  // the frame step reports it
  TAG_LIST profileEdges;
  if (!query_topology(pv, TWEdgeClass, &profileEdges) || profileEdges.valid_count() == 0) return TW_E_FAIL;
  TWVector3 t{}, nL{}, nF{};
  TWPoint3 at{};
  if (!Position(pv, &at) || !Tangent(profileEdges.to_vector().front(), pv, &t) ||
      !TWGetFaceUnitNormal(layer, at, &nL) || !TWGetFaceUnitNormal(across, at, &nF))
    return TW_E_FAIL;
  // a profile leaving along the side face: no bend
  if (std::fabs(1 - TWDot(t, nF)) < tw::kPointTolerance) return TW_OK;
  // Half the angle between the profile and the reversed side face normal. For a profile at right
  // angles to that normal the dot is 0, the half angle 45 degrees and its tangent 1, so the
  // setback equals the radius.
  const double a2 = TWSafeAcos(TWDot(-nF, t)) / 2;
  // A profile rising along the layer normal uses the bend radius alone, the other side adds the
  // thickness. At a right angle, radius 3 and thickness 2 give 3 or 5. If the profile turns just
  // 45 degrees from the side normal, the half angle is 67.5 degrees and radius 3 gives about 1.24.
  const double setback = (TWDot(t, nL) > 0 ? bendRadius : bendRadius + thickness) / std::tan(a2);
  int v[2];
  if (!Vertices(connectEdge, v)) return TW_E_FAIL;
  // The chain is read-only here and the walk needs a list it can be given by pointer. The end it
  // finds is the starting point for collecting the corners.
  TAG_LIST walked = chain, corners;
  int endEdge = 0, endVertex = 0;
  if (TWSMWalkConnectEdgeChain(&walked, connectEdge, v[0], &endEdge, &endVertex) != 0 ||
      TWSMCollectConcaveChainVertices(walked, endEdge, endVertex, &corners) != 0)
    return TW_E_FAIL;
  // In sync mode the relief is at least as wide as the sheet is thick.
  const double width = TWSMIsSyncMode() && thickness > reliefWidth ? thickness : reliefWidth;
  for (int vertex : corners.to_vector())
    if (vertex && TWSMCutCornerReliefAtVertex(body, {.face = layer,
                                                     .vertex = vertex,
                                                     .reliefType = reliefType == 53 ? 44 : reliefType,
                                                     .width = width,
                                                     .depth = reliefDepth,
                                                     .setback = setback,
                                                     .thickness = thickness,
                                                     .namingContext = namingContext,
                                                     .featureType = featureType,
                                                     .computeVersion = computeVersion}) != TW_OK)
      return TW_E_FAIL;
  return TW_OK;
}

int TWSMMarkChainArcJoints(const TAG_LIST &edges) { return TWSMMarkChainArcJointsExcluding(edges, nullptr); }

// Gathers the patch of candidate faces that can be reached from the given face through neighbours.
// The starting face is added without being looked up among the candidates.
void TWSMCollectConnectedFacesInList(int face, const TAG_LIST &candidates, TAG_LIST *out) {
  if (!face || !out) return;
  // Depth first with an explicit stack, so that a large patch cannot exhaust the call stack; each
  // frame walks its face's neighbours in the kernel's order, as a recursion would.
  struct Frame {
    std::vector<int> next;
    size_t at = 0;
  };
  // The output list is also the record of visited faces. Faces already in it on entry are not
  // walked through, so its contents beforehand limit the search.
  out->add(face);
  std::vector<Frame> stack{{TWTopologyOf(face, TWFaceClass)}};
  while (!stack.empty()) {
    Frame &top = stack.back();
    if (top.at == top.next.size()) {
      stack.pop_back();
      continue;
    }
    // The face is copied out and the position advanced before the push below, since growing the
    // vector can move the frames and leave the reference to the top one invalid.
    const int f = top.next[top.at++];
    if (!f || candidates.find(f) < 0 || out->find(f) >= 0) continue;
    out->add(f);
    stack.push_back({TWTopologyOf(f, TWFaceClass)});
  }
}

// Collects the connected patch in the work list and reduces it to one layer in the output. Faces
// on the starting face's layer go in directly; one on another layer is replaced by its opposite
// across the thickness.
int TWSMCollectConnectedLayerFaces(int face, const TAG_LIST &candidates, TAG_LIST *out, TAG_LIST *work) {
  if (!out || !work) return TW_E_INVALIDARG;
  TWSMCollectConnectedFacesInList(face, candidates, work);
  int layer = 0, status = 0;
  if (const int st = TWSMGetSMLayer(face, &layer); st < 0) return st;
  for (int f : work->to_vector()) {
    if (!f || !TWSMIsSheetMetalFace(f)) continue;
    int own = 0;
    status = TWSMGetSMLayer(f, &own);
    int pick = f;
    if (own != layer) {
      double thickness = 0;
      // Without an opposite face the pick is 0 and the face is passed over.
      if (!TWSMFindOtherLayerFaceAcrossThickness(f, &pick, &thickness)) pick = 0;
    }
    // The opposite face was not necessarily part of the patch, so it is checked against the
    // candidates too. The last test keeps a face from being added twice when it is reached both
    // directly and from its opposite.
    if (pick && candidates.find(pick) >= 0 && out->find(pick) < 0) out->add(pick);
  }
  return status;
}

// Section edge preparation before a column loft: every edge gets its exact B-curve from its first
// to its second vertex, and for a loft of two sections the parametric speeds of consecutive edges
// are made equal at every joint where both sections turn smoothly, so that the column surfaces on
// either side of the joint meet with equal speed. Curved edges take the rational
// reparametrisation, straight ones the end-span knot move that keeps them straight.
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/loft_columns.h"
#include "loft/section_bcurves.h"
#include "math/tolerances.h"

namespace {

constexpr double kParallel = 1e-6;  // unit tangents this close are one direction
// Bounds the relative difference of two speeds: 100 against 100.00005 differs by 5e-7, so that
// joint is left as it is.
constexpr double kSameSpeed = 1e-6;

bool PointOf(int vertex, TWPoint3 *p) {
  double xyz[3];
  if (!vertex || TWGetVertexPointChecked(vertex, xyz)) return false;
  *p = TWPointFrom(xyz);
  return true;
}

bool Same(const TWPoint3 &a, const TWPoint3 &b) { return TWDistance(a, b) <= tw::kLinearTolerance; }

// The cross product of unit vectors has the sine of their angle as its length, so opposite
// tangents pass too. Neighbouring edges may run against each other at a joint, and that must not
// matter here.
bool Parallel(const TWVector3 &a, const TWVector3 &b) {
  return TWLength(TWCross(TWUnitVector(a), TWUnitVector(b))) < kParallel;
}

int CurveClass(int edge) {
  QZ_tag_t curve = 0;
  QZ_logical_t with = 1;
  QZ_class_t cls = 0;
  if (QZ_EDGE_ask_oriented_curve(edge, &curve, &with) || !curve || QZ_ENTITY_ask_class(curve, &cls)) return 0;
  return cls;
}

// The edge's curve replaced by the one made from the record.
int ReplaceCurve(int edge, const KrMBCurveData &data) {
  int made = 0;
  if (int err = KrMMakeBCurveFromData(data, &made)) return err;
  return KrMAttachEdgeCurve(edge, made);
}

// The sense flag is fetched but not used, so the record runs in the curve's own direction. Callers
// pick the start or end span from the edge's vertices, which holds only while the curve runs from
// first to second vertex.
int EdgeCurveData(int edge, KrMBCurveData *data) {
  QZ_tag_t curve = 0;
  QZ_logical_t with = 1;
  if (int err = QZ_EDGE_ask_oriented_curve(edge, &curve, &with)) return err;
  return KrMReadBCurveData(curve, data);
}

// State of a walk round one section and, in step with it, round the section it is lofted to.
// forward means that edge is entered at its first vertex. A null otherProfile or zero otherEdge
// means there is no counterpart to consult.
struct JointWalk {
  int edge;
  int otherEdge;
  int stopEdge;
  bool forward;
  bool otherForward;
  const KrMLoftProfile *profile;
  const KrMLoftProfile *otherProfile;
};

enum class Adjust { Curved, Straight };

// The joint at which the walk enters each edge, edge after edge until the walk is back at its
// first edge (a closed section) or finds no next edge (an open one: 3).
int MatchJointSpeeds(JointWalk w, Adjust how) {
  const int first = w.edge;
  for (;;) {
    // The test precedes the work on the joint. With four edges and stopEdge zero, the entry joints
    // of edges 0, 1, 2 and 3 are treated and the walk stops on returning to edge 0, so the closing
    // joint is treated once.
    if (w.edge == w.stopEdge || w.profile->count == 1) return TW_OK;
    const int joint = w.forward ? KrMGetEdgeFirstVertex(w.edge) : KrMGetEdgeSecondVertex(w.edge);
    TWPoint3 x;
    if (!PointOf(joint, &x)) return KrMLoftBadInput;
    int adjacent = 0, adjacentFirst = 0;
    if (KrMFindAdjacentProfileEdge(w.profile, joint, w.edge, &adjacent, &adjacentFirst)) {
      TWVector3 t0, ta;
      if (int err = KrMGetEdgeTangentAtPoint(w.edge, x, &t0, tw::kCoincidenceTolerance)) return err;
      if (int err = KrMGetEdgeTangentAtPoint(adjacent, x, &ta, tw::kCoincidenceTolerance)) return err;
      bool allowed = true;
      if (w.otherProfile && w.otherEdge) {
        const int otherJoint = w.otherForward ? KrMGetEdgeFirstVertex(w.otherEdge) : KrMGetEdgeSecondVertex(w.otherEdge);
        int otherAdjacent = 0, unused = 0;
        TWPoint3 y;
        TWVector3 t1, t1a;
        // A joint of the other section that cannot be found or measured does not forbid the
        // adjustment: allowed stays true and the own section alone decides from here on.
        if (!PointOf(otherJoint, &y) ||
            !KrMFindAdjacentProfileEdge(w.otherProfile, otherJoint, w.otherEdge, &otherAdjacent, &unused) ||
            KrMGetEdgeTangentAtPoint(w.otherEdge, y, &t1, tw::kCoincidenceTolerance) ||
            KrMGetEdgeTangentAtPoint(otherAdjacent, y, &t1a, tw::kCoincidenceTolerance)) {
          w.otherProfile = nullptr;  // the other section is no longer followed
        } else if (!Parallel(t1, t1a) || KrMIsEdgeCurveOfOtherClass(w.otherEdge) ||
                   KrMIsEdgeCurveOfOtherClass(otherAdjacent)) {
          allowed = false;  // the other section turns a corner here
        }
      }
      // Factor by which the speed of w.edge has to change to equal its neighbour's: own speed 2
      // and neighbour 6 give 3. Where the neighbour is changed instead, it needs the inverse, 1/3.
      const double ratio = TWLength(ta) / TWLength(t0);
      if (allowed && Parallel(t0, ta) && std::fabs(ratio - 1) > kSameSpeed) {
        const bool straight = KrMIsEdgeStraightByVertices(w.edge), adjacentStraight = KrMIsEdgeStraightByVertices(adjacent);
        const bool otherClass = KrMIsEdgeCurveOfOtherClass(w.edge) || KrMIsEdgeCurveOfOtherClass(adjacent);
        KrMBCurveData d;
        if (how == Adjust::Curved && !straight && !adjacentStraight && CurveClass(w.edge) == QZ_CLASS_bcurve &&
            !KrMIsEdgeCurveOfOtherClass(adjacent)) {
          double p = 0, q = 0;
          int err = EdgeCurveData(w.edge, &d);
          // The knot insertion yields the p and q that the reparametrisation takes, so this order
          // is fixed. The edge gets its new curve only after both succeed.
          if (!err) err = KrMInsertEndSpanKnot(&d, ratio, &p, &q, w.forward);
          if (!err) err = KrMReparametriseBCurveMapParam(&d, p, q);
          if (!err) err = ReplaceCurve(w.edge, d);
          if (err) return err;
        } else if (how == Adjust::Straight && (straight || adjacentStraight) && !otherClass) {
          int err = TW_OK;
          // Where both edges are straight, the entered one takes the change if it is a B-curve;
          // otherwise the neighbour does, provided it is a straight B-curve.
          if (straight && CurveClass(w.edge) == QZ_CLASS_bcurve) {
            err = EdgeCurveData(w.edge, &d);
            if (!err) err = KrMMoveEndSpanKnot(&d, ratio, w.forward);
            if (!err) err = ReplaceCurve(w.edge, d);
          } else if (adjacentStraight && CurveClass(adjacent) == QZ_CLASS_bcurve) {
            TWPoint3 a0;
            // The walk's direction does not tell how the neighbour runs, so the span to change is
            // found by comparing its first vertex with the joint.
            const bool atStart = PointOf(KrMGetEdgeFirstVertex(adjacent), &a0) && Same(a0, x);
            err = EdgeCurveData(adjacent, &d);
            if (!err) err = KrMMoveEndSpanKnot(&d, 1 / ratio, atStart);
            if (!err) err = ReplaceCurve(adjacent, d);
          }
          if (err) return err;
        }
      }
    }
    const int far = w.forward ? KrMGetEdgeSecondVertex(w.edge) : KrMGetEdgeFirstVertex(w.edge);
    int next = 0, nextFirst = 0;
    if (!KrMFindAdjacentProfileEdge(w.profile, far, w.edge, &next, &nextFirst)) return KrMLoftBadInput;
    int otherNext = 0, otherNextFirst = 0;
    if (w.otherProfile && w.otherEdge) {
      const int otherFar = w.otherForward ? KrMGetEdgeSecondVertex(w.otherEdge) : KrMGetEdgeFirstVertex(w.otherEdge);
      if (!KrMFindAdjacentProfileEdge(w.otherProfile, otherFar, w.otherEdge, &otherNext, &otherNextFirst))
        w.otherProfile = nullptr;
    }
    // Set only after the first step: set earlier, it would make the test at the head of the loop
    // end the walk at once.
    if (!w.stopEdge) w.stopEdge = first;
    w.edge = next;
    w.forward = nextFirst != 0;
    w.otherEdge = w.otherProfile ? otherNext : 0;
    w.otherForward = otherNextFirst != 0;
  }
}

}  // namespace

int KrMIsBCurve(int entity) {
  QZ_class_t cls = 0;
  return entity && QZ_ENTITY_ask_class(entity, &cls) == 0 && cls == QZ_CLASS_bcurve ? 1 : 0;
}

// Also returns 1 for an edge whose curve is absent or unreadable, because CurveClass then gives 0.
// Such edges are thereby kept out of the speed matching.
int KrMIsEdgeCurveOfOtherClass(int edge) {
  const int cls = CurveClass(edge);
  return cls == QZ_CLASS_line || cls == QZ_CLASS_circle || cls == QZ_CLASS_ellipse || cls == QZ_CLASS_bcurve ? 0 : 1;
}

// Compares vertex tags, not positions, and the first match in profile order wins. An edge with the
// same vertex at both ends reports firstVertex as 1. Without a match the outputs are not written,
// so callers preset them to 0.
int KrMFindAdjacentProfileEdge(const KrMLoftProfile *profile, int vertex, int excluded, int *edge, int *firstVertex) {
  for (int i = 0; i < profile->count; ++i) {
    int e = 0;
    if (KrMGetProfileEdge(i, profile, &e) || !e || e == excluded) continue;
    if (KrMGetEdgeFirstVertex(e) == vertex) {
      *edge = e;
      *firstVertex = 1;
      return 1;
    }
    if (KrMGetEdgeSecondVertex(e) == vertex) {
      *edge = e;
      *firstVertex = 0;
      return 1;
    }
  }
  return 0;
}

int KrMMatchJointSpeedsCurved(int edge, int otherEdge, int stopEdge, bool forward, bool otherForward,
                              const KrMLoftProfile *profile, const KrMLoftProfile *otherProfile) {
  return MatchJointSpeeds(JointWalk{edge, otherEdge, stopEdge, forward, otherForward, profile, otherProfile},
                          Adjust::Curved);
}

int KrMMatchJointSpeedsStraight(int edge, int otherEdge, int stopEdge, bool forward, bool otherForward,
                                const KrMLoftProfile *profile, const KrMLoftProfile *otherProfile) {
  return MatchJointSpeeds(JointWalk{edge, otherEdge, stopEdge, forward, otherForward, profile, otherProfile},
                          Adjust::Straight);
}

// Profile 0 is paired with profile 1 and a later profile with the one before it. A failed
// conversion returns at once and leaves the edges before it converted.
int KrMPrepareSectionEdgeCurves(int n, const KrMLoftProfile *profiles) {
  int status = TW_OK;
  for (int i = 0; i < n; ++i) {
    const KrMLoftProfile *own = &profiles[i];
    const KrMLoftProfile *other = n < 2 ? nullptr : &profiles[i == 0 ? 1 : i - 1];
    TWPoint3 at, otherAt;
    if ((status = KrMGetProfileStartPoint(own, &at, nullptr))) return status;
    if (other && KrMGetProfileStartPoint(other, &otherAt, nullptr)) other = nullptr;
    int chosen = 0, chosenOther = 0;
    bool chosenForward = false, chosenOtherForward = false;
    // Follows the walk through the edge: whether it enters at the first vertex, and where it leaves.
    auto step = [](int edge, TWPoint3 *point, bool *forward) {
      TWPoint3 a, b;
      if (!edge || !PointOf(KrMGetEdgeFirstVertex(edge), &a) || !PointOf(KrMGetEdgeSecondVertex(edge), &b)) return false;
      if (Same(a, *point)) {
        *forward = true;
        *point = b;
        return true;
      }
      if (Same(b, *point)) {
        *forward = false;
        *point = a;
        return true;
      }
      return false;
    };
    for (int j = 0; j < own->count; ++j) {
      int edge = 0, otherEdge = 0;
      (void)KrMGetProfileEdge(j, own, &edge);
      bool forward = false, otherForward = false;
      if (!step(edge, &at, &forward)) other = nullptr;
      if (other && (KrMGetProfileEdge(j, other, &otherEdge) || !step(otherEdge, &otherAt, &otherForward)))
        other = nullptr;
      // The matching starts at the first straight edge, or at edge 0 if there is none. For arc,
      // line, arc, line, the arc is taken at j = 0, the line replaces it at j = 1, and later edges
      // change nothing.
      if (j == 0 || (!KrMIsEdgeStraightByVertices(chosen) && KrMIsEdgeStraightByVertices(edge))) {
        chosen = edge;
        chosenOther = other ? otherEdge : 0;
        chosenForward = forward;
        chosenOtherForward = otherForward;
      }
      if ((status = KrMReplaceEdgeCurveByBCurve(edge))) return status;
    }
    // Both passes change only B-curves, so they wait until the loop has converted the section. The
    // curved pass goes first because it alters speeds to which straight edges are then fitted.
    // While i is 0 the other section is still unconverted, which the class test allows for by
    // accepting lines, circles and ellipses. A failed match is ignored.
    if (n == 2 && chosen) {
      (void)KrMMatchJointSpeedsCurved(chosen, chosenOther, 0, chosenForward, chosenOtherForward, own, other);
      (void)KrMMatchJointSpeedsStraight(chosen, chosenOther, 0, chosenForward, chosenOtherForward, own, other);
    }
  }
  return status;
}

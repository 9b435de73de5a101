/*
 * Works out where a flange ends at a connect edge and which way its two ends face. The first
 * function turns a setback into an end point, with separate rules for a point away from the edge's
 * vertices, a corner in a chain and a single end. The last one derives the end directions from
 * cross products of the run direction with face normals. When the corner does not tell which layer
 * to follow, it asks the middle function for the faces beyond the bends at the edge's ends and
 * flips a direction that leans away from them.
 */
#include "contourflange/flange_end_geometry.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "contourflange/chain_walk.h"
#include "contourflange/connect_edge_ends.h"
#include "contourflange/pending.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/sync_mode.h"

namespace {

// Tested in the properties of a bend: with the bit set, the face found beyond the bend is used as
// it is, else its counterpart on the other layer.
constexpr int kOuterBendBit = 0x4;
constexpr double kHalfPi = tw::kPi / 2;

TWVector3 Snap(const TWVector3 &v) {
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return TWAsVector(d);
}
TWVector3 Unit(const TWVector3 &v) { return TWUnitOrUnchanged(v); }

bool Position(int vertex, TWPoint3 *out) {
  double p[3];
  if (!vertex || TWGetVertexPoint(vertex, p) != 0) return false;
  *out = TWPointFrom(p);
  return true;
}

// The distance along the layer edge that keeps the setback s from an edge meeting it at theta.
// Without a setback (a flange joined without a bend) nothing is kept, whatever the angle reads.
double SetbackAlong(double s, double theta) {
  if (s == 0.0) return 0.0;
  // A setback of 2 gives 4 at 30 degrees, 2 at a right angle and about 2.31 at 120 degrees; the
  // distance grows without limit towards 0 and 180 degrees.
  if (theta < kHalfPi) return s / std::sin(theta);
  if (theta > kHalfPi) return s / std::cos(theta - kHalfPi);
  return s;
}

}  // namespace

int TWSMComputeFlangeEndVector(double setback, int point, int edge, int thicknessFace, int chained, int arc,
                               int joint, TWPoint3 *out) {
  QZ_POINT_sf_t sf{};
  if (QZ_POINT_ask(point, &sf) != QZ_ERROR_no_errors) return TW_E_FAIL;
  const TWPoint3 p = TWPointFrom(sf.position);
  const int layer = TWSMGetLayerFaceOfEdge(edge);
  TWVector3 n{};
  QZ_tag_t v[2] = {0, 0};
  if (!layer || !TWGetFaceUnitNormal(thicknessFace, &n) || QZ_EDGE_ask_vertices(edge, v) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  TWPoint3 a{}, b{};
  if (!Position(v[0], &a) || !Position(v[1], &b)) return TW_E_FAIL;
  int nearV = 0, farV = 0;
  if (TWMathPointsEqual(a, p)) nearV = v[0], farV = v[1];
  else if (TWMathPointsEqual(b, p)) nearV = v[1], farV = v[0];
  // Away from both vertices no corner is measured, and the point steps back against the thickness
  // face's normal: setback 2 and n = (1, 0, 0) take (5, 0, 0) to (3, 0, 0).
  if (!nearV) {
    *out = p - setback * n;
    return TW_OK;
  }
  const TWVector3 u = Snap(TWMathPointsEqual(a, p) ? b - a : a - b);
  TWVector3 w{};
  if (TWSMGetVertexEdgeDirections(edge, nearV, thicknessFace, layer, 0.0, &w, nullptr) != 0) return TW_E_FAIL;
  w = Unit(w);
  if (chained && !arc) {
    int kind = 0;
    double theta = 0;
    if (TWSMGetCornerAngleAtVertex(edge, nearV, 1, &kind, &theta) < 0) return TW_E_FAIL;
    const double f = SetbackAlong(setback, theta);
    *out = p + f * w;
    // This second query, with 0 instead of 1, supplies the return value; f already holds what was
    // needed from the first theta. Callers should test for a negative status, as a positive one is
    // passed on.
    const int status = TWSMGetCornerAngleAtVertex(edge, nearV, 0, &kind, &theta);
    if (status < 0) return TW_E_FAIL;
    // At a joint the end also moves by f along the edge: with f = 2, w = (0, 1, 0) and the far
    // vertex along x, the total offset is (2, 2, 0).
    if (joint) {
      TWPoint3 far{};
      if (!Position(farV, &far)) return TW_E_FAIL;
      *out = *out + f * Unit(far - p);
    }
    return status;
  }
  const double theta = TWSafeAcos(TWDot(Unit(u), w));
  *out = p + SetbackAlong(setback, theta) * w;
  return TW_OK;
}

int TWSMFindFacesAcrossEndBends(int baseFace, int edge, TWPoint3 start, int faceOnly, int *startFace, int *endFace) {
  int across = 0;
  QZ_tag_t v[2] = {0, 0};
  TWSMID baseId{};
  if (!TWSMFindOtherFaceAcrossEdge(baseFace, edge, &across) || QZ_EDGE_ask_vertices(edge, v) != QZ_ERROR_no_errors ||
      TWSMGetSMID(baseFace, &baseId) < 0)
    return TW_E_FAIL;
  int found[2] = {0, 0};
  const bool sync = TWSMIsSyncMode() != 0;
  for (int k = 0; k < 2; ++k) {
    if (!v[k]) continue;
    TAG_LIST edges;
    if (!query_topology(v[k], TWEdgeClass, &edges)) return TW_E_FAIL;
    int bend = 0;
    for (int e : edges.to_vector()) {
      if (!e || e == edge) continue;
      // In sync mode the bend is found through a curved edge at the vertex whose layer face has
      // the bend attribute, otherwise through an edge of the face across whose other face has it.
      if (sync) {
        const int layer = TWVYIsLinearEdge(e) ? 0 : TWSMGetLayerFaceOfEdge(e);
        if (layer && TWSMHasSMBendAttribute(layer, nullptr)) bend = layer;
      } else if (TWSMEdgeHasFace(e, across)) {
        const int other = TWSMGetOtherFaceOfEdge(e, across);
        if (other && TWSMHasSMBendAttribute(other, nullptr)) bend = other;
      }
      if (bend) break;
    }
    if (!bend) continue;
    int props = 0;
    if (const int st = TWSMGetSMProps(bend, &props); st < 0) return st;
    TAG_LIST neighbours;
    if (!query_topology(bend, TWFaceClass, &neighbours)) return TW_E_FAIL;
    for (int f : neighbours.to_vector()) {
      TWSMID id{};
      // Faces with the base's own id are skipped, so the first one left is taken as the face
      // beyond the bend.
      if (!f || f == baseFace || !TWSMHasSMFaceAttribute(f, nullptr) || TWSMGetSMID(f, &id) < 0 ||
          TWSMIsSameSMID(&id, &baseId))
        continue;
      if (faceOnly || (props & kOuterBendBit)) {
        found[k] = f;
      } else if (TWSMFindCorrespondingFaceOnOtherLayer(f, &found[k]) < 0) {
        return TW_E_FAIL;
      }
      break;
    }
  }
  double ends[6];
  if (!TWSMGetEdgeEndPoints(edge, ends)) return TW_E_FAIL;
  // The found faces follow the order of the edge's vertices, and start tells which of them is the
  // flange's start. If it matches neither end, the outputs stay as they were.
  if (TWMathPointsEqual(start, TWPointFrom(ends))) {
    *startFace = found[0];
    *endFace = found[1];
  } else if (TWMathPointsEqual(start, TWPointFrom(ends + 3))) {
    *startFace = found[1];
    *endFace = found[0];
  }
  return TW_OK;
}

int TWSMComputeFlangeEndDirections(const TWSMFlangeEndRequest &r, TWVector3 *a, TWVector3 *b) {
  const int layer = TWSMGetLayerFaceOfEdge(r.workingEdge);
  if (!layer) return TW_E_FAIL;
  TAG_LIST others;
  if (!TWSMGetOtherLayerFaces(layer, &others).Success() || others.valid_count() == 0) return TW_E_FAIL;
  int other = 0;
  for (int f : others.to_vector())
    if (f && !other) other = f;
  TWVector3 nL1{}, nO{}, nT{};
  if (!TWGetFaceUnitNormal(layer, &nL1) || !TWGetFaceUnitNormal(other, &nO) ||
      !TWGetFaceUnitNormal(r.thicknessFace, &nT))
    return TW_E_FAIL;

  QZ_POINT_sf_t sf{};
  QZ_tag_t v[2] = {0, 0};
  if (QZ_POINT_ask(r.connectPoint, &sf) != QZ_ERROR_no_errors ||
      QZ_EDGE_ask_vertices(r.workingEdge, v) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  const TWPoint3 p = TWPointFrom(sf.position);
  int reference = 0;
  for (QZ_tag_t vertex : v) {
    TWPoint3 q{};
    if (vertex && Position(vertex, &q) && TWMathPointsEqual(q, p)) {
      reference = vertex;
      break;
    }
  }
  // With the connect point at neither vertex, one that lies ahead in the run direction is used;
  // the edge's first end is tried first.
  if (!reference) {
    double ends[6];
    if (!TWSMGetEdgeEndPoints(r.workingEdge, ends)) return TW_E_FAIL;
    if (TWDot(Snap(TWPointFrom(ends) - p), r.direction) > 0) reference = v[0];
    else if (TWDot(Snap(TWPointFrom(ends + 3) - p), r.direction) > 0) reference = v[1];
  }
  if (!reference) return TW_E_FAIL;
  TWVector3 f{}, g{};
  if (TWSMGetVertexEdgeDirections(r.workingEdge, reference, r.thicknessFace, layer, r.thickness, &f, &g) != 0)
    return TW_E_FAIL;
  // Positive when the profile starts on the same side of f as g. With f = (1, 0, 0) and g = (0, 1,
  // 0), a start along g gives 1 and picks nL1, one against g gives -1 and picks nO. A start along
  // f gives 0, which also picks nO but goes on to the check of the end bends.
  const double k = TWDot(TWCross(f, Snap(r.profileStart)), TWCross(f, g));
  const TWVector3 nL = k > tw::kParallelTolerance ? nL1 : nO;
  const TWVector3 d = r.direction;
  const bool doA = r.endExtensionCode != TWSMEndExtensionFar, doB = r.endExtensionCode != TWSMEndExtensionStart;
  // With d = (1, 0, 0), nL = (0, 0, 1) and both ends along the layer, a is (0, -1, 0) and b is (0,
  // 1, 0). An end that is not asked for keeps the caller's value.
  if (doA) *a = r.startEndCode == TWSMEndSquareToSide ? Snap(TWCross(-d, nT)) : Snap(TWCross(d, nL));
  if (doB) *b = r.endEndCode == TWSMEndSquareToSide ? Snap(TWCross(d, nT)) : Snap(TWCross(-d, nL));
  if (std::fabs(k) >= tw::kParallelTolerance) return TW_OK;

  // The layer to follow is not told by the corner: an end along the layer leans towards the
  // face across the bend that meets the edge there.
  int startFace = 0, endFace = 0;
  if (const int st = TWSMFindFacesAcrossEndBends(layer, r.workingEdge, r.extentStart, r.chained, &startFace, &endFace);
      st < 0)
    return st;
  const bool both = r.endExtensionCode == TWSMEndExtensionBoth;
  if ((r.endExtensionCode == TWSMEndExtensionStart || both) && r.startEndCode == TWSMEndAlongLayer && startFace) {
    TWVector3 nA{};
    if (!TWGetFaceUnitNormal(startFace, &nA)) return TW_E_FAIL;
    // With nA = (0, 1, 0) and nL = (0, 0, 1) the product is (1, 0, 0), so a = (-1, 0, 0) is turned
    // round. Without a face beyond the bend the direction stays.
    if (TWDot(TWCross(nA, nL), *a) < 0) *a = -*a;
  }
  if ((r.endExtensionCode == TWSMEndExtensionFar || both) && r.endEndCode == TWSMEndAlongLayer && endFace) {
    TWVector3 nB{};
    if (!TWGetFaceUnitNormal(endFace, &nB)) return TW_E_FAIL;
    if (TWDot(TWCross(nB, nL), *b) < 0) *b = -*b;
  }
  return TW_OK;
}

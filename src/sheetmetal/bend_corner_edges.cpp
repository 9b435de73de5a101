/*
 * Answers questions about bends that meet at corners and stores corner geometry in local
 * coordinates. The finders choose by the shape of the corner edge, and the bend queries start from
 * the faces or edges around a given edge or vertex. The transform across a bend combines the
 * stored radius and neutral factor with the measured angle. The attribute writers share ToFrame
 * and InFrame, which express positions in the corner's frame before they are stored. Mind the
 * results: some functions return 1 for success, others 0.
 */
#include "sheetmetal/bend_corner_edges.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "sheetmetal/corner_bend_finders.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_queries.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kOuterLayerBit = 0x4;

// A zero vector comes back unchanged, so there is no division by zero and callers may get a vector
// that is not of unit length.
TWVector3 UnitOf(const TWVector3 &v) {
  const double l = TWMathLength(v);
  return l > 0 ? TWMathMakeVector(v.x / l, v.y / l, v.z / l) : v;
}

// The transform that takes the frame (O, X, Y) onto the world frame: model positions become the
// frame's coordinates.
bool ToFrame(const TWSMCornerFrame &frame, TWTmat *out) {
  *out = TWMathIdentityTmat();
  return TWSMCreateFrameToFrameTransform(frame.origin, frame.x, frame.y, TWMathMakePoint(0, 0, 0),
                                         TWMathMakeVector(1, 0, 0), TWMathMakeVector(0, 1, 0), out) != 0;
}

// Subtracting the world origin turns the transformed point into a plain coordinate vector.
TWVector3 InFrame(const TWTmat &t, const TWPoint3 &p) {
  return TWMathPointDifference(TWMathTransformPoint(t, p), TWMathMakePoint(0, 0, 0));
}

}  // namespace

int TWSMFindBendsFromCornerEdge(int cornerEdge, int bends[2]) {
  return TWVYIsLinearEdge(cornerEdge) ? TWSMFindBendsFromLinearCornerEdge(cornerEdge, bends, nullptr, nullptr)
                                      : TWSMFindBendsFromCurvedCornerEdge(cornerEdge, bends);
}

int TWSMFindBendsFromCornerEdgeOrdered(int cornerEdge, int bends[2]) {
  return TWVYIsLinearEdge(cornerEdge) ? TWSMFindBendsFromCornerEdge2New(cornerEdge, bends, nullptr, nullptr)
                                      : TWSMFindBendsFromCurvedCornerEdge(cornerEdge, bends);
}

int TWSMGetBendAndFacesAtEdge(int edge, int *bend, int *otherLayerBend, int *otherFace) {
  TAG_LIST faces;
  if (!query_topology(edge, TWFaceClass, &faces)) return 0;
  int found = 0;
  for (int i = 0; i < faces.count() && !found; ++i)
    if (faces[i] && (TWSMHasSMBendAttribute(faces[i], nullptr) || TWSMHasSMDeformBendAttribute(faces[i], nullptr)))
      found = faces[i];
  if (!found) return 0;
  *bend = found;
  // The opposite face is looked up before the other layer. Failure of either gives 0, though *bend
  // and perhaps *otherFace are already written.
  return TWSMFindOtherFaceAcrossEdge(found, edge, otherFace) &&
                 TWSMFindCorrespondingFaceOnOtherLayer(found, otherLayerBend) == 0 && *otherLayerBend
             ? 1
             : 0;
}

int TWSMBuildTransformAcrossBendNeutralArc(const int &bend, double thickness, TWDirection3 a, TWPoint3 b, TWPoint3 c,
                                           TWTmat *out) {
  const double atB[3] = {b.x, b.y, b.z}, atC[3] = {c.x, c.y, c.z};
  double nb[3], nc[3];
  if (TWGetFaceNormalAtPoint(bend, atB, nb) != 1 || TWGetFaceNormalAtPoint(bend, atC, nc) != 1) return TW_E_FAIL;
  int attribute = 0;
  if (!TWSMHasSMDeformBendAttribute(bend, &attribute) && !TWGetSMBendAttributeTag(bend, &attribute)) return TW_E_FAIL;
  // Each accessor takes the tag by pointer, so each gets its own copy.
  int forNf = attribute, forRadius = attribute;
  double nf = 0, radius = 0, angle = 0;
  if (TWSMFABAttrGetNF(&forNf, &nf) || TWSMFABAttrGetRadius(&forRadius, &radius) ||
      !TWSMMeasureBendFaceAngle(bend, &angle))
    return TW_E_FAIL;
  int props = 0;
  if (const int status = TWSMGetSMProps(bend, &props); status < 0) return status;
  // The stored radius belongs to this face, so the neutral radius is reached outward from the
  // inner face and inward from the outer one. With thickness 1 and factor 0.4, an inner radius of
  // 2 gives 2.4, and the outer face of the same bend, radius 3, gives 3 - 0.6 = 2.4 too.
  const double neutral = (props & kOuterLayerBit) ? radius - (1 - nf) * thickness : radius + nf * thickness;
  const double arc = (kPi - angle) * neutral;
  const TWVector3 along = TWMathDirectionComponents(a);
  double foot[3];
  // The foot is the point of the near tangent line level with C, so the unrolled point keeps C's
  // position along the bend line.
  TWProjectPointOntoLine(c, b, along, foot);
  const TWPoint3 f = TWMathMakePoint(foot[0], foot[1], foot[2]);
  const TWVector3 d = UnitOf(TWMathPointDifference(c, f));
  const TWVector3 nB = TWMathMakeVector(nb[0], nb[1], nb[2]);
  // The cross product lies in the near tangent plane but may point either way; it is turned to the
  // side on which C lies, or the far side would be laid back over the near one.
  TWVector3 t = UnitOf(TWCross(nB, along));
  if (TWDot(t, d) < 0) t = TWMathMakeVector(-t.x, -t.y, -t.z);
  const TWPoint3 p = TWMathPointPlusVector(f, TWMathMakeVector(arc * t.x, arc * t.y, arc * t.z));
  *out = TWMathIdentityTmat();
  // C lands on the unrolled point and the normal at C on the normal at B, with the bend-line
  // direction kept.
  return TWSMCreateFrameToFrameTransform(c, along, TWMathMakeVector(nc[0], nc[1], nc[2]), p, along, nB, out)
             ? 0
             : TW_E_FAIL;
}

int TWSMGetAngleBetweenFaceEdgesAtVertex(int face, int vertex, double *angle) {
  TAG_LIST all;
  if (!query_topology(vertex, TWEdgeClass, &all)) return 0;
  int edges[2] = {0, 0}, n = 0;
  for (int i = 0; i < all.count(); ++i)
    if (all[i] && TWSMIsFaceOfEdge(all[i], face)) {
      if (n < 2) edges[n] = all[i];
      // Counting goes on past two, so that three or more edges of the face are rejected instead of
      // the first two being used.
      ++n;
    }
  double v[3];
  if (n != 2 || TWGetVertexPoint(vertex, v)) return 0;
  const TWPoint3 at = TWMathMakePoint(v[0], v[1], v[2]);
  TWVector3 chords[2];
  for (int i = 0; i < 2; ++i) {
    TWPoint3 s{}, e{};
    if (!TWSMGetEdgeVertexPoints(edges[i], &s, &e)) return 0;
    // Both chords run toward the vertex, so their angle is the one between the edges. With the
    // vertex at the origin and far ends (2,0,0) and (0,3,0) the chords are (-1,0,0) and (0,-1,0),
    // which gives pi/2.
    chords[i] = UnitOf(TWMathPointsEqual(s, at) ? TWMathPointDifference(s, e) : TWMathPointDifference(e, s));
  }
  *angle = TWMathAngle(chords[0], chords[1]);
  return 1;
}

int TWSMPutCloseCornerAttributeWithVectorsInFrame(int entity, int role, const TWSMCornerFrame &frame, TWPoint3 p1,
                                                  TWPoint3 p2) {
  TWTmat t{};
  if (!ToFrame(frame, &t)) return TW_E_FAIL;
  const TWVector3 a = InFrame(t, p1), b = InFrame(t, p2);
  return TWSMPutCloseCornerAttributeWithVectors(entity, role, a.x, a.y, a.z, b.x, b.y, b.z);
}

int TWSMPutCloseCornerAttributeWith4DoublesInFrame(int entity, int role, const TWSMCornerFrame &frame, TWPoint3 p,
                                                   double d) {
  TWTmat t{};
  if (!ToFrame(frame, &t)) return TW_E_FAIL;
  const TWVector3 a = InFrame(t, p);
  // The number d is no position and is stored as given.
  return TWSMPutCloseCornerAttributeWith4Doubles(entity, role, a.x, a.y, a.z, d);
}

int TWSMPutCloseCornerAttributeExtendedInFrame(int entity, int role, const TWSMCornerFrame &frame, TWPoint3 p,
                                               TWDirection3 d, double s1, double s2, double s3) {
  TWTmat t{};
  if (!ToFrame(frame, &t)) return TW_E_FAIL;
  const TWVector3 a = InFrame(t, p);
  // The direction goes through the vector transform, not the point transform used for p; the three
  // scalars stay as they are.
  return TWSMPutCloseCornerAttributeExtended(entity, role, TWMathMakePoint(a.x, a.y, a.z),
                                             TWMathTransformVector(t, TWMathDirectionComponents(d)), s1, s2, s3);
}

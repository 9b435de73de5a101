// Inner rounds of two bends that would claim the same part of a flange. Two walls that end within
// a bend's setback of each other's bend line (a concave corner whose relief was cut) leave no
// flange between their rounds: each round would end over the other's, and no blend can be made
// of both. The conversion refuses such a part before it blends anything.
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "diagnostics/services.h"
#include "formed/converted_bends.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/sm_queries.h"

namespace {

// Rounds that only touch along a line or at a point do not clash.
constexpr double kClashDepth = tw::kPointTolerance;

// The strip of flange F that the inner round of edge E takes: the edge and its copy moved into F
// by the setback tan(theta/2) R, theta the angle between the normals of F and the face across E.
struct Strip {
  std::array<TWPoint3, 4> corners;
};

bool StripOf(int face, int edge, double radius, Strip *out) {
  int across = 0;
  TWPoint3 p0, p1;
  TWVector3 n, nAcross;
  if (!TWSMFindOtherFaceAcrossEdge(face, edge, &across) || !across || !TWSMGetEdgeVertexPoints(edge, &p0, &p1) ||
      !TWGetFaceUnitNormal(face, &n) || !TWGetFaceUnitNormal(across, &nAcross))
    return false;
  // At a concave edge the face across leans over the flange: its normal, laid into the flange's
  // plane, points into the flange.
  const TWVector3 into = nAcross - TWDot(nAcross, n) * n;
  if (TWLength(into) < tw::kLinearTolerance) return false;
  const double theta = TWSafeAcos(TWDot(n, nAcross));
  const TWVector3 shift = std::tan(0.5 * theta) * radius * TWUnitVector(into);
  out->corners = {p0, p1, p1 + shift, p0 + shift};
  return true;
}

// Separating axes of two convex quadrilaterals in one plane (normal n): they clash when every
// axis sees them overlap by more than kClashDepth.
bool StripsClash(const Strip &a, const Strip &b, const TWVector3 &n) {
  for (const Strip *s : {&a, &b}) {
    for (int i = 0; i < 4; ++i) {
      const TWVector3 side = s->corners[(i + 1) % 4] - s->corners[i];
      if (TWLength(side) < tw::kLinearTolerance) continue;
      const TWVector3 axis = TWUnitVector(TWCross(n, side));
      double loA = 1e300, hiA = -1e300, loB = 1e300, hiB = -1e300;
      for (const TWPoint3 &p : a.corners) {
        const double x = TWDot(p - a.corners[0], axis);
        loA = std::min(loA, x), hiA = std::max(hiA, x);
      }
      for (const TWPoint3 &p : b.corners) {
        const double x = TWDot(p - a.corners[0], axis);
        loB = std::min(loB, x), hiB = std::max(hiB, x);
      }
      if (std::min(hiA, hiB) - std::max(loA, loB) <= kClashDepth) return false;
    }
  }
  return true;
}

bool IsInnerBendEdge(int edge) {
  int props = 0;
  return TWSMHasSMBendAttribute(edge, nullptr) && TWSMGetSMProps(edge, &props) >= 0 &&
         !(props & TWSMFABPropOuter);
}

}  // namespace

int KrMFindClashingConvertedRounds(int body, double radius, int *clashes) {
  if (!clashes) return TW_E_INVALIDARG;
  *clashes = 0;
  bool ok = true;
  const std::vector<int> faces = TWAskKernelList(QZ_BODY_ask_faces, body, &ok);
  if (!ok) return TW_E_FAIL;
  for (int face : faces) {
    if (!TWSMHasSMFaceAttribute(face, nullptr)) continue;
    TAG_LIST edges;
    if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
    std::vector<Strip> strips;
    for (int e : edges.to_vector()) {
      if (!IsInnerBendEdge(e) || !TWVYIsLinearEdge(e)) continue;
      Strip s;
      if (!StripOf(face, e, radius, &s)) return TW_E_FAIL;
      strips.push_back(s);
    }
    TWVector3 n;
    if (strips.size() < 2 || !TWGetFaceUnitNormal(face, &n)) continue;
    for (size_t i = 0; i < strips.size(); ++i)
      for (size_t j = i + 1; j < strips.size(); ++j)
        if (StripsClash(strips[i], strips[j], n)) ++*clashes;
  }
  return TW_OK;
}

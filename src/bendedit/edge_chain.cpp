// The thickness edge chain between an edge of one layer and its twin on the other layer, and
// the slab of sheet those chains bound under a sheet-metal face.
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/query_topology.h"
#include "bendedit/pending.h"
#include "math/tw_math.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/twin_distance.h"

namespace {

TWVector3 Unit(const TWVector3 &v) {
  const double length = TWMathLength(v);
  return length > 0 ? TWMathMakeVector(v.x / length, v.y / length, v.z / length) : v;
}

bool EndPoints(int edge, TWPoint3 *start, TWPoint3 *end) {
  double p[6];
  if (TWSMGetEdgeEndPoints(edge, p) != 1) return false;
  *start = TWMathMakePoint(p[0], p[1], p[2]);
  *end = TWMathMakePoint(p[3], p[4], p[5]);
  return true;
}

bool Parallel(const TWVector3 &a, const TWVector3 &b) {
  return std::abs(1 - std::abs(TWDot(Unit(a), Unit(b)))) < tw::kLinearTolerance;
}

// Side and mold edges run across the sheet; an edge between two layer faces lies in a layer.
bool RunsAcrossTheSheet(int edge, int target) {
  if (edge == target || TWSMIsMoldEdge(edge)) return true;
  for (int face : TWTopologyOf(edge, TWFaceClass))
    if (TWSMHasSMLayerFaceAttribute(face, nullptr)) return false;
  return true;
}

}  // namespace

bool TWSMCollectEdgeChainBetweenEdges(int edgeA, int edgeB, TAG_LIST *chain) {
  chain->purge();
  chain->add(edgeA);
  TWPoint3 a0, a1, b0, b1;
  if (!EndPoints(edgeA, &a0, &a1) || !EndPoints(edgeB, &b0, &b1)) return false;
  const TWVector3 dA = TWMathPointDifference(a1, a0);
  // The plane through A and B's start: the chain's steps run along A or turn within it.
  const TWVector3 n = TWCross(Unit(dA), Unit(TWMathPointDifference(a0, b0)));
  std::array<QZ_tag_t, 2> vertices{};
  if (QZ_EDGE_ask_vertices(edgeA, vertices.data())) return false;
  QZ_tag_t vertex = vertices[0];
  for (;;) {
    TAG_LIST atVertex;
    if (!query_topology(vertex, TWEdgeClass, &atVertex)) return false;
    int next = 0;
    for (int i = 0; i < atVertex.count() && !next; ++i) {
      const int t = atVertex[i];
      if (!t || chain->find(t) >= 0 || !RunsAcrossTheSheet(t, edgeB)) continue;
      TWPoint3 t0, t1;
      if (!EndPoints(t, &t0, &t1)) return false;
      const TWVector3 dt = TWMathPointDifference(t1, t0);
      if (Parallel(dt, dA) || Parallel(TWCross(Unit(dt), Unit(dA)), n)) next = t;
    }
    if (!next) break;
    chain->add(next);
    if (QZ_EDGE_ask_vertices(next, vertices.data())) return false;
    vertex = vertices[0] == vertex ? vertices[1] : vertices[0];
  }
  return chain->find(edgeB) >= 0;
}

int TWSMCollectFacesWithinEdges(int face, const TAG_LIST &stopEdges, TAG_LIST *faces) {
  faces->add(face);
  // Breadth first over the faces across edges that are not stops; the list is the visited set.
  for (int i = 0; i < faces->count(); ++i) {
    const int f = (*faces)[i];
    TAG_LIST edges;
    if (!query_topology(f, TWEdgeClass, &edges)) {
      if (f == face) return 0;
      continue;
    }
    for (int e : edges.to_vector()) {
      if (stopEdges.find(e) >= 0) continue;
      if (const int across = TWSMGetOtherFaceOfEdge(e, f)) faces->add(across);
    }
  }
  return 1;
}

int TWSMCollectSlabFacesOfFace(int face, TAG_LIST *faces) {
  double T = 0.0;
  if (TWSMGetDistanceToOtherLayerFace(face, &T) != 1 || !(T < kTWSMNoDistance)) return 1;
  int twin = 0;
  const int found = TWSMFindCorrespondingFaceOnOtherLayer(face, &twin);
  if (found < 0) return found;
  if (!twin) return TW_E_FAIL;
  TAG_LIST junctions, twinJunctions;
  if (const int s = TWSMGetSMNeighbourEdgesOfFace(face, &junctions); s < 0) return s;
  if (const int s = TWSMGetSMNeighbourEdgesOfFace(twin, &twinJunctions); s < 0) return s;
  TAG_LIST stops;
  for (int j : junctions.to_vector()) {
    int partner = 0;
    for (int k : twinJunctions.to_vector())
      // How closely a junction edge's partner on the other layer must lie at the sheet's thickness.
      if (std::abs(TWSMGetTopolDistance(j, k) - T) < tw::kLinearTolerance) {
        partner = k;
        break;
      }
    TAG_LIST chain;
    if (!partner || !TWSMCollectEdgeChainBetweenEdges(j, partner, &chain)) return TW_E_FAIL;
    stops.add(chain);
  }
  faces->purge();
  return TWSMCollectFacesWithinEdges(face, stops, faces) ? TW_OK : TW_E_FAIL;
}

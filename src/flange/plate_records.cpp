#include "flange/plate_records.h"
#include "math/tolerances.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "moniker/sync_attributes.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/ref_thickness.h"

namespace {

std::vector<int> Tags(int entity, TWTopologyClassToken klass) {
  TAG_LIST list;
  if (!query_topology(entity, klass, &list)) return {};
  return list.to_vector();
}

bool CarriesSheetMetalAttribute(int face) {
  return TWSMHasSMFaceAttribute(face, nullptr) || TWSMHasSMBendAttribute(face, nullptr) ||
         TWSMHasSMDeformBendAttribute(face, nullptr) || TWSMHasSMDeformWebAttribute(face, nullptr);
}

// The faces on the two fins of an edge that has exactly two; false otherwise.
bool TwoFinFaces(int edge, int faces[2]) {
  int n = 0;
  TWKernelArray<QZ_tag_t> fins;
  if (QZ_EDGE_ask_fins(edge, &n, fins.out()) || n != 2) return false;
  QZ_tag_t a = 0, b = 0;
  if (QZ_FIN_ask_face(fins[0], &a) || QZ_FIN_ask_face(fins[1], &b)) return false;
  faces[0] = a;
  faces[1] = b;
  return true;
}

// Linear edges of the bend face whose face across is sheet metal or that meet a
// reference-thickness face.
std::vector<int> CandidateEdges(int bendFace) {
  std::vector<int> out;
  if (!CarriesSheetMetalAttribute(bendFace)) return out;
  for (int edge : Tags(bendFace, TWEdgeClass)) {
    if (!TWVYIsLinearEdge(edge)) continue;
    const int across = TWSMGetOtherFaceOfEdge(edge, bendFace);
    int onRef = 0;
    if ((across && CarriesSheetMetalAttribute(across)) || (TWSMIsEdgeOnRefThkFace(edge, &onRef) && onRef))
      out.push_back(edge);
  }
  return out;
}

// The first edge at the vertex, other than the candidate, that runs across the thickness: not
// where a layer face meets a side face, and its ends lie the thickness apart. 0 when none.
int KeyEdgeAt(int vertex, int candidate, double thickness) {
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> senses;
  if (QZ_VERTEX_ask_oriented_edges(vertex, &n, edges.out(), senses.out())) return 0;
  for (int i = 0; i < n; ++i) {
    const int edge = edges[i];
    if (edge == candidate || TWSMIsThicknessEdge(edge)) continue;
    double ends[6];
    if (!TWSMGetEdgeEndPoints(edge, ends)) continue;
    const double length = std::hypot(ends[3] - ends[0], ends[4] - ends[1], ends[5] - ends[2]);
    if (std::fabs(length - thickness) <= tw::kLinearTolerance) return edge;
  }
  return 0;
}

// The chain of side faces from `start`, leaving `previous` behind; it ends at a straight side
// face, a face already walked or the start again.
std::vector<int> Walk(int start, int previous) {
  std::vector<int> chain{start};
  int current = start;
  for (;;) {
    int next = 0;
    TWSMFindAdjacentThicknessFace(previous, current, &next);
    if (!next || std::find(chain.begin(), chain.end(), next) != chain.end()) break;
    chain.push_back(next);
    if (TWSMIsLinearThicknessFace(next)) break;
    previous = current;
    current = next;
  }
  return chain;
}

void AddGroup(int key, TWSMPlateFaceGroups *groups) {
  int faces[2];
  if (!key || !TwoFinFaces(key, faces)) return;
  std::set<std::vector<int>> lists;
  lists.insert(Walk(faces[1], faces[0]));
  lists.insert(Walk(faces[0], faces[1]));
  (*groups)[key] = lists;
}

}  // namespace

void TWSMCollectPlateFaceGroups(int bendFace, int neighbourFace, double thickness, TWSMPlateFaceGroups *groups) {
  if (!groups) return;
  int k1 = 0, k2 = 0;
  for (int edge : CandidateEdges(bendFace)) {
    int faces[2];
    if (!TwoFinFaces(edge, faces)) continue;
    const bool between = (faces[0] == bendFace && faces[1] == neighbourFace) ||
                         (faces[1] == bendFace && faces[0] == neighbourFace);
    QZ_tag_t ends[2] = {0, 0};
    if (!between || QZ_EDGE_ask_vertices(edge, ends) || !ends[0] || !ends[1]) continue;
    if (const int k = KeyEdgeAt(ends[0], edge, thickness)) k1 = k;
    if (const int k = KeyEdgeAt(ends[1], edge, thickness)) k2 = k;
  }
  AddGroup(k1, groups);
  AddGroup(k2, groups);
}

void TWSMCollectAdjacentThicknessFaces(int face, TWSMFaceSet *faces) {
  if (!face || !faces) return;
  for (int edge : Tags(face, TWEdgeClass)) {
    int pair[2];
    if (!TwoFinFaces(edge, pair)) continue;
    const int other = pair[0] == face ? pair[1] : pair[0];
    if (other != face && TWSMIsThicknessFace(other)) faces->insert(other);
  }
}

void TWSMFindAdjacentThicknessFace(int faceA, int faceB, int *out) {
  *out = 0;
  if (!faceA || !faceB) return;
  for (int edge : Tags(faceB, TWEdgeClass)) {
    int pair[2];
    if (!TwoFinFaces(edge, pair)) continue;
    for (int face : pair) {
      if (face != faceA && face != faceB && TWSMIsThicknessFace(face)) {
        *out = face;
        return;
      }
    }
  }
}

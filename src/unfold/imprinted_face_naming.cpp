/*
 * Gives the unnamed faces of a body repeatable index names. For each such face a search goes
 * through its vertices and their edges to a mold edge with a bend on it, and faces that share a
 * mold edge form a group. The groups are then taken bend by bend in the order of the caller's ids,
 * split by the side their neighbour lies on, sorted along the mold edge and numbered. Grouping
 * ends before the first name is given, so a face that cannot be grouped stops the call with
 * nothing named.
 */
#include "unfold/imprinted_face_naming.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/indexed_names.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/points_lines_arcs.h"
#include "unfold/fin_direction.h"

namespace {

// The layer-1 id of a face or bend seen from a bend on `layer`: its Id on layer 1, else its
// OtherId.
bool LayerOneId(int attribute, int layer, TWSMID *id) {
  return (layer == 1 ? TWSMFABAttrGetId(&attribute, id) : TWSMFABAttrGetOtherId(&attribute, id)) == 0;
}

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

// One search for a mold edge whose bend face has the role bit.
enum class Search { NotFound, Found, Failed };
// Failed is kept apart from NotFound so that the caller stops on unreadable data instead of going
// on to the next role.
Search FindWithRole(int face, int role, int *moldEdge, int *vertex, TWSMID *bendId, TWSMID *neighbourId) {
  bool ok = false;
  for (int v : TWTopologyOf(face, TWVertexClass, &ok)) {
    bool edgesOk = false;
    for (int e : TWTopologyOf(v, TWEdgeClass, &edgesOk)) {
      if (!TWSMIsMoldEdge(e)) continue;
      bool facesOk = false;
      for (int g : TWTopologyOf(e, TWFaceClass, &facesOk)) {
        int attribute = 0, props = 0, layer = 0;
        if (!TWGetSMBendAttributeTag(g, &attribute)) continue;
        if (TWSMFABAttrGetProps(&attribute, &props) != 0) return Search::Failed;
        if (!(props & role)) continue;
        // The bend's layer decides how both ids are read, so the bend and the face across it are
        // named in the same layer-1 terms.
        const int across = TWSMGetOtherFaceOfEdge(e, g);
        int acrossAttribute = 0;
        if (TWSMFABAttrGetLayer(&attribute, &layer) != 0 || !LayerOneId(attribute, layer, bendId) || !across ||
            !TWSMHasSMLayerFaceAttribute(across, &acrossAttribute) || !LayerOneId(acrossAttribute, layer, neighbourId))
          return Search::Failed;
        *moldEdge = e;
        *vertex = v;
        return Search::Found;
      }
      if (!facesOk) return Search::Failed;
    }
    if (!edgesOk) return Search::Failed;
  }
  return ok ? Search::NotFound : Search::Failed;
}

}  // namespace

int TWSMFindImprintedFaceBendEdge(int face, int *moldEdge, int *vertex, TWSMID *bendId, TWSMID *neighbourId) {
  // The whole face is searched for an outer bend before an inner one is considered: an outer bend
  // at the last vertex wins over an inner one at the first.
  for (int role : {TWSMFABPropOuter, TWSMFABPropInner}) {
    const Search s = FindWithRole(face, role, moldEdge, vertex, bendId, neighbourId);
    if (s == Search::Found) return 1;
    if (s == Search::Failed) return 0;
  }
  return 0;
}

int TWSMGetMoldEdgeDirectionOnBend(int moldEdge, double direction[3]) {
  bool ok = false;
  for (int g : TWTopologyOf(moldEdge, TWFaceClass, &ok))
    if (TWSMHasSMBendAttribute(g, nullptr)) return TWSMGetFinDirectionOfEdgeOnFace(moldEdge, g, direction);
  return 0;
}

int TWSMOrderFacesAlongMoldEdge(const std::vector<TWSMImprintedFaceGroup> &groups, TAG_LIST *out) {
  if (groups.empty() || !out) return 0;
  std::vector<int> faces, vertices;
  for (const auto &g : groups) {
    for (int f : g.faces.to_vector()) faces.push_back(f);
    for (int v : g.vertices.to_vector()) vertices.push_back(v);
  }
  // Face i belongs to vertex i by position alone, so unequal lists cannot be paired.
  if (faces.size() != vertices.size() || faces.empty()) return 0;
  if (faces.size() == 1) {
    out->add(faces[0]);
    return 1;
  }
  std::vector<TWPoint3> points;
  for (int v : vertices) {
    double p[3];
    if (TWGetVertexPoint(v, p) != 0) return 0;
    points.push_back(TWPointFrom(p));
  }
  std::vector<int> order(points.size());
  double d[3];
  if (!TWSMOrderPointsAlongLine(static_cast<int>(points.size()), points.data(), order.data()) ||
      !TWSMGetMoldEdgeDirectionOnBend(groups[0].moldEdge, d))
    return 0;
  // The ordering along the line may run either way, so its first step is compared with the edge
  // direction. For x = 0, 5, 9 in order 2, 1, 0 and direction (1, 0, 0), the step is 5 - 9 = -4,
  // so the order is read backwards and the faces come out 0, 1, 2.
  const bool reversed = TWDot(points[order[1]] - points[order[0]], TWVectorFrom(d)) < 0;
  for (size_t k = 0; k < order.size(); ++k) out->add(faces[order[reversed ? order.size() - 1 - k : k]]);
  return 1;
}

int TWSMNameImprintedBendFaces(int body, TWSMIDArray *bendIds, int namingOwner, int namingFeatureId) {
  if (!body || !bendIds) return 0;
  bool ok = false;
  const std::vector<int> faces = TWTopologyOf(body, TWFaceClass, &ok);
  if (!ok) return 0;
  std::vector<TWSMImprintedFaceGroup> groups;
  for (int face : faces) {
    if (KrMHasMoniker(face)) continue;
    int mold = 0, vertex = 0;
    TWSMID b{}, n{};
    if (!TWSMFindImprintedFaceBendEdge(face, &mold, &vertex, &b, &n)) return 0;
    // The search may report the listed bend as the neighbour. Swapping makes b the listed id; when
    // neither id is listed, the call fails.
    if (!TWSMIDArrayHasElem(bendIds, &b)) {
      if (!TWSMIDArrayHasElem(bendIds, &n)) return 0;
      std::swap(b, n);
    }
    TWSMImprintedFaceGroup *group = nullptr;
    for (auto &g : groups)
      if (g.moldEdge == mold) group = &g;
    if (group && !SameId(group->bendId, b)) return 0;
    if (!group) {
      groups.emplace_back();
      group = &groups.back();
      group->moldEdge = mold;
      group->bendId = b;
      group->neighbourId = n;
    }
    group->faces.add_no_check(face);
    group->vertices.add_no_check(vertex);
  }
  if (groups.empty()) return 1;
  // Declared outside the loop so that numbers do not repeat between bends: if the first bend names
  // two Face1 faces 1000 and 1001, the next bend's Face1 side starts at 1002.
  int counts[2] = {0, 0};
  for (int i = 0; i < bendIds->size; ++i) {
    const TWSMID x = *bendIds->ElementAt(i);
    std::vector<TWSMImprintedFaceGroup> ofBend;
    for (const auto &g : groups)
      if (SameId(g.bendId, x)) ofBend.push_back(g);
    if (ofBend.empty()) continue;
    TAG_LIST attributes;
    TWSMID face1{}, face2{};
    int attribute = 0;
    if (!TWSMGetBendAttributeWithId(x, body, &attributes) || attributes.valid_count() == 0) return 0;
    attribute = attributes.to_vector()[0];
    if (TWSMFABAttrGetFace1Id(&attribute, &face1) != 0 || TWSMFABAttrGetFace2Id(&attribute, &face2) != 0) return 0;
    std::vector<TWSMImprintedFaceGroup> sides[2];
    // The neighbour's id decides the side, and one that matches neither face of the bend fails the
    // call.
    for (const auto &g : ofBend) {
      if (SameId(g.neighbourId, face1)) sides[0].push_back(g);
      else if (SameId(g.neighbourId, face2)) sides[1].push_back(g);
      else return 0;
    }
    const int bases[2] = {kTWSMFace1SideNameBase, kTWSMFace2SideNameBase};
    for (int s = 0; s < 2; ++s) {
      if (sides[s].empty()) continue;
      TAG_LIST ordered;
      if (!TWSMOrderFacesAlongMoldEdge(sides[s], &ordered)) return 0;
      for (int face : ordered.to_vector())
        if (KrMNameFaceByIndex(namingOwner, face, bases[s] + counts[s]++, namingFeatureId, body) != 0) return 0;
    }
  }
  return 1;
}

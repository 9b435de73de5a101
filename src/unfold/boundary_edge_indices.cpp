/*
 * Keeps, on edges of developed bend pieces, four-integer marks that name the edge each must meet
 * and the vertices its ends must match. TWSMMarkBoundaryEdgeIndices writes them from pairs of old
 * and new edges, TWSMLinkBendPieceEdgeIndices points a mark at another piece where two bend pieces
 * meet, and TWSMRemapSplitEdgeIndices renames keys after a cut. The state they share lives in
 * kernel attributes of one temporary definition, so marks have to be written before linking,
 * remapping or TWSMReadEdgeMarks has anything to work on.
 */
#include "unfold/boundary_edge_indices.h"

#include <qz/qz.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "sheetmetal/flange_topology_queries.h"
#include "unfold/bend_edge_treatments.h"
#include "sheetmetal/layer_edge_geometry.h"
#include "kernelaccess/entity_class.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_linearity.h"
#include "unfold/pair_arrays.h"

namespace {

using Ints = std::array<int, 4>;

// A longer attribute is accepted and its first four integers copied; fewer than four is a failure,
// so callers may index every slot.
bool ReadInts(int attribute, Ints *out) {
  int n = 0;
  TWKernelArray<int> values;
  if (QZ_ATTRIB_ask_ints(attribute, 0, &n, values.out()) || n < 4) return false;
  for (int i = 0; i < 4; ++i) (*out)[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)];
  return true;
}

bool WriteInts(int attribute, const Ints &v) { return QZ_ATTRIB_set_ints(attribute, 0, 4, v.data()) == 0; }

bool DeleteMarks(int owner, int def) {
  int deleted = 0;
  return QZ_ENTITY_delete_attribs(owner, def, &deleted) == QZ_ERROR_no_errors;
}

// Two entities that both lack a layer face give 0 and so compare as the same layer in
// TWSMLinkBendPieceEdgeIndices.
int LayerAt(int entity) {
  int face = 0, layer = 0;
  (void)TWSMGetLayerFaceOfEdgeOrVertex(entity, &face, &layer);  // no layer face reads as layer 0
  return layer;
}

// The edge's end points and vertices in its own order, or false.
struct EdgeEnds {
  // Elements 0 to 2 are the first end and 3 to 5 the second; v follows the same order, so points
  // and vertices must be swapped together.
  double p[6];
  QZ_tag_t v[2];
};
bool ReadEnds(int edge, EdgeEnds *e) {
  return TWSMGetEdgeEndPoints(edge, e->p) && QZ_EDGE_ask_vertices(edge, e->v) == QZ_ERROR_no_errors;
}
// Reverses b when it runs against a.
void AlignWith(const EdgeEnds &a, EdgeEnds *b) {
  // The sign of the product of the two end-to-end directions decides, and 0 leaves b alone. With a
  // from (0,0,0) to (2,0,0) and b from (2,0,1) to (0,0,1) it is 2 * -2 = -4, so b is turned round.
  double dot = 0;
  for (int i = 0; i < 3; ++i) dot += (a.p[3 + i] - a.p[i]) * (b->p[3 + i] - b->p[i]);
  if (dot >= 0) return;
  for (int i = 0; i < 3; ++i) std::swap(b->p[i], b->p[3 + i]);
  std::swap(b->v[0], b->v[1]);
}
double Gap(const double *a, const double *b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The entity's marks of the definition; the kernel's code.
int MarksOn(int entity, int def, std::vector<int> *out) {
  TWKernelArray<QZ_tag_t> attributes;
  const int err = QZ_ENTITY_ask_attribs(entity, def, attributes.count_out(), attributes.out());
  if (!err) *out = attributes.take();
  return err;
}

// The marks of the bodies' parts, owner by owner in the kernel's order.
struct Mark {
  int attribute, owner;
};
// With edgesOnly an unreadable owner is a failure and vertex marks are left out; without it such a
// mark is skipped and vertex marks are kept. The result is a separate list, so a caller can delete
// attributes while walking it.
int CollectMarks(const TAG_LIST &bodies, int def, bool edgesOnly, std::vector<Mark> *marks) {
  for (int body : bodies.to_vector()) {
    int n = 0;
    TWKernelArray<QZ_tag_t> attributes;
    if (QZ_PART_ask_all_attribs(body, def, &n, attributes.out())) return TW_E_FAIL;
    for (int i = 0; i < n; ++i) {
      QZ_tag_t owner = 0;
      QZ_class_t klass = 0;
      if (QZ_ATTRIB_ask_owner(attributes[static_cast<std::size_t>(i)], &owner)) {
        if (edgesOnly) return TW_E_FAIL;
        continue;
      }
      if (QZ_ENTITY_ask_class(owner, &klass)) return TW_E_FAIL;
      if (klass != QZ_CLASS_edge && (edgesOnly || klass != QZ_CLASS_vertex)) continue;
      marks->push_back(Mark{attributes[static_cast<std::size_t>(i)], owner});
    }
  }
  return TW_OK;
}

}  // namespace

// Appends to *marks without clearing it; entries read before a failure stay there.
int TWSMReadEdgeMarks(int piece, std::vector<TWSMEdgeMark> *marks) {
  const int def = TWGetTemporarySMIndexAttributeDef();
  TWKernelArray<QZ_tag_t> attributes;
  if (!def || QZ_PART_ask_all_attribs(piece, def, attributes.count_out(), attributes.out())) return TW_E_FAIL;
  for (QZ_tag_t a : attributes) {
    QZ_tag_t owner = 0;
    QZ_class_t klass = 0;
    if (QZ_ATTRIB_ask_owner(a, &owner) || QZ_ENTITY_ask_class(owner, &klass)) return TW_E_FAIL;
    if (klass != QZ_CLASS_edge) continue;
    TWKernelArray<int> ints;
    if (QZ_ATTRIB_ask_ints(a, 0, ints.count_out(), ints.out()) || ints.count() < 1) return TW_E_FAIL;
    marks->push_back(TWSMEdgeMark{owner, ints.take()});
  }
  return TW_OK;
}

int TWSMMarkBoundaryEdgeIndices(int bendFace, const TWTagPairArray *pairs) {
  if (!pairs || pairs->GetSize() == 0) return TW_OK;
  TAG_LIST bendEdges;
  {
    int count = 0;
    TWKernelArray<int> edges;
    TWKernelArray<double> distances, angles;
    // A face it cannot analyse simply has no listed bend edge.
    if (TWSMAnalyseFlatFaceBendEdges(bendFace, &count, edges.out(), distances.out(), angles.out()))
      for (int i = 0; i < count; ++i) bendEdges.add(edges[static_cast<std::size_t>(i)]);
  }
  TWSMCopyFlatPatternMarkers(pairs);

  // `key` takes each live new edge, `neighbour` just those that border a layer face. Marks are
  // written for `neighbour` alone, but the corner search below looks up the other edges in `key`,
  // so both maps must be complete before it starts.
  std::map<int, int> key, neighbour;
  for (std::int32_t i = 0; i < pairs->GetSize(); ++i) {
    const TWIntPair p = *pairs->ElementAt(i);
    if (!TWEntityExists(p.second)) continue;
    key[p.second] = p.first;
    TAG_LIST chain;
    if (TWSMCollectCollinearEdgeChain(bendFace, p.first, &chain) < 0) return TW_E_FAIL;
    for (int c : chain.to_vector()) {
      std::vector<int> faces;
      if (TWAskKernelList(QZ_EDGE_ask_faces, c, &faces) || faces.size() != 2) return TW_E_FAIL;
      int n = 0;
      if (faces[0] == bendFace && TWSMHasSMLayerFaceAttribute(faces[1], nullptr))
        n = faces[1];
      else if (faces[1] == bendFace && TWSMHasSMLayerFaceAttribute(faces[0], nullptr))
        n = faces[0];
      // The first collinear edge between the bend face and a layer face replaces the old edge as
      // key. Without one the old edge stays as key and the new edge gets no mark.
      if (n) {
        key[p.second] = c;
        neighbour[p.second] = n;
        break;
      }
    }
  }

  const int def = TWGetTemporarySMIndexAttributeDef();
  for (const auto &[edge, n] : neighbour) {
    // The last slot is nonzero only beside a bend; TWSMLinkBendPieceEdgeIndices picks its
    // candidates by it.
    Ints v{key[edge], 0, 0, TWSMHasSMBendAttribute(n, nullptr) ? n : 0};
    QZ_tag_t vertices[2] = {0, 0};
    int corner[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(edge, vertices)) return TW_E_FAIL;
    for (int slot = 0; slot < 2; ++slot) {
      TAG_LIST around;
      if (!vertices[slot] || !query_topology(vertices[slot], TWEdgeClass, &around)) continue;
      // A neighbour with the same key stands for the same uncut edge and makes no corner.
      // Otherwise the vertex shared by the two uncut edges is the one to match: if this edge has
      // key 10, its neighbour key 11, and edges 10 and 11 share vertex 5, the slot gets 5.
      for (int g : around.to_vector()) {
        const auto k = key.find(g);
        if (g == edge || k == key.end() || k->second == v[0]) continue;
        int shared = 0;
        if (TWFindVertexSharedByEdges(v[0], k->second, &shared)) {
          v[static_cast<std::size_t>(slot) + 1] = shared;
          corner[slot] = k->second;
          break;
        }
      }
    }
    // When both ends have a corner, one on a listed bend edge gives up its vertex. The first end
    // is tested first and at most one slot is cleared; a lone corner is kept even if it is a bend
    // edge.
    if (corner[0] && corner[1]) {
      if (bendEdges.find(corner[0]) >= 0)
        v[1] = 0;
      else if (bendEdges.find(corner[1]) >= 0)
        v[2] = 0;
    }
    QZ_tag_t attribute = 0;
    if (!def || QZ_ATTRIB_create_empty(edge, def, &attribute) || !WriteInts(attribute, v)) return TW_E_FAIL;
  }
  return TW_OK;
}

int TWSMLinkBendPieceEdgeIndices(const TAG_LIST &pieces) {
  const int def = TWGetTemporarySMIndexAttributeDef();
  if (!def) return TW_E_FAIL;
  std::vector<Mark> marks;
  if (CollectMarks(pieces, def, false, &marks)) return TW_E_FAIL;
  std::map<int, std::vector<int>> owners;
  for (const Mark &m : marks) {
    Ints v{};
    if (!ReadInts(m.attribute, &v)) return TW_E_FAIL;
    const bool sameLayer = LayerAt(m.owner) == LayerAt(v[0]);
    if (!sameLayer) {
      if (!DeleteMarks(m.owner, def)) return TW_E_FAIL;
    } else if (v[3]) {
      owners[v[0]].push_back(m.owner);
    }
  }
  double thickness = 0;
  if (!owners.empty()) {
    QZ_tag_t body = 0;
    if (QZ_EDGE_ask_body(owners.begin()->first, &body) == QZ_ERROR_no_errors)
      (void)TWSMGetPartThickness(body, &thickness);  // without it only exact vertex matches count
  }

  std::map<int, int> link;
  // Two owners of one key on different bodies are the direct case. They leave `owners` so that the
  // search across the layers below sees only keys still unmatched.
  for (auto it = owners.begin(); it != owners.end();) {
    QZ_tag_t b0 = 0, b1 = 0;
    const std::vector<int> &o = it->second;
    if (o.size() == 2 && QZ_EDGE_ask_body(o[0], &b0) == QZ_ERROR_no_errors &&
        QZ_EDGE_ask_body(o[1], &b1) == QZ_ERROR_no_errors && b0 != b1) {
      link[o[0]] = o[1];
      it = owners.erase(it);
    } else {
      ++it;
    }
  }
  if (owners.size() > 1) {
    TAG_LIST done;
    // A key with one owner is paired with the owner of its counterpart key on the other layer.
    // `done` stops the same pair from being linked again from the other side, which would make
    // each edge the partner of the other.
    for (const auto &[k, o] : owners) {
      if (o.size() != 1 || done.find(k) >= 0) continue;
      int counterpart = 0;
      if (TWSMFindCorrespondingEdgeOnOtherLayerByDistance(k, &counterpart) < 0) continue;
      const auto c = owners.find(counterpart);
      if (!counterpart || c == owners.end() || c->second.size() != 1) continue;
      link[c->second.front()] = o.front();
      done.add(counterpart);
    }
  }

  for (const auto &[a, b] : link) {
    std::vector<int> attrsA, attrsB;
    Ints va{}, vb{};
    if (MarksOn(a, def, &attrsA) || MarksOn(b, def, &attrsB) || attrsA.empty() || attrsB.empty() ||
        !ReadInts(attrsA.front(), &va) || !ReadInts(attrsB.front(), &vb))
      return TW_E_FAIL;
    int newKey = b;
    QZ_tag_t w[2] = {0, 0};
    if (vb[0] != va[0]) {
      // Across the layers A meets B's counterpart; without one this link cannot be made, and B
      // keeps its mark for the union to find.
      int cb = 0;
      if (TWSMFindCorrespondingEdgeOnOtherLayerByDistance(b, &cb) < 0 || !cb) continue;
      int ck = 0;
      EdgeEnds keyEnds{}, ckEnds{}, bEnds{}, cbEnds{};
      if (TWSMFindCorrespondingEdgeOnOtherLayerByDistance(vb[0], &ck) < 0 || !ck || !ReadEnds(vb[0], &keyEnds) ||
          !ReadEnds(ck, &ckEnds) || !ReadEnds(b, &bEnds) || !ReadEnds(cb, &cbEnds))
        return TW_E_FAIL;
      // The vertices in vb belong to B's key, those in va to that key's counterpart. Each is
      // exchanged for the matching end of the counterpart, provided the ends are no further apart
      // than about the sheet thickness; otherwise the slot is emptied.
      AlignWith(keyEnds, &ckEnds);
      for (std::size_t s = 1; s <= 2; ++s) {
        if (vb[s] == keyEnds.v[0] && Gap(ckEnds.p, keyEnds.p) < thickness + tw::kPointTolerance)
          vb[s] = ckEnds.v[0];
        else if (vb[s] == keyEnds.v[1] && Gap(ckEnds.p + 3, keyEnds.p + 3) < thickness + tw::kPointTolerance)
          vb[s] = ckEnds.v[1];
        else
          vb[s] = 0;
      }
      // Slots 1 and 2 of vb stand for B's first and second vertex, so w must run in B's direction
      // or A's ends would be matched crosswise.
      AlignWith(bEnds, &cbEnds);
      w[0] = cbEnds.v[0];
      w[1] = cbEnds.v[1];
      newKey = cb;
    } else if (QZ_EDGE_ask_vertices(b, w)) {
      return TW_E_FAIL;
    }
    // B's integers are already in vb, so its mark can go first. With va {50, 7, 8, n}, vb {50, 8,
    // 7, m} and B's vertices 21 and 22, the 7 equals vb[2] and becomes 22, the 8 equals vb[1] and
    // becomes 21.
    if (!DeleteMarks(b, def)) return TW_E_FAIL;
    // A slot that names no vertex stays empty rather than match B's empty slot.
    for (std::size_t s = 1; s <= 2; ++s) va[s] = !va[s] ? 0 : va[s] == vb[1] ? w[0] : va[s] == vb[2] ? w[1] : 0;
    va[0] = newKey;
    if (!WriteInts(attrsA.front(), va)) return TW_E_FAIL;
  }
  return TW_OK;
}

int TWSMRemapSplitEdgeIndices(const TWSMSplitEdgeMap &map, const TAG_LIST &pieces) {
  const int def = TWGetTemporarySMIndexAttributeDef();
  if (!def) return TW_E_FAIL;
  std::vector<Mark> marks;
  if (CollectMarks(pieces, def, true, &marks)) return TW_E_FAIL;
  // Only the key is looked up; the vertex slots are written back as read. The lookup is a single
  // step: with 10 -> 20 and 20 -> 30 in the map, a key of 10 becomes 20.
  for (const Mark &m : marks) {
    int n = 0;
    TWKernelArray<int> values;
    if (QZ_ATTRIB_ask_ints(m.attribute, 0, &n, values.out()) || n < 1) return TW_E_FAIL;
    const auto found = map.find(values[0]);
    if (found == map.end()) continue;
    values[0] = found->second;
    // A key left unchanged only costs the union this edge's partner.
    (void)QZ_ATTRIB_set_ints(m.attribute, 0, n, values.get());
  }
  return TW_OK;
}

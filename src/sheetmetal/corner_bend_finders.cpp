/*
 * Finds the bends that meet at a corner edge, and the corner edges at a side face, by walking from
 * edges to vertices to faces. For a linear corner edge the search goes from its ends to a layer-1
 * sheet face there, then along that face's edges at the vertex to the bends across them. The ends
 * come from the continuation finder, so a corner edge split in two is treated as one. A curved
 * corner edge is handled through the faces around its planar side face instead. Status results are
 * 0 or an error code, while the continuation finder returns a bool.
 */
#include "sheetmetal/corner_bend_finders.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/sm_queries.h"

namespace {

// A failed query looks the same as an empty answer here. The overload with an output list reports
// the failure and is used where the two must be told apart.
TAG_LIST Related(int entity, int wanted) {
  TAG_LIST out;
  if (!query_topology(entity, wanted, &out)) out = TAG_LIST();
  return out;
}

bool Related(int entity, int wanted, TAG_LIST *out) { return query_topology(entity, wanted, out) != 0; }

bool TwoFaces(int edge, int faces[2]) {
  TWKernelArray<QZ_tag_t> f;
  if (QZ_EDGE_ask_faces(edge, f.count_out(), f.out()) || f.count() != 2) return false;
  faces[0] = f[0], faces[1] = f[1];
  return true;
}

bool EdgeVertices(int edge, int vertices[2]) {
  QZ_tag_t v[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, v)) return false;
  vertices[0] = v[0], vertices[1] = v[1];
  return true;
}

// A face with neither a sheet-metal face nor a bend attribute: a thickness (side) face.
bool IsNonSMFace(int face) { return !TWSMHasSMFaceAttribute(face, nullptr) && !TWSMHasSMBendAttribute(face, nullptr); }

bool HasCloseCornerRole(int entity, int role) {
  int r = 0;
  return TWSMHasCloseCornerAttribute(entity, &r) && r == role;
}

bool IsBendFace(int face, bool deformToo) {
  return TWSMHasSMBendAttribute(face, nullptr) || (deformToo && TWSMHasSMDeformBendAttribute(face, nullptr));
}

// The first sheet face of layer 1 at the vertex: 0 with *face (0 when none), or the layer query's code.
int Layer1FaceAt(int vertex, int *face) {
  *face = 0;
  TAG_LIST faces = Related(vertex, TWFaceClass);
  for (int i = 0; i < faces.count(); ++i) {
    const int f = faces[i];
    if (!f || !TWSMHasSMFaceAttribute(f, nullptr)) continue;
    int layer = 0;
    if (const int status = TWSMGetSMLayer(f, &layer); status < 0) return status;
    if (layer == 1) {
      *face = f;
      return 0;
    }
  }
  return 0;
}

// The first bend across the chain of linear edges that starts with the edge, seen from the face.
int BendAcrossChain(int edge, int face, int *bend) {
  *bend = 0;
  TAG_LIST chain;
  chain.add(edge);
  // The bend may lie across a later edge of the straight line rather than across the first, so the
  // whole chain is tried. Finding none is a success with *bend 0.
  if (const int status = TWSMCollectConnectedLinearEdges(edge, &chain); status < 0) return status;
  for (int i = 0; i < chain.count(); ++i) {
    int across = 0;
    if (!chain[i]) continue;
    if (!TWSMFindOtherFaceAcrossEdge(face, chain[i], &across)) return TW_E_FAIL;
    if (TWSMHasSMBendAttribute(across, nullptr)) {
      *bend = across;
      return 0;
    }
  }
  return 0;
}

// The corner edge's two vertices, or the outer ends of its collinear continuation.
bool CornerEdgeEnds(int edge, int ends[2]) {
  if (!EdgeVertices(edge, ends)) return false;
  // The finder can write its outputs and still return false, so they go to `outer` and replace the
  // edge's own vertices only on success.
  int continuation = 0, outer[2] = {0, 0};
  if (TWSMFindCollinearEdgeContinuation(edge, &continuation, outer)) ends[0] = outer[0], ends[1] = outer[1];
  return true;
}

// Tries the two ends in turn and succeeds as soon as both bends are known. `face` and `vertex` are
// written when an end has a layer-1 face, so after a failure they may hold the last end tried.
int FindLinearBends(int cornerEdge, int bends[2], int *face, int *vertex, bool ordered) {
  int ends[2] = {0, 0};
  if (ordered) bends[0] = bends[1] = 0;
  if (!CornerEdgeEnds(cornerEdge, ends)) return TW_E_FAIL;
  // Counted across both ends: one bend found at the first end and one at the second complete the
  // pair.
  int stored = 0;
  for (int v : ends) {
    int layer1 = 0;
    if (const int status = Layer1FaceAt(v, &layer1); status < 0) return status;
    if (!layer1) continue;
    if (face) *face = layer1;
    if (vertex) *vertex = v;
    TAG_LIST edges = Related(v, TWEdgeClass);
    for (int i = 0; i < edges.count(); ++i) {
      const int e = edges[i];
      if (!e || !TWSMIsFaceOfEdge(e, layer1)) continue;
      int bend = 0;
      if (const int status = BendAcrossChain(e, layer1, &bend); status < 0) return status;
      if (!bend) continue;
      if (!ordered) {
        bends[stored++] = bend;
        if (stored == 2) return 0;
        continue;
      }
      int fin = 0;
      QZ_tag_t finEdge = 0;
      // The fin that ends at the vertex belongs to the edge by which the face's loop arrives. If
      // edges e and g meet there and that fin lies on e, the bend across e goes to slot 0 and the
      // one across g to slot 1.
      if (TWSMFindFinEndingAtVertex(v, layer1, &fin) || !fin || QZ_FIN_ask_edge(fin, &finEdge)) return TW_E_FAIL;
      bends[finEdge == e ? 0 : 1] = bend;
    }
    if (ordered && bends[0] && bends[1]) return 0;
  }
  return TW_E_FAIL;
}

}  // namespace

int TWSMFindBendsFromLinearCornerEdge(int cornerEdge, int bends[2], int *face, int *vertex) {
  return FindLinearBends(cornerEdge, bends, face, vertex, false);
}

int TWSMFindBendsFromCornerEdge2New(int cornerEdge, int bends[2], int *face, int *vertex) {
  return FindLinearBends(cornerEdge, bends, face, vertex, true);
}

bool TWSMFindCollinearEdgeContinuation(int edge, int *continuation, int ends[2]) {
  TAG_LIST adjacent;
  int e[2] = {0, 0}, faces[2] = {0, 0};
  if (!Related(edge, TWEdgeClass, &adjacent) || !EdgeVertices(edge, e) || !TwoFaces(edge, faces)) return false;
  // Both faces of the edge must be side faces; the same is asked of the continuation's faces at
  // the end.
  if (!IsNonSMFace(faces[0]) || !IsNonSMFace(faces[1])) return false;
  int junction = 0;
  for (int i = 0; i < adjacent.count() && !junction; ++i) {
    const int c = adjacent[i];
    int cv[2] = {0, 0};
    if (!c || !TWSMAreLinearEdgesCollinear(edge, c)) continue;
    if (!EdgeVertices(c, cv)) return false;
    // Four cases, for the two directions of either edge. ends[0] is the far end of the given edge
    // and ends[1] that of the continuation: edge (A, B) and candidate (B, C) give junction B and
    // ends A, C.
    if (e[0] == cv[0]) junction = e[0], ends[0] = e[1], ends[1] = cv[1];
    else if (e[0] == cv[1]) junction = e[0], ends[0] = e[1], ends[1] = cv[0];
    else if (e[1] == cv[1]) junction = e[1], ends[0] = e[0], ends[1] = cv[0];
    else if (e[1] == cv[0]) junction = e[1], ends[0] = e[0], ends[1] = cv[1];
    else continue;
    *continuation = c;
  }
  if (!junction) return false;
  TAG_LIST atJunction;
  int cf[2] = {0, 0};
  // At most two edges may meet at the junction, so that it merely splits one line. With a third
  // edge there it is a real corner and the edge is not continued.
  return Related(junction, TWEdgeClass, &atJunction) && atJunction.valid_count() <= 2 &&
         TwoFaces(*continuation, cf) && IsNonSMFace(cf[0]) && IsNonSMFace(cf[1]);
}

// Appends at *count, which the caller must set beforehand, and sets *found without ever clearing
// it.
int TWSMFindClosedCornersOfSideFace(int a, int b, int vertices[2], int edges[2], int, int *count, int *found) {
  TWKernelArray<QZ_tag_t> common;
  if (QZ_FACE_find_edges_common(a, b, common.count_out(), common.out())) return 1;
  for (QZ_tag_t e : common) {
    int ends[2] = {0, 0};
    if (!EdgeVertices(e, ends)) return 1;
    for (int v : ends) {
      // The output arrays have two slots, so the search stops with success once they are full.
      if (*count >= 2) return 1;
      TAG_LIST at;
      if (!Related(v, TWEdgeClass, &at)) return 0;
      bool any = false;
      for (int i = 0; i < at.count(); ++i) {
        const int d = at[i];
        if (!d || d == e || !TWSMIsFaceOfEdge(d, b) || !HasCloseCornerRole(d, 1)) continue;
        vertices[*count] = v;
        edges[*count] = d;
        *found = 1;
        any = true;
      }
      // Advances once per vertex, however many role-1 edges meet there; with several, the last one
      // seen stays in the slot.
      if (any) ++*count;
    }
  }
  return 1;
}

int TWSMFindBendsFromCurvedCornerEdge(int cornerEdge, int bends[2]) {
  TAG_LIST faces = Related(cornerEdge, TWFaceClass);
  int p = 0, b = 0;
  for (int i = 0; i < faces.count(); ++i) {
    const int f = faces[i];
    if (!f) continue;
    if (!TWSMIsSheetMetalFace(f) && TWVYIsPlanar(f)) p = f;
    if (IsBendFace(f, true)) b = f;
  }
  if (!p || !b) return TW_E_FAIL;
  int layer = 0;
  if (const int status = TWSMGetSMLayer(b, &layer); status < 0) return status;
  // The two bends are sought beyond the planar side face: its first neighbour that is not sheet
  // metal leads to slot 0, and the last further one to slot 1.
  TAG_LIST around = Related(p, TWFaceClass);
  int x = 0, y = 0;
  for (int i = 0; i < around.count(); ++i) {
    const int g = around[i];
    if (!g || TWSMIsSheetMetalFace(g)) continue;
    if (!x) x = g;
    else y = g;
  }
  // Only a bend on the layer of the corner edge's own bend is accepted. A layer query that does
  // not return 0 passes over that face instead of ending the search.
  const auto firstBendOnLayer = [&](int face, bool deformToo) {
    TAG_LIST n = Related(face, TWFaceClass);
    for (int i = 0; i < n.count(); ++i) {
      int l = 0;
      if (n[i] && IsBendFace(n[i], deformToo) && TWSMGetSMLayer(n[i], &l) == 0 && l == layer) return n[i];
    }
    return 0;
  };
  if (x)
    if (const int bend = firstBendOnLayer(x, false)) bends[0] = bend;
  if (y)
    if (const int bend = firstBendOnLayer(y, true)) bends[1] = bend;
  return 0;
}

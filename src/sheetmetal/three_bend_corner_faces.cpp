/*
 * Sorts the faces around a corner of three bends into roles by walking kernel adjacency and
 * testing sheet-metal attributes. One entry point starts from a middle face and its two side
 * faces, one picks the middle bend out of a face list, and one pairs listed faces with bends and
 * sheet faces through a Collector whose counters run on from face to face. The first and the last
 * clear their output slots before searching, and a 0 left there means nothing was found. Many
 * choices take the first or last match, so results depend on list order.
 */
#include "sheetmetal/three_bend_corner_faces.h"

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_faces.h"

namespace {

constexpr int kInnerLayerBit = 0x2;

bool IsLayer(int f) { return TWSMHasSMLayerFaceAttribute(f, nullptr) != 0; }
bool IsSMFace(int f) { return TWSMHasSMFaceAttribute(f, nullptr) != 0; }
bool IsBend(int f) { return TWSMHasSMBendAttribute(f, nullptr) != 0; }
// Zero tags and a face paired with itself count as not adjacent, so callers may pass slots that
// are still empty.
bool Adjacent(int a, int b) { return a && b && a != b && TWSMIsFaceOfEntity(a, b) != 0; }
bool HasRole(int entity, int wanted) {
  int role = 0;
  return TWSMHasCloseCornerAttribute(entity, &role) && role == wanted;
}

// False means the query failed and out is untouched; a list in which nothing matches is a
// different outcome that callers handle themselves.
bool Related(int entity, int wanted, std::vector<int> *out) {
  TAG_LIST list;
  if (!query_topology(entity, wanted, &list)) return false;
  *out = list.to_vector();
  return true;
}

// The face's first corner edge; 0 when it has none or its edges cannot be listed.
int FirstCornerEdge(int face) {
  std::vector<int> edges;
  if (!Related(face, TWEdgeClass, &edges)) return 0;
  for (int e : edges)
    if (TWSMIsCornerEdge(e)) return e;
  return 0;
}

// Role-8 corner: the faces round g, the role-8 face beside it (l) and the one beyond (r); the
// sides' planar faces from the first sheet-metal neighbour of the first two plain faces at l.
int RoleEightCorner(int a, int b, int g, int roleEight[4], int planar[2]) {
  std::vector<int> around;
  if (!Related(g, TWFaceClass, &around)) return TW_E_FAIL;
  int l = 0, c = 0;
  // Each face that is not a layer face lands in l or c by its role, and a later one replaces an
  // earlier one in the same slot.
  for (int f : around) {
    if (IsLayer(f)) continue;
    (HasRole(f, TWSMCornerRoleCornerFace) ? l : c) = f;
  }
  // Without l there is nothing beyond to walk: r and both planar slots stay 0 and the result is
  // still success.
  int r = 0;
  std::vector<int> plain;
  if (l) {
    std::vector<int> beyond;
    if (!Related(l, TWFaceClass, &beyond)) return TW_E_FAIL;
    for (int f : beyond) {
      if (IsLayer(f) || f == g) continue;
      if (HasRole(f, TWSMCornerRoleCornerFace)) r = f;
      else if (plain.size() < 2) plain.push_back(f);
    }
  }
  roleEight[0] = g, roleEight[1] = r, roleEight[2] = l, roleEight[3] = c;
  for (int p : plain) {
    std::vector<int> next;
    if (!Related(p, TWFaceClass, &next)) return TW_E_FAIL;
    for (int o : next) {
      if (!IsSMFace(o) || (!Adjacent(o, a) && !Adjacent(o, b))) continue;
      // Slot 0 belongs to a and slot 1 to b. A neighbour touching both counts for a, and a second
      // plain face resolving to the same side replaces the first.
      planar[Adjacent(o, a) ? 0 : 1] = p;
      break;
    }
  }
  return 0;
}

// The first sheet-metal face next to s other than ka and kb.
int NextSheetFace(int s, int ka, int kb) {
  std::vector<int> around;
  if (!Related(s, TWFaceClass, &around)) return 0;
  for (int f : around)
    if (IsSMFace(f) && f != ka && f != kb) return f;
  return 0;
}

// From the side's next sheet face: its first plain neighbour next to the corner face goes to the
// planar slot when planar, else to the side slot; a planar neighbour next to the side face stands
// in for a missing planar face.
void SortSideFaces(int ns, int cornerFace, int *planar, int *side) {
  std::vector<int> around;
  if (!ns || !Related(ns, TWFaceClass, &around)) return;
  for (int f : around)
    if (!IsLayer(f) && Adjacent(f, cornerFace)) {
      (TWVYIsPlanar(f) ? *planar : *side) = f;
      break;
    }
  // The second scan needs the side face; while *side is 0, Adjacent rejects every neighbour and
  // *planar stays 0.
  if (*planar) return;
  for (int f : around)
    if (!IsLayer(f) && TWVYIsPlanar(f) && Adjacent(f, *side)) {
      *planar = f;
      break;
    }
}

// The first vertex of the edge that has the face among its faces.
int VertexOnFace(int edge, int face, bool *failed) {
  // A 0 result has two meanings: with *failed set the query broke, otherwise the edge has no
  // vertex on the face. The flag is not reset here, so several calls can share it.
  std::vector<int> vertices;
  if (!Related(edge, TWVertexClass, &vertices)) return *failed = true, 0;
  for (int v : vertices)
    if (TWSMIsFaceOfEntity(v, face)) return v;
  return 0;
}

}  // namespace

// Finds ka and kb, the sheet-metal faces round m that touch a and b, then takes one of three
// routes. A corner-role face next to both a and b leads to RoleEightCorner. Otherwise, when the
// edges a/ka and b/kb both have a vertex on m, the faces are found from those vertices; when
// either has none, they are found from the edge ends nearest to m, and a missing corner or side
// face is then an error.
int TWSMFindCloseCornerFacesAtBend(int a, int b, int m, int roleEightFaces[4], int cornerFaces[3], int sideFaces[4],
                                   int planarFaces[2]) {
  if (!roleEightFaces || !cornerFaces || !sideFaces || !planarFaces) return TW_E_INVALIDARG;
  std::fill(roleEightFaces, roleEightFaces + 4, 0);
  std::fill(cornerFaces, cornerFaces + 3, 0);
  std::fill(sideFaces, sideFaces + 4, 0);
  std::fill(planarFaces, planarFaces + 2, 0);
  std::vector<int> aroundM;
  if (!Related(m, TWFaceClass, &aroundM)) return TW_E_FAIL;
  int ka = 0, kb = 0;
  for (int f : aroundM) {
    if (!IsSMFace(f)) continue;
    if (Adjacent(f, a)) ka = f;
    else if (Adjacent(f, b)) kb = f;
  }
  if (!ka || !kb) return TW_E_INVALIDARG;

  for (int g : aroundM)
    if (Adjacent(g, a) && Adjacent(g, b) && HasRole(g, TWSMCornerRoleCornerFace))
      return RoleEightCorner(a, b, g, roleEightFaces, planarFaces);

  int ea = 0, eb = 0;
  if (const int status = TWSMFindCommonEdgeOfFaces(a, ka, &ea)) return status;
  if (const int status = TWSMFindCommonEdgeOfFaces(b, kb, &eb)) return status;
  bool failed = false;
  const int va = VertexOnFace(ea, m, &failed), vb = VertexOnFace(eb, m, &failed);
  if (failed) return TW_E_FAIL;
  // Index 0 is the a side and 1 the b side, here and in the first two slots of the corner, side
  // and planar outputs.
  const int sides[2] = {a, b}, ends[2] = {ea, eb};
  if (va && vb) {
    std::vector<int> edgesOfM;
    if (!Related(m, TWEdgeClass, &edgesOfM)) return TW_E_FAIL;
    for (int e : edgesOfM) {
      std::vector<int> v;
      if (!Related(e, TWVertexClass, &v)) return TW_E_FAIL;
      // The edge of m between va and vb, in either direction, has the third corner face across it;
      // with no such edge cornerFaces[2] stays 0 without an error.
      if (v.size() == 2 && ((v[0] == va && v[1] == vb) || (v[0] == vb && v[1] == va))) {
        cornerFaces[2] = TWSMGetOtherFaceOfEdge(e, m);
        break;
      }
    }
    const int vertices[2] = {va, vb};
    for (int s = 0; s < 2; ++s) {
      std::vector<int> atVertex;
      if (!Related(vertices[s], TWEdgeClass, &atVertex)) return TW_E_FAIL;
      // The end edge is excluded because crossing it would lead from the side face back to ka or
      // kb instead of to the corner face.
      for (int e : atVertex)
        if (e != ends[s] && TWSMIsFaceOfEdge(e, sides[s])) {
          cornerFaces[s] = TWSMGetOtherFaceOfEdge(e, sides[s]);
          break;
        }
      SortSideFaces(NextSheetFace(sides[s], ka, kb), cornerFaces[s], &planarFaces[s], &sideFaces[s]);
    }
    return 0;
  }

  for (int s = 0; s < 2; ++s) {
    std::vector<int> v;
    if (!Related(ends[s], TWVertexClass, &v) || v.size() != 2) return TW_E_FAIL;
    const double d0 = TWSMGetTopolDistance(v[0], m), d1 = TWSMGetTopolDistance(v[1], m);
    // With d0 = 2 and d1 = 5 this picks v[0]; equal distances pick v[1].
    const int near = d0 < d1 ? v[0] : v[1];
    std::vector<int> atNear;
    if (!Related(near, TWFaceClass, &atNear)) return TW_E_FAIL;
    for (int f : atNear) {
      // Contact with the side face is tested first, so a face touching both it and ka or kb
      // becomes the corner face.
      if (IsLayer(f) || !FirstCornerEdge(f)) continue;
      if (Adjacent(f, sides[s])) cornerFaces[s] = f;
      else if (Adjacent(f, ka) || Adjacent(f, kb)) sideFaces[s] = f;
    }
    if (!cornerFaces[s] || !sideFaces[s]) return TW_E_INVALIDARG;
  }
  // Needs the side faces of both sides, so it cannot move into the loop above.
  for (int f : aroundM)
    if (!IsLayer(f) && FirstCornerEdge(f) && Adjacent(f, sideFaces[0]) && Adjacent(f, sideFaces[1])) cornerFaces[2] = f;
  if (!cornerFaces[2]) return TW_E_INVALIDARG;
  // Slots 0 and 1 of sideFaces are already taken on this route, so the non-planar neighbours go to
  // slots 2 and 3.
  for (int s = 0; s < 2; ++s)
    SortSideFaces(NextSheetFace(sides[s], ka, kb), cornerFaces[s], &planarFaces[s], &sideFaces[2 + s]);
  return 0;
}

// Gathers layer-1 bends next to the listed faces, stopping at three, and takes as middle the first
// with exactly two sheet-metal neighbours that touch either of the other bends. Fewer than three
// bends, or no such middle, is an invalid argument.
int TWSMFindMiddleBendOf3BendCorner(TAG_LIST *faces, int *middleBend, int otherBends[2]) {
  if (!faces || !middleBend || !otherBends) return TW_E_INVALIDARG;
  std::vector<int> bends;
  for (int face : faces->to_vector()) {
    std::vector<int> around;
    if (!Related(face, TWFaceClass, &around)) continue;
    for (int g : around) {
      if (bends.size() >= 3 || !IsBend(g)) continue;
      int layer = 0;
      if (const int status = TWSMGetSMLayer(g, &layer); status < 0) return status;
      if (layer == 1) bends.push_back(g);
    }
  }
  if (bends.size() != 3) return TW_E_INVALIDARG;
  for (int j = 0; j < 3; ++j) {
    // For j = 1 the others are bends[2] and then bends[0]; otherBends keeps this cyclic order.
    const int next = bends[(j + 1) % 3], after = bends[(j + 2) % 3];
    std::vector<int> around;
    if (!Related(bends[j], TWFaceClass, &around)) return TW_E_FAIL;
    int count = 0;
    for (int f : around)
      if (IsSMFace(f) && (Adjacent(f, next) || Adjacent(f, after))) ++count;
    if (count != 2) continue;
    *middleBend = bends[j];
    otherBends[0] = next;
    otherBends[1] = after;
    int props = 0;
    // The first other bend decides for all three: with its bit set, each is replaced by its
    // counterpart on the other layer. A failed property query leaves the bends as they are.
    if (TWSMGetSMProps(otherBends[0], &props) >= 0 && (props & kInnerLayerBit))
      for (int *face : {&otherBends[0], &otherBends[1], middleBend})
        if (const int status = TWSMFindCorrespondingFaceOnOtherLayer(*face, face); status < 0) return status;
    return 0;
  }
  return TW_E_INVALIDARG;
}

namespace {

constexpr int kOuterLayerBit = 0x4;

// The first edge of g that is also an edge of h is a corner edge.
bool MeetAtCornerEdge(int g, int h, bool *failed) {
  std::vector<int> edgesG, edgesH;
  if (!Related(g, TWEdgeClass, &edgesG) || !Related(h, TWEdgeClass, &edgesH)) return *failed = true, false;
  for (int e : edgesG)
    if (std::find(edgesH.begin(), edgesH.end(), e) != edgesH.end()) return TWSMIsCornerEdge(e);
  return false;
}

// What one face's walk over its neighbours leaves for the corner and side rules.
struct FaceWalk {
  int bends = 0;
  // Counted only while the walked face is planar; exactly 2 makes it a side-face candidate.
  int plain = 0;
  int lastOuterBend = 0;
  // Belongs to the last bend walked; Settle lets its layer bit speak for all three bends.
  int lastProps = 0;
  bool paired = false;  // the face was paired with a bend or sheet face at a corner edge
};

// The record is a copy, but its pointers lead to the caller's arrays, so writes here are the
// results. bendPairs and facePairs are the next free slots, limited to 3 and 4 by the array sizes.
struct Collector {
  TWSM3BendCornerFaceRecord r;
  int bendPairs = 0, facePairs = 0;
  std::vector<int> sideCandidates;

  // Stops at the first neighbour met at a corner edge while a slot is free. The counts are
  // therefore complete only for unpaired faces, the only ones passed on to Settle.
  int WalkFace(int g, FaceWalk *w) {
    std::vector<int> around;
    if (!Related(g, TWFaceClass, &around)) return TW_E_FAIL;
    const bool planar = TWVYIsPlanar(g) != 0;
    bool failed = false;
    for (int h : around) {
      if (IsBend(h)) {
        ++w->bends;
        if (const int status = TWSMGetSMProps(h, &w->lastProps); status < 0) return status;
        if (w->lastProps & kOuterLayerBit) w->lastOuterBend = h;
        const bool corner = MeetAtCornerEdge(g, h, &failed);
        if (failed) return TW_E_FAIL;
        if (corner && bendPairs < 3) {
          r.facesAtBends[bendPairs] = g, r.bends[bendPairs] = h, ++bendPairs;
          w->paired = true;
          return 0;
        }
      } else if (IsSMFace(h)) {
        const bool corner = MeetAtCornerEdge(g, h, &failed);
        if (failed) return TW_E_FAIL;
        if (corner && facePairs < 4) {
          if (const int status = PairWithSheetFace(g, h); status < 0) return status;
          w->paired = true;
          return 0;
        }
        if (planar) ++w->plain;
      }
    }
    return 0;
  }

  int PairWithSheetFace(int g, int h) {
    r.facesAtFaces[facePairs] = g;
    int layer = 0;
    if (const int status = TWSMGetSMLayer(h, &layer); status < 0) return status;
    if (layer == 2) {
      // The twin is looked up so that a face whose layers cannot be read fails the collection;
      // the record keeps the face itself, not its twin.
      int other = 0;
      if (const int status = TWSMFindCorrespondingFaceOnOtherLayer(h, &other); status < 0) return status;
    }
    // For any other layer value the slot keeps its 0, and the shared index still keeps layerFaces
    // in step with facesAtFaces.
    if (layer == 1 || layer == 2) r.layerFaces[facePairs] = h;
    ++facePairs;
    return 0;
  }

  // The corner and pair rules once a face's neighbours are walked.
  int Settle(int g, const FaceWalk &w) {
    // With three bends and lastProps 0x4 the face is the outer corner; with 0x2 it is the inner
    // one.
    if (w.bends == 3) {
      if (!(w.lastProps & kOuterLayerBit)) {
        *r.innerCornerFace = g;
      } else {
        *r.outerCornerFace = g;
        // The outer-layer bends round this face overwrite r.bends from slot 0, while bendPairs
        // does not move.
        std::vector<int> around;
        if (!Related(g, TWFaceClass, &around)) return TW_E_FAIL;
        int n = 0;
        for (int h : around) {
          if (n == 3 || !IsBend(h)) continue;
          int props = 0;
          if (const int status = TWSMGetSMProps(h, &props); status < 0) return status;
          if (props & kOuterLayerBit) r.bends[n++] = h;
        }
      }
    } else if (w.bends == 2 && bendPairs < 3) {
      r.facesAtBends[bendPairs] = g, r.bends[bendPairs] = w.lastOuterBend, ++bendPairs;
    }
    // Candidates are only stored here, because judging them needs r.bends, which is final only
    // after the last face.
    if (w.plain == 2) sideCandidates.push_back(g);
    return 0;
  }
};

}  // namespace

int TWSMCollect3BendCornerFaces(TWSM3BendCornerFaceRecord r) {
  if (!r.faces || !r.facesAtBends || !r.bends || !r.facesAtFaces || !r.layerFaces || !r.outerCornerFace ||
      !r.innerCornerFace || !r.planarJoinFace || !r.curvedJoinFace || !r.sideFaces)
    return TW_E_INVALIDARG;
  std::fill(r.facesAtBends, r.facesAtBends + 3, 0);
  std::fill(r.bends, r.bends + 3, 0);
  std::fill(r.facesAtFaces, r.facesAtFaces + 4, 0);
  std::fill(r.layerFaces, r.layerFaces + 4, 0);
  std::fill(r.sideFaces, r.sideFaces + 2, 0);
  *r.outerCornerFace = *r.innerCornerFace = *r.planarJoinFace = *r.curvedJoinFace = 0;
  Collector c{r, 0, 0, {}};
  const std::vector<int> faces = r.faces->to_vector();
  for (int g : faces) {
    // Layer faces are not walked themselves but still count as neighbours of the faces that are.
    if (IsLayer(g)) continue;
    FaceWalk w;
    if (const int status = c.WalkFace(g, &w); status < 0) return status;
    if (w.paired) continue;
    if (const int status = c.Settle(g, w); status < 0) return status;
  }
  // A join face touches both corner faces, which are known only after the whole list has been
  // walked; hence this second pass.
  if (*r.outerCornerFace && *r.innerCornerFace)
    for (int f : faces)
      if (Adjacent(f, *r.outerCornerFace) && Adjacent(f, *r.innerCornerFace))
        (TWVYIsPlanar(f) ? *r.planarJoinFace : *r.curvedJoinFace) = f;
  int sides = 0;
  for (int g : c.sideCandidates) {
    if (sides == 2) break;
    std::vector<int> around;
    if (!Related(g, TWFaceClass, &around)) return TW_E_FAIL;
    // One sheet-metal neighbour touching a recorded bend is enough; bend slots still at 0 match
    // nothing.
    for (int h : around)
      if (IsSMFace(h) && (Adjacent(h, r.bends[0]) || Adjacent(h, r.bends[1]) || Adjacent(h, r.bends[2]))) {
        r.sideFaces[sides++] = g;
        break;
      }
  }
  return 0;
}

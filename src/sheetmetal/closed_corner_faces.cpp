// A two-bend closed corner recognised again from the model: its corner edge from some of its
// faces, its faces by role from its corner edge, and the face sets of its history-free record.
// Nothing here changes the model.
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/model_checks.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "moniker/sync_data.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/closed_corner_faces.h"
#include "sheetmetal/sm_queries.h"

namespace {

constexpr int kOuterLayerBit = 0x4;
constexpr int kConcave = 3;
// Applies to |n . d| of a unit face normal and a unit run direction: the face stands square to the
// run.
constexpr double kSquare = 1e-7;
// Applies to 1 - |a . b| of the two runs' unit directions: the runs are parallel.
constexpr double kParallelEdges = 2e-5;

bool IsLayer(int f) { return TWSMHasSMLayerFaceAttribute(f, nullptr) != 0; }
bool IsSMFace(int f) { return TWSMHasSMFaceAttribute(f, nullptr) != 0; }
bool IsBend(int f) { return TWSMHasSMBendAttribute(f, nullptr) != 0; }
bool Adjacent(int a, int b) { return TWSMIsFaceOfEntity(a, b) != 0; }

// Tells a failed query from an entity without faces, which FacesOr does not; the parallel-face
// walk needs the difference to return an error.
bool Faces(int entity, std::vector<int> *out) {
  TAG_LIST list;
  if (!query_topology(entity, TWFaceClass, &list)) return false;
  *out = list.to_vector();
  return true;
}

std::vector<int> FacesOr(int entity) {
  // A failed query reads as no faces: nothing adjacent.
  bool ok = false;
  std::vector<int> faces = TWTopologyOf(entity, TWFaceClass, &ok);
  return ok ? faces : std::vector<int>{};
}

// A face that is not a bend gives status 0 with *outer false. Only a negative status is a failure;
// otherwise the bit decides, so props of 5 mean outer and props of 3 do not.
int OuterBend(int f, bool *outer) {
  *outer = false;
  if (!IsBend(f)) return 0;
  int props = 0;
  if (const int status = TWSMGetSMProps(f, &props); status < 0) return status;
  *outer = (props & kOuterLayerBit) != 0;
  return 0;
}

bool Contains(const std::vector<int> &v, int x) {
  for (int y : v)
    if (y == x) return true;
  return false;
}

}  // namespace

// Works outwards from the edge: the two outer bends at its ends, the base face touching both, then
// for each bend its flange, the chain of faces at its end, and the corner, side and outer faces.
// The caller must zero *baseFace and cornerFaces beforehand, because they are tested or left alone
// here but not cleared. A face that was not found stays 0 even when the result is 0, so the
// entries need checking.
int TWSMFindCloseCornerFaces(int edge, int *kind, int *baseFace, int bends[2], int flangeFaces[2], TAG_LIST chains[2],
                             int sideFaces[2], int outerFaces[2], int cornerFaces[3]) {
  TWKernelArray<QZ_tag_t> faces;
  QZ_tag_t vertices[2] = {0, 0};
  int nFaces = 0;
  if (QZ_EDGE_ask_faces(edge, &nFaces, faces.out()) || nFaces != 2 || QZ_EDGE_ask_vertices(edge, vertices) ||
      !vertices[0] || !vertices[1])
    return TW_E_INVALIDARG;
  const int f0 = faces[0], f1 = faces[1];
  if (IsLayer(f0) && IsLayer(f1)) return TW_E_INVALIDARG;
  // Kind 1 is an edge between a sheet face and a face that is not a layer face; the latter becomes
  // the first corner face. Every other edge has to pass the stricter kind 0 test: no layer face
  // beside it, straight and concave.
  if ((IsSMFace(f0) && !IsLayer(f1)) || (IsSMFace(f1) && !IsLayer(f0))) {
    *kind = 1;
    if (!TWSMIsCornerEdge(edge)) return TW_E_INVALIDARG;
    cornerFaces[0] = IsSMFace(f0) ? f1 : f0;
  } else {
    *kind = 0;
    int convexity = 0;
    if (IsLayer(f0) || IsLayer(f1) || !TWVYIsLinearEdge(edge) || TWFindEdgeConvexity(edge, &convexity) ||
        convexity != kConcave)
      return TW_E_INVALIDARG;
  }
  const int ends[2] = {static_cast<int>(vertices[0]), static_cast<int>(vertices[1])};
  int found = 0;
  for (int v : ends)
    for (int f : FacesOr(v)) {
      bool outer = false;
      if (const int status = OuterBend(f, &outer); status < 0) return status;
      // The same bend can be met at both ends of the edge, so it is compared with the first one
      // found and counted once. Further bends after the second are ignored.
      if (outer && found < 2 && (found == 0 || f != bends[0])) bends[found++] = f;
    }
  if (found != 2) return TW_E_INVALIDARG;
  for (int v : ends)
    for (int f : FacesOr(v))
      if (!*baseFace && IsSMFace(f) && Adjacent(f, bends[0]) && Adjacent(f, bends[1])) *baseFace = f;
  if (!*baseFace) return TW_E_INVALIDARG;
  for (int i = 0; i < 2; ++i) {
    const int bend = bends[i];
    int other = 0, line = 0;
    if (const int status = TWSMFindCorrespondingFaceOnOtherLayer(bend, &other); status < 0) return status;
    if (const int status = TWSMFindCommonEdgeOfFaces(*baseFace, bend, &line)) return status;
    double s[3], e[3];
    if (!TW_EDGE_ask_end_points(line, s, e)) return TW_E_FAIL;
    // Unit direction of the line where the bend meets the base face; the side face test below
    // measures against it. The length check keeps the division away from zero.
    TWVector3 d = TWPointFrom(s) - TWPointFrom(e);
    const double length = TWLength(d);
    if (length <= 0) return TW_E_FAIL;
    d = d / length;
    // The flange is the sheet face on the bend's other side, so the base face has to be excluded.
    flangeFaces[i] = 0;
    for (int f : FacesOr(bend))
      if (!flangeFaces[i] && IsSMFace(f) && f != *baseFace) flangeFaces[i] = f;
    // The end of the corner edge that lies on this bend; the chain starts from there.
    int vertex = 0;
    for (int v : ends)
      if (!vertex && TWSMEntityHasFace(v, bend)) vertex = v;
    // The chain of corner faces along the bend's end.
    std::vector<int> chain;
    if (vertex) {
      int current = 0;
      for (int f : FacesOr(vertex))
        if (!current && !IsLayer(f) && Adjacent(f, bend)) current = f;
      // Steps from face to face while the next one touches the bend or its counterpart on the
      // other layer. Contains stops the walk from turning back, and since every step adds a new
      // face it must end.
      while (current) {
        chain.push_back(current);
        int next = 0;
        for (int g : FacesOr(current))
          if (!next && !IsLayer(g) && (Adjacent(g, bend) || (other && Adjacent(g, other))) && !Contains(chain, g))
            next = g;
        current = next;
      }
      // The walk follows one neighbour per step and can miss faces where the end branches. This
      // pass adds other faces beside the bend that touch the chain, and a face added here can link
      // a later one.
      for (int g : FacesOr(bend)) {
        if (IsLayer(g) || Contains(chain, g)) continue;
        for (int c : std::vector<int>(chain))
          if (Adjacent(g, c)) {
            chain.push_back(g);
            break;
          }
      }
    }
    chains[i] = TAG_LIST();
    for (int f : chain) chains[i].add(f);
    const std::vector<int> aroundFlange = FacesOr(flangeFaces[i]);
    const auto touchesChain = [&](int h) {
      for (int c : chain)
        if (Adjacent(h, c)) return true;
      return false;
    };
    // For kind 1 the corner face has to touch the first chain face and share a marked corner edge
    // with the flange. For kind 0 any chain face will do, but the corner face must not be planar.
    if (*kind == 1) {
      if (chain.empty()) return TW_E_INVALIDARG;
      for (int h : aroundFlange) {
        if (IsLayer(h) || !Adjacent(h, chain.front())) continue;
        int common = 0;
        if (const int status = TWSMFindCommonEdgeOfFaces(h, flangeFaces[i], &common)) return status;
        if (TWSMIsCornerEdge(common)) {
          cornerFaces[1 + i] = h;
          break;
        }
      }
    } else {
      for (int h : aroundFlange) {
        if (IsLayer(h) || TWVYIsPlanar(h) || !touchesChain(h)) continue;
        int common = 0;
        if (TWSMFindCommonEdgeOfFaces(h, flangeFaces[i], &common) == 0 && TWSMIsCornerEdge(common)) cornerFaces[1 + i] = h;
      }
    }
    const auto square = [&](int h) {
      TWVector3 n;
      // The normal must be perpendicular to the bend line, so the face extends along it. With d =
      // (1, 0, 0) a normal of (0, 1, 0) gives 0 and passes, while (1, 0, 0) gives 1 and fails.
      return TWGetFaceUnitNormal(h, &n) && std::fabs(TWDot(n, d)) < kSquare;
    };
    sideFaces[i] = 0;
    for (int h : aroundFlange)
      if (!sideFaces[i] && !IsLayer(h) && square(h) &&
          (touchesChain(h) || (cornerFaces[1 + i] && Adjacent(h, cornerFaces[1 + i]))))
        sideFaces[i] = h;
    // A face at the corner (beside its corner face or bend-end chain) first: when the bend end
    // runs on into the flange's end (closed bends), the side face is the flange's long edge face,
    // which also touches the flange's far end.
    outerFaces[i] = 0;
    const auto outerCandidate = [&](int h) {
      return !IsLayer(h) && h != sideFaces[i] && h != cornerFaces[1 + i];
    };
    for (int h : aroundFlange)
      if (!outerFaces[i] && outerCandidate(h) &&
          ((cornerFaces[1 + i] && Adjacent(h, cornerFaces[1 + i])) || touchesChain(h)))
        outerFaces[i] = h;
    // Used only when no candidate lies at the corner itself: then a flange neighbour touching the
    // side face is accepted.
    for (int h : aroundFlange)
      if (!outerFaces[i] && outerCandidate(h) && sideFaces[i] && Adjacent(h, sideFaces[i])) outerFaces[i] = h;
  }
  // With both outer faces known, their edges with the flanges must be parallel; with one missing
  // this check is skipped.
  if (outerFaces[0] && outerFaces[1]) {
    double run[2][3];
    for (int i = 0; i < 2; ++i) {
      int common = 0;
      if (const int status = TWSMFindCommonEdgeOfFaces(flangeFaces[i], outerFaces[i], &common)) return status;
      double s[3], e[3];
      if (!TW_EDGE_ask_end_points(common, s, e)) return TW_E_FAIL;
      const double v[3] = {s[0] - e[0], s[1] - e[1], s[2] - e[2]};
      const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      if (length <= 0) return TW_E_FAIL;
      for (int k = 0; k < 3; ++k) run[i][k] = v[k] / length;
    }
    const double dot = run[0][0] * run[1][0] + run[0][1] * run[1][1] + run[0][2] * run[1][2];
    // The inner fabs accepts opposite directions, since an edge's end points have no agreed order:
    // a dot of -1 gives 0 and passes, 0.5 gives 0.5 and is rejected.
    if (std::fabs(1 - std::fabs(dot)) > kParallelEdges) return TW_E_INVALIDARG;
  }
  return 0;
}

// Follows a strip of parallel faces by recursion, adding to the caller's list. The list also marks
// visited faces, so entries already in it are not entered again and the recursion ends.
int TWSMCollectParallelNonSMFaces(int face, TAG_LIST *faces) {
  if (faces->find(face) < 0) faces->add(face);
  std::vector<int> around;
  if (!Faces(face, &around)) return TW_E_FAIL;
  int status = 0;
  for (int g : around) {
    if (IsSMFace(g) || IsBend(g) || faces->find(g) >= 0) continue;
    if (TWSMAreFacesParallel(face, g)) {
      faces->add(g);
      // Only the first parallel neighbour is followed; the others around this face are not tried
      // from here.
      return TWSMCollectParallelNonSMFaces(g, faces);
    }
  }
  // Reached only at the end of the strip, where no parallel neighbour is left. One face that joins
  // smoothly is added, and the walk does not go on from it.
  for (int g : around) {
    if (IsSMFace(g) || IsBend(g) || faces->find(g) >= 0) continue;
    int common = 0, tangent = 0;
    status = TWSMFindCommonEdgeOfFaces(face, g, &common) ? TW_E_FAIL : 0;
    if (status == 0 && TWSMAreFacesTangentAlongEdge(face, g, common, &tangent) && tangent) {
      faces->add(g);
      return 0;
    }
  }
  return status;
}

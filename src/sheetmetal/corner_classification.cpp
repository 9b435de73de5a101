/*
 * Sorts the corner at a rip edge's end into a kind, from the faces that meet there and the
 * other-layer faces they touch, and separately bends a built block to faces that open past a right
 * angle. Classification leaves at the first test that holds, so the order of its tests is part of
 * the result. Fitting edits the block in place: it finds three block faces by direction, splits
 * one, tapers both halves and, when the two angles differ, cuts again. Adjacency is asked anew
 * after a split, because either part may carry the old tag.
 */
#include "sheetmetal/corner_classification.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/close_corner_roles.h"
#include "sheetmetal/corner_face_queries.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/sm_queries.h"

namespace {

constexpr int kConcave = 3;

bool IsNeighbour(int face, int other) { return TWSMIsFaceOfEntity(face, other) != 0; }

// The finder answers 0 on success, so its result is turned round here: callers get the edge tag,
// or 0 when the finder reports an error.
int CommonEdge(int a, int b) {
  int edge = 0;
  return TWSMFindCommonEdgeOfFaces(a, b, &edge) ? 0 : edge;
}

// Splits the face's first loop by a straight edge between the ends of the two fins, the new face
// fitted to its edges; the new edge and face, or false.
bool SplitFace(int face, int fin1, int fin2, int *newEdge, int *newFace) {
  int loop = 0, check = 0;
  // The euler step makes only topology, so the edge needs its line before a surface can be fitted
  // to the new face's boundary. The face passed in keeps its old surface, and a failure part way
  // leaves the split in the model.
  return !QZ_FACE_ask_first_loop(face, &loop) && !QZ_LOOP_euler_make_edge_face(loop, fin1, fin2, newEdge, newFace) &&
         !TWSMStraightenEdge(*newEdge) && !QZ_FACE_attach_surf_fitting(*newFace, QZ_LOGICAL_true, &check);
}

// The fin of the face's loop two places after the given one.
int FinTwoOn(int fin) {
  // In a loop of four fins this is the opposite one: the second fin gives the fourth, so a split
  // between their ends runs along the diagonal.
  int next = 0, after = 0;
  if (QZ_FIN_ask_next_in_loop(fin, &next) || QZ_FIN_ask_next_in_loop(next, &after)) return 0;
  return after;
}

// Imprints on the face the straight line from a to b, the first new face into *newFace (0 when
// the face was not split); the kernel's code.
int ImprintLine(int face, const TWPoint3 &a, const TWPoint3 &b, int *newFace) {
  const TWVector3 d = b - a;
  const double length = TWLength(d);
  // The negated comparison turns away a NaN length too; points closer than this give no usable
  // direction.
  if (!(length > tw::kLengthTolerance)) return TW_E_FAIL;
  const QZ_LINE_sf_t sf{{TWToKernel(a), TWToKernel(TWUnit(d))}};
  CTWScratchEntity line;
  if (const int err = QZ_LINE_create(&sf, line.Out())) return err;
  TWKernelArray<int> edges, faces;
  // The line starts at a with a unit direction, so its parameter is the distance from a: points 20
  // apart give the interval 0 to 20, and the imprint stops at b.
  if (const int err = QZ_FACE_imprint_curve(face, line.Get(), 0.0, length, edges.count_out(), edges.out(),
                                            faces.count_out(), faces.out()))
    return err;
  *newFace = faces.count() > 0 ? faces[0] : 0;
  return TW_OK;
}

// The block face, other than those excluded, that is last among the neighbours of the face.
int LastNeighbourExcept(int block, int of, int x1, int x2, int x3) {
  TAG_LIST faces;
  if (!query_topology(block, TWFaceClass, &faces)) return 0;
  int last = 0;
  for (int i = 0; i < faces.count(); ++i) {
    const int f = faces[i];
    // Without a break, a later match replaces an earlier one, so the choice among several depends
    // on the order of the face query.
    if (f != x1 && f != x2 && f != x3 && f != of && IsNeighbour(of, f)) last = f;
  }
  return last;
}

// Cuts the block back to the other layer after its halves O and G were stood square; 1 or 0.
int CutBlockToOtherLayer(int faceA, int block, int t, int o, int O, int G) {
  // O is the half squared first, G the second. A line one thickness T from X2 is marked on G and
  // carried across N to O; then the edge between N and the rest of G is dissolved and the merged
  // face split anew from W to U.
  int body = 0, other = 0;
  double T = 0;
  if (QZ_FACE_ask_body(faceA, &body) || !TWSMPickOtherLayerFaceNew(body, faceA, &other, &T)) return 0;
  TAG_LIST faces;
  if (!query_topology(block, TWFaceClass, &faces)) return 0;
  int N = 0;
  for (int i = 0; i < faces.count() && !N; ++i)
    if (faces[i] != O && faces[i] != G && IsNeighbour(faces[i], O) && IsNeighbour(faces[i], G)) N = faces[i];
  // With no face lying against both halves there is nothing to cut back, which counts as success.
  if (!N) return 1;
  const int X1 = LastNeighbourExcept(block, O, t, o, N), X2 = LastNeighbourExcept(block, G, t, o, N);
  const int shared = CommonEdge(X2, G);
  TWPoint3 s, e;
  TWVector3 n;
  if (!X1 || !X2 || !shared || !TWSMGetEdgeVertexPoints(shared, &s, &e) || !TWGetFaceUnitNormal(X2, &n)) return 0;
  const TWVector3 nx = TWUnitVector(n);
  int split = 0;
  // Both ends move against X2's normal by T: with T = 2 and X2 facing +x at x = 30, the line lies
  // at x = 28.
  if (ImprintLine(G, s - T * nx, e - T * nx, &split)) return 0;
  const int imprinted = split ? CommonEdge(split, G) : 0;
  if (!imprinted) return 0;
  // Either part of G may be the strip beside X2. Ed has to border the part away from it, so
  // adjacency picks the tag.
  const int Ed = CommonEdge(N, IsNeighbour(G, X2) ? split : G);
  int ends[2] = {0, 0};
  if (!Ed || QZ_EDGE_ask_vertices(imprinted, ends)) return 0;
  const int Qn = TWSMEntityHasFace(ends[0], N) ? ends[0] : ends[1];
  const int U = Qn == ends[0] ? ends[1] : ends[0];
  const int along = CommonEdge(X1, N);
  TWPoint3 a0, a1;
  double q[3], rn[3];
  if (!along || !TWSMGetEdgeVertexPoints(along, &a0, &a1) || TWGetVertexPoint(Qn, q)) return 0;
  const TWDirection3 dir = TWUnit(a1 - a0);
  // Runs from Qn parallel to the edge of X1 and N until it meets O's surface, so the mark on N
  // continues the one on G.
  if (TWSMIntersectLineWithFaceSurface({{q[0], q[1], q[2]}, {dir.x, dir.y, dir.z}, O, rn})) return 0;
  int nSplit = 0;
  if (ImprintLine(N, TWPointFrom(q), TWPointFrom(rn), &nSplit)) return 0;
  const int newEdge = nSplit ? CommonEdge(nSplit, N) : 0;
  int wEnds[2] = {0, 0};
  if (!newEdge || QZ_EDGE_ask_vertices(newEdge, wEnds)) return 0;
  const int W = TWSMEntityHasFace(wEnds[0], O) ? wEnds[0] : wEnds[1];
  // Eo is fetched before Ed is deleted: crossing it from O afterwards finds the merged face,
  // whichever tag that face kept.
  const int Eo = CommonEdge(O, IsNeighbour(N, X1) ? nSplit : N);
  if (!Eo || QZ_EDGE_euler_delete_with_face(Ed, QZ_LOGICAL_true)) return 0;
  int N2 = 0;
  if (!TWSMFindOtherFaceAcrossEdge(O, Eo, &N2)) return 0;
  int finW = 0, finU = 0, edge = 0, face = 0, check = 0;
  // SplitFace fits a surface to the new face only, so the part that stays N2 is fitted here once
  // its outline is final.
  if (TWSMFindFinEndingAtVertex(W, N2, &finW) || TWSMFindFinEndingAtVertex(U, N2, &finU) || !finW || !finU ||
      !SplitFace(N2, finW, finU, &edge, &face) || QZ_FACE_attach_surf_fitting(N2, QZ_LOGICAL_true, &check))
    return 0;
  return 1;
}

}  // namespace

int TWSMFaceOfBodyAlong(int body, const TWVector3 &d) {
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return 0;
  for (int i = 0; i < faces.count(); ++i) {
    TWVector3 n;
    // The sense counts: a face looking the opposite way gives a dot of -1 and a difference of 2. A
    // face whose normal cannot be had is passed over.
    if (TWGetFaceUnitNormal(faces[i], &n) && std::fabs(1.0 - TWDot(n, d)) < tw::kDotTolerance) return faces[i];
  }
  return 0;
}

int TWSMIsConcaveThreeFaceVertex(int vertex) {
  TAG_LIST faces;
  if (!query_topology(vertex, TWFaceClass, &faces) || faces.count() != 3) return 0;
  for (int i = 0; i < 3; ++i) {
    // The remainder closes the ring, giving the pairs 0-1, 1-2 and 2-0. Two faces that touch only
    // at the vertex have no common edge and end the test with 0.
    const int edge = CommonEdge(faces[i], faces[(i + 1) % 3]);
    int kind = 0;
    if (!edge || TWFindEdgeConvexity(edge, &kind) || kind != kConcave) return 0;
  }
  return 1;
}

int TWSMClassifyCornerAtEdge(int, int vertex, int edge, int faceA, int faceB, int *kind, int *thirdFace,
                             int *fourthFace) {
  // *thirdFace is written before the kind is settled, and *fourthFace even when the kind then
  // becomes a patch or a block. Read *fourthFace only for TWSM_CORNER_TAG; on many paths it is not
  // written at all.
  if (!kind || !thirdFace || !fourthFace) return 0;
  int body = 0, oA = 0, oB = 0, ends[2] = {0, 0};
  double T = 0, tB = 0;
  if (QZ_FACE_ask_body(faceA, &body) || !TWSMPickOtherLayerFaceNew(body, faceA, &oA, &T) ||
      !TWSMPickOtherLayerFaceNew(body, faceB, &oB, &tB) || QZ_EDGE_ask_vertices(edge, ends))
    return 0;
  TAG_LIST atVertex;
  if (!query_topology(vertex, TWFaceClass, &atVertex)) return 0;
  std::vector<int> third;
  for (int i = 0; i < atVertex.count(); ++i)
    if (atVertex[i] != faceA && atVertex[i] != faceB) third.push_back(atVertex[i]);
  if (third.empty()) return 0;
  // The two shortcuts below demand exactly one third face; the later tests go by the first one
  // found.
  const int C = third[0];
  *thirdFace = C;

  if (third.size() == 1 && (TWSMHasCloseCornerRole12(C) || TWSMHasCloseCornerRole14(C))) {
    *kind = TWSM_CORNER_PIECE;
    return 1;
  }
  if (third.size() == 1 && IsNeighbour(C, oA) && IsNeighbour(C, oB)) {
    *kind = TWSMEntityHasFace(ends[0], C) || TWSMEntityHasFace(ends[1], C) ? TWSM_CORNER_TOUCHING : TWSM_CORNER_PATCH;
    return 1;
  }
  int oC = 0;
  double tC = 0;
  // Unlike for A and B, a failed pick for C is no error: a curved C then counts as touching, a
  // planar one as of another thickness.
  const bool picked = TWSMPickOtherLayerFaceNew(body, C, &oC, &tC) != 0;
  if (!TWVYIsPlanar(C)) {
    *kind = picked && std::fabs(tC - T) < tw::kLengthTolerance ? TWSM_CORNER_BEND : TWSM_CORNER_TOUCHING;
    return 1;
  }
  if (!picked || std::fabs(tC - T) >= tw::kLengthTolerance) {
    *kind = TWSM_CORNER_OTHER_THICKNESS;
    return 1;
  }
  const bool nextToA = IsNeighbour(oC, oA), nextToB = IsNeighbour(oC, oB);
  // Here oC touches exactly one of oA and oB. A face F beside oC that reaches the one oC misses
  // leads to the fourth face, picked back through the thickness.
  if (!(nextToA && nextToB) && (nextToA || nextToB)) {
    TAG_LIST around;
    if (!query_topology(oC, TWFaceClass, &around)) return 0;
    int F = 0;
    for (int i = 0; i < around.count() && !F; ++i) {
      const int f = around[i];
      if (f == oA || f == oB) continue;
      if ((IsNeighbour(f, oA) && !nextToA) || (IsNeighbour(f, oB) && !nextToB)) F = f;
    }
    if (F) {
      int fourth = 0;
      double t = 0;
      if (!TWSMPickOtherLayerFaceNew(body, F, &fourth, &t)) return 0;
      *fourthFace = fourth;
      int coincide = 0;
      // A fourth face looking the same way as C makes no tag corner and falls through to the last
      // test.
      if (!TWSMFaceNormalsCoincide(C, fourth, &coincide) || !coincide) {
        *kind = TWSM_CORNER_TAG;
        return 1;
      }
    }
  }
  *kind = TWSMIsConcaveThreeFaceVertex(vertex) ? TWSM_CORNER_PATCH : TWSM_CORNER_BLOCK;
  return 1;
}

int TWSMFitCornerBlockToFaces(int faceA, int faceB, int faceC, int *block) {
  if (!block) return 0;
  TWVector3 nA, nB, nC;
  if (!TWGetFaceUnitNormal(faceA, &nA) || !TWGetFaceUnitNormal(faceB, &nB) || !TWGetFaceUnitNormal(faceC, &nC))
    return 0;
  // A cross product gives the line two planes share but not its sense, so each line is turned
  // towards the third face's normal.
  auto towards = [](const TWVector3 &v, const TWVector3 &with) {
    const TWVector3 u = TWUnitVector(v);
    return TWDot(u, with) >= 0.0 ? u : -u;
  };
  const TWVector3 d1 = towards(TWCross(nA, nC), nB), d2 = towards(TWCross(nB, nC), nA),
                  d3 = towards(TWCross(nA, nB), nC);
  // For normals +x, +y and +z, nA x nC is (0, -1, 0), turned to (0, 1, 0); d2 is (1, 0, 0) and d3
  // (0, 0, 1). Both angles are 90 degrees and the block stays as it is.
  const double p1 = TWSafeAcos(TWDot(d1, d3)), p2 = TWSafeAcos(TWDot(d2, d3));
  const double right = 0.5 * tw::kPi;
  if ((std::fabs(p1 - right) < tw::kAngleTolerance && std::fabs(p2 - right) < tw::kAngleTolerance) || p1 < right ||
      p2 < right)
    return 1;

  // The block must have a face looking along each of the three directions. V, where t, o and m
  // meet, is where the diagonal split of m starts.
  const int t = TWSMFaceOfBodyAlong(*block, d1), o = TWSMFaceOfBodyAlong(*block, d2), m = TWSMFaceOfBodyAlong(*block, d3);
  int V = 0, fin = 0;
  if (!t || !o || !m || !TWFindVertexSharedByEdges(CommonEdge(t, m), CommonEdge(o, m), &V) ||
      TWSMFindFinEndingAtVertex(V, m, &fin) || !fin)
    return 0;
  int edge = 0, half = 0;
  if (!SplitFace(m, fin, FinTwoOn(fin), &edge, &half)) return 0;

  // The pair on t's side and the pair on o's side, each stood square to t or o.
  int tHalf = 0, oHalf = 0;
  if (IsNeighbour(half, t) && IsNeighbour(m, o)) {
    tHalf = half, oHalf = m;
  } else if (IsNeighbour(m, t) && IsNeighbour(half, o)) {
    tHalf = m, oHalf = half;
  } else {
    return 0;
  }
  // The side with the larger angle is squared first and gets the small pre-turn: with p1 = 110 and
  // p2 = 100 degrees t leads, while equal angles start with o.
  const bool tFirst = p2 < p1;
  const int firstFace = tFirst ? t : o, firstHalf = tFirst ? tHalf : oHalf;
  const int secondFace = tFirst ? o : t, secondHalf = tFirst ? oHalf : tHalf;
  if (!TWSMTaperFaceSquare(firstFace, firstHalf, 1) || !TWSMTaperFaceSquare(secondFace, secondHalf, 0)) return 0;
  if (std::fabs(p1 - p2) < tw::kAngleTolerance) return 1;
  return CutBlockToOtherLayer(faceA, *block, t, o, firstHalf, secondHalf);
}

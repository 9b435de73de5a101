// Corner patches of the conversion: where a ripped corner meets a bend about to be made, the
// bend's setback reaches past the short edges the rip left, so the corner is rebuilt by a patch
// (and a corner body), pulled back, or joined to its neighbour by a tag tool.
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "formed/converted_bends.h"
#include "formed/edge_rip.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/close_corner_roles.h"
#include "sheetmetal/corner_classification.h"
#include "sheetmetal/corner_face_queries.h"
#include "sheetmetal/corner_patch_body.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/sm_queries.h"

namespace {

// A zero tag on either side answers false, so callers can pass the result of a search that found
// nothing without testing it first.
bool Touch(int a, int b) { return a && b && TWSMIsFaceOfEntity(a, b) != 0; }
int CommonEdge(int a, int b) {
  int e = 0;
  return TWSMFindCommonEdgeOfFaces(a, b, &e) ? 0 : e;
}
// An edge that cannot be measured counts as endlessly long. Each caller compares this length with
// a setback or a reach, so such an edge reads as one the bend does not reach and nothing is built,
// cut or moved for it.
double EdgeLength(int edge) {
  double l = 0;
  return TWSMGetEdgeLength(edge, &l) == 0 ? l : 1e300;
}
bool Neighbours(int face, std::vector<int> *out) {
  TAG_LIST list;
  if (!query_topology(face, TWFaceClass, &list)) return false;
  *out = list.to_vector();
  return true;
}
// The angle between the normals of the face and the face across the edge.
bool AngleAcross(int face, int edge, double *theta) {
  // For a square bend the normals are 90 degrees apart. Callers turn the angle into the setback
  // tan(theta/2) R, which is then R itself; at 60 degrees and R 2 it is about 1.15.
  int G = 0;
  TWVector3 nF, nG;
  if (!TWSMFindOtherFaceAcrossEdge(face, edge, &G) || !TWGetFaceUnitNormal(face, &nF) || !TWGetFaceUnitNormal(G, &nG))
    return false;
  *theta = TWSafeAcos(TWDot(nF, nG));
  return true;
}
int BooleanVersion(const KrMConvertBendArgs &a) {
  const unsigned version = a.computeVersion;
  return TWGetBooleanVersionForFeature(&a.featureType, &version, 0);
}
// One-tool boolean that must leave one body.
int Combine(const KrMConvertBendArgs &a, int *tool, int *target, int function) {
  bool result = false;
  if (TW_BODY_boolean(tool, target, function, nullptr, BooleanVersion(a), &result)) return TW_E_FAIL;
  TWKernelArray<int> regions;
  // A boolean that succeeds is still refused when the target ends up with more than two regions;
  // this count is what enforces the single body.
  if (QZ_BODY_ask_regions(*target, regions.count_out(), regions.out()) || regions.count() > 2) return TW_E_FAIL;
  return TW_OK;
}
int BindRole12Faces(const KrMConvertBendArgs &a, int body) {
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  // Callers run this on a tool or corner body while it is still separate, because its faces can no
  // longer be listed by body once a boolean has merged it into the part. Positive codes from the
  // registration pass; a negative one stops the loop.
  for (int f : faces.to_vector())
    if (TWSMHasCloseCornerRole12(f))
      if (const int s = KrMRegisterRipBindData(f, a.featureId, a.body, kKrMRipPatchKind, a.owner); s < 0) return s;
  return TW_OK;
}
// A flange with a face attribute next to `middle` that touches `corner` and meets `middle` along a
// bend edge.
int FlangeAcrossBend(int middle, int corner) {
  // The first face that fits is returned. Zero stands both for no such flange and for a failed
  // query, and callers treat the two alike.
  std::vector<int> near;
  if (!Neighbours(middle, &near)) return 0;
  for (int f : near) {
    if (!TWSMHasSMFaceAttribute(f, nullptr) || !Touch(f, corner)) continue;
    const int e = CommonEdge(middle, f);
    if (e && TWSMHasSMBendAttribute(e, nullptr)) return f;
  }
  return 0;
}

}  // namespace

int KrMBuildConvertedCornerPatch(const KrMConvertBendArgs &a, int F, int E, int V) {
  int opposite = 0;
  double t = 0;
  if (!TWSMPickOtherLayerFaceNew(a.body, F, &opposite, &t)) return TW_E_FAIL;
  TAG_LIST atV;
  if (!query_topology(V, TWFaceClass, &atV)) return TW_E_FAIL;
  // Q is the first role-12 face at the vertex. Without one no ripped corner ends here and the bend
  // needs no patch.
  int Q = 0;
  for (int f : atV.to_vector())
    if (TWSMHasCloseCornerRole12(f)) {
      Q = f;
      break;
    }
  if (!Q) return TW_OK;
  double theta = 0;
  if (!AngleAcross(F, E, &theta)) return TW_E_FAIL;
  const double setback = std::tan(theta / 2) * a.radius;
  TAG_LIST edgesAtV;
  if (!query_topology(V, TWEdgeClass, &edgesAtV)) return TW_E_FAIL;
  // Looks for a short edge of Q at V, other than the bend edge, that the setback uses up. The
  // first one found decides the result, since each path below it returns, so one call builds at
  // most one patch.
  for (int D : edgesAtV.to_vector()) {
    if (D == E || !TWSMIsFaceOfEdge(D, Q)) continue;
    // A short edge exactly as long as the setback is patched too: unpatched, the round's end runs
    // into the short edge's vertex and the kernel cannot make it.
    if (setback - EdgeLength(D) < -tw::kLinearTolerance) continue;
    std::vector<int> nearQ;
    if (!Neighbours(Q, &nearQ)) return TW_E_FAIL;
    // M is the second role-12 face of the corner: next to Q and also touching the flange F.
    int M = 0;
    for (int f : nearQ)
      if (TWSMHasCloseCornerRole12(f) && Touch(f, F)) {
        M = f;
        break;
      }
    if (!M) return TW_OK;
    // Q, M and F must meet pairwise along edges. This is tested before any body is built, so the
    // part is unchanged when 1 is returned.
    const int eQM = CommonEdge(Q, M), eFQ = CommonEdge(F, Q), eFM = CommonEdge(F, M);
    if (!eQM || !eFQ || !eFM) return 1;
    // With t 1 and R 2 the reach is 3: an edge of 3.5 between F and M is left alone, while one of
    // 3 or 2.5 goes on to be patched.
    if (t + a.radius < EdgeLength(eFM)) return TW_OK;
    // F is first taken as the middle of the three flanges. If the same flange lies across the bend
    // towards both Q and M, that flange is the real middle, and the two outer ones are looked up
    // again from there. The patch needs two different outer flanges, otherwise nothing is done.
    int middle = F;
    int G1 = FlangeAcrossBend(middle, Q), G2 = FlangeAcrossBend(middle, M);
    if (G1 && G1 == G2) {
      middle = G1;
      G1 = FlangeAcrossBend(middle, Q);
      G2 = FlangeAcrossBend(middle, M);
    }
    if (!G1 || !G2 || G1 == G2) return TW_OK;
    int patch = 0, corner = 0;
    if (!TWSMBuildCornerPatchBody(G1, G2, middle, a.radius, a.featureType, a.computeVersion, &patch, &corner))
      return TW_E_FAIL;
    CTWScratchBody patchBody(patch), cornerBody(corner);
    if (corner) {
      TW_BODY_save_to_file(corner, "cornerpatch");
      // The boolean uses up its tool, so a copy of the corner goes into the patch. The enlarged
      // patch then clears the corner's room in the part, and the original corner is united into
      // that room at the end.
      CTWScratchBody copy;
      if (QZ_ENTITY_copy(corner, copy.Out())) return TW_E_FAIL;
      int tool = copy.Release(), target = patchBody.Get();
      if (Combine(a, &tool, &target, QZ_boolean_unite_c)) {
        TWDeleteScratch(tool);
        return TW_E_FAIL;
      }
      if (const int s = BindRole12Faces(a, corner); s < 0) return s;
    } else {
      int fitted = patchBody.Get();
      if (!TWSMFitCornerBlockToFaces(G1, G2, middle, &fitted)) return TW_E_FAIL;
      // The fit may hand back another body. The old tag is given up before the guard takes the new
      // one, so that the guard does not delete it.
      if (fitted != patchBody.Get()) (void)patchBody.Release(), patchBody.Reset(fitted);
    }
    // The faces are listed before the subtraction because the patch body is gone afterwards; those
    // that survive in the part are squared below.
    TAG_LIST patchFaces;
    if (!query_topology(patchBody.Get(), TWFaceClass, &patchFaces)) return TW_E_FAIL;
    if (const int s = KrMBindBodyFacesSequentially(patchBody.Get(), a.body, a.owner, a.featureId); s < 0) return s;
    // The guard lets go before the boolean, which consumes the tool on success. On failure the
    // tool must therefore be deleted by hand.
    int tool = patchBody.Release(), target = a.body;
    if (Combine(a, &tool, &target, QZ_boolean_subtract_c)) {
      TWDeleteScratch(tool);
      return TW_E_FAIL;
    }
    // With a corner body the cleared room is filled again. Only a patch without one leaves its own
    // faces standing in the part to be squared.
    if (corner) {
      int piece = cornerBody.Release();
      target = a.body;
      if (Combine(a, &piece, &target, QZ_boolean_unite_c)) {
        TWDeleteScratch(piece);
        return TW_E_FAIL;
      }
    } else if (const int s = KrMSquareConvertedPatchFaces(patchFaces); s < 0) {
      return s;
    }
    return TW_OK;
  }
  return TW_OK;
}

int KrMSquareConvertedPatchFaces(const TAG_LIST &faces) {
  for (int A : faces.to_vector()) {
    // The list was taken before a boolean, so some of its tags may no longer exist.
    QZ_logical_t alive = QZ_LOGICAL_false;
    if (QZ_ENTITY_is(A, &alive) || !alive) continue;
    std::vector<int> near;
    if (!Neighbours(A, &near)) return TW_E_FAIL;
    TWVector3 nA;
    if (!TWGetFaceUnitNormal(A, &nA)) return TW_E_FAIL;
    for (int B : near) {
      if (!TWSMHasCloseCornerRole12(B)) continue;
      std::vector<int> nearB;
      if (!Neighbours(B, &nearB)) return TW_E_FAIL;
      // Only a role-12 face at the end of a chain qualifies. One between two others counts 2 and
      // is skipped, as squaring it would disturb both sides.
      int role12 = 0;
      for (int f : nearB) role12 += TWSMHasCloseCornerRole12(f) ? 1 : 0;
      if (role12 != 1) continue;
      TWVector3 nB;
      if (!TWGetFaceUnitNormal(B, &nB)) return TW_E_FAIL;
      // The dot product of unit normals is zero for square faces, so these need no taper.
      if (std::fabs(TWDot(nA, nB)) <= tw::kLinearTolerance) continue;
      if (!TWSMTaperFaceSquare(A, B, 0)) return TW_OK;
    }
  }
  return TW_OK;
}

int KrMOffsetConvertedCornerFace(const KrMConvertBendArgs &a, int F, int E, int V) {
  int opposite = 0;
  double t = 0;
  if (!TWSMPickOtherLayerFaceNew(a.body, F, &opposite, &t) || !opposite) return TW_E_FAIL;
  TAG_LIST atV;
  if (!query_topology(V, TWFaceClass, &atV)) return TW_E_FAIL;
  // W is the corner face at the vertex itself; Y, found below, is its neighbour that touches F and
  // stands square to it. Y is the face that moves, and without either there is nothing to pull
  // back.
  int W = 0;
  for (int f : atV.to_vector())
    if (TWSMHasCloseCornerRole14(f) && !TWSMHasCloseCornerRole13(f)) {
      W = f;
      break;
    }
  if (!W) return TW_OK;
  std::vector<int> nearW;
  TWVector3 nF;
  if (!Neighbours(W, &nearW) || !TWGetFaceUnitNormal(F, &nF)) return TW_E_FAIL;
  int Y = 0;
  for (int f : nearW) {
    TWVector3 n;
    if (TWSMHasCloseCornerRole14(f) && !TWSMHasCloseCornerRole13(f) && Touch(f, F) && TWGetFaceUnitNormal(f, &n) &&
        std::fabs(TWDot(n, nF)) < tw::kLinearTolerance) {
      Y = f;
      break;
    }
  }
  if (!Y) return TW_OK;
  double theta = 0;
  if (!AngleAcross(F, E, &theta)) return TW_E_FAIL;
  // With a square bend, R 3 and a shared edge of 1, s is 2 and Y is offset by -2. An edge of 3 or
  // more already holds the setback, and Y stays.
  const double s = std::tan(theta / 2) * a.radius - EdgeLength(CommonEdge(F, W));
  if (s <= 0.0) return TW_OK;
  int local = 0;
  // The call's own code is not enough: the local status must also be ok or nocheck, or the offset
  // counts as failed.
  if (TWSMOffsetFace(Y, -s, tw::kKernelFitTolerance, &local) ||
      (local != QZ_local_status_ok_c && local != QZ_local_status_nocheck_c))
    return TW_E_FAIL;
  return TW_OK;
}

namespace {

// The tag tool at role-12 face C between H1 and H2. 0 or 0x80004005.
int CutTagTool(const KrMConvertBendArgs &a, int C, int H1, int H2) {
  TAG_LIST vertices;
  if (!query_topology(C, TWVertexClass, &vertices)) return TW_E_FAIL;
  // Takes the first inner bend edge that meets any vertex of C. The outer edges are passed over
  // because the setback below uses the inner radius.
  int bendEdge = 0;
  for (int v : vertices.to_vector()) {
    TAG_LIST edges;
    if (!query_topology(v, TWEdgeClass, &edges)) return TW_E_FAIL;
    for (int e : edges.to_vector()) {
      int props = 0;
      if (TWSMHasSMBendAttribute(e, nullptr) && TWSMGetSMProps(e, &props) >= 0 && (props & TWSMFABPropInner)) {
        bendEdge = e;
        break;
      }
    }
    if (bendEdge) break;
  }
  if (!bendEdge) return TW_OK;
  TAG_LIST bendFaces;
  if (!query_topology(bendEdge, TWFaceClass, &bendFaces)) return TW_E_FAIL;
  // P1 and P2 are the two sides of the bend edge, P1 towards H1 and P2 towards H2. A face that
  // touches both takes the first free place, so one face is never used for both.
  int P1 = 0, P2 = 0;
  for (int f : bendFaces.to_vector()) {
    if (Touch(f, C) && Touch(f, H1) && !P1) P1 = f;
    else if (Touch(f, C) && Touch(f, H2) && !P2) P2 = f;
  }
  if (!P1 || !P2) return TW_OK;
  TWVector3 n1, n2;
  if (!TWGetFaceUnitNormal(P1, &n1) || !TWGetFaceUnitNormal(P2, &n2)) return TW_E_FAIL;
  const double setback = std::tan(TWSafeAcos(TWDot(n1, n2)) / 2) * a.radius;
  TAG_LIST next;
  if (!query_topology(bendEdge, TWEdgeClass, &next)) return TW_E_FAIL;
  for (int e : next.to_vector()) {
    // The setback must exceed the edge by more than the tolerance. At a square bend with R 2, an
    // edge of 1.5 goes on and one of exactly 2 does not, whereas the corner patch accepts that
    // equal case.
    if (!TWSMIsFaceOfEdge(e, C) || setback - EdgeLength(e) <= tw::kLinearTolerance) continue;
    auto across = [](int P, int H) {
      std::vector<int> near;
      if (!Neighbours(P, &near)) return 0;
      for (int f : near) {
        const int edge = CommonEdge(P, f);
        if (f != H && Touch(f, H) && edge && TWSMHasSMBendAttribute(edge, nullptr)) return f;
      }
      return 0;
    };
    const int T1 = across(P1, H1), T2 = across(P2, H2);
    // Parallel flanges give no tool here, and the next edge is tried.
    if (!T1 || !T2 || TWSMArePlanarFaceNormalsParallel(T1, T2)) continue;
    int tool = 0;
    // The faces in the order the builder wants: the second flange first when it touches H1.
    const bool swap = Touch(T2, H1);
    if (!TWSMBuildTagToolBody(swap ? T1 : T2, swap ? T2 : T1, P1, P2, a.radius, a.featureType, a.computeVersion,
                              &tool))
      return TW_E_FAIL;
    CTWScratchBody toolBody(tool);
    if (const int s = BindRole12Faces(a, toolBody.Get()); s < 0) return s;
    int t = toolBody.Release(), target = a.body;
    if (TW_BODY_boolean(&t, &target, QZ_boolean_subtract_c, nullptr, BooleanVersion(a), nullptr)) {
      TWDeleteScratch(t);
      return TW_E_FAIL;
    }
    return TW_OK;
  }
  return TW_OK;
}

}  // namespace

int KrMCutConvertedTagTools(const KrMConvertBendArgs &a) {
  bool ok = true;
  // The faces are listed once, before any cut. A cut can remove faces still waiting in the list,
  // hence the test for live tags, and faces that a cut creates are not visited.
  const std::vector<int> faces = TWAskKernelList(QZ_BODY_ask_faces, a.body, &ok);
  if (!ok) return TW_E_FAIL;
  for (int P : faces) {
    QZ_logical_t alive = QZ_LOGICAL_false;
    if (QZ_ENTITY_is(P, &alive) || !alive || !TWSMIsRole12FaceTouchingBendEdge(P)) continue;
    std::vector<int> near, hits;
    if (!Neighbours(P, &near)) return TW_E_FAIL;
    for (int f : near)
      if (TWSMIsRole12FaceTouchingBendEdge(f)) hits.push_back(f);
    // Exactly two such neighbours make P the middle of a row of three corner faces. They are
    // passed on as H1 and H2 in the order found.
    if (hits.size() != 2) continue;
    if (const int s = CutTagTool(a, P, hits[0], hits[1]); s < 0) return s;
  }
  return TW_OK;
}

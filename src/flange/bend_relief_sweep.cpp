/*
 * Cuts bend reliefs into a sheet-metal body and tidies the walls they leave. The body entry point
 * lists the bend faces and treats them in turn: a bend's relief attribute or the defaults give
 * kind and sizes, suitable end faces are cut one after another, and walls marked as rips are then
 * healed away or replaced by planes. The cutting functions reduce a corner to four profile points
 * and share one routine that draws, sweeps and subtracts. The body changes in place, so face lists
 * taken before the cuts are renewed after them, and cuts made before a failure stay.
 */
#include "flange/bend_relief_sweep.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "moniker/sync_attributes.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_delete_heal.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/section_solid.h"
#include "sheetmetal/sm_queries.h"
#include "unfold/bend_cut.h"
#include "unfold/twin_distance.h"

namespace {

// Relief kinds of the sweep.
constexpr int kRoundRelief = 52;
constexpr int kRipRelief = 53;
// Kind 44, the code that elsewhere says "none": a rip at the smallest width, no reach beyond it.
constexpr int kSmallestRip = kTWSMOptionNone;
// The smallest width or depth of a relief: 200 times the linear tolerance.
constexpr double kSmallestSize = tw::kMinLengthFactor * tw::kLinearTolerance;
// The profile starts this far back inside the flange, and the sweep reaches this far past it, so
// that the tool's faces never lie on the part's.
constexpr double kOverlap = tw::kPointTolerance;
constexpr int kInnerBendProps = 0x02;

bool IsSheetFace(int face) {
  int a = 0;
  return TWSMHasSMFaceAttribute(face, &a) != 0;
}
bool IsBendFace(int face) {
  int a = 0;
  return TWSMHasSMBendAttribute(face, &a) != 0;
}
bool IsLayerFace(int face) {
  int a = 0;
  return TWSMHasSMLayerFaceAttribute(face, &a) != 0;
}
bool HasRipRelief(int face) {
  const int def = TWGetSMRipReliefAttributeDef();
  TWKernelArray<QZ_tag_t> attributes;
  return def && !QZ_ENTITY_ask_attribs(face, def, attributes.count_out(), attributes.out()) && attributes.count() > 0;
}
bool Adjacent(int a, int b) { return TWSMIsFaceOfEntity(a, b) != 0; }
// The finder answers 0 when it succeeds, so the test is turned round here: callers get the edge,
// or 0 when the faces share none.
int CommonEdge(int a, int b) {
  int e = 0;
  return TWSMFindCommonEdgeOfFaces(a, b, &e) ? 0 : e;
}

// Where the line through p along d meets the face's surface; false when it does not.
bool Hit(const TWPoint3 &p, const TWVector3 &d, int face, TWPoint3 *out) {
  double xyz[3];
  if (TWSMIntersectLineWithFaceSurface({{p.x, p.y, p.z}, {d.x, d.y, d.z}, face, xyz})) return false;
  *out = TWPointFrom(xyz);
  return true;
}

// Steps 6 to 10 of a relief: the profile through the four points turned against `against`, a
// round far end for kind 52, the edges marked in loop order, swept by T + 1e-5 along -against
// and subtracted from the body. 0 when cut, kNothingCut when no sheet could be drawn, or
// 0x80004005.
constexpr int kNothingCut = 1;
int CutReliefProfile(int body, const TWPoint3 (&P)[4], const TWVector3 &against, int kind, double T) {
  CTWScratchBody sheet;
  if (TWCreatePlanarSheetFromPoints(4, P, sheet.Out())) return kNothingCut;
  TAG_LIST faces;
  TWVector3 n;
  if (!query_topology(sheet.Get(), TWFaceClass, &faces) || faces.count() != 1 || !TWGetFaceUnitNormal(faces[0], &n))
    return TW_E_FAIL;
  if (TWDot(n, against) > 0.0 && QZ_BODY_reverse_orientation(sheet.Get())) return TW_E_FAIL;
  TAG_LIST edges;
  int fin = 0;
  if (!query_topology(sheet.Get(), TWEdgeClass, &edges) || edges.count() < 1 ||
      TWSMGetFinOfEdgeOnFace(edges[0], faces[0], &fin))
    return TW_E_FAIL;
  if (kind == kRoundRelief) {
    int edge = 0;
    if (const int s = TWFindEdgeByEndPoints(sheet.Get(), &P[2], &P[3], &edge); s < 0) return s;
    // The far edge becomes a half circle whose sign follows the turn at P[2]. With against along
    // +z and the points (0,0), (1,0), (1,-3), (0,-3), the cross product's z is -3 and the bulge is
    // -1; the same profile walked the other way gives 1.
    const double bulge = TWDot(against, TWCross(P[2] - P[1], P[3] - P[2])) > 0.0 ? 1.0 : -1.0;
    int circle = 0;
    if (!edge || TWCreateCircleFromBulge({.normal = against, .start = P[2], .end = P[3], .bulge = bulge, .circle = &circle}))
      return TW_E_FAIL;
    // The edge already has a curve, which must come off before the circle can go on. Until it is
    // attached the circle belongs to nobody, so the failure path deletes it.
    if (QZ_TOPOL_detach_geom(1, &edge) || QZ_EDGE_attach_curves(1, &edge, &circle)) {
      TWDeleteScratch(circle);
      return TW_E_FAIL;
    }
  }
  // The edges carry 0, 1, 2, 3 in loop order so that the swept faces can be told apart.
  for (int j = 0, f = fin; j < 4; ++j) {
    int edge = 0;
    if (QZ_FIN_ask_edge(f, &edge)) return TW_E_FAIL;
    if (const int s = KrMSMPutAttribute(edge, j); s < 0) return s;
    if (QZ_FIN_ask_next_in_loop(f, &f)) return TW_E_FAIL;
  }
  const TWVector3 down = -against;
  if (TWSweepSheetToSectionSolid(0, sheet.Get(), &down, T + kOverlap, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr,
                                 nullptr, nullptr))
    return TW_E_FAIL;
  TW_BODY_save_to_file(sheet.Get(), "brsweep");
  // The faces are marked while they still belong to the tool. The second pass of
  // TWSMSweepBendReliefsOfBend searches for this attribute through HasRipRelief.
  if (kind == kRipRelief || kind == kSmallestRip) {
    TAG_LIST toolFaces;
    if (!query_topology(sheet.Get(), TWFaceClass, &toolFaces)) return TW_E_FAIL;
    for (int i = 0; i < toolFaces.count(); ++i) {
      const int face = toolFaces[i];
      if (TWSMPlaceRipReliefAttribute(&face)) return TW_E_FAIL;
    }
  }
  // Release ends the scratch holder's ownership before the boolean takes the tool, so a failed
  // subtraction has to delete it by hand.
  int tool = sheet.Release(), target = body;
  if (TW_BODY_boolean(&tool, &target, QZ_boolean_subtract_c, nullptr, 1, nullptr)) {
    TWDeleteScratch(tool);
    return TW_E_FAIL;
  }
  TW_BODY_save_to_file(body, "afterbr");
  return TW_OK;
}

// Groups the bend's collinear edges and imprints lines at their vertices across T.
int ImprintAcross(int bend, double T) {
  TAG_LIST n1, n2, e1, e2;
  PartOutcome outcome;
  const PartOutcome grouped = TWSMGroupCollinearEdgesOfFace(&outcome, bend, &n1, &n2, &e1, &e2);
  if (grouped.GetStatus() != 0) return grouped.GetStatus();
  const int s = TWSMImprintLinesAtBendEdgeVertices(bend, e1, e2, T, nullptr);
  return s < 0 ? s : TW_OK;
}

}  // namespace

// Among the sheet faces next to bend A, Fc becomes one whose corner between A and B is concave,
// and m another one. If no corner is concave, a sheet face other than m that touches B, even at a
// vertex, serves as Fc in a second pass. Without both, nothing is cut and the answer is TW_OK.
int TWSMSweepReliefAtBendEnd(int body, int A, int B, int kind, double width, double depth, double T) {
  TAG_LIST around;
  if (!query_topology(A, TWFaceClass, &around)) return TW_E_FAIL;
  int m = 0, Fc = 0;
  for (int i = 0; i < around.count(); ++i) {
    const int o = around[i];
    if (!IsSheetFace(o)) continue;
    const int withA = CommonEdge(A, o);
    if (!withA) return TW_E_FAIL;
    const int q = CommonEdge(o, B);
    if (!q) {
      m = o;
    } else if (TWSMIsFaceCornerConcave(o, withA, q)) {
      Fc = o;
    } else if (!m) {
      m = o;
    }
  }
  if (!Fc && m) {
    for (int i = 0; i < around.count(); ++i) {
      const int o = around[i];
      if (o != m && IsSheetFace(o) && (Adjacent(o, B) || TWSMDoEntitiesShareVertex(o, B))) Fc = o;
    }
  }
  if (!Fc || !m) return TW_OK;

  const int eAB = CommonEdge(A, B);
  if (!eAB) return TW_OK;
  TAG_LIST near;
  if (!query_topology(eAB, TWEdgeClass, &near)) return TW_E_FAIL;
  int ec = 0;
  for (int i = 0; i < near.count() && !ec; ++i)
    if (TWSMIsFaceOfEdge(near[i], Fc) && TWSMIsFaceOfEdge(near[i], A)) ec = near[i];
  TWVector3 nc, nB;
  int V = 0;
  TWPoint3 cs, ce, abS, abE;
  double pv[3];
  if (!ec || !TWGetFaceUnitNormal(Fc, &nc) || !TWGetFaceUnitNormal(B, &nB) || !TWFindVertexSharedByEdges(ec, eAB, &V) ||
      TWGetVertexPoint(V, pv) || !TWSMGetEdgeVertexPoints(ec, &cs, &ce) || !TWSMGetEdgeVertexPoints(eAB, &abS, &abE))
    return TW_E_FAIL;
  const TWPoint3 PV = TWPointFrom(pv);
  const TWVector3 d = TWUnitVector(PV - (TWSMArePointsCoincident(cs, PV) ? ce : cs));
  // d points along the bend's edge towards B. A product of -1 means the bend runs squarely into B,
  // with B facing it: d (1,0,0) and nB (-1,0,0) pass. A face looking the same way as d gives 1 and
  // is left uncut.
  if (std::fabs(TWDot(d, nB) + 1.0) > tw::kDotTolerance) return TW_OK;

  const TWPoint3 X0 = TWSMArePointsCoincident(abS, PV) ? abE : abS;
  TWPoint3 X1, X2;
  if (!Hit(X0, nc, Fc, &X1)) return TW_OK;
  // w lies in the plane of Fc: the far end of the edge between A and B is carried along nc onto
  // that plane and joined to PV. Following w from PV to the surface of Q then gives R, the length
  // the relief has to cover.
  const TWVector3 w = TWUnitVector(X1 - PV);
  TAG_LIST aroundB;
  if (!query_topology(B, TWFaceClass, &aroundB)) return TW_E_FAIL;
  int Q = 0;
  for (int i = 0; i < aroundB.count() && !Q; ++i)
    if (!IsSheetFace(aroundB[i]) && !IsBendFace(aroundB[i]) && Adjacent(aroundB[i], Fc)) Q = aroundB[i];
  if (!Q || !Hit(PV, w, Q, &X2)) return TW_OK;
  const double R = TWDistance(X2, PV);

  double L = R;
  if (kind == kSmallestRip) {
    width = kSmallestSize;
  } else {
    width = std::max(width, kSmallestSize);
    L = R + depth;
  }
  // Measured along w from PV at 0, with X2 at R = 3, a depth of 2 gives L = 5 and a far end at 3 -
  // 5 = -2, so the cut goes 2 past the corner. Kind 44 has L = R and stops at the corner. The
  // width runs along d, into the material behind B.
  const TWPoint3 P[4] = {X2 + kOverlap * w, X2 + width * d + kOverlap * w, X2 + width * d - L * w, X2 - L * w};
  if (const int s = CutReliefProfile(body, P, nc, kind, T); s != TW_OK) return s == kNothingCut ? TW_OK : s;
  return ImprintAcross(A, T);
}

// Works at the corner where bend A, sheet face F and face B meet. Unlike at a bend end, d must
// here be perpendicular to B's normal, so the profile starts in B's plane and goes down into the
// part. With PV (0,0), d (1,0), nB (0,1), width 1 and depth 3 it is (0,0), (1,0), (1,-3), (0,-3).
int TWSMSweepReliefAtFlangeCorner(int body, int A, int B, int kind, double width, double depth, double T) {
  TAG_LIST around;
  if (!query_topology(A, TWFaceClass, &around)) return TW_E_FAIL;
  int F = 0;
  for (int i = 0; i < around.count() && !F; ++i)
    if (IsSheetFace(around[i]) && Adjacent(around[i], B)) F = around[i];
  if (!F) return TW_OK;
  int e1 = 0, e2 = 0, V = 0;
  if (TWSMFindCommonEdgeOfFaces(A, F, &e1) || TWSMFindCommonEdgeOfFaces(B, F, &e2)) return TW_E_FAIL;
  TWVector3 nF, nB;
  TWPoint3 s, e;
  double pv[3];
  if (!TWGetFaceUnitNormal(F, &nF) || !TWGetFaceUnitNormal(B, &nB) || !TWFindVertexSharedByEdges(e1, e2, &V) ||
      TWGetVertexPoint(V, pv) || !TWSMGetEdgeVertexPoints(e1, &s, &e))
    return TW_E_FAIL;
  const TWPoint3 PV = TWPointFrom(pv);
  const TWVector3 d = TWUnitVector(PV - (TWSMArePointsCoincident(s, PV) ? e : s));
  if (std::fabs(TWDot(d, nB)) > tw::kDotTolerance) return TW_OK;
  width = std::max(width, kSmallestSize);
  depth = std::max(depth, kSmallestSize);
  const TWPoint3 P1 = PV + width * d;
  const TWPoint3 P[4] = {PV, P1, P1 - depth * nB, PV - depth * nB};
  if (const int s2 = CutReliefProfile(body, P, nF, kind, T); s2 != TW_OK) return s2 == kNothingCut ? TW_OK : s2;
  // The distance across the layers is measured again from A for the imprint; the T passed in
  // serves the sweep.
  return TWSMImprintBendEdgeLines(A);
}

int TWSMImprintBendEdgeLines(int bend) {
  double T = 0;
  if (!TWSMGetDistanceToOtherLayerFace(bend, &T)) return TW_E_FAIL;
  return ImprintAcross(bend, T);
}

int TWSMReplaceFaceByPlaneAtBendEdge(int face, int bend, int faceB) {
  const int e = CommonEdge(bend, faceB);
  TWPoint3 S, Tp;
  TWVector3 nB;
  if (!e || !TWSMGetEdgeVertexPoints(e, &S, &Tp) || !TWGetFaceUnitNormal(faceB, &nB)) return TW_E_FAIL;
  // The new plane passes through the shared edge and stands square on faceB, since its normal is
  // perpendicular to both the edge and nB. An edge along (1,0,0) and nB (0,0,1) give the axis
  // (0,-1,0), which is the plane y = 0 when S lies at the origin.
  const TWVector3 along = TWUnitVector(Tp - S), axis = TWUnitVector(TWCross(along, nB));
  TWVector3 nF;
  if (!TWGetFaceUnitNormal(face, &nF)) return TW_E_FAIL;
  const QZ_PLANE_sf_t sf{{TWToKernel(S), TWToKernel(axis), TWToKernel(along)}};
  CTWScratchEntity plane;
  if (QZ_PLANE_create(&sf, plane.Out())) return TW_E_FAIL;
  QZ_FACE_replace_surfs_o_t options{};
  options.o_t_version = 6;
  options.check_fa_fa = QZ_check_fa_fa_yes_c;
  const QZ_tag_t faces[1] = {face}, surfs[1] = {plane.Get()};
  // The face keeps the side it faces.
  const QZ_logical_t senses[1] = {TWDot(nF, axis) >= 0.0 ? QZ_LOGICAL_true : QZ_LOGICAL_false};
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  // A refused replacement is a failure: the face kept its old surface.
  if (TW_QZ_FACE_replace_surfs_3(1, faces, surfs, senses, tw::kLinearTolerance, &options, nullptr, results.Out()) ||
      (results->status != QZ_local_status_ok_c && results->status != QZ_local_status_nocheck_c))
    return TW_E_FAIL;
  return TW_OK;
}

int TWSMSweepBendReliefsOfBend(int A) {
  int body = 0, props = 0;
  if (QZ_FACE_ask_body(A, &body)) return TW_E_FAIL;
  if (!IsBendFace(A)) return TW_OK;
  if (const int s = TWSMGetSMProps(A, &props); s < 0) return s;
  if (props & kInnerBendProps) return TW_OK;
  int kind = 0;
  double width = 0, depth = 0;
  // A bend without the attribute, or with kind 0, takes all three defaults together; a width or
  // depth that was read is not mixed with them.
  if (!TWSMBendHasBendReliefAttribute(A, &kind, &width, &depth) || kind == 0) {
    kind = kTWSMDefaultReliefKind;
    width = kTWSMDefaultReliefWidth;
    depth = kTWSMDefaultReliefDepth;
  }
  int o = 0;
  if (const int s = TWSMFindCorrespondingFaceOnOtherLayer(A, &o); s < 0 || !o) return s < 0 ? s : TW_OK;
  const double T = TWSMGetTopolDistance(A, o);
  int result = 0;

  TAG_LIST around;
  if (!query_topology(A, TWFaceClass, &around)) return TW_E_FAIL;
  bool swept = false;
  for (int i = 0; i < around.count(); ++i) {
    const int B = around[i];
    // What remains is a planar face that touches the bend on this layer alone. A face that also
    // touches o spans the thickness between the two layers and gets no relief.
    if (IsSheetFace(B) || IsBendFace(B) || Adjacent(B, o) || !TWVYIsPlanar(B)) continue;
    result = TWSMSweepReliefAtBendEnd(body, A, B, kind, width, depth, T);
    if (result < 0) return result;
    swept = true;
  }
  // The cuts can change which faces surround A, so the second pass needs a new list.
  if (swept) {
    around.purge();
    if (!query_topology(A, TWFaceClass, &around)) return TW_E_FAIL;
  }

  // The second pass follows a chain of neighbours: a face f that is no layer face, a rip-marked g
  // beside it, a rip-marked p beside g that is no bend, and h beside p that is neither bend nor
  // sheet. Without g or p this f is passed over; without h, p can still be replaced by a plane.
  for (int i = 0; i < around.count(); ++i) {
    const int f = around[i];
    if (IsLayerFace(f)) continue;
    TAG_LIST fn;
    if (!query_topology(f, TWFaceClass, &fn)) continue;
    int g = 0, p = 0;
    for (int j = 0; j < fn.count() && !g; ++j)
      if (HasRipRelief(fn[j])) g = fn[j];
    if (!g) continue;
    TAG_LIST gn;
    if (!query_topology(g, TWFaceClass, &gn)) continue;
    for (int j = 0; j < gn.count() && !p; ++j)
      if (HasRipRelief(gn[j]) && !IsBendFace(gn[j])) p = gn[j];
    if (!p) continue;
    TAG_LIST pn;
    if (!query_topology(p, TWFaceClass, &pn)) continue;
    TWVector3 np;
    int h = 0;
    for (int j = 0; j < pn.count() && !h; ++j)
      if (pn[j] != g && !IsBendFace(pn[j]) && !IsSheetFace(pn[j])) h = pn[j];
    bool opposite = false;
    if (h && TWGetFaceUnitNormal(p, &np)) {
      TAG_LIST hn;
      if (query_topology(h, TWFaceClass, &hn))
        for (int j = 0; j < hn.count() && !opposite; ++j) {
          TWVector3 nl;
          const int l = hn[j];
          // A face l that looks straight at p, such as normals (-1,0,0) and (1,0,0), gives a
          // product of -1. Then p and l are the two sides of a slot with h between them.
          opposite = l != p && !IsSheetFace(l) && !IsBendFace(l) && TWGetFaceUnitNormal(l, &nl) &&
                     std::fabs(TWDot(nl, np) + 1.0) < tw::kDotTolerance;
        }
    }
    // No face lies opposite p, so h does not close a slot. If g and h have the same normal, p is a
    // step between them and is removed together with h. Either way p gets no new plane.
    if (h && !opposite) {
      TWVector3 ng, nh;
      if (TWGetFaceUnitNormal(g, &ng) && TWGetFaceUnitNormal(h, &nh) &&
          std::fabs(1.0 - TWDot(ng, nh)) < tw::kDotTolerance) {
        TAG_LIST gone;
        gone.add(p);
        gone.add(h);
        if (TWSMDeleteFacesAndHeal(body, gone)) return TW_E_FAIL;
      }
      continue;
    }
    int m = 0;
    for (int j = 0; j < around.count() && !m; ++j)
      if (IsSheetFace(around[j]) && Adjacent(around[j], A)) m = around[j];
    if (m) {
      result = TWSMReplaceFaceByPlaneAtBendEdge(p, A, m);
      if (result < 0) return result;
    }
  }
  return result;
}

int TWSMSweepBendReliefsOfBody(int body) {
  int flag = 0;
  // The positive 1 tells a body that has nothing to sweep, a null one included, from a failure,
  // which is negative.
  if (!body || !TWSMIsSheetMetalPart(body, &flag) || !flag) return 1;
  TWKernelArray<int> faces;
  if (QZ_BODY_ask_faces(body, faces.count_out(), faces.out())) return TW_E_FAIL;
  // The sweeps change the body: the bends are listed first.
  std::vector<int> bends;
  for (int f : faces)
    if (IsBendFace(f)) bends.push_back(f);
  int result = 0;
  for (int bend : bends) {
    result = TWSMSweepBendReliefsOfBend(bend);
    if (result < 0) return result;
  }
  return result;
}

int TWSMCollectConnectedRipReliefFaces(int face, TAG_LIST *faces) {
  if (!faces) return TW_E_INVALIDARG;
  faces->purge();
  if (!HasRipRelief(face) || IsBendFace(face)) return TW_OK;
  faces->add(face);
  // The list is both result and work queue: it grows while it is walked, so faces several steps
  // away are reached. The walk relies on add ignoring a tag already listed, since two neighbouring
  // rip faces find each other again and again.
  for (int i = 0; i < faces->count(); ++i) {
    TAG_LIST around;
    if (!query_topology((*faces)[i], TWFaceClass, &around)) continue;
    for (int j = 0; j < around.count(); ++j)
      if (HasRipRelief(around[j]) && !IsBendFace(around[j])) faces->add(around[j]);
  }
  return TW_OK;
}

int TWSMTransferPropertyAttributesAcrossEdges(int F, int A2, int B2, TWSMEdgePairs pairs) {
  if (!pairs.pairs || pairs.count <= 0) return TW_OK;
  // The first pair alone decides whether the second edges lie on A2 or B2, so all pairs must refer
  // to the same face. Without pairs the function returns before this, and not even the faces' own
  // properties are copied.
  const int target = TWSMIsFaceOfEdge(pairs.pairs[0][1], A2) ? A2 : B2;
  for (int i = 0; i < pairs.count; ++i) {
    int X = 0, Y = 0;
    if (!TWSMFindOtherFaceAcrossEdge(F, pairs.pairs[i][0], &X)) return TW_E_FAIL;
    // Bend and sheet faces across an edge are passed over, so this loop carries over the
    // properties of the remaining neighbours. F itself and its counterpart on the other layer
    // follow after it, and B2 is left alone when there is no counterpart.
    if (IsBendFace(X) || IsSheetFace(X)) continue;
    if (!TWSMFindOtherFaceAcrossEdge(target, pairs.pairs[i][1], &Y) || TWSMCopyPropertyAttributes(X, Y))
      return TW_E_FAIL;
  }
  int o = 0;
  if (const int s = TWSMFindCorrespondingFaceOnOtherLayer(F, &o); s < 0) return s;
  if (TWSMCopyPropertyAttributes(F, A2)) return TW_E_FAIL;
  return o && TWSMCopyPropertyAttributes(o, B2) ? TW_E_FAIL : TW_OK;
}

// The contour-flange and bend-relief relations of the history-free bend edit.
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "bendedit/bend_constraints.h"
#include "bendedit/connector_geometry.h"
#include "flange/bend_utilities.h"
#include "flange/relief_rebuild.h"
#include "flange/relief_recognition.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/cf_attribute.h"
#include "moniker/fab_accessors.h"
#include "moniker/relief_sync_attribute.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/twin_distance.h"

namespace {

using tw::kLinearTolerance;

// Property bit 4 marks the outer layer here, while CornerSearch reads bit 2 for the inner one. A
// failed property query answers false, the same as an inner bend.
bool IsOuterBend(int face) {
  int props = 0;
  return TWSMHasSMBendAttribute(face, nullptr) && TWSMGetSMProps(face, &props) == 0 && (props & 4);
}

bool IsSheetFace(int face) { return TWSMHasSMFaceAttribute(face, nullptr) != 0; }

std::vector<int> ValidTags(const TAG_LIST &list) {
  std::vector<int> out;
  for (int i = 0; i < list.count(); ++i)
    if (list[i]) out.push_back(list[i]);
  return out;
}

int CFFlag(int face) {
  int attribute = 0, flag = 0;
  return TWSMHasCFAttribute(face, &attribute, &flag) ? flag : 0;
}

// The distance between two geometries, as the plane-distance relations read it.
bool Distance(int a, int b, double *distance) {
  const QZ_range_o_t options{3, QZ_range_opt_minimum_c, QZ_range_opt_minimum_c, QZ_range_bound_none_c,
                             QZ_range_report_entities_c, 500, 500, QZ_LOGICAL_false};
  QZ_range_r_t range{};
  if (QZ_GEOM_range(a, b, &options, &range)) return false;
  *distance = range.distance;
  return true;
}

// The plane of a face, or a plane surface itself.
bool PlaneOf(int entity, QZ_PLANE_sf_t *sf) {
  QZ_class_t k = 0;
  if (QZ_ENTITY_ask_class(entity, &k)) return false;
  if (k == QZ_CLASS_face) return TWGetFacePlane(entity, sf);
  return QZ_PLANE_ask(entity, sf) == QZ_ERROR_no_errors;
}

// The corner search: the flange of the bend's rows and columns, its one tab, and each pair of the
// flange's bends meeting at a corner of the tab. outerLayers: a bend of the inner layer stands
// for its outer twin (anchored on the twin's cylinder).
int CornerSearch(int bendFace, bool outerLayers, const TWSMConstraintArrays &out) {
  // The flange: every face of the bend's rows and their columns; each bend of it must be anchored.
  TAG_LIST rows;
  if (TWSMContourFlangeGetRowFaces(bendFace, &rows) < 0) return TW_E_FAIL;
  std::set<int> flange;
  for (int r : ValidTags(rows)) {
    TAG_LIST column;
    if (TWSMContourFlangeGetColumnFaces(r, &column) < 0) return TW_E_FAIL;
    std::vector<int> faces = ValidTags(column);
    faces.push_back(r);
    for (int f : faces) {
      if (TWSMHasSMBendAttribute(f, nullptr)) {
        int props = 0, anchor = f, cylinder = 0;
        if (outerLayers && TWSMGetSMProps(f, &props) == 0 && (props & 2) &&
            TWSMFindCorrespondingFaceOnOtherLayer(f, &anchor) < 0)
          return TW_OK;
        const int s = TWSMFindConnectorCylinder(anchor, &cylinder);
        if (s < 0 || !cylinder) return s;
      }
      flange.insert(f);
    }
  }
  int body = 0;
  if (QZ_FACE_ask_body(bendFace, &body) || !body) return TW_E_FAIL;
  std::vector<int> tabs, bends;
  for (int x : TWAskKernelList(QZ_BODY_ask_faces, body)) {
    if (!IsSheetFace(x) || flange.count(x)) continue;
    for (int y : TWTopologyOf(x, TWFaceClass)) {
      if (!flange.count(y) || !TWSMHasSMBendAttribute(y, nullptr)) continue;
      if (std::find(tabs.begin(), tabs.end(), x) == tabs.end()) tabs.push_back(x);
      int bend = y;
      if (outerLayers && !IsOuterBend(y) && TWSMFindCorrespondingFaceOnOtherLayer(y, &bend) < 0) continue;
      if (std::find(bends.begin(), bends.end(), bend) == bends.end()) bends.push_back(bend);
    }
  }
  if (bends.size() < 2 || tabs.size() != 1) return TW_OK;
  int tab = tabs[0];
  // The bends may have been replaced by their twins, so the tab is moved to the same layer;
  // otherwise it would share no edge with them.
  if (!TWSMIsFaceOfEntity(tab, bends[0]) && TWSMFindCorrespondingFaceOnOtherLayer(tab, &tab) < 0) return TW_OK;
  // Only the outer loop skips finished bends. Around a rectangular tab with bends 1 to 4, bend 1
  // pairs with 2 and 4, 2 is passed over, and 3 still pairs with 2 and 4, so each of the four
  // corners is built once.
  std::set<int> done;
  int result = TW_OK;
  for (int b1 : bends) {
    if (done.count(b1)) continue;
    for (int b2 : bends) {
      if (b2 == b1) continue;
      int e1 = 0, e2 = 0, vertex = 0;
      if (TWSMFindCommonEdgeOfFaces(tab, b1, &e1) || TWSMFindCommonEdgeOfFaces(tab, b2, &e2) ||
          !TWFindVertexSharedByEdges(e1, e2, &vertex))
        continue;
      result = TWSMConstructConstraintsForCFlangeOnTab(tab, b1, b2, out);
      done.insert(b1);
      done.insert(b2);
    }
  }
  return result;
}


}  // namespace

// A neighbouring wall with a nonzero contour-flange flag gets at most one distance, from its plane
// at this bend to its plane at the next bend or, on a last wall, to its free end. The present
// distances become the constraint values, so the wall lengths are held.
int TWSMConstructContourFlangeConstraints(int bendFace, const TWSMConstraintArrays &out) {
  std::vector<int> F;
  for (int n : TWTopologyOf(bendFace, TWFaceClass))
    if (IsSheetFace(n) && F.size() < 2) F.push_back(n);
  for (int face : F) {
    if (!CFFlag(face)) continue;
    int plane = 0;
    if (TWSMFindConnectorPlaneAtBend(bendFace, face, &plane) < 0 || !plane) continue;
    int otherBend = 0;
    for (int n : TWTopologyOf(face, TWFaceClass))
      if (!otherBend && n != bendFace && TWSMHasSMBendAttribute(n, nullptr)) otherBend = n;
    if (otherBend) {
      int atBend = otherBend, atFace = face;
      // Face and bend change layer together, since the plane is looked up for a bend and a face
      // that border each other.
      if (!IsOuterBend(otherBend)) {
        if (const int s = TWSMFindCorrespondingFaceOnOtherLayer(face, &atFace); s < 0) return s;
        if (const int s = TWSMFindCorrespondingFaceOnOtherLayer(otherBend, &atBend); s < 0) return s;
      }
      int otherPlane = 0;
      if (TWSMFindConnectorPlaneAtBend(atBend, atFace, &otherPlane) < 0 || !otherPlane) continue;
      double d = 0.0;
      if (!Distance(plane, otherPlane, &d)) return TW_E_FAIL;
      TWSMSetConstraintValue(out, TWSMAddConstraintRelation(out, 0, {plane, otherPlane}), d);
    } else {
      QZ_PLANE_sf_t p{};
      if (!PlaneOf(plane, &p)) return TW_E_FAIL;
      // The free end is the first planar neighbour, not a layer face, whose normal is parallel to
      // the plane's. A dot product of -1 passes because only its size counts; a side face at right
      // angles gives 0 and is passed over.
      for (int g : TWTopologyOf(face, TWFaceClass)) {
        QZ_PLANE_sf_t gp{};
        if (TWSMHasSMLayerFaceAttribute(g, nullptr) || !TWVYIsPlanar(g) || !PlaneOf(g, &gp) ||
            std::fabs(1 - std::fabs(TWDot(TWVectorFrom(gp.basis_set.axis), TWVectorFrom(p.basis_set.axis)))) >=
                kLinearTolerance)
          continue;
        QZ_tag_t surface = 0;
        double d = 0.0;
        if (QZ_FACE_ask_surf(g, &surface) || !Distance(plane, surface, &d)) return TW_E_FAIL;
        TWSMSetConstraintValue(out, TWSMAddConstraintRelation(out, 0, {plane, g}), d);
        break;
      }
    }
  }
  return CornerSearch(bendFace, true, out);
}

int TWSMConstructContourFlangeCornerConstraints(int bendFace, const TWSMConstraintArrays &out) {
  return CornerSearch(bendFace, false, out);
}

int TWSMConstructConstraintsForCFlangeOnTab(int tab, int bend1, int bend2, const TWSMConstraintArrays &out) {
  int body = 0;
  double thickness = 0.0;
  TWVector3 n;
  if (QZ_FACE_ask_body(tab, &body) || !body || TWSMGetDistanceToOtherLayerFace(tab, &thickness) != 1 ||
      !TWGetFaceUnitNormal(tab, &n))
    return TW_E_FAIL;
  int E[2] = {0, 0}, vertex = 0;
  if (TWSMFindCommonEdgeOfFaces(tab, bend1, &E[0]) || TWSMFindCommonEdgeOfFaces(tab, bend2, &E[1]) ||
      !TWFindVertexSharedByEdges(E[0], E[1], &vertex))
    return TW_E_FAIL;
  double pv[3];
  if (TWGetVertexPoint(vertex, pv)) return TW_E_FAIL;
  const TWPoint3 Pv = TWPointFrom(pv);
  const int bends[2] = {bend1, bend2};
  int S[2] = {0, 0};
  TWVector3 dir[2];
  int result = TW_OK;
  for (int i : {0, 1}) {
    TWPoint3 a, b;
    double m[3];
    if (!TWSMGetEdgeVertexPoints(E[i], &a, &b) || TWSMGetEdgeMidPoint(E[i], m)) return TW_E_FAIL;
    // The end nearer the corner vertex is the start, so both directions lead away from the corner
    // and their sum is the bisector used for the mitre.
    dir[i] = TWUnitVector(TWDistance(a, Pv) < TWDistance(b, Pv) ? b - a : a - b);
    // The lookup point is the edge's middle sunk by half the thickness, which puts it midway
    // between the two layers. The plane asked for is square to the tab and contains the edge.
    const TWPoint3 M = TWPointFrom(m) - (thickness / 2) * n;
    result = TWSMFindConnectorPlaneOfFace(bends[i], M, TWCross(dir[i], n), &S[i]);
    if (result < 0 || !S[i]) return result;
  }
  // The mitre plane and corner line are created in the current partition, so the body's own has to
  // be current before they are attached to it.
  CTWCurrentPartition partition;
  if (const int err = partition.SwitchTo(body)) {
    TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, __func__);
    return result;
  }
  TWSMID id{};
  if (TWSMGetSMID(bend1, &id) < 0) return TW_E_FAIL;
  // The mitre contains the bisector b and the tab normal n. For edge directions (1,0,0) and
  // (0,1,0) with n = (0,0,1), b is (0.707,0.707,0) and the plane's axis b x n is (0.707,-0.707,0).
  const TWVector3 b = TWUnitVector(dir[0] + dir[1]);
  const QZ_PLANE_sf_t mitreData{{TWToKernel(Pv), TWToKernel(TWUnitVector(TWCross(b, n))), TWToKernel(b)}};
  const QZ_LINE_sf_t lineData{{TWToKernel(Pv), TWToKernel(n)}};
  QZ_tag_t mitre = 0, line = 0;
  if (QZ_PLANE_create(&mitreData, &mitre) || TWSMAttachConnectorGeometry(body, mitre, id)) return TW_E_FAIL;
  if (QZ_LINE_create(&lineData, &line) || TWSMAttachConnectorGeometry(body, line, id)) return TW_E_FAIL;
  for (int s : S) (void)TWSMAddConstraintRelation(out, 11, {line, s});
  (void)TWSMAddConstraintRelation(out, 11, {line, mitre});
  int angle[2] = {0, 0};
  for (int i : {0, 1}) {
    QZ_PLANE_sf_t sp{};
    if (!PlaneOf(S[i], &sp)) return TW_E_FAIL;
    // The order of the two planes fixes the sense in which the angle is read about n. With n =
    // (0,0,1) and mitre axis (0.707,-0.707,0), a plane axis (0,-1,0) gives w along +n and puts
    // S[i] first; an axis (1,0,0) gives -n and puts the mitre first.
    const TWVector3 w = TWUnitVector(TWCross(TWVectorFrom(sp.basis_set.axis), TWVectorFrom(mitreData.basis_set.axis)));
    angle[i] = TWDot(w, n) > 0 ? TWSMAddConstraintRelation(out, 3, {S[i], mitre, line})
                               : TWSMAddConstraintRelation(out, 3, {mitre, S[i], line});
  }
  // The two angles about the corner line make a half turn; an equation with a missing angle
  // would tie the other angle alone to a half turn.
  if (angle[0] && angle[1]) TWSMAddConstraintEquation(out, {{angle[0], 1.0}, {angle[1], 1.0}, {0, -tw::kPi}});
  TAG_LIST rows1, rows2;
  if (TWSMContourFlangeGetRowFaces(bend1, &rows1) < 0 || TWSMContourFlangeGetRowFaces(bend2, &rows2) < 0)
    return TW_E_FAIL;
  const std::vector<int> row2 = ValidTags(rows2);
  for (int x : ValidTags(rows1)) {
    if (!IsSheetFace(x)) continue;
    TAG_LIST column;
    if (TWSMContourFlangeGetColumnFaces(x, &column) < 0) return TW_E_FAIL;
    // A partner y lies in x's column and also in the rows of bend2, so the pair links the two
    // sides of the corner.
    for (int y : ValidTags(column)) {
      int attribute = 0, flag = 0;
      if (!IsSheetFace(y) || std::find(row2.begin(), row2.end(), y) == row2.end() ||
          !TWSMHasCFAttribute(y, &attribute, &flag))
        continue;
      // Flag zero relates x and y through the mitre as well; with another flag the pair keeps only
      // its measured distances to the mitre, and those are set only when both edges were found.
      if (flag == 0) (void)TWSMAddConstraintRelation(out, 14, {x, y, mitre});
      int ex = 0, ey = 0;
      double dx = 0.0, dy = 0.0;
      if (TWSMFindEdgeNearConnectorPlane(mitre, x, &ex, &dx) && TWSMFindEdgeNearConnectorPlane(mitre, y, &ey, &dy) &&
          ex && ey) {
        TWSMSetConstraintValue(out, TWSMAddConstraintRelation(out, 0, {ex, mitre}), dx);
        TWSMSetConstraintValue(out, TWSMAddConstraintRelation(out, 0, {ey, mitre}), dy);
      }
    }
  }
  return result;
}

// Works on each end of the bend that the relief query reports, two at most. The relief face R is
// tied to its neighbouring faces and to the bend line it touches, then a corner point computed
// from the developed bend ties the other side. A missing connector plane leaves out just the
// relations that depend on it.
int TWSMConstructBendReliefConstraints(int bendFace, const TWSMConstraintArrays &out) {
  int body = 0;
  if (QZ_FACE_ask_body(bendFace, &body) || !body) return TW_E_FAIL;
  CTWCurrentPartition partition;
  if (partition.SwitchTo(body)) return TW_E_FAIL;
  TWSMID id{};
  if (const int s = TWSMGetSMID(bendFace, &id); s < 0) return s;
  int count = 0, kind[2] = {0, 0}, first[2] = {0, 0}, second[2] = {0, 0}, relief[2] = {0, 0};
  double length1[2] = {0, 0}, length2[2] = {0, 0};
  if (const int s = TWSMGetBendReliefInfoPerEnd(bendFace, &count, kind, length1, length2, first, second, relief);
      s < 0)
    return s;
  bool ok = false;
  const std::vector<int> around = TWTopologyOf(bendFace, TWFaceClass, &ok);
  if (!ok) return TW_E_FAIL;
  int cylinder = 0;
  if (TWSMFindConnectorCylinder(bendFace, &cylinder) < 0) cylinder = 0;
  int result = TW_OK;
  for (int i = 0; i < count && i < 2; ++i) {
    const int R = relief[i], F2 = second[i];
    int F1 = first[i];
    bool doubleEnd = false;
    // F2 counts as double-ended when a relief other than R borders it too. That decides its
    // relation to R: 13 for a round curved relief, 10 for another one, and 18 whenever the end is
    // single.
    for (int n : TWTopologyOf(F2, TWFaceClass)) doubleEnd = doubleEnd || (n != R && TWSMIsSTSMBendReliefEntity(n, 0));
    const bool curved52 = !TWVYIsPlanar(R) && kind[i] == TWSMReliefRound;
    (void)TWSMAddConstraintRelation(out, doubleEnd ? (curved52 ? 13 : 10) : 18, {F2, R});
    // Here F1 does not exist yet and is produced by cutting a tiny relief, so building constraints
    // changes the model. length1 is later the distance asked between D1 and R, hence the near-zero
    // value.
    if (doubleEnd && !F1 && TWVYIsPlanar(R)) {
      if (const int s = TWSMCutTinyReliefAndOffsetFace(bendFace, R, &F1); s < 0) return s;
      length1[i] = 1e-6;
    }
    if (F1) {
      (void)TWSMAddConstraintRelation(out, 18, {F1, R});
      if (doubleEnd) TWSMSetConstraintValue(out, TWSMAddConstraintRelation(out, 0, {F1, F2}), length2[i]);
    }
    int A = 0, O = 0, Sd = 0;
    for (int n : around) {
      const bool sheet = IsSheetFace(n);
      if (sheet && !A && TWSMIsFaceOfEntity(n, R)) A = n;
    }
    // A second pass is needed because O is a sheet neighbour other than A, and A is settled only
    // after the whole list has been seen.
    for (int n : around) {
      if (IsSheetFace(n)) {
        if (n != A) O = n;
      } else if (!TWSMHasSMLayerFaceAttribute(n, nullptr) &&
                 (TWSMIsFaceOfEntity(n, R) || (F1 && TWSMIsFaceOfEntity(n, F1)))) {
        Sd = n;
      }
    }
    int E = 0;
    if (A) {
      if (const int s = TWSMFindCommonEdgeOfFaces(A, bendFace, &E); s < 0) return s;
      TWPoint3 e0, e1;
      TWVector3 nA;
      if (!TWSMGetEdgeVertexPoints(E, &e0, &e1) || !TWGetFaceUnitNormal(A, &nA)) return TW_E_FAIL;
      int D1 = 0;
      if (TWSMFindConnectorPlaneOfFace(bendFace, e0, TWCross(TWUnitVector(e1 - e0), nA), &D1) >= 0 && D1) {
        const int r = TWSMAddConstraintRelation(out, 0, {D1, R});
        if (curved52) TWSMSetConstraintSubtype2(out, r, 1, true);
        TWSMSetConstraintValue(out, r, length1[i]);
      }
    }
    if (F1 && cylinder) TWSMSetConstraintSubtype2(out, TWSMAddConstraintRelation(out, 9, {F1, cylinder}), 1, false);
    int W = 0;
    if (O) {
      if (const int s = TWSMFindCommonEdgeOfFaces(O, bendFace, &E); s < 0) return s;
      if (Sd)
        for (int n : TWTopologyOf(O, TWFaceClass))
          if (!W && !TWSMHasSMLayerFaceAttribute(n, nullptr) && TWSMIsFaceOfEntity(n, Sd) && TWVYIsPlanar(n)) W = n;
    }
    // W is found only when O exists, and by then E has been replaced, so from here on E is the
    // edge between O and the bend, not the one on A.
    if (!W || !E) continue;
    TWPoint3 e0, e1;
    if (!TWSMGetEdgeVertexPoints(E, &e0, &e1)) return TW_E_FAIL;
    const TWVector3 d = TWUnitVector(e1 - e0);
    double factor = 1.0;
    if (F1) {
      TWVector3 nW;
      if (!TWGetFaceUnitNormal(W, &nW)) return TW_E_FAIL;
      // The factor drops to 0 only for a wall oblique to the bend line with an end of E on both W
      // and F1. If nW and d have a dot product of 0.966, the difference 0.034 opens the test; at
      // -1 it is 0 and the factor stays 1.
      if (std::fabs(1 - std::fabs(TWDot(nW, d))) > tw::kPointTolerance)
        for (const TWPoint3 &p : {e0, e1})
          if (TWSMIsPointOnFaceSurface(p.x, p.y, p.z, W) && TWSMIsPointOnFaceSurface(p.x, p.y, p.z, F1)) {
            factor = 0.0;
            break;
          }
    }
    double k[3];
    if (const int s = TWSMGetBendDevelopedCornerPoint(bendFace, W, factor, k); s < 0) return s;
    double foot[3];
    const double dist = TWProjectPointOntoLine(TWPointFrom(k), e0, d, foot);
    TWVector3 nO;
    if (!TWGetFaceUnitNormal(O, &nO)) return TW_E_FAIL;
    int D2 = 0;
    if (TWSMFindConnectorPlaneOfFace(bendFace, e0, TWCross(d, nO), &D2) < 0 || !D2) continue;
    int corner = 0;
    // An existing connector point at this place is used again; a new one is made only when the
    // lookup succeeds and finds none.
    if (TWSMFindConnectorPoint(bendFace, TWPointFrom(k), &corner)) return TW_E_FAIL;
    if (!corner) {
      const QZ_POINT_sf_t sf{{{k[0], k[1], k[2]}}};
      QZ_tag_t point = 0;
      if (QZ_POINT_create(&sf, &point) || TWSMAttachConnectorGeometry(body, point, id)) return TW_E_FAIL;
      corner = point;
    }
    // The corner is pinned by its distance to D2, by W, and by F1; without F1 the length2 distance
    // to F2 takes that last place.
    TWSMSetConstraintValue(out, TWSMAddConstraintRelation(out, 0, {D2, corner}), dist);
    (void)TWSMAddConstraintRelation(out, 11, {W, corner});
    if (F1)
      (void)TWSMAddConstraintRelation(out, 11, {F1, corner});
    else
      TWSMSetConstraintValue(out, TWSMAddConstraintRelation(out, 0, {F2, corner}), length2[i]);
  }
  return result;
}

#include "flange/bend_from_tab.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "flange/flange_builder.h"
#include "unfold/deformed_bends.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_comparisons.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/sm_queries.h"
#include "taglist/tag_list.h"
#include "unfold/geometry_distance.h"

namespace {

using tw::kLinearTolerance;

// The smallest inner radius a bend keeps as a cylinder: one nearer the thickness folded sharp,
// and the part could not be laid flat.
constexpr double kSmallestInnerRadius = tw::kMinLengthFactor * tw::kLinearTolerance;

// The smallest turn a strip is folded through: below about 1.35e-3 the update split the bend's
// faces (19 faces for 14, the volume off by the strip's share) and the part could not be laid
// flat; the margin keeps clear of that edge.
constexpr double kSmallestTurn = 2e-3;

bool Ok(int accessorStatus) { return accessorStatus == 0; }

// The line of a linear edge; 0 for another edge or a failed query.
int LineOf(int edge) {
  QZ_tag_t curve = 0;
  QZ_class_t k = 0;
  if (!edge || QZ_EDGE_ask_curve(edge, &curve) || !curve || QZ_ENTITY_ask_class(curve, &k) || k != QZ_CLASS_line)
    return 0;
  return curve;
}

bool CurveDirection(int curve, TWVector3 *d) {
  QZ_LINE_sf_t sf{};
  if (QZ_LINE_ask(curve, &sf)) return false;
  *d = TWVectorFrom(sf.basis_set.axis);
  return true;
}

int CommonLinearEdge(int a, int b) {
  int edge = 0;
  return TWSMFindCommonEdgeOfFaces(a, b, &edge) == 0 && LineOf(edge) ? edge : 0;
}

struct Pair {
  int attribute[2] = {0, 0};  // on the layer of the tab face, on its twin's
  TWSMID id[2] = {};
};

// Places the attribute kind on both faces and names them each other's; the layers as given.
template <class Place>
bool PlacePair(Place place, int a, int b, int layerA, int layerB, Pair *p) {
  if (!place(a, &p->attribute[0]).Success() || !place(b, &p->attribute[1]).Success()) return false;
  return Ok(TWSMFABAttrGetId(&p->attribute[0], &p->id[0])) && Ok(TWSMFABAttrGetId(&p->attribute[1], &p->id[1])) &&
         Ok(TWSMFABAttrSetOtherId(&p->attribute[0], &p->id[1], 1)) &&
         Ok(TWSMFABAttrSetOtherId(&p->attribute[1], &p->id[0], 1)) &&
         Ok(TWSMFABAttrSetLayer(&p->attribute[0], layerA, 1)) && Ok(TWSMFABAttrSetLayer(&p->attribute[1], layerB, 1));
}

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

// Whether another face of the body carries the face's sheet-metal id: a face split by an imprint
// gives every piece a copy of its attribute, id and all.
bool SharesIdWithAnotherFace(int body, int face) {
  TWSMID id{};
  if (!TWSMHasSMFaceAttribute(face, nullptr) || TWSMGetSMID(face, &id) != 0) return false;
  for (int other : TWAskKernelList(QZ_BODY_ask_faces, body)) {
    TWSMID otherId{};
    if (other != face && TWSMHasSMFaceAttribute(other, nullptr) && TWSMGetSMID(other, &otherId) == 0 &&
        SameId(id, otherId))
      return true;
  }
  return false;
}

// A strip or web piece that still carries the copy of the face it was split from gives it up: it
// becomes a bend or a web of its own, and the copy would leave two faces one id.
bool DropSplitCopy(int body, int face) {
  return !SharesIdWithAnotherFace(body, face) || TWSMDeleteSMFABAttribute(face) != 0;
}

// The twin of the tab face: the face of the other layer with its id, or, while the id is shared
// by the pieces of a split, the face across the thickness.
int TwinOfTabFace(int body, int face, int *twin) {
  if (!SharesIdWithAnotherFace(body, face)) return TWSMFindCorrespondingFaceOnOtherLayer(face, twin);
  double found = 0.0;
  return TWSMPickOtherLayerFaceNew(body, face, twin, &found) && *twin ? 0 : TW_E_FAIL;
}

// Turns the deformed attributes of the new bend and its webs into bend and face attributes; the
// faces of the bend are listed. The deformed-bend update folds through the turn it reads; a bend
// records the included angle, as every other bend of the part does, so the settled record holds
// pi - turn.
void SettleAttributeKinds(int body, const Pair &bend, const Pair *web, double turn, std::vector<int> *bendFaces) {
  for (int face : TWAskKernelList(QZ_BODY_ask_faces, body)) {
    int attribute = 0;
    TWSMID id{};
    if (TWSMHasSMDeformBendAttribute(face, &attribute) && Ok(TWSMFABAttrGetId(&attribute, &id)) &&
        (SameId(id, bend.id[0]) || SameId(id, bend.id[1]))) {
      (void)TWSMFABAttrSetAttribType(&attribute, TWSMFABBend, 1);  // a face left deformed keeps its bend data
      (void)TWSMFABAttrSetBendAngle(&attribute, tw::kPi - turn, 1);
      bendFaces->push_back(face);
    }
    if (web && TWSMHasSMDeformWebAttribute(face, &attribute) && Ok(TWSMFABAttrGetId(&attribute, &id)) &&
        (SameId(id, web->id[0]) || SameId(id, web->id[1])))
      (void)TWSMFABAttrSetAttribType(&attribute, TWSMFABFace, 1);  // likewise for a web
  }
}

// The bend's end faces lie in the plane of the tab's and the web's side faces: the union of an
// unbend would merge them into one face, which the rebend cannot part again. The edges between
// them carry the kernel's no-merge marker, as the edges at a flange's bend ends do.
int KeepBendEndsApart(const std::vector<int> &bendFaces) {
  QZ_tag_t marker = 0;
  if (QZ_ATTDEF_find(tw::kNoMergeAttributeName, &marker) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (!marker) return TW_OK;
  for (int bend : bendFaces)
    for (int bendEdge : TWAskKernelList(QZ_FACE_ask_edges, bend)) {
      int end = 0;
      if (TWSMFindOtherFaceAcrossEdge(bend, bendEdge, &end) != 1 || !end || TWSMHasSMLayerFaceAttribute(end, nullptr))
        continue;
      for (int edge : TWAskKernelList(QZ_FACE_ask_edges, end)) {
        int side = 0;
        QZ_tag_t held = 0, made = 0;
        if (TWSMFindOtherFaceAcrossEdge(end, edge, &side) != 1 || !side || TWSMHasSMLayerFaceAttribute(side, nullptr) ||
            (QZ_ENTITY_ask_first_attrib(edge, marker, &held) == QZ_ERROR_no_errors && held))
          continue;
        if (QZ_ATTRIB_create_empty(edge, marker, &made) != QZ_ERROR_no_errors) return TW_E_FAIL;
      }
    }
  return TW_OK;
}

}  // namespace

int TWSMCreateBendFromTab(int body, int F, int faceCount, const int *faces, double R, double A, double NF, double T,
                          int naming1, int naming2, int) {
  // The thinnest sheet a bend can be made of, and the narrowest strip that sets the neutral factor.
  // The smallest bend angle: the neutral factor is the strip's width over it.
  if (faceCount <= 0 || !faces || !(T >= tw::kPointTolerance) || !(R - T >= kSmallestInnerRadius) ||
      !(A >= kSmallestTurn) || !std::isfinite(NF))
    return TW_E_FAIL;
  // The web is found across the part's thickness: with another one it was not, and the update
  // dropped it from the part.
  if (!TWSMTakePartThickness(body, &T)) return TW_E_FAIL;

  // The tab face and its twin, with their layers.
  int O = 0, tabLayer = 1, twinLayer = 2;
  TWSMID tabId{}, twinId{};
  if (!TWSMHasSMFaceAttribute(F, nullptr)) {
    double found = 0.0;
    Pair tab;
    if (!TWSMPickOtherLayerFaceNew(body, F, &O, &found) || !O ||
        !PlacePair(TWSMPlaceSMFaceAttribute, F, O, tabLayer, twinLayer, &tab))
      return TW_E_FAIL;
    tabId = tab.id[0];
    twinId = tab.id[1];
  } else {
    const int status = TwinOfTabFace(body, F, &O);
    if (status < 0) return status;
    // A twin without a face attribute has no id or layer to name.
    if (!O || !TWSMHasSMFaceAttribute(O, nullptr)) return TW_E_FAIL;
    if (TWSMGetSMID(F, &tabId) != 0 || TWSMGetSMID(O, &twinId) != 0 || TWSMGetSMLayer(F, &tabLayer) < 0 ||
        TWSMGetSMLayer(O, &twinLayer) < 0)
      return TW_E_FAIL;
  }

  const int E0 = CommonLinearEdge(F, faces[0]);
  TWVector3 D0;
  if (!E0 || !CurveDirection(LineOf(E0), &D0)) return TW_E_FAIL;

  // The strip's width: the farthest edge parallel to the tab edge.
  double maxd = 0.0;
  int farEdge = 0, farFace = 0;
  for (int i = 0; i < faceCount; ++i) {
    const int B = faces[i], E = CommonLinearEdge(F, B);
    if (!E) return TW_E_FAIL;
    for (int e : TWAskKernelList(QZ_FACE_ask_edges, B)) {
      if (e == E || TWSMAreLinearEdgesCollinear(E, e) || !TWSMAreLinearEdgesParallel(E, e)) continue;
      double ends[6], d = 0.0;
      if (TWSMGetEdgeEndPoints(e, ends) != 1 || TWSMGetPointToGeometryDistance(ends, LineOf(E), &d) != 0)
        return TW_E_FAIL;
      if (d > maxd) maxd = d, farEdge = e, farFace = B;
    }
  }

  Pair web;
  bool webs = false;
  if (farEdge && maxd > tw::kPointTolerance) {
    NF = ((maxd / A) - R) / T + 1;
    int W = 0, WO = 0;
    double found = 0.0;
    if (!TWSMFindOtherFaceAcrossEdge(farFace, farEdge, &W) || !W) return TW_E_FAIL;
    if (TWSMPickOtherLayerFaceNew(body, W, &WO, &found) && WO && std::fabs(found - T) < kLinearTolerance) {
      if (!DropSplitCopy(body, W) || !DropSplitCopy(body, WO) || !PlacePair(TWSMPlaceSMDeformWebAttribute, W, WO, tabLayer, twinLayer, &web)) return TW_E_FAIL;
      webs = true;
      TWVector3 D2;
      const int far = LineOf(farEdge);
      if (!CurveDirection(far, &D2)) return TW_E_FAIL;
      if (TWDot(D0, D2) < 0) {
        CTWScratchEntity reversed;
        if (QZ_CURVE_make_curve_reversed(far, reversed.Out())) return TW_E_FAIL;
        const QZ_tag_t e = farEdge;
        if (QZ_TOPOL_detach_geom(1, &e) || QZ_EDGE_attach_curves(1, &e, reversed.InPlace())) return TW_E_FAIL;
        reversed.Release();  // the edge holds it
      }
    }
  }

  Pair shared;
  TAG_LIST bends;
  for (int i = 0; i < faceCount; ++i) {
    const int H = faces[i];
    int I = 0;
    double found = 0.0;
    Pair p;
    if (!TWSMPickOtherLayerFaceNew(body, H, &I, &found) || !I || !DropSplitCopy(body, H) || !DropSplitCopy(body, I) ||
        !TWSMPlaceSMDeformBendAttribute(H, &p.attribute[0]).Success() ||
        !TWSMPlaceSMDeformBendAttribute(I, &p.attribute[1]).Success())
      return TW_E_FAIL;
    int props[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
      if (!Ok(TWSMFABAttrSetNF(&p.attribute[k], NF, 1)) || !Ok(TWSMFABAttrSetBendAngle(&p.attribute[k], A, 1)) ||
          !Ok(TWSMFABAttrGetProps(&p.attribute[k], &props[k])))
        return TW_E_FAIL;
    if (!Ok(TWSMFABAttrSetRadius(&p.attribute[0], R, 1)) || !Ok(TWSMFABAttrSetRadius(&p.attribute[1], R - T, 1)) ||
        !Ok(TWSMFABAttrSetProps(&p.attribute[0], props[0] | 0x84, 1)) ||
        !Ok(TWSMFABAttrSetProps(&p.attribute[1], props[1] | 0x82, 1)))
      return TW_E_FAIL;
    if (i == 0) {
      shared = p;
      if (!Ok(TWSMFABAttrGetId(&p.attribute[0], &shared.id[0])) || !Ok(TWSMFABAttrGetId(&p.attribute[1], &shared.id[1])))
        return TW_E_FAIL;
    } else if (!Ok(TWSMFABAttrSetId(&p.attribute[0], &shared.id[0], 1)) ||
               !Ok(TWSMFABAttrSetId(&p.attribute[1], &shared.id[1], 1))) {
      return TW_E_FAIL;
    }
    const TWSMID face1[2] = {tabId, twinId};
    const int layers[2] = {tabLayer, twinLayer};
    for (int k = 0; k < 2; ++k)
      if (!Ok(TWSMFABAttrSetOtherId(&p.attribute[k], &shared.id[1 - k], 1)) ||
          !Ok(TWSMFABAttrSetGroupId(&p.attribute[k], &shared.id[k], 1)) ||
          !Ok(TWSMFABAttrSetFace1Id(&p.attribute[k], &face1[k], 1)) ||
          !Ok(TWSMFABAttrSetLayer(&p.attribute[k], layers[k], 1)))
        return TW_E_FAIL;
    if (webs)
      for (int k = 0; k < 2; ++k)
        if (!Ok(TWSMFABAttrSetFace2Id(&p.attribute[k], &web.id[k], 1)) ||
            !Ok(TWSMFABAttrSetFace1Id(&web.attribute[k], &shared.id[k], 1)) ||
            !Ok(TWSMFABAttrSetRadius(&web.attribute[k], R, 1)))
          return TW_E_FAIL;
    bends.add(H);
  }

  int folded = body;
  const int result = TWSMUpdateDeformedBends(&folded, 0, T, &bends, naming1, naming2, 0, 0);
  std::vector<int> bendFaces;
  SettleAttributeKinds(folded, shared, webs ? &web : nullptr, A, &bendFaces);
  if (result < 0) return result;
  return KeepBendEndsApart(bendFaces) == TW_OK ? result : TW_E_FAIL;
}

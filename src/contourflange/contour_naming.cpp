#include "contourflange/contour_naming.h"

#include <qz/qz.h>

#include <cmath>
#include <utility>

#include "base/common.h"
#include "base/kernel_array.h"
#include "contourflange/profile_checks.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/flange_edge_points.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"

namespace {

// The neutral factor a bend gets when it is named; the feature sets its own
// afterwards.
constexpr double kNamingNeutralFactor = 0.33;

int SurfaceClass(int face) {
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  if (QZ_FACE_ask_surf(face, &surf) != QZ_ERROR_no_errors || !surf ||
      QZ_ENTITY_ask_class(surf, &klass) != QZ_ERROR_no_errors)
    return 0;
  return klass;
}

// The name an edge carries as its segment id; -1 when it has none.
int SegmentId(int edge) {
  KrMMonikerName name{};
  return KrMGetMoniker(edge, &name) == 0 ? name.value : -1;
}

// The first edge the bend face shares with a cap, preferring the edge rounded
// from a profile corner, and that cap.
bool CapEdgeOfBend(int bend, const TAG_LIST &caps, int *edge, int *cap) {
  *edge = *cap = 0;
  for (int i = 0; i < caps.count(); ++i) {
    TAG_LIST common;
    if (!TWSMGetCommonEdgesOfFaces(caps[i], bend, &common)) return false;
    for (int j = 0; j < common.count(); ++j) {
      if (!*edge || (KrMSMHasAttributeValue(common[j], TWSMProfileBlendArc) &&
                     !KrMSMHasAttributeValue(*edge, TWSMProfileBlendArc))) {
        *edge = common[j];
        *cap = caps[i];
      }
    }
  }
  return *edge != 0;
}

// The first two faces across the bend face's edges that lie on a sheet layer.
bool WallsBeside(int bend, int *a, int *b) {
  *a = *b = 0;
  TAG_LIST neighbours;
  if (!TWSMGetAdjacentFaces(bend, &neighbours)) return false;
  for (int i = 0; i < neighbours.count(); ++i) {
    const int face = neighbours[i];
    if (!face || face == bend || face == *a || !TWSMHasSMFaceAttribute(face, nullptr)) continue;
    (*a ? *b : *a) = face;
    if (*b) return true;
  }
  return false;
}


// The first edge the face shares with one of the faces; 0 when none.
int FirstCommonEdge(int face, const TAG_LIST &faces) {
  for (int i = 0; i < faces.count(); ++i) {
    TAG_LIST common;
    if (TWSMGetCommonEdgesOfFaces(faces[i], face, &common) && common.count()) return common[0];
  }
  return 0;
}

// The bind data of a bend rounded from a profile corner: the base-face edge rounded from the
// corner lies on whichever face the profile became, and the edges beside it in the base face's
// loop name the bend (kind 1, 201 on the inner face, 202 on the outer). *rounded false when neither
// face has such an edge. 0 or 0x80004005.
int RegisterRoundedCornerOfBend(const TWSMContourFlangeNaming &naming, const TAG_LIST &baseFaces, int b1, int b2,
                                int inner, int outer, bool *rounded) {
  *rounded = false;
  int edge = 0, cap = 0, before = 0, after = 0;
  for (int face : {b1, b2}) {
    if (!CapEdgeOfBend(face, baseFaces, &edge, &cap)) return TW_E_FAIL;
    if (!KrMSMHasAttributeValue(edge, TWSMProfileBlendArc)) continue;
    if (TWGetAdjacentEdgesInFaceLoop(edge, cap, &before, &after) != 0 || !before || !after) return TW_E_FAIL;
    *rounded = true;
    return TWSMRegisterRoundedCornerBindData(naming, inner, outer, SegmentId(before), SegmentId(after)) == TW_OK
               ? TW_OK
               : TW_E_FAIL;
  }
  return TW_OK;
}

}  // namespace

int TWSMRegisterContourBindData(int namingOwner, int entity, int namingTag, int body, int kind, int role, int firstId,
                                int secondId) {
  if (!entity) return TW_E_INVALIDARG;
  KrMBindRecord record;
  for (int word : {1, kind, role, firstId, secondId}) record.Append(word);
  static constexpr unsigned char kZeroIdentifier[16] = {};
  const int st = KrMRegisterBindData(namingOwner, entity, kKrMContourBindFunction, kZeroIdentifier, namingTag,
                                     record.Length(), record.bytes, 1, body);
  return st < 0 ? TW_E_FAIL : st;
}

int TWSMRegisterRoundedCornerBindData(const TWSMContourFlangeNaming &naming, int innerFace, int outerFace,
                                      int firstId, int secondId) {
  if (TWSMRegisterContourBindData(naming.namingOwner, innerFace, naming.namingTag, naming.partBody, 1,
                                  TWSMContourBindInnerBend, firstId, secondId) < 0 ||
      TWSMRegisterContourBindData(naming.namingOwner, outerFace, naming.namingTag, naming.partBody, 1,
                                  TWSMContourBindOuterBend, firstId, secondId) < 0)
    return TW_E_FAIL;
  return TW_OK;
}

int TWSMNameContourFlangeCaps(const TWSMContourFlangeNaming &naming, const TAG_LIST &startCaps,
                              const TAG_LIST &endCaps) {
  for (int i = 0; i < startCaps.count(); ++i)
    if (KrMSetTopCapAttribute(naming.namingOwner, startCaps[i], naming.capIndex, naming.partBody) < 0) return TW_E_FAIL;
  for (int i = 0; i < endCaps.count(); ++i)
    if (KrMSetBottomCapAttribute(naming.namingOwner, endCaps[i], naming.capIndex, naming.partBody) < 0)
      return TW_E_FAIL;
  return TW_OK;
}

int TWSMNameCylindricalBendPair(const TWSMContourFlangeNaming &naming, int b1, int b2, const TAG_LIST &baseFaces,
                                int sideFlag) {
  double r1 = 0, r2 = 0;
  if (TWSMGetCylinderFaceRadius(b1, &r1) < 0 || TWSMGetCylinderFaceRadius(b2, &r2) < 0) return TW_E_FAIL;
  const int outer = r2 < r1 ? b1 : b2, inner = r2 < r1 ? b2 : b1;
  bool rounded = false;
  if (RegisterRoundedCornerOfBend(naming, baseFaces, b1, b2, inner, outer, &rounded) != TW_OK) return TW_E_FAIL;
  // The bend attributes take the two walls beside the outer face. A bend at the profile's open
  // end (a hem's fold) has one, the part's face it continues being joined later; a curl of arcs
  // alone has none, and its outer face takes the side's layer (the other one when b2 is outer).
  int flatA = 0, flatB = 0;
  (void)WallsBeside(outer, &flatA, &flatB);  // fewer than two walls is read from flatA below
  int layer = outer == b2 ? (sideFlag == 1 ? 2 : 1) : sideFlag;
  if (flatA && TWSMGetSMLayer(flatA, &layer) < 0) return TW_E_FAIL;
  TWTmat tmat = naming.layerTransform;
  if (const int st =
          TWSMPlaceSMBendAttributesOnBendPair(flatA, flatB, outer, inner, kNamingNeutralFactor, &tmat, 0.0, layer, 0);
      st < 0)
    return st;
  return KrMSMPutAttribute(outer, kTWSMFillLayerMarker2);
}


int TWSMNameClass4009BendPair(const TWSMContourFlangeNaming &naming, int b1, int b2, const TAG_LIST &baseFaces) {
  const int edge = FirstCommonEdge(b1, baseFaces);
  if (!edge) return TW_E_FAIL;
  bool rounded = false;
  if (RegisterRoundedCornerOfBend(naming, baseFaces, b1, b2, b1, b2, &rounded) != TW_OK) return TW_E_FAIL;
  if (!rounded && (KrMMNKRNameSideFaceFromEdge(naming.namingTag, b1, edge, SegmentId(edge)) < 0 ||
                   KrMRelateFaceMonikers(naming.namingOwner, b2, b1, naming.namingTag, 0, naming.partBody) < 0))
    return TW_E_FAIL;
  TWTmat tmat = naming.layerTransform;
  return TWSMPlaceSMBendAttributesOnBendFacePair(b1, b2, kNamingNeutralFactor, 0.0, &tmat) ? TW_OK : TW_E_FAIL;
}

int TWSMNamePlanarFacePair(const TWSMContourFlangeNaming &naming, const TAG_LIST &baseFaces,
                           const TAG_LIST &otherBaseFaces, int face, int partner) {
  int edge = FirstCommonEdge(face, baseFaces);
  if (!edge) edge = FirstCommonEdge(face, otherBaseFaces);
  if (!edge) return TW_E_FAIL;
  const int named[1] = {face}, after[1] = {edge};
  if (KrMSetLateralFaceAttributes(naming.namingOwner, 1, named, after, naming.namingTag) < 0 ||
      KrMRelateFaceMonikers(naming.namingOwner, partner, face, naming.namingTag, 0, naming.partBody) < 0)
    return TW_E_FAIL;
  return TW_OK;
}

int TWSMRegisterContourSideBindData(int namingOwner, int firstFace, int secondFace, int namingTag, int body) {
  for (auto [face, role] : {std::pair{firstFace, int{TWSMContourBindStartFace}}, std::pair{secondFace, int{TWSMContourBindEndFace}}}) {
    if (!face) continue;  // a run once round a closed edge has no end faces
    if (const int st = TWSMRegisterContourBindData(namingOwner, face, namingTag, body, 2, role, 0, 0); st < 0)
      return st;
  }
  return TW_OK;
}

int TWSMPairLayerFacesBySide(int faceA, int faceB, int sideFlag, TWTmat *tmat) {
  return sideFlag == 1 ? TWSMPairLayerFacesWithTmat(faceB, faceA, tmat) : TWSMPairLayerFacesWithTmat(faceA, faceB, tmat);
}

int TWSMNameContourFlangeFacePairs(const TWSMContourFlangeNaming &naming, const TAG_LIST &baseFaces,
                                   const TAG_LIST &otherBaseFaces, int n, const int *first, const int *second,
                                   int sideFlag) {
  // Walls first: the bend attributes need the layers of the flats beside each bend.
  TWTmat tmat = naming.layerTransform;
  for (int i = 0; i < n; ++i) {
    if (SurfaceClass(second[i]) != QZ_CLASS_plane) continue;
    if (const int st = TWSMNamePlanarFacePair(naming, baseFaces, otherBaseFaces, second[i], first[i]); st < 0)
      return st;
    if (const int st = TWSMPairLayerFacesBySide(first[i], second[i], sideFlag, &tmat); st < 0) return st;
  }
  TAG_LIST caps(baseFaces);
  for (int i = 0; i < otherBaseFaces.count(); ++i) caps.add(otherBaseFaces[i]);
  for (int i = 0; i < n; ++i) {
    const int klass = SurfaceClass(second[i]);
    const int st = klass == QZ_CLASS_cyl    ? TWSMNameCylindricalBendPair(naming, second[i], first[i], caps, sideFlag)
                   : klass == QZ_CLASS_spun ? TWSMNameClass4009BendPair(naming, second[i], first[i], caps)
                                            : TW_OK;
    if (st < 0) return st;
  }
  return TW_OK;
}

int TWSMNameContourFlangeBody(const TWSMContourFlangeNaming &naming, const TAG_LIST &startCaps, const TAG_LIST &endCaps,
                              int startFace, int endFace, int n, const int *first, const int *second, int sideFlag) {
  if (const int st = TWSMNameContourFlangeCaps(naming, startCaps, endCaps); st < 0) return st;
  if (const int st =
          TWSMRegisterContourSideBindData(naming.namingOwner, startFace, endFace, naming.namingTag, naming.partBody);
      st < 0)
    return st;
  return TWSMNameContourFlangeFacePairs(naming, startCaps, endCaps, n, first, second, sideFlag);
}

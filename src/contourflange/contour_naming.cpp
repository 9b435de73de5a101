#include "contourflange/contour_naming.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "contourflange/profile_checks.h"
#include "moniker/fab_accessors.h"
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

// Names one bend: kind-1 bind data after the two cap edges beside it (201 on
// the smaller radius, 202 on the larger), then bend attributes on the pair with
// the flats beside the outer face.
int NameBendPair(const TWSMContourFlangeNaming &naming, const TAG_LIST &caps, int b1, int b2) {
  double r1 = 0, r2 = 0;
  if (TWSMGetCylinderFaceRadius(b1, &r1) < 0 || TWSMGetCylinderFaceRadius(b2, &r2) < 0) return TW_E_FAIL;
  const int outer = r2 < r1 ? b1 : b2, inner = r2 < r1 ? b2 : b1;
  // The cap edge rounded from a profile corner lies on whichever face the
  // profile became; the edges beside it name the bend.
  int edge = 0, cap = 0, before = 0, after = 0;
  for (int face : {b1, b2}) {
    if (!CapEdgeOfBend(face, caps, &edge, &cap)) return TW_E_FAIL;
    if (!KrMSMHasAttributeValue(edge, TWSMProfileBlendArc)) continue;
    if (TWGetAdjacentEdgesInFaceLoop(edge, cap, &before, &after) != 0 || !before || !after) return TW_E_FAIL;
    const int a = SegmentId(before), b = SegmentId(after);
    if (TWSMRegisterRoundedCornerBindData(naming, inner, outer, a, b) != TW_OK) return TW_E_FAIL;
    break;
  }
  // The bend attributes take the two walls beside the outer face. A bend at the profile's open
  // end (a hem's fold) has one, the part's face it continues being joined later; a curl of arcs
  // alone has none, and its outer face takes the layer of its own side of the profile.
  int flatA = 0, flatB = 0;
  (void)WallsBeside(outer, &flatA, &flatB);  // fewer than two walls is read from flatA below
  int layer = outer == b2 ? 1 : 2;
  if (flatA && TWSMGetSMLayer(flatA, &layer) < 0) return TW_E_FAIL;
  TWTmat tmat = naming.layerTransform;
  if (const int st =
          TWSMPlaceSMBendAttributesOnBendPair(flatA, flatB, outer, inner, kNamingNeutralFactor, &tmat, 0.0, layer, 0);
      st < 0)
    return st;
  return KrMSMPutAttribute(outer, 10021);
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

int TWSMNameStraightContourFlangeFaces(const TWSMContourFlangeNaming &naming, const TAG_LIST &startCaps,
                                       const TAG_LIST &endCaps, int startFace, int endFace, int n, const int *first,
                                       const int *second) {
  if (const int st = TWSMNameContourFlangeCaps(naming, startCaps, endCaps); st < 0) return st;
  if (startFace) {
    if (const int st = TWSMRegisterContourBindData(naming.namingOwner, startFace, naming.namingTag, naming.partBody, 2,
                                                   TWSMContourBindStartFace, 0, 0);
        st < 0)
      return st;
  }
  if (endFace) {
    if (const int st = TWSMRegisterContourBindData(naming.namingOwner, endFace, naming.namingTag, naming.partBody, 2,
                                                   TWSMContourBindEndFace, 0, 0);
        st < 0)
      return st;
  }
  // Walls first: the bend attributes need the layers of the flats beside each
  // bend.
  TWTmat tmat = naming.layerTransform;
  for (int i = 0; i < n; ++i) {
    if (SurfaceClass(second[i]) != QZ_CLASS_plane) continue;
    if (const int st = TWSMPairLayerFacesWithTmat(first[i], second[i], &tmat); st < 0) return st;
  }
  TAG_LIST caps;
  for (int i = 0; i < startCaps.count(); ++i) caps.add(startCaps[i]);
  for (int i = 0; i < endCaps.count(); ++i) caps.add(endCaps[i]);
  for (int i = 0; i < n; ++i) {
    if (SurfaceClass(second[i]) != QZ_CLASS_cyl) continue;
    if (const int st = NameBendPair(naming, caps, second[i], first[i]); st < 0) return st;
  }
  return TW_OK;
}

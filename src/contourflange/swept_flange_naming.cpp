#include "contourflange/swept_flange_naming.h"
#include "math/tolerances.h"

#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "contourflange/contour_naming.h"
#include "contourflange/profile_checks.h"
#include "contourflange/swept_flange_attributes.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_edge_points.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_faces.h"

namespace {

bool Contains(const int *list, int n, int face) { return std::find(list, list + n, face) != list + n; }

bool IsDeformed(int face) {
  return TWSMHasSMDeformBendAttribute(face, nullptr) || TWSMHasSMDeformWebAttribute(face, nullptr);
}

// The first edge the face shares with one of the caps; 0 when it borders none.
int EdgeOnCaps(int face, const TAG_LIST *caps) {
  if (!caps) return 0;
  for (int i = 0; i < caps->count(); ++i) {
    TAG_LIST common;
    if ((*caps)[i] && TWSMGetCommonEdgesOfFaces(face, (*caps)[i], &common) && common.count()) return common[0];
  }
  return 0;
}

// The pair's boundary edges, those that run along the sweep: the sheet face's edges that it
// shares with no cap. A cap edge lies across the run, and the iso curve that crosses it runs
// along the sweep, which would make every face swept round an axis look like a bend.
void RunwiseEdges(int sheetFace, const TWSMSweptFlangeFaces &faces, int *a, int *b) {
  *a = *b = 0;
  for (int e : TWTopologyOf(sheetFace, TWEdgeClass)) {
    bool onCap = false;
    for (const TAG_LIST *caps : {faces.startCaps, faces.endCaps})
      for (int i = 0; caps && i < caps->count(); ++i) onCap = onCap || TWSMIsFaceOfEdge(e, (*caps)[i]);
    if (onCap) continue;
    (*a ? *b : *a) = e;
    if (*b) return;
  }
}

// The segment id a profile edge handed to the edge swept from it (0 when none).
int SegmentIdOf(int edge) {
  int id = 0;
  return KrMMNKRGetSegmentId(edge, &id) < 0 ? 0 : id;
}

TWSMContourFlangeNaming ContourNaming(const TWSMSweptFlangeNaming &naming) {
  return {.namingOwner = naming.namingOwner,
          .namingTag = naming.namingContext,
          .partBody = naming.partBody,
          .capIndex = naming.capIndex,
          .layerTransform = naming.layerTransform};
}

// An edge that carries a name or a segment id of the profile.
bool Named(int edge) { return KrMHasMoniker(edge) || SegmentIdOf(edge) != 0; }

// Names the pair: the sheet face after its segment id, the thickened face after the sheet face.
int NamePair(const TWSMSweptFlangeNaming &naming, int sheetFace, int thickFace, int id) {
  if (KrMReplaceMonikerName(sheetFace, KrMMonikerLateral, id, naming.namingOwner) < 0 ||
      KrMMNKRSetSegmentId(naming.namingContext, sheetFace, id, naming.namingOwner) < 0 ||
      KrMRelateFaceMonikers(naming.namingOwner, thickFace, sheetFace, naming.namingContext, 0, naming.partBody) < 0)
    return TW_E_FAIL;
  return TW_OK;
}

bool Adjacent(int a, int b) {
  TAG_LIST common;
  return TWSMGetCommonEdgesOfFaces(a, b, &common) && common.count() > 0;
}

TWSMFABAttribute FabOf(int face) {
  TWSMFABAttribute attribute = 0;
  return TWSMGetFABAttributeTag(face, &attribute) ? attribute : 0;
}

// Links the deformed regions among `layer` from the one beside the start face: each region's
// Face2Id is the next one's id and the next one's Face1Id its own. The first region takes the
// layer face it lies on as Face1Id when it is a bend; a web there, without the deform flag, gives
// its place in the chain to that layer face.
int LinkRegions(const std::vector<int> &layer, int startFace, int layerFace, int layerTwin, bool deformFlag) {
  int current = 0;
  for (int f : layer)
    if (!current && startFace && Adjacent(f, startFace)) current = f;
  if (!current || !IsDeformed(current)) return TW_OK;
  int takeOver = 0;
  for (int base : {layerFace, layerTwin}) {
    // A region lies on the layer face when its distance to it is below this.
    if (!base || TWSMGetTopolDistance(current, base) >= tw::kLinearTolerance) continue;
    if (!TWSMHasSMFaceAttribute(base, nullptr) && !TWSMHasSMBendAttribute(base, nullptr)) break;
    TWSMID baseId{};
    if (TWSMGetSMID(base, &baseId) < 0) return TW_E_FAIL;
    TWSMFABAttribute a = FabOf(current);
    if (TWSMHasSMDeformBendAttribute(current, nullptr)) {
      if (TWSMFABAttrSetFace1Id(&a, &baseId, 1) != 0) return TW_E_FAIL;
    } else if (!deformFlag) {
      takeOver = base;
    }
    break;
  }
  std::vector<int> visited{current};
  while (IsDeformed(current)) {
    TWSMFABAttribute a = FabOf(current);
    TWSMID id{};
    if (TWSMFABAttrGetId(&a, &id) != 0) return TW_E_FAIL;
    int next = 0;
    for (int f : layer) {
      if (next || std::ranges::count(visited, f) || !IsDeformed(f)) continue;
      if (!Adjacent(current, f)) continue;
      TWSMFABAttribute b = FabOf(f);
      TWSMID face2{};
      if (TWSMFABAttrGetFace2Id(&b, &face2) != 0) return TW_E_FAIL;
      if (face2.word0 != id.word0 || face2.word1 != id.word1) next = f;
    }
    if (!next) break;
    TWSMFABAttribute b = FabOf(next);
    TWSMID nextId{};
    if (TWSMFABAttrGetId(&b, &nextId) != 0) return TW_E_FAIL;
    if (takeOver) {
      TWSMID baseId{};
      if (TWSMGetSMID(takeOver, &baseId) < 0 || !TWSMDeleteSMFABAttribute(current) ||
          TWSMFABAttrSetFace1Id(&b, &baseId, 1) != 0)
        return TW_E_FAIL;
      takeOver = 0;
    } else if (TWSMFABAttrSetFace2Id(&a, &nextId, 1) != 0 || TWSMFABAttrSetFace1Id(&b, &id, 1) != 0) {
      return TW_E_FAIL;
    }
    visited.push_back(next);
    current = next;
  }
  return TW_OK;
}

}  // namespace

int TWSMNameRoundedCornerFaces(const TWSMSweptFlangeNaming &naming, int sheetFace, int thickFace,
                               const TAG_LIST &startCaps, int cornerEdge) {
  int before = 0, after = 0;
  if (startCaps.valid_count() == 1) {
    int cap = 0;
    for (int c : startCaps.to_vector())
      if (c) cap = c;
    if (TWGetAdjacentEdgesInFaceLoop(cornerEdge, cap, &before, &after) != 0) return TW_E_FAIL;
  } else {
    QZ_tag_t v[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(cornerEdge, v) != QZ_ERROR_no_errors) return TW_E_FAIL;
    // At a vertex the first other named edge; a corner edge there is looked through to its own.
    auto namedAt = [&](int vertex) {
      for (int e : TWTopologyOf(vertex, TWEdgeClass)) {
        if (e == cornerEdge) continue;
        if (KrMSMHasAttributeValue(e, TWSMProfileBlendArc)) {
          QZ_tag_t w[2] = {0, 0};
          if (QZ_EDGE_ask_vertices(e, w) != QZ_ERROR_no_errors) continue;
          const int beyond = static_cast<int>(w[0]) == vertex ? w[1] : w[0];
          for (int f : TWTopologyOf(beyond, TWEdgeClass))
            if (f != e && Named(f)) return f;
          continue;
        }
        if (Named(e)) return e;
      }
      return 0;
    };
    before = namedAt(static_cast<int>(v[0]));
    after = namedAt(static_cast<int>(v[1]));
    if (!before) std::swap(before, after);
  }
  if (!before || !after) return TW_E_FAIL;
  const int a = SegmentIdOf(before), b = SegmentIdOf(after);
  return TWSMRegisterRoundedCornerBindData(ContourNaming(naming), sheetFace, thickFace, a, b);
}

int TWSMNameAndAttributeFlangeFacePairs(int layerFace, const TWSMSweptFlangeFaces &faces,
                                        const TWSMSweptFlangeNaming &naming) {
  int running = -1;
  for (int i = 0; i < faces.n; ++i) {
    const int S = faces.sheetFaces[i], O = faces.thickFaces[i];
    const int start = EdgeOnCaps(S, faces.startCaps);
    if (start && KrMSMHasAttributeValue(start, TWSMProfileBlendArc)) {
      if (const int st = TWSMNameRoundedCornerFaces(naming, S, O, *faces.startCaps, start); st < 0) return st;
    } else if (NamePair(naming, S, O, start ? SegmentIdOf(start) : --running) != TW_OK) {
      return TW_E_FAIL;
    }
    // A pair left without its names or attributes would pass for a finished flange: it fails.
    double t = 0;
    if (!TWSMGetSurfaceDistance(S, O, &t)) return TW_E_FAIL;
    int a = 0, b = 0;
    RunwiseEdges(S, faces, &a, &b);
    if (!a ||
        !TWSMPlaceFlangeFacePairAttributes(S, O, a, b, kTWSMSweptBendNeutralFactor, t, naming.smLayer,
                                           naming.layerTransform))
      return TW_E_FAIL;
  }
  int twin = 0;
  if (layerFace && TWSMFindCorrespondingFaceOnOtherLayer(layerFace, &twin) < 0) return TW_E_FAIL;
  const std::vector<int> sheet(faces.sheetFaces, faces.sheetFaces + faces.n);
  const std::vector<int> thick(faces.thickFaces, faces.thickFaces + faces.n);
  for (const std::vector<int> *layer : {&sheet, &thick})
    if (const int st = LinkRegions(*layer, faces.startFace, layerFace, twin, naming.deformFlag != 0); st != TW_OK)
      return st;
  return TW_OK;
}

int TWSMNameAndAttributeSweptContourFlange(int body, int connectEdge, TWSMSweptFlangeFaces faces,
                                           const TWSMSweptFlangeNaming &naming) {
  // The connect edge is checked first, so that a bad one leaves the flange unnamed.
  const std::vector<int> around = connectEdge ? TWTopologyOf(connectEdge, TWFaceClass) : std::vector<int>{};
  if (around.size() != 2) return TW_E_FAIL;
  const TAG_LIST none;
  const TAG_LIST &startCaps = faces.startCaps ? *faces.startCaps : none;
  const TAG_LIST &endCaps = faces.endCaps ? *faces.endCaps : none;
  if (TWSMNameContourFlangeCaps(ContourNaming(naming), startCaps, endCaps) < 0) return TW_E_FAIL;
  if (!startCaps.count() && !endCaps.count() && !faces.startFace && !faces.endFace) {
    std::vector<int> others;
    for (int f : TWTopologyOf(body, TWFaceClass))
      if (!Contains(faces.sheetFaces, faces.n, f) && !Contains(faces.thickFaces, faces.n, f)) others.push_back(f);
    if (others.size() == 2) faces.startFace = others[0], faces.endFace = others[1];
  }
  if (const int st = TWSMRegisterContourSideBindData(naming.namingOwner, faces.startFace, faces.endFace,
                                                     naming.namingContext, naming.partBody);
      st < 0)
    return st;
  int layerFace = 0;
  for (int f : around)
    if (!layerFace && TWSMHasSMFaceAttribute(f, nullptr)) layerFace = f;
  for (int f : around)
    if (!layerFace && TWSMHasSMBendAttribute(f, nullptr)) layerFace = f;
  return TWSMNameAndAttributeFlangeFacePairs(layerFace, faces, naming);
}

/*
 * Collects the faces named by a gusset feature, finds the edges two face sets share, and marks
 * edges and faces with sheet-metal attributes. The strike-line step runs the edge search first and
 * writes its attributes on the result. The layer step takes a map from a face to its partner and
 * hands one pair at a time to the neighbour-based placement, which reads the layer from an
 * adjoining face that is already marked.
 */
#include "formed/gusset_faces.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "formed/formed_sheet_faces.h"
#include "formed/gusset.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"

namespace {

int FaceBody(int face) {
  QZ_tag_t body = 0;
  return QZ_FACE_ask_body(face, &body) ? 0 : body;
}

}  // namespace

int KrMGetGussetFeatureFaces(int body, int featureId, TAG_LIST *faces, const TAG_LIST *excluded, bool exclude) {
  faces->purge();
  if (featureId == -1) {
    for (int f : TWTopologyOf(body, TWFaceClass))
      if (KrMHasMoniker(f)) faces->add(f);
  } else {
    // The naming keeps one feature id on a face's name: the faces named by this feature.
    if (int status = KrMMNKRGetAllFacesOfFeatureWithOid(body, featureId, faces); status < 0) return status;
  }
  if (exclude && excluded && faces->valid_count() && excluded->valid_count())
    for (int f : excluded->to_vector()) faces->remove(f);
  return 0;
}

int FindCommonEdges(const TAG_LIST &facesA, const TAG_LIST &facesB, TAG_LIST *edges, int *lastFace) {
  for (int a : facesA.to_vector())
    for (int b : facesB.to_vector()) {
      if (a == b) continue;
      TWKernelArray<int> common;
      if (int err = QZ_FACE_find_edges_common(a, b, common.count_out(), common.out())) return err;
      for (int e : common) edges->add(e);
      if (lastFace && common.count() > 0) *lastFace = b;
    }
  return 0;
}

int PostStrikeLineInfo(const TAG_LIST &facesA, const TAG_LIST &facesB, int kind, KrStrikeLineInfo info) {
  TAG_LIST edges;
  if (int err = FindCommonEdges(facesA, facesB, &edges)) return err;
  info.kind = kind;
  return KrSetStrikeLineAttributesOnEdges(edges, info);
}

int TWSMPlaceSMAttrOnFaceBasedOnAdjacentFaces(int faceA, int faceB) {
  int neighbour = 0;
  for (int f : TWTopologyOf(faceA, TWFaceClass)) {
    if (TWSMHasSMDeformFaceAttribute(f, nullptr) || TWSMHasSMFaceAttribute(f, nullptr) ||
        TWSMHasSMDeformWebAttribute(f, nullptr) || TWSMHasSMDeformBendAttribute(f, nullptr)) {
      neighbour = f;
      break;
    }
  }
  if (!neighbour) return TW_E_FAIL;
  int layer = 0;
  if (int status = TWSMGetSMLayer(neighbour, &layer); status < 0) return status;
  if (layer != 1 && layer != 2) return TW_E_FAIL;
  // Nothing has been deleted up to here, so a missing neighbour or a layer other than 1 or 2
  // leaves both faces as they were. If A takes layer 1, B gets 3 - 1 = 2.
  const int def = TWGetSMFABAttributeDef();
  int n = 0;
  if (QZ_ENTITY_delete_attribs(faceA, def, &n) || QZ_ENTITY_delete_attribs(faceB, def, &n)) return TW_E_FAIL;
  const int status = KrMPairDeformFaces(FaceBody(faceA), faceA, layer, faceB, 3 - layer);
  return status ? TW_E_FAIL : 0;
}

int KrMPlaceSheetMetalAttributesOnGussetFaces(const TAG_LIST &faces, const std::map<int, int> &faceMap) {
  TAG_LIST work = faces;
  int last = 0;
  for (int face : faces.to_vector()) {
    // A face already used as a partner has left work and is skipped. With faces 10 and 11 and the
    // map 10 to 11, the pass for 10 removes both and 11 is not paired again.
    if (work.find(face) < 0) continue;
    auto it = faceMap.find(face);
    // An unmapped face stays in work and turns the result into a fault, unless another face names
    // it as its partner.
    if (it == faceMap.end()) continue;
    last = TWSMPlaceSMAttrOnFaceBasedOnAdjacentFaces(face, it->second);
    if (last < 0) return kKrMGussetFaceSetFault;
    work.remove(face);
    work.remove(it->second);
  }
  return work.valid_count() || last ? kKrMGussetFaceSetFault : 0;
}

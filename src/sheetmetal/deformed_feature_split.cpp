/*
 * Takes thickness faces that several features claim and divides them so that each piece belongs to
 * one side. For each face of the feature, the other feature ids are dropped, the corner vertices
 * on the two sheet layers are collected, and the face is split between them. The faces found from
 * the pieces are then reassigned according to the layer face they touch. The ids must be read
 * before they are dropped, because the reassignment needs them again.
 */
#include "sheetmetal/deformed_feature_split.h"

#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "moniker/fab_accessors.h"
#include "moniker/feature_ids.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "moniker/sync_attributes.h"
#include "sheetmetal/sm_queries.h"

namespace {

// The naming services list at most this many features for a face.
constexpr int kMaxFeatureIds = 32;

std::vector<int> Faces(int entity) {
  TAG_LIST faces;
  return query_topology(entity, TWFaceClass, &faces) ? faces.to_vector() : std::vector<int>();
}

}  // namespace

int KrMSMSplitDeformedFeatureThicknessFace(int body, int featureId) {
  TAG_LIST featureFaces;
  int status = KrMMNKRGetAllFacesOfFeatureWithOid(body, featureId, &featureFaces);
  if (status < 0) return status;
  const std::vector<int> mine = featureFaces.to_vector();
  // A zero tag never counts as a member, so a piece for which no layer face is found goes to the
  // other features.
  auto isMine = [&](int f) { return f && std::find(mine.begin(), mine.end(), f) != mine.end(); };
  for (int d : mine) {
    if (!d) continue;
    int ids[kMaxFeatureIds] = {}, count = 0, *extra = nullptr;
    status = KrMMNKRGetFaceFeatureIds(d, kMaxFeatureIds, ids, &count, &extra);
    // Freed before the status is tested, so a failed query releases it too.
    KrMMNKRFreeFeatureIdExtra(extra);
    if (status < 0) return status;
    std::vector<int> others;
    for (int i = 0; i < count; ++i) {
      if (ids[i] == featureId) continue;
      status = KrMMNKRDropFaceFeatureId(d, ids[i]);
      if (status < 0) return status;
      others.push_back(ids[i]);
    }
    // Only a face shared with another feature is split. From here on it carries featureId alone,
    // and keeps just that if the split is skipped below.
    if (count <= 1 || others.empty()) continue;
    TAG_LIST layer1, layer2;
    TAG_LIST vertices;
    if (!query_topology(d, TWVertexClass, &vertices)) return TW_E_FAIL;
    for (int v : vertices.to_vector()) {
      bool feature = false, sheet = false;
      int layer = 0;
      for (int f : Faces(v)) {
        if (f == d) continue;
        feature = feature || isMine(f);
        if (TWSMIsSheetMetalFace(f)) {
          sheet = true;
          (void)TWSMGetSMLayer(f, &layer);  // a sheet face without a layer joins neither list
        }
      }
      // A split corner is a vertex where, besides d, a face of this feature and a sheet metal face
      // meet. The layer read last from those sheet faces picks the list.
      if (feature && sheet) {
        if (layer == 1) layer1.add(v);
        if (layer == 2) layer2.add(v);
      }
    }
    // The split needs corners on both layers.
    if (layer1.valid_count() == 0 || layer2.valid_count() == 0) continue;
    TAG_LIST pieces;
    const int split = TWSMSyncSplitDimpleThicknessFace(&layer1, &layer2, &pieces);
    if (split != 0) {
      TWTraceError(0, 0, split, nullptr, __FILE__, __LINE__, "KrMSMSplitDeformedFeatureThicknessFace");
      return TW_E_FAIL;
    }
    for (int g : pieces.to_vector())
      for (int h : Faces(g)) {
        int l = 0;
        for (int f : Faces(h))
          if (TWSMHasSMLayerFaceAttribute(f, nullptr)) {
            l = f;
            break;
          }
        // Old associations are cleared first, so the face ends up with the ids of one side only.
        status = KrMMNKRClearFaceFeatureAssociation(h);
        if (status < 0) return status;
        if (isMine(l)) {
          status = KrMAssociateFaceWithFeature(h, featureId);
          if (status < 0) return status;
        } else {
          for (int id : others) {
            status = KrMAssociateFaceWithFeature(h, id);
            if (status < 0) return status;
          }
        }
      }
  }
  return status;
}

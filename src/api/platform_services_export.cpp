// The platform services of include/tinsmith/zb_platform.h: C entry points over the naming
// services, so that a host needs no internal header to name a profile's edges.
#include <qz/qz.h>
#include <tinsmith/zb_platform.h>

#include "api/export_frame.h"
#include "moniker/feature_versions.h"
#include "moniker/material_services.h"
#include "moniker/sync_data.h"

namespace {

// Segment ids live on edges and faces only; anything else (a dead tag among them) is refused
// (with the kernel's checks on, under the export guard) before the attribute is touched, so a failing call changes nothing.
bool IsEdgeOrFace(int32_t entity) {
  QZ_class_t klass = 0;
  if (entity <= 0 || QZ_ENTITY_ask_class(entity, &klass) != QZ_ERROR_no_errors) return false;
  return klass == QZ_CLASS_edge || klass == QZ_CLASS_face;
}

}  // namespace

extern "C" int32_t ZB_SetSegmentId(int32_t entity, int32_t segmentId, int32_t ownerId) {
  const CTWExportGuard guard;
  if (guard.Status()) return guard.Status();
  if (!IsEdgeOrFace(entity) || segmentId < 1 || ownerId < 0) return TW_EXPORT_FAILED;
  return KrMMNKRSetSegmentId(0, entity, segmentId, ownerId) == 0 ? 0 : TW_EXPORT_FAILED;
}

extern "C" int32_t ZB_SetFeatureAlgorithmVersion(int32_t ownerId, int32_t version) {
  return KrMSetFeatureAlgorithmVersion(ownerId, version) == 0 ? 0 : TW_EXPORT_FAILED;
}

extern "C" int32_t ZB_GetSegmentId(int32_t entity, int32_t *segmentId) {
  const CTWExportGuard guard;
  if (guard.Status()) return guard.Status();
  if (!segmentId || !IsEdgeOrFace(entity)) return TW_EXPORT_FAILED;
  return KrMMNKRGetSegmentId(entity, segmentId) == 0 ? 0 : TW_EXPORT_FAILED;
}

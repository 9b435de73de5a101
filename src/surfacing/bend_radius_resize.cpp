/*
 * Gives bends a new radius by collecting a target radius for each face in one map and handing all
 * of them to a single face move. Each layer-1 face is paired with its other-layer faces, and
 * comparing the two old radii tells which side is inner. Once the move has succeeded, the new
 * radii are written to the faces' bend attributes, so that the next read, which prefers the
 * attribute, agrees with the geometry.
 */
#include "surfacing/bend_radius_resize.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/sm_face_bend.h"
#include "surfacing/move_face.h"

namespace {

constexpr const char *kResizeSource = "PartBrep\\CNSTRCT\\DEV\\SRC\\resizebendassoc";
// The move's operation code for a change of radius.
constexpr int kResizeOperation = 133;

int Trace(int status) {
  if (status) TWTraceError(0, 0, status, nullptr, kResizeSource, __LINE__, "KrMResizeBendRadius");
  return status;
}

// The radius of a bend face: its bend attribute's, else its cylinder's; a deformed bend's is its
// attribute's alone. 0, or the status that stops the resize (the attribute's read error, else
// 948).
int ReadRadius(int face, double *radius) {
  int attribute = 0;
  int readError = 0;
  if (TWGetSMBendAttributeTag(face, &attribute) && attribute) {
    // A bend attribute that cannot be read is not final: the cylinder is tried next, and this
    // error is returned only when that fails as well.
    readError = TWSMFABAttrGetRadius(&attribute, radius);
    if (!readError) return 0;
  } else if (TWSMHasSMDeformBendAttribute(face, &attribute) && attribute) {
    return TWSMFABAttrGetRadius(&attribute, radius);
  }
  if (KrMGetBendFaceRadius(face, radius) == 0) return 0;
  return readError ? readError : kKrMBendRadiusUnreadable;
}

// The attribute that records a moved face's radius: its bend's, else its deformed bend's; 0 for
// neither.
int RadiusAttribute(int face) {
  int attribute = 0;
  if (TWGetSMBendAttributeTag(face, &attribute) && attribute) return attribute;
  if (TWSMHasSMDeformBendAttribute(face, &attribute) && attribute) return attribute;
  return 0;
}

}  // namespace

int KrMGetBendFaceRadius(int face, double *radius) {
  if (!radius) return TW_E_INVALIDARG;
  QZ_tag_t surf = 0;
  int status = QZ_FACE_ask_surf(face, &surf);
  if (status) return status;
  QZ_class_t klass = 0;
  if (!surf || QZ_ENTITY_ask_class(surf, &klass) != QZ_ERROR_no_errors || klass != QZ_CLASS_cyl)
    return kKrMBendFaceNotCylindrical;
  QZ_CYL_sf_t cylinder{};
  status = QZ_CYL_ask(surf, &cylinder);
  if (status) return status;
  *radius = cylinder.radius;
  return 0;
}

int KrMResizeBendRadius(int body, int namingOwner, int flag, int featureId, TAG_LIST *bends, double radius, int *out,
                        int spare) {
  if (!bends) return TW_E_INVALIDARG;
  TWFaceValueMap targets;
  TAG_LIST moving;
  // Negative means not measured yet; a measured thickness comes from fabs and cannot be below 0.
  double thickness = -1.0;
  for (int face : bends->to_vector()) {
    int layer = 0;
    if (TWSMGetSMLayer(face, &layer) != 0 || layer != 1 || targets.count(face)) continue;
    TAG_LIST twins;
    const int found = TWSMGetOtherLayerFaces(face, &twins).GetStatus();
    if (found) return Trace(found);
    const std::vector<int> others = twins.to_vector();
    if (others.empty()) return Trace(kKrMBendRadiusUnreadable);
    double own = 0.0, other = 0.0;
    int status = ReadRadius(face, &own);
    if (!status) status = ReadRadius(others.front(), &other);
    if (status) return Trace(status);
    // Every bend of the call keeps the first bend's thickness.
    if (thickness < 0) thickness = std::fabs(own - other);
    // With old radii 2 and 3 and a new radius of 5, the thickness is 1: the face of radius 2 goes
    // to 5 and its partner to 6. Were the listed face the one of radius 3, it would get 6 and its
    // partner 5.
    const bool inner = other > own;
    targets[face] = inner ? radius : radius + thickness;
    moving.add(face);
    for (int o : others) {
      targets[o] = inner ? radius + thickness : radius;
      moving.add(o);
    }
  }
  if (targets.empty()) return 0;
  // The move gets the list through a pointer it may write to, so the attribute loop runs over this
  // copy.
  const std::vector<int> moved = moving.to_vector();
  int status = TW_FACE_change(body, namingOwner, flag, featureId, &moving, 0, kResizeOperation, out, spare, true,
                              nullptr, true, radius, false, 0, true, &targets, false);
  if (status) return Trace(status);
  for (int face : moved) {
    int attribute = RadiusAttribute(face);
    if (!attribute) continue;
    status = TWSMFABAttrSetRadius(&attribute, targets[face], 1);
    if (status) return Trace(status);
  }
  return 0;
}

// Exports that place, test, read and write the sheet-metal attributes: face-and-bend attributes
// and their fields, layers, transforms, the marker attributes and the geometry added to an
// unfold.
#include <qz/qz.h>

#include <new>
#include <vector>

#include "unfold/bend_geometry.h"
#include "api/export_checks.h"
#include "api/export_frame.h"
#include "base/kernel_array.h"
#include "flatpattern/added_geometry.h"
#include "flatpattern/pending.h"
#include "flatpattern/deform_web_faces.h"
#include "kernelaccess/entity_class.h"
#include "math/tw_math.h"
#include "moniker/fab_accessors.h"
#include "moniker/added_geometry.h"
#include "moniker/feature_versions.h"
#include "moniker/panel_markers.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/common_bend_regions.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/pending.h"
#include "sheetmetal/sm_face_bend.h"
#include "tinsmith/zb_api.h"
#include "unfold/bend_angle_transforms.h"

namespace {

using Placer = PartOutcome (*)(int, int *);

// Face attributes go on faces only: an edge, vertex, body or partition is refused before the
// part's id counter moves.
int32_t Place(Placer placer, int32_t face, int32_t *attribute) {
  return TWRunExport(TWExportCatch::All, [&]() -> int32_t {
    if (!TWIsEntityOfClass(face, QZ_CLASS_face)) return TW_EXPORT_FAILED;
    int a = 0;
    if (!placer(face, &a).Success()) return TW_EXPORT_FAILED;
    if (attribute) *attribute = a;
    return 0;
  });
}

// A field of the entity's bend attribute (or of its face-and-bend attribute of any kind), read
// or written through the service; an entity without the attribute is left alone.
template <class Access>
int32_t OnBendAttribute(int32_t entity, TWRequiredOuts outs, Access access) {
  return TWRunExport(TWExportCatch::All, outs, [&]() -> int32_t {
    int tag = 0;
    if (TWSMHasSMBendAttribute(entity, &tag) && tag) access(&tag);
    return 0;
  });
}

template <class Access>
int32_t OnFABAttribute(int32_t entity, TWRequiredOuts outs, Access access) {
  return TWRunExport(TWExportCatch::All, outs, [&]() -> int32_t {
    int tag = 0;
    if (TWSMGetFABAttributeTag(entity, &tag) && tag) access(&tag);
    return 0;
  });
}

TWSMID ToId(ZB_SheetMetalId id) { return TWSMID{id.word0, id.word1}; }

// Reads an id field into the host's record when the service succeeds.
template <class Getter>
int32_t GetId(int32_t entity, ZB_SheetMetalId *out, Getter getter) {
  return OnFABAttribute(entity, {out}, [&](int *tag) {
    TWSMID id{};
    if (getter(tag, &id) == 0) *out = ZB_SheetMetalId{id.word0, id.word1};
  });
}

template <class Setter>
int32_t SetId(int32_t entity, ZB_SheetMetalId value, Setter setter) {
  return OnFABAttribute(entity, {}, [&](int *tag) {
    const TWSMID id = ToId(value);
    setter(tag, &id, 1);
  });
}

using MarkerReader = int (*)(int);

// The reader's answer for the face: 1 when it carries the marker.
int32_t HasMarker(int32_t face, int32_t *has, MarkerReader reader) {
  return TWRunExport(TWExportCatch::All, {has}, [&]() -> int32_t {
    *has = reader(face) ? 1 : 0;
    return 0;
  });
}

using MarkerPlacer = int (*)(const int *);

int32_t PostMarker(MarkerPlacer placer, int32_t face) {
  return TWRunExport(TWExportCatch::All, [&]() -> int32_t {
    placer(&face);
    return 0;
  });
}


// The host's (entity, face) pairs split by the entity's kernel class, each group in the host's
// order.
struct TWSMAddedGeometryGroups {
  std::vector<int> points, pointFaces, transforms, transformFaces, curves, curveFaces;
};

// The kernel's answer when the groups cannot be held.
constexpr int kTWNoMemory = 901;

// Points and transforms go to their groups, every other class to the curves. An entity whose
// class cannot be asked joins no group; the first such kernel code is the answer, and the
// sorting goes on.
int TWSMSortAddedGeometryByClass(const int *entities, const int *faces, int count, TWSMAddedGeometryGroups *groups) {
  int status = 0;
  try {
    for (int i = 0; i < count; ++i) {
      QZ_class_t klass = 0;
      if (const int err = QZ_ENTITY_ask_class(entities[i], &klass)) {
        if (!status) status = err;
        continue;
      }
      if (klass == QZ_CLASS_point) {
        groups->points.push_back(entities[i]);
        groups->pointFaces.push_back(faces[i]);
      } else if (klass == QZ_CLASS_transf) {
        groups->transforms.push_back(entities[i]);
        groups->transformFaces.push_back(faces[i]);
      } else {
        groups->curves.push_back(entities[i]);
        groups->curveFaces.push_back(faces[i]);
      }
    }
  } catch (const std::bad_alloc &) {
    return kTWNoMemory;
  }
  return status;
}

// The curve that is stored and the interval it is stored over: a trimmed curve's basis over its
// trim, any other curve itself over its own interval. The kernel's code.
int TWBasisCurveAndInterval(int curve, int *basis, double interval[2]) {
  QZ_class_t klass = 0;
  if (const int err = QZ_ENTITY_ask_class(curve, &klass)) return err;
  if (klass == QZ_CLASS_trcurve) {
    QZ_TRCURVE_sf_t trim{};
    if (const int err = QZ_TRCURVE_ask(curve, &trim)) return err;
    *basis = trim.basis_curve;
    interval[0] = trim.parm_1;
    interval[1] = trim.parm_2;
    return 0;
  }
  QZ_INTERVAL_t own{};
  if (const int err = QZ_CURVE_ask_interval(curve, &own)) return err;
  *basis = curve;
  interval[0] = own.value[0];
  interval[1] = own.value[1];
  return 0;
}

// What a record of added geometry holds: a point, a curve or a transform; None for anything else
// (a dead tag, a face, a surface).
enum class TWAddedKind { None, Point, Curve, Transform };

TWAddedKind TWAddedKindOf(int tag) {
  QZ_class_t klass = 0;
  if (!TWIsLiveEntity(tag) || QZ_ENTITY_ask_class(tag, &klass) != QZ_ERROR_no_errors) return TWAddedKind::None;
  if (klass == QZ_CLASS_point) return TWAddedKind::Point;
  if (klass == QZ_CLASS_transf) return TWAddedKind::Transform;
  return klass >= QZ_CLASS_line && klass <= QZ_CLASS_trcurve ? TWAddedKind::Curve : TWAddedKind::None;
}

// A stretch of the curve: increasing, within its parameter range, or one period beyond it for a
// closed or periodic curve (a piece may run across the seam).
bool TWIsIntervalOfCurve(int curve, const double *interval) {
  QZ_PARAM_sf_t param{};
  if (!interval || !TWAllFinite(interval, 2) || !(interval[0] < interval[1]) ||
      QZ_CURVE_ask_param(curve, &param) != QZ_ERROR_no_errors)
    return false;
  const double low = param.range.value[0], high = param.range.value[1];
  const bool wraps = param.periodic != QZ_PARAM_periodic_no_c || param.closure == QZ_PARAM_closed_c;
  const double top = wraps ? high + (high - low) : high;
  return interval[0] >= low - tw::kLinearTolerance && interval[1] <= top + tw::kLinearTolerance;
}

}  // namespace

extern "C" {

int32_t ZB_api_PlaceSMFaceAttribute(int32_t face, int32_t *attribute) {
  return Place(TWSMPlaceSMFaceAttribute, face, attribute);
}
int32_t ZB_api_PlaceSMDeformFaceAttribute(int32_t face, int32_t *attribute) {
  return Place(TWSMPlaceSMDeformFaceAttribute, face, attribute);
}
int32_t ZB_api_PlaceSMBendAttribute(int32_t bendFace, int32_t *attribute) {
  return Place(TWSMPlaceSMBendAttribute, bendFace, attribute);
}

int32_t ZB_api_PlaceSMBendAttrsOnBothLayers(const int32_t *, const int32_t *, double, double, int32_t *) {
  // The arrays come without their lengths, so no face can be read safely.
  return TWRunExport(TWExportCatch::All, []() -> int32_t { return TW_EXPORT_FAILED; });
}

int32_t ZB_api_PlaceSMBendAttrsOnBothFaces(int32_t count, const int32_t *layer1Faces, const int32_t *layer2Faces,
                                           double angle, double neutralFactor) {
  if (!TWAllFinite({angle}) || !TWIsNeutralFactorValue(neutralFactor) ||
      !TWAreTagsOfClass(layer1Faces, count, QZ_CLASS_face) || !TWAreTagsOfClass(layer2Faces, count, QZ_CLASS_face))
    return TW_EXPORT_FAILED;
  return TWRunExport(TWExportCatch::All, [&]() -> int32_t {
    TAG_LIST list1, list2;
    if (count <= 0 || TWIdArrayToTagList(layer1Faces, static_cast<unsigned>(count), &list1) != 0 ||
        TWIdArrayToTagList(layer2Faces, static_cast<unsigned>(count), &list2) != 0)
      return TW_EXPORT_FAILED;
    return TWExportFailIfNegative(TWSMPlaceBendAttrsOnFacePairs(&list1, &list2, angle, neutralFactor));
  });
}

int32_t ZB_api_PlaceSMFaceAttrsOnBothFaces(int32_t count, const int32_t *layer1Faces, const int32_t *layer2Faces) {
  if (!TWAreTagsOfClass(layer1Faces, count, QZ_CLASS_face) || !TWAreTagsOfClass(layer2Faces, count, QZ_CLASS_face))
    return TW_EXPORT_FAILED;
  return TWRunExport(TWExportCatch::All, [&]() -> int32_t {
    TAG_LIST list1, list2;
    if (count <= 0 || TWIdArrayToTagList(layer1Faces, static_cast<unsigned>(count), &list1) != 0 ||
        TWIdArrayToTagList(layer2Faces, static_cast<unsigned>(count), &list2) != 0)
      return TW_EXPORT_FAILED;
    return TWExportFailIfNegative(TWSMPlaceFaceAttrsOnFacePairs(&list1, &list2));
  });
}

int32_t ZB_api_GetSMLayer(int32_t face, int32_t *layer) {
  return TWRunExportFailIfNegative({layer}, [&] { return TWSMGetSMLayer(face, layer); });
}

int32_t ZB_api_SetSMLayer(int32_t face, int32_t layer, int32_t writeFlag) {
  return TWRunExport(TWExportCatch::All, [&]() -> int32_t {
    // The two sheet layers are 1 and 2; only a deform face lies on neither.
    const bool valid = layer == 1 || layer == 2 || (layer == 0 && TWSMHasSMDeformFaceAttribute(face, nullptr));
    if (!valid || !TWIsEntityOfClass(face, QZ_CLASS_face)) return TW_EXPORT_FAILED;
    return TWExportFailIfNegative(TWSMSetSMLayer(face, layer, writeFlag));
  });
}

int32_t ZB_api_TWSMSetSMNeutralFactor(int32_t entity, double neutralFactor) {
  if (!TWIsNeutralFactorValue(neutralFactor)) return TW_EXPORT_FAILED;
  return TWRunExport(TWExportCatch::All, [&]() -> int32_t {
    if (!entity) return TW_EXPORT_FAILED;
    return TWExportFailIfNegative(TWSMSetSMNeutralFactor(entity, neutralFactor));
  });
}

int32_t ZB_api_TWSMGetFABAttributeTag(int32_t entity, int32_t *attribute) {
  return TWRunExport(TWExportCatch::All, {attribute}, [&]() -> int32_t {
    int a = 0;
    if (!TWSMGetFABAttributeTag(entity, &a)) return TW_EXPORT_FAILED;
    *attribute = a;
    return 0;
  });
}

int32_t ZB_api_TWSMGetSMTmat(int32_t entity, double matrix[16]) {
  return TWRunExport(TWExportCatch::All, {matrix}, [&]() -> int32_t {
    TWTmat t = TWMathIdentityTmat();
    const int status = TWSMGetSMTmat(entity, &t);
    if (status != 0) return status;
    TWMathTmatToMatrix4(t, matrix);
    return 0;
  });
}

int32_t ZB_api_TWSMSetSMTmat(int32_t entity, const double matrix[16]) {
  if (matrix && !TWAllFinite(matrix, 16)) return TW_EXPORT_FAILED;
  return TWRunExport(TWExportCatch::All, [&]() -> int32_t {
    if (!matrix) return TW_EXPORT_FAILED;
    TWTmat t = TWMathIdentityTmat();
    // A matrix that is no transform must not be written as the identity.
    if (TWMathTmatFromMatrix4(matrix, &t) != 0) return TW_EXPORT_FAILED;
    return TWSMSetSMTmat(entity, t);
  });
}

int32_t ZB_api_TWSMResetRefoldMatrix(int32_t bendCount, const int32_t *bendIds, double thickness) {
  // A dead bend would be passed over, and the export answer 0 for nothing done.
  if (!TWIsThicknessValue(thickness) || !TWAreTagsOfClass(bendIds, bendCount, QZ_CLASS_face)) return TW_EXPORT_FAILED;
  return TWRunExport(TWExportCatch::All, [&]() -> int32_t {
    if (!bendIds) return TW_EXPORT_FAILED;
    TWTmat t = TWMathIdentityTmat();
    // Its answer is not examined: the identity stands in when it fails.
    (void)TWSMComputeRefoldMatrixOfBend(bendIds[0], thickness, &t);
    QZ_tag_t body = 0;
    (void)QZ_FACE_ask_body(bendIds[0], &body);  // a failed query leaves the default in place
    TAG_LIST bends;
    const int converted = bendCount > 0 ? TWIdArrayToTagList(bendIds, static_cast<unsigned>(bendCount), &bends) : -1;
    (void)TWSMResetRefoldMatrix(body, &bends, t);  // its answer is not examined
    return converted == 0 ? 0 : TW_EXPORT_FAILED;
  });
}

int32_t ZB_api_GlobalRecognizeCommonBendRegions(int32_t body, int32_t) {
  return TWRunExport(TWExportCatch::All,
                     [&]() -> int32_t { return TWExportFailIfNot(TWSMGlobalRecognizeCommonBendRegions(body) != 0); });
}

int32_t ZB_api_MaintainHoleForFlatPattern(int32_t body) {
  return TWRunExportFailIfNegative([&] { return TWSMMaintainHoleForFlatPattern(body, 0); });
}

int32_t ZB_api_RegisterPartAttributes(void) {
  try {
    return KrMRegisterPartAttributes() < 0 ? TW_EXPORT_FAILED : 0;
  } catch (...) {
    return TW_EXPORT_FAILED;
  }
}

// ---- face-and-bend attribute fields ---------------------------------------------------------------

int32_t ZB_api_FABAttrSetBendRadius(int32_t entity, double radius) {
  if (!TWIsLengthValue(radius)) return TW_EXPORT_FAILED;
  return OnBendAttribute(entity, {}, [&](int *tag) { TWSMFABAttrSetRadius(tag, radius, 1); });
}
int32_t ZB_api_FABAttrGetBendRadius(int32_t entity, double *radius) {
  return OnBendAttribute(entity, {radius}, [&](int *tag) { TWSMFABAttrGetRadius(tag, radius); });
}
int32_t ZB_api_FABAttrSetBendAngle(int32_t entity, double angle) {
  if (!TWAllFinite({angle})) return TW_EXPORT_FAILED;
  return OnBendAttribute(entity, {}, [&](int *tag) { TWSMFABAttrSetBendAngle(tag, angle, 1); });
}
int32_t ZB_api_FABAttrGetBendAngle(int32_t entity, double *angle) {
  return OnBendAttribute(entity, {angle}, [&](int *tag) { TWSMFABAttrGetBendAngle(tag, angle); });
}
int32_t ZB_api_FABAttrSetProps(int32_t entity, int32_t props) {
  return OnBendAttribute(entity, {}, [&](int *tag) { TWSMFABAttrSetProps(tag, props, 1); });
}
int32_t ZB_api_FABAttrGetProps(int32_t entity, int32_t *props) {
  return OnBendAttribute(entity, {props}, [&](int *tag) { TWSMFABAttrGetProps(tag, props); });
}
int32_t ZB_api_FABAttrGetId(int32_t entity, ZB_SheetMetalId *id) { return GetId(entity, id, TWSMFABAttrGetId); }
int32_t ZB_api_FABAttrSetId(int32_t entity, ZB_SheetMetalId id) { return SetId(entity, id, TWSMFABAttrSetId); }
int32_t ZB_api_FABAttrGetFace1Id(int32_t entity, ZB_SheetMetalId *id) {
  return GetId(entity, id, TWSMFABAttrGetFace1Id);
}
int32_t ZB_api_FABAttrSetFace1Id(int32_t entity, ZB_SheetMetalId id) {
  return SetId(entity, id, TWSMFABAttrSetFace1Id);
}
int32_t ZB_api_FABAttrGetFace2Id(int32_t entity, ZB_SheetMetalId *id) {
  return GetId(entity, id, TWSMFABAttrGetFace2Id);
}
int32_t ZB_api_FABAttrSetFace2Id(int32_t entity, ZB_SheetMetalId id) {
  return SetId(entity, id, TWSMFABAttrSetFace2Id);
}
int32_t ZB_api_FABAttrGetOtherId(int32_t entity, ZB_SheetMetalId *id) {
  return GetId(entity, id, TWSMFABAttrGetOtherId);
}
int32_t ZB_api_FABAttrSetOtherId(int32_t entity, ZB_SheetMetalId id) {
  return SetId(entity, id, TWSMFABAttrSetOtherId);
}

// ---- marker attributes and attribute tests ----------------------------------------------------------

int32_t ZB_api_TWSMPostRipReliefAttribute(int32_t face) { return PostMarker(TWSMPlaceRipReliefAttribute, face); }
int32_t ZB_api_TWSMPostPanelRectReliefAttribute(int32_t face) {
  return PostMarker(TWSMPlacePanelRectReliefAttribute, face);
}
int32_t ZB_api_TWSMPostPanelCornerAttribute(int32_t face) { return PostMarker(TWSMPlacePanelCornerAttribute, face); }
int32_t ZB_api_TWSMPostPanelCornerDoglegAttribute(int32_t face) {
  return PostMarker(TWSMPlacePanelCornerDoglegAttribute, face);
}

int32_t ZB_api_HasSMFaceAttribute(int32_t entity, int32_t *has) {
  return TWRunExport(TWExportCatch::All, {has}, [&]() -> int32_t {
    *has = TWSMHasSMFaceAttribute(entity, nullptr);
    return 0;
  });
}
int32_t ZB_api_HasSMDeformFaceAttribute(int32_t entity, uint8_t *has) {
  return TWRunExport(TWExportCatch::All, {has}, [&]() -> int32_t {
    *has = TWSMHasSMDeformFaceAttribute(entity, nullptr) ? 1 : 0;
    return 0;
  });
}
int32_t ZB_api_HasSMDeformBendAttribute(int32_t entity, int32_t *has) {
  return TWRunExport(TWExportCatch::All, {has}, [&]() -> int32_t {
    *has = TWSMHasSMDeformBendAttribute(entity, nullptr);
    return 0;
  });
}
int32_t ZB_api_HasSMDeformWebAttribute(int32_t entity, int32_t *has) {
  return TWRunExport(TWExportCatch::All, {has}, [&]() -> int32_t {
    *has = TWSMHasSMDeformWebAttribute(entity, nullptr);
    return 0;
  });
}
int32_t ZB_api_HasRipReliefAttribute(int32_t face, int32_t *has) {
  return HasMarker(face, has, TWSMFaceHasRipReliefAttribute);
}
int32_t ZB_api_HasPanelRectReliefAttribute(int32_t face, int32_t *has) {
  return HasMarker(face, has, TWSMFaceHasPanelRectReliefAttribute);
}
int32_t ZB_api_HasPanelCornerAttribute(int32_t face, int32_t *has) {
  return HasMarker(face, has, TWSMFaceHasPanelCornerAttribute);
}
int32_t ZB_api_HasPanelCornerDoglegAttribute(int32_t face, int32_t *has) {
  return HasMarker(face, has, TWSMFaceHasPanelCornerDoglegAttribute);
}

int32_t ZB_api_IsValidPlanarSMFace(int32_t face, uint8_t *isValid) {
  return TWRunExport(TWExportCatch::All, {isValid}, [&]() -> int32_t {
    *isValid = TWSMIsValidPlanarSMFace(face, 0) == 1 ? 1 : 0;
    return 0;
  });
}

int32_t ZB_api_isFaceHavingGraphicBendAttrib(const int32_t *face) {
  try {
    QZ_logical_t is = QZ_LOGICAL_false;
    if (!face || QZ_ENTITY_is(*face, &is) != QZ_ERROR_no_errors || !is) return 0;
    int def = 0;
    if (KrMGetGraphicBendAttributeDef(&def) != 0 || !def) return 0;
    int n = 0;
    TWKernelArray<QZ_tag_t> attributes;
    const bool found = QZ_ENTITY_ask_attribs(*face, def, &n, attributes.out()) == QZ_ERROR_no_errors && n > 0;
    return found ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// ---- geometry added to an unfold --------------------------------------------------------------------

int32_t ZB_api_AddGeometryToUnfold(int32_t body, double value, const int32_t *entities, const int32_t *faces,
                                   int32_t count) {
  if (!TWAllFinite({value}) || !TWIsBodyTag(body)) return TW_EXPORT_FAILED;
  if (count > 0 && (!entities || !faces)) return TW_EXPORT_FAILED;
  // Each record names the face the host drew on: a dead face would be handed back later.
  for (int32_t i = 0; i < count; ++i)
    if (!TWIsTopolOfBody(faces[i], QZ_CLASS_face, body) || TWAddedKindOf(entities[i]) == TWAddedKind::None)
      return TW_EXPORT_FAILED;
  return TWRunExport(TWExportCatch::All, [&]() -> int32_t {
    TWSMAddedGeometryGroups groups;
    if (const int sorted = TWSMSortAddedGeometryByClass(entities, faces, count, &groups)) return sorted;
    std::vector<int> basisCurves;
    std::vector<double> intervals;
    try {
      basisCurves.resize(groups.curves.size());
      intervals.resize(2 * groups.curves.size());
    } catch (const std::bad_alloc &) {
      return kTWNoMemory;
    }
    for (std::size_t i = 0; i < groups.curves.size(); ++i)
      if (const int err = TWBasisCurveAndInterval(groups.curves[i], &basisCurves[i], &intervals[2 * i])) return err;
    // The records name the host's curve, not the basis stored for a trimmed one.
    if (TWSMAddCurvesToUnfold(body, value, basisCurves.data(), intervals.data(), groups.curveFaces.data(),
                              static_cast<int>(basisCurves.size()), groups.curves.data()) ||
        TWSMAddPointsToUnfold(body, value, groups.points.data(), groups.pointFaces.data(),
                              static_cast<int>(groups.points.size())) ||
        TWSMAddTransformsToUnfold(body, groups.transforms.data(), groups.transformFaces.data(),
                                  static_cast<int>(groups.transforms.size())))
      return TW_EXPORT_FAILED;
    return 0;
  });
}

int32_t ZB_api_GetAddedUnfoldedGeometry(int32_t body, double value, int32_t **curves, double **intervals,
                                        int32_t **faces, int32_t **inputFaces, int32_t *count) {
  return TWRunExport(TWExportCatch::All, {curves, intervals, faces, inputFaces, count}, [&]() -> int32_t {
    if (!TWAllFinite({value})) return TW_EXPORT_FAILED;
    return TWSMGetAddedUnfoldedGeometry(body, value, curves, intervals, faces, inputFaces, count) ? TW_EXPORT_FAILED
                                                                                                  : 0;
  });
}

int32_t ZB_api_DeleteAddedUnfoldedGeometry(int32_t body) {
  return TWRunExport(TWExportCatch::All,
                     [&]() -> int32_t { return TWSMDeleteAddedUnfoldedGeometry(body) ? TW_EXPORT_FAILED : 0; });
}

int32_t ZB_api_SetAddedGeometry(int32_t carrierFace, int32_t sourceEntity, int32_t inputFace, int32_t storedGeometry,
                                const double *interval, int32_t layer) {
  // A record of the kind the unfold writes: on a live face, from the host's point, curve or
  // transform, holding geometry of the same kind, a curve's over a stretch of it, on layer 1 or
  // 2 (0 on a deformed face).
  const TWAddedKind kind = TWAddedKindOf(sourceEntity);
  if (!TWIsEntityOfClass(carrierFace, QZ_CLASS_face) || !TWIsEntityOfClass(inputFace, QZ_CLASS_face) ||
      kind == TWAddedKind::None || TWAddedKindOf(storedGeometry) != kind ||
      (kind == TWAddedKind::Curve ? !TWIsIntervalOfCurve(storedGeometry, interval)
                                  : interval && !TWAllFinite(interval, 2)) ||
      !TWIsOneOf(layer, {0, 1, 2}))
    return TW_EXPORT_FAILED;
  return TWRunExport(TWExportCatch::All, [&]() -> int32_t {
    return KrMSetAddedGeometry(carrierFace, sourceEntity, inputFace, storedGeometry, interval, layer) ? TW_EXPORT_FAILED
                                                                                                      : 0;
  });
}

int32_t ZB_api_GetAddedGeometry(int32_t face, int32_t **sourceEntities, int32_t **inputFaces,
                                int32_t **storedGeometries, double **intervals, int32_t **layers, int32_t *count) {
  return TWRunExport(TWExportCatch::All, {sourceEntities, inputFaces, storedGeometries, intervals, layers, count},
                     [&]() -> int32_t {
    return KrMGetAddedGeometry(face, sourceEntities, inputFaces, storedGeometries, intervals, layers, count)
               ? TW_EXPORT_FAILED
               : 0;
  });
}

}  // extern "C"

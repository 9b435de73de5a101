// Exports that build and edit features, unbend and rebend, flatten, and work on corners and bends
// without history. Each runs the feature sequence (mark, inner feature, completion of names,
// roll-back on failure) inside the export frame.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <new>
#include <set>
#include <utility>

#include "unfold/bend_geometry.h"
#include "api/export_checks.h"
#include "base/common.h"
#include "base/query_topology.h"
#include "api/export_frame.h"
#include "api/feature_export.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/model_checks.h"
#include "featurecore/feature_stopwatch.h"
#include "featurecore/whole_body_operations.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/material_services.h"
#include "moniker/moniker_table.h"
#include "moniker/sync_data.h"
#include "bendedit/break_corner.h"
#include "bendedit/insert_bend.h"
#include "bendedit/jog_place.h"
#include "bendedit/pending.h"
#include "closecorner/close_corner_driver.h"
#include "closecorner/pending.h"
#include "sheetmetal/closed_corner_faces.h"
#include "closecorner/closed_corner_recognition.h"
#include "bendedit/closed_corner_removal.h"
#include "bendedit/history_free_corners.h"
#include "contourflange/base_contour_flange.h"
#include "contourflange/chained_contour_flange.h"
#include "contourflange/hem_flange.h"
#include "contourflange/pending.h"
#include "contourflange/secondary_contour_flange.h"
#include "flange/flange_builder.h"
#include "flange/flange_edge_names.h"
#include "flange/profile_reach.h"
#include "flange/history_free_tab.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "flange/tab.h"
#include "flatpattern/pending.h"
#include "flatpattern/flatten_solid.h"
#include "flatpattern/recognition.h"
#include "formed/bead_driver.h"
#include "formed/edge_rip.h"
#include "formed/gusset.h"
#include "formed/gusset_driver.h"
#include "formed/louver_curves.h"
#include "formed/louver_driver.h"
#include "formed/bead_section.h"
#include "formed/dimple_driver.h"
#include "formed/pending.h"
#include "formed/sheet_conversion.h"
#include "loft/lofted_flange.h"
#include "loft/path_ends.h"
#include "material/closed_profile.h"
#include "material/open_profile.h"
#include "material/protrusion_driver.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/pending.h"
#include "surfacing/bend_radius_resize.h"
#include "tinsmith/zb_api.h"
#include "unfold/bend_angle_edit.h"
#include "unfold/fixed_length_radius_resize.h"
#include "unfold/change_bend_angle.h"
#include "unfold/rebend_driver.h"
#include "unfold/unbend_driver.h"
#include "unfold/unbend_rebend_face_map.h"
#include "base/kernel_array.h"
#include "diagnostics/services.h"

namespace {

constexpr int kRebendFeatureType = 31;
constexpr int kCutoutFeatureType = 55;

// What both secondary tabs build before their extrusion: the unit direction, the plane record
// (through the first free end of an open profile, else the origin) and the profile's start.
struct SecondaryTab {
  double direction[3];
  KrMProfilePlane plane;
  KrMProfileStart start;
};

// 0, 900, or the profile service's own status.
int32_t PrepareSecondaryTab(int profile, int sketchFace, double x, double y, double z, int ends[2], SecondaryTab *tab) {
  *tab = SecondaryTab{};
  double origin[3] = {0, 0, 0};
  if (ends) {
    int open = 0;
    if (TWIsOpenWireBody(profile, &open, &ends[0], &ends[1]) || TWGetVertexPoint(ends[0], origin)) return TW_EXPORT_FAILED;
  }
  KrMProfileGeometry geometry{};
  const int serviceStatus = TWGetProfileGeometry(profile, &geometry);
  if (serviceStatus) return serviceStatus;
  bool planar = true;
  TWDirection3 normal{};
  TWGetPlanarFaceNormal(&normal, sketchFace, &planar);
  const TWDirection3 xDirection = TWMathPerpendicularDirection(normal);
  if (TWGetStartPointAndTangentOnProfileGeometry(&geometry, tab->start.point, tab->start.tangent, 0) < 0)
    return TW_EXPORT_FAILED;
  for (int i = 0; i < 3; ++i) tab->plane.origin[i] = origin[i];
  tab->plane.normal[0] = normal.x;
  tab->plane.normal[1] = normal.y;
  tab->plane.normal[2] = normal.z;
  tab->plane.xDirection[0] = xDirection.x;
  tab->plane.xDirection[1] = xDirection.y;
  tab->plane.xDirection[2] = xDirection.z;
  TWMakeUnitDirection(x, y, z, tab->direction);
  return 0;
}

// A secondary tab grows from a profile drawn on a face of the part, by a thickness along a
// direction.
bool SecondaryTabRequestIsSound(const int32_t *body, int profile, int sketchFace, double x, double y, double z,
                                double thickness) {
  return body && TWIsTopolOfBody(sketchFace, QZ_CLASS_face, *body) && TWIsBodyTag(profile) &&
         TWAllFinite({x, y, z}) && TWIsThicknessValue(thickness);
}

// The extrusion record of a secondary tab: the profile swept by the thickness and united.
KrMBuildRecord TabRecord(int *body, int *profile, double thickness, SecondaryTab *tab, int *errorCode, int *pmark,
                         unsigned computeVersion) {
  return KrMBuildRecord{.target = body,
                        .tool = profile,
                        .distance = thickness,
                        .direction = tab->direction,
                        .plane = &tab->plane,
                        .start = &tab->start,
                        .extent = KrMExtentFinite,
                        .operation = 1,
                        .pmarkSlot = pmark,
                        .errorCode = errorCode,
                        .computeVersion = computeVersion};
}

// The host's treatment request as the treatment record (a constructed one without a request).
void TreatmentFromRequest(const TWTreatmentRequest *request, KrMTreatmentData *treatment) {
  *treatment = KrMTreatmentData{};
  if (!request) return;
  treatment->type = request->type;
  if (request->type == KrMTreatmentDraft) {
    treatment->draftAngle = request->draftAngle;
    treatment->draftSide = request->draftSide;
  } else if (request->type == KrMTreatmentCrown) {
    treatment->crownFlags = request->crownFlags;
    treatment->crownSide = request->crownSide;
    treatment->crownValue = static_cast<double>(request->crownValue);
    treatment->takeoffAngle = request->secondCrownValue;
    treatment->crownEndCode = request->crownEndCode;
  }
  if (treatment->crownEndCode == kTWSMOptionNone) treatment->crownEndCode = treatment->crownSide == 4 ? 4 : 5;
}

// One from or to limit of a from-to cutout; false when it cannot be resolved.
bool ResolveLimit(const int32_t *entity, const double *hostPlane, int32_t count, int *kind, int *tag,
                  KrMProfilePlane *plane, int *body, int *wholeBodyFlag) {
  auto fromHostPlane = [&](const double *values) {
    for (int i = 0; i < 3; ++i) {
      plane->origin[i] = values[i];
      plane->normal[i] = values[3 + i];
    }
    const TWDirection3 x = TWMathPerpendicularDirection(TWMathMakeDirection(values[3], values[4], values[5]));
    plane->xDirection[0] = x.x;
    plane->xDirection[1] = x.y;
    plane->xDirection[2] = x.z;
    *kind = KrMLimitPlane;
  };
  if (!entity) {
    if (!hostPlane) return false;
    fromHostPlane(hostPlane);
    return true;
  }
  QZ_class_t cls = 0;
  if (QZ_ENTITY_ask_class(*entity, &cls)) return false;
  if (cls == QZ_CLASS_face) {
    QZ_tag_t owner = 0;
    if (QZ_FACE_ask_body(*entity, &owner)) return false;
    *kind = KrMLimitTargetFace;
    *tag = *entity;
    *body = owner;
    *wholeBodyFlag = count > 1;
    return true;
  }
  if (cls != QZ_CLASS_body) return false;
  *body = *entity;
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(*entity, &n, faces.out())) return false;
  const QZ_tag_t only = n == 1 ? faces[0] : 0;
  QZ_tag_t surf = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_class_t surfClass = 0;
  if (only) {
    if (QZ_FACE_ask_oriented_surf(only, &surf, &sense) || QZ_ENTITY_ask_class(surf, &surfClass)) return false;
    if (surfClass == QZ_CLASS_plane) {
      QZ_PLANE_sf_t sf{};
      if (QZ_PLANE_ask(surf, &sf)) return false;
      const double sign = sense != QZ_LOGICAL_false ? 1.0 : -1.0;
      for (int i = 0; i < 3; ++i) {
        plane->origin[i] = sf.basis_set.location.coord[i];
        plane->normal[i] = sign * sf.basis_set.axis.coord[i];
        plane->xDirection[i] = sf.basis_set.ref_direction.coord[i];
      }
      *kind = KrMLimitPlane;
      return true;
    }
  }
  *kind = KrMLimitBody;
  *tag = *entity;
  return true;
}
constexpr int kBendAngleEditFeatureType = 132;
constexpr int kFixedLengthResizeFeatureType = 135;

// The host's ids as a list; false (the export answers 900) for a count of 0 or a null array.
bool ToList(const int32_t *ids, uint32_t count, TAG_LIST *list) { return TWIdArrayToTagList(ids, count, list) == 0; }
// The same for ids that must each name a live entity of the class on the body: a dead tag would
// be passed over and the export answer 0 for nothing done.
bool ToListOf(const int32_t *ids, uint32_t count, int klass, int body, TAG_LIST *list) {
  return TWAreTopolsOfBody(ids, count, klass, body) && ToList(ids, count, list);
}

// The wire body of a line given as root point, direction and interval.
// The line of the geometry library from its start to its end point as the host's line record
// (parameters 0 to 1 along the direction start to end), made a wire body.
int32_t WireFromSegment(const TWGCurve &segment, int32_t *wireBody) {
  ZB_GLineRecord line{};
  for (int i = 0; i < 3; ++i) {
    line.geometry[i] = segment.start[i];
    line.geometry[3 + i] = segment.end[i] - segment.start[i];
  }
  line.startParam = 0;
  line.endParam = 1;
  return ZB_CreateWireBodyFromGLine(&line, wireBody);
}

// The faces a contour flange sweeps are named after its profile's edges. An edge the host left
// unnamed takes the next id after the highest the profile carries, so that no face is named
// after a missing id. 0, or 900 when an id cannot be read or set.
int32_t NameUnnamedProfileEdges(int profile) {
  TAG_LIST edges;
  if (!query_topology(profile, TWEdgeClass, &edges)) return TW_EXPORT_FAILED;
  std::vector<int> unnamed;
  int highest = 0;
  for (int e : edges.to_vector()) {
    int id = 0, found = 0;
    if (KrMGetEdgeSegmentId(e, &id, 1, &found) < 0) return TW_EXPORT_FAILED;
    if (found && id > 0) highest = id > highest ? id : highest;
    else unnamed.push_back(e);
  }
  for (int e : unnamed)
    if (KrMMNKRSetSegmentId(0, e, ++highest, 0) != 0) return TW_EXPORT_FAILED;
  return 0;
}

// The closure and treatment codes the close corner reads, and the numbers it is given (the gap
// first: a length).
bool CloseCornerRequestIsSound(int body, const int32_t *edgeIds, uint32_t edgeCount, int32_t closure, double thickness,
                               int32_t treatment, const double *treatmentValue, std::initializer_list<double> numbers,
                               int32_t computeVersion) {
  if (!TWAreTopolsOfBody(edgeIds, edgeCount, QZ_CLASS_edge, body) || !TWIsThicknessValue(thickness) ||
      !TWAllFinite(numbers) || !TWIsLengthValue(*numbers.begin()) ||
      (treatmentValue && !std::isfinite(*treatmentValue)))
    return false;
  return TWSMIsCloseCornerTreatmentCode(treatment) &&
         TWSMIsCloseCornerClosureCode(closure, static_cast<unsigned>(computeVersion), edgeCount);
}

using AngleEditFunction = PartOutcome (*)(PartOutcome *, const TWSMBendAngleEditArgs &);

// The two bend-angle edits take the same arguments and differ only in the driver. The host's
// last int seeds the warning slot the driver writes; the export's answer is the status alone.
int32_t AngleEdit(AngleEditFunction edit, int32_t body, int32_t stationary, double thickness, double angle,
                  const int32_t *bendIds, uint32_t bendCount, int32_t computeVersion, int32_t warning) {
  if (!TWIsThicknessValue(thickness) || !TWIsBendAngleValue(angle) || !TWIsStationaryOfBody(stationary, body) ||
      !TWAreTopolsOfBody(bendIds, bendCount, QZ_CLASS_face, body))
    return TW_EXPORT_FAILED;
  return TWRunFeatureExport(&body, true, [&]() -> int32_t {
    TAG_LIST bends;
    if (!ToList(bendIds, bendCount, &bends)) return TW_EXPORT_FAILED;
    PartOutcome outcome;
    int scratch = 0, warningSlot = warning;
    const TWSMBendAngleEditArgs args{.body = &body,
                                     .stationaryEntity = stationary,
                                     .bends = &bends,
                                     .thickness = thickness,
                                     .angle = angle,
                                     .namingFeatureId = 0,
                                     .namingFlag = 0,
                                     .resultSlot = &scratch,
                                     .computeVersion = static_cast<unsigned>(computeVersion),
                                     .warning = &warningSlot,
                                     .featureType = kBendAngleEditFeatureType};
    return TWExportFailIfOutcome(edit(&outcome, args));
  });
}

// The host's unbend/rebend face map (optionValue, with optionFlag set) lies in the library, where
// the export's rollback of the model does not reach: a refused call gives it back what it held.
class CTWHostFaceMap {
 public:
  explicit CTWHostFaceMap(int map) : map_(map) {}
  void Take() {
    if (!map_) return;
    entries_ = TWSMUnbendRebendFaceMapEntries(map_);
    taken_ = true;
  }
  void GiveBack() const {
    if (taken_) TWSMRestoreUnbendRebendFaceMap(map_, entries_);
  }

 private:
  int map_;
  bool taken_ = false;
  std::vector<std::pair<int, int>> entries_;
};

// An unbend or rebend of the host's bend faces in the export frame: fold(&bends) gives the
// export's status; the host's face map goes back as it was when the call fails.
template <class Fold>
int32_t RunFoldExport(int *body, const int32_t *bendIds, uint32_t bendCount, int32_t complete, int32_t optionFlag,
                      int32_t optionValue, Fold &&fold) {
  CTWHostFaceMap faceMap(optionFlag ? optionValue : 0);
  return TWRunFeatureExport(
      body, complete != 0, {},
      [&]() -> int32_t {
        faceMap.Take();
        TAG_LIST bends;
        if (!ToListOf(bendIds, bendCount, QZ_CLASS_face, *body, &bends)) return TW_EXPORT_FAILED;
        return fold(&bends);
      },
      [&] { faceMap.GiveBack(); });
}

}  // namespace

extern "C" {

// ---- tab ------------------------------------------------------------------------------------

int32_t ZB_api_create_tab(int32_t profile, double x, double y, double z, double thickness, int32_t newPart) {
  int part = 0;
  return TWRunFeatureExport(&part, true, [&]() -> int32_t {
    if (!profile) return TW_EXPORT_FAILED;
    double unit[3];
    TWMakeUnitDirection(x, y, z, unit);
    const TWVector3 direction{unit[0], unit[1], unit[2]};
    int endCap = 0, startCap = 0, unused = 0;
    return TWExportFailIfNegative(api_create_tab(profile, &direction, thickness, 0, 0, &part, &endCap, &startCap,
                                                 &unused, newPart, 0, 0, nullptr));
  });
}

int32_t ZB_api_sec_tab_closed_profile(int32_t *body, int32_t profile, int32_t sketchFace, double x, double y, double z,
                                      double thickness) {
  if (!SecondaryTabRequestIsSound(body, profile, sketchFace, x, y, z, thickness)) return TW_EXPORT_FAILED;
  return TWRunFeatureExport(body, true, {body}, [&]() -> int32_t {
    SecondaryTab tab;
    const int32_t status = PrepareSecondaryTab(profile, sketchFace, x, y, z, nullptr, &tab);
    if (status) return status;
    int p = profile, errorCode = 0, pmark = 0;
    const KrMBuildRecord r = TabRecord(body, &p, thickness, &tab, &errorCode, &pmark, static_cast<unsigned>(-1));
    const int result = KrMExtrudeClosedProfile(r);
    TWDropMark(pmark);  // the build's retry mark: the tab keeps its work either way
    return result;
  });
}

int32_t ZB_api_sec_tab_open_profile(int32_t *body, int32_t profile, int32_t sketchFace, double x, double y, double z,
                                    double thickness, int32_t extensionMode, int32_t computeVersion) {
  if (!SecondaryTabRequestIsSound(body, profile, sketchFace, x, y, z, thickness)) return TW_EXPORT_FAILED;
  return TWRunFeatureExport(body, true, {body}, [&]() -> int32_t {
    int ends[2] = {0, 0};
    SecondaryTab tab;
    const int32_t status = PrepareSecondaryTab(profile, sketchFace, x, y, z, ends, &tab);
    if (status) return status;
    int p = profile, errorCode = 0, pmark = 0;
    KrMBuildRecord r = TabRecord(body, &p, thickness, &tab, &errorCode, &pmark, static_cast<unsigned>(computeVersion));
    r.firstEnd = ends[0];
    r.secondEnd = ends[1];
    r.side = kTWSMOptionNone;
    r.extensionMode = extensionMode;
    const int result = KrMExtrudeOpenProfile(r);
    TWDropMark(pmark);  // the build's retry mark: the tab keeps its work either way
    return result;
  });
}

int32_t ZB_api_createSyncTab(int32_t profileCount, int32_t profile, double x, double y, double z, double thickness,
                             int32_t value, TWSMSyncData **syncData) {
  // The profile sheet does not outlive the call: the tab consumes it, or it is deleted here,
  // also after a refusal or a rolled-back build.
  TWProfileRecord record;
  record.sheet = profile;
  // Only a sheet is a profile: any other body the host names is left alone.
  auto isSheet = [&] {
    int type = 0;
    return TWIsBodyTag(profile) && QZ_BODY_ask_type(profile, &type) == 0 && type == QZ_BODY_type_sheet_c;
  };
  auto dropProfile = [&](int32_t status) {
    if (record.sheet != 0 && isSheet()) TWDeleteScratch(profile);
    return status;
  };
  if (syncData) *syncData = nullptr;
  if (!isSheet()) return TW_EXPORT_FAILED;
  // One record is all the export hands on.
  if (profileCount != 1 || !TWAllFinite({x, y, z}) || !TWIsThicknessValue(thickness))
    return dropProfile(TW_EXPORT_FAILED);
  if (syncData) *syncData = new (std::nothrow) TWSMSyncData();
  int body = 0, endCap = 0, startCap = 0, statusWord = 0;
  const int32_t status = TWRunFeatureExport(&body, true, [&]() -> int32_t {
    TWSyncTabRequest request{.profileCount = 1,
                             .profiles = &record,
                             .thickness = thickness,
                             .unused5 = 0,
                             .naming1 = 0,
                             .naming2 = 0,
                             .part = &body,
                             .endCap = &endCap,
                             .startCap = &startCap,
                             .status = &statusWord,
                             .newPart = value,
                             .unused13 = 0,
                             .faceTrackMap = nullptr,
                             .syncData = syncData ? *syncData : nullptr};
    TWMakeUnitDirection(x, y, z, request.direction);
    return TWExportFailIfNegative(api_create_tab_sync(request));
  });
  if (status != 0) {
    // The rolled-back build gave the profile back; a plate record of it is no one's.
    record.sheet = profile;
    if (syncData) ZBFreeSyncData(syncData);
  }
  return dropProfile(status);
}

int32_t ZB_api_create_flange(TWSMFlangeParams params) {
  // The record made here is the host's on success; a failed flange gives it back, so that the
  // host is not left holding plates of a rolled-back build.
  TWSMSyncData **out = params.syncData;
  if (!TWIsThicknessValue(params.thickness) || !TWIsLengthValue(params.bendRadius) ||
      !TWIsNeutralFactorValue(params.neutralFactor) || !TWAllFinite({params.bendAngle, params.offset}) ||
      !TWIsLengthValue(params.reliefWidth) || !TWIsLengthValue(params.reliefDepth) || !TWIsBodyTag(params.body) ||
      !TWIsBodyTag(params.profile) || !TWIsTopolOfBody(params.sideFace, QZ_CLASS_face, params.body) ||
      !TWIsTopolOfBody(params.edge, QZ_CLASS_edge, params.body)) {
    if (params.wantSyncData && out) *out = nullptr;
    return TW_EXPORT_FAILED;
  }
  // A profile reaching past its edge into a bend would be built, but the part could not be
  // flattened: it is refused before anything changes.
  bool past = false;
  if (TWSMProfileRunsPastABend(params.profile, params.edge, &past) != 0 || past) {
    if (params.wantSyncData && out) *out = nullptr;
    return TW_EXPORT_FAILED;
  }
  const bool made = params.wantSyncData && out;
  if (made) {
    *out = nullptr;
    *out = new (std::nothrow) TWSMSyncData();
  }
  TWSMSyncData *sync = out ? *out : nullptr;
  const TWSMFlangeRequest request{.profile = params.profile,
                                  .sideFace = params.sideFace,
                                  .edge = params.edge,
                                  .thickness = params.thickness,
                                  .positionCode = params.positionCode,
                                  .bendRadius = params.bendRadius,
                                  .neutralFactor = params.neutralFactor,
                                  .bendAngle = params.bendAngle,
                                  .reliefType = params.reliefType,
                                  .reliefWidth = params.reliefWidth,
                                  .reliefDepth = params.reliefDepth,
                                  .extentCode = params.extentCode,
                                  .offsetCode = params.offsetCode,
                                  .offset = params.offset,
                                  .secondNamingTag = params.secondNamingTag,
                                  .computeVersion = params.computeVersion,
                                  .extendRelief = params.extendRelief,
                                  .wantSyncData = params.wantSyncData};
  const int32_t status = TWRunFeatureExport(&params.body, true, [&]() -> int32_t {
    const int32_t built = TWExportFailIfOutcome(TWSMCreateFlange(&params.body, request, sync));
    // The flange's edges are named by their faces before the completion, which would name them
    // in the order the flange's booleans happened to leave them.
    if (built != 0) return built;
    return TWSMNameUnnamedEdgesByFaces(params.body) == 0 ? 0 : TW_EXPORT_FAILED;
  });
  if (status != 0 && made) ZBFreeSyncData(out);
  return status;
}

// ---- unbend, rebend, flatten --------------------------------------------------------------------

int32_t ZB_api_unbend(int32_t body, int32_t stationaryFace, double thickness, const int32_t *bendIds,
                      uint32_t bendCount, int32_t computeVersion, int32_t complete, int32_t optionFlag,
                      int32_t optionValue) {
  if (!TWIsThicknessValue(thickness) || !TWIsStationaryOfBody(stationaryFace, body)) return TW_EXPORT_FAILED;
  return RunFoldExport(&body, bendIds, bendCount, complete, optionFlag, optionValue, [&](TAG_LIST *bends) -> int32_t {
    int scratch = 0;
    return TWExportFailIfOutcome(TWSMUnbend(&body, stationaryFace, thickness, bends, 0, 0, &scratch,
                                            static_cast<unsigned>(computeVersion), optionFlag ? 1 : 0,
                                            optionFlag ? optionValue : 0));
  });
}

int32_t ZB_api_rebend(const int32_t *bendIds, uint32_t bendCount, int32_t stationaryEntity, double thickness,
                      int32_t body, int32_t computeVersion, int32_t complete, int32_t optionFlag, int32_t optionValue) {
  if (!TWIsThicknessValue(thickness) || !TWIsStationaryOfBody(stationaryEntity, body)) return TW_EXPORT_FAILED;
  return RunFoldExport(&body, bendIds, bendCount, complete, optionFlag, optionValue, [&](TAG_LIST *bends) -> int32_t {
    PartOutcome outcome;
    TWSMRebend(TWSMRebendArgs{&outcome, bends, stationaryEntity, thickness, 0, kRebendFeatureType,
                              static_cast<unsigned>(computeVersion), 0, 0, &body, optionFlag ? 1 : 0,
                              optionFlag ? optionValue : 0});
    return TWExportFailIfOutcome(outcome);
  });
}

int32_t ZB_api_FlattenAsSolid(int32_t body, int32_t referenceEdge, int32_t referenceVertex, int32_t, int32_t,
                              int32_t version, int32_t outerType, int32_t innerType, double outerValue,
                              double innerValue, int32_t removeRipRelief, int32_t simplify, double minArcLength,
                              double devTol, int32_t placeFlat, int32_t keepDeformWebHoles, int32_t) {
  // The reference edge places the flat, so it must be an edge of this body, alive.
  // The reference vertex fixes the flat's origin on that edge: without it there is no frame.
  if (!TWIsBodyTag(body) || !TWIsTopolOfBody(referenceEdge, QZ_CLASS_edge, body) ||
      !TWIsTopolOfBody(referenceVertex, QZ_CLASS_vertex, body))
    return TW_EXPORT_FAILED;
  if (!TWIsLengthValue(outerValue) || !TWIsLengthValue(innerValue) || !TWIsLengthValue(minArcLength) ||
      !TWIsLengthValue(devTol))
    return TW_EXPORT_FAILED;
  return TWRunFeatureExport(&body, true, [&]() -> int32_t {
    TWSMFlatPlacement placement{};
    placement.root_pt = TWMathMakePoint(0, 0, 0);
    placement.normal = TWMathMakeDirection(0, 0, 1);
    placement.u_direction = TWMathMakeDirection(1, 0, 0);
    TAG_LIST entities;
    entities.add(referenceEdge);
    int unfoldError = 0, error = 0, panelError = 0, cornerError = 0, simplifyError = 0;
    TWSMFlattenAsSolidArgs args{};
    args.base_body = body;
    args.ref_edge = referenceEdge;
    args.ref_vertex = referenceVertex;
    args.placement = &placement;
    args.entities = &entities;
    args.version = static_cast<unsigned>(version);
    args.outer_corner_treatment_type = outerType;
    args.inner_corner_treatment_type = innerType;
    args.outer_corner_treatment_value = outerValue;
    args.inner_corner_treatment_value = innerValue;
    args.remove_rip_relief = removeRipRelief;
    args.simplify_bsplines = simplify;
    args.min_arc_length = minArcLength;
    args.dev_tol = devTol;
    args.unfold_error = &unfoldError;
    args.error = &error;
    args.panel_corner_error = &panelError;
    args.corner_error = &cornerError;
    args.simplify_error = &simplifyError;
    args.place_flat = placeFlat;
    args.keep_deform_web_holes = keepDeformWebHoles;
    return TWExportFailIfNegative(TWSMFlattenAsSolid(args));
  });
}

// ---- contour flanges and hem --------------------------------------------------------------------

int32_t ZB_api_base_contour_flange(int32_t profile, double thickness, double bendRadius, int32_t extentSide, double x,
                                   double y, double z, double extentDistance, int32_t extentType, int32_t radiusSide,
                                   int32_t bodyOption, double neutralFactor, int32_t endExtensionCode,
                                   int32_t startEndCode, int32_t endEndCode, int32_t, int32_t, int32_t, int32_t,
                                   double startEndValue, double endEndValue, int32_t endFlag, int32_t computeVersion,
                                   int32_t *messageId, int32_t syncFlag, TWSMSyncData **syncData) {
  const bool made = syncFlag && syncData;
  if (made) *syncData = nullptr;
  // Lengths and factors the flange cannot be made of are refused before anything is built; a
  // thickness too thin is the flange's own refusal.
  // The flange is the profile run square to its plane: a profile out of square makes corners
  // that are no bends, which can never be unbent.
  if (!TWIsProfileSquareTo(profile, x, y, z) || !std::isfinite(thickness) || !TWIsLengthValue(bendRadius) ||
      !TWIsLengthValue(extentDistance) || !TWIsNeutralFactorValue(neutralFactor) || !TWAllFinite({x, y, z}) ||
      !TWAllFinite({startEndValue, endEndValue}))
    return TW_EXPORT_FAILED;
  if (made) *syncData = new (std::nothrow) TWSMSyncData();
  TWSMSyncData *sync = made ? *syncData : nullptr;
  int body = profile;
  const int32_t status = TWRunFeatureExport(&body, true, [&]() -> int32_t {
    if (NameUnnamedProfileEdges(profile) != 0) return TW_EXPORT_FAILED;
    double unit[3];
    TWMakeUnitDirection(x, y, z, unit);
    const TWSMContourFlangeParams params{.profile = profile,
                                         .thickness = thickness,
                                         .bendRadius = bendRadius,
                                         .extentSide = extentSide,
                                         .direction = unit,
                                         .extentDistance = extentDistance,
                                         .extentType = extentType,
                                         .radiusSide = radiusSide,
                                         .bodyOption = bodyOption,
                                         .neutralFactor = neutralFactor,
                                         .recomputeContext = 0,
                                         .secondRecomputeContext = 0,
                                         .endExtensionCode = endExtensionCode,
                                         .startEndCode = startEndCode,
                                         .endEndCode = endEndCode,
                                         .startEndValue = startEndValue,
                                         .endEndValue = endEndValue,
                                         .endFlag = endFlag,
                                         .featureType = kTWSMContourFlangeFeatureType,
                                         .computeVersion = 0};
    if (!syncFlag) {
      PartOutcome outcome;
      if (!TWSMBaseContourFlange(&outcome, params).Success()) return TW_EXPORT_FAILED;
    } else {
      int open = 0, first = 0, second = 0;
      double start[3];
      if (TWIsOpenWireBody(profile, &open, &first, &second) != 0 || !open || TWGetVertexPoint(first, start) != 0)
        return TW_EXPORT_FAILED;
      TWSMContourFlangeParams synced = params;
      synced.computeVersion = static_cast<unsigned>(computeVersion);
      if (TWSMSyncBaseContourFlange(synced, messageId, start, sync) < 0) return TW_EXPORT_FAILED;
    }
    return TWSMPlaceSMPartAttribute(profile, thickness) ? 0 : TW_EXPORT_FAILED;
  });
  if (status != 0 && made) ZBFreeSyncData(syncData);
  return status;
}

int32_t ZB_api_secondary_contour_flange(int32_t body, int32_t profile, int32_t connectEdge, double thickness,
                                        double bendRadius, int32_t extentParameter, int32_t extentSide, double x,
                                        double y, double z, double extentLength, int32_t extentType,
                                        int32_t bodyOption, double neutralFactor, int32_t reliefType,
                                        double reliefWidth, double reliefDepth, int32_t flangeType,
                                        int32_t endExtensionCode, int32_t startEndCode, int32_t endEndCode, int32_t,
                                        int32_t, int32_t, int32_t, double startEndValue, double endEndValue,
                                        int32_t endFlag, int32_t computeVersion, int32_t reliefOption,
                                        int32_t *messageId, int32_t syncFlag, TWSMSyncData **syncData) {
  const bool made = syncFlag && syncData;
  if (made) *syncData = nullptr;
  // Lengths and factors no flange can be made of are refused before anything is built; a
  // thickness too thin is the flange's own refusal.
  if (!TWIsBodyTag(body) || !TWIsProfileSquareTo(profile, x, y, z) || !TWIsTopolOfBody(connectEdge, QZ_CLASS_edge, body) ||
      !std::isfinite(thickness) || !TWIsLengthValue(bendRadius) || !TWIsLengthValue(extentLength) ||
      !TWIsNeutralFactorValue(neutralFactor) || !TWAllFinite({x, y, z}) ||
      !TWAllFinite({reliefWidth, reliefDepth, startEndValue, endEndValue}))
    return TW_EXPORT_FAILED;
  if (made) *syncData = new (std::nothrow) TWSMSyncData();
  TWSMSyncData *sync = made ? *syncData : nullptr;
  const int32_t status = TWRunFeatureExport(&body, true, [&]() -> int32_t {
    double unit[3];
    TWMakeUnitDirection(x, y, z, unit);
    const TWSMSecondaryContourFlangeParams params{.body = &body,
                                                  .profile = profile,
                                                  .connectEdge = connectEdge,
                                                  .thickness = thickness,
                                                  .bendRadius = bendRadius,
                                                  .extentParameter = extentParameter,
                                                  .extentSide = extentSide,
                                                  .direction = unit,
                                                  .extentLength = extentLength,
                                                  .extentType = extentType,
                                                  .bodyOption = bodyOption,
                                                  .neutralFactor = neutralFactor,
                                                  .reliefType = reliefType,
                                                  .reliefWidth = reliefWidth,
                                                  .reliefDepth = reliefDepth,
                                                  .flangeType = flangeType,
                                                  .endExtensionCode = endExtensionCode,
                                                  .startEndCode = startEndCode,
                                                  .endEndCode = endEndCode,
                                                  .startEndValue = startEndValue,
                                                  .endEndValue = endEndValue,
                                                  .endFlag = endFlag,
                                                  .recomputeContext = 0,
                                                  .secondRecomputeContext = 0,
                                                  .computeVersion = static_cast<unsigned>(computeVersion),
                                                  .reliefOption = reliefOption,
                                                  .messageId = messageId};
    if (!syncFlag) {
      PartOutcome outcome;
      return TWSMSecondaryContourFlange(&outcome, params).Success() ? 0 : TW_EXPORT_FAILED;
    }
    return TWSMSyncSecondaryContourFlange(params, sync) < 0 ? TW_EXPORT_FAILED : 0;
  });
  if (status != 0 && made) ZBFreeSyncData(syncData);
  return status;
}

namespace {

// The tokens the host gave the chain's edges, read before the flanges replace the edges.
std::set<int> ChainEdgeTokens(const TAG_LIST &edges) {
  std::set<int> tokens;
  for (int e : edges.to_vector()) {
    int token = 0;
    if (e && KrMGetMonikerTableAttribute(e, &token, nullptr) == 0) tokens.insert(token);
  }
  return tokens;
}

// The chain's edges are the host's naming sources for this feature only.
int DeleteChainEdgeTokens(int body, const std::set<int> &tokens) {
  TAG_LIST edges;
  if (!query_topology(body, TWEdgeClass, &edges)) return TW_E_FAIL;
  for (int e : edges.to_vector()) {
    int token = 0;
    if (e && KrMGetMonikerTableAttribute(e, &token, nullptr) == 0 && tokens.count(token) &&
        TWSMDeleteMonikerTableAndMarkAttributes(e) != 0)
      return TW_E_FAIL;
  }
  return TW_OK;
}

}  // namespace

int32_t ZB_api_chained_contour_flange(int32_t body, int32_t profile, int32_t connectEdge, const int32_t *chainEdgeIds,
                                      uint32_t chainEdgeCount, double thickness, double bendRadius,
                                      int32_t extentParameter, [[maybe_unused]] int32_t extentSide, double x, double y,
                                      double z, double extentLength, int32_t extentType, int32_t bodyOption,
                                      double neutralFactor, int32_t reliefType, double reliefWidth, double reliefDepth,
                                      int32_t flangeType, int32_t endExtensionCode, int32_t startEndCode,
                                      int32_t endEndCode, int32_t, int32_t, int32_t, int32_t, double startEndValue,
                                      double endEndValue, int32_t endFlag, int32_t dataModelCode, double cornerSize,
                                      int32_t computeVersion, int32_t reliefOption, double jointRadius,
                                      int32_t keepJointBends, int32_t *messageId, int32_t syncFlag,
                                      TWSMSyncData **syncData) {
  // extentSide is not read: every flange of a chain runs one way along its edge.
  const bool made = syncFlag && syncData;
  if (made) *syncData = nullptr;
  if (!TWIsBodyTag(body) || !TWIsProfileSquareTo(profile, x, y, z) || !TWIsTopolOfBody(connectEdge, QZ_CLASS_edge, body) ||
      !TWAreTopolsOfBody(chainEdgeIds, chainEdgeCount, QZ_CLASS_edge, body) || !std::isfinite(thickness) ||
      !TWIsLengthValue(bendRadius) || !TWIsLengthValue(extentLength) || !TWIsNeutralFactorValue(neutralFactor) ||
      !TWAllFinite({x, y, z}) || !TWAllFinite({reliefWidth, reliefDepth, startEndValue, endEndValue, cornerSize, jointRadius}))
    return TW_EXPORT_FAILED;
  if (made) *syncData = new (std::nothrow) TWSMSyncData();
  TWSMSyncData *sync = made ? *syncData : nullptr;
  const int32_t status = TWRunFeatureExport(&body, true, [&]() -> int32_t {
    TAG_LIST chain;
    if (!ToList(chainEdgeIds, chainEdgeCount, &chain)) return TW_EXPORT_FAILED;
    TAG_LIST named = chain;
    named.add(connectEdge);
    const std::set<int> tokens = ChainEdgeTokens(named);
    double unit[3];
    TWMakeUnitDirection(x, y, z, unit);
    const TWSMChainedContourFlangeParams params{.body = &body,
                                                .profile = profile,
                                                .connectEdge = connectEdge,
                                                .chainEdges = &chain,
                                                .thickness = thickness,
                                                .bendRadius = bendRadius,
                                                .extentParameter = extentParameter,
                                                .direction = unit,
                                                .extentLength = extentLength,
                                                .extentType = extentType,
                                                .bodyOption = bodyOption,
                                                .neutralFactor = neutralFactor,
                                                .reliefType = reliefType,
                                                .reliefWidth = reliefWidth,
                                                .reliefDepth = reliefDepth,
                                                .flangeType = flangeType,
                                                .endExtensionCode = endExtensionCode,
                                                .startEndCode = startEndCode,
                                                .endEndCode = endEndCode,
                                                .startEndValue = startEndValue,
                                                .endEndValue = endEndValue,
                                                .endFlag = endFlag,
                                                .dataModelCode = dataModelCode,
                                                .cornerSize = cornerSize,
                                                .jointRadius = jointRadius,
                                                .recomputeContext = 0,
                                                .secondRecomputeContext = 0,
                                                .computeVersion = static_cast<unsigned>(computeVersion),
                                                .reliefOption = reliefOption,
                                                .keepJointBends = keepJointBends,
                                                .featureType = kTWSMContourFlangeFeatureType,
                                                .namingContext = 0};
    if (!syncFlag) {
      PartOutcome outcome;
      if (!TWSMChainedContourFlange(&outcome, params).Success()) return TW_EXPORT_FAILED;
    } else if (TWSMSyncChainedContourFlange(params, messageId, sync) < 0) {
      return TW_EXPORT_FAILED;
    }
    return DeleteChainEdgeTokens(body, tokens) == 0 ? 0 : TW_EXPORT_FAILED;
  });
  if (status != 0 && made) ZBFreeSyncData(syncData);
  return status;
}

int32_t ZB_api_CreateHemFlange(int32_t body, const int32_t *edgeIds, uint32_t edgeCount, int32_t hemType,
                               double bendRadius, double firstLength, double offset, double secondLength,
                               double sweep, int32_t setbackMode, int32_t reliefType, double reliefWidth,
                               double reliefDepth, int32_t endExtensionCode, double endValue, int32_t bodyOption,
                               double neutralFactor, int32_t computeVersion, int32_t *messageId, int32_t syncFlag,
                               TWSMSyncData **syncData) {
  const bool made = syncFlag && syncData;
  if (made) *syncData = nullptr;
  // A hem type that draws no fold is the hem's own refusal, which tells a history-free host why.
  if (!TWIsBodyTag(body) || !TWAreTopolsOfBody(edgeIds, edgeCount, QZ_CLASS_edge, body) || !TWIsLengthValue(bendRadius) ||
      !TWIsNeutralFactorValue(neutralFactor) ||
      !TWAllFinite({firstLength, offset, secondLength, sweep, reliefWidth, reliefDepth, endValue}))
    return TW_EXPORT_FAILED;
  if (made) *syncData = new (std::nothrow) TWSMSyncData();
  TWSMSyncData *sync = made ? *syncData : nullptr;
  const int32_t status = TWRunFeatureExport(&body, true, [&]() -> int32_t {
    TAG_LIST edges;
    if (!ToList(edgeIds, edgeCount, &edges)) return TW_EXPORT_FAILED;
    const TWSMHemParams params{.body = &body,
                               .hemEdges = &edges,
                               .hemType = hemType,
                               .bendRadius = bendRadius,
                               .firstLength = firstLength,
                               .offset = offset,
                               .secondLength = secondLength,
                               .sweep = sweep,
                               .setbackMode = setbackMode,
                               .reliefType = reliefType,
                               .reliefWidth = reliefWidth,
                               .reliefDepth = reliefDepth,
                               .endExtensionCode = endExtensionCode,
                               .endValue = endValue,
                               .bodyOption = bodyOption,
                               .neutralFactor = neutralFactor,
                               .computeVersion = static_cast<unsigned>(computeVersion),
                               .messageId = messageId,
                               .recomputeContext = 0,
                               .secondRecomputeContext = 0,
                               .namingContext = 0};
    if (!syncFlag) {
      if (KrMCreateHemAPI(params) == 0) return 0;
      TWPrintMessage("Failed in KrMCreateHemAPI : HemFlange Assoc Func\n");
      return TW_EXPORT_FAILED;
    }
    if (TWSMSyncCreateHemAPI(params, sync) == 0) return 0;
    TWPrintMessage("Failed in TWSMSyncCreateHemAPI : ZB WRAP\n");
    return TW_EXPORT_FAILED;
  });
  if (status != 0 && made) ZBFreeSyncData(syncData);
  return status;
}

// ---- inserted bend, jog, break corner -------------------------------------------------------------

int32_t ZB_api_insert_bend(int32_t body, int32_t profile, double thickness, double bendRadius, double bendAngle,
                           double x, double y, double z, int32_t directionCode, int32_t sideCode, int32_t positionCode,
                           int32_t reliefType, double reliefWidth, double reliefDepth, int32_t endCapOption,
                           int32_t bendMode, int32_t extentCode, int32_t, double neutralFactor, uint8_t extendRelief,
                           uint8_t historyFree, TWSMSyncData **syncData) {
  // The record is empty on success (the inserted bend adds no plates); a failed bend gives back
  // the one it made.
  const bool made = historyFree && syncData;
  if (!TWIsThicknessValue(thickness) || !TWIsLengthValue(bendRadius) || !TWIsNeutralFactorValue(neutralFactor) ||
      !TWIsBendAngleValue(bendAngle) || !TWAllFinite({x, y, z, reliefWidth, reliefDepth}) || !TWIsBodyTag(body) ||
      !TWIsBodyTag(profile) || !TWIsOneOf(directionCode, {7, 8}) || !TWIsOneOf(sideCode, {1, 2}) ||
      !TWIsOneOf(positionCode, {1, 2, 3, 4, 5})) {
    if (made) *syncData = nullptr;
    return TW_EXPORT_FAILED;
  }
  if (made) *syncData = new (std::nothrow) TWSMSyncData();
  const int32_t status = TWRunFeatureExport(&body, true, [&]() -> int32_t {
    double unit[3];
    TWMakeUnitDirection(x, y, z, unit);
    TWSMSegmentFaceMultimap segments;  // filled for the host's profile consumption; this export does not read it
    return TWExportFailIfOutcome(api_place_bend(&body, profile, thickness, bendRadius, bendAngle, unit, directionCode,
                                                sideCode, positionCode, reliefType, reliefWidth, reliefDepth,
                                                endCapOption, bendMode, extentCode, neutralFactor, extendRelief, 0,
                                                &segments, historyFree, made ? *syncData : nullptr));
  });
  if (status != 0 && made) ZBFreeSyncData(syncData);
  return status;
}

int32_t ZB_api_jog(int32_t body, int32_t profile, double x, double y, double z, double thickness, double bendRadius,
                   double bendAngle, double offset, int32_t offsetCode, int32_t directionCode, int32_t sideCode,
                   int32_t positionCode, int32_t reliefType, double reliefDim1, double reliefDim2, int32_t endCapOption,
                   int32_t extentCode, int32_t unused, uint32_t computeVersion, double neutralFactor,
                   uint8_t extendRelief, uint8_t historyFree, TWSMSyncData **syncData) {
  // The record is empty on success (the jog adds no plates); a failed jog gives back the one it
  // made.
  const bool made = historyFree && syncData;
  // The jog's sense is the direction code's: its height is a length.
  if (!TWIsThicknessValue(thickness) || !TWIsLengthValue(bendRadius) || !TWIsNeutralFactorValue(neutralFactor) ||
      !TWIsBendAngleValue(bendAngle) || !TWAllFinite({x, y, z, reliefDim1, reliefDim2}) ||
      !(std::isfinite(offset) && offset > 0) || !TWIsBodyTag(body) || !TWIsBodyTag(profile) ||
      !TWIsOneOf(directionCode, {7, 8}) || !TWIsOneOf(sideCode, {1, 2}) || !TWIsOneOf(positionCode, {4, 5, 9})) {
    if (made) *syncData = nullptr;
    return TW_EXPORT_FAILED;
  }
  if (made) *syncData = new (std::nothrow) TWSMSyncData();
  const int32_t status = TWRunFeatureExport(&body, true, [&]() -> int32_t {
    double unit[3];
    TWMakeUnitDirection(x, y, z, unit);
    TWSMSegmentFaceMultimap segments;  // filled for the host's profile consumption; this export does not read it
    return TWExportFailIfOutcome(api_place_jog(&body, profile, unit, thickness, bendRadius, bendAngle, offset,
                                               offsetCode, directionCode, sideCode, positionCode, reliefType,
                                               reliefDim1, reliefDim2, endCapOption, extentCode, unused,
                                               neutralFactor, 0, computeVersion, extendRelief, &segments, historyFree,
                                               made ? *syncData : nullptr, 0, 0, 0));
  });
  if (status != 0 && made) ZBFreeSyncData(syncData);
  return status;
}

int32_t ZB_api_place_brkcnr(int32_t body, const int32_t *cornerIds, uint32_t cornerCount, double value, int32_t type,
                            int32_t version) {
  // A chamfer's leg or a round's radius: a length above zero.
  if (!TWAreTopolsOfBody(cornerIds, cornerCount, QZ_CLASS_edge, body) || !TWIsOneOf(type, {39, 41}) ||
      !(std::isfinite(value) && value > 0))
    return TW_EXPORT_FAILED;
  return TWRunFeatureExport(&body, true, [&]() -> int32_t {
    TAG_LIST corners;
    if (!ToList(cornerIds, cornerCount, &corners)) return TW_EXPORT_FAILED;
    // The cell hears of skipped corners; the host is not told of them.
    int warning = 0;
    return TWExportFailIfNegative(
        KrMBreakCornerFunction(0, &corners, body, value, type, 0, static_cast<unsigned>(version), &warning));
  });
}

// ---- close corner -----------------------------------------------------------------------------------

int32_t ZB_api_close_corner(int32_t body, const int32_t *cornerEdgeIds, uint32_t cornerEdgeCount, int32_t closureCode,
                            double thickness, int32_t treatmentCode, double *treatmentValue, double gap,
                            double overlapRatio, int32_t computeVersion, int32_t reliefOnly, double reliefOffset,
                            int32_t reliefAtCornerVertex, double slotAngle1, double slotAngle2, double rectangleSide1,
                            double rectangleSide2, int32_t syncFlag, TWSMSyncCornerData **cornerSyncData,
                            int32_t useCornerPatch) {
  if (cornerSyncData) *cornerSyncData = nullptr;
  if (!CloseCornerRequestIsSound(body, cornerEdgeIds, cornerEdgeCount, closureCode, thickness, treatmentCode,
                                 treatmentValue,
                                 {gap, overlapRatio, reliefOffset, slotAngle1, slotAngle2, rectangleSide1, rectangleSide2},
                                 computeVersion))
    return TW_EXPORT_FAILED;
  TWSMSyncCornerData *made = nullptr;
  if (cornerSyncData) {
    if (syncFlag) made = new (std::nothrow) TWSMSyncCornerData;
    *cornerSyncData = made;
  }
  const int32_t status = TWRunFeatureExport(&body, true, [&]() -> int32_t {
    TAG_LIST corners;
    if (cornerEdgeCount == 0 || !ToList(cornerEdgeIds, cornerEdgeCount, &corners)) return TW_EXPORT_FAILED;
    int word = 0;
    const TWSMCloseCornerParams params{.ClosureCode = closureCode,
                                       .Thickness = thickness,
                                       .TreatmentCode = treatmentCode,
                                       .Diameter = treatmentValue,
                                       .Gap = gap,
                                       .OverlapRatio = overlapRatio,
                                       .Status = &word,
                                       .Version = static_cast<unsigned>(computeVersion),
                                       .SyncMode = syncFlag,
                                       .FaceSetsOut = made,
                                       .ReliefOnly = reliefOnly,
                                       .ReliefOffset = reliefOffset,
                                       .ReliefAtCornerVertex = reliefAtCornerVertex,
                                       .SlotAngle1 = slotAngle1,
                                       .SlotAngle2 = slotAngle2,
                                       .RectangleSide1 = rectangleSide1,
                                       .RectangleSide2 = rectangleSide2,
                                       .UseCornerPatch = useCornerPatch};
    return TWExportFailIfNegative(TWSMCloseCorners(0, body, &corners, params));
  });
  // A failed request hands no record to the host, so nothing is left for it to free.
  if (status != 0 && made) ZBFreeSyncCornerData(cornerSyncData);
  return status;
}

// ---- formed features, conversion, rip -------------------------------------------------------------

int32_t ZB_api_create_DimpleDrawnCutout(int32_t dimple, int32_t body, int32_t profile, const double direction[3],
                                        int32_t profileSide, double thickness, double depth, int32_t reverse,
                                        double punchRadius, double dieRadius, double taperAngle, int32_t dimensionSide,
                                        double cornerRadius, int32_t depthReference, int32_t roundsCode,
                                        int32_t treatmentCode, int32_t computeVersion) {
  // The sense is the reverse flag's: a depth of no size, or one below zero, presses nothing (a
  // negative one once formed the cup against the direction and answered 0). A NaN corner radius
  // or a negative punch radius was passed over and the cup formed. A slanted direction sheared
  // the cup. Each code is one the request lists: a dimension side of neither 4 nor 5 was read
  // as the outside.
  if (!direction || !TWIsSquareToSheetAt(body, profile, TWVectorFrom(direction)) || !TWIsThicknessValue(depth) ||
      !TWIsThicknessValue(thickness) || !TWIsLengthValue(punchRadius) || !TWIsLengthValue(dieRadius) ||
      !TWIsLengthValue(cornerRadius) || !std::isfinite(taperAngle) ||
      !TWIsOneOf(dimensionSide, {kKrMDimpleOutsideDimension, kKrMDimpleInsideDimension}) ||
      !TWIsOneOf(reverse, {0, 1}) || !TWIsOneOf(depthReference, {0, kKrMDimpleDepthAddsThickness}) ||
      !TWIsOneOf(roundsCode, {0, kKrMDimpleMakeRounds}) || !TWIsOneOf(treatmentCode, {0, kKrMDimpleTreatProfile}))
    return TW_EXPORT_FAILED;
  return TWRunFeatureExport(&body, true, [&]() -> int32_t {
    double unit[3];
    TWMakeUnitDirection(direction[0], direction[1], direction[2], unit);
    KrMProfileGeometry geometry{};
    double start[6] = {0, 0, 0, 0, 0, 0};
    if (TWGetProfileGeometry(profile, &geometry) ||
        TWGetStartPointAndTangentOnProfileGeometry(&geometry, start, start + 3, 0) < 0)
      return TW_EXPORT_FAILED;
    int32_t detail = 0;
    return KrMCreateDimpleDrawnCutout({.dimple = dimple,
                                       .part = body,
                                       .profile = profile,
                                       .profileSide = profileSide,
                                       .thickness = thickness,
                                       .depth = depth,
                                       .reverse = reverse,
                                       .punchRadius = punchRadius,
                                       .dieRadius = dieRadius,
                                       .taperAngle = taperAngle,
                                       .dimensionSide = dimensionSide,
                                       .cornerRadius = cornerRadius,
                                       .depthReference = depthReference,
                                       .roundsCode = roundsCode,
                                       .treatmentCode = treatmentCode,
                                       .errorDetail = &detail,
                                       .computeVersion = static_cast<unsigned>(computeVersion),
                                       .direction = unit,
                                       .start = start});
  });
}

int32_t ZB_api_place_louver(int32_t body, int32_t wireBody, const double firstPoint[3], const double secondPoint[3],
                            const double direction[3], int32_t louverType, double depth, int32_t depthDirection,
                            double height, int32_t heightDirection, int32_t louverRound, double punchRadius,
                            double dieRadius, double thickness) {
  // The two direction flags name one flipped side each; any other value was read as the side as
  // drawn, so a host that swapped the two flags got a louver on the wrong side and a 0.
  // The two points run along the slit: points off it built the louver where they lay, away from
  // the face the slit picks.
  // Sizes past any sheet reach the modeller's boolean as coordinates it cannot index.
  if (!TWIsOneOf(depthDirection, {0, kKrMLouverDepthFlipped}) || !TWIsOneOf(heightDirection, {0, kKrMLouverHeightFlipped}) ||
      !TWIsLengthValue(depth) || !TWIsLengthValue(height) || !TWIsLengthValue(punchRadius) ||
      !TWIsLengthValue(dieRadius) || !TWIsThicknessValue(thickness) || !firstPoint || !secondPoint || !TWIsBodyTag(wireBody) || !TWIsPointOnTopol(wireBody, TWPointFrom(firstPoint)) ||
      !TWIsPointOnTopol(wireBody, TWPointFrom(secondPoint)))
    return TW_EXPORT_FAILED;
  return TWRunFeatureExport(&body, true, [&]() -> int32_t {
    if (!firstPoint || !secondPoint || !direction) return TW_EXPORT_FAILED;
    double unit[3];
    TWMakeUnitDirection(direction[0], direction[1], direction[2], unit);
    return TWExportFailIfOutcome(KrMPlaceLouver({.baseBody = body,
                                                 .wireBody = wireBody,
                                                 .profilePlaneNormal = TWVectorFrom(unit),
                                                 .startPoint = TWPointFrom(firstPoint),
                                                 .endPoint = TWPointFrom(secondPoint),
                                                 .louverType = louverType,
                                                 .depth = depth,
                                                 .depthDirection = depthDirection,
                                                 .height = height,
                                                 .heightDirection = heightDirection,
                                                 .louverRound = louverRound,
                                                 .punchRadius = punchRadius,
                                                 .dieRadius = dieRadius,
                                                 .sheetThickness = thickness}));
  });
}

int32_t ZB_api_create_bead(int32_t body, int32_t pathCount, int32_t path, const double direction[3], double thickness,
                           int32_t sectionType, double height, double bottomWidth, double sideAngle,
                           double sectionRadius, int32_t roundsCode, double punchRadius, double dieRadius,
                           int32_t directionCode, int32_t endType, double punchLength, int32_t computeVersion) {
  // The rounds' radii are read whenever the rounds code is not 102, the punch length by the
  // punched ends: a NaN radius was passed over and the bead built without its round.
  const bool rounded = roundsCode != kKrMBeadNoRounds;
  // A slanted direction sheared the bead's section along the path.
  if (!direction || !TWIsSquareToSheetAt(body, path, TWVectorFrom(direction)) ||
      (rounded && !(TWIsLengthValue(punchRadius) && TWIsLengthValue(dieRadius))) ||
      (endType == kKrMBeadPunchedEnd && !TWIsLengthValue(punchLength)))
    return TW_EXPORT_FAILED;
  return TWRunFeatureExport(&body, true, [&]() -> int32_t {
    // The header carries one path.
    if (!direction || pathCount != 1) return TW_EXPORT_FAILED;
    double unit[3];
    TWMakeUnitDirection(direction[0], direction[1], direction[2], unit);
    const int paths[1] = {path};
    return TWExportFailIfOutcome(KrMCreateBead({.part = body,
                                                .pathCount = 1,
                                                .paths = paths,
                                                .thickness = thickness,
                                                .sectionType = sectionType,
                                                .height = height,
                                                .bottomWidth = bottomWidth,
                                                .sideAngle = sideAngle,
                                                .sectionRadius = sectionRadius,
                                                .roundsCode = roundsCode,
                                                .punchRadius = punchRadius,
                                                .dieRadius = dieRadius,
                                                .direction = unit,
                                                .directionCode = directionCode,
                                                .endType = endType,
                                                .punchLength = punchLength,
                                                .computeVersion = static_cast<unsigned>(computeVersion)}));
  });
}

int32_t ZB_api_convert_to_SM(int32_t body, const int32_t *edgeIds, uint32_t edgeCount, int32_t baseFace,
                             double *thickness, int32_t reliefType, double reliefDepth, double reliefWidth,
                             double bendRadius, double neutralFactor, int32_t computeVersion, int32_t featureId,
                             int32_t, int32_t recognizeOnly) {
  // The conversion runs on an empty edge list as well; the edges it is given are edges of the body,
  // and the base face a face of it (a base face of another body converted the part about it).
  if (!TWIsTopolOfBody(baseFace, QZ_CLASS_face, body) ||
      (edgeCount > 0 && !TWAreTopolsOfBody(edgeIds, edgeCount, QZ_CLASS_edge, body)) ||
      !TWIsLengthValue(bendRadius) || !TWIsNeutralFactorValue(neutralFactor) || !TWIsLengthValue(reliefDepth) ||
      !TWIsLengthValue(reliefWidth) || !TWIsOneOf(recognizeOnly, {0, 1}))
    return TW_EXPORT_FAILED;
  TAG_LIST edges = TWIdArrayToPartialTagList(edgeIds, edgeCount);
  return TWRunFeatureExport(&body, true, [&]() -> int32_t {
    double computed = 0.0;
    int warning = 0;  // the host's int cannot carry the warning back
    int converted = body;
    const int status = KrMConvertPartToSheetMetal(0, 0, 0, featureId, &warning, static_cast<unsigned>(computeVersion),
                                                  &converted, baseFace, &edges, reliefType, reliefWidth, reliefDepth,
                                                  bendRadius, neutralFactor, &computed, recognizeOnly);
    if (status < 0) return TW_EXPORT_FAILED;
    if (thickness) *thickness = computed;
    return 0;
  });
}

int32_t ZB_api_EdgeRip(int32_t body, const int32_t *edgeIds, uint32_t edgeCount, double gap, int32_t computeVersion,
                       int32_t namingId) {
  // Dead ids, faces, edges of another body, no ids and a gap of no width were passed over and the
  // rip answered 0 with nothing ripped.
  if (!TWAreTopolsOfBody(edgeIds, edgeCount, QZ_CLASS_edge, body) || !TWIsThicknessValue(gap)) return TW_EXPORT_FAILED;
  TAG_LIST edges = TWIdArrayToPartialTagList(edgeIds, edgeCount);
  return TWRunFeatureExport(&body, true, [&]() -> int32_t {
    int status = 0;  // the host is not told the rip's status word
    return TWExportFailIfNegative(KrMEdgeRip(0, namingId, &status, computeVersion, &body, &edges, gap));
  });
}

int32_t ZB_api_CreateGusset(const TWGussetRequest *request, int32_t value) {
  (void)value;  // a plain word cannot carry the gusset's error number back to the host
  int body = request ? request->body : 0;
  return TWRunFeatureExport(&body, true, [&]() -> int32_t {
    if (!request) return TW_EXPORT_FAILED;
    const TWGussetRequest &r = *request;
    // A gusset needs a live body, a size and width above zero, and finite numbers throughout.
    if (!TWIsBodyTag(r.body) || !TWIsThicknessValue(r.size) || !TWIsThicknessValue(r.width) ||
        (r.shape == kKrMGussetFormedRadius && !TWIsLengthValue(r.formedRadius)) ||
        (r.roundType == kKrMGussetRounded && !(TWIsLengthValue(r.roundRadius1) && TWIsLengthValue(r.roundRadius2))) ||
        !TWIsLengthValue(r.patternSpacing) || r.patternCount < 0 ||
        // The codes the request lists; another shape was rounded as a formed radius, another
        // pattern type patterned by no rule.
        !TWIsOneOf(r.shape, {kKrMGussetFullRound, kKrMGussetFormedRadius}) ||
        !TWIsOneOf(r.roundType, {0, kKrMGussetRounded}) ||
        !TWIsOneOf(r.patternType, {kKrMGussetPatternNone, kKrMGussetPatternFit, kKrMGussetPatternCountSpacing,
                                   kKrMGussetPatternFill, kTWSMOptionNone}) ||
        !TWAllFinite({r.offset, r.taperAngle}) || !TWAllFinite(r.sectionOrigin, 3) || !TWAllFinite(r.sectionNormal, 3))
      return TW_EXPORT_FAILED;
    TWGussetParams params;
    params.offset = r.patternType == kTWSMOptionNone ? 0.0 : r.offset;
    params.kind = r.kind;
    params.size = r.size;
    params.width = r.width;
    params.taperAngle = r.taperAngle;
    params.shape = r.shape;
    params.formedRadius = r.shape == kKrMGussetFormedRadius ? r.formedRadius : 0.0;
    params.roundType = r.roundType;
    params.roundRadius1 = r.roundType == kKrMGussetRounded ? r.roundRadius1 : 0.0;
    params.roundRadius2 = r.roundType == kKrMGussetRounded ? r.roundRadius2 : 0.0;
    params.patternType = r.patternType;
    params.patternCount = r.patternCount;
    params.patternSpacing = r.patternSpacing;
    params.thicknessSide = r.thicknessSide;
    params.materialSide = r.materialSide;
    // A gusset at a bend starts from an edge of the part; the driver would take the edge of
    // another body for the bend end nearest to it.
    if (r.kind == kKrMGussetAtBend && !TWIsTopolOfBody(r.extraEntity, QZ_CLASS_edge, r.body)) return TW_EXPORT_FAILED;
    params.bendFace = r.entityCount >= 1 && r.entities ? r.entities[0] : 0;
    for (int32_t i = 0; r.entities && i < r.entityCount; ++i) params.inputEntities.add_no_check(r.entities[i]);
    params.inputEntities.add_no_check(r.extraEntity);
    params.sectionWire = r.sectionWire;
    params.sectionPlane = {TWPointFrom(r.sectionOrigin), TWUnit(TWVectorFrom(r.sectionNormal))};
    int errorNumber = 0;
    return TWExportFailIfNegative(TWCreateGusset(body, 0, 0, r.featureId, 0, &params, r.computeValue,
                                                 kKrMGussetFeatureType, &errorNumber, 0));
  });
}

int32_t ZB_api_GetGussetStartEdgeCandidates(int32_t entity, int32_t *count, int32_t **edges) {
  return TWRunExport(TWExportCatch::All, {count, edges}, [&]() -> int32_t {
    TAG_LIST input, candidates;
    input.add(entity);
    if (TWGetGussetStartEdgeCandidates(&input, &candidates) < 0) return TW_EXPORT_FAILED;
    // A failed allocation hands back no array and still succeeds.
    (void)TWTagListToIdArray(&candidates, count, edges);
    return 0;
  });
}

int32_t ZB_api_GetGussetOriginAndAxis(int32_t body, int32_t entity, double point[3], double direction[3]) {
  // The first argument is the picked bend face, the second the start edge.
  return TWRunExport(TWExportCatch::All, {point, direction}, [&]() -> int32_t {
    TWGussetParams params;
    params.thicknessSide = kKrMGussetSideUnset;
    params.materialSide = kKrMGussetSideUnset;
    params.inputEntities.add_no_check(body);
    params.inputEntities.add_no_check(entity);
    KrMGussetSectionOutputs out;
    out.originOnly = true;
    QZ_tag_t part = 0;
    if (QZ_FACE_ask_body(body, &part)) part = 0;
    if (!TWIsTopolOfBody(entity, QZ_CLASS_edge, part)) return TW_EXPORT_FAILED;
    // A failure writes nothing and says so: a host must not read the untouched outputs as an
    // answer.
    if (TWCreateSectionWireForBendAxisAndPoint(&params, &out, nullptr, part) < 0) return TW_EXPORT_FAILED;
    TWWrite(out.origin, point);
    TWWrite(out.axis, direction);
    return 0;
  });
}

// ---- bend edits -----------------------------------------------------------------------------------

int32_t ZB_api_ResizeBendRadius(int32_t body, const int32_t *bendIds, uint32_t bendCount, double radius, int32_t a,
                                int32_t b) {
  if (!TWIsLengthValue(radius) || !TWIsBodyTag(body)) return TW_EXPORT_FAILED;
  // A bend radius the resize cannot read reaches the host as 948; every other failure, the
  // kernel's own codes among them (21453 reached the host), is 900. The frame rolls the part back.
  int32_t inner = 0;
  const int32_t status = TWRunFeatureExport(&body, true, [&]() -> int32_t {
    TAG_LIST bends;
    // Dead ids, edges and faces of another body were passed over and the resize answered 0.
    if (!ToListOf(bendIds, bendCount, QZ_CLASS_face, body, &bends)) return TW_EXPORT_FAILED;
    inner = KrMResizeBendRadius(body, 0, 0, 0, &bends, radius, &a, b);
    return inner;
  });
  return status != 0 && inner == kKrMBendRadiusUnreadable ? inner : status;
}

int32_t ZB_api_ResizeBendRadius_FixedUnfoldedLength(int32_t body, int32_t stationary, const int32_t *bendIds,
                                                    uint32_t bendCount, double radius, int32_t, int32_t *noFarFace) {
  if (noFarFace) *noFarFace = 0;
  if (!TWIsLengthValue(radius) || !TWIsBodyTag(body)) return TW_EXPORT_FAILED;
  // The edit replaces the body; the names are completed on the body it hands back.
  return TWRunFeatureExport(&body, true, [&]() -> int32_t {
    TAG_LIST bends;
    if (!ToListOf(bendIds, bendCount, QZ_CLASS_face, body, &bends)) return TW_EXPORT_FAILED;
    PartOutcome outcome;
    return TWExportFailIfOutcome(TWSMResizeBendRadiusFixedUnfoldedLength(
        &outcome, {.body = &body,
                   .namingOwner = 0,
                   .namingFlag = 0,
                   .namingFeatureId = 0,
                   .featureType = kFixedLengthResizeFeatureType,
                   .stationaryEntity = stationary,
                   .bends = &bends,
                   .radius = radius,
                   .noFarFace = noFarFace}));
  });
}

int32_t ZB_api_DirectAngleEdit(int32_t body, int32_t value, double angle, double value2, const int32_t *bendIds,
                               uint32_t bendCount, int32_t a, int32_t b) {
  return AngleEdit(TWSMDirectAngleEdit, body, value, angle, value2, bendIds, bendCount, a, b);
}

int32_t ZB_api_ChangeBendAngle(int32_t body, int32_t value, double angle, double value2, const int32_t *bendIds,
                               uint32_t bendCount, int32_t a, int32_t b) {
  return AngleEdit(TWSMChangeBendAngle, body, value, angle, value2, bendIds, bendCount, a, b);
}

int32_t ZB_api_DeleteMultipleFABAttributes(int32_t body, int32_t *result) {
  // The result (1 done, 0 refused with the body unchanged) is the answer: without a place for it
  // the host could not tell a refusal from a success.
  return TWRunExport(TWExportCatch::All, {result}, [&]() -> int32_t {
    *result = TWSMDeleteMultipleFABAttrib(body);
    return 0;
  });
}

int32_t ZB_api_ComputeAngleFromBend(int32_t bendFace, double *angle) {
  return TWRunExportFailIfNegative({angle}, [&] { return TWSMComputeAngleFromBend(bendFace, angle); });
}

// ---- normal cutout and lofted flange --------------------------------------------------------------

int32_t ZB_api_create_normal_cutout(int32_t *body, int32_t profileCount, const int32_t *profiles,
                                    const double *profilePlane, int32_t extensionMode, int32_t sheetMetalMode,
                                    int32_t fromCount, int32_t toCount, const int32_t *fromEntity,
                                    const int32_t *toEntity, const double *fromPlane, const double *toPlane,
                                    int32_t extentType, int32_t side, double distance, int32_t secondExtent,
                                    int32_t secondSide, double secondDistance, double fromOffset, int32_t fromSide,
                                    double toOffset, int32_t toSide, const TWTreatmentRequest *startRequest,
                                    const TWTreatmentRequest *endRequest, int32_t computeVersion, int32_t oid) {
  // Planes are a point and a normal; a treatment brings an angle and a crown value.
  if (!TWAllFinite({distance, secondDistance, fromOffset, toOffset}) ||
      (profilePlane && !TWAllFinite(profilePlane, 6)) || (fromPlane && !TWAllFinite(fromPlane, 6)) ||
      (toPlane && !TWAllFinite(toPlane, 6)))
    return TW_EXPORT_FAILED;
  for (const TWTreatmentRequest *t : {startRequest, endRequest})
    if (t && !TWAllFinite({t->draftAngle, t->secondCrownValue})) return TW_EXPORT_FAILED;
  // The target is a live body (0 asks for a base feature), and so is every profile.
  if (!body || (*body && !TWIsBodyTag(*body)) || profileCount < 1 || !TWAreBodyTags(profiles, profileCount))
    return TW_EXPORT_FAILED;
  return TWRunFeatureExport(body, true, {body}, [&]() -> int32_t {
    if (profileCount < 1 || !profiles || !profilePlane) return TW_EXPORT_FAILED;
    std::vector<TWProfileRecord> records(static_cast<std::size_t>(profileCount));
    for (int i = 0; i < profileCount; ++i) records[static_cast<std::size_t>(i)].sheet = profiles[i];
    KrMProfilePlane plane{};
    for (int i = 0; i < 3; ++i) {
      plane.origin[i] = profilePlane[i];
      plane.normal[i] = profilePlane[3 + i];
    }
    KrMExtentOffset offsets[2];
    offsets[0].distance = fromOffset;
    offsets[0].reverse = fromSide;
    offsets[1].distance = toOffset;
    offsets[1].reverse = toSide;
    KrMTreatmentData treatments[2];
    TreatmentFromRequest(startRequest, &treatments[0]);
    TreatmentFromRequest(endRequest, &treatments[1]);

    KrMFromToReferences fromTo;
    int fromBody = 0, toBody = 0, fromFlag = 0, toFlag = 0;
    int limitTags[2] = {0, 0};
    KrMProfilePlane limitPlanes[2]{};
    if (extentType == KrMExtentFromTo) {
      if (!ResolveLimit(fromEntity, fromPlane, fromCount, &fromTo.fromKind, &limitTags[0], &limitPlanes[0], &fromBody,
                        &fromFlag)) {
        TWPrintMessage("Failed to get FROM face : KrMProtrusionFunction\n");
        return TW_EXPORT_FAILED;
      }
      if (!ResolveLimit(toEntity, toPlane, toCount, &fromTo.toKind, &limitTags[1], &limitPlanes[1], &toBody, &toFlag)) {
        TWPrintMessage("Failed to get TO face : KrMProtrusionFunction\n");
        return TW_EXPORT_FAILED;
      }
      fromTo.fromEntity = fromTo.fromKind == KrMLimitPlane ? static_cast<void *>(&limitPlanes[0]) : &limitTags[0];
      fromTo.toEntity = fromTo.toKind == KrMLimitPlane ? static_cast<void *>(&limitPlanes[1]) : &limitTags[1];
    }
    const double zero[2][3] = {{0, 0, 0}, {0, 0, 0}};
    int errorCode = 0;
    KrMProtrusionData q;
    q.reserved4 = 1;
    q.fromIsWholeBody = fromFlag;
    q.toIsWholeBody = toFlag;
    q.target = body;
    q.profileCount = static_cast<unsigned>(profileCount);
    q.profiles = records.data();
    q.plane = &plane;
    q.extent = extentType;
    q.side = side;
    q.extensionMode = extensionMode;
    q.sheetMetalMode = sheetMetalMode;
    q.distance = distance;
    q.secondExtent = secondExtent;
    q.secondSide = secondSide;
    q.secondDistance = secondDistance;
    q.directionHint = zero[0];
    q.secondDirectionHint = zero[1];
    q.errorCode = &errorCode;
    q.fromTo = &fromTo;
    q.fromBody = fromBody;
    q.toBody = toBody;
    q.fromOffset = &offsets[0];
    q.toOffset = &offsets[1];
    q.startTreatment = &treatments[0];
    q.endTreatment = &treatments[1];
    q.featureType = kCutoutFeatureType;
    q.oid = oid;
    q.computeVersion = static_cast<unsigned>(computeVersion);
    return TWExportFailIfNegative(KrMProtrusionFunction(q));
  });
}

namespace {

// The host's feature code whose secondary flange gets the relief step's special flag.
constexpr int32_t kLoftedFlangeCode157 = 157;
// More division lines across one bend than a drawing can show; the division keeps two points a
// line, so a count near the largest int overflowed its point count.
constexpr int32_t kLoftedFlangeMostDivisions = 10000;

// A lofted flange's section requests as the builders' records: 0, or 900 when a wire section's
// start point lies on no single vertex of its wire or an id cannot be had. *mixed when the
// sections are not all open or all closed.
// The segment id names an edge of the wire: the section's reference edge (a flange on a part
// built on an id the wire does not hold, where a new part refused it).
bool NamesAnEdgeOf(int wire, int32_t segmentId) {
  for (int e : TWAskKernelList(QZ_BODY_ask_edges, wire)) {
    int id = 0;
    if (KrMMNKRGetSegmentId(e, &id) >= 0 && id == segmentId) return true;
  }
  return false;
}

int32_t LoftedFlangeSections(int32_t count, const TWLoftedFlangeSectionRequest *requests,
                             std::vector<KrMLoftedFlangeSection> *sections, bool *mixed, bool *firstOpen) {
  *mixed = false;
  *firstOpen = false;
  for (int32_t i = 0; i < count; ++i) {
    const TWLoftedFlangeSectionRequest &q = requests[i];
    KrMLoftedFlangeSection &s = (*sections)[static_cast<std::size_t>(i)];
    s.kind = q.kind;
    s.referencePoint = TWPointFrom(q.point);
    bool open = false;
    if (q.kind == kKrMLoftedFlangeWireSection) {
      s.segmentId = q.segmentId;
      int isOpen = 0, a = 0, b = 0;
      if (TWIsOpenWireBody(q.wireBody, &isOpen, &a, &b)) return TW_EXPORT_FAILED;
      std::vector<int> vertices;
      if (TWAskKernelList(QZ_BODY_ask_vertices, q.wireBody, &vertices)) return TW_EXPORT_FAILED;
      const TWPoint3 start = TWPointFrom(q.startPoint);
      if (!TWIsFinite(start)) return TW_EXPORT_FAILED;
      for (int v : vertices) {
        double x[3];
        if (TWGetVertexPoint(v, x)) return TW_EXPORT_FAILED;
        if (TWDistance(TWPointFrom(x), start) < tw::kCoincidenceTolerance) {
          if (s.startVertices.count() == 1) return TW_EXPORT_FAILED;  // two vertices there
          s.startVertices.add(v);
        }
      }
      if (s.startVertices.count() != 1 || !NamesAnEdgeOf(q.wireBody, q.segmentId)) return TW_EXPORT_FAILED;
      s.startPoint = start;
      s.wire = q.wireBody;
      if (QZ_ENTITY_copy(q.wireBody, &s.keptCopy) != QZ_ERROR_no_errors) return TW_EXPORT_FAILED;
      open = isOpen != 0;
    } else if (q.kind == kKrMLoftedFlangeEdgeSection) {
      if (q.edgeCount < 1 || TWIdArrayToTagList(q.edges, static_cast<unsigned>(q.edgeCount), &s.edgeSet))
        return TW_EXPORT_FAILED;
      s.edgeValue = q.edgeValue;
      int a = 0, b = 0;
      open = KrMGetOpenChainEndVertices(&s.edgeSet, &a, &b) == 1;
    }
    // The direction is the normal of the section's plane: a zero one, or one lying in the plane
    // of a wire section, built a flange on a part from the other section alone.
    const TWVector3 direction = TWVectorFrom(q.direction);
    if (!TWIsDirectionValue(direction) || !TWIsFinite(TWPointFrom(q.planeOrigin)) || !TWIsFinite(s.referencePoint) ||
        (q.kind == kKrMLoftedFlangeWireSection && !TWIsProfileSquareTo(q.wireBody, direction.x, direction.y, direction.z)))
      return TW_EXPORT_FAILED;
    s.direction = TWUnitVector(direction);
    s.planeOrigin = TWPointFrom(q.planeOrigin);
    if (i == 0) *firstOpen = open;
    else if (open != *firstOpen) *mixed = true;
  }
  return 0;
}

// How a flange on a part is joined to it.
struct LoftedFlangeJoin {
  int32_t materialSide, baseFlange, withBend;
  double reliefWidth, reliefDepth;
};

// The caller's wires of the first two sections go with the request (as the host expects), and
// every copy made for the builders goes with them.
void DropLoftedFlangeWires(std::vector<KrMLoftedFlangeSection> *sections) {
  for (std::size_t i = 0; i < sections->size(); ++i) {
    KrMLoftedFlangeSection &s = (*sections)[i];
    for (int *tag : {&s.wire, &s.keptCopy}) {
      if (tag == &s.wire && i >= 2) continue;
      QZ_logical_t alive = 0;
      if (*tag && QZ_ENTITY_is(*tag, &alive) == QZ_ERROR_no_errors && alive) TWDeleteScratch(*tag);
      *tag = 0;
    }
  }
}

bool LoftedFlangeRequestIsSound(const int32_t *body, int32_t count, const TWLoftedFlangeSectionRequest *sections,
                                double bendRadius, double thickness, double neutralFactor, int32_t divisionCount,
                                double divisionValue, const LoftedFlangeJoin &join) {
  // A radius or thickness past any part's size is refused, not attempted.
  if (!body || !sections || count < 2 || !TWIsLengthValue(bendRadius) || !TWIsThicknessValue(thickness) ||
      thickness <= tw::kSmallestSize || !TWIsNeutralFactorValue(neutralFactor) || divisionCount < 0 ||
      divisionCount > kLoftedFlangeMostDivisions ||
      !std::isfinite(divisionValue) || !TWIsOneOf(join.materialSide, {1, 2}))
    return false;
  // A flange joined to the part by a bend reads its relief sizes: a negative depth cut the relief
  // short of the bend line and still answered 0.
  return join.baseFlange || !join.withBend || (TWIsLengthValue(join.reliefWidth) && TWIsLengthValue(join.reliefDepth));
}

}  // namespace

int32_t ZB_api_place_loftfl(int32_t *body, int32_t sectionCount, const TWLoftedFlangeSectionRequest *sections,
                            double bendRadius, double thickness, double neutralFactor, int32_t reliefValue,
                            int32_t materialSide, int32_t baseFlange, int32_t withBend, double secondaryValue1,
                            double secondaryValue2, int32_t secondaryCode, int32_t featureType, int32_t featureId,
                            int32_t *status, int32_t builderOption, int32_t divisionCount, double divisionValue) {
  KrMBooleanFeatureStopWatch stopWatch;
  int32_t errorCode = 0;
  int32_t *const errorCell = status ? status : &errorCode;
  *errorCell = 0;
  if (!LoftedFlangeRequestIsSound(body, sectionCount, sections, bendRadius, thickness, neutralFactor, divisionCount,
                                  divisionValue,
                                  {materialSide, baseFlange, withBend, secondaryValue1, secondaryValue2}))
    return TW_EXPORT_FAILED;
  return TWRunFeatureExport(body, false, {body}, [&]() -> int32_t {
    std::vector<KrMLoftedFlangeSection> records(static_cast<std::size_t>(sectionCount));
    bool mixed = false, open = false;
    if (LoftedFlangeSections(sectionCount, sections, &records, &mixed, &open)) {
      // The copies made so far go; the caller's wires are not touched before a build.
      for (KrMLoftedFlangeSection &s : records) TWDeleteScratch(std::exchange(s.keptCopy, 0));
      return TW_EXPORT_FAILED;
    }
    const KrMLoftedFlangeParams params{divisionCount > 0, divisionCount, divisionValue};
    int slot = baseFlange ? 0 : *body;
    int developable = builderOption;
    int built = TW_E_FAIL;
    if (!mixed) {
      KrMLoftedFlangeRequest r;
      r.count = sectionCount;
      r.sections = records.data();
      r.bendRadius = bendRadius;
      r.thickness = thickness;
      r.neutralFactor = neutralFactor;
      r.materialSide = materialSide;
      r.featureId = featureId;
      r.standAlone = baseFlange;
      r.developable = &developable;
      r.errorCode = errorCell;
      r.result = &slot;
      r.params = &params;
      if (baseFlange) {
        built = open ? KrMCreateLoftedFlange(r) : KrMCreateLoftedFlangeFromClosedSections(r);
        if (built < 0) TWPrintMessage("Failed in KrMCreateLoftedFlange : LoftedFlange Assoc Func\n");
      } else {
        KrMSecondaryLoftedFlangeRequest q;
        q.flange = r;
        q.flange.baseBody = *body;
        q.flange.standAlone = 0;
        q.flange.result = nullptr;
        q.part = &slot;
        q.neutralFactorKind = reliefValue;
        q.bendOption = withBend;
        q.reliefValue1 = secondaryValue1;
        q.reliefValue2 = secondaryValue2;
        q.featureCode = secondaryCode;
        q.code157 = featureType == kLoftedFlangeCode157 ? 1 : 0;
        built = KrMCreateSecondaryLoftedFlange(q);
        if (built < 0) TWPrintMessage("Failed in KrMCreateSecondaryLoftedFlange : LoftedFlange Assoc Func\n");
      }
    }
    DropLoftedFlangeWires(&records);
    if (mixed || built < 0 || !slot) return TW_EXPORT_FAILED;
    if (baseFlange) *body = slot;
    if (KrMCompleteFeatureMonikers(0, slot, 0, 1, 1, 0) < 0) return TW_EXPORT_FAILED;
    KrMDeleteTemporaryAttributesOnBody(slot);
    if (baseFlange && !TWSMPlaceSMPartAttribute(slot, thickness)) {
      TWPrintMessage("Failed in TWSMPlaceSMPartAttribute : LoftedFlange Assoc Func\n");
      *errorCell = TW_E_FAIL;
      return TW_EXPORT_FAILED;
    }
    // A division that fails leaves the flange valid, with the lines it could draw.
    if (params.divide) (void)KrMPostDivideBendAttributes(0, slot, featureId, &params);
    return CacheEntityMonikerAttribs() < 0 ? TW_EXPORT_FAILED : 0;
  });
}

// ---- history-free bend and corner operations ----------------------------------------------------

namespace {

// The constraint request names a feature of its interaction (a dead one or one of another
// interaction was read as a feature without bends: 0 with nothing made).
bool BendConstraintRequestIsSound(const TWSTSMBendCPFData *record) {
  return record && record->context && TWIsToolkitFeature(record->interaction, record->feature) &&
         (!record->hasNeutralFactor || TWIsNeutralFactorValue(record->neutralFactor));
}

}  // namespace

int32_t ZB_api_TWSTSMBendCPFConstruction(TWSTSMBendCPFData *record, int32_t /*value*/, void *toolkitArray) {
  if (!BendConstraintRequestIsSound(record)) return TW_EXPORT_FAILED;
  // The equations have nowhere to go in this form; the relations reach the host's array.
  return TWRunExportFailIfNegative([&] {
    GRL::Array<GRL::Array<GRL::IntegerDoublePair>> equations;
    return TWSTSMBendCPFConstruction(record, static_cast<GRL::Array<int> *>(toolkitArray), &equations);
  });
}


int32_t ZB_api_TWSTSMRemoveBend(TWSTSMRemoveBendData *request) {
  if (!request || !TWIsToolkitFeatureOfBody(request->operation, request->feature, request->body))
    return TW_EXPORT_FAILED;
  return TWRunExportFailIfNegative([&] { return TWSTSMRemoveBend(request); });
}

namespace {

// The cached sheet of a removed bend belongs to the part: a sheet body whose bend faces name, as
// the faces the bend was cut from, a face of the part (the other may lie on the flange the removal
// split off). Given another part, the rebuild united that part with the removed flange and the
// bend, and the part was gone.
bool IsCachedBendSheetOf(int sheet, int body) {
  int type = 0;
  if (sheet == body || !TWIsBodyTag(body) || !TWIsBodyTag(sheet) || QZ_BODY_ask_type(sheet, &type) ||
      type != QZ_BODY_type_sheet_c)
    return false;
  for (int face : TWAskKernelList(QZ_BODY_ask_faces, sheet)) {
    int attribute = 0;
    TWSMID cut[2] = {};
    if (!TWSMHasSMBendAttribute(face, &attribute) || TWSMFABAttrGetFace1Id(&attribute, &cut[0]) ||
        TWSMFABAttrGetFace2Id(&attribute, &cut[1]))
      continue;
    for (const TWSMID &id : cut)
      if (TWIsTopolOfBody(id.word0, QZ_CLASS_face, body)) return true;
  }
  return false;
}

// The relief a re-created bend may change to: its kind and two finite sizes.
bool IsBendReliefChange(const TWSTSMRecreateBendData &r) {
  return !r.changeRelief || (TWIsOneOf(r.reliefKind, {51, 52, 53}) && TWIsLengthValue(r.reliefLength1) &&
                             TWIsLengthValue(r.reliefLength2));
}

}  // namespace

int32_t ZB_api_TWSTSMRecreateBend(TWSTSMRecreateBendData *request) {
  if (request && (!IsCachedBendSheetOf(request->sheetBody, request->body) || !IsBendReliefChange(*request)))
    return TW_EXPORT_FAILED;
  return TWRunExportFailIfNegative([&] {
    if (!request) return TWSTSMRecreateBend(static_cast<TWSTSMRecreateBendRequest *>(nullptr));
    TWSTSMRecreateBendRequest r{.sheetBody = request->sheetBody,
                                .body = request->body,
                                .changeRelief = request->changeRelief,
                                .reliefKind = request->reliefKind,
                                .reliefLength1 = request->reliefLength1,
                                .reliefLength2 = request->reliefLength2,
                                .newFaceCount = 0,
                                .neighbourCount = 0,
                                .newFaces = {},
                                .neighbours = {}};
    const int result = TWSTSMRecreateBend(&r);
    if (result < 0) return result;
    request->newFaceCount = r.newFaceCount;
    request->neighbourCount = r.neighbourCount;
    request->newFaces.insert(r.newFaces.begin(), r.newFaces.end());
    request->neighbours.insert(r.neighbours.begin(), r.neighbours.end());
    return result;
  });
}

int32_t ZB_api_TWSTSMCloseCornerCPFConstruction(void *syncFeatureRecord, void *relations, int32_t value) {
  (void)value;  // the toolkit's mode: the corner relations are the same in every mode
  const auto *record = static_cast<const TWSTSMCornerFeatureRecord *>(syncFeatureRecord);
  // The body was not read: a dead one, or another part's, answered 0 with the relations made.
  if (!record || !TWIsToolkitFeatureOfBody(record->interaction, record->feature, record->body))
    return TW_EXPORT_FAILED;
  return TWRunExportFailIfNegative([&] {
    const TWSTSMCornerFeatureRequest r{.body = record->body, .feature = record->feature,
                                       .interaction = record->interaction};
    return TWSTSMCloseCornerCPFConstruction(&r, static_cast<GRL::Array<int> *>(relations));
  });
}

int32_t ZB_api_TWSTSMRemoveCloseCorner(TWSTSMCornerRemoveRecord *record) {
  // Mapping data the operation does not hold lost its (plane, bend) entries, and the removal still
  // answered 0.
  if (!record || !TWIsToolkitFeatureOfBody(record->interaction, record->feature, record->body) ||
      (record->mappingData && !TWIsToolkitMappingData(record->interaction, record->mappingData)))
    return TW_EXPORT_FAILED;
  return TWRunExportFailIfNegative([&] {
    TWSTSMCornerRemoveRequest r{.partition = record->partition,
                                .corner = {.body = record->body,
                                           .feature = record->feature,
                                           .interaction = record->interaction},
                                .mappingData = record->mappingData};
    const int result = TWSTSMRemoveCloseCorner(&r);
    if (result >= 0 && r.sheetBody) record->sheetBody = r.sheetBody;
    return result;
  });
}

namespace {

// The stored values of a removed corner are read as the close corner reads its request: the same
// codes and numbers (a closure code 0 closed the corner as if asked, with 0), of one corner edge,
// on a part that is not the stored sheet.
bool CornerRecreationIsSound(const TWSTSMCornerRecreateRecord &r) {
  return TWIsBodyTag(r.body) && TWIsBodyTag(r.storedEntity) && r.storedEntity != r.body &&
         TWAllFinite({r.gap, r.overlapRatio, r.diameter, r.slotAngle1, r.slotAngle2, r.rectangleSide1,
                      r.rectangleSide2, r.reliefOffset}) &&
         TWIsLengthValue(r.gap) && TWIsLengthValue(r.diameter) && TWSMIsCloseCornerTreatmentCode(r.treatmentCode) &&
         TWSMIsCloseCornerClosureCode(r.closureCode, static_cast<unsigned>(r.version), 1);
}

}  // namespace

int32_t ZB_api_TWSTSMRecreateCorner(TWSTSMCornerRecreateRecord *record) {
  if (record && !CornerRecreationIsSound(*record)) return TW_EXPORT_FAILED;
  return TWRunExportFailIfNegative([&] {
    if (!record) return TWSTSMRecreateCorner(nullptr);
    TWSTSMCornerRecreateRequest r{.storedEntity = record->storedEntity,
                                  .threeBend = record->threeBend,
                                  .closureCode = record->closureCode,
                                  .treatmentCode = record->treatmentCode,
                                  .version = static_cast<unsigned>(record->version),
                                  .gap = record->gap,
                                  .overlapRatio = record->overlapRatio,
                                  .diameter = record->diameter,
                                  .keepStepFaces = record->keepStepFaces,
                                  .slotAngle1 = record->slotAngle1,
                                  .slotAngle2 = record->slotAngle2,
                                  .rectangleSide1 = record->rectangleSide1,
                                  .rectangleSide2 = record->rectangleSide2,
                                  .reliefOffset = record->reliefOffset,
                                  .reliefAtCornerVertex = record->reliefAtCornerVertex,
                                  .reliefOnly = record->reliefOnly,
                                  .body = record->body,
                                  .cornerFaces = {},
                                  .bendFaces = {},
                                  .sideFaces = {}};
    const int result = TWSTSMRecreateCorner(&r);
    if (result < 0) return result;
    record->cornerFaceCount = static_cast<int32_t>(r.cornerFaces.size());
    record->bendFaceCount = static_cast<int32_t>(r.bendFaces.size());
    record->sideFaceCount = static_cast<int32_t>(r.sideFaces.size());
    record->cornerFaces.insert(r.cornerFaces.begin(), r.cornerFaces.end());
    record->bendFaces.insert(r.bendFaces.begin(), r.bendFaces.end());
    record->sideFaces.insert(r.sideFaces.begin(), r.sideFaces.end());
    return result;
  });
}

int32_t ZB_api_TWSMRemoveClosedCornerAtBends(int32_t cornerEdge, int32_t first[2], int32_t last[2]) {
  return TWRunExportFailIfNegative({first, last}, [&] { return TWSMRemoveClosedCornerAtBends(cornerEdge, first, last); });
}

void ZBFreeSyncCornerData(TWSMSyncCornerData **cornerSyncData) {
  if (!cornerSyncData || !*cornerSyncData) return;
  delete *cornerSyncData;
  *cornerSyncData = nullptr;
}

int32_t ZB_api_TWSMFindCloseCornerFaces(int32_t cornerEdge, int32_t *kind, int32_t *baseFace, int32_t bends[2],
                                        int32_t flangeFaces[2], std::pair<std::set<int32_t>, std::set<int32_t> > *sets,
                                        int32_t *sideFaces, int32_t *outerFaces, int32_t *cornerFaces) {
  return TWRunExport(TWExportCatch::All, {kind, baseFace, bends, flangeFaces}, [&]() -> int32_t {
    TAG_LIST lists[2];
    int sides[2] = {0, 0}, outers[2] = {0, 0}, corners[3] = {0, 0, 0};
    *kind = 0;
    *baseFace = 0;
    bends[0] = bends[1] = flangeFaces[0] = flangeFaces[1] = 0;
    if (TWSMFindCloseCornerFaces(cornerEdge, kind, baseFace, bends, flangeFaces, lists, sides, outers, corners) < 0)
      return TW_EXPORT_FAILED;
    if (sets) {
      for (int tag : lists[0].to_vector()) sets->first.insert(tag);
      for (int tag : lists[1].to_vector()) sets->second.insert(tag);
    }
    for (int i = 0; i < 2; ++i) {
      if (sideFaces) sideFaces[i] = sides[i];
      if (outerFaces) outerFaces[i] = outers[i];
    }
    for (int i = 0; i < 3 && cornerFaces; ++i) cornerFaces[i] = corners[i];
    return 0;
  });
}

int32_t ZB_api_TWSMFindCornerEdgeFromFaces(std::set<int32_t> faces, int32_t *cornerEdge) {
  return TWRunExport(TWExportCatch::All, {cornerEdge}, [&]() -> int32_t {
    TAG_LIST list;
    for (int32_t face : faces) list.add(face);
    *cornerEdge = 0;
    return TWExportFailIfNegative(TWSMFindCornerEdgeFromFaces(&list, cornerEdge));
  });
}

// ---- hot and construction edge geometry ---------------------------------------------------------

int32_t ZB_KrMGetHotEdgeGeometry(int32_t edge, double radius, double thickness, double nf, double angle, int32_t a,
                                 int32_t b, int32_t c, double d, int32_t *wireBody) {
  return TWRunExport(TWExportCatch::All, {wireBody}, [&]() -> int32_t {
    TWGCurve line{};
    if (KrMCreateRAThroughEdge(edge, radius, thickness, nf, angle, a, b, c, d, &line) < 0) return TW_EXPORT_FAILED;
    return WireFromSegment(line, wireBody);
  });
}

int32_t ZB_KrMGetConstructionEdgeGeometry(int32_t edge, double radius, double thickness, double nf, double angle,
                                          int32_t a, int32_t b, int32_t c, double d, int32_t *wireBody) {
  return TWRunExport(TWExportCatch::All, {wireBody}, [&]() -> int32_t {
    TWGCurve line{};
    if (KrMComputeConstructionEdgeGLine(edge, radius, thickness, nf, angle, a, b, c, d, &line) < 0)
      return TW_EXPORT_FAILED;
    return WireFromSegment(line, wireBody);
  });
}

}  // extern "C"
int32_t ZB_api_TWSTSMBendCPFConstruction(TWSTSMBendCPFData *record, GRL::Array<int> *relations,
                                         GRL::Array<GRL::Array<GRL::IntegerDoublePair>> *equations) {
  if (!BendConstraintRequestIsSound(record)) return TW_EXPORT_FAILED;
  return TWRunExportFailIfNegative([&] { return TWSTSMBendCPFConstruction(record, relations, equations); });
}


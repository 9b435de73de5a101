#include "flange/tab.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>

#include "base/common.h"
#include "base/kernel_array.h"
#include "featurecore/sweep_output.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_queries.h"
#include "diagnostics/services.h"

namespace {

int SweepAndMark(int profile, const TWVector3 *direction, double thickness, int namingOwner, int namingTag,
                 int target, const char *namingOptions, int *end, int *start) {
  if (TW_SHEET_sweep(profile, *direction, thickness, namingOwner, namingTag, target, end, start, nullptr, nullptr,
                     nullptr, nullptr, false, false, namingOptions, false) != 0 ||
      QZ_TOPOL_delete_redundant(profile) != QZ_ERROR_no_errors) {
    TWPrintMessage("Error in api_create_tab\n");
    return TW_E_FAIL;
  }
  int status = KrMSMPutAttribute(*end, TWSMTabCapMarker1);
  if (status >= 0) status = KrMSMPutAttribute(*start, TWSMTabCapMarker2);
  return status < 0 ? status : TW_OK;
}

// A slanted sweep would build a sheared plate whose recorded thickness is not its thickness, so
// the direction must lie along the normal of every face of the profile (either sense).
bool AlongProfileNormal(int profile, const TWVector3 &direction) {
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(profile, &n, faces.out()) != QZ_ERROR_no_errors || n == 0) return false;
  for (int i = 0; i < n; ++i) {
    bool planar = false;
    TWDirection3 normal{};
    TWGetPlanarFaceNormal(&normal, faces[i], &planar);
    if (!planar || !TWSMAreVectorsParallel(TWVector3{normal.x, normal.y, normal.z}, direction)) return false;
  }
  return true;
}

}  // namespace

int api_create_tab(int profile, const TWVector3 *direction, double thickness, int namingOwner, int namingTag,
                   int *part, int *endCap, int *startCap, int *, int newPart, int, unsigned computeVersion,
                   const char *namingOptions) {
  if (!profile || !direction || !part) return TW_E_INVALIDARG;
  // A zero direction sweeps nothing; a thickness that is not a positive length makes no plate.
  if (TWMathLength(*direction) <= tw::kLinearTolerance) return TW_E_INVALIDARG;
  if (!std::isfinite(thickness) || thickness <= tw::kLinearTolerance) return TW_E_INVALIDARG;
  if (!AlongProfileNormal(profile, *direction)) return TW_E_INVALIDARG;
  // A plate that joins a part needs the part; uniting with no body cannot succeed.
  if (!newPart && !*part) return TW_E_INVALIDARG;
  int end = 0, start = 0;
  int status = SweepAndMark(profile, direction, thickness, namingOwner, namingTag, *part, namingOptions, &end, &start);
  if (endCap) *endCap = end;
  if (startCap) *startCap = start;
  if (status < 0) return status;

  if (!newPart) {
    const int featureType = kTWTabFeatureType;
    const int version = TWGetBooleanVersionForFeature(&featureType, &computeVersion, 0);
    int tool = profile;
    if (TW_BODY_boolean(&tool, part, QZ_boolean_unite_c, nullptr, version, nullptr) != 0) {
      TWPrintMessage("Failed in api_create_tab\n");
      return TW_E_FAIL;
    }
  } else {
    if (!TWSMPlaceSMPartAttribute(profile, thickness)) {
      TWPrintMessage("TWSMPlaceSMPartAttribute");
      return TW_E_FAIL;
    }
    *part = profile;
  }
  return TWSMPairTabCapFaces(*part);
}

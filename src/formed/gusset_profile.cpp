#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/kernel_call_names.h"
#include "featurecore/whole_body_operations.h"
#include "formed/gusset.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tw_math.h"
#include "moniker/fab_accessors.h"

namespace {

// The wire the mid-plane cuts from the gusset's top faces: curves closer than this join.
constexpr double kTopLineGap = 1e-6;

bool Has(int face, int (*test)(int, int *)) { return test(face, nullptr) != 0; }

// The face of the list nearest to the point; 0 when the range finds none.
int Nearest(const std::vector<int> &faces, const TWPoint3 &point) {
  if (faces.empty()) return 0;
  const QZ_VECTOR_t at = TWToKernel(point);
  QZ_range_o_t options{};
  options.o_t_version = 2;
  QZ_range_r_t range{};
  if (QZ_TOPOL_range_array_vector(static_cast<int>(faces.size()), faces.data(), &at, &options, &range) !=
          QZ_ERROR_no_errors ||
      range.result != QZ_range_result_found_c)
    return 0;
  for (int f : faces)
    if (f == range.end[0].entity) return f;
  // The range ends on an edge or vertex of the nearest face: take the listed face that holds it.
  for (int f : faces) {
    const std::vector<int> parts = TWTopologyOf(range.end[0].entity, TWFaceClass);
    for (int g : parts)
      if (g == f) return f;
  }
  return 0;
}

}  // namespace

int InferGussetInfoForUserDrawnProfileOV(const TAG_LIST &ribFaces, const TAG_LIST &firstSide, const TAG_LIST &freeFaces,
                                         const KrMGussetPlane &plane, KrMGussetParams *params, int layer,
                                         int *flange1, int *flange2, TWPoint3 *point1, TWPoint3 *point2) {
  TAG_LIST bends, deformed;
  std::vector<int> others;
  for (int side : firstSide.to_vector())
    for (int f : TWTopologyOf(side, TWFaceClass)) {
      if (ribFaces.find(f) >= 0) continue;
      if (Has(f, TWSMHasSMBendAttribute)) {
        bends.add(f);
      } else if (Has(f, TWSMHasSMDeformBendAttribute)) {
        deformed.add(f);
      } else if (std::find(others.begin(), others.end(), f) == others.end()) {
        others.push_back(f);
      }
    }
  if (bends.valid_count() > 0) {
    KrMGussetRadiusMap radii;
    if (int status = KrMSortBendFacesBasedOnRadius(bends, &radii)) return status;
    if (radii.empty() || radii.begin()->second.empty()) return TW_E_FAIL;
    params->bendFace = *radii.begin()->second.begin();
  } else {
    for (int f : deformed.to_vector()) {
      int own = 0;
      if (int status = TWSMGetSMLayer(f, &own); status < 0) return status;
      if (own == layer) {
        params->bendFace = f;
        break;
      }
    }
  }
  // The plane halfway through the wall.
  TWPoint3 origin = plane.origin;
  if (params->thicknessSide == 2) origin += 0.5 * params->width * plane.normal;
  if (params->thicknessSide == 1) origin += -0.5 * params->width * plane.normal;
  QZ_PLANE_sf_t sf{};
  sf.basis_set.location = TWToKernel(origin);
  sf.basis_set.axis = TWToKernel(plane.normal);
  sf.basis_set.ref_direction = TWToKernel(TWMathPerpendicularDirection(plane.normal));
  CTWScratchEntity mid;
  if (QZ_PLANE_create(&sf, mid.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  std::vector<QZ_tag_t> curves;
  CTWScratchList dropCurves(&curves);
  std::vector<QZ_INTERVAL_t> intervals;
  for (int face : freeFaces.to_vector()) {
    CTWScratchEntity cut;
    if (QZ_ENTITY_copy(mid.Get(), cut.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    const QZ_intersect_o_t options{1, 0.0};
    int n = 0;
    TWKernelArray<QZ_tag_t> found;
    TWKernelArray<QZ_INTERVAL_t> bounds;
    TWKernelArray<int> types;
    TWSetCurrentFeatureName(TWWideString("_QZ_FACE_intersect_surf"));
    const int err = TW_QZ_FACE_intersect_surf(face, cut.Get(), &options, &n, found.out(), bounds.out(), types.out());
    TWClearCurrentFeatureName();
    if (err) return TW_E_FAIL;
    for (int i = 0; i < n; ++i) {
      curves.push_back(found[i]);
      intervals.push_back(bounds[i]);
    }
  }
  if (curves.empty()) return TW_E_FAIL;
  const QZ_CURVE_make_wire_body_o_t wireOptions{1, kTopLineGap, QZ_LOGICAL_true};
  CTWScratchBody wire;
  int made = 0;
  TWKernelArray<QZ_tag_t> newEdges;
  TWKernelArray<int> index;
  TWSetCurrentFeatureName(TWWideString("_QZ_CURVE_make_wire_body_2"));
  const int err = TW_QZ_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), intervals.data(),
                                               &wireOptions, wire.Out(), &made, newEdges.out(), index.out());
  TWClearCurrentFeatureName();
  if (err) return TW_E_FAIL;
  // Curves an edge of the wire runs on go with the wire.
  std::vector<QZ_tag_t> loose;
  for (QZ_tag_t c : curves) {
    std::vector<int> on;
    if (TWAskKernelList(QZ_CURVE_ask_edges, c, &on) == QZ_ERROR_no_errors && on.empty()) loose.push_back(c);
  }
  curves = loose;
  int open = 0, first = 0, second = 0;
  if (TWisOpenWire(wire.Get(), &open, &first, &second) != 0) return TW_E_FAIL;
  if (!open) return 0;
  double e[2][3];
  if (TWGetVertexPointChecked(first, e[0]) != 0 || TWGetVertexPointChecked(second, e[1]) != 0) return TW_E_FAIL;
  int *flanges[2] = {flange1, flange2};
  TWPoint3 *points[2] = {point1, point2};
  for (int k = 0; k < 2; ++k) {
    const TWPoint3 end = TWPointFrom(e[k]);
    const int face = Nearest(others, end);
    const bool sheetFace = face && (Has(face, TWSMHasSMFaceAttribute) || Has(face, TWSMHasSMDeformWebAttribute));
    if (flanges[k]) *flanges[k] = sheetFace ? face : 0;
    if (sheetFace && points[k]) *points[k] = end;
  }
  return 0;
}

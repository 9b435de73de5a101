/*
 * Works out, for a rib drawn by the user, the bend it stands on, the flange faces it meets and the
 * two ends of its top line. Both entry points first choose the bend from the faces beside the rib,
 * then cut the free faces with a plane and join the cuts into one wire whose end vertices are the
 * wanted points. They differ in how flanges are matched: one takes the face nearest to each end,
 * the other asks for the bend's two flanges and sorts the ends by distance to the first. A closed
 * top line counts as success without points.
 */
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


bool Has(int face, int (*test)(int, int *)) { return test(face, nullptr) != 0; }

// The bend the rib stands on, from the faces beside the given ones that are not rib faces: the
// first face of the largest radius among the bends, else the first deformed bend on the layer.
// The faces beside that are neither go to *others. 0 or the status of a failed query.
int ChooseBendFace(const TAG_LIST &besideOf, const TAG_LIST &ribFaces, KrMGussetParams *params, int layer,
                   std::vector<int> *others) {
  TAG_LIST bends, deformed;
  for (int side : besideOf.to_vector())
    for (int f : TWTopologyOf(side, TWFaceClass)) {
      // The rib's own faces adjoin each other, so without this test they could be taken for a bend
      // or a flange.
      if (ribFaces.find(f) >= 0) continue;
      if (Has(f, TWSMHasSMBendAttribute)) {
        bends.add(f);
      } else if (Has(f, TWSMHasSMDeformBendAttribute)) {
        deformed.add(f);
      } else if (std::find(others->begin(), others->end(), f) == others->end()) {
        others->push_back(f);
      }
    }
  // A real bend wins over a deformed one, whatever layer it is on. The map sorts radii downwards,
  // so its first group holds the largest.
  if (bends.valid_count() > 0) {
    KrMGussetRadiusMap radii;
    if (int status = KrMSortBendFacesBasedOnRadius(bends, &radii)) return status;
    if (radii.empty() || radii.begin()->second.empty()) return TW_E_FAIL;
    params->bendFace = *radii.begin()->second.begin();
    return 0;
  }
  for (int f : deformed.to_vector()) {
    int own = 0;
    if (int status = TWSMGetSMLayer(f, &own); status < 0) return status;
    // If no deformed bend lies on the layer, bendFace keeps the value the caller gave it and the
    // result is still 0, so success alone does not prove that a bend was found.
    if (own == layer) {
      params->bendFace = f;
      break;
    }
  }
  return 0;
}

// The gusset's top line: the free faces cut by the plane through origin square to normal, made
// one wire. *open false for a closed line (ends not written). 0 or 0x80004005.
int TopLineEnds(const TAG_LIST &freeFaces, const TWPoint3 &origin, const TWDirection3 &normal, bool *open,
                TWPoint3 ends[2]) {
  *open = false;
  QZ_PLANE_sf_t sf{};
  sf.basis_set.location = TWToKernel(origin);
  sf.basis_set.axis = TWToKernel(normal);
  sf.basis_set.ref_direction = TWToKernel(TWMathPerpendicularDirection(normal));
  CTWScratchEntity mid;
  if (QZ_PLANE_create(&sf, mid.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  std::vector<QZ_tag_t> curves;
  CTWScratchList dropCurves(&curves);
  std::vector<QZ_INTERVAL_t> intervals;
  for (int face : freeFaces.to_vector()) {
    CTWScratchEntity cut;
    // Each face is cut with its own copy of the plane, so mid itself is never handed to the
    // intersection.
    if (QZ_ENTITY_copy(mid.Get(), cut.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    const QZ_intersect_o_t options{1, 0.0};
    int n = 0;
    TWKernelArray<QZ_tag_t> found;
    TWKernelArray<QZ_INTERVAL_t> bounds;
    TWKernelArray<int> types;
    TWSetCurrentFeatureName(TWWideString("_QZ_FACE_intersect_surf"));
    const int err = TW_QZ_FACE_intersect_surf(face, cut.Get(), &options, &n, found.out(), bounds.out(), types.out());
    // The name is cleared before the error test, so it does not outlast a failed call.
    TWClearCurrentFeatureName();
    if (err) return TW_E_FAIL;
    for (int i = 0; i < n; ++i) {
      // The two lists must stay in step: the wire call below pairs each curve with the interval of
      // the same index.
      curves.push_back(found[i]);
      intervals.push_back(bounds[i]);
    }
  }
  if (curves.empty()) return TW_E_FAIL;
  const QZ_CURVE_make_wire_body_o_t wireOptions{1, tw::kKernelFitTolerance, QZ_LOGICAL_true};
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
    // A curve whose query fails is treated as in use and is not kept for deletion, since an edge
    // may still run on it.
    if (TWAskKernelList(QZ_CURVE_ask_edges, c, &on) == QZ_ERROR_no_errors && on.empty()) loose.push_back(c);
  }
  // dropCurves was given the address of this list, so what remains in it now is what gets cleaned
  // up on return.
  curves = loose;
  int isOpen = 0, first = 0, second = 0;
  if (TWisOpenWire(wire.Get(), &isOpen, &first, &second) != 0) return TW_E_FAIL;
  if (!isOpen) return 0;
  double e[2][3];
  if (TWGetVertexPointChecked(first, e[0]) != 0 || TWGetVertexPointChecked(second, e[1]) != 0) return TW_E_FAIL;
  ends[0] = TWPointFrom(e[0]), ends[1] = TWPointFrom(e[1]);
  *open = true;
  return 0;
}

bool IsSheetFace(int face) {
  return face && (Has(face, TWSMHasSMFaceAttribute) || Has(face, TWSMHasSMDeformWebAttribute));
}

}  // namespace

int InferGussetInfoForUserDrawnProfileOV(const TAG_LIST &ribFaces, const TAG_LIST &firstSide, const TAG_LIST &freeFaces,
                                         const KrMGussetPlane &plane, KrMGussetParams *params, int layer,
                                         int *flange1, int *flange2, TWPoint3 *point1, TWPoint3 *point2) {
  std::vector<int> others;
  if (int status = ChooseBendFace(firstSide, ribFaces, params, layer, &others)) return status;
  // The plane halfway through the wall.
  TWPoint3 origin = plane.origin;
  // The drawn plane is one skin of the wall for sides 1 and 2: with width 4 it moves by 2 against
  // or along the normal. For another side value it is used as it stands.
  if (params->thicknessSide == 2) origin += 0.5 * params->width * plane.normal;
  if (params->thicknessSide == 1) origin += -0.5 * params->width * plane.normal;
  bool open = false;
  TWPoint3 ends[2];
  if (TopLineEnds(freeFaces, origin, plane.normal, &open, ends)) return TW_E_FAIL;
  // The bend face is already set at this point; the flanges and points keep the caller's values.
  if (!open) return 0;
  int *flanges[2] = {flange1, flange2};
  TWPoint3 *points[2] = {point1, point2};
  for (int k = 0; k < 2; ++k) {
    int face = 0;
    // With no candidate faces the search succeeds with face 0, which then fails the sheet test and
    // reports no flange.
    if (KrMGussetNearestOf(others, ends[k], &face)) return TW_E_FAIL;
    const bool sheetFace = IsSheetFace(face);
    // An end that rests on something other than sheet metal clears its flange but leaves its point
    // unwritten.
    if (flanges[k]) *flanges[k] = sheetFace ? face : 0;
    if (sheetFace && points[k]) *points[k] = ends[k];
  }
  return 0;
}

int InferGussetInfoForUserDrawnProfile(const TAG_LIST &ribFaces, const TAG_LIST &freeFaces, const KrMGussetPlane &plane,
                                       KrMGussetParams *params, int layer, int *flange1, int *flange2,
                                       TWPoint3 *point1, TWPoint3 *point2) {
  std::vector<int> others;
  // The rib faces serve both as the faces to look beside and as the faces to leave out.
  if (int status = ChooseBendFace(ribFaces, ribFaces, params, layer, &others)) return status;
  KrMGussetFlange first, second;
  TAG_LIST shared;
  // The choice above can succeed without a bend, so the face is tested before use. A bend without
  // exactly two flanges is refused here too.
  if (!params->bendFace || KrMGetBendAdjacentPlanarFaces(params->bendFace, &first, &second, &shared)) return TW_E_FAIL;
  bool open = false;
  TWPoint3 ends[2];
  if (TopLineEnds(freeFaces, plane.origin, plane.normal, &open, ends)) return TW_E_FAIL;
  // Flanges are reported before the open test, so a closed top line still yields them.
  if (flange1) *flange1 = first.face;
  if (flange2) *flange2 = second.face;
  if (!open) return 0;
  // The end nearer the first flange is the first point.
  double toFirst[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    QZ_range_o_t ro{};
    ro.o_t_version = 2, ro.opt_level = QZ_range_opt_minimum_c;
    QZ_range_r_t r{};
    const QZ_VECTOR_t at = TWToKernel(ends[k]);
    if (QZ_TOPOL_range_vector(first.face, &at, &ro, &r) || r.result != QZ_range_result_found_c) return TW_E_FAIL;
    toFirst[k] = r.distance;
  }
  // Distances 7 and 2 give near = 1, so ends[1] becomes the first point and ends[0] the second. A
  // tie keeps the order of the wire.
  const int near = toFirst[1] < toFirst[0] ? 1 : 0;
  if (point1) *point1 = ends[near];
  if (point2) *point2 = ends[1 - near];
  return 0;
}

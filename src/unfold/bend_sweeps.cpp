/*
 * Turns the developed flat sheet of one bend face into a slab and moves the old face's sheet-metal
 * identity onto it. The sheet may first be extended at the bend edges, is then swept or thickened
 * and corrected at its edges, and only after that do the caps and side faces take attributes and
 * names from the old solid. What ties the steps together is the edge map, pairs of an old edge and
 * the new edge standing for it, which the imprint of inner boundaries also keeps up to date.
 */
#include "unfold/bend_sweeps.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/kernel_array.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "unfold/bend_plug_markers.h"
#include "closecorner/pending.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/problem_report_families.h"
#include "sheetmetal/cf_row_faces.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/section_solid.h"
#include "unfold/bend_edge_treatments.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/added_geometry.h"
#include "moniker/rebend_marks.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/sm_face_bend.h"
#include "unfold/pair_arrays.h"
#include "unfold/unbend_rebend_face_map.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/sheet_thicken.h"
#include "unfold/transform_walk.h"

// Shared by the whole process: the transfer and the naming pass each empty it and fill it again,
// so it must be read before the next bend is processed. It is emptied only after the caps are
// done, so a failure before that leaves the previous slab's pairs in place.
TWTagPairArray TWSMLastSweepEdgeMap;

namespace {

constexpr int kMoldEdgeBindKind = 108;

// The cap of the slab that holds the edge: the second cap is looked at first.
int CapHolding(int edge, int cap1, int cap2) {
  // An edge lying on both caps counts for cap2, and 0 means it lies on neither. The naming pass
  // hands in its caps swapped, so there the first cap wins.
  if (cap2 && TWSMEdgeHasFace(edge, cap2)) return cap2;
  if (cap1 && TWSMEdgeHasFace(edge, cap1)) return cap1;
  return 0;
}

bool IsPlugEdge(int edge) { return TWSMIsBendPlugMapCurve(edge) || TWSMIsBendPlugMapCurveKind9(edge); }

// Starts the process-wide map of the slab's edges afresh.
void ResetLastSweepEdgeMap() { TWSMLastSweepEdgeMap.RemoveAll(); }

// The bind data of a mold edge's slab side: on the face across the new edge from its cap.
int BindMoldEdgeSide(int newEdge, int cap1, int cap2, int namingFeatureId, int body, int namingOwner) {
  const int cap = CapHolding(newEdge, cap1, cap2);
  if (!cap) return TW_OK;
  const int side = TWSMGetOtherFaceOfEdge(newEdge, cap);
  if (!side) return TW_OK;
  const int status = KrMRegisterFlangeBindData(side, namingFeatureId, body, 1, 1, kMoldEdgeBindKind, namingOwner, 0, 0);
  // A positive status is folded into TW_OK because the callers stop on any non-zero result.
  return status < 0 ? status : TW_OK;
}

// The old side face across the old edge, and the slab side across the new edge; false when
// either is missing.
bool SidePair(int oldEdge, int newEdge, int oldFace, int cap1, int cap2, int *oldSide, int *newSide) {
  const int cap = CapHolding(newEdge, cap1, cap2);
  if (!cap) return false;
  *oldSide = TWSMGetOtherFaceOfEdge(oldEdge, oldFace);
  *newSide = TWSMGetOtherFaceOfEdge(newEdge, cap);
  return *oldSide && *newSide;
}

// The reference-thickness mark of the old side goes to the new side.
bool CarryRefThickness(int oldSide, int newSide) {
  int hasMark = 0;
  if (TWSMHasRefThkFaceAttribute(oldSide, &hasMark) < 0) return false;
  return !hasMark || TWSMPlaceRefThkFaceAttribute(newSide) >= 0;
}

}  // namespace

void TWSMGetLastSweepEdgeMap(TWTagPairArray *out) {
  if (out) *out = TWSMLastSweepEdgeMap;
}

int TWSMCopyFaceAttributesToNewFace(int copyFlag, int oldFace, int newFace, int namingFeatureId, int namingOwner) {
  int body = 0;
  if (QZ_FACE_ask_body(newFace, &body)) return TW_E_FAIL;
  // Naming has two modes. With copyFlag 0 the new face's moniker is related to the old one under
  // the given feature and owner; otherwise the old moniker is copied further down and those two
  // ids play no part.
  if (!copyFlag && KrMRelateFaceMonikers(namingOwner, newFace, oldFace, namingFeatureId, 0, body)) return TW_E_FAIL;
  int from = 0;
  // The FAB attribute is mandatory: an old face without one fails the whole copy, unlike the
  // optional companions below.
  if (!TWSMGetFABAttributeTag(oldFace, &from) || !from || TWSMCopyFABAttribute(oldFace, newFace)) return TW_E_FAIL;
  // Added geometry and the parent sub-transform are optional companions of the face.
  (void)TWSMCopyAddedGeometryAttributes(oldFace, newFace);
  int parent = 0;
  if (TWSMGetParentSubTmatAttrTag(oldFace, &parent) && parent) {
    TWTmat t;
    int copied = 0;
    if (TWSMAttrGetParentSubTmat(parent, &t) || TWSMPlaceParentSubTmatAttribute(newFace, &t, &copied))
      return TW_E_FAIL;
  }
  if (copyFlag) {
    if (KrMMNKRCopyMonikerAttribsFromEntityToEntity(oldFace, newFace, 0)) return TW_E_FAIL;
    (void)TWSMCopyCFAttribute(oldFace, newFace);  // a face of no contour flange has none
  }
  return TW_OK;
}

namespace {

// The host's unbend-rebend face map is a courtesy to it: a pair it cannot take leaves the unfold
// as it is, so its status is not read.
void RecordInFaceMap(int faceMap, int oldFace, int newFace) {
  if (faceMap) (void)AddEntriyToUnbendRebendFaceMap(faceMap, oldFace, newFace);
}

}  // namespace

int TWSMTransferAttributesToUnfoldedSolid(int oldFace, int slab, int cap1, int cap2, int namingFeatureId, int body,
                                          int namingOwner, int, TWTagPairArray *edgeMap, int copyFlag, int faceMap) {
  if (TWSMCopyFaceAttributesToNewFace(copyFlag, oldFace, cap1, namingFeatureId, namingOwner)) return TW_E_FAIL;
  RecordInFaceMap(faceMap, oldFace, cap1);
  int twin = 0;
  // The twin found directly is kept if it carries the layer attribute; otherwise the first face of
  // the other-layer list replaces it. If that list is empty, a twin without the attribute still
  // serves.
  const int found = TWSMFindCorrespondingFaceOnOtherLayer(oldFace, &twin);
  if (found < 0) return found;
  if (!twin || !TWSMHasSMLayerFaceAttribute(twin, nullptr)) {
    TAG_LIST others;
    if (TWSMGetOtherLayerFaces(oldFace, &others).Success() && others.valid_count() > 0) twin = others[0];
  }
  // Without a twin the second cap gets no attributes or name, and the transfer still goes on to
  // the sides.
  if (twin) {
    if (TWSMCopyFaceAttributesToNewFace(copyFlag, twin, cap2, namingFeatureId, namingOwner)) return TW_E_FAIL;
    RecordInFaceMap(faceMap, twin, cap2);
  }

  ResetLastSweepEdgeMap();
  TAG_LIST named;
  named.add(cap1);
  named.add(cap2);
  for (int i = 0; edgeMap && i < edgeMap->size; ++i) {
    const int e = edgeMap->data[i].first, n = edgeMap->data[i].second;
    if (IsPlugEdge(e)) continue;
    TWSMLastSweepEdgeMap.Add(e, n);
    // This stands ahead of the mold-edge branch so that a mold edge, which skips the rest of the
    // pass, also hands on its rebend mark.
    if (TWSMHasRebendStationaryEdgeAttribute(e) && !TWSMPutRebendStationaryEdgeAttribute(n)) return TW_E_FAIL;
    // The side at a mold edge inherits no name: it gets bind data for this feature instead and is
    // not entered in named.
    if (TWSMIsMoldEdge(e)) {
      if (const int status = BindMoldEdgeSide(n, cap1, cap2, namingFeatureId, body, namingOwner)) return status;
      continue;
    }
    int oldSide = 0, newSide = 0;
    // An old side without a moniker has nothing to hand on, so its new side stays unnamed here and
    // out of named.
    if (!SidePair(e, n, oldFace, cap1, cap2, &oldSide, &newSide) || !KrMHasMoniker(oldSide)) continue;
    if (!CarryRefThickness(oldSide, newSide)) return TW_E_FAIL;
    RecordInFaceMap(faceMap, oldSide, newSide);
    const int naming = copyFlag ? KrMMNKRCopyMonikerAttribsFromEntityToEntity(oldSide, newSide, 0)
                                : KrMRelateFaceMonikers(namingOwner, newSide, oldSide, namingFeatureId, 0, body);
    if (naming) return TW_E_FAIL;
    named.add(newSide);
  }
  // The plug marks sit on the slab's own edges: its side faces are the ones to mark.
  return TWSMMarkFacesFromTemporaryEdgeMarkers(slab, &named);
}

int TWSMNameUnfoldedSolidFaces(int oldFace, int cap1, int cap2, int namingFeatureId, int body, int namingOwner,
                               TWTagPairArray *edgeMap) {
  // Lighter than the full transfer: names go from the old face to cap1 and from old sides to new
  // ones, while FAB attributes, the twin, the face map and the plug marks are left out.
  if (KrMRelateFaceMonikers(namingOwner, cap1, oldFace, namingFeatureId, 0, body)) return TW_E_FAIL;
  ResetLastSweepEdgeMap();
  for (int i = 0; edgeMap && i < edgeMap->size; ++i) {
    const int e = edgeMap->data[i].first, n = edgeMap->data[i].second;
    if (IsPlugEdge(e)) continue;
    TWSMLastSweepEdgeMap.Add(e, n);
    if (TWSMIsMoldEdge(e)) {
      // The caps go in reverse order here, so a side is looked for from cap1 first, the only cap
      // this pass names.
      if (const int status = BindMoldEdgeSide(n, cap2, cap1, namingFeatureId, body, namingOwner)) return status;
      continue;
    }
    int oldSide = 0, newSide = 0;
    if (!SidePair(e, n, oldFace, cap2, cap1, &oldSide, &newSide) || !KrMHasMoniker(oldSide)) continue;
    if (!CarryRefThickness(oldSide, newSide) ||
        KrMRelateFaceMonikers(namingOwner, newSide, oldSide, namingFeatureId, 0, body))
      return TW_E_FAIL;
  }
  return TW_OK;
}

PartOutcome TWSMSweepUnfoldedSheetToSolid(PartOutcome *outcome, int oldFace, int *sheet, double thickness,
                                          const double direction[3], int, int namingFeatureId, int,
                                          unsigned computeVersion, int body, int namingOwner, int spare,
                                          TWTagPairArray *edgeMap, int copyFlag, int faceMap) {
  if (!sheet || !*sheet || !direction) return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
  // Compute versions 0 and 1 skip both the extension before the sweep and the chamfer after it;
  // the closing of corners runs either way.
  const bool newer = computeVersion > 1;
  if (newer && TWSMExtendFlatBodyAtBendEdges(*sheet, oldFace, edgeMap) < 0) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  TAG_LIST own, far;
  const TWVector3 along = TWMathMakeVector(direction[0], direction[1], direction[2]);
  // A sweep that failed leaves a sheet, not a slab: that is no development.
  if (TWSweepSheetToSectionSolid(0, *sheet, &along, thickness, &own, &far, 0, nullptr, 0, nullptr, nullptr, nullptr,
                                 nullptr))
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  TW_BODY_save_to_file(*sheet, "bsweep");
  // The sheet's own face lies where the old face was developed, so it stands for the old face
  // and the far face for its twin.
  int cap1 = own.valid_count() ? own[0] : 0, cap2 = far.valid_count() ? far[0] : 0;
  // With no cap at all there is nothing to put attributes on: the call succeeds early and the
  // process-wide edge map keeps its former pairs.
  if (!cap1 && !cap2) return TWSMFinishOutcome(outcome, TW_OK);
  // A closed corner that cannot be made again leaves the flat open there, not the unfold failed.
  (void)TWSMRecreateCloseCornersAfterUnfold(oldFace, &cap1, &cap2, edgeMap, 0, computeVersion);
  // The chamfer gets the caps by address, as the corner step does, and must come before the
  // transfer, which works on whatever caps and edge pairs these two steps leave.
  if (newer && TWSMChamferFlatFaceBendEdges(oldFace, namingFeatureId, namingOwner, &cap1, &cap2, edgeMap) < 0)
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  const int status = TWSMTransferAttributesToUnfoldedSolid(oldFace, *sheet, cap1, cap2, namingFeatureId, body,
                                                           namingOwner, spare, edgeMap, copyFlag, faceMap);
  return TWSMFinishOutcome(outcome, status < 0 ? status : TW_OK);
}

PartOutcome TWSMThickenUnfoldedSheetToSolid(PartOutcome *outcome, int oldFace, int *sheet, double thickness,
                                            double bendAngle, int namingFeatureId, int featureType,
                                            unsigned computeVersion, int body, int namingOwner, int spare,
                                            TWTagPairArray *edgeMap) {
  if (!sheet || !*sheet) return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
  if (TWSMExtendFlatBodyAtBendEdges(*sheet, oldFace, edgeMap) < 0) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  int first = 0, opposite = 0;
  if (!TWSMThickenSheetToSolid(nullptr, sheet, thickness, featureType, computeVersion, &first, &opposite).Success())
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  // The corners opened before the angle edit are closed again after it from these marks.
  if (edgeMap && TWSMCarryReopenedCornerMarks(edgeMap) < 0) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  if (TWSMChamferFlatFaceBendEdges(oldFace, namingFeatureId, namingOwner, &first, &opposite, edgeMap) < 0)
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  TW_BODY_save_to_file(*sheet, "bsweep");
  // Decides which cap stands for the old face. At a bend angle of 1.57 the first cap does and the
  // opposite one stands for the twin; at 3.5, and at exactly pi, the two change places.
  const bool below = bendAngle < tw::kPi;
  const int status = TWSMTransferAttributesToUnfoldedSolid(oldFace, *sheet, below ? first : opposite,
                                                           below ? opposite : first, namingFeatureId, body,
                                                           namingOwner, spare, edgeMap, 0, 0);
  return TWSMFinishOutcome(outcome, status < 0 ? status : TW_OK);
}

int TWSMGetLaminarFaceOfSheet(int sheet, int *face) {
  TWKernelArray<int> edges;
  int n = 0;
  if (QZ_BODY_ask_edges(sheet, &n, edges.out())) return 0;
  for (int i = 0; i < n; ++i) {
    TWKernelArray<int> faces;
    int m = 0;
    if (QZ_EDGE_ask_faces(edges[i], &m, faces.out())) return 0;
    // An edge with a single face lies on the open border of the sheet. A closed body has none, so
    // the result is 0 with *face untouched, just as after a failed kernel query.
    if (m == 1) {
      *face = faces[0];
      return 1;
    }
  }
  return 0;
}

int TWSMCollectMapCurveEdges(TWTagPairArray *out, int body) {
  TWKernelArray<int> edges;
  int n = 0;
  if (QZ_BODY_ask_edges(body, &n, edges.out())) return TW_E_FAIL;
  for (int i = 0; i < n; ++i) {
    if (!TWSMGetMapCurveAttribute(edges[i], nullptr)) continue;
    int kind = 0;
    if (TWSMGetMapCurveKind(edges[i], &kind)) return TW_E_FAIL;
    out->Add(edges[i], kind);
  }
  return TW_OK;
}

int TWSMUpdateEdgeMapFromImprint(const QZ_imprint_r_t &tracking, const TWTagPairArray &mapCurves,
                                 TWTagPairArray *edgeMap) {
  if (!edgeMap) return TW_OK;
  // Target and tool edges correspond by index, and the shorter count ends the loop. Example: the
  // map holds {10, 20} and tool edge 20 came out on the sheet as edge 35, so the pair becomes {10,
  // 35}; if mapCurves holds {20, 9}, edge 35 also receives kind 9.
  for (int i = 0; i < tracking.n_target_edges && i < tracking.n_tool_edges; ++i) {
    const int a = tracking.target_edges[i], b = tracking.tool_edges[i];
    const int k = TWPairArrayFindBySecond(edgeMap, b);
    if (k < 0) return TW_E_FAIL;
    edgeMap->data[k].second = a;
    const int m = TWPairArrayFindByFirst(&mapCurves, b);
    if (m >= 0 && TWSMPutMapCurveAttribute(a, mapCurves.data[m].second)) return TW_E_FAIL;
  }
  return TW_OK;
}

int TWSMImprintOnOriginalBendFace(int sheet, const TAG_LIST &tools, TWTagPairArray *edgeMap) {
  TW_BODY_save_to_file(sheet, "origbendface");
  // Each tool is imprinted on the result of the one before. A failure partway returns 0 with the
  // earlier imprints still in the sheet.
  for (int t : tools.to_vector()) {
    int laminar = 0;
    if (!TWSMGetLaminarFaceOfSheet(sheet, &laminar)) return 0;
    TWKernelArray<int> toolFaces;
    int n = 0;
    if (QZ_BODY_ask_faces(t, &n, toolFaces.out()) || n != 1) return 0;
    QZ_boolean_matched_region_t region;
    TWInitBooleanMatchOptions(&region);
    QZ_BODY_imprint_o_t options{};
    options.o_t_version = 3;
    options.imprint_tool = QZ_LOGICAL_true;
    options.imprint_overlapping = QZ_LOGICAL_true;
    options.matched_region = &region;
    TWTagPairArray mapCurves;
    // The kinds are collected before the imprint because the tool is imprinted as well; afterwards
    // they are looked up by the tool's edge tags.
    if (TWSMCollectMapCurveEdges(&mapCurves, t)) return 0;
    if (TWGetDebugSwitchValue(5))
      TWWriteImprintBodyProblemReport(sheet, t, TWImprintBodyOptions{3, QZ_LOGICAL_true, QZ_LOGICAL_true, 1});
    CTWResultRecord<QZ_imprint_r_t, QZ_imprint_r_f> tracking;
    const int err = QZ_BODY_imprint_body(sheet, t, &options, tracking.Out());
    if (TWGetDebugSwitchValue(5)) TWWriteImprintBodyProblemResult(err, sheet, t);
    if (err || TWSMUpdateEdgeMapFromImprint(*tracking, mapCurves, edgeMap)) return 0;
  }
  int keep = 0;
  // The imprints have divided the sheet into pieces. The one at the open border stays, and the
  // others, which fill the inner boundaries, go. With two cutouts inside the sheet, three faces
  // are found and two are deleted, leaving two holes.
  if (!TWSMGetLaminarFaceOfSheet(sheet, &keep)) return 0;
  TWKernelArray<int> faces;
  int n = 0;
  if (QZ_BODY_ask_faces(sheet, &n, faces.out())) return 0;
  std::vector<int> others;
  for (int i = 0; i < n; ++i)
    if (faces[i] != keep) others.push_back(faces[i]);
  if (TWDeleteSheetFaces(static_cast<int>(others.size()), others.data(), true)) return 0;
  TW_BODY_save_to_file(sheet, "unface");
  return 1;
}

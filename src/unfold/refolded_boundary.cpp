#include "unfold/refolded_boundary.h"

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/bend_edge_treatments.h"
#include "unfold/bend_sweeps.h"
#include "unfold/pair_arrays.h"
#include "unfold/refold_sheets.h"
#include "unfold/sheet_thicken.h"

namespace {

constexpr double kMinimumWireTolerance = 1000 * 1e-8;
// Temporary values of the bend-line edges, which move with the edge to its refolded twin.
constexpr int kBendLineEdgeMarks[] = {10009, 10010};

int MoveBendLineMark(int flat, int made) {
  int value = 0;
  if (!KrMSMGetAttribute(flat, &value) ||
      std::find(std::begin(kBendLineEdgeMarks), std::end(kBendLineEdgeMarks), value) == std::end(kBendLineEdgeMarks))
    return TW_OK;
  if (const int status = KrMSMRemoveAttributeWithValue(flat, value); status < 0) return status;
  if (const int status = KrMSMPutAttribute(made, value); status < 0) return status;
  return TW_OK;
}

}  // namespace

double TWSMRefoldWireTolerance(int sheet) {
  double tolerance = 0;
  TAG_LIST vertices;
  if (query_topology(sheet, TWVertexClass, &vertices))
    for (int v : vertices.to_vector()) {
      double precision = 0;
      if (QZ_VERTEX_ask_precision(v, &precision) == QZ_ERROR_no_errors) tolerance = std::max(tolerance, precision);
    }
  return std::max(tolerance, kMinimumWireTolerance);
}

int TWSMMakeSheetFromRefoldedEdges(std::vector<TWSMRefoldedEdge> *edges, double tolerance, QZ_logical_t sense,
                                   TWTagPairArray *pairs, const TWSMRefoldedEdgeMarks &marks, int *out) {
  *out = 0;
  const auto fail = [&](int status) {
    for (TWSMRefoldedEdge &e : *edges) {
      TWDeleteScratch(e.curve);  // curves no wire took up
      e.curve = 0;
    }
    TWDeleteScratch(*out);
    *out = 0;
    return status;
  };
  const int n = static_cast<int>(edges->size());
  std::vector<QZ_tag_t> curves(n);
  std::vector<QZ_INTERVAL_t> bounds(n);
  for (int i = 0; i < n; ++i) {
    curves[i] = (*edges)[i].curve;
    bounds[i] = (*edges)[i].interval;
  }
  const QZ_CURVE_make_wire_body_o_t options{2, tolerance, QZ_LOGICAL_false};
  int made = 0;
  TWKernelArray<QZ_tag_t> newEdges;
  TWKernelArray<int> index;
  if (n == 0 ||
      TW_QZ_CURVE_make_wire_body_2(n, curves.data(), bounds.data(), &options, out, &made, newEdges.out(), index.out()) ||
      made < 1)
    return fail(TW_E_FAIL);
  for (TWSMRefoldedEdge &e : *edges) e.curve = 0;  // the wire's edges hold them now
  for (int i = 0; i < made; ++i) {
    const TWSMRefoldedEdge &e = (*edges)[static_cast<std::size_t>(index[i])];
    const int N = newEdges[i];
    if (pairs && pairs->size > 0) {
      const int k = TWPairArrayFindBySecond(pairs, e.flat);
      if (k < 0) return fail(TW_E_FAIL);
      pairs->data[k].second = N;
    }
    if (const int status = MoveBendLineMark(e.flat, N)) return fail(status);
    if (marks)
      if (const int status = marks(e, N)) return fail(status);
  }
  const int shared = -1;
  QZ_tag_t face = 0;
  if (QZ_EDGE_make_faces_from_wire(1, &newEdges[0], &sense, &shared, &face) || !face) return fail(TW_E_FAIL);
  return TW_OK;
}

PartOutcome TWSMRefoldSurfaceBendFace(const TWSMSurfaceFaceRefoldArgs &a) {
  if (!a.face || !a.piece) return KrMSetOutcome(TW_E_INVALIDARG);
  *a.piece = 0;
  TWTagPairArray edgeMap;
  TAG_LIST inner;
  int faceSheet = 0;
  bool consumed = false;
  const auto finish = [&](int status) {
    for (int s : inner.to_vector()) TWDeleteScratch(s);
    if (!consumed) TWDeleteScratch(faceSheet);
    edgeMap.RemoveAll();
    return KrMSetOutcome(status);
  };
  int working = a.face;
  if (a.computeVersion >= kTWSMFaceSheetRefoldVersion) {
    if (const int status = TWSMMakeSheetFromFaceWithEdgePairs(a.face, &faceSheet, &edgeMap); status != 0)
      return finish(status < 0 ? status : TW_E_FAIL);
    QZ_tag_t first = 0;
    if (QZ_BODY_ask_first_face(faceSheet, &first) || !first) return finish(TW_E_FAIL);
    working = first;
  }
  std::vector<int> loops;
  if (TWAskKernelList(QZ_FACE_ask_loops, working, &loops) || loops.empty()) return finish(TW_E_FAIL);
  // The loop step consumes the sheet of a one-loop face.
  if (loops.size() == 1) consumed = true;
  for (int loop : loops) {
    int outer = 0, sheet = 0;
    if (!TWSMIsOuterBoundaryLoop(loop, &outer) || !a.refoldLoop(loop, &edgeMap, &sheet)) return finish(TW_E_FAIL);
    if (!outer) {
      inner.add(sheet);
      continue;
    }
    TWDeleteScratch(*a.piece);  // an earlier outer sheet gives way to the later one
    *a.piece = sheet;
  }
  if (!*a.piece || (inner.valid_count() > 0 && !TWSMImprintOnOriginalBendFace(*a.piece, inner, &edgeMap)))
    return finish(TW_E_FAIL);
  if (a.place && !a.place(a.piece)) return finish(TW_E_FAIL);
  if (TWSMCarryEdgeMarksToNewEdges(a.face, &edgeMap) < 0) return finish(TW_E_FAIL);
  int sheetFace = 0, offsetFace = 0;
  if (!TWSMThickenSheetToSolid(nullptr, a.piece, a.thickness, a.featureType, a.computeVersion, &sheetFace, &offsetFace)
           .Success())
    return finish(TW_E_FAIL);
  if (a.thickened && !a.thickened(a.piece)) return finish(TW_E_FAIL);
  TW_BODY_save_to_file(*a.piece, "refface");
  if (a.computeVersion >= kTWSMFaceSheetRefoldVersion &&
      TWSMChamferFlatFaceBendEdges(a.face, a.namingFeatureId, a.namingOwner, &sheetFace, &offsetFace, &edgeMap) < 0)
    return finish(TW_E_FAIL);
  if (const int status = TWSMTransferAttributesToUnfoldedSolid(a.face, *a.piece, sheetFace, offsetFace,
                                                                a.namingFeatureId, a.body, a.namingOwner, 0, &edgeMap,
                                                                0, 0);
      status < 0)
    return finish(status);
  return finish(TW_OK);
}

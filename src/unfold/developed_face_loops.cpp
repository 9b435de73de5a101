/*
 * Flattens a bend face loop by loop. Each loop's boundary sheet goes into the development frame,
 * is turned into a flat sheet by the caller's develop step and comes back through the inverse
 * transform. Inner sheets wait in a list until every loop is done, because the outer sheet they
 * are imprinted on may come last. The two precision helpers work on any sheet and are not called
 * by the loop routine.
 */
#include "unfold/developed_face_loops.h"

#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/bend_sweeps.h"
#include "unfold/kernel_transform.h"
#include "unfold/loop_sheet.h"

namespace {

constexpr double kMinWirePrecision = 100 * tw::kLinearTolerance;

}  // namespace

// Starts from the floor and only ever rises, so a failed vertex query, or a vertex whose precision
// cannot be read, still gives a usable value.
double TWSMBoundaryWirePrecision(int boundary) {
  double tolerance = kMinWirePrecision;
  TAG_LIST vertices;
  if (query_topology(boundary, TWVertexClass, &vertices))
    for (int v : vertices.to_vector()) {
      double precision = 0;
      if (QZ_VERTEX_ask_precision(v, &precision) == 0) tolerance = std::max(tolerance, precision);
    }
  return tolerance;
}

bool TWSMTightenSheetPrecisions(int sheet) {
  TAG_LIST edges, vertices;
  if (!query_topology(sheet, TWEdgeClass, &edges) || !query_topology(sheet, TWVertexClass, &vertices)) return false;
  // The edges first: a vertex cannot come below the edges it bounds. A precision the kernel
  // cannot lower stays as it was.
  for (int e : edges.to_vector()) {
    int state = 0;
    if (QZ_EDGE_reset_precision(e, &state)) return false;
  }
  for (int v : vertices.to_vector()) {
    int state = 0;
    if (QZ_VERTEX_reset_precision(v, &state)) return false;
  }
  return true;
}

PartOutcome TWSMDevelopBendFaceLoops(int face, const TWTmat &placement, TWTagPairArray *pairs,
                                     const TWSMLoopSheetStep &prepare, const TWSMLoopSheetDeveloper &develop,
                                     int *flatSheet) {
  TWKernelTransform toLocal, toGlobal;
  TWTmat inverse;
  if (TWMathTmatInverse(placement, &inverse) || toLocal.Make(placement) || toGlobal.Make(inverse))
    return KrMSetOutcome(TW_E_FAIL);
  std::vector<int> loops;
  if (TWAskKernelList(QZ_FACE_ask_loops, face, &loops) || loops.empty()) return KrMSetOutcome(TW_E_FAIL);
  TAG_LIST holes;
  int boundary = 0, outer = 0;
  // Runs on success too: the hole sheets are only tools for the imprint and go either way. The
  // outer sheet is spared once *flatSheet holds it.
  const auto finish = [&](int status) {
    TWDeleteScratch(boundary);
    for (int h : holes.to_vector()) TWDeleteScratch(h);
    if (status && outer != *flatSheet) TWDeleteScratch(outer);
    return KrMSetOutcome(status);
  };
  for (int loop : loops) {
    int isOuter = 0, sheet = 0;
    if (!TWSMIsOuterBoundaryLoop(loop, &isOuter) || !TWSMMakeSheetBodyFromLoop(nullptr, loop, &boundary, pairs).Success())
      return finish(TW_E_FAIL);
    if (prepare && !prepare(&boundary)) return finish(TW_E_FAIL);
    TW_BODY_save_to_file(boundary, "lpbdry");
    if (QZ_BODY_transform(boundary, toLocal.tag(), tw::kLinearTolerance) || !develop(boundary, &sheet))
      return finish(TW_E_FAIL);
    TWDeleteScratch(boundary);
    // Cleared so that finish does not delete the same sheet again.
    boundary = 0;
    if (QZ_BODY_transform(sheet, toGlobal.tag(), tw::kLinearTolerance)) {
      // This sheet is in neither holes nor outer yet, so finish would not reach it.
      TWDeleteScratch(sheet);
      return finish(TW_E_FAIL);
    }
    TW_BODY_save_to_file(sheet, "ulbdry");
    if (!isOuter) {
      holes.add(sheet);
    } else {
      TWDeleteScratch(outer);  // an earlier outer sheet gives way to the later one
      outer = sheet;
    }
  }
  if (!outer) return finish(TW_E_FAIL);
  *flatSheet = outer;
  // The slot is already filled here, so a failed imprint leaves the outer sheet to the caller.
  if (holes.valid_count() > 0 && !TWSMImprintOnOriginalBendFace(outer, holes, pairs)) return finish(TW_E_FAIL);
  return finish(TW_OK);
}


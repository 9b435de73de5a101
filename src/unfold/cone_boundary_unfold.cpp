/*
 * Develops a conical bend face into a flat sheet and keeps the edge pairs in step with it. The
 * outermost routine fixes a placement for the cone, derives the axis in that frame and passes a
 * callback to the loop developer. The callback turns a boundary sheet into flat curves, joins them
 * into a wire, puts a face on it and lays it on the XY plane. The pair array is the shared state:
 * its first tags are looked up but not changed, while its second tags go from boundary edges to
 * sheet edges. Alignment on a model edge must therefore come last.
 */
#include "unfold/cone_boundary_unfold.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/bend_frames.h"
#include "unfold/bend_sweeps.h"
#include "unfold/cone_development.h"
#include "unfold/developed_edge_curves.h"
#include "unfold/developed_face_loops.h"
#include "unfold/graphic_bend_unfold.h"
#include "unfold/kernel_transform.h"
#include "unfold/flat_sheet.h"
#include "unfold/loop_sheet.h"
#include "unfold/pair_arrays.h"
#include "unfold/transform_walk.h"

namespace {

}  // namespace

PartOutcome TWSMMakeFlatSheetFromConeBoundary(PartOutcome *outcome, int boundary, const double axisPoint[3],
                                              const double axisDirection[3], double semiAngle, double thickness,
                                              double nf, int spare1, int spare2, int namingFeatureId, int *flatSheet,
                                              TWTagPairArray *pairs) {
  // The out slot is cleared before the other arguments are checked, so a rejected call still
  // leaves 0 in it.
  if (!flatSheet) return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
  *flatSheet = 0;
  if (!boundary || !pairs) return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
  TW_BODY_save_to_file(boundary, "inbdry");
  // Owns the developed curves until the wire is made; a failure before that has to delete them one
  // by one.
  std::vector<TWSMDevelopedCurve> table;
  const auto fail = [&](int status) {
    for (const TWSMDevelopedCurve &d : table) TWDeleteScratch(d.curve);  // curves no wire took up
    TWDeleteScratch(*flatSheet);
    *flatSheet = 0;
    return TWSMFinishOutcome(outcome, status);
  };
  TAG_LIST edges;
  if (!query_topology(boundary, TWEdgeClass, &edges)) return fail(TW_E_FAIL);
  // Each edge must already be the second tag of a pair, whose first tag goes along as the map
  // edge. One unpaired edge fails the whole boundary.
  for (int K : edges.to_vector()) {
    const int pair = TWPairArrayFindBySecond(pairs, K);
    if (pair < 0) return fail(TW_E_FAIL);
    int made = 0;
    TWSMUnfoldedCurve curve{};
    TWSMUnfoldConeEdgeCurveArgs args{.outcome = nullptr,
                                     .edge = K,
                                     .mapEdge = pairs->data[pair].first,
                                     .axisPoint = {axisPoint[0], axisPoint[1], axisPoint[2]},
                                     .axisDirection = {axisDirection[0], axisDirection[1], axisDirection[2]},
                                     .semiAngle = semiAngle,
                                     .thickness = thickness,
                                     .nf = nf,
                                     .spare1 = spare1,
                                     .spare2 = spare2,
                                     .allowUnclassified = namingFeatureId,
                                     .made = &made,
                                     .result = &curve};
    if (!TWSMUnfoldConeEdgeCurve(args).Success()) return fail(TW_E_FAIL);
    // An edge that develops without a curve gets no entry, so table positions can differ from edge
    // positions.
    if (made) table.push_back(TWSMDevelopedCurve{K, curve.curve, QZ_INTERVAL_t{curve.interval[0], curve.interval[1]}});
  }
  const int n = static_cast<int>(table.size());
  std::vector<int> curves(n);
  // Two doubles per curve, read by the kernel as intervals: curve 3 has its bounds at 6 and 7.
  std::vector<double> bounds(2 * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    curves[i] = table[i].curve;
    bounds[2 * i] = table[i].interval.value[0];
    bounds[2 * i + 1] = table[i].interval.value[1];
  }
  const QZ_CURVE_make_wire_body_o_t options{2, 10 * TWSMBoundaryWirePrecision(boundary), QZ_LOGICAL_false};
  int nNew = 0;
  TWKernelArray<int> newEdges, index;
  // Reads the curve and bound arrays afresh on each call, so a second attempt sees what the
  // closing step changed in them. An empty table fails here without reaching the kernel.
  const auto makeWire = [&] {
    return n > 0 && TW_QZ_CURVE_make_wire_body_2(n, curves.data(), reinterpret_cast<const QZ_INTERVAL_t *>(bounds.data()),
                                                 &options, flatSheet, &nNew, newEdges.out(), index.out()) == 0;
  };
  // Only a boundary of exactly four curves gets a second attempt, after its curves have been
  // closed up; with any other count the first failure is final.
  if (!makeWire()) {
    double (*intervals)[2] = reinterpret_cast<double (*)[2]>(bounds.data());
    if (n != 4 || !TWSMCloseFourCurveBoundary(n, curves.data(), intervals) || !makeWire()) return fail(TW_E_FAIL);
  }
  // The edges are copied out because the wire's index array refers to table positions, which are
  // lost when the table is cleared.
  std::vector<int> developedEdges(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) developedEdges[i] = table[i].edge;
  // From here a failure deletes just the sheet; with the table still filled, it would also delete
  // curves that belong to the wire.
  table.clear();  // the wire's edges hold the curves now
  TW_BODY_save_to_file(*flatSheet, "ubdry");
  // With index[0] = 2, new edge 0 came from the third curve, and the pair holding that curve's
  // boundary edge now takes the new edge.
  for (int i = 0; i < nNew; ++i) {
    const int pair = TWPairArrayFindBySecond(pairs, developedEdges[static_cast<std::size_t>(index[i])]);
    if (pair >= 0) pairs->data[pair].second = newEdges[i];
  }
  QZ_logical_t sense = QZ_LOGICAL_true;
  const int shared = -1;
  QZ_tag_t face = 0;
  // The count is tested first because newEdges[0] is read right after it. The placement on the
  // plane comes last, when the pairs already name the sheet's edges.
  if (nNew < 1 || QZ_EDGE_make_faces_from_wire(1, &newEdges[0], &sense, &shared, &face) || !face ||
      !TWSMPlaceFlatBoundaryOnXYPlane(*flatSheet, pairs))
    return fail(TW_E_FAIL);
  return TWSMFinishOutcome(outcome, TW_OK);
}

// Builds a frame on each of the two edges from its start, its direction and the face normal there,
// then moves the sheet by the transform between them.
int TWSMAlignDevelopedSheetToEdge(int flatSheet, int modelEdge, const TWTagPairArray *pairs) {
  const int pair = pairs ? TWPairArrayFindByFirst(pairs, modelEdge) : -1;
  if (pair < 0 || !pairs->data[pair].second) return TW_OK;
  const int sheetEdge = pairs->data[pair].second;
  QZ_tag_t sheetFace = 0;
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  // The model edge must lie between exactly two faces, since the bend face is picked from that
  // pair.
  if (QZ_BODY_ask_first_face(flatSheet, &sheetFace) || !sheetFace || QZ_EDGE_ask_faces(modelEdge, &n, faces.out()) ||
      n != 2)
    return TW_E_FAIL;
  int attribute = 0;
  // The first face wins if it has a bend attribute; otherwise the second is taken without a test.
  const int bendFace = TWSMHasSMBendAttribute(faces[0], &attribute) ? faces[0] : faces[1];
  double s1[3], u1[3], s2[3], u2[3], nb[3], ns[3];
  if (!TWSMGetEdgeStartAndDirectionOnFace(modelEdge, bendFace, s1, u1) ||
      !TWSMGetEdgeStartAndDirectionOnFace(sheetEdge, sheetFace, s2, u2) || TWGetFaceNormalAtPoint(bendFace, s1, nb) != 1 ||
      TWGetFaceNormalAtPoint(sheetFace, s2, ns) != 1)
    return TW_E_FAIL;
  // The sheet's frame is the source and the model's the target. A sheet edge starting at the
  // origin along x, matched to a model edge starting at (5,0,0) along y with the same z normal,
  // gives a quarter turn about z and a shift of 5 in x.
  TWTmat move;
  if (!TWSMCreateFrameToFrameTransform(TWPointFrom(s2), TWVectorFrom(ns), TWVectorFrom(u2), TWPointFrom(s1),
                                       TWVectorFrom(nb), TWVectorFrom(u1), &move) ||
      TWTransformBodyByTmat(flatSheet, move))
    return TW_E_FAIL;
  return TW_OK;
}

PartOutcome TWSMUnfoldConicalBendBoundary(PartOutcome *outcome, int bendFace, int referenceEdge, TWTmat *placement,
                                          double nf, double thickness, int namingFeatureId, int, int *flatSheet,
                                          TWTagPairArray *pairs) {
  if (!bendFace || !placement || !flatSheet || !pairs) return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
  *flatSheet = 0;
  // The placement may be overwritten below, so every return from here on goes through finish,
  // which puts this copy back.
  const TWTmat callers = *placement;
  const auto finish = [&](int status) {
    *placement = callers;
    return TWSMFinishOutcome(outcome, status);
  };
  TWTmat tmat;
  if (const int status = TWSMGetSMTmat(bendFace, &tmat); status < 0) return finish(status);
  TWPoint3 location{};
  TWVector3 axis{}, reference{};
  double radius = 0, alpha = 0;
  if (!TWSMGetConeOfFace(bendFace, &location, &axis, &reference, &radius, &alpha)) return finish(TW_E_FAIL);
  // The development needs a generator of the cone along y; a placement without one is re-derived
  // from the cone, and the result goes back onto the reference edge afterwards.
  const double theta = TWMathAngle(TWMathTransformVector(*placement, axis), TWVector3{0, 1, 0});
  // For a semi-angle of 30 degrees, an axis at 30 or 150 degrees to y passes and the placement is
  // kept. An axis at 90 degrees fails both tests and needs a new placement, but without a
  // reference edge the given one stays.
  bool align = false;
  // a generator lies along y within this
  if (std::fabs(theta - alpha) > tw::kPointTolerance && std::fabs(theta + alpha - tw::kPi) > tw::kPointTolerance &&
      referenceEdge) {
    int surface = 0;
    if (QZ_FACE_ask_surf(bendFace, &surface) || !surface || !TWSMGetConeLocalTransform(surface, placement))
      return finish(TW_E_FAIL);
    align = true;
  }
  // Taken after the placement is settled, because the markings and the boundary curves must be
  // developed in the same frame.
  double O[3], D[3];
  TWWrite(TWMathTransformPoint(*placement, location), O);
  TWWrite(TWUnit(TWMathTransformVector(*placement, axis)), D);
  if (!TWSMDevelopBendFaceMarkings(bendFace, nf, thickness, radius, 0.0, O, D, alpha, *placement, nullptr))
    return finish(TW_E_FAIL);
  const TWSMLoopSheetDeveloper develop = [&](int boundary, int *flat) {
    return TWSMMakeFlatSheetFromConeBoundary(nullptr, boundary, O, D, alpha, thickness, nf, 0, 0, namingFeatureId,
                                             flat, pairs)
        .Success();
  };
  if (!TWSMDevelopBendFaceLoops(bendFace, *placement, pairs, nullptr, develop, flatSheet).Success())
    return finish(TW_E_FAIL);
  // Has to follow the loops, which put the sheet edges into the pairs that the alignment looks up.
  if (align && TWSMAlignDevelopedSheetToEdge(*flatSheet, referenceEdge, pairs) < 0) return finish(TW_E_FAIL);
  return finish(TW_OK);
}

/*
 * Turns the flat edges and loops of a face into a formed sheet on a bend's surface, and that sheet
 * into a solid piece. At edge level, points sampled along a flat edge are carried by the caller's
 * function and splined into a curve on the surface; the curves of one boundary are joined into a
 * wire and filled. At face level, the caller's loop step makes one sheet per loop, and the inner
 * sheets are imprinted on the outer one before it is thickened. One edge map runs through these
 * steps and has to stay current, because the later mark, chamfer and attribute steps are handed
 * it.
 */
#include "unfold/refolded_boundary.h"

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/bend_edge_treatments.h"
#include "unfold/bend_sweeps.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal/edge_point_list.h"
#include "unfold/edge_curve_unfold.h"
#include "unfold/pair_arrays.h"
#include "unfold/refold_sheets.h"
#include "unfold/sheet_thicken.h"

namespace {

// The refolded wire is made to its vertices' own tolerance, never finer than this.
constexpr double kMinimumWireTolerance = 1000 * tw::kLinearTolerance;
constexpr int kSamplesAlongLine = 6;
constexpr int kMostSamplesAlongLine = 96;
// Temporary values of the bend-line edges, which move with the edge to its refolded twin.
constexpr int kBendLineEdgeMarks[] = {kTWSMBendLine1Marker, kTWSMBendLine2Marker};

// An edge without an attribute, or with a value other than the two bend-line marks, is left as it
// is and counts as success. Only negative statuses of the attribute calls are failures.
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

namespace {

// At least count points along the edge in its sense, ends exact: the discretisation's, or, when it
// gives fewer (a straight free-form edge), points at even steps of the edge's parameter.
bool SampleEdge(int edge, int count, std::vector<TWPoint3> *points) {
  points->clear();
  TWSMEdgePointList *list = nullptr;
  if (TWSMDiscretiseEdge(edge, count, &list) || list->count < 1) {
    TWSMDeleteEdgePointList(&list);
    return false;
  }
  for (int k = 0; k < list->count; ++k) points->push_back(TWPointFrom(list->points[k]));
  TWSMDeleteEdgePointList(&list);
  if (static_cast<int>(points->size()) >= count) return true;
  // The resampling below empties the vector, so both ends are copied first and then written over
  // the evaluated ones; the ends stay those of the discretisation.
  const TWPoint3 first = points->front(), last = points->back();
  if (!TWSMEdgePointsAtEvenSteps(edge, count, points)) return false;
  points->front() = first;
  points->back() = last;
  return true;
}

// The curve on the surface through the points by their surface parameters, kept inside the
// surface's box: for points along the surface's own edge, which a spline through them in space
// leaves by its wiggle and so is no curve on the surface. The points lie on the surface. 1, or 0
// when the kernel cannot make it.
int CurveOnSurfaceByParameters(const std::vector<QZ_VECTOR_t> &points, bool closed, int surface, int *curve,
                               double interval[2]) {
  QZ_UVBOX_t box;
  // Closed curves are declined, so a closed edge can get its curve only from the kernel's own
  // conversion in the caller.
  if (closed || points.size() < 2 || QZ_SURF_ask_uvbox(surface, &box)) return 0;
  std::vector<QZ_VECTOR_t> parameters;
  for (const QZ_VECTOR_t &p : points) {
    QZ_UV_t uv;
    if (QZ_SURF_parameterise_vector(surface, &p, &uv)) return 0;
    // The box holds the low u and v at 0 and 1 and the high ones at 2 and 3. A border point can
    // come out a hair outside: with u running from 0 to 2, a u of 2.0000001 becomes 2.
    const double u = std::clamp(uv.param[0], box.param[0], box.param[2]);
    const double v = std::clamp(uv.param[1], box.param[1], box.param[3]);
    parameters.push_back(QZ_VECTOR_t{{u, v, 0}});
  }
  // The parameters are splined as points with z = 0, which gives the curve in (u, v) that the
  // curve on the surface is built from.
  int plane = 0;
  double range[2];
  if (TWSMBuildSplineThroughPoints(&parameters, false, &plane, range)) return 0;
  CTWScratchEntity held(plane);
  const QZ_SPCURVE_sf_t sf{surface, plane};
  QZ_INTERVAL_t made;
  if (QZ_SPCURVE_create(&sf, curve) || QZ_CURVE_ask_interval(*curve, &made)) return 0;
  interval[0] = made.value[0];
  interval[1] = made.value[1];
  return 1;
}

}  // namespace

bool TWSMEdgePointsAtEvenSteps(int edge, int count, std::vector<TWPoint3> *points) {
  int curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (count < 2 || QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) || !curve)
    return false;
  points->clear();
  for (int k = 0; k < count; ++k) {
    // f takes in both ends: a count of 6 gives 0, 0.2, 0.4, 0.6, 0.8 and 1. When the edge runs
    // against its curve, the interval is walked down from its high end, so the points still follow
    // the edge.
    const double f = static_cast<double>(k) / (count - 1);
    const double t = sense ? interval.value[0] + f * (interval.value[1] - interval.value[0])
                           : interval.value[1] - f * (interval.value[1] - interval.value[0]);
    QZ_VECTOR_t p;
    if (QZ_CURVE_eval(curve, t, 0, &p)) return false;
    points->push_back(TWPointFrom(p));
  }
  return true;
}

int TWSMRefoldCurveOnSurfaceBySamples(int edge, int surface, const TWSMFlatPointCarrier &carry, TWPoint3 *start,
                                      TWPoint3 *end, int *curve, double interval[2]) {
  double s[3], e[3];
  if (!TW_EDGE_ask_end_points(edge, s, e) || carry(TWPointFrom(s), start) < 0 || carry(TWPointFrom(e), end) < 0)
    return kTWSMSampleNotMapped;
  const bool straight = TWSMIsEdgeEffectivelyLinear(edge) != 0;
  std::vector<TWPoint3> samples;
  // A straight edge gets up to five tries, with 6, 12, 24, 48 and 96 samples asked for; each try
  // samples the edge afresh.
  for (int count = kSamplesAlongLine; count <= kMostSamplesAlongLine; count *= 2) {
    if (!SampleEdge(edge, count, &samples)) return kTWSMSampleNotMapped;
    std::size_t n = samples.size();
    const bool closed = n > 1 && TWIsSamePosition(samples[0].x, samples[0].y, samples[0].z, samples[n - 1].x,
                                                  samples[n - 1].y, samples[n - 1].z);
    // The last sample of a closed edge repeats the first. It is dropped because the spline is told
    // of the closing by its flag.
    if (closed) --n;
    std::vector<QZ_VECTOR_t> carried;
    for (std::size_t k = 0; k < n; ++k) {
      TWPoint3 p{};
      const int got = carry(samples[k], &p);
      // A negative answer ends the whole refold, while 0 only leaves this sample out, so the
      // spline may pass through fewer points than were sampled.
      if (got < 0) return kTWSMSampleNotMapped;
      if (got) carried.push_back(TWToKernel(p));
    }
    int through = 0;
    double range[2];
    if (const int err = TWSMBuildSplineThroughPoints(&carried, closed, &through, range)) return err;
    CTWScratchBody spline(through);  // the curve on the surface replaces it
    const QZ_INTERVAL_t i{range[0], range[1]};
    const QZ_CURVE_make_spcurves_o_t options{1, tw::kPointTolerance};
    int made = 0;
    TWKernelArray<QZ_tag_t> spcurves;
    TWKernelArray<QZ_INTERVAL_t> intervals;
    if (const int err =
            QZ_CURVE_make_spcurves(through, &i, surface, &options, &made, spcurves.out(), intervals.out()))
      return err;
    // The conversion can succeed and still make no curve, when the spline strays from the surface
    // by more than the tolerance. That case goes on to the parameter route and then to denser
    // samples, whereas an error code has already ended the search.
    if (made > 0) {
      *curve = spcurves[0];
      interval[0] = intervals[0].value[0];
      interval[1] = intervals[0].value[1];
      return 0;
    }
    if (CurveOnSurfaceByParameters(carried, closed, surface, curve, interval)) return 0;
    if (!straight) break;  // a curved edge is sampled by its curve, whatever the count asks
  }
  return kTWSMSampleNotMapped;
}

// Vertices whose precision cannot be read are passed over. With vertices at 2e-5 and 3e-6 the
// result is 2e-5; with all of them finer than the minimum, or none found, it is the minimum.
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
  // Serves a failure at any stage. Until the wire exists the list still owns the curves and they
  // are deleted here; afterwards their entries are 0 and only the body in *out has to go.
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
    // index[i] gives the input curve that new edge i came from, so the flat edge is found through
    // it and not by position. The curve member is already 0 when the marks step sees this record.
    const TWSMRefoldedEdge &e = (*edges)[static_cast<std::size_t>(index[i])];
    const int N = newEdges[i];
    if (pairs && pairs->size > 0) {
      // The pair keeps its first member and only swaps the flat edge for the new one, so a later
      // search for the flat edge no longer finds this pair.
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

// The outer loop's sheet is not held here and outlives the record. A consumed face sheet is left
// alone, since the loop step has taken it over.
TWSMRefoldedFaceLoops::~TWSMRefoldedFaceLoops() {
  for (int s : inner.to_vector()) TWDeleteScratch(s);
  if (!consumed) TWDeleteScratch(faceSheet);
  edgeMap.RemoveAll();
}

int TWSMRefoldFaceLoops(int face, unsigned computeVersion, const TWSMLoopRefold &refoldLoop,
                        TWSMRefoldedFaceLoops *loops, int *piece) {
  int working = face;
  if (computeVersion >= kTWSMFaceSheetRefoldVersion) {
    // keepSquare has to be filled before this call to have an effect. A positive status is turned
    // into TW_E_FAIL, so callers see a negative code.
    if (const int status = TWSMMakeSheetFromFaceWithEdgePairs(face, &loops->faceSheet, &loops->edgeMap, &loops->keepSquare);
        status != 0)
      return status < 0 ? status : TW_E_FAIL;
    QZ_tag_t first = 0;
    if (QZ_BODY_ask_first_face(loops->faceSheet, &first) || !first) return TW_E_FAIL;
    working = first;
  }
  std::vector<int> list;
  // From version 3 on these are loops of the sheet's face and not of the model face, so the edge
  // map is what links their edges to the model's.
  if (TWAskKernelList(QZ_FACE_ask_loops, working, &list) || list.empty()) return TW_E_FAIL;
  // The loop step consumes the sheet of a one-loop face.
  if (list.size() == 1) loops->consumed = true;
  for (int loop : list) {
    int outer = 0, sheet = 0;
    if (!TWSMIsOuterBoundaryLoop(loop, &outer) || !refoldLoop(loop, &loops->edgeMap, &sheet)) return TW_E_FAIL;
    if (!outer) {
      loops->inner.add(sheet);
      continue;
    }
    // *piece must be 0 or a sheet to be given up on entry, because whatever it holds is deleted
    // when an outer sheet arrives.
    TWDeleteScratch(*piece);  // an earlier outer sheet gives way to the later one
    *piece = sheet;
  }
  return *piece ? TW_OK : TW_E_FAIL;
}

PartOutcome TWSMRefoldSurfaceBendFace(const TWSMSurfaceFaceRefoldArgs &a) {
  if (!a.face || !a.piece) return KrMSetOutcome(TW_E_INVALIDARG);
  *a.piece = 0;
  TWSMRefoldedFaceLoops held;
  TWTagPairArray &edgeMap = held.edgeMap;
  const TAG_LIST &inner = held.inner;
  const auto finish = [&](int status) { return KrMSetOutcome(status); };
  if (const int status = TWSMRefoldFaceLoops(a.face, a.computeVersion, a.refoldLoop, &held, a.piece)) return finish(status);
  // The holes go in while the piece is still a sheet, so that the thickening carries them through
  // the solid.
  if (!*a.piece || (inner.valid_count() > 0 && !TWSMImprintOnOriginalBendFace(*a.piece, inner, &edgeMap)))
    return finish(TW_E_FAIL);
  if (a.place && !a.place(a.piece)) return finish(TW_E_FAIL);
  if (TWSMCarryEdgeMarksToNewEdges(a.face, &edgeMap) < 0) return finish(TW_E_FAIL);
  int sheetFace = 0, offsetFace = 0;
  // The body keeps its tag while it turns from sheet to solid. sheetFace comes back as the sheet's
  // own face and offsetFace as the one made from it on the other side; the steps below need both.
  if (!TWSMThickenSheetToSolid(nullptr, a.piece, a.thickness, a.featureType, a.computeVersion, &sheetFace, &offsetFace)
           .Success())
    return finish(TW_E_FAIL);
  if (a.thickened && !a.thickened(a.piece)) return finish(TW_E_FAIL);
  TW_BODY_save_to_file(*a.piece, "refface");
  // The chamfer gets both layer faces by address, so it has to run before the transfer, which
  // reads their values.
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

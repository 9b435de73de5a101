/*
 * Builds a sheet-metal body from an open wire profile swept along a direction, with bends at its
 * corners. The placing function checks the parameters, reads the material side from the profile's
 * first edge, works out the run and the end mitres, then hands everything to the body builder and
 * sets the neutral factor on the new bends. One entry point only fixes the feature type; the
 * history-free one also switches the global sync mode on for its duration, records the part
 * attribute, fills the data model on request and marks edges beside the bends.
 */
#include "contourflange/base_contour_flange.h"
#include "contourflange/cf_data_model.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "contourflange/contour_flange_body.h"
#include "contourflange/contour_geometry.h"
#include "contourflange/flange_extent.h"
#include "contourflange/mitred_end.h"
#include "contourflange/new_bend_factor.h"
#include "contourflange/pending.h"
#include "contourflange/profile_checks.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sync_mode.h"
#include "diagnostics/services.h"

namespace {

// Sets the status on the caller's outcome and returns a copy, so a failing step can report and
// leave in one statement.
PartOutcome Fail(PartOutcome *outcome, int status) {
  outcome->SetStatus(status);
  return *outcome;
}

TWVector3 Snapped(const TWVector3 &v) {
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return TWVector3{d.x, d.y, d.z};
}


}  // namespace

// The flag is global and goes to 0 at the end of the scope, not back to its earlier value, so an
// inner scope would switch the mode off for the outer one.
CTWSyncModeScope::CTWSyncModeScope() { TWSMSetSyncModeFlag(1); }
CTWSyncModeScope::~CTWSyncModeScope() { TWSMSetSyncModeFlag(0); }

// Succeeds only at a vertex with exactly one edge, as at the end of an open wire; on false the
// outputs are left untouched. leaves tells whether that edge starts at the vertex, so it is false
// for a profile drawn towards it.
bool TWSMGetProfileStartEdge(int vertex, int *edge, bool *leaves) {
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> starts;
  if (QZ_VERTEX_ask_oriented_edges(vertex, &n, edges.out(), starts.out()) != QZ_ERROR_no_errors || n != 1) return false;
  *edge = edges[0];
  *leaves = starts[0] != 0;
  return true;
}

// With direction (0,0,1), tangent (1,0,0) and an edge that leaves the vertex, radius side 2 gives
// material (0,1,0), side 2 and swapped radii; radius side 1 gives (0,-1,0), side 1 and no swap.
// Turning the edge round flips the swap and the arc direction together, while the material stays
// put.
TWSMProfileMaterialSide TWSMGetProfileMaterialSide(const TWVector3 &direction, const TWVector3 &tangent, int radiusSide,
                                                   bool leaves) {
  const bool outside = radiusSide != 1;
  const TWVector3 m = Snapped(TWCross(direction, tangent));
  const double s = outside ? 1 : -1;
  // Corner classes follow the edges' own senses; for a profile drawn from its end they are read
  // the other way round, and the arc check's run direction is turned so that the material side
  // comes out the same.
  return TWSMProfileMaterialSide{.material = TWVector3{s * m.x, s * m.y, s * m.z},
                                 .side = outside ? 2 : 1,
                                 .radiiSwapped = outside == leaves ? 1 : 0,
                                 .arcDirection = leaves ? direction : TWVector3{-direction.x, -direction.y, -direction.z}};
}

// The steps depend on each other: the wire's ends give the start edge, its tangent gives the
// material side, and that side decides how the bends are checked and built. The first failure ends
// the work with its status in outcome.
PartOutcome place_base_contour_flange(PartOutcome *outcome, TWSMContourFlangeParams params) {
  outcome->SetStatus(TW_OK);
  // A thickness or a finite run no larger than the smallest size is none: built, its faces lie
  // within the kernel's tolerance of each other and the rebend cannot part them.
  if (!params.profile || !params.direction || !(params.thickness > tw::kSmallestSize) ||
      !std::isfinite(params.thickness) ||
      (params.extentType == TWSMExtentFinite && !(params.extentDistance > tw::kSmallestSize)))
    return Fail(outcome, TW_E_INVALIDARG);
  // The checks and the body request below both take this clamped radius, so they agree on the bend
  // size.
  const double radius = TWSMClampToMinimumLength(params.bendRadius);
  int open = 0, startVertex = 0, endVertex = 0;
  if (TWisOpenWire(params.profile, &open, &startVertex, &endVertex) != 0 || !open) return Fail(outcome, TW_E_FAIL);
  const TWVector3 direction = Snapped(TWVector3{params.direction[0], params.direction[1], params.direction[2]});

  // The profile must leave its start vertex along one edge with a tangent: the
  // walls' side and the material's side are read from it.
  int startEdge = 0;
  bool leaves = true;
  TWVector3 tangent{};
  if (!TWSMGetProfileStartEdge(startVertex, &startEdge, &leaves) ||
      TWSMGetEdgeDirectionAtVertex(startEdge, startVertex, &tangent) != 0 || TWMathIsZeroVector(tangent))
    return Fail(outcome, TW_E_FAIL);
  // Snapped only after the zero test above, since a zero vector has no direction to make a unit
  // vector from.
  tangent = Snapped(tangent);

  if (!TWSMClassifyProfileVertices(outcome, params.profile, direction, true).Success()) return *outcome;
  // The ends are marked unless the host marked them already; the faces grown
  // from them are found by these marks.
  if (!KrMSMHasAttributeValue(startVertex, TWSMProfileStartVertex))
    if (const int st = TWSMAttributeProfileStartEndVertices(startVertex, endVertex); st < 0) return Fail(outcome, st);

  const TWSMProfileMaterialSide sides = TWSMGetProfileMaterialSide(direction, tangent, params.radiusSide, leaves);
  if (!TWSMCheckProfileSegmentsForBends(outcome, params.profile, radius, params.thickness, sides.radiiSwapped, 10203,
                                        0.0)
           .Success())
    return *outcome;

  double start[3];
  if (TWGetVertexPointChecked(startVertex, start) != 0) return Fail(outcome, TW_E_FAIL);
  const TWSMContourFlangeExtentRequest extent{.connectEdge = 0,
                                              .endCondition = kTWSMOptionNone,
                                              .extentType = params.extentType,
                                              .extentSide = params.extentSide,
                                              .distance = params.extentDistance,
                                              .flangeType = 0,
                                              .reliefMode = 0,
                                              .wholeEdge = 0,
                                              .connectEdges = nullptr};
  // A copy, because the extent step takes it by address; the material side and the mitre axes keep
  // using the unaltered direction.
  TWVector3 runDirection = direction;
  int straight = 1;
  TWSMContourFlangeRun run;
  if (!TWSMComputeContourFlangeExtent(outcome, params.profile, extent, TWPoint3{start[0], start[1], start[2]},
                                      &runDirection, &straight, &run)
           .Success())
    return *outcome;

  // The end vectors (the mitre planes' tilt axes) and the pivots: the start
  // point, moved a thickness across the profile for radius side 2, and that
  // point carried along the run.
  const TWVector3 across = Snapped(TWCross(direction, tangent));
  // With direction (0,0,1) and tangent (1,0,0), across is (0,1,0). The square-to-side-face code
  // then gives axes (0,-1,0) and (0,1,0); any other code gives (-1,0,0) and (1,0,0).
  const bool cross = params.startEndCode == kTWSMSquareToSideFace;
  TWVector3 a = cross ? -1.0 * across : -1.0 * tangent, b = cross ? across : tangent;
  // Both axes turn together for these extent sides, so the start and end axes stay opposite to
  // each other.
  if (params.extentSide == 2 || params.extentSide == 3) {
    a = -1.0 * a;
    b = -1.0 * b;
  }
  TWPoint3 pivot{start[0], start[1], start[2]};
  // Continuing that example, a start at the origin with thickness 2 puts the start pivot at
  // (0,2,0); a run of 50 along the direction puts the end pivot at (0,2,50).
  if (params.radiusSide == 2) pivot = pivot + params.thickness * across;
  const TWSMContourFlangeMitres mitres{.startAxis = a,
                                       .endAxis = b,
                                       .startPivot = pivot,
                                       .endPivot = pivot + TWMathPointDifference(run.end, run.start),
                                       .startValue = params.startEndValue,
                                       .endValue = params.endEndValue};

  // Starts as the profile's wire and is passed by address; the neutral factor below goes to
  // whatever body the builder leaves here.
  int body = params.profile;
  const TWSMContourFlangeBodyRequest request{.bendRadius = radius,
                                             .thickness = params.thickness,
                                             .direction = sides.arcDirection,
                                             .startEdge = startEdge,
                                             .material = sides.material,
                                             .side = sides.side,
                                             .start = run.start,
                                             .end = run.end,
                                             .radiiSwapped = sides.radiiSwapped,
                                             .layerTransform = TWMathIdentityTmat(),
                                             .namingOwner = 0,
                                             .namingTag = params.recomputeContext,
                                             .partBody = 0,
                                             .endCondition = params.endExtensionCode,
                                             .mitres = mitres,
                                             .endFlag = params.endFlag,
                                             .nameStraightRun = 1,
                                             .featureType = params.featureType,
                                             .computeVersion = params.computeVersion,
                                             .connectEdge = 0,
                                             .straightConnectEdge = 1,
                                             .smLayer = 1};
  if (!TWSMBuildContourFlangeBodyFromProfile(outcome, &body, request).Success()) return *outcome;
  // Has to follow the build, because the bends that receive the factor do not exist before it.
  if (const int st = TWSMSetNeutralFactorOnNewBends(body, params.neutralFactor, nullptr, nullptr); st < 0)
    return Fail(outcome, st);
  return *outcome;
}

PartOutcome TWSMBaseContourFlange(PartOutcome *outcome, TWSMContourFlangeParams params) {
  params.featureType = kTWSMContourFlangeFeatureType;
  return place_base_contour_flange(outcome, params);
}

// Walks from each bend face to its neighbours that are not layer faces, and puts an empty no-merge
// attribute on those neighbours' edges, except where a layer face lies across. If the attribute
// definition is not found there is nothing to mark with, which counts as success.
int TWSMMarkBendSideEdgesNoMerge(int body) {
  QZ_tag_t def = 0;
  if (QZ_ATTDEF_find(tw::kNoMergeAttributeName, &def) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (!def) return TW_OK;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(body, faces.count_out(), faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  for (QZ_tag_t bend : faces.span()) {
    if (!TWSMHasSMBendAttribute(bend, nullptr)) continue;
    TAG_LIST neighbours;
    if (!query_topology(bend, TWFaceClass, &neighbours)) return TW_E_FAIL;
    for (int i = 0; i < neighbours.count(); ++i) {
      const int side = neighbours[i];
      if (!side || TWSMHasSMLayerFaceAttribute(side, nullptr)) continue;
      TWKernelArray<QZ_tag_t> edges;
      if (QZ_FACE_ask_edges(side, edges.count_out(), edges.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
      for (QZ_tag_t edge : edges.span()) {
        int across = 0;
        TWKernelArray<QZ_tag_t> edgeFaces;
        if (QZ_EDGE_ask_faces(edge, edgeFaces.count_out(), edgeFaces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
        for (QZ_tag_t f : edgeFaces.span())
          if (f != side) across = f;
        // An edge with no second face leaves across at 0 and is marked too.
        if (across && TWSMHasSMLayerFaceAttribute(across, nullptr)) continue;
        QZ_tag_t existing = 0, made = 0;
        // The same edge can be reached from two side faces or from two bends; this test keeps it
        // to one attribute.
        if (QZ_ENTITY_ask_first_attrib(edge, def, &existing) == QZ_ERROR_no_errors && existing) continue;
        if (QZ_ATTRIB_create_empty(edge, def, &made) != QZ_ERROR_no_errors) return TW_E_FAIL;
      }
    }
  }
  return TW_OK;
}

// params is a copy, so the fields overwritten here do not reach the caller. startPoint, syncData
// and messageId may each be null.
int TWSMSyncBaseContourFlange(TWSMContourFlangeParams params, int *messageId, const double *startPoint,
                              TWSMSyncData *syncData) {
  // Lives until the function returns, so the build, the data model and the edge marking all run in
  // sync mode, and every early return clears it.
  const CTWSyncModeScope scope;
  params.secondRecomputeContext = 0;
  params.featureType = kTWSMContourFlangeFeatureType;
  // Tested before placing so that a run too short gets its own message; written as a negated
  // comparison, it also turns away a distance that is not a number.
  if (params.extentType == TWSMExtentFinite && !(params.extentDistance > tw::kLinearTolerance)) {
    if (messageId) *messageId = kTWSMZeroExtentMessage;
    return TW_E_FAIL;
  }
  PartOutcome outcome;
  if (!place_base_contour_flange(&outcome, params).Success()) {
    TWPrintMessage("failed place_base_contour_flange");
    if (messageId) (void)TWSMMapContourFlangeStatus(outcome.GetStatus(),
                                                   messageId);  // other codes keep the host's
    return outcome.GetStatus();
  }
  if (!TWSMPlaceSMPartAttribute(params.profile, params.thickness)) {
    TWPrintMessage("failed TWSMPlaceSMPartAttribute");
    return TW_E_FAIL;
  }
  // The data model is filled only when both pointers are given; without them the edges are still
  // marked.
  if (startPoint && syncData) {
    if (const int st = TWSMBaseContourFlangeGRLDataModel(params.profile, startPoint, syncData, messageId); st < 0)
      return st;
  }
  return TWSMMarkBendSideEdgesNoMerge(params.profile);
}

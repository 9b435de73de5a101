/*
 * Folds a flat developed bend face back onto its surface and gives it thickness. For each loop,
 * the edges are sampled, the samples mapped through the flat and formed sequences, and curves
 * built through them; the curves make a sheet whose face then takes a copy of the surface. That
 * neutral sheet is oriented, placed in the model and offset, and the walls of the thickened solid
 * are leaned last. The shared surface-bend routine drives these stages through three callbacks,
 * which all use the same pair of sequences, so these must describe one strip with the same piece
 * numbers.
 */
#include "unfold/developed_refold.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/map_curves.h"
#include "unfold/cylinder_refold.h"
#include "unfold/developed_face_loops.h"
#include "unfold/developed_point_map.h"
#include "unfold/developed_walls.h"
#include "unfold/edge_curve_unfold.h"
#include "unfold/kernel_transform.h"
#include "unfold/refold_sheets.h"
#include "unfold/refolded_boundary.h"
#include "unfold/sheet_face_repair.h"


// The sampling itself is shared code; only the point mapping is supplied here.
int TWSMRefoldCurveOnDevelopedSurfaceBySamples(int edge, int surface, const TWFrameSequence *formed,
                                               const TWFrameSequence *flat, TWPoint3 *start, TWPoint3 *end,
                                               int *curve, double interval[2]) {
  return TWSMRefoldCurveOnSurfaceBySamples(
      edge, surface,
      [&](const TWPoint3 &in, TWPoint3 *out) {
        int on = 0;
        // Folds two results into one: 1 for a mapped point, 0 for a point on no piece, -1 when a
        // query failed.
        return TWSMMapFlatPointOntoDevelopedSurface(in, formed, flat, surface, out, &on) ? on : -1;
      },
      start, end, curve, interval);
}

// Rebuilds one flat edge as a curve on the surface. The curve always comes from samples, so *kind
// is 5 even for a straight edge, while *flatType records what the edge was in the flat: 1 line, 3
// circle, 4 ellipse, 5 anything else. A null edge succeeds with *curve 0 and leaves *flatType and
// *kind unwritten.
PartOutcome TWSMRefoldEdgeOnDevelopedSurface(int edge, const TWFrameSequence *formed, const TWFrameSequence *flat,
                                             int surface, int *curve, double interval[2], int *flatType, int *kind) {
  *curve = 0;
  if (!edge) return KrMSetOutcome(TW_OK);
  *kind = 5;
  if (TWVYIsLinearEdge(edge)) {
    *flatType = 1;
  } else {
    int c = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t i;
    QZ_logical_t sense = QZ_LOGICAL_true;
    // An edge without a curve of its own counts as a failure, since its class could not be
    // recorded.
    if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_false, &c, &klass, ends, &i, &sense) || !c)
      return KrMSetOutcome(TW_E_FAIL);
    *flatType = klass == QZ_CLASS_circle ? 3 : klass == QZ_CLASS_ellipse ? 4 : 5;
  }
  double s[3], e[3];
  if (!TW_EDGE_ask_end_points(edge, s, e)) return KrMSetOutcome(TW_E_FAIL);
  TWPoint3 start{}, end{};
  if (TWSMRefoldCurveOnDevelopedSurfaceBySamples(edge, surface, formed, flat, &start, &end, curve, interval))
    return KrMSetOutcome(TW_E_FAIL);
  return KrMSetOutcome(TW_OK);
}

// Turns a flat loop sheet into a sheet on the surface. The order matters: all edges are refolded
// before the wire is filled, the surface is attached to the filled face, and only then are
// orientation and precisions settled. surfaceCopy is meant to end up in the new face, so the
// caller passes a copy and not the shared surface.
PartOutcome TWSMRefoldBoundaryOnDevelopedSurface(int sheet, const TWFrameSequence *formed,
                                                 const TWFrameSequence *flat, int surfaceCopy,
                                                 TWTagPairArray *edgeMap, int *out) {
  if (!out) return KrMSetOutcome(TW_E_INVALIDARG);
  *out = 0;
  if (!sheet) return KrMSetOutcome(TW_E_INVALIDARG);
  std::vector<TWSMRefoldedEdge> refolded;
  // The refolded curves are dropped on success as well as on failure; the new sheet is deleted and
  // *out cleared only on failure, so the caller never receives a half-finished sheet.
  const auto finish = [&](int status) {
    for (TWSMRefoldedEdge &e : refolded) TWDeleteScratch(e.curve);
    if (status) {
      TWDeleteScratch(*out);
      *out = 0;
    }
    return KrMSetOutcome(status);
  };
  TAG_LIST edges;
  if (!query_topology(sheet, TWEdgeClass, &edges)) return finish(TW_E_FAIL);
  for (int edge : edges.to_vector()) {
    TWSMRefoldedEdge e;
    e.flat = edge;
    double interval[2] = {0, 0};
    if (!TWSMRefoldEdgeOnDevelopedSurface(edge, formed, flat, surfaceCopy, &e.curve, interval, &e.flatType, &e.kind)
             .Success())
      return finish(TW_E_FAIL);
    e.interval = QZ_INTERVAL_t{interval[0], interval[1]};
    // An edge that gave no curve is left out of the wire.
    if (e.curve) refolded.push_back(e);
  }
  // Records on the refolded geometry the curve type the edge had in the flat along with its refold
  // kind, so that the flat type is not lost when a line or circle becomes a sampled curve.
  const auto marks = [](const TWSMRefoldedEdge &e, int made) {
    return TWSMPutMapCurveAttributeForCurveType(made, e.flatType, e.kind) ? TW_E_FAIL : TW_OK;
  };
  if (const int status = TWSMMakeSheetFromRefoldedEdges(&refolded, TWSMRefoldWireTolerance(sheet), QZ_LOGICAL_false,
                                                        edgeMap, marks, out))
    return finish(status);
  TW_BODY_save_to_file(*out, "refdrsbdry");
  int reattached = 0;
  if (!TWSMAttachSurfaceToSheetFace(TWSMAttachSurfaceArgs{*out, surfaceCopy, edgeMap, &reattached}))
    return finish(TW_E_FAIL);
  if (reattached && QZ_BODY_reverse_orientation(*out)) return finish(TW_E_FAIL);
  // Must follow the attachment: the precisions are to fit the final surface, not the one the wire
  // was first filled with.
  if (!TWSMTightenSheetPrecisions(*out)) return finish(TW_E_FAIL);
  TW_BODY_save_to_file(*out, "aftfilbody");
  return finish(TW_OK);
}

PartOutcome TWSMRefoldLoopOnDevelopedSurface(int loop, const TWFrameSequence *formed, const TWFrameSequence *flat,
                                             int surface, unsigned computeVersion, TWTagPairArray *edgeMap,
                                             int *sheet) {
  return TWSMRefoldLoopWith(loop, nullptr, computeVersion, edgeMap, [&](int working, int *out) {
    int copy = 0;
    // Every run takes a fresh copy, because a face takes the surface given to it and the original
    // is needed again for the next loop and for leaning the walls.
    if (QZ_ENTITY_copy(surface, &copy) || !copy) return false;
    CTWScratchBody unused(copy);  // held until a face takes it
    if (!TWSMRefoldBoundaryOnDevelopedSurface(working, formed, flat, copy, edgeMap, out).Success()) return false;
    // From here the sheet's face owns the copy; on the failing returns above, the guard still
    // deletes it.
    unused.Release();
    return true;
  }, sheet);
}

// Takes the neutral sheet from the development frame to its final place and then to the outer
// layer. Returns 1, or 0 as soon as a required step fails, with the sheet left in whatever state
// it had reached.
int TWSMPlaceRefoldedNeutralSheet(double thickness, double K, const double point[3], const double direction[3],
                                  const TWTmat *placement, int face, const TWFrameSequence *formed,
                                  const TWFrameSequence *flat, int surface, int *sheet) {
  QZ_tag_t first = 0;
  double normal[3];
  if (QZ_BODY_ask_first_face(*sheet, &first) || !first || TWGetFaceNormalAtPoint(first, point, normal) != 1) return 0;
  // The normal is brought to the side of direction first, since the offset below uses the same
  // sign for every sheet. This has to come before the transform, because point and direction are
  // compared with the sheet as it lies unplaced.
  if (TWDot(TWVectorFrom(normal), TWVectorFrom(direction)) < 0 && QZ_BODY_reverse_orientation(*sheet)) return 0;
  if (TWTransformBodyByTmat(*sheet, *placement)) return 0;
  TW_BODY_save_to_file(*sheet, "refneut");
  // The graphic-bend points follow on a best-effort basis: a face without them refolds all the same.
  (void)TWSMRefoldGraphicBendAttributes(face, K, thickness, 0.0, 0.0, first, placement, nullptr, formed, flat, surface);
  // Distance from the neutral layer to the outer side: with thickness 2 and K 0.4 it is 2 - 0.8 =
  // 1.2. K = 1 would give no offset at all.
  if (QZ_BODY_offset(*sheet, thickness - thickness * K, tw::kLinearTolerance, QZ_LOGICAL_false)) return 0;
  TW_BODY_save_to_file(*sheet, "refouter");
  return 1;
}

// Only the inputs that the callbacks depend on are checked for null or zero here; body and
// namingOwner are passed on as they come. The callbacks capture this call's parameters by
// reference, so they may run only while this call is active.
PartOutcome TWSMRefoldDevelopedBendFace(int face, const TWTmat *placement, const TWFrameSequence *formed,
                                        const TWFrameSequence *flat, int surface, double thickness, double K,
                                        const double point[3], const double direction[3], int namingFeatureId,
                                        int featureType, unsigned computeVersion, int body, int namingOwner,
                                        int *piece) {
  if (!face || !placement || !formed || !flat || !surface || !point || !direction || !piece)
    return KrMSetOutcome(TW_E_INVALIDARG);
  return TWSMRefoldSurfaceBendFace(TWSMSurfaceFaceRefoldArgs{
      .face = face,
      .thickness = thickness,
      .namingFeatureId = namingFeatureId,
      .featureType = featureType,
      .computeVersion = computeVersion,
      .body = body,
      .namingOwner = namingOwner,
      .refoldLoop =
          [&](int loop, TWTagPairArray *edgeMap, int *sheet) {
            return TWSMRefoldLoopOnDevelopedSurface(loop, formed, flat, surface, computeVersion, edgeMap, sheet)
                .Success();
          },
      .place =
          [&](int *sheet) {
            // The placing step returns an int, 1 for success, which is turned into the bool the
            // callback gives.
            return TWSMPlaceRefoldedNeutralSheet(thickness, K, point, direction, placement, face, formed, flat,
                                                 surface, sheet) != 0;
          },
      .thickened =
          [&](int *solid) {
            // Runs on the thickened solid, with the same point, direction and placement that
            // oriented and placed the neutral sheet, so that walls and faces agree.
            const TWSMDevelopedRefoldPlace place{formed,      flat, surface, *placement, TWPointFrom(point),
                                                 TWVectorFrom(direction), thickness, K};
            return TWSMLeanRefoldedWalls(face, place, *solid) != 0;
          },
      .piece = piece});
}

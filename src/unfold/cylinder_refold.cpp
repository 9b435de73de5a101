#include "unfold/cylinder_refold.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "closecorner/pending.h"
#include "unfold/bend_plug_markers.h"
#include "unfold/bend_plug_steps.h"
#include "unfold/corner_open_close.h"
#include "diagnostics/body_check.h"
#include "diagnostics/debug_body_save.h"
#include "sheetmetal/flange_bind_data.h"
#include "unfold/bend_edge_treatments.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/marker_attributes.h"
#include "unfold/bend_sweeps.h"
#include "unfold/edge_refold.h"
#include "unfold/inner_loop_punch.h"
#include "unfold/kernel_transform.h"
#include "unfold/loop_sheet.h"
#include "unfold/offset_face_unfold.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/pair_arrays.h"
#include "unfold/refold_sheets.h"
#include "unfold/refolded_boundary.h"
#include "unfold/sheet_face_repair.h"
#include "unfold/sheet_thicken.h"
#include "kernelaccess/scoped_kernel_state.h"

namespace {

// Temporary values of the bend-line edges, which move with the edge to its refolded twin.
constexpr int kBendLineEdgeMarks[] = {kTWSMBendLine1Marker, kTWSMBendLine2Marker};
// From this compute version on, sheets are made from the face and its bend edges chamfered.
constexpr unsigned kFaceSheetVersion = 3;

PartOutcome Report(PartOutcome *outcome, int status) {
  if (outcome) KrMSetOutcome(outcome, status);
  return KrMSetOutcome(status);
}

void DeleteBody(int *body) {
  if (!*body) return;
  QZ_tag_t doomed = *body;
  TWDeleteScratch(doomed);  // a half-made body that nobody else holds
  *body = 0;
}

// The marks of the flat edge F (and of its model edge M) put on the new edge N; 0 or a status.
int CarryEdgeMarks(int F, int M, int N, int flatType, int kind) {
  int value = 0;
  if (!KrMSMGetAttribute(F, &value) && M) (void)KrMSMGetAttribute(M, &value);  // none read as 0
  if (std::find(std::begin(kBendLineEdgeMarks), std::end(kBendLineEdgeMarks), value) !=
      std::end(kBendLineEdgeMarks)) {
    if (const int status = KrMSMRemoveAttributeWithValue(F, value); status < 0) return status;
    if (const int status = KrMSMPutAttribute(N, value); status < 0) return status;
  }
  if (TWSMPutMapCurveAttributeForCurveType(N, flatType, kind)) return TW_E_FAIL;
  if (!M) return TW_OK;
  if (TWSMIsBendPlugMapCurve(M)) {
    int plugKind = 0;
    if (TWSMGetMapCurveKind(M, &plugKind) || TWSMPutMapCurveAttribute(N, plugKind)) return TW_E_FAIL;
    if (const int status = KrMSMPutAttribute(N, kTWSMRefoldedPlugEdgeMarker); status < 0) return status;
  } else if (TWSMIsEdgeNextToPluggedBend(M)) {
    if (const int status = KrMSMPutAttribute(N, kTWSMRefoldedPlugNeighbourMarker); status < 0) return status;
  }
  return TW_OK;
}

// The new face turned so that its normal points away from the axis (the y axis).
bool TurnOutward(int body, int face) {
  QZ_tag_t edge = 0;
  double start[3], end[3], foot[3], normal[3];
  if (QZ_BODY_ask_first_edge(body, &edge) || !edge || TW_EDGE_ask_end_points(edge, start, end) != 1) return false;
  TWProjectPointOntoLine(TWPoint3{start[0], start[1], start[2]}, TWPoint3{0, 0, 0}, TWVector3{0, 1, 0}, foot);
  const TWVector3 away{start[0] - foot[0], start[1] - foot[1], start[2] - foot[2]};
  TWDirection3 radial{};
  TWSMGetSnappedUnitVector(&radial, &away);
  if (TWGetFaceNormalAtPoint(face, start, normal) != 1) return false;
  if (normal[0] * radial.x + normal[1] * radial.y + normal[2] * radial.z >= 0) return true;
  return QZ_BODY_reverse_orientation(body) == QZ_ERROR_no_errors;
}

TWTmat Translation(double x, double y, double z) {
  return TWMathMakeTmat(TWMathIdentityTmat().matrix, TWVector3{x, y, z}, 1.0, 0, 0, 0);
}

struct RefoldedEdge {
  int flat = 0, curve = 0, flatType = 0, kind = 0;
  QZ_INTERVAL_t interval{};
};

}  // namespace

namespace {

// The bend cylinder about the y axis. With the part's frame (the part's space into the refold
// frame) its axis runs the way its first clear coordinate in the part is negative and it starts
// where it passes the part's origin, whatever the frame: the bend a feature made and the same
// bend folded back from the flat by another frame get one surface, parametrised alike, so the
// edges cut on them later come out alike too (a slot cut on a cylinder run the other way gave
// other fits of its edges, and a volume 1e-9 of itself off).
QZ_CYL_sf_t CylinderForm(double R, const TWTmat *frame) {
  QZ_CYL_sf_t form{{{{0, 0, 0}}, {{0, 1, 0}}, {{0, 0, -1}}}, R};
  TWTmat toPart;
  if (!frame || TWMathTmatInverse(*frame, &toPart) != 0) return form;
  const TWVector3 axis = TWMathTransformVector(toPart, TWVector3{0, 1, 0});
  for (const double c : {axis.x, axis.y, axis.z})
    if (std::fabs(c) > tw::kPointTolerance) {
      if (c > 0) form.basis_set.axis.coord[1] = -1;
      break;
    }
  form.basis_set.location.coord[1] = TWMathTransformPoint(*frame, TWPoint3{0, 0, 0}).y;
  return form;
}

// The boundary refold. The refolded lines and circles lie on the cylinder, so the face put onto
// it keeps them as they are: the bend's layers and end faces come out exact.
PartOutcome RefoldOnCylinder(PartOutcome *outcome, int sheet, double R, double rho, double angle, double thickness,
                             const TWTmat *frame, TWTagPairArray *pairs, int *out) {
  if (!out) return Report(outcome, TW_E_INVALIDARG);
  *out = 0;
  if (!sheet) return Report(outcome, TW_E_INVALIDARG);
  int cylinder = 0;
  bool attached = false;
  std::vector<RefoldedEdge> refolded;
  const auto cleanUp = [&](int status) {
    if (!attached && cylinder) TWDeleteScratch(cylinder);  // the face does not hold it
    for (RefoldedEdge &e : refolded)
      if (e.curve && status) TWDeleteScratch(e.curve);  // curves no wire took up
    if (status) DeleteBody(out);
  };
  const auto finish = [&](int status) {
    cleanUp(status);
    return Report(outcome, status);
  };
  const QZ_CYL_sf_t form = CylinderForm(R, frame);
  if (QZ_CYL_create(&form, &cylinder)) return finish(TW_E_FAIL);
  const double tolerance = TWSMRefoldWireTolerance(sheet);
  TAG_LIST edges;
  if (!query_topology(sheet, TWEdgeClass, &edges)) return finish(TW_E_FAIL);
  for (int edge : edges.to_vector()) {
    RefoldedEdge e;
    e.flat = edge;
    double interval[2] = {0, 0};
    PartOutcome step;
    if (!TWSMRefoldEdge(&step, edge, cylinder, R, rho, angle, thickness, &e.curve, interval, &e.flatType, &e.kind)
             .Success()) {
      cleanUp(TW_E_FAIL);
      if (outcome) {
        *outcome = step;
        KrMSetOutcome(outcome, TW_E_FAIL);
      }
      return step;
    }
    e.interval = QZ_INTERVAL_t{interval[0], interval[1]};
    refolded.push_back(e);
  }
  const int n = static_cast<int>(refolded.size());
  std::vector<QZ_tag_t> curves(n);
  std::vector<QZ_INTERVAL_t> bounds(n);
  for (int i = 0; i < n; ++i) {
    curves[i] = refolded[i].curve;
    bounds[i] = refolded[i].interval;
  }
  const QZ_CURVE_make_wire_body_o_t options{2, tolerance, QZ_LOGICAL_false};
  int made = 0;
  TWKernelArray<QZ_tag_t> newEdges;
  TWKernelArray<int> index;
  if (n == 0 ||
      TW_QZ_CURVE_make_wire_body_2(n, curves.data(), bounds.data(), &options, out, &made, newEdges.out(), index.out()) ||
      made < 1)
    return finish(TW_E_FAIL);
  TW_BODY_save_to_file(*out, "refbdry");
  for (RefoldedEdge &e : refolded) e.curve = 0;  // the wire's edges hold them now

  for (int i = 0; i < made; ++i) {
    const RefoldedEdge &e = refolded[static_cast<std::size_t>(index[i])];
    const int N = newEdges[i];
    int M = 0;
    if (pairs && pairs->size > 0) {
      const int k = TWPairArrayFindBySecond(pairs, e.flat);
      if (k < 0) return finish(TW_E_FAIL);
      pairs->data[k].second = N;
      M = pairs->data[k].first;
    }
    if (const int status = CarryEdgeMarks(e.flat, M, N, e.flatType, e.kind)) return finish(status);
  }
  QZ_logical_t sense = QZ_LOGICAL_true;
  const int shared = -1;
  QZ_tag_t face = 0;
  if (QZ_EDGE_make_faces_from_wire(1, &newEdges[0], &sense, &shared, &face) || !face) return finish(TW_E_FAIL);
  if (!TWSMAttachSurfaceToSheetFace(TWSMAttachSurfaceArgs{*out, cylinder, nullptr, nullptr})) return finish(TW_E_FAIL);
  attached = true;
  QZ_tag_t sheetFace = 0;
  if (QZ_BODY_ask_first_face(*out, &sheetFace) || !TurnOutward(*out, sheetFace)) return finish(TW_E_FAIL);
  if (TWTransformBodyByTmat(*out, Translation(0, 0, -R))) return finish(TW_E_FAIL);
  TW_BODY_save_to_file(*out, "aftfilbody");
  return finish(TW_OK);
}

}  // namespace

PartOutcome TWSMRefoldBoundaryOnCylinder(PartOutcome *outcome, int sheet, double R, double rho, double angle,
                                         double thickness, const TWTmat *frame, const TWTmat *, int, int,
                                         TWTagPairArray *pairs, int *out) {
  return RefoldOnCylinder(outcome, sheet, R, rho, angle, thickness, frame, pairs, out);
}

PartOutcome TWSMRefoldBoundaryBody(PartOutcome *outcome, int sheet, double radius, double rho, double angle,
                                   double thickness, const TWTmat * /*frame*/, const TWTmat *faceTransform,
                                   int context1, int context2, TWTagPairArray *pairs, int *out) {
  if (!out) return Report(outcome, TW_E_INVALIDARG);
  *out = 0;
  const bool turn = angle > M_PI;
  const TWTmat overturn = TWMathRotationTmat(TWPoint3{0, 0, 0}, TWVector3{1, 0, 0}, M_PI);
  if (turn && TWTransformBodyByTmat(sheet, overturn)) return Report(outcome, TW_E_FAIL);
  // The sheet may be turned over, and an edited bend's frame is its own: the cylinder keeps the
  // refold frame's sense.
  const PartOutcome core =
      TWSMRefoldBoundaryOnCylinder(outcome, sheet, radius, rho, turn ? 2 * M_PI - angle : angle, thickness, nullptr,
                                   faceTransform, context1, context2, pairs, out);
  if (!core.Success() || !turn) return core;
  if (TWTransformBodyByTmat(*out, overturn) || TWTransformBodyByTmat(*out, Translation(0, 0, -thickness))) {
    DeleteBody(out);
    return Report(outcome, TW_E_FAIL);
  }
  return core;
}

PartOutcome TWSMRefoldBoundaryBodyAndThicken(PartOutcome *outcome, int sheet, double R, double rho, double angle,
                                             double thickness, const TWTmat *frame,
                                             const TWTmat * /*faceTransform*/, int /*context1*/, int featureType,
                                             unsigned computeVersion, int /*context2*/, TWTagPairArray *pairs,
                                             int *out) {
  // The face transform and contexts are the callers' record; the core refolds without them.
  if (!sheet || !out) return Report(outcome, TW_E_INVALIDARG);
  if (!RefoldOnCylinder(nullptr, sheet, R, rho, angle, thickness, frame, pairs, out).Success())
    return Report(outcome, TW_E_FAIL);
  QZ_BODY_check_o_t options;
  TWInitCheckOptions(&options);
  const auto clean = [&] {
    int faults = 0;
    TWKernelArray<QZ_check_fault_t> list;
    return TWCheckBody(*out, &options, &faults, list.out(), 1) == 0 && faults == 0;
  };
  if (!clean()) return Report(outcome, TW_E_FAIL);
  int first = 0, opposite = 0;
  if (!TWSMThickenSheetToSolid(nullptr, out, thickness, featureType, computeVersion, &first, &opposite).Success())
    return Report(outcome, TW_E_FAIL);
  // The bend-line marks stay on the sheet's edges through the thicken; the bend's end faces
  // swept from those edges are the ones that carry them on.
  TAG_LIST edges;
  if (!query_topology(*out, TWEdgeClass, &edges)) return Report(outcome, TW_E_FAIL);
  for (int edge : edges.to_vector()) {
    int value = 0;
    if (!KrMSMGetAttribute(edge, &value) ||
        std::find(std::begin(kBendLineEdgeMarks), std::end(kBendLineEdgeMarks), value) == std::end(kBendLineEdgeMarks))
      continue;
    int n = 0;
    TWKernelArray<QZ_tag_t> faces;
    if (QZ_EDGE_ask_faces(edge, &n, faces.out()) || KrMSMRemoveAttributeWithValue(edge, value) < 0)
      return Report(outcome, TW_E_FAIL);
    for (int i = 0; i < n; ++i)
      if (faces[i] != first && faces[i] != opposite &&
          (KrMSMRemoveAttribute(faces[i]) < 0 || KrMSMPutAttribute(faces[i], value) < 0))
        return Report(outcome, TW_E_FAIL);
  }
  return Report(outcome, clean() ? TW_OK : TW_E_FAIL);
}

PartOutcome TWSMRefoldLoopWith(int loop, const TWTmat *refoldFrame, unsigned computeVersion, TWTagPairArray *edgeMap,
                               const TWSMBoundaryRefold &refold, int *sheet) {
  if (!loop || !sheet) return KrMSetOutcome(TW_E_INVALIDARG);
  *sheet = 0;
  int working = 0;
  // The working sheet goes on every exit: with a one-loop face at version 3 that is the face's body.
  const auto finish = [&](int status) {
    DeleteBody(&working);
    return KrMSetOutcome(status);
  };
  if (computeVersion < kFaceSheetVersion) {
    if (!TWSMMakeSheetBodyFromLoop(nullptr, loop, &working, edgeMap).Success()) return finish(TW_E_FAIL);
  } else {
    // A one-loop face's sheet is the loop's sheet already; a face with several loops gives each
    // loop a sheet of its own, its pairs leading on from the face's edges.
    QZ_tag_t face = 0;
    std::vector<int> loops;
    if (QZ_LOOP_ask_face(loop, &face) || TWAskKernelList(QZ_FACE_ask_loops, face, &loops) || loops.empty())
      return finish(TW_E_FAIL);
    if (loops.size() == 1) {
      if (QZ_FACE_ask_body(face, &working)) return finish(TW_E_FAIL);
    } else if (!TWSMMakeSheetFromLoopClosingGaps(nullptr, loop, &working, edgeMap).Success()) {
      return finish(TW_E_FAIL);
    }
  }
  if (refoldFrame && TWTransformBodyByTmat(working, *refoldFrame)) return finish(TW_E_FAIL);
  TW_BODY_save_to_file(working, "inloop");
  if (!refold(working, sheet)) return finish(TW_E_FAIL);
  TW_BODY_save_to_file(*sheet, "refloop");
  TWTmat back;
  if (refoldFrame && (TWMathTmatInverse(*refoldFrame, &back) || TWTransformBodyByTmat(*sheet, back))) {
    DeleteBody(sheet);
    return finish(TW_E_FAIL);
  }
  return finish(TW_OK);
}

PartOutcome TWSMRefoldLoop(int loop, const TWTmat *refoldFrame, double R, double rho, double angle, double thickness,
                           const TWTmat *faceTransform, int namingFeatureId, unsigned computeVersion, int namingOwner,
                           TWTagPairArray *edgeMap, int *sheet) {
  if (!refoldFrame) return KrMSetOutcome(TW_E_INVALIDARG);
  return TWSMRefoldLoopWith(loop, refoldFrame, computeVersion, edgeMap, [&](int working, int *out) {
    return TWSMRefoldBoundaryOnCylinder(nullptr, working, R, rho, angle, thickness, refoldFrame, faceTransform,
                                        namingFeatureId, namingOwner, edgeMap, out)
        .Success();
  }, sheet);
}

PartOutcome TWSMRefoldFaceLyingOnBend(int face, int bendFace, int flag, const TWTmat *refoldFrame, double R, double rho,
                                      double angle, double thickness, int namingFeatureId, int featureType,
                                      unsigned computeVersion, int body, int namingOwner, TAG_LIST *out) {
  if (!refoldFrame || !out) return KrMSetOutcome(TW_E_INVALIDARG);
  TWTagPairArray edgeMap;
  TAG_LIST sheets, inner;
  int current = 0;  // the sheet being worked on, until the loop step takes it or it is done
  const auto finish = [&](int status) {
    for (int s : inner.to_vector()) DeleteBody(&s);
    if (current && TWEntityExists(current)) DeleteBody(&current);
    edgeMap.RemoveAll();
    return KrMSetOutcome(status);
  };
  double offset = 0;
  if (TWSMOffsetOfFaceFromBend(face, bendFace, flag, thickness, &offset) != TW_OK) return finish(TW_E_FAIL);
  if (const int made = TWSMMakeOffsetSheetsOfFaceOnBend(face, bendFace, offset, thickness, featureType,
                                                        computeVersion, &sheets, &edgeMap);
      made < 0) {
    for (int s : sheets.to_vector()) DeleteBody(&s);
    return finish(made);
  }
  std::vector<int> pending = sheets.to_vector();
  for (std::size_t k = 0; k < pending.size(); ++k) {
    current = pending[k];
    // Sheets not reached after a failure go with it.
    const auto fail = [&](int status) {
      for (std::size_t j = k + 1; j < pending.size(); ++j) DeleteBody(&pending[j]);
      return finish(status);
    };
    QZ_tag_t first = 0;
    std::vector<int> loops;
    if (QZ_BODY_ask_first_face(current, &first) || !first || TWAskKernelList(QZ_FACE_ask_loops, first, &loops) ||
        loops.empty())
      return fail(TW_E_FAIL);
    TWTmat faceTransform;
    if (const int status = TWSMGetSMTmat(bendFace, &faceTransform); status < 0) return fail(status);
    int piece = 0;
    for (int loop : loops) {
      int outer = 0, sheet = 0;
      if (!TWSMIsOuterBoundaryLoop(loop, &outer) ||
          !TWSMRefoldLoop(loop, refoldFrame, R, rho, angle, thickness, &faceTransform, namingFeatureId,
                          computeVersion, namingOwner, &edgeMap, &sheet)
               .Success()) {
        DeleteBody(&piece);
        return fail(TW_E_FAIL);
      }
      if (!outer) {
        inner.add(sheet);
        continue;
      }
      DeleteBody(&piece);  // an earlier outer sheet gives way to the later one
      piece = sheet;
    }
    if (!piece || !TWSMPunchInnerLoopsIntoSheet(&piece, inner, &edgeMap)) {
      DeleteBody(&piece);
      return fail(TW_E_FAIL);
    }
    for (int s : inner.to_vector()) DeleteBody(&s);
    inner = TAG_LIST();
    int sheetFace = 0, offsetFace = 0;
    if (!TWSMThickenSheetToSolid(nullptr, &piece, thickness, featureType, computeVersion, &sheetFace, &offsetFace)
             .Success()) {
      DeleteBody(&piece);
      return fail(TW_E_FAIL);
    }
    // A piece that cannot go back onto the bend's layer is no piece of the refold: it goes, and
    // the refold fails rather than dropping this sheet and those after it under a success.
    if (!TWSMOffsetFaceBackOntoLayer(sheetFace, offset)) {
      DeleteBody(&piece);
      return fail(TW_E_FAIL);
    }
    TW_BODY_save_to_file(piece, "refface");
    if (const int named =
            TWSMNameUnfoldedSolidFaces(face, sheetFace, offsetFace, namingFeatureId, body, namingOwner, &edgeMap);
        named < 0) {
      DeleteBody(&piece);
      return fail(named);
    }
    out->add(piece);
    if (TWEntityExists(current)) DeleteBody(&current);  // a sheet the loop step did not take
    current = 0;
  }
  return finish(TW_OK);
}

PartOutcome TWSMRefoldCylindricalBendFace(int face, const TWTmat *refoldFrame, double R, double rho, double angle,
                                          double thickness, int namingFeatureId, int featureType,
                                          unsigned computeVersion, int body, int namingOwner, int plugContext,
                                          int *piece, int faceMapFlag, int faceMap, const std::vector<int> &keepSquare) {
  if (!face || !piece || !refoldFrame) return KrMSetOutcome(TW_E_INVALIDARG);
  *piece = 0;
  TWSMRefoldedFaceLoops held;
  held.keepSquare = keepSquare;
  TWTagPairArray &edgeMap = held.edgeMap;
  const auto finish = [&](int status) { return KrMSetOutcome(status); };
  TWTmat faceTransform;
  if (const int status = TWSMGetSMTmat(face, &faceTransform); status < 0) return finish(status);
  if (TWSMRefoldGraphicBendAttributes(face, 0.0, thickness, R, rho, 0, refoldFrame, nullptr, nullptr, nullptr, 0))
    return finish(TW_E_FAIL);
  const TWSMLoopRefold refoldLoop = [&](int loop, TWTagPairArray *map, int *sheet) {
    return TWSMRefoldLoop(loop, refoldFrame, R, rho, angle, thickness, &faceTransform, namingFeatureId, computeVersion,
                          namingOwner, map, sheet)
        .Success();
  };
  if (const int status = TWSMRefoldFaceLoops(face, computeVersion, refoldLoop, &held, piece)) return finish(status);
  if (!TWSMPunchInnerLoopsIntoSheet(piece, held.inner, &edgeMap)) return finish(TW_E_FAIL);
  if (TWSMCarryEdgeMarksToNewEdges(face, &edgeMap) < 0) return finish(TW_E_FAIL);
  int sheetFace = 0, offsetFace = 0;
  if (!TWSMThickenSheetToSolid(nullptr, piece, thickness, featureType, computeVersion, &sheetFace, &offsetFace)
           .Success())
    return finish(TW_E_FAIL);
  if (TWSMRefoldBendPlugs(face, *piece, sheetFace, &edgeMap, namingFeatureId, featureType, computeVersion, namingOwner,
                          plugContext) < 0)
    return finish(TW_E_FAIL);
  TW_BODY_save_to_file(*piece, "refface");
  if (TWSMRecreateCloseCornersAfterRefold(face, thickness, featureType, computeVersion, &sheetFace, &offsetFace,
                                          &edgeMap) < 0)
    return finish(TW_E_FAIL);
  if (const int status = TWSMTransferAttributesToUnfoldedSolid(face, *piece, sheetFace, offsetFace, namingFeatureId,
                                                                body, namingOwner, 0, &edgeMap, faceMapFlag, faceMap);
      status < 0)
    return finish(status);
  if (const int status = KrMBindUnnamedFaces(*piece, namingOwner, namingFeatureId); status < 0) return finish(status);
  return finish(TW_OK);
}

#include "unfold/offset_face_unfold.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/face_normals.h"
#include "base/query_topology.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/section_solid.h"
#include "unfold/bend_edge_treatments.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_transforms.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/face_edge_relations.h"
#include "unfold/bend_frames.h"
#include "unfold/bend_sweeps.h"
#include "unfold/flat_sheet.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/kernel_transform.h"
#include "unfold/pair_arrays.h"
#include "unfold/loop_sheet.h"
#include "unfold/refold_sheets.h"

namespace {

constexpr int kInnerBendProp = 0x02;
constexpr int kOuterBendProp = 0x04;
constexpr int kNonCylindricalBendProps = 0x100 | 0x200;

// The faces of the bend's neighbouring side that give the bend frame its reference edge.
int Face1SideFaces(int bend, bool innerBend, TAG_LIST *faces) {
  int face1 = 0;
  if (!TWSMGetBendFace1(bend, &face1).Success() || !face1) return TW_OK;
  int has = 0;
  if (!TWSMHasRefThkFaceAttribute(face1, &has)) return TW_E_FAIL;
  if (has) {
    faces->add(face1);
    return TW_OK;
  }
  if (innerBend) {
    TAG_LIST twins;
    if (!TWSMGetOtherLayerFaces(face1, &twins).Success() || twins.valid_count() == 0) return TW_E_FAIL;
    face1 = twins.to_vector().front();
  }
  int body = 0;
  if (QZ_FACE_ask_body(face1, &body) != QZ_ERROR_no_errors) return TW_E_FAIL;
  return TWSMGetFacesWithSameSMID(face1, body, faces).Success() ? TW_OK : TW_E_FAIL;
}

// The frame at the reference edge between the bend faces and their first side, or else the
// frame of the bend surface.
int BendFrame(int bend, bool innerBend, TAG_LIST *bendFaces, TWTmat *frame) {
  TAG_LIST sideFaces;
  if (Face1SideFaces(bend, innerBend, &sideFaces) != 0) return TW_E_FAIL;
  TAG_LIST common;
  for (int g : bendFaces->to_vector())
    for (int s : sideFaces.to_vector()) {
      TAG_LIST edges;
      if (TWSMGetCommonEdgesOfFaces(g, s, &edges)) common.add(edges);
    }
  int edge = 0, face = 0;
  // The frame is taken on the bend face, as the bend's own development takes it: on the side
  // face the edge runs the other way and the bend would unroll backwards, a turn away.
  if (common.valid_count() > 0 && TWSMPickReferenceEdgeAndFace(common, *bendFaces, &edge, &face) && edge) {
    int outer = 0, inner = 0;
    if (TWSMFindOuterLoopMoldOrLinearEdge(face, edge, &outer, &inner) && inner && outer) edge = outer;
    CTWScratchBody transform, inverse;  // read into the frame record only
    if (TWSMCreateEdgeFrameTransforms(face, edge, transform.Out(), inverse.Out()))
      return TWReadKernelTransform(transform.Get(), frame) == 0 ? TW_OK : TW_E_FAIL;
  }
  return TWSMGetCylinderBendLocalTransform(bend, frame) ? TW_OK : TW_E_FAIL;
}

// The body edge through the point among the pieces' edges; 0 when none passes through it.
int PieceEdgeThrough(const std::vector<int> &pieces, const double point[3]) {
  const QZ_VECTOR_t at{{point[0], point[1], point[2]}};
  for (int piece : pieces) {
    QZ_range_r_t range{};
    QZ_class_t klass = 0;
    if (QZ_TOPOL_range_vector(piece, &at, nullptr, &range) != QZ_ERROR_no_errors ||
        range.result != QZ_range_result_found_c || range.distance > tw::kLinearTolerance || !range.end[0].entity ||
        QZ_ENTITY_ask_class(range.end[0].entity, &klass) != QZ_ERROR_no_errors)
      continue;
    if (klass == QZ_CLASS_edge) return range.end[0].entity;
  }
  return 0;
}

// Chamfers, on the pieces the floors have cut, the rims that the pocket walls over each floor edge
// have on the other layer's faces W, as those faces' bevels give them.
int ChamferCutRims(TAG_LIST &W, const std::vector<TWSMFarCapPoint> &farPoints, const std::vector<int> &pieces,
                   int namingFeatureId, int namingOwner) {
  for (int w : W.to_vector()) {
    TWTagPairArray rims;
    const double *direction = nullptr;
    for (const TWSMFarCapPoint &p : farPoints) {
      const int wall = TWSMGetOtherFaceOfEdge(p.edge, p.face);
      TAG_LIST rim;
      if (!wall || !TWSMGetCommonEdgesOfFaces(wall, w, &rim) || rim.valid_count() != 1) continue;
      rims.Add(rim.to_vector().front(), PieceEdgeThrough(pieces, p.point));
      direction = p.direction;
    }
    if (direction && TWSMChamferCutRimEdges(w, &rims, TWVectorFrom(direction), namingFeatureId, namingOwner) != 0)
      return TW_E_FAIL;
  }
  return TW_OK;
}

}  // namespace

int TWSMOffsetOfFaceFromBend(int face, int bendFace, int thisLayer, double thickness, double *offset) {
  *offset = 0;
  int faceSurface = 0, bendSurface = 0;
  if (QZ_FACE_ask_surf(face, &faceSurface) != QZ_ERROR_no_errors ||
      QZ_FACE_ask_surf(bendFace, &bendSurface) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  QZ_range_o_t rangeOptions{};
  rangeOptions.o_t_version = 3;
  QZ_range_r_t range{};
  if (QZ_GEOM_range(faceSurface, bendSurface, &rangeOptions, &range) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (range.result == QZ_range_result_found_c && range.distance < thickness)
    *offset = thisLayer ? range.distance : -range.distance;
  return TW_OK;
}

bool TWSMOffsetFaceBackOntoLayer(int face, double offset) {
  const double by = -std::fabs(offset);
  QZ_FACE_offset_o_t options{};
  options.o_t_version = 10;
  options.self_int = 22310;
  options.flag = QZ_LOGICAL_true;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> local;
  return QZ_FACE_offset_2(1, &face, &by, tw::kLinearTolerance, &options, nullptr, local.Out()) ==
             QZ_ERROR_no_errors &&
         (local->status == QZ_local_status_ok_c || local->status == QZ_local_status_nocheck_c);
}

PartOutcome TWSMUnfoldOffsetFace(int offsetFace, int bendFace, int thisLayer, const TWTmat *frame,
                                 const double referenceNormal[3], double R, double Rn, double thickness,
                                 int namingFeatureId, int body, int namingOwner, int featureType,
                                 unsigned computeVersion, TAG_LIST *out, std::vector<TWSMFarCapPoint> *farPoints) {
  TWTmat inverseFrame;
  TWKernelTransform toFrame, fromFrame;
  if (TWMathTmatInverse(*frame, &inverseFrame) != 0 || toFrame.Make(*frame) != 0 || fromFrame.Make(inverseFrame) != 0)
    return KrMSetOutcome(TW_E_FAIL);
  double offset = 0;
  if (TWSMOffsetOfFaceFromBend(offsetFace, bendFace, thisLayer, thickness, &offset) != TW_OK)
    return KrMSetOutcome(TW_E_FAIL);

  // The offset sheets, the hole sheets and a solid not handed out are scaffolding: none of them
  // outlives the development, whether it succeeds or fails.
  struct Scaffolding {
    std::vector<int> tags;
    ~Scaffolding() {
      for (int t : tags) {
        QZ_logical_t alive = QZ_LOGICAL_false;
        if (t && QZ_ENTITY_is(t, &alive) == QZ_ERROR_no_errors && alive) TWDeleteScratch(t);
      }
    }
  } scaffolding;
  TAG_LIST sheets;
  TWTagPairArray faceEdges;  // the offset face's edges and the sheet edges standing for them
  const int made = TWSMMakeOffsetSheetsOfFaceOnBend(offsetFace, bendFace, offset, thickness, featureType,
                                                     computeVersion, &sheets, farPoints ? &faceEdges : nullptr);
  scaffolding.tags = sheets.to_vector();
  if (made < 0) return KrMSetOutcome(made);

  // The loop edges and their developed edges, shared by the loops' developments.
  TWTagPairArray pairs;
  for (int sheet : sheets.to_vector()) {
    if (QZ_BODY_transform(sheet, toFrame.tag(), tw::kLinearTolerance) != QZ_ERROR_no_errors)
      return KrMSetOutcome(TW_E_FAIL);
    int first = 0;
    TAG_LIST loops;
    if (QZ_BODY_ask_first_face(sheet, &first) != QZ_ERROR_no_errors || !query_topology(first, TWLoopClass, &loops))
      return KrMSetOutcome(TW_E_FAIL);
    int flat = 0;
    TAG_LIST holes;
    for (int loop : loops.to_vector()) {
      int outer = 0, boundary = 0, loopSheet = 0;
      if (!TWSMIsOuterBoundaryLoop(loop, &outer)) return KrMSetOutcome(TW_E_FAIL);
      if (!TWSMMakeSheetBodyFromLoop(nullptr, loop, &boundary, &pairs).Success())
        return KrMSetOutcome(TW_E_FAIL);
      const PartOutcome developed = TWSMMakeFlatSheetFromBoundary(boundary, R, Rn, frame, &inverseFrame,
                                                                  namingFeatureId, computeVersion, 0, &loopSheet,
                                                                  &pairs);
      TWDeleteScratch(boundary);  // developed into the loop sheet
      if (loopSheet) scaffolding.tags.push_back(loopSheet);
      if (!developed.Success() || QZ_BODY_transform(loopSheet, fromFrame.tag(), tw::kLinearTolerance) != 0)
        return KrMSetOutcome(TW_E_FAIL);
      TW_BODY_save_to_file(loopSheet, "ulbdry");
      if (outer) flat = loopSheet;
      else holes.add(loopSheet);
    }
    if (!flat || !TWSMImprintOnOriginalBendFace(flat, holes, nullptr)) return KrMSetOutcome(TW_E_FAIL);
    int flatFace = 0;
    double normal[3];
    if (QZ_BODY_ask_first_face(flat, &flatFace) != QZ_ERROR_no_errors ||
        !TWGetFaceNormalAtPoint(flatFace, nullptr, normal))
      return KrMSetOutcome(TW_E_FAIL);
    if (normal[0] * referenceNormal[0] + normal[1] * referenceNormal[1] + normal[2] * referenceNormal[2] > 0)
      for (double &c : normal) c = -c;
    const TWVector3 direction{normal[0], normal[1], normal[2]};
    // The far cap stands a thickness from the developed outline, whose edges the sweep keeps.
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    for (int i = 0; farPoints && length > 0 && i < faceEdges.size; ++i) {
      const int k = faceEdges.data[i].first ? TWPairArrayFindByFirst(&pairs, faceEdges.data[i].second) : -1;
      if (k < 0 || !pairs.data[k].second || !TWSMIsFaceOfEntity(pairs.data[k].second, flatFace)) continue;
      TWSMFarCapPoint p{offsetFace, faceEdges.data[i].first, {}, {}};
      if (TWSMGetEdgeMidPoint(pairs.data[k].second, p.point)) return KrMSetOutcome(TW_E_FAIL);
      for (int c = 0; c < 3; ++c) {
        p.direction[c] = normal[c] / length;
        p.point[c] += thickness * p.direction[c];
      }
      farPoints->push_back(p);
    }
    TAG_LIST caps1, caps2;
    int lateralCount = 0, localStatus = 0;
    if (TWSweepSheetToSectionSolid(namingOwner, flat, &direction, thickness, &caps1, &caps2, 0, nullptr, 0,
                                   &lateralCount, nullptr, nullptr, &localStatus) != 0)
      return KrMSetOutcome(TW_E_FAIL);
    // The sheet's own cap lies on the bend face's layer; drawn in by the offset it stands where
    // the offset face lies in the flat, so the slab spans the material between that face and
    // the far layer (a pocket's floor keeps the sheet under it, not the pocket itself).
    const int cap = caps1.valid_count() > 0 ? caps1.to_vector().front() : 0;
    // A half-developed solid must not be left behind as if it were a piece.
    if (!cap || !TWSMOffsetFaceBackOntoLayer(cap, offset)) return KrMSetOutcome(TW_E_FAIL);
    TW_BODY_save_to_file(flat, "refface");
    const int far = caps2.valid_count() > 0 ? caps2.to_vector().front() : 0;
    const int named = TWSMNameUnfoldedSolidFaces(offsetFace, cap, far, namingFeatureId, body, namingOwner, nullptr);
    if (named < 0) return KrMSetOutcome(named);
    out->add(flat);
    std::erase(scaffolding.tags, flat);
  }
  return KrMSetOutcome(TW_OK);
}

PartOutcome TWSMUnfoldFacesOffsetFromBend(TAG_LIST *bends, TAG_LIST *pieces, int body, double thickness,
                                          int namingFeatureId, int namingOwner, int featureType,
                                          unsigned computeVersion, TAG_LIST *result) {
  struct HandBack {
    TAG_LIST *pieces, *result;
    ~HandBack() { result->add(*pieces); }
  } handBack{pieces, result};

  const std::vector<int> listed = bends->to_vector();
  if (listed.empty()) return KrMSetOutcome(TW_OK);
  const int bend = listed.front();
  double R = 0, k = 0, angle = 0;
  int props = 0, kind = 0;
  if (!TWSMGetBendParams(bend, &R, &k, &angle, &props, &kind)) return KrMSetOutcome(TW_E_FAIL);
  if (props & kNonCylindricalBendProps) return KrMSetOutcome(TW_OK);
  const bool innerBend = (props & kInnerBendProp) != 0;
  int F = bend;
  if (innerBend) {
    TAG_LIST twins;
    if (!TWSMGetOtherLayerFaces(bend, &twins).Success() || twins.valid_count() == 0) return KrMSetOutcome(TW_E_FAIL);
    F = twins.to_vector().front();
    R += thickness;
  }
  const double Rn = (k - 1) * thickness + R;

  TAG_LIST G, W, U, T;
  if (!TWSMGetFacesWithSameSMID(F, body, &G).Success() || !TWSMGetOtherLayerFaces(F, &W).Success())
    return KrMSetOutcome(TW_E_FAIL);
  for (int g : G.to_vector())
    if (TWSMFindFacesLyingOnBendFace(g, &U) != 0) return KrMSetOutcome(TW_E_FAIL);
  for (int w : W.to_vector())
    if (TWSMFindFacesLyingOnBendFace(w, &T) != 0) return KrMSetOutcome(TW_E_FAIL);
  if (U.valid_count() == 0 && T.valid_count() == 0) return KrMSetOutcome(TW_OK);

  double referenceNormal[3] = {0, 0, 0};
  const std::vector<int> pieceList = pieces->to_vector();
  if (!pieceList.empty()) {
    TAG_LIST faces;
    if (!query_topology(pieceList.front(), TWFaceClass, &faces)) return KrMSetOutcome(TW_E_FAIL);
    for (int face : faces.to_vector()) {
      int p = 0;
      if (!TWSMHasSMBendAttribute(face, nullptr) || TWSMGetSMProps(face, &p) != 0 || !(p & kOuterBendProp)) continue;
      // A bend face is curved: its normal is asked at a point of it.
      double at[3];
      if (!TWSMGetFaceUVBoxCentrePoint(face, at) || !TWGetFaceNormalAtPoint(face, at, referenceNormal))
        return KrMSetOutcome(TW_E_FAIL);
    }
  }
  TWTmat frame;
  if (BendFrame(F, innerBend, &G, &frame) != 0) return KrMSetOutcome(TW_E_FAIL);

  auto developAll = [&](TAG_LIST &faces, int thisLayer, TAG_LIST *solids,
                        std::vector<TWSMFarCapPoint> *farPoints = nullptr) {
    for (int face : faces.to_vector())
      if (!TWSMUnfoldOffsetFace(face, F, thisLayer, &frame, referenceNormal, R, Rn, thickness, namingFeatureId, body,
                                namingOwner, featureType, computeVersion, solids, farPoints)
               .Success())
        return false;
    return true;
  };
  TAG_LIST added;
  if (!developAll(U, 1, &added)) return KrMSetOutcome(TW_E_FAIL);
  for (int solid : added.to_vector()) {
    std::vector<int> partners;
    const std::vector<int> current = pieces->to_vector();
    if (current.size() == 1) partners = current;
    else
      for (int piece : current)
        if (TWSMDoBodiesOverlap(solid, piece)) partners.push_back(piece);
    if (partners.empty()) continue;
    for (int partner : partners) pieces->remove(partner);
    int united = 0;
    if (TWSMMergeBodiesOnBend(solid, partners, QZ_boolean_unite_c, 1, &united) != 0) return KrMSetOutcome(TW_E_FAIL);
    if (united) pieces->add(united);
  }
  TAG_LIST removed;
  // The bevels of a pocket's rim on the other layer are carried once the floor has cut the pocket:
  // before that the developed slab has no edges there (from version 2, as the bend's own bevels).
  std::vector<TWSMFarCapPoint> farPoints;
  if (!developAll(T, 0, &removed, computeVersion > 1 ? &farPoints : nullptr)) return KrMSetOutcome(TW_E_FAIL);
  for (int solid : removed.to_vector()) {
    for (int piece : pieces->to_vector()) {
      if (!TWSMDoBodiesClash(solid, piece)) continue;
      int cut = 0;
      if (TWSMMergeBodiesOnBend(piece, {solid}, QZ_boolean_subtract_c, 1, &cut) != 0)
        return KrMSetOutcome(TW_E_FAIL);
      break;
    }
  }
  return KrMSetOutcome(ChamferCutRims(W, farPoints, pieces->to_vector(), namingFeatureId, namingOwner));
}

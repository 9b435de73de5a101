#include "unfold/rebend_driver.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/library_shortcuts.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "kernelaccess/union_volume.h"
#include "material/kernel_lists.h"
#include "unfold/bend_plug_steps.h"
#include "unfold/corner_open_close.h"
#include "closecorner/pending.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/whole_body_operations.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/edge_frame.h"
#include "unfold/deformed_bends.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/rebend_marks.h"
#include "moniker/sm_finders.h"
#include "moniker/sm_transforms.h"
#include "sheetmetal/body_unions.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/sheet_thickness.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_queries.h"
#include "unfold/bend_fold.h"
#include "unfold/drs_surfaces.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/bend_cut.h"
#include "unfold/bend_face_keep.h"
#include "unfold/bend_face_set_refold.h"
#include "unfold/kernel_transform.h"
#include "unfold/mitred_joints.h"
#include "unfold/imprinted_face_naming.h"
#include "unfold/piece_union.h"
#include "unfold/strike_point_moves.h"
#include "unfold/unbend_driver.h"
#include "unfold/unfold_pass.h"

namespace {

constexpr int kKeptFeatureType = 55;

int RegisterNaming(int face, int namingFeatureId, int body, int namingOwner) {
  return KrMRegisterFlangeBindData(face, namingFeatureId, body, 1, 1, 108, namingOwner, 0, 0);
}

// The edge's pose on its face: the inverse of the edge frame.
int EdgePose(int face, int edge, TWTmat *pose) {
  CTWScratchBody transform, inverse;  // read into the pose only
  if (!TWSMGetEdgeFrameTransform(face, edge, 1, transform.Out(), inverse.Out())) return 0;
  TWTmat frame;
  return TWReadKernelTransform(transform.Get(), &frame) == 0 && TWMathTmatInverse(frame, pose) == 0 ? 1 : 0;
}

int LayerOneTwin(int face, int *twin) {
  int layer = 0;
  if (TWSMGetSMLayer(face, &layer) != 0) return 0;
  *twin = face;
  return layer == 1 || (TWSMFindCorrespondingFaceOnOtherLayer(face, twin) == 0 && *twin);
}

int FirstMarkedEdge(int entity) {
  TAG_LIST edges;
  if (!query_topology(entity, TWEdgeClass, &edges)) return 0;
  for (int edge : edges.to_vector())
    if (TWSMHasRebendStationaryEdgeAttribute(edge)) return edge;
  return 0;
}

bool Contains(const TAG_LIST &list, int tag) { return tag && list.find(tag) >= 0; }

// The edges an opened corner left between its faces and the bends (role 4): the corners they bound
// are to be closed again. false when the body's edges cannot be listed.
bool OpenedCornerEdges(int body, std::vector<int> *marked) {
  TAG_LIST edges;
  if (!query_topology(body, TWEdgeClass, &edges)) return false;
  for (int edge : edges.to_vector()) {
    int role = 0;
    if (TWSMHasCloseCornerAttribute(edge, &role) && role == TWSMCornerRoleRebuiltEdge) marked->push_back(edge);
  }
  return true;
}

// The flat keeps an opened corner's mark on one layer's edge of each bend end only (the other
// layer's edge joins a longer flat edge there), and the refold brings back the edge without it. The
// corner's rebuild pairs edges of one layer, so each marked edge's counterpart is marked again,
// with its size.
int MarkOpenedCornerEdgesOnBothLayers(const std::vector<int> &marked) {
  for (int edge : marked) {
    int other = 0, role = 0;
    if (TWSMFindCorrespondingEdgeOnOtherLayer(edge, &other) < 0 || !other) continue;  // a corner on one layer
    if (TWSMHasCloseCornerAttribute(other, &role)) continue;
    double size = 0;
    if (TWSMSetCloseCornerRoleAndValue(other, TWSMCornerRoleRebuiltEdge, 0)) return TW_E_FAIL;
    if (TWSMGetCloseCornerSize(edge, &size) == 0 && size > 0 && TWSMSetCloseCornerSize(other, size)) return TW_E_FAIL;
  }
  return 0;
}

// True when no marked edge still lies on a developed (planar) bend face: every bend of the opened
// corners is folded again, and their corners can be closed. A corner closed with a bend still flat
// would span the flat, so until then the marks wait for the rebend that folds the last of them.
bool OpenedCornersAreFolded(const std::vector<int> &marked) {
  for (int edge : marked) {
    TAG_LIST faces;
    if (!query_topology(edge, TWFaceClass, &faces)) return false;
    for (int face : faces.to_vector()) {
      QZ_tag_t surface = 0;
      QZ_class_t klass = 0;
      if (!TWSMHasSMBendAttribute(face, nullptr)) continue;
      if (QZ_FACE_ask_surf(face, &surface) || !surface || QZ_ENTITY_ask_class(surface, &klass) ||
          klass == QZ_CLASS_plane)
        return false;
    }
  }
  return true;
}

// The ids that only the faces of opened corners (role 10) carry: the flat's layout of a closed
// corner, named by the unbend. Reclosing takes those faces away and the rebuilt corner's faces are
// named afresh, so the part keeps none of these ids.
std::set<std::pair<int, int>> IdsOnlyOnOpenedCorners(int body) {
  std::set<std::pair<int, int>> opened, others;
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return opened;
  for (int face : faces.to_vector()) {
    TWSMID id{0, 0};
    if (TWSMGetSMID(face, &id) != 0) continue;
    int role = 0;
    const bool inCorner = TWSMHasCloseCornerAttribute(face, &role) && role == TWSMCornerRoleOpenedFace;
    (inCorner ? opened : others).insert({id.word0, id.word1});
  }
  std::erase_if(opened, [&](const std::pair<int, int> &id) { return others.count(id) > 0; });
  return opened;
}

// The sheet-metal ids of the listed bends and of their twins on the other layer (null ids left out).
std::vector<TWSMID> BendIdsOnBothLayers(const TAG_LIST &bends) {
  std::vector<TWSMID> ids;
  for (int bend : bends.to_vector()) {
    TWSMID own{}, other{};
    if (!TWSMHasSMBendAttribute(bend, nullptr)) continue;  // deformed bends are rebuilt, not kept
    if (TWSMGetSMID(bend, &own) == 0 && !TWSMIsSMIDNull(own)) ids.push_back(own);
    if (TWSMGetOtherLayerSMID(bend, &other) == 0 && !TWSMIsSMIDNull(other)) ids.push_back(other);
  }
  return ids;
}

// The box about the faces of the id; false when it names none or a box cannot be found.
bool BoxOfId(int body, const TWSMID &id, QZ_BOX_t *box) {
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces) || faces.valid_count() == 0) return false;
  bool first = true;
  for (int face : faces.to_vector()) {
    QZ_BOX_t b{};
    if (QZ_TOPOL_find_box(face, &b) != QZ_ERROR_no_errors) return false;
    for (int k = 0; k < 3; ++k) {
      box->coord[k] = first ? b.coord[k] : std::min(box->coord[k], b.coord[k]);
      box->coord[k + 3] = first ? b.coord[k + 3] : std::max(box->coord[k + 3], b.coord[k + 3]);
    }
    first = false;
  }
  return true;
}

bool SameBox(const QZ_BOX_t &a, const QZ_BOX_t &b) {
  for (int k = 0; k < 6; ++k)
    if (std::fabs(a.coord[k] - b.coord[k]) > tw::kPointTolerance) return false;
  return true;
}

// Whether the bend can refold now: a developed bend refolds onto its folded place, so its first
// side must lie there already (its Tmat the identity); any other bend refolds where it is.
bool ReadyToRefold(int bend) {
  int props = 0, face1 = 0;
  TWTmat tmat;
  if (!bend || TWSMGetSMProps(bend, &props) < 0) return false;
  if (!(props & TWSMFABPropGeneral)) return true;
  return TWSMGetBendFace1(bend, &face1).Success() && face1 && TWSMGetSMTmat(face1, &tmat) == 0 &&
         TWMathTmatIsIdentity(tmat);
}

// Whether no bend of the list lies on a general developed surface.
bool NoneDeveloped(const std::vector<int> &bends) {
  for (int bend : bends) {
    int props = 0;
    if (TWSMGetSMProps(bend, &props) < 0 || (props & TWSMFABPropGeneral)) return false;
  }
  return true;
}

// Whether the flat has no corner that the rebend cuts and closes again: no edge with a corner's
// record, and no face that fills, reopened or sections one (the conversion's corner records stay
// with their faces through any fold).
bool NoCornerToClose(int body) {
  return TWSMHasCornerRecord(
             body, [](int) { return true; },
             [](int role) {
               return role == TWSMCornerRoleFillFace || role == TWSMCornerRoleOpenedFace ||
                      role == TWSMCornerRoleSection;
             }) == false;
}

// Whether no corner of the flat waits to be closed again after the refold: no edge a reopened
// corner is rebuilt at, and no face of an opened or filled corner. The corners left are cut again
// by each bend's own refold, whatever the order of the bends.
bool NoCornerToReopen(int body) {
  return TWSMHasCornerRecord(
             body, [](int role) { return role == TWSMCornerRoleRebuiltEdge; },
             [](int role) {
               return role == TWSMCornerRoleCornerFace || role == TWSMCornerRoleFillFace ||
                      role == TWSMCornerRoleOpenedFace;
             }) == false;
}

bool EveryIdHasAFace(int body, const std::vector<TWSMID> &ids) {
  for (const TWSMID &id : ids) {
    TAG_LIST faces;
    if (!TWSMConvertIDtoFace(body, id, &faces) || faces.valid_count() == 0) return false;
  }
  return true;
}

// Refolds the bends one at a time in the order given, but a developed bend waits until its first
// side is in place (outward from the held face); the first left when none is ready. 0, or
// 0x80004005 when a bend's refold fails.
template <class Refold>
int RefoldOneAtATime(const TAG_LIST &order, int body, Refold &&refold) {
  const std::vector<int> bends = order.to_vector();
  std::vector<TWSMID> ids(bends.size(), TWSMID{0, 0});
  for (std::size_t i = 0; i < bends.size(); ++i)
    if (TWSMGetSMID(bends[i], &ids[i]) != 0) return TW_E_FAIL;
  std::vector<bool> done(bends.size(), false);
  for (std::size_t step = 0; step < bends.size(); ++step) {
    std::size_t i = bends.size();
    for (std::size_t j = 0; j < bends.size() && i == bends.size(); ++j)
      if (!done[j] && ReadyToRefold(TWSMCurrentBendFace(body, bends[j], ids[j]))) i = j;
    for (std::size_t j = 0; j < bends.size() && i == bends.size(); ++j)
      if (!done[j]) i = j;
    done[i] = true;
    const int bend = TWSMCurrentBendFace(body, bends[i], ids[i]);
    if (!bend) return TW_E_FAIL;
    TAG_LIST single;
    single.add(bend);
    if (!refold(&single)) return TW_E_FAIL;
  }
  return TW_OK;
}

}  // namespace

// ---- stationary entity --------------------------------------------------------------------

int TWSMFindOtherLayerEdge(int edge, int *otherEdge) {
  TAG_LIST faces;
  if (!query_topology(edge, TWFaceClass, &faces) || faces.count() != 2) return TW_E_FAIL;
  int sides[2] = {faces[0], faces[1]}, sheetFaces = 0;
  for (int &f : sides) {
    if (!TWSMIsSheetMetalFace(f)) continue;
    ++sheetFaces;
    const int status = TWSMFindCorrespondingFaceOnOtherLayer(f, &f);
    if (status != 0) return status;
  }
  if (sheetFaces == 0) return TW_E_FAIL;
  return TWSMFindCommonEdgeOfFaces(sides[0], sides[1], otherEdge);
}

int TWSMCaptureStationaryEntity(int entity, TWSMID *id, int *isEdge, TWTmat *poseBefore) {
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(entity, &klass) != QZ_ERROR_no_errors) return 0;
  // An edge is held as an edge: its frame, not its face's transform, must come back.
  int face = klass == QZ_CLASS_face ? entity : klass == QZ_CLASS_edge ? 0 : TWSMFindSheetMetalFace(entity);
  if (face) {
    if (!TWSMHasSMFaceAttribute(face, nullptr) || !LayerOneTwin(face, &face)) return 0;
    return TWSMGetSMID(face, id) == 0 && TWSMGetSMTmat(face, poseBefore) == 0;
  }
  int edge = entity, props = 0;
  *isEdge = 1;
  if (!TWSMGetSMFaceOrBendOfEdge(edge, &face) || !face || TWSMGetSMProps(face, &props) != 0) return 0;
  // The rebend works on the outer layer: an edge of an inner bend face stands for its twin.
  if (props & TWSMFABPropInner) {
    if (TWSMFindCorrespondingFaceOnOtherLayer(face, &face) != 0 || !face || TWSMFindOtherLayerEdge(edge, &edge) != 0 ||
        !edge)
      return 0;
  }
  return TWSMPutRebendStationaryEdgeAttribute(edge) && TWSMGetSMID(face, id) == 0 && EdgePose(face, edge, poseBefore);
}

int TWSMRestoreStationaryEntity(int body, TWSMID id, int isEdge, const TWTmat &poseBefore) {
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces) || faces.valid_count() == 0) return 0;
  const int face = faces.to_vector().front();
  TWTmat poseAfter;
  if (isEdge) {
    const int edge = FirstMarkedEdge(face);
    if (!edge || !TWSMDeleteRebendStationaryEdgeAttribute(edge) || !EdgePose(face, edge, &poseAfter)) return 0;
  } else if (TWSMGetSMTmat(face, &poseAfter) != 0) {
    return 0;
  }
  TWTmat undo;
  if (TWMathTmatInverse(poseAfter, &undo) != 0) return 0;
  const TWTmat correction = TWMathTmatProduct(undo, poseBefore);
  // Held by a face that did not move, the part is where it was: setting it back would rewrite
  // every face's transform and rebuild the body unchanged.
  if (TWLibraryShortcutsOn() && TWTmatIsExactIdentity(correction)) {
    TWNoteLibraryShortcutTaken(TWLibraryShortcut::IdentityMoveSkipped);
    return 1;
  }
  const int applied = TWSMApplyTmatOnEntireModel(body, correction);
  if (!applied) return 0;
  TWKernelTransform move;
  if (move.Make(correction) != 0 || QZ_BODY_transform(body, move.tag(), tw::kLinearTolerance) != QZ_ERROR_no_errors) return 0;
  return applied;
}

// ---- pieces ----------------------------------------------------------------------------------

PartOutcome TWSMGetPieceFoldMatrix(int piece, TWTmat *fold) {
  if (!piece) return KrMSetOutcome(TW_E_INVALIDARG);
  TAG_LIST faces;
  if (!query_topology(piece, TWFaceClass, &faces)) return KrMSetOutcome(TW_E_FAIL);
  for (int face : faces.to_vector()) {
    if (!TWSMIsSMFaceOrBend(face)) continue;
    int layer = 0;
    if (TWSMGetSMLayer(face, &layer) != 0) return KrMSetOutcome(TW_E_FAIL);
    if (layer != 1) continue;
    return KrMSetOutcome(TWSMGetSMFoldMat(face, fold) == 0 ? TW_OK : TW_E_FAIL);
  }
  return KrMSetOutcome(TW_E_FAIL);
}

PartOutcome TWSMUnitePiecesIntoBody(TAG_LIST *pieces, TAG_LIST *refolded, int merge, int *body) {
  if (!body || !*body) return KrMSetOutcome(TW_E_INVALIDARG);
  std::vector<int> tools = pieces->to_vector();
  for (int t : refolded->to_vector()) tools.push_back(t);
  // Nothing to add: the body in the slot is already the whole part.
  if (tools.empty()) return KrMSetOutcome(TW_OK);
  QZ_BODY_boolean_o_t options = KrMBooleanOptions(QZ_boolean_unite_c);
  options.merge_imprinted = merge ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  options.fence = QZ_boolean_fence_none_c;
  options.check_fa = QZ_boolean_check_fa_yes_c;
  options.default_tol = tw::kPointTolerance;
  int n = 0;
  TWKernelArray<QZ_tag_t> bodies;
  if (QZ_BODY_boolean(*body, static_cast<int>(tools.size()), tools.data(), &options, &n, bodies.out()) !=
          QZ_ERROR_no_errors ||
      n != 1 || bodies[0] != *body)
    return KrMSetOutcome(TW_E_FAIL);
  return KrMSetOutcome(TW_OK);
}

int TWSMRemoveNeutralDRSGeometry(int body, const TWSMIDArray *bendIds) {
  for (int i = 0; i < bendIds->size; ++i) {
    TAG_LIST attributes;
    if (!TWSMGetBendAttributeWithId(bendIds->data[i], body, &attributes) || attributes.valid_count() == 0) return 0;
    int attribute = attributes.to_vector().front(), props = 0, id = 0, geometry = 0;
    if (TWSMFABAttrGetProps(&attribute, &props) != 0) return 0;
    if (!(props & TWSMFABPropGeneral)) continue;
    if (TWSMFABAttrGetNeutDRSGeomId(&attribute, &id) != 0 || !id ||
        QZ_PART_find_entity_by_ident(body, QZ_CLASS_surf, id, &geometry) != QZ_ERROR_no_errors || !geometry ||
        QZ_PART_remove_geoms(body, 1, &geometry) != QZ_ERROR_no_errors ||
        QZ_ENTITY_delete(1, &geometry) != QZ_ERROR_no_errors || TWSMFABAttrSetNeutDRSGeomId(&attribute, 0, 1) != 0)
      return 0;
  }
  return 1;
}

// ---- one bend ------------------------------------------------------------------------------

PartOutcome TWSMRefoldBend(PartOutcome *, int bend, int body, double thickness, int namingFeatureId, int featureType,
                           int namingOwner, TAG_LIST *out, int plugContext, unsigned computeVersion, int faceMapFlag,
                           int faceMap) {
  if (!bend || !out) return KrMSetOutcome(TW_E_INVALIDARG);
  double R = 0, K = 0, angle = 0;
  int props = 0, kind = 0;
  if (!TWSMGetBendParams(bend, &R, &K, &angle, &props, &kind)) return KrMSetOutcome(TW_E_FAIL);
  TAG_LIST bendFaces;
  const bool inner = (props & TWSMFABPropInner) != 0;
  const PartOutcome found =
      inner ? TWSMGetOtherLayerFaces(bend, &bendFaces) : TWSMGetFacesWithSameSMID(bend, body, &bendFaces);
  if (!found.Success() || bendFaces.valid_count() == 0) return KrMSetOutcome(TW_E_FAIL);
  if (inner) R += thickness;
  TAG_LIST face1Side, face2Side;
  // The side lists are a hint for the refold; a bend without them is refolded in place.
  (void)TWSMGetBendAdjacentFaceLists(bendFaces.to_vector().front(), &face1Side, &face2Side);
  if (!TWSMRefoldBendFaceSet(&bendFaces, &face1Side, R, K, angle, thickness, namingFeatureId, featureType,
                             computeVersion, body, namingOwner, plugContext, out, faceMapFlag, faceMap)
           .Success())
    return KrMSetOutcome(TW_E_FAIL);
  const std::vector<int> side = face1Side.to_vector();
  int N = side.empty() ? 0 : side.front(), has = 0;
  if (!N) return KrMSetOutcome(TW_OK);
  if (!TWSMHasRefThkFaceAttribute(N, &has)) return KrMSetOutcome(TW_E_FAIL);
  if (has) return KrMSetOutcome(TW_OK);
  int layer = 0;
  if (TWSMGetSMLayer(N, &layer) != 0) return KrMSetOutcome(TW_E_FAIL);
  if (layer != 1) {
    TAG_LIST twins;
    if (!TWSMGetOtherLayerFaces(N, &twins).Success() || twins.valid_count() == 0) return KrMSetOutcome(TW_E_FAIL);
    N = twins.to_vector().front();
  }
  TWTmat fold;
  TWKernelTransform move;
  if (TWSMGetSMFoldMat(N, &fold) != 0 || move.Make(fold) != 0) return KrMSetOutcome(TW_E_FAIL);
  for (int refolded : out->to_vector()) {
    if (QZ_BODY_transform(refolded, move.tag(), tw::kLinearTolerance) != QZ_ERROR_no_errors)
      return KrMSetOutcome(TW_E_FAIL);
    TW_BODY_save_to_file(refolded, "refbend");
  }
  return KrMSetOutcome(TW_OK);
}

// ---- the core --------------------------------------------------------------------------------

PartOutcome TWSMRebendBends(PartOutcome *, TAG_LIST *bends, double thickness, int namingFeatureId, int featureType,
                            unsigned computeVersion, int namingOwner, int plugContext, int *body, int faceMapFlag,
                            int faceMap) {
  return TWSMRebendBendsHolding(bends, thickness, namingFeatureId, featureType, computeVersion, namingOwner,
                                plugContext, body, faceMapFlag, faceMap, nullptr);
}

PartOutcome TWSMRebendBendsHolding(TAG_LIST *bends, double thickness, int namingFeatureId, int featureType,
                                   unsigned computeVersion, int namingOwner, int plugContext, int *body,
                                   int faceMapFlag, int faceMap, const TWSMID *held) {
  if (!bends || bends->valid_count() == 0 || !body || !*body) return KrMSetOutcome(TW_E_INVALIDARG);
  const unsigned V = computeVersion;
  TAG_LIST W = *bends;
  int status = TWSMKeepUniqueLayerOneBends(&W);
  if (status < 0) return KrMSetOutcome(status);
  TWSMIDArray R, Q;
  // An id that cannot be read only leaves its bend's surfaces and names to the next clean-up.
  (void)TWSMCollectBendSMIds(&R, &W);
  if (!TWSMCollectDeformedBendIds(&W, &Q)) return KrMSetOutcome(TW_E_FAIL);
  PartOutcome step = TWSMResetRefoldMatrices(*body);
  if (!step.Success()) return step;
  step = TWSMRefoldUnfoldedBends(nullptr, *body, &W, thickness);
  if (!step.Success()) return step;

  TAG_LIST H;
  for (int bend : W.to_vector()) {
    TAG_LIST refolded;
    step = TWSMRefoldBend(nullptr, bend, *body, thickness, namingFeatureId, featureType, namingOwner, &refolded,
                          plugContext, V, faceMapFlag, faceMap);
    if (!step.Success()) return step;
    H.add(refolded);
  }
  TAG_LIST D;
  if (Q.size > 0 &&
      TWSMDevelopDeformedBends(*body, thickness, &W, &H, &Q, namingFeatureId, featureType, 0, V, namingOwner, &D) < 0)
    return KrMSetOutcome(TW_E_FAIL);

  bool isolatedBend = false;
  if (W.valid_count() == 1) {
    int isolated = 0;
    if (!TWSMIsIsolatedBend(W.to_vector().front(), *body, &isolated)) return KrMSetOutcome(TW_E_FAIL);
    if (isolated) {
      int refolded = H.valid_count() ? H.to_vector().front() : 0;
      if (!refolded || !TWCombineBodyIntoVoidRegion(*body, &refolded)) return KrMSetOutcome(TW_E_FAIL);
      isolatedBend = true;
    }
  }

  TWSMMovedSurfaceIds S;
  if (!isolatedBend) {
    TAG_LIST P;
    for (int bend : W.to_vector()) {
      step = TWSMUnbendOneBend(nullptr, bend, thickness, featureType, V, &P, nullptr, nullptr);
      if (!step.Success()) return step;
    }
    TWKernelTransform move;
    // Strike lines on the pieces: their points fold back with the piece they lie on.
    TAG_LIST all = P;
    if (all.find(*body) < 0) all.add(*body);
    TWSMStrikePointMoves strikePoints;
    for (int piece : all.to_vector())
      if (strikePoints.Collect(piece)) return KrMSetOutcome(TW_E_FAIL);
    // The part is set back about its held face afterwards, so a piece is moved by the refold when it
    // moves against the piece holding that face, not when it moves at all: the held piece may have
    // to move with a side refolded before the bend between it and the held face. A moved piece's
    // faces take the rebend's names; the held piece's keep theirs, whatever the order of the bends.
    TWTmat heldFold = TWMathIdentityTmat();
    for (int piece : P.to_vector()) {
      TAG_LIST carriers;
      if (!held || !TWSMConvertIDtoFace(piece, *held, &carriers) || carriers.valid_count() == 0) continue;
      step = TWSMGetPieceFoldMatrix(piece, &heldFold);
      if (!step.Success()) return step;
    }
    for (int piece : P.to_vector()) {
      TW_BODY_save_to_file(piece, "splb");
      TWTmat fold;
      step = TWSMGetPieceFoldMatrix(piece, &fold);
      if (!step.Success()) return step;
      const bool moved = !TWMathTmatsEqual(fold, heldFold);
      if (moved && !faceMapFlag) {
        status = TWSMCopyMonikerAttribsOnBodyFaces(piece, namingFeatureId, *body, namingOwner);
        if (status < 0) return KrMSetOutcome(status);
      }
      if (TWMathTmatIsIdentity(fold)) continue;
      if (move.Make(fold) != 0 || QZ_BODY_transform(piece, move.tag(), tw::kLinearTolerance) != QZ_ERROR_no_errors)
        return KrMSetOutcome(TW_E_FAIL);
      // The host's geometry on the piece's faces goes back with them.
      if (TWSMMoveAddedGeometryOfBody(piece, move.tag()) != TW_OK) return KrMSetOutcome(TW_E_FAIL);
      if (strikePoints.NotePiece(piece, fold)) return KrMSetOutcome(TW_E_FAIL);
      TW_BODY_save_to_file(piece, "tsplb");
      if (piece == *body && !TWSMMoveDRSConstructionSurfaces(piece, fold, &S)) return KrMSetOutcome(TW_E_FAIL);
    }

    for (int piece : all.to_vector())
      if (strikePoints.Apply(piece)) return KrMSetOutcome(TW_E_FAIL);

    // Folded pieces that run into each other would be fused by the union into a part that is not
    // the one unbent; pieces that only touch keep their summed volume.
    std::vector<QZ_tag_t> separate;
    for (int piece : all.to_vector()) separate.push_back(piece);
    for (int piece : H.to_vector()) separate.push_back(piece);
    const CTWUnionVolume volume(separate);
    bool united = false;
    if (V >= 2) {
      const bool tookBody = Contains(P, *body);
      if (tookBody) P.remove(*body);
      united = TWSMUniteUnfoldedPiecesByFaces(body, &P, &H, 1) >= 0 || TWSMKnitUnfoldedPieces(*body, &P, &H) >= 0;
      if (!united && tookBody) P.add(*body);
    }
    if (!united) {
      if (!S.empty()) {
        P.remove(*body);
        step = TWSMUnitePiecesIntoBody(&P, &H, 1, body);
      } else {
        step = TWSMUniteBodyLists(&P, &H, 1, featureType, V, body);
      }
      if (!step.Success()) return KrMSetOutcome(TWSM_E_FOLDED_PIECES_CLASH);
    }
    if (V >= 2) {
      TAG_LIST faces;
      if (!query_topology(*body, TWFaceClass, &faces)) return KrMSetOutcome(TW_E_FAIL);
      for (int face : faces.to_vector()) {
        if (KrMHasMoniker(face)) continue;
        status = RegisterNaming(face, namingFeatureId, *body, namingOwner);
        if (status < 0) return KrMSetOutcome(status);
      }
    }
    if (volume.Lost(*body, kTWSMPiecesVolumesAddUp)) return KrMSetOutcome(TWSM_E_FOLDED_PIECES_CLASH);
    int marked = 0;
    if (!TWSMIsSheetMetalPart(*body, &marked) || (!marked && !TWSMPlaceSMPartAttribute(*body, thickness)))
      return KrMSetOutcome(TW_E_FAIL);
  }

  TW_BODY_save_to_file(*body, "refb");
  if (!S.empty() && !TWSMRemapNeutralDRSGeomIds(*body, &S)) return KrMSetOutcome(TW_E_FAIL);
  // A surface left behind is deleted by the next clean-up of unused developed surfaces.
  (void)TWSMRemoveNeutralDRSGeometry(*body, &R);
  if (TWSMPrepareBendPlugsForRefold(*body, plugContext, namingOwner, namingFeatureId) < 0)
    return KrMSetOutcome(TW_E_FAIL);
  // Names of faces imprinted at bend lines are a refinement; the rebend stands without them.
  (void)TWSMNameImprintedBendFaces(*body, &R, namingOwner, namingFeatureId);
  step = TWSMResetRefoldMatrices(*body);
  if (!step.Success()) return step;
  if (D.valid_count() > 0 && TWSMUniteDeformedBendBodies(*body, D) != 0) return KrMSetOutcome(TW_E_FAIL);
  return KrMSetOutcome(TW_OK);
}

// ---- the driver ------------------------------------------------------------------------------

void TWSMRebend(TWSMRebendArgs args) {
  PartOutcome local;
  PartOutcome &outcome = args.outcome ? *args.outcome : local;
  KrMSetOutcome(&outcome, TW_OK);
  if (!args.bends || !args.body || (*args.body && !TWSMThicknessFitsSheet(*args.body, args.thickness))) {
    KrMSetOutcome(&outcome, TW_E_INVALIDARG);
    return;
  }
  const int coreType = args.featureType == kKeptFeatureType ? kKeptFeatureType : kTWSMRebendFeatureType;
  TWTmat poseBefore = TWMathIdentityTmat();
  TWSMID id{0, 0};
  int isEdge = 0;
  // A failed rebend must not leave the stationary mark behind.
  struct MarkCleanup {
    const PartOutcome &outcome;
    const TWSMRebendArgs &args;
    ~MarkCleanup() {
      if (outcome.Success() || !args.stationaryEntity || !*args.body) return;
      // A marker left behind is read by no later rebend: each marks its own edge afresh.
      if (const int edge = FirstMarkedEdge(*args.body)) (void)TWSMDeleteRebendStationaryEdgeAttribute(edge);
    }
  } cleanup{outcome, args};
  auto fail = [&](int status) { KrMSetOutcome(&outcome, status); };

  if (args.stationaryEntity && !TWSMCaptureStationaryEntity(args.stationaryEntity, &id, &isEdge, &poseBefore))
    return fail(TW_E_FAIL);
  const std::vector<TWSMID> bendIds = BendIdsOnBothLayers(*args.bends);
  std::set<std::pair<int, int>> partIds = TWSMCollectPartSMIds(*args.body);
  const std::set<std::pair<int, int>> layoutIds = IdsOnlyOnOpenedCorners(*args.body);
  QZ_BOX_t heldBefore{};
  const bool heldFace = args.stationaryEntity && !isEdge && BoxOfId(*args.body, id, &heldBefore);
  int cornersChanged = 0;
  int status = TWSMRecloseCornersOfBends(args.bends, args.featureType, args.computeVersion, &cornersChanged);
  if (status < 0) return fail(status);
  if (cornersChanged)
    for (const std::pair<int, int> &gone : layoutIds) partIds.erase(gone);
  auto pass = [&](TAG_LIST *list) {
    return TWSMRebendBendsHolding(list, args.thickness, args.namingFeatureId, coreType, args.computeVersion,
                                  args.namingOwner, args.plugContext, args.body, args.faceMapFlag, args.faceMap,
                                  args.stationaryEntity ? &id : nullptr)
        .GetStatus();
  };
  auto core = [&](TAG_LIST *list) { return pass(list) == TW_OK; };
  if (args.computeVersion <= 1) {
    if (!core(args.bends)) return fail(TW_E_FAIL);
  } else {
    status = TWSMKeepUniqueLayerOneBends(args.bends);
    if (status < 0) return fail(status);
    TWSMIDArray groups;
    status = TWSMTakeDeformedBendGroups(args.bends, &groups);
    if (status < 0) return fail(status);
    const std::vector<int> valid = args.bends->to_vector();
    // Plain bends go back in one pass, one union and one volume check for the part, rather than one
    // of each per bend; so do bends whose corners each bend's refold cuts again. Where the union
    // refuses the pieces (folded into each other) the mark takes the pass back and the bends go one
    // at a time, as a developed bend always does: another order may fold them apart. Plain bends go
    // one at a time after any other failure of the pass too; with corners to cut again, any other
    // failure (a corner that cannot be cut again) is the same one at a time, and fails the rebend.
    bool onePass = false;
    const bool cornersToCut = !NoCornerToClose(*args.body);
    if (valid.size() > 1 && TWLibraryShortcutsOn() && NoneDeveloped(valid) && !cornersChanged &&
        NoCornerToReopen(*args.body)) {
      CTWPartitionMark mark = CTWPartitionMark::OnEntity(*args.body);
      // The pass cuts the bends farthest from the held face first: a later cut then always finds
      // the part's tag on a piece with a flat to keep it (the held face's side, or a piece beyond
      // that no later cut reaches). Cut nearest first, the tag may be left on a piece that the
      // next cut takes whole as a bend (a loop's arcs, no flat between them) and the part's tag,
      // which the host holds, is lost.
      TAG_LIST all = *args.bends, outward, inward;
      if (TWSMOrdersFromHeldFlat(*args.body, args.stationaryEntity, all, &outward, &inward)) all = inward;
      // Without a mark to take it back the pass is not tried.
      status = mark.Valid() ? pass(&all) : TWSM_E_FOLDED_PIECES_CLASH;
      if (status == TW_OK) {
        onePass = mark.Commit() == QZ_ERROR_no_errors;
        if (!onePass) return fail(TW_E_FAIL);
        TWNoteLibraryShortcutTaken(cornersToCut ? TWLibraryShortcut::ClosedCornersRebentInOnePass
                                                : TWLibraryShortcut::RebendInOnePass);
      } else if (mark.Valid() && (mark.RollBack() != QZ_ERROR_no_errors ||
                                  (cornersToCut && status != TWSM_E_FOLDED_PIECES_CLASH))) {
        return fail(TW_E_FAIL);
      }
    }
    if (!onePass && valid.size() > 1) {
      // Each bend's refold moves the pieces beyond it, so the order matters: a wall folded up with
      // its rim still flat runs the rim through the next wall's. The orders are the unbend's the
      // other way round, as a refold undoes an unfold: inward to the held face first (each rim
      // stands on its wall while the wall lies flat), then outward, then as listed, each from the
      // flat as it was. Corners each refold cuts again are cut on the part as the refolds before
      // left it: their bends go as listed.
      TAG_LIST listed;
      for (int bend : valid) listed.add(bend);
      const std::vector<TAG_LIST> orders = cornersToCut || cornersChanged
                                               ? std::vector<TAG_LIST>{listed}
                                               : TWSMBendOrdersFromHeldFlat(*args.body, args.stationaryEntity, listed, true);
      const PartOutcome folded = TWSMFoldInTheFirstOrderThatStands(
          args.body, orders, args.faceMapFlag, args.faceMap,
          [&](const TAG_LIST &order) { return KrMSetOutcome(RefoldOneAtATime(order, *args.body, core)); });
      if (!folded.Success()) return fail(TW_E_FAIL);
    } else if (valid.size() == 1 && !core(args.bends)) {
      return fail(TW_E_FAIL);
    }
    TAG_LIST deformed;
    // A group with no face left adds none to update.
    for (int i = 0; i < groups.size; ++i) TWSMConvertGroupIDToFace(*args.body, groups.data[i], &deformed);
    if (deformed.valid_count() > 0 &&
        TWSMUpdateDeformedBends(args.body, 0, args.thickness, &deformed, args.namingFeatureId, args.namingOwner,
                                coreType, args.computeVersion) < 0)
      return fail(TW_E_FAIL);
  }
  // The opened corners are closed at their marked edges after the refold, whether or not the
  // closer found one in the flat: a three-bend corner's chain of opened faces does not survive the
  // flat (the wall bend's end joins the base's end there).
  std::vector<int> opened;
  if (!OpenedCornerEdges(*args.body, &opened)) return fail(TW_E_FAIL);
  if (cornersChanged || (!opened.empty() && OpenedCornersAreFolded(opened))) {
    if (MarkOpenedCornerEdgesOnBothLayers(opened) < 0) return fail(TW_E_FAIL);
    TAG_LIST newFaces;
    status = TWSMRebuildClosedCornersAtCornerEdges(*args.body, &newFaces);
    if (status < 0) return fail(status);
    // The reclose took the flat's corner away: a rebuild that puts no face back lost it.
    if (cornersChanged && newFaces.valid_count() == 0) return fail(TW_E_FAIL);
    for (int face : newFaces.to_vector()) {
      status = RegisterNaming(face, args.namingFeatureId, *args.body, args.namingOwner);
      if (status < 0) return fail(status);
    }
  }
  // A union that closed a gap finer than its reach fuses a bend's face into its neighbour: that
  // part is not the one unbent, and the rebend refuses it.
  if (!EveryIdHasAFace(*args.body, bendIds) || !TWSMKeepsEveryPartSMId(*args.body, partIds)) return fail(TW_E_FAIL);
  if (args.stationaryEntity && !TWSMRestoreStationaryEntity(*args.body, id, isEdge, poseBefore)) return fail(TW_E_FAIL);
  // The held face must end where it was; a part brought back elsewhere is not the one unbent.
  QZ_BOX_t heldAfter{};
  if (heldFace && (!BoxOfId(*args.body, id, &heldAfter) || !SameBox(heldBefore, heldAfter))) return fail(TW_E_FAIL);
  // A mitred joint whose two bends are folded again gets its plug back, after the check above:
  // the plug grows the faces it joins, the held face among them.
  if (TWSMPutBackMitrePlugs(*args.body) != TW_OK) return fail(TW_E_FAIL);
}

int TWSMCollectBendSMIds(TWSMIDArray *ids, TAG_LIST *bends) { return TWSMGetSMIdsOfBends(ids, bends); }

bool TW2DPointsDiffer(const TWPoint2 &a, const TWPoint2 &b) { return !TWMathPoints2DEqual(a, b); }

TWVector2 TWScale2DVector(const TWVector2 &v, double factor) { return {v.x * factor, v.y * factor}; }

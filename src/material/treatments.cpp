/*
 * Puts a draft or a crown on the side faces of a swept tool body. The callback unpacks its context
 * into TWAddTreatment, which orders the two ends' treatments by sweep side and hands both to the
 * draft or the crown routine. The crown routine settles which way the faces bulge, has
 * TWPreTreatment sort them into a list per side, then crowns each side chain by chain along the
 * profile's edges. The side-face list is both input and output: merging topology can replace its
 * contents, so it must be settled before the faces are measured or sorted.
 */
#include "material/treatments.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "featurecore/edge_chains.h"
#include "base/error_hooks.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/crown_treatment.h"
#include "material/draft_treatment.h"
#include "moniker/working_attribute_defs.h"

namespace {

// Marks the side faces across the topology merge; posting, lookup and clean-up must all use the
// same value.
constexpr int kCrownFaceId = 2345678;

// A null treatment counts as none, so callers may pass only one end.
bool Draft(const KrMTreatmentData *t) { return t && t->type == KrMTreatmentDraft; }
bool Crown(const KrMTreatmentData *t) { return t && t->type == KrMTreatmentCrown; }

// Crowns every chain of the profile edges whose side faces are in `faces`.
int CrownSide(int body, const int *profileEdges, int edgeCount, const TAG_LIST &faces, const KrMTreatmentData *block,
              bool bulge, const double direction[3]) {
  // The size is compared without its sign, so a negative crown value is still applied.
  if (faces.valid_count() == 0 || !block || !(std::fabs(block->crownValue) > tw::kLinearTolerance)) return 0;
  TAG_LIST work;
  work.add(profileEdges, edgeCount);
  while (work.valid_count() > 0) {
    TAG_LIST chain, sideFaces;
    std::vector<double> points;
    const int status = GetConnectedEdgesAndItsSideFaces(&chain, &work, body, &faces, &sideFaces, &points);
    if (status) return status;
    // An empty chain means no usable edge was left; without this exit the loop could spin on the
    // same list.
    if (chain.valid_count() == 0 || sideFaces.valid_count() == 0) break;
    const int crown = CreateCrown(&chain, body, &sideFaces, points, block, bulge, direction);
    if (crown) return crown;
  }
  return 0;
}

}  // namespace

int TWAddTreatment(int body, TAG_LIST *sideFaces, const KrMProfilePlane *plane, int side,
                   const KrMTreatmentData *startTreatment, const KrMTreatmentData *endTreatment,
                   const KrMProfileStart *start) {
  if (!body || !sideFaces || sideFaces->valid_count() == 0) return 0;
  // Reversal set at either end applies to both.
  const bool reversed = (startTreatment && startTreatment->reversed) || (endTreatment && endTreatment->reversed);
  // Side 1 sweeps against the normal: the end of the extent is its first side.
  const KrMTreatmentData *first = side == KrMSideAgainst ? endTreatment : startTreatment;
  const KrMTreatmentData *second = side == KrMSideAgainst ? startTreatment : endTreatment;
  int status = 0;
  // Draft is tested first, so a draft at one end and a crown at the other both go to the draft
  // routine.
  if (Draft(startTreatment) || Draft(endTreatment))
    status = TWApplyDraftTreatment(body, sideFaces, plane, start, reversed, first, second);
  else if (Crown(startTreatment) || Crown(endTreatment))
    status = TWAddTreatmentCrown(body, sideFaces, plane, start, reversed, first, second);
  // The detailed status survives only in the trace; callers get the one general failure code.
  if (!status) return 0;
  TWTraceError(0, 0, status, nullptr, __FILE__, __LINE__, "TWAddTreatment");
  return KrMTreatmentFailed;
}

int TWAddTreatmentCrown(int body, TAG_LIST *sideFaces, const KrMProfilePlane *plane, const KrMProfileStart *start,
                        bool reversed, const KrMTreatmentData *first, const KrMTreatmentData *second) {
  int idDef = 0;
  TW_get_int_storage_class7_attribute_definition(&idDef);
  if (!sideFaces || sideFaces->valid_count() == 0 || !start || !plane) return 0;
  int bodyType = 0;
  int status = QZ_BODY_ask_type(body, &bodyType);
  if (status) return status;

  // The first side's profile copy is preferred over the second's, and an alternative profile from
  // either overrides both.
  int profile = first && first->profileCopy ? first->profileCopy : (second ? second->profileCopy : 0);
  bool otherBody = false;
  if (first && first->alternativeProfile) {
    profile = first->alternativeProfile;
    otherBody = true;
  } else if (second && second->alternativeProfile) {
    profile = second->alternativeProfile;
    otherBody = true;
  }
  int open = 0;
  status = TWisOpenWire(profile, &open, nullptr, nullptr);
  if (status) return status;
  if (open && bodyType != QZ_BODY_type_sheet_c && !otherBody && idDef) {
    // The side faces keep an identifier through the merge of redundant topology.
    for (int face : sideFaces->to_vector()) TWPostIdOnEntity(idDef, kCrownFaceId, face);
    status = QZ_TOPOL_delete_redundant(body);
    if (status) return status;
    TAG_LIST kept;
    // The merge may have removed faces, so the list is rebuilt from the identifiers still found on
    // the body.
    TWGetEntityWithId(idDef, body, kCrownFaceId, &kept);
    *sideFaces = kept;
    TWCleanIdsOffBody(idDef, body, 1, &kCrownFaceId);
  }

  int face = 0;
  double normal[3] = {0, 0, 0};
  status = TWFindListFaceAtPoint(body, sideFaces, TWPointFrom(start->point), &face, normal);
  if (status) return status;
  double sideDirection[3];
  TWCrossProductXYZ(sideDirection, plane->normal, start->tangent);
  // With plane normal (0,0,1) and tangent (1,0,0) the side direction is (0,1,0): a face normal of
  // (0,1,0) gives 1 and bulges, (0,-1,0) gives -1 and does not. Zero counts as bulging.
  bool bulge = TWDotProductXYZ(normal, sideDirection) >= 0;
  if (reversed) bulge = !bulge;

  int nEdges = 0;
  TWKernelArray<QZ_tag_t> edges;
  status = QZ_BODY_ask_edges(profile, &nEdges, edges.out());
  if (status) return status;
  TAG_LIST lists[KrMTreatmentListCount];
  TWDirection3 direction{0, 0, 0};
  status = TWPreTreatment(body, sideFaces, plane, start, reversed, &direction, lists);
  if (!status) status = CrownSide(body, edges.get(), nEdges, lists[KrMSide1Faces], first, bulge, plane->normal);
  if (!status) {
    // The side direction changes sign with the plane normal, so the second side inverts the bulge
    // flag together with the direction.
    const double negated[3] = {-plane->normal[0], -plane->normal[1], -plane->normal[2]};
    status = CrownSide(body, edges.get(), nEdges, lists[KrMSide2Faces], second, !bulge, negated);
  }
  // Tidying and deleting the temporaries also run after a failure, and leave the status to be
  // returned untouched.
  for (int side : {KrMSide1Faces, KrMSide2Faces})
    for (int f : lists[side].to_vector()) TWTidyRedundantTopology(f);
  const std::vector<int> temporary = lists[KrMTreatmentTemporaries].to_vector();
  if (!temporary.empty()) TWDeleteScratch(static_cast<int>(temporary.size()), temporary.data());
  if (status) TWTraceError(0, 0, status, nullptr, __FILE__, __LINE__, "TWAddTreatmentCrown");
  return status;
}

// Takes one chain out of `remaining` and finds the side face at each edge's midpoint. Faces and
// points follow the chain's order, three coordinates per edge: four edges give four face entries
// and twelve numbers, the third edge's point starting at index 6.
int GetConnectedEdgesAndItsSideFaces(TAG_LIST *chain, TAG_LIST *remaining, int body, const TAG_LIST *candidates,
                                     TAG_LIST *sideFaces, std::vector<double> *midPoints) {
  *chain = TAG_LIST();
  *sideFaces = TAG_LIST();
  midPoints->clear();
  int first = 0;
  for (int e : remaining->to_vector()) {
    if (e) {
      first = e;
      break;
    }
  }
  if (!first) return 0;
  int last = 0;
  double walking[3];
  TWWalkEdgeChainFromEdge(first, true, remaining, chain, &last, walking);
  TWWalkEdgeChainFromEdge(first, false, remaining, chain, &last, walking);
  // The starting edge is put in the chain if neither walk did so, and taken out of `remaining` in
  // any case, so each call shortens the caller's work.
  if (chain->find(first) < 0) chain->add(first);
  remaining->remove(first);
  for (int edge : chain->to_vector()) {
    double p[3];
    int status = TWGetEdgeMidPoint(edge, p);
    if (status) return status;
    int face = 0;
    status = TWFindListFaceAtPoint(body, candidates, TWPointFrom(p), &face, nullptr);
    if (status) return status;
    // An edge with no candidate face at its midpoint fails the whole call rather than being
    // skipped, since a gap would break the match between edges, faces and points.
    if (!face) {
      TWTraceError(0, 0, KrMMeasureFailed, nullptr, __FILE__, __LINE__, "GetConnectedEdgesAndItsSideFaces");
      return KrMMeasureFailed;
    }
    sideFaces->add_no_check(face);
    midPoints->insert(midPoints->end(), p, p + 3);
  }
  return 0;
}

// Works on its own copy of the face list, so a list rebuilt by the crown routine does not reach
// the caller's array.
int TWAddTreatmentCallback(const KrMTreatmentContext *context, int tool, int faceCount, const int *faces) {
  if (!context || faceCount <= 0 || !faces) return 0;
  TAG_LIST list;
  list.add(faces, faceCount);
  return TWAddTreatment(tool, &list, &context->plane, context->side, &context->startTreatment, &context->endTreatment,
                        &context->start);
}

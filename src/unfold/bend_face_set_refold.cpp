#include "unfold/bend_face_set_refold.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_transforms.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/frames.h"
#include "unfold/cylinder_refold.h"
#include "unfold/other_layer_faces.h"
#include "unfold/pending_unbend.h"
#include "unfold/refold_sheets.h"

namespace {

// From this compute version on, faces lying on a cylindrical bend are refolded with it.
constexpr unsigned kFacesOnBendVersion = 3;
// A side face whose normal is this close to square with the flat face's stands square to it.
constexpr double kSquareWall = 1e-4;

// What the call makes for itself and releases on every exit.
struct RefoldResources {
  int transform = 0, inverse = 0, surface = 0;
  TWFrameSequence *formed = nullptr, *flat = nullptr;
  ~RefoldResources() {
    for (int *t : {&transform, &inverse, &surface})
      if (*t) (void)QZ_ENTITY_delete(1, t);  // clean-up: a failure leaves only a stray entity
  }
};

// Whether a side face across an edge of the flat face leans to it: a wall the unbend carried as a
// chamfer (the leaning walls of a pocket, a bevel). Layer and close-corner faces are no walls.
// The refold rebuilds no such wall: the face's loop goes through the whole thickness square and,
// beside a pocket's floor, leaves slots through the bend. True also when a query fails.
bool MeetsLeaningWall(int face) {
  std::vector<int> edges;
  if (TWAskKernelList(QZ_FACE_ask_edges, face, &edges)) return true;
  for (int edge : edges) {
    const int side = TWSMGetOtherFaceOfEdge(edge, face);
    int role = 0;
    if (!side || TWSMHasSMLayerFaceAttribute(side, nullptr) || TWSMHasCloseCornerAttribute(side, &role)) continue;
    double at[3], n[3], m[3];
    if (TWSMGetEdgeMidPoint(edge, at) || !TWGetFaceNormalAtPoint(face, at, n) || !TWGetFaceNormalAtPoint(side, at, m))
      return true;
    const double along = std::fabs(n[0] * m[0] + n[1] * m[1] + n[2] * m[2]);
    if (along > kSquareWall && along < 1 - kSquareWall) return true;
  }
  return false;
}

}  // namespace

PartOutcome TWSMRefoldBendFaceSet(TAG_LIST *bendFaces, TAG_LIST *adjoiningFaces, double R, double K, double angle,
                                  double thickness, int namingFeatureId, int featureType, unsigned computeVersion,
                                  int body, int namingOwner, int plugContext, TAG_LIST *out, int faceMapFlag,
                                  int faceMap) {
  const PartOutcome failed = KrMSetOutcome(TW_E_FAIL);
  const std::vector<int> faces = bendFaces ? bendFaces->to_vector() : std::vector<int>{};
  if (faces.empty() || !out) return failed;
  RefoldResources held;
  TWTmat refoldFrame = TWMathIdentityTmat(), placement = TWMathIdentityTmat();
  int reference = faces.front(), referenceEdge = 0;
  if (!adjoiningFaces || adjoiningFaces->valid_count() == 0) {
    if (!TWSMGetBendAxisFrame(reference, &refoldFrame)) return failed;
  } else {
    TAG_LIST common;
    if (TWSMFindCommonEdgesBetweenTagLists(*bendFaces, *adjoiningFaces, &common) < 0 || common.valid_count() == 0 ||
        !TWSMPickReferenceEdgeAndFace(common, *bendFaces, &referenceEdge, &reference) || !referenceEdge)
      return failed;
    QZ_TRANSF_sf_t sf;
    if (!TWSMCreateEdgeFrameTransforms(reference, referenceEdge, &held.transform, &held.inverse) ||
        QZ_TRANSF_ask(held.transform, &sf) != QZ_ERROR_no_errors || TWToMerrowTransf(&sf, &refoldFrame) != 0)
      return failed;
  }
  int kind = 0;
  if (!TWSMGetBendSurfaceKind(reference, &kind)) return failed;
  const double rho = R - thickness + K * thickness;
  QZ_CONE_sf_t cone{};
  double apex[3] = {0, 0, 0}, point[3] = {0, 0, 0}, direction[3] = {0, 0, 0};
  if (kind == TWSMBendConical && !TWSMSetupConicalBendRefold(reference, &refoldFrame, &cone, apex)) return failed;
  if (kind == TWSMBendDeveloped &&
      !TWSMSetupDevelopedBendRefold(&held.formed, reference, referenceEdge, thickness, K, &held.flat, &held.surface,
                                    point, direction, &placement, computeVersion))
    return failed;

  const bool later = computeVersion >= kFacesOnBendVersion;
  // Refused rather than refolded into a solid that is not the part.
  if (later && kind == TWSMBendCylindrical)
    for (int face : faces)
      if (MeetsLeaningWall(face)) return failed;
  TAG_LIST P;
  for (int face : faces) {
    int piece = 0;
    PartOutcome refolded;
    if (kind == TWSMBendCylindrical)
      refolded = TWSMRefoldCylindricalBendFace(face, &refoldFrame, R, rho, angle, thickness, namingFeatureId,
                                               featureType, computeVersion, body, namingOwner, plugContext, &piece,
                                               faceMapFlag, faceMap);
    else if (kind == TWSMBendConical)
      refolded = TWSMRefoldConicalBendFace(face, &refoldFrame, &cone, apex, thickness, K, namingFeatureId, featureType,
                                           computeVersion, body, namingOwner, &piece);
    else
      refolded = TWSMRefoldDevelopedBendFace(face, &placement, held.formed, held.flat, held.surface, thickness, K,
                                             point, direction, namingFeatureId, featureType, computeVersion, body,
                                             namingOwner, &piece);
    if (!refolded.Success()) return failed;
    (later ? P : *out).add(piece);
  }

  if (later && kind == TWSMBendCylindrical) {
    const int first = faces.front();
    auto refoldLyingFaces = [&](const std::vector<int> &layerFaces, TAG_LIST *bodies) {
      TAG_LIST lying;
      for (int f : layerFaces) {
        TAG_LIST found;
        if (TWSMFindFacesLyingOnBendFace(f, &found) >= 0) lying.add(found);
      }
      for (int f : lying.to_vector()) {
        TAG_LIST made;
        if (!TWSMRefoldFaceLyingOnBend(f, first, 1, &refoldFrame, R, rho, angle, thickness, namingFeatureId,
                                       featureType, computeVersion, body, namingOwner, &made)
                 .Success())
          return false;
        bodies->add(made);
      }
      return true;
    };
    TWSMID id{}, otherId{};
    TAG_LIST D;
    // A failed lookup only means that no other-layer face lies on the bend.
    if (TWSMGetSMID(first, &id) == 0 && TWSMGetOtherLayerSMID(first, &otherId) == 0)
      (void)TWSMConvertIDtoFace(body, otherId, &D);
    const unsigned version = computeVersion;
    const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &version, 0);

    TAG_LIST B;
    if (!refoldLyingFaces(faces, &B)) return failed;
    for (int b : B.to_vector()) {
      std::vector<int> tools;
      const std::vector<int> pieces = P.to_vector();
      if (pieces.size() <= 1) tools.assign(pieces.begin(), pieces.end());
      else
        for (int c : pieces)
          if (TWSMDoBodiesOverlap(c, b)) tools.push_back(c);
      if (tools.empty()) continue;
      for (int t : tools) P.remove(t);
      int united = 0;
      if (TWSMMergeBodiesOnBend(b, tools, QZ_boolean_unite_c, booleanVersion, &united) != 0) return failed;
      if (united) P.add(united);
    }
    TAG_LIST F;
    if (!refoldLyingFaces(D.to_vector(), &F)) return failed;
    for (int f : F.to_vector()) {
      for (int c : P.to_vector()) {
        if (!TWSMDoBodiesClash(c, f)) continue;
        int cut = 0;
        if (TWSMMergeBodiesOnBend(c, {f}, QZ_boolean_subtract_c, booleanVersion, &cut) != 0) return failed;
        break;
      }
    }
  }
  if (later) out->add(P);
  out->reset();
  return KrMSetOutcome(TW_OK);
}

/*
 * Turns part of a flat flange into the length of arc a bend still lacks.
 * TWSMFindFarSideFacesOfBend picks flange faces across the bend from a reference face, and
 * TWSMCutStripBendFromFlange finds the bend line on such a list, imprints a parallel line on both
 * layers, sorts the pieces by side and rewrites the near ones as an unfolded bend. Faces are
 * looked up by sheet metal id, because the imprint may divide them.
 */
#include "unfold/strip_bend.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "sheetmetal/planar_sheets.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_id_array.h"
#include "unfold/bend_angle_transforms.h"
#include "unfold/change_bend_angle.h"

namespace {

using tw::kPi;

// The cutting sheet reaches this many thicknesses either way along the bend line.
constexpr double kCutSheetReach = 1000.0;

bool HasSMAttribute(int face) { return TWSMHasSMFaceAttribute(face, nullptr) || TWSMHasSMBendAttribute(face, nullptr); }

// The id of a face or bend, (0, 0) for a face with neither attribute; false on a failed read.
bool SMIDOrNull(int face, TWSMID *id, int *status) {
  *id = TWSMID{};
  *status = 0;
  if (!HasSMAttribute(face)) return true;
  *status = TWSMGetSMID(face, id);
  return *status >= 0;
}

}  // namespace

int TWSMFindFarSideFacesOfBend(int bend, int reference, TAG_LIST *flanges) {
  QZ_tag_t body = 0;
  if (!flanges || QZ_FACE_ask_body(bend, &body)) return TW_E_FAIL;
  TWSMID own{}, ref{};
  int status = TWSMGetSMID(bend, &own);
  if (status < 0) return status;
  // A reference without attributes gives (0, 0), so then each neighbouring sheet face with another
  // id is collected.
  if (!SMIDOrNull(reference, &ref, &status)) return status;
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, own, &faces)) return TW_E_FAIL;
  for (int face : faces.to_vector()) {
    bool ok = false;
    for (int n : TWTopologyOf(face, TWFaceClass, &ok)) {
      TWSMID id{};
      if (!TWSMHasSMFaceAttribute(n, nullptr)) continue;
      if ((status = TWSMGetSMID(n, &id)) < 0) return status;
      if (!TWSMIsSameSMID(&id, &ref)) flanges->add(n);
    }
    if (!ok) return TW_E_FAIL;
  }
  return 0;
}

int TWSMCutStripBendFromFlange(const TAG_LIST &flanges, int bend, double thickness, double delta, TAG_LIST *strip,
                               TAG_LIST *stripOther) {
  strip->purge();
  stripOther->purge();
  const double T = thickness;
  QZ_tag_t body = 0;
  TWSMID Ia{}, Io{}, If{}, Ifo{};
  int other = 0;
  const std::vector<int> L = flanges.to_vector();
  if (L.empty() || QZ_FACE_ask_body(bend, &body) || TWSMGetSMID(bend, &Ia) < 0 ||
      TWSMFindCorrespondingFaceOnOtherLayer(bend, &other) < 0 || !other || TWSMGetSMID(other, &Io) < 0 ||
      TWSMGetSMID(L[0], &If) < 0 || TWSMGetOtherLayerSMID(L[0], &Ifo) < 0)
    return TW_E_FAIL;
  const std::vector<int> Fa = TWSMFacesWithSMID(body, Ia).to_vector();

  // The bend line on the flange: the last bend face's first linear common edge with a flange.
  int E = 0, t = 0;
  for (int u : Fa) {
    t = 0;
    for (int f : L) {
      if (!TWSMIsFaceOfEntity(f, u)) continue;
      int common = 0;
      if (TWSMFindCommonEdgeOfFaces(u, f, &common) < 0) return TW_E_FAIL;
      E = common;
      if (TWVYIsLinearEdge(common)) {
        t = f;
        break;
      }
    }
  }
  // No shared edge was found, so there is nothing to cut: success with both lists empty. A shared
  // edge without a linear one to use fails on the next line instead.
  if (!E) return 0;
  if (!t) return TW_E_FAIL;

  double R = 0, K = 0, A = 0;
  int props = 0, kind = 0;
  if (!TWSMGetBendParams(bend, &R, &K, &A, &props, &kind)) return TW_E_FAIL;
  // K places the neutral radius within the thickness, measured from the side R belongs to. With T
  // = 2 and K = 0.4, an inner R of 3 gives 3 + 0.8 = 3.8 and an outer R of 5 gives 5 - 1.2 = 3.8;
  // a delta of 0.5 then makes W = 1.9.
  const double Rn = (props & TWSMFABPropInner) ? R + K * T : R - (1 - K) * T;
  const double W = Rn * delta;

  double n[3], ends[6], c[3];
  if (!TWGetFaceNormalAtPoint(t, nullptr, n) || !TWSMGetEdgeEndPoints(E, ends)) return TW_E_FAIL;
  const TWPoint3 Ps = TWPointFrom(ends), Pe = TWPointFrom(ends + 3);
  const TWVector3 e = TWUnitVector(Ps - Pe), N = TWVectorFrom(n);
  const TWPoint3 mid = Pe + 0.5 * TWLength(Ps - Pe) * e;
  if (!TWSMGetFaceUVBoxCentrePoint(bend, c)) return TW_E_FAIL;
  // q only settles the sign of w, since N x e may point to either side of the bend line.
  const TWVector3 q = TWUnitVector(TWPointFrom(c) - mid);
  TWVector3 w = TWUnitVector(TWCross(N, e));
  if (TWDot(w, q) > 0) w = -w;  // from the bend into the flange
  const TWPoint3 r = mid + W * w;
  // The sheet goes from the flange's face one thickness down against N, so that it meets both
  // layers.
  const TWPoint3 corners[4] = {r + kCutSheetReach * T * e, r - kCutSheetReach * T * e,
                               r - kCutSheetReach * T * e - T * N, r + kCutSheetReach * T * e - T * N};
  CTWScratchBody sheet;
  QZ_tag_t S = 0;
  if (TWCreatePlanarSheetFromPoints(4, corners, sheet.Out()) != 0 || QZ_BODY_ask_first_face(sheet.Get(), &S) || !S)
    return TW_E_FAIL;
  std::vector<int> targets = L;
  for (int m : TWSMFacesWithSMID(body, Ifo).to_vector()) targets.push_back(m);
  int status = TWSMImprintSheetFaceOnFaces(S, targets);
  if (status < 0) return status;
  const TAG_LIST H = TWSMFacesWithSMID(body, If), M = TWSMFacesWithSMID(body, Ifo);

  // The strip's far side: the flange when it was split, else what lies beyond the whole flange.
  TWSMID face2 = If, face2Other = Ifo;
  // An unchanged face count means the cut divided nothing and the whole flange is used up. Face2
  // is then the first attributed neighbour of t other than the bend, or (0, 0) when there is none.
  if (static_cast<int>(L.size()) == H.valid_count()) {
    face2 = face2Other = TWSMID{};
    bool ok = false;
    for (int x : TWTopologyOf(t, TWFaceClass, &ok)) {
      TWSMID id{};
      if (!HasSMAttribute(x) || TWSMGetSMID(x, &id) < 0 || TWSMIsSameSMID(&id, &Ia)) continue;
      face2 = id;
      if (TWSMGetOtherLayerSMID(x, &face2Other) < 0) return TW_E_FAIL;
      break;
    }
    if (!ok) return TW_E_FAIL;
  }
  // Pieces whose centre lies between the bend line and the cut.
  for (const auto &[from, to] : {std::pair{&H, strip}, std::pair{&M, stripOther}}) {
    for (int h : from->to_vector()) {
      double ch[3];
      if (!TWSMGetFaceUVBoxCentrePoint(h, ch)) return TW_E_FAIL;
      // Only the sign counts. With W = 1.9, a piece centred 0.95 from the bend line lies 0.95
      // short of the cut and joins the strip; one centred at 20 lies 18.1 past it and stays out.
      if (TWDot(TWUnitVector(r - TWPointFrom(ch)), w) > 0) to->add(h);
    }
  }
  TWSMID N1{}, N2{};
  if (!TWGetNewSMIDForBody(body, &N1) || !TWGetNewSMIDForBody(body, &N2)) return TW_E_FAIL;
  const struct {
    const TAG_LIST *pieces;
    int source;
    TWSMID id, otherId, face1, face2;
  } layers[2] = {{strip, bend, N1, N2, Ia, face2}, {stripOther, other, N2, N1, Io, face2Other}};
  for (const auto &layer : layers) {
    for (int piece : layer.pieces->to_vector()) {
      // The flange attribute goes before the bend's is copied on. The copy then gets its own ids,
      // and its angle is stored as pi less the sweep, about 2.64 for a delta of 0.5.
      if (!TWSMDeleteSMFABAttribute(piece) || TWSMCopyFABAttribute(layer.source, piece) != 0) return TW_E_FAIL;
      int a = 0, p = 0;
      if (!TWGetSMBendAttributeTag(piece, &a) || TWSMFABAttrSetId(&a, &layer.id, 0) ||
          TWSMFABAttrSetOtherId(&a, &layer.otherId, 0) || TWSMFABAttrSetFace1Id(&a, &layer.face1, 1) ||
          TWSMFABAttrSetFace2Id(&a, &layer.face2, 1) || TWSMFABAttrGetProps(&a, &p) ||
          TWSMFABAttrSetProps(&a, p | TWSMFABPropUnfolded, 1) || TWSMFABAttrSetBendAngle(&a, kPi - delta, 1))
        return TW_E_FAIL;
    }
  }
  // The refold matrix is computed from the strip's first piece, so an empty strip has to stop
  // here.
  if (strip->valid_count() == 0) return TW_E_FAIL;
  TWTmat refold;
  if (!TWSMComputeRefoldMatrixFromFace1Edge(strip->to_vector()[0], T, &refold) ||
      !TWSMResetRefoldMatrix(body, strip, refold))
    return TW_E_FAIL;
  return status;
}

/*
 * Moves the far boundary of a bend zone on both layers of the sheet metal when its arc length
 * changes. The zone's faces and neighbours are gathered, a cut line is imprinted at the wanted
 * width from the mold edge, and the strip between old and new boundary changes sides: a growing
 * zone absorbs it, a shrinking one gives it to the flat beyond or leaves it as a new flat face.
 * Surplus attributes left by merging are then deleted and the bend's link to its far side is set
 * anew. Faces are split and destroyed on the way, so lists are looked up again by id.
 */
#include "unfold/bend_zone_reshape.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "sheetmetal/planar_sheets.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/changed_faces.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_id_array.h"
#include "sheetmetal/sm_queries.h"
#include "unfold/change_bend_angle.h"

namespace {

bool HasSMAttribute(int face) { return TWSMHasSMFaceAttribute(face, nullptr) || TWSMHasSMBendAttribute(face, nullptr); }

TAG_LIST FacesWithId(int body, TWSMID id, bool *ok) {
  TAG_LIST faces;
  *ok = TWSMConvertIDtoFace(body, id, &faces) != 0 && faces.valid_count() > 0;
  return faces;
}

// The FAB attributes of the face, in kernel order; false on a failed query.
bool FabAttributes(int face, std::vector<int> *out) {
  int n = 0;
  TWKernelArray<QZ_tag_t> attributes;
  if (QZ_ENTITY_ask_attribs(face, TWGetSMFABAttributeDef(), &n, attributes.out())) return false;
  for (int i = 0; i < n; ++i) out->push_back(attributes[i]);
  return true;
}

// On faces of the id with several FAB attributes, the attributes `drop` picks are deleted.
template <class Drop>
int DropExtraAttributes(int body, TWSMID id, Drop drop) {
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces)) return TW_E_FAIL;
  for (int face : faces.to_vector()) {
    std::vector<int> attributes;
    if (!FabAttributes(face, &attributes)) return TW_E_FAIL;
    // A face with one attribute is left alone even if drop would pick it; only faces that have
    // gathered several are thinned out. The tags sit in a copied list, so deleting them does not
    // disturb the loop.
    if (attributes.size() < 2) continue;
    for (int a : attributes) {
      bool gone = false;
      if (!drop(a, &gone)) return TW_E_FAIL;
      if (gone && QZ_ENTITY_delete(1, &a)) return TW_E_FAIL;
    }
  }
  return 0;
}

}  // namespace

// Only the bend attributes stay.
int TWSMKeepOnlyBendAttributesOfID(int body, TWSMID id) {
  return DropExtraAttributes(body, id, [](int a, bool *gone) {
    int type = 0;
    if (TWSMFABAttrGetAttribType(&a, &type)) return false;
    *gone = type != TWSMFABBend;
    return true;
  });
}

namespace {

// The attributes carrying the id itself go.
int DeleteExtraAttributesWithID(int body, TWSMID id) {
  // Serves the case where a flat has absorbed a bend strip: a face then carrying both the bend's
  // and the flat's attributes loses the bend's and keeps the flat's.
  return DropExtraAttributes(body, id, [&id](int a, bool *gone) {
    TWSMID own{};
    if (TWSMFABAttrGetId(&a, &own)) return false;
    *gone = TWSMIsSameSMID(&own, &id);
    return true;
  });
}

}  // namespace

int TWSMRelinkBendSide(int attribute, TWSMID from, TWSMID to) {
  TWSMID face1{}, face2{};
  // Both side ids are read before either is changed, and a bend with neither side equal to from is
  // left as it is, with success.
  if (TWSMFABAttrGetFace1Id(&attribute, &face1) || TWSMFABAttrGetFace2Id(&attribute, &face2)) return TW_E_FAIL;
  if (TWSMIsSameSMID(&face1, &from) && TWSMFABAttrSetFace1Id(&attribute, &to, 1)) return TW_E_FAIL;
  if (TWSMIsSameSMID(&face2, &from) && TWSMFABAttrSetFace2Id(&attribute, &to, 1)) return TW_E_FAIL;
  return 0;
}

int TWSMConvertBendAttributesToFaceAttributes(const TAG_LIST &faces) {
  for (int face : faces.to_vector()) {
    std::vector<int> attributes;
    if (!FabAttributes(face, &attributes)) return TW_E_FAIL;
    if (attributes.size() != 1) continue;
    int a = attributes[0], type = 0;
    if (TWSMFABAttrGetAttribType(&a, &type)) return TW_E_FAIL;
    if (type != TWSMFABBend) continue;
    int nInts = 0, nDoubles = 0;
    TWKernelArray<int> ints;
    TWKernelArray<double> doubles;
    // Order matters in this chain: the type changes first, then the int and double fields are read
    // back and rewritten with only as many values as a flat face holds, dropping entries past
    // that. A field shorter than that is a failure, and by then the type has already changed.
    if (TWSMFABAttrSetAttribType(&a, TWSMFABFace, 0) || QZ_ATTRIB_ask_ints(a, 0, &nInts, ints.out()) ||
        QZ_ATTRIB_ask_doubles(a, 1, &nDoubles, doubles.out()) || nInts < kTWSMFaceIntCount ||
        nDoubles < kTWSMFaceDoubleCount || QZ_ATTRIB_set_ints(a, 0, kTWSMFaceIntCount, ints.get()) ||
        QZ_ATTRIB_set_doubles(a, 1, kTWSMFaceDoubleCount, doubles.get()) || TWSMFABAttrSetProps(&a, 0, 1))
      return TW_E_FAIL;
  }
  return 0;
}

// Keeps the candidates that share no edge with the given faces; contact at a vertex alone does not
// count. When faces is empty, a candidate touches if it holds the given edge, and with edge 0 as
// well each candidate is kept. Results are added to out without emptying it.
int TWSMFacesNotTouching(const TAG_LIST &faces, const TAG_LIST &candidates, int edge, TAG_LIST *out) {
  if (candidates.valid_count() == 0) return TW_E_FAIL;
  const std::vector<int> G = faces.to_vector();
  for (int x : candidates.to_vector()) {
    bool touches = false;
    if (G.empty()) {
      TAG_LIST edges;
      if (!query_topology(x, TWEdgeClass, &edges)) return TW_E_FAIL;
      touches = edge && edges.find(edge) >= 0;
    }
    for (int g : G) {
      int n = 0;
      TWKernelArray<QZ_tag_t> common;
      if (QZ_FACE_find_edges_common(x, g, &n, common.out())) return TW_E_FAIL;
      if (n > 0) {
        touches = true;
        break;
      }
    }
    if (!touches) out->add(x);
  }
  return 0;
}

int TWSMSplitOffBendPiecesAsFaces(const TAG_LIST &pieces, int body, const TAG_LIST &otherPieces, int moldEdge,
                                  TAG_LIST *out, TAG_LIST *outOther) {
  // The outputs are emptied before pieces is read, so they must be other lists than the inputs.
  out->purge();
  outOther->purge();
  const std::vector<int> P = pieces.to_vector();
  if (P.empty()) return TW_E_FAIL;
  int attribute = 0;
  TWSMID face1{};
  if (!TWGetSMBendAttributeTag(P[0], &attribute) || TWSMFABAttrGetFace1Id(&attribute, &face1)) return TW_E_FAIL;
  // The bend's first side decides which pieces stay bend: those touching it, on either layer. If
  // that side has no face, G1 and G2 both stay empty and the mold edge, with its counterpart on
  // the other layer, serves instead.
  TAG_LIST G1, G2;
  int otherEdge = 0;
  if (!TWSMIsSMIDNull(face1) && !TWSMConvertIDtoFace(body, face1, &G1)) return TW_E_FAIL;
  int status = 0;
  if (G1.valid_count() > 0) {
    TWSMID other{};
    if ((status = TWSMGetOtherLayerSMID(G1.to_vector()[0], &other)) < 0) return status;
    if (!TWSMConvertIDtoFace(body, other, &G2)) return TW_E_FAIL;
  } else if ((status = TWSMFindCorrespondingEdgeOnOtherLayer(moldEdge, &otherEdge)) < 0) {
    return status;
  }
  // The split-off pieces need ids of their own, paired across the layers, because the reshape
  // afterwards looks up the remaining bend by the old id.
  if ((status = TWSMFacesNotTouching(G1, pieces, moldEdge, out)) < 0 ||
      (status = TWSMFacesNotTouching(G2, otherPieces, otherEdge, outOther)) < 0 ||
      (status = TWSMGiveFacesNewSMIDPair(*out, *outOther)) < 0 ||
      (status = TWSMConvertBendAttributesToFaceAttributes(*out)) < 0 ||
      (status = TWSMConvertBendAttributesToFaceAttributes(*outOther)) < 0)
    return status;
  return 0;
}

int TWSMCollectFarSideOfBend(int reference, int bend, TAG_LIST *faces, TAG_LIST *bends, int *continues) {
  faces->purge();
  bends->purge();
  *continues = 0;
  QZ_tag_t body = 0;
  if (!bend || QZ_FACE_ask_body(bend, &body)) return TW_E_FAIL;
  TWSMID own{}, ref{};
  int status = TWSMGetSMID(bend, &own);
  if (status < 0) return status;
  if (HasSMAttribute(reference) && (status = TWSMGetSMID(reference, &ref)) < 0) return status;
  TAG_LIST group;
  if (!TWSMConvertIDtoFace(body, own, &group)) return TW_E_FAIL;
  for (int face : group.to_vector()) {
    TAG_LIST around;
    if (!query_topology(face, TWFaceClass, &around)) return TW_E_FAIL;
    for (int n : around.to_vector()) {
      if (!HasSMAttribute(n)) continue;
      TWSMID id{};
      if ((status = TWSMGetSMID(n, &id)) < 0) return status;
      if (TWSMIsSameSMID(&id, &ref) || TWSMIsSameSMID(&id, &own)) continue;
      (TWSMHasSMFaceAttribute(n, nullptr) ? faces : bends)->add(n);
    }
  }
  for (int face : faces->to_vector()) {
    TAG_LIST around;
    if (!query_topology(face, TWFaceClass, &around)) return TW_E_FAIL;
    for (int n : around.to_vector()) {
      TWSMID id{};
      // Set when sheet metal goes on past the far faces. A neighbour whose id cannot be read is
      // ignored here, not an error as in the loop above.
      if (HasSMAttribute(n) && TWSMGetSMID(n, &id) >= 0 && !TWSMIsSameSMID(&id, &own)) *continues = 1;
    }
    if (*continues) break;
  }
  return 0;
}

int TWSMImprintBendZoneCutLine(const TAG_LIST &bendFaces, int moldEdge, TAG_LIST *cut, TAG_LIST *cutOther,
                               double width) {
  // Copies are needed because the shrinking case passes the bend's faces as cut too, and cut is
  // emptied below.
  const std::vector<int> D = bendFaces.to_vector(), X = cut->to_vector();
  if (D.empty() || X.empty()) return TW_E_FAIL;
  QZ_tag_t body = 0;
  TWSMID Ix{}, Ixo{};
  if (QZ_FACE_ask_body(D[0], &body)) return TW_E_FAIL;
  // The ids are taken before the imprint splits the faces; at the end both lists are refilled by
  // these ids, so that they hold the pieces from both sides of the cut.
  int status = TWSMGetSMID(X[0], &Ix);
  if (status < 0 || (status = TWSMGetOtherLayerSMID(X[0], &Ixo)) < 0) return status;
  double ends[6], n[3], c[3];
  if (!TWSMGetEdgeEndPoints(moldEdge, ends) || !TWGetFaceNormalAtPoint(D[0], nullptr, n) ||
      !TWSMGetFaceUVBoxCentrePoint(D[0], c))
    return TW_E_FAIL;
  const TWPoint3 Ps = TWPointFrom(ends), Pe = TWPointFrom(ends + 3);
  const TWVector3 e = TWUnitVector(Pe - Ps), N = TWVectorFrom(n);
  const TWPoint3 mid = Ps + 0.5 * TWLength(Pe - Ps) * e;
  TWVector3 w = TWUnitVector(TWCross(N, e));
  if (TWDot(w, TWUnitVector(TWPointFrom(c) - mid)) < 0) w = -w;  // from the mold edge into the zone
  // Example: a mold edge from (0,0,0) to (10,0,0) with normal (0,0,1) gives mid (5,0,0) and w
  // (0,1,0). If the centre of the face lies at y = -3, w turns to (0,-1,0), and a width of 4 puts
  // P0 at (5,-4,0).
  const TWPoint3 P0 = mid + width * w;
  QZ_BOX_t box{};
  if (QZ_TOPOL_find_box(body, &box)) return TW_E_FAIL;
  // The diagonal of the body's box, used as the half side of the cutting square: a box of 30 by 40
  // by 0 gives 50, so the square is 100 across. It stands along the face normal, which lets one
  // sheet cut both layers.
  const double L = std::sqrt(std::pow(box.coord[3] - box.coord[0], 2) + std::pow(box.coord[4] - box.coord[1], 2) +
                             std::pow(box.coord[5] - box.coord[2], 2));
  const TWPoint3 corners[4] = {P0 + L * e + L * N, P0 - L * e + L * N, P0 - L * e - L * N, P0 + L * e - L * N};
  CTWScratchBody sheet;
  QZ_tag_t S = 0;
  if (TWCreatePlanarSheetFromPoints(4, corners, sheet.Out()) != 0 || QZ_BODY_ask_first_face(sheet.Get(), &S) || !S)
    return TW_E_FAIL;
  std::vector<QZ_tag_t> targets;
  for (int x : X) {
    int twin = 0;
    if ((status = TWSMFindCorrespondingFaceOnOtherLayer(x, &twin)) < 0) return status;
    targets.push_back(x);
    if (twin) targets.push_back(twin);
  }
  QZ_BODY_imprint_o_t options{3, QZ_LOGICAL_false, QZ_LOGICAL_false, nullptr, {22780, 22790, 22780, 22790}};
  CTWResultRecord<QZ_imprint_r_t, QZ_imprint_r_f> imprint;
  if (QZ_FACE_imprint_faces(static_cast<int>(targets.size()), targets.data(), 1, &S, &options, imprint.Out()))
    return TW_E_FAIL;
  cut->purge();
  cutOther->purge();
  if (!TWSMConvertIDtoFace(body, Ix, cut) || !TWSMConvertIDtoFace(body, Ixo, cutOther)) return TW_E_FAIL;
  return 0;
}

int TWSMMergeFacesAcrossCommonEdges(TAG_LIST *surviving, TAG_LIST *absorbed) {
  TAG_LIST edges;
  int status = TWSMFindCommonEdgesBetweenTagLists(*surviving, *absorbed, &edges);
  if (status < 0) return status;
  // The edges are listed before any merge, so their faces may have changed since. If faces A and B
  // share two edges, the first merge unites them and the second edge then has one face on both
  // sides; such an edge is only deleted.
  for (int edge : edges.to_vector()) {
    int nFins = 0;
    TWKernelArray<QZ_tag_t> fins;
    if (QZ_EDGE_ask_fins(edge, &nFins, fins.out()) || nFins != 2) return TW_E_FAIL;
    QZ_tag_t f0 = 0, f1 = 0;
    if (QZ_FIN_ask_face(fins[0], &f0) || QZ_FIN_ask_face(fins[1], &f1)) return TW_E_FAIL;
    if (f0 == f1) {
      const QZ_tag_t gone = edge;
      const QZ_EDGE_delete_o_t options{2, 24330};
      CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
      CTWResultRecord<QZ_local_r_t, QZ_local_r_f> result;
      if (QZ_EDGE_delete(1, &gone, &options, tracking.Out(), result.Out()) ||
          result.Get().status != QZ_local_status_ok_c)
        return TW_E_FAIL;
      continue;
    }
    // The face outside surviving goes. Both can be survivors when B touched A1 and A2 and has
    // already merged into A1: then f1 goes and must leave surviving as well, or a dead tag would
    // stay in the list.
    const bool firstAbsorbed = surviving->find(f0) < 0;
    const QZ_tag_t face = firstAbsorbed ? f0 : f1;
    absorbed->remove(face);
    if (!firstAbsorbed) surviving->remove(face);
    // The naming services hear of the face while it still exists.
    if (KrMNoteAbsorbedFace(face) != 0) return TW_E_FAIL;
    QZ_logical_t positive = QZ_LOGICAL_false;
    if (QZ_FIN_is_positive(fins[firstAbsorbed ? 0 : 1], &positive)) return TW_E_FAIL;
    if (QZ_EDGE_euler_delete_with_face(edge, positive)) return TW_E_FAIL;
  }
  return 0;
}

int TWSMReshapeBendZoneForArcLength(const TWSMBendZoneReshapeArgs &a) {
  bool ok = false;
  *a.bendFaces = FacesWithId(a.body, a.bendId, &ok);
  if (!ok) return TW_E_FAIL;
  *a.otherFaces = FacesWithId(a.body, a.otherId, &ok);
  if (!ok) return TW_E_FAIL;
  TAG_LIST nextBends;
  int continues = 0;
  int status = TWSMCollectFarSideOfBend(a.reference, a.bendFaces->to_vector()[0], a.beyond, &nextBends, &continues);
  if (status < 0) return status;
  a.beyondOther->purge();
  for (int b : a.beyond->to_vector()) {
    int twin = 0;
    if ((status = TWSMFindCorrespondingFaceOnOtherLayer(b, &twin)) < 0) return status;
    a.beyondOther->add(twin);
  }
  const bool hasBeyond = a.beyond->valid_count() > 0;
  // With a radius of 2 and a target of 3 the zone grows into the faces beyond; with 3 and 2, or
  // equal radii, the zone itself is cut.
  if (a.radius < a.targetRadius) {
    if (hasBeyond) {
      status = TWSMImprintBendZoneCutLine(*a.bendFaces, a.moldEdge, a.beyond, a.beyondOther, a.width);
      // A failed cut is accepted when nothing follows the far faces: those touching the bend are
      // then absorbed uncut.
      if (status < 0 && continues) return status;
      if ((status = TWSMMergeFacesAcrossCommonEdges(a.bendFaces, a.beyond)) < 0 ||
          (status = TWSMMergeFacesAcrossCommonEdges(a.otherFaces, a.beyondOther)) < 0 ||
          (status = TWSMKeepOnlyBendAttributesOfID(a.body, a.bendId)) < 0 ||
          (status = TWSMKeepOnlyBendAttributesOfID(a.body, a.otherId)) < 0)
        return status;
    } else if (nextBends.valid_count() > 0) {
      return TW_E_FAIL;
    }
  } else {
    if ((status = TWSMImprintBendZoneCutLine(*a.bendFaces, a.moldEdge, a.bendFaces, a.otherFaces, a.width)) < 0)
      return status;
    if (hasBeyond) {
      if ((status = TWSMMergeFacesAcrossCommonEdges(a.beyond, a.bendFaces)) < 0 ||
          (status = TWSMMergeFacesAcrossCommonEdges(a.beyondOther, a.otherFaces)) < 0 ||
          (status = DeleteExtraAttributesWithID(a.body, a.bendId)) < 0 ||
          (status = DeleteExtraAttributesWithID(a.body, a.otherId)) < 0)
        return status;
    } else if ((status = TWSMSplitOffBendPiecesAsFaces(*a.bendFaces, a.body, *a.otherFaces, a.moldEdge, a.beyond,
                                                       a.beyondOther)) < 0) {
      return status;
    }
  }

  *a.bendFaces = FacesWithId(a.body, a.bendId, &ok);
  if (!ok) return TW_E_FAIL;
  *a.otherFaces = FacesWithId(a.body, a.otherId, &ok);
  if (!ok) return TW_E_FAIL;
  int attribute = 0;
  TWSMID face2{};
  if (!TWGetSMBendAttributeTag(a.bendFaces->to_vector()[0], &attribute) || TWSMFABAttrGetFace2Id(&attribute, &face2))
    return TW_E_FAIL;
  if (a.beyond->valid_count() > 0) {
    TWSMID b0{};
    if (TWSMGetSMID(a.beyond->to_vector()[0], &b0) < 0) return TW_E_FAIL;
    if (!TWSMIsSameSMID(&face2, &b0) && TWSMFABAttrSetFace2Id(&attribute, &b0, 1)) return TW_E_FAIL;
    if (nextBends.valid_count() > 0) {
      // If the next bend names this bend as one of its sides, that side is switched to the far
      // face; otherwise the relinking changes nothing.
      int next = 0;
      if (!TWGetSMBendAttributeTag(nextBends.to_vector()[0], &next) || TWSMRelinkBendSide(next, a.bendId, b0) != 0)
        return TW_E_FAIL;
    }
  } else {
    const TWSMID none{};
    if (TWSMFABAttrSetFace2Id(&attribute, &none, 1)) return TW_E_FAIL;
    // The flag is raised here but not cleared on the other path, so a caller that reads it has to
    // clear it first.
    if (a.noFarFace) *a.noFarFace = 1;
  }
  return 0;
}

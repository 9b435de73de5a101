/*
 * Writes and reads what recognition leaves on a body: thickness marks on side faces and bend
 * attributes on sharp edges. Placing bends first reads the convexity of one edge, which settles
 * radius and Props for both layers, and then ties the edges of the two layers together with
 * crossed ids. The neighbour search filters by the thickness marks, so its result depends on the
 * marking done before it.
 */
#include "sheetmetal/recognition_marks.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/fab_id_setters.h"
#include "sheetmetal/layer_edge_geometry.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_faces.h"

namespace {

int IdPairOf(int entity, TWSMID *id, TWSMID *other) {
  return TWSMGetSMID(entity, id) >= 0 && TWSMGetOtherLayerSMID(entity, other) >= 0;
}

}  // namespace

int TWSMIsEdgeConvexOnFirstFace(int edge, int *out) {
  if (!out) return 0;
  bool ok = true;
  const std::vector<int> faces = TWAskKernelList(QZ_EDGE_ask_faces, edge, &ok);
  if (!ok || faces.size() < 2) return 0;
  double n1[3], n2[3], start[3], along[3];
  if (!TWGetFaceNormalAtPoint(faces[0], nullptr, n1) || !TWGetFaceNormalAtPoint(faces[1], nullptr, n2) ||
      !TWSMGetEdgeStartAndDirectionOnFace(edge, faces[0], start, along))
    return 0;
  // Normals (0,0,1) and (1,0,0) give the axis (0,1,0); an edge running along +y on the first face
  // yields 1, one along -y yields 0. The faces must meet at an angle, because parallel normals
  // have a zero cross product and leave no axis to compare with.
  const TWDirection3 axis = TWUnit(TWCross(TWVectorFrom(n1), TWVectorFrom(n2)));
  *out = TWDot(axis, TWUnit(TWVectorFrom(along))) > 0.0 ? 1 : 0;
  return 1;
}

int TWSMPlaceSMBendAttrsWithRadiusOnBothLayers(TAG_LIST *layer1Edges, TAG_LIST *layer2Edges, double nf, double radius,
                                               double thickness) {
  if (!layer1Edges || !layer2Edges) return 0;
  const std::vector<int> first = layer1Edges->to_vector(), second = layer2Edges->to_vector();
  if (first.empty() || first.size() != second.size()) return 0;
  int convex = 0;
  // Convexity is read from the first edge of layer 1 and applied to the whole list, so a list must
  // not mix convex and concave edges. With radius 1 and thickness 2, a convex first edge gives
  // layer 1 the radius 3 and layer 2 the radius 1.
  if (!TWSMIsEdgeConvexOnFirstFace(first[0], &convex)) return 0;
  const double radiusA = convex ? radius + thickness : radius, radiusB = convex ? radius : radius + thickness;
  const int propsA = convex ? TWSMFABPropOuter : TWSMFABPropInner;
  const int propsB = convex ? TWSMFABPropInner : TWSMFABPropOuter;
  // Declared outside the loop on purpose: the ids of the first pair carry over to later new edges,
  // so that all of them share one id pair.
  TWSMID id1{}, id2{};
  for (std::size_t i = 0; i < first.size(); ++i) {
    const int a = first[i], b = second[i];
    int attributeA = 0, attributeB = 0;
    if (TWSMHasSMBendAttribute(a, &attributeA)) {
      if (!IdPairOf(a, &id1, &id2)) return 0;
    } else if (!TWSMPlaceSMBendAttribute(a, &attributeA).Success()) {
      return 0;
    }
    bool idsTaken = false;
    // Ids already on b override those read from a, and are read crosswise: b's own id is id2 and
    // its other id is id1.
    if (TWSMHasSMBendAttribute(b, &attributeB)) {
      if (!IdPairOf(b, &id2, &id1)) return 0;
    } else {
      if (!TWSMPlaceSMBendAttribute(b, &attributeB).Success()) return 0;
      if (i == 0) {
        if (TWSMGetSMID(a, &id1) < 0 || TWSMGetSMID(b, &id2) < 0) return 0;
        // In a first pair with a new b both edges already own the ids just read, so writing them
        // back is skipped.
        idsTaken = true;
      }
    }
    if (!idsTaken && (TWSMSetFABIdOnEntity(a, id1) != TW_OK || TWSMSetFABIdOnEntity(b, id2) != TW_OK)) return 0;
    if (TWSMSetFABOtherIdOnEntity(a, id2) != TW_OK || TWSMSetFABOtherIdOnEntity(b, id1) != TW_OK ||
        TWSMSetSMLayer(a, 1, 1) < 0 || TWSMSetSMLayer(b, 2, 1) < 0)
      return 0;
    // These setters return 0 on success, the reverse of the placing calls above.
    if (TWSMFABAttrSetRadius(&attributeA, radiusA, 1) || TWSMFABAttrSetProps(&attributeA, propsA, 1) ||
        TWSMFABAttrSetRadius(&attributeB, radiusB, 1) || TWSMFABAttrSetProps(&attributeB, propsB, 1) ||
        TWSMFABAttrSetNF(&attributeA, nf, 1) || TWSMFABAttrSetNF(&attributeB, nf, 1))
      return 0;
  }
  return 1;
}

int TWSMIsThicknessFaceMarked(int face) { return KrMSMHasAttributeValue(face, kTWSMThicknessFaceMarker) ? 1 : 0; }

int TWSMMarkThicknessFace(int face) {
  if (TWSMIsThicknessFaceMarked(face)) return 1;
  return KrMSMPutAttribute(face, kTWSMThicknessFaceMarker) == TW_OK ? 1 : 0;
}

int TWSMMarkThicknessFacesBetweenLayers(int layerFace, int oppositeFace) {
  TAG_LIST nearSide, farSide;
  if (!TWSMGetAdjacentFaces(layerFace, &nearSide) || !TWSMGetAdjacentFaces(oppositeFace, &farSide)) return 0;
  for (int face : nearSide.to_vector()) {
    // A side face touches both layers, so the common neighbours are the candidates.
    if (farSide.find(face) < 0 || TWSMIsThicknessFaceMarked(face)) continue;
    // Another marker in front of it would hide the thickness mark from the first-marker reading.
    if (KrMSMGetAttribute(face, nullptr) && KrMSMRemoveAttribute(face) != TW_OK) return 0;
    if (KrMSMPutAttribute(face, kTWSMThicknessFaceMarker) != TW_OK) return 0;
  }
  return 1;
}

// Adds to out without clearing it. Faces are gathered first and filtered by mark at the end, so
// both searches obey the same rule. An outer edge with no face on its other side makes the call
// fail.
int TWSMGetUnmarkedNeighbourFaces(int face, TAG_LIST *out) {
  if (!out) return 0;
  TAG_LIST edges, collected, across;
  if (!TWSMGetOuterLinearEdgesOfFace(face, &edges)) return 0;
  for (int edge : edges.to_vector()) {
    const int other = TWSMGetOtherFaceOfEdge(edge, face);
    if (!other) return 0;
    collected.add(other);
  }
  if (TWSMGetAdjacentFacesAcrossLinearEdges(face, &across) != TW_OK) return 0;
  for (int other : across.to_vector())
    if (other != face && !TWVYIsPlanar(other)) collected.add(other);
  for (int other : collected.to_vector())
    if (!TWSMIsThicknessFaceMarked(other)) out->add(other);
  return 1;
}

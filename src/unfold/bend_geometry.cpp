/*
 * Measures the angle of a bend on the model, builds the transform that folds it up again, and ties
 * faces of the two sheet layers together by sheet-metal ids. The angle code chooses by surface
 * class, then gathers all faces of the body that share an id, so a bend split into several faces
 * is measured as one. Pairing walks two lists in step and either passes on ids already present or
 * places new attributes. In a new pair the attributes come first, because the ids that are crossed
 * afterwards are read from them.
 */
#include "unfold/bend_geometry.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "kernelaccess/face_normals.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "base/tw_vectors.h"
#include "sheetmetal/fab_id_setters.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/sm_face_bend.h"
#include "unfold/bend_angle_transforms.h"
#include "unfold/fin_direction.h"
#include "unfold/twin_distance.h"

namespace {

using tw::kPi;

TWVector3 Unit(const TWVector3 &v) { return TWMathDirectionComponents(TWMathMakeDirection(v.x, v.y, v.z)); }

// The faces of the body that carry the id; empty when none or the query fails.
std::vector<int> FacesWithId(int body, const TWSMID &id) {
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces)) return {};
  return faces.to_vector();
}


// The unit direction from the point's foot on the axis to the point.
TWVector3 RadialDirection(const QZ_CYL_sf_t &cyl, const TWVector3 &point) {
  // The point must lie off the axis: on it the difference from its foot is zero and gives no
  // direction.
  double foot[3];
  TWProjectPointOntoLine({point.x, point.y, point.z}, TWPoint3{cyl.basis_set.location.coord[0],
                                                                 cyl.basis_set.location.coord[1],
                                                                 cyl.basis_set.location.coord[2]},
                         Unit(TWVectorFrom(cyl.basis_set.axis)), foot);
  return Unit({point.x - foot[0], point.y - foot[1], point.z - foot[2]});
}

// The pairing shared by bends and faces; place() makes a new attribute pair.
template <class Place>
int PlacePairs(TAG_LIST *layer1Faces, TAG_LIST *layer2Faces, bool bends, Place place) {
  const std::vector<int> as = layer1Faces->to_vector(), bs = layer2Faces->to_vector();
  if (as.size() != bs.size()) return 0;
  // When faces are paired, a bend attribute alone does not count as a mark, so such a face still
  // goes to place().
  const auto hasAttribute = [bends](int face) {
    return TWSMHasSMFaceAttribute(face, nullptr) || (bends && TWSMHasSMBendAttribute(face, nullptr));
  };
  // Both ids outlive each pass of the loop: a pair without attributes takes over those of the
  // pairs before it.
  TWSMID idA{}, idB{};
  bool first = true;
  for (std::size_t i = 0; i < as.size(); ++i) {
    const int a = as[i], b = bs[i];
    bool crossLink = true;
    if (hasAttribute(a)) {
      // A marked face replaces the carried ids. Its own id belongs to layer 1 and its other id to
      // layer 2; when only b is marked, the two are read the other way round.
      if (TWSMGetSMID(a, &idA) != 0 || TWSMGetOtherLayerSMID(a, &idB) != 0) return 0;
    } else if (hasAttribute(b)) {
      if (TWSMGetSMID(b, &idB) != 0 || TWSMGetOtherLayerSMID(b, &idA) != 0) return 0;
    } else {
      if (!place(a, b)) return 0;
      // Only a new pair at the very start keeps the ids that place() gave it. With three unmarked
      // pairs, the first supplies idA and idB, and the second and third get ids of their own from
      // place() that are then overwritten with those two. If an earlier pair was already marked,
      // its ids are used instead.
      if (first) {
        if (TWSMGetSMID(a, &idA) != 0 || TWSMGetSMID(b, &idB) != 0) return 0;
        crossLink = false;
      }
    }
    if (crossLink && (TWSMSetFABIdOnEntity(a, idA) < 0 || TWSMSetFABIdOnEntity(b, idB) < 0 ||
                      TWSMSetFABOtherIdOnEntity(a, idB) < 0 || TWSMSetFABOtherIdOnEntity(b, idA) < 0))
      return 0;
    // Layers are set for every pair, including those that were marked before and may have had
    // none.
    if (TWSMSetSMLayer(a, 1, 1) < 0 || TWSMSetSMLayer(b, 2, 1) < 0) return 0;
    first = false;
  }
  return 1;
}

// Ids crossed, layers set: what both kinds of new pair end with.
int CrossLinkNewPair(int faceA, int faceB) {
  // Both faces must already carry their attributes, since each id is read from its own face before
  // it is written to the other.
  TWSMID idA{}, idB{};
  if (TWSMGetSMID(faceA, &idA) != 0 || TWSMGetSMID(faceB, &idB) != 0) return 0;
  if (TWSMSetFABOtherIdOnEntity(faceA, idB) != 0 || TWSMSetFABOtherIdOnEntity(faceB, idA) != 0) return 0;
  return TWSMSetSMLayer(faceA, 1, 1) == 0 && TWSMSetSMLayer(faceB, 2, 1) == 0 ? 1 : 0;
}

}  // namespace

int TWSMFindFace1EdgeOfBendGroup(int *bendFace, int *edge) {
  *edge = 0;
  TWSMID id{};
  QZ_tag_t body = 0;
  if (TWSMGetSMID(*bendFace, &id) != 0 || QZ_FACE_ask_body(*bendFace, &body)) return 0;
  for (int face : FacesWithId(body, id)) {
    TAG_LIST face1Side, face2Side;
    // A face whose sides cannot be listed is passed over, but the first one that can be listed
    // decides the result: if it yields no edge, later faces are not tried. By then *bendFace
    // already names it, even when 0 is returned.
    if (!TWSMGetBendAdjacentFaceLists(face, &face1Side, &face2Side).Success()) continue;
    *bendFace = face;
    const std::vector<int> side = face1Side.to_vector();
    if (side.empty() || TWSMFindCommonEdgeOfFaces(face, side[0], edge) < 0) return 0;
    return *edge != 0 ? 1 : 0;
  }
  return 0;
}

int TWSMComputeRefoldMatrixOfBend(int bend, double thickness, TWTmat *out) {
  int edge = 0;
  if (!TWSMFindFace1EdgeOfBend(bend, &edge)) return 0;
  // The first search can succeed and still leave the edge at 0. The group search then moves bend
  // to another face, but only in this function's own copy, so the transform is built from a face
  // and an edge that belong together.
  if (!edge && !TWSMFindFace1EdgeOfBendGroup(&bend, &edge)) return 0;
  return TWSMRefoldTransformAtEdge(bend, edge, thickness, out);
}

int TWSMComputeAngleFromBend(int bendFace, double *angle) {
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  if (QZ_FACE_ask_surf(bendFace, &surf) || !surf || QZ_ENTITY_ask_class(surf, &klass)) return TW_E_FAIL;
  if (klass == QZ_CLASS_cyl) return TWSMComputeAngleOfCylindricalBend(bendFace, angle);
  // A plane is taken as a developed strip; surfaces other than cylinders and planes, such as
  // cones, have no measurement here and fail.
  if (klass == QZ_CLASS_plane) return TWSMComputeAngleOfFlatBend(bendFace, angle);
  return TW_E_FAIL;
}

int TWSMComputeAngleOfCylindricalBend(int bendFace, double *angle) {
  int attribute = 0, props = 0;
  QZ_tag_t body = 0;
  if (!bendFace || QZ_FACE_ask_body(bendFace, &body) || !TWGetSMBendAttributeTag(bendFace, &attribute) ||
      TWSMFABAttrGetProps(&attribute, &props) != 0)
    return TW_E_FAIL;
  TWSMID id{};
  // An inner face measures the outer faces of its bend.
  int status = (props & TWSMFABPropInner) ? TWSMGetOtherLayerSMID(bendFace, &id) : TWSMGetSMID(bendFace, &id);
  if (status < 0) return status;
  // Inner and outer faces of a bend thus both measure the same set, all faces of the body with the
  // chosen id.
  const std::vector<int> faces = FacesWithId(body, id);
  if (faces.empty()) return TW_E_FAIL;
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  QZ_CYL_sf_t cyl;
  if (QZ_FACE_ask_surf(faces[0], &surf) || !surf || QZ_ENTITY_ask_class(surf, &klass) || klass != QZ_CLASS_cyl ||
      QZ_CYL_ask(surf, &cyl))
    return TW_E_FAIL;
  const TWVector3 a = Unit(TWVectorFrom(cyl.basis_set.axis));
  double centre[3];
  if (!TWSMGetFaceUVBoxCentrePoint(bendFace, centre)) return TW_E_FAIL;
  // Angles are counted from the middle of the given face, which keeps the jump of atan2 at pi on
  // the far side of the axis, away from a bend that reaches less than half a turn either way.
  const TWVector3 r0 = RadialDirection(cyl, TWVectorFrom(centre));

  bool any = false;
  double smallest = 0.0, largest = 0.0;
  for (int face : faces) {
    QZ_UVBOX_t box{};
    QZ_tag_t faceSurf = 0;
    if (QZ_FACE_find_uvbox(face, &box) || QZ_FACE_ask_surf(face, &faceSurf)) return TW_E_FAIL;
    // The box holds low u, low v, high u, high v, in that order.
    const double us[2] = {box.param[0], box.param[2]}, vs[2] = {box.param[1], box.param[3]};
    for (double v : vs) {
      for (double u : us) {
        QZ_VECTOR_t p;
        if (QZ_SURF_eval(faceSurf, QZ_UV_t{{u, v}}, 0, 0, QZ_LOGICAL_false, &p)) return TW_E_FAIL;
        const TWVector3 ri = RadialDirection(cyl, TWVectorFrom(p));
        // Both directions are unit length and square to the axis, so the cross product along the
        // axis is the sine and the dot product the cosine. With the axis along z, r0 along x and
        // ri along y, this is atan2(1, 0), or pi/2.
        double theta = std::atan2(TWDot(a, TWCross(r0, ri)), TWDot(r0, ri));
        if (theta > kPi) theta -= 2 * kPi;
        if (theta < -kPi) theta += 2 * kPi;
        // The first sample sets both limits. Limits of -pi/4 and pi/4 span pi/2 and give an angle
        // of pi - pi/2 = pi/2; a span near zero gives nearly pi, a flat sheet.
        if (!any || theta < smallest) smallest = theta;
        if (!any || theta > largest) largest = theta;
        any = true;
      }
    }
  }
  *angle = kPi - (largest - smallest);
  return TW_OK;
}

int TWSMComputeAngleOfFlatBend(int bendFace, double *angle) {
  double radius = 0, nf = 0, bendAngle = 0;
  int props = 0, kind = 0;
  if (!TWSMGetBendParams(bendFace, &radius, &nf, &bendAngle, &props, &kind)) return TW_E_FAIL;
  // The width formula holds only for a bend that is marked unfolded and is neither conical nor
  // general.
  if ((props & (TWSMFABPropConical | TWSMFABPropGeneral)) || !(props & TWSMFABPropUnfolded)) return TW_E_FAIL;
  double thickness = 0;
  if (!TWSMGetDistanceToOtherLayerFace(bendFace, &thickness)) return TW_E_FAIL;
  // The formula counts from the inner radius, so an outer face's radius is reduced by the
  // thickness.
  if (props & TWSMFABPropOuter) radius -= thickness;

  TWSMID id{};
  QZ_tag_t body = 0;
  const int idStatus = TWSMGetSMID(bendFace, &id);
  if (idStatus < 0) return idStatus;
  if (QZ_FACE_ask_body(bendFace, &body)) return TW_E_FAIL;
  const std::vector<int> faces = FacesWithId(body, id);
  if (faces.empty()) return TW_E_FAIL;
  TAG_LIST neighbourEdges;
  const int edgeStatus = TWSMGetSMNeighbourEdgesOfFace(bendFace, &neighbourEdges);
  if (edgeStatus < 0) return edgeStatus;
  // A strip that meets no sheet face has no bend line to measure across.
  if (neighbourEdges.valid_count() == 0) return TW_E_FAIL;

  double s[3], e[3], n[3], c[3];
  if (!TW_EDGE_ask_end_points(neighbourEdges.to_vector()[0], s, e) || !TWGetFaceNormalAtPoint(bendFace, nullptr, n) ||
      !TWSMGetFaceUVBoxCentrePoint(bendFace, c))
    return TW_E_FAIL;
  const TWVector3 D = Unit({e[0] - s[0], e[1] - s[1], e[2] - s[2]});
  const TWVector3 N = TWVectorFrom(n);
  // X lies in the strip, square to the bend line, so extremes along X and -X give the developed
  // width.
  const TWVector3 X = Unit(TWCross(N, D));
  const TWVector3 C = TWVectorFrom(c);
  const QZ_VECTOR_t x = TWToKernel(X), minusX = TWToKernel(-X), d = TWToKernel(D), nk = TWToKernel(N);
  bool first = true;
  double ahead = 0, behind = 0;
  for (int face : faces) {
    QZ_VECTOR_t p, q;
    QZ_tag_t topol = 0;
    if (QZ_FACE_find_extreme(face, &x, &d, &nk, &p, &topol) || QZ_FACE_find_extreme(face, &minusX, &d, &nk, &q, &topol))
      return TW_E_FAIL;
    const TWVector3 toP{p.coord[0] - C.x, p.coord[1] - C.y, p.coord[2] - C.z};
    const TWVector3 toQ{q.coord[0] - C.x, q.coord[1] - C.y, q.coord[2] - C.z};
    // Every face is measured from the same centre C, so the largest reach on each side adds up to
    // the width of the whole group, even when C is not in its middle.
    const double a = TWDot(toP, X), b = TWDot(toQ, -X);
    if (first || a > ahead) ahead = a;
    if (first || b > behind) behind = b;
    first = false;
  }
  // This must follow the thickness correction, which would otherwise shift the zero radius. The
  // width divided by the neutral radius is the turn: radius 2, factor 0.5 and thickness 2 give a
  // neutral radius of 3, so a width of 4.71 turns by about pi/2 and leaves an angle of pi/2.
  if (props & TWSMFABPropInnerIsEdge) radius = 0;
  *angle = kPi - (ahead + behind) / (radius + nf * thickness);
  return TW_OK;
}

int TWSMPlaceBendAttributePair(int faceA, int faceB, double neutralFactor, const TWTmat *transform) {
  int attribute = 0;
  // Attributes go on both faces before anything else, as the factor, ids, layers and transform set
  // below belong to them.
  if (!TWSMPlaceSMBendAttribute(faceA, &attribute).Success() || !TWSMPlaceSMBendAttribute(faceB, &attribute).Success())
    return 0;
  if (TWSMSetSMNeutralFactor(faceB, neutralFactor) != 0 || TWSMSetSMNeutralFactor(faceA, neutralFactor) != 0) return 0;
  if (!CrossLinkNewPair(faceA, faceB)) return 0;
  return TWSMSetSMTmat(faceA, *transform) == 0 && TWSMSetSMTmat(faceB, *transform) == 0 ? 1 : 0;
}

int TWSMPlaceFaceAttributePair(int faceA, int faceB) {
  int attribute = 0;
  if (!TWSMPlaceSMFaceAttribute(faceA, &attribute).Success() || !TWSMPlaceSMFaceAttribute(faceB, &attribute).Success())
    return 0;
  return CrossLinkNewPair(faceA, faceB);
}

int TWSMPlaceBendAttrsOnFacePairs(TAG_LIST *layer1Faces, TAG_LIST *layer2Faces, double, double neutralFactor) {
  // New bend pairs start with the identity as their transform; pairs already marked keep the one
  // they have, as PlacePairs does not call back for them.
  TWTmat identity;
  TWInitIdentityTmat(&identity);
  return PlacePairs(layer1Faces, layer2Faces, true, [&](int a, int b) {
    return TWSMPlaceBendAttributePair(a, b, neutralFactor, &identity);
  });
}

int TWSMPlaceFaceAttrsOnFacePairs(TAG_LIST *layer1Faces, TAG_LIST *layer2Faces) {
  return PlacePairs(layer1Faces, layer2Faces, false, TWSMPlaceFaceAttributePair);
}

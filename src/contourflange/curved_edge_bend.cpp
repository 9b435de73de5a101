/*
 * Makes a flange's bend out of the base sheet itself: a strip beside the connect edge is split off
 * on each layer, both strips become deformed bends that point at each other, and the deformed-bend
 * update then rebuilds the part from them. The public entry points only fill the request and put a
 * partition mark round the work; the steps run in the internal function of the same purpose. Their
 * order matters: the strips need their new ids before they can be linked, their groups before the
 * rebuild, and the final neutral factor and names go on after it.
 */
#include "contourflange/curved_edge_bend.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "unfold/deformed_bends.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/curve_ranges.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/planar_curve_offset.h"
#include "sheetmetal/plane_face_queries.h"
#include "sheetmetal/sm_face_bend.h"

namespace {

// The solid pieces of the body (0 when the regions cannot be read).
int SolidPieces(int body) {
  // The caller demands exactly 1, so a query that fails and reports 0 is refused the same way as a
  // part in pieces.
  int n = 0, solid = 0;
  TWKernelArray<QZ_tag_t> regions;
  if (QZ_BODY_ask_regions(body, &n, regions.out()) != QZ_ERROR_no_errors) return 0;
  for (int i = 0; i < n; ++i) {
    QZ_logical_t is = QZ_LOGICAL_false;
    if (QZ_REGION_is_solid(regions[i], &is) != QZ_ERROR_no_errors) return 0;
    if (is) ++solid;
  }
  return solid;
}

constexpr int kOuterStripProps = 0x84;
constexpr int kInnerStripProps = 0x82;

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

// The point of the curve nearest the point, and its parameter.
bool OnCurve(int curve, const TWPoint3 &p, TWPoint3 *out, double *t = nullptr) {
  // The search runs on the whole curve and not on the trimmed edge, so the answer may lie beyond
  // the edge's ends. The outputs are written only when a point is found.
  const QZ_VECTOR_t at = TWToKernel(p);
  QZ_range_r_t range{};
  if (QZ_GEOM_range_vector(curve, &at, nullptr, &range) != QZ_ERROR_no_errors ||
      range.result != QZ_range_result_found_c)
    return false;
  *out = TWPointFrom(range.end[0].vector);
  if (t) *t = range.end[0].parameters[0];
  return true;
}

bool Nearest(int entity, const TWPoint3 &p, TWPoint3 *out) {
  double q[3];
  if (TWGetClosestPointOnTopol(entity, p.x, p.y, p.z, q) != 0) return false;
  *out = TWPointFrom(q);
  return true;
}

// Counts the faces across the face's edges that carry a face or bend attribute; the deformed
// bends among them give their group (the last one wins).
int Neighbours(int face, int *sheetFaces, int *deformed, TWSMID *group) {
  *sheetFaces = 0;
  *deformed = 0;
  // The count goes by edges: a face that shares two edges with this one counts twice. Without a
  // deformed neighbour the group stays as the caller set it, which is why the strips' groups are
  // preset to their own ids.
  TAG_LIST edges;
  if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
  for (int e : edges.to_vector()) {
    const int across = e ? TWSMGetOtherFaceOfEdge(e, face) : 0;
    if (!across) continue;
    if (TWSMHasSMBendAttribute(across, nullptr) || TWSMHasSMFaceAttribute(across, nullptr)) ++*sheetFaces;
    TWSMFABAttribute attribute = 0;
    if (TWSMHasSMDeformBendAttribute(across, &attribute)) {
      if (TWSMFABAttrGetGroupId(&attribute, group) != 0) return TW_E_FAIL;
      ++*deformed;
    }
  }
  return TW_OK;
}

// One split-off piece with what is needed to link it: source is the id read from the face before
// its attribute was replaced, id that of the new deformed-bend attribute, and group the bend group
// it joins.
struct Strip {
  int face = 0;
  TWSMFABAttribute attribute = 0;
  TWSMID id{}, source{}, group{};
  int layer = 0;
};

// The strip's deformed-bend attribute in place of the face attribute it kept from its face.
int MakeDeformed(Strip *s) {
  // The source id and the layer are read first, because the delete that follows takes away the
  // attribute they come from. Both are written into the new attribute later, once the groups are
  // known.
  if (TWSMGetSMID(s->face, &s->source) < 0 || TWSMGetSMLayer(s->face, &s->layer) < 0 ||
      !TWSMDeleteSMFABAttribute(s->face) || !TWSMPlaceSMDeformBendAttribute(s->face, &s->attribute).Success() ||
      TWSMFABAttrGetId(&s->attribute, &s->id) != 0)
    return TW_E_FAIL;
  return TW_OK;
}

// No edge, or an edge that carries a bend attribute already, counts as done.
int BendAttributeOnEdge(int edge) {
  if (!edge || TWSMHasSMBendAttribute(edge, nullptr)) return TW_OK;
  TWSMFABAttribute attribute = 0;
  return TWSMPlaceSMBendAttribute(edge, &attribute).Success() ? TW_OK : TW_E_FAIL;
}

// A circle in the face's plane offset in that plane is the concentric circle (the general planar
// offset gives a spline, and the bend folded about it would be no exact torus). 0 for another
// curve, or when the offset would pass through the centre.
QZ_tag_t ConcentricCircle(QZ_tag_t curve, const TWVector3 &normal, const TWPoint3 &at, const TWVector3 &towards,
                          double distance) {
  QZ_class_t klass = 0;
  QZ_CIRCLE_sf_t c{};
  if (QZ_ENTITY_ask_class(curve, &klass) != QZ_ERROR_no_errors || klass != QZ_CLASS_circle ||
      QZ_CIRCLE_ask(curve, &c) != QZ_ERROR_no_errors)
    return 0;
  const TWVector3 axis = TWUnitVector(TWVectorFrom(c.basis_set.axis.coord));
  // Only a circle whose axis runs along the face's normal, in either sense, lies in the face's
  // plane. Another one is left to the general offset.
  if (1 - std::fabs(TWDot(axis, TWUnitVector(normal))) > tw::kLinearTolerance) return 0;
  const TWPoint3 centre = TWPointFrom(c.basis_set.location.coord);
  // Moving away from the centre enlarges the circle and moving towards it shrinks it. A radius of
  // 10 and a distance of 3 give 13 or 7; an inward distance of 10 or more leaves no circle, and 0
  // is returned.
  const double radius = c.radius + (TWDot(towards, at - centre) < 0 ? -distance : distance);
  if (radius <= tw::kLinearTolerance) return 0;
  c.radius = radius;
  QZ_tag_t made = 0;
  return QZ_CIRCLE_create(&c, &made) == QZ_ERROR_no_errors ? made : 0;
}

}  // namespace

int TWSMImprintOffsetEdgeCurveOnFace(int face, int edge, const double direction[3], double distance,
                                     const double a[3], const double b[3], int *strip) {
  if (!strip || !direction || !a || !b) return TW_E_INVALIDARG;
  *strip = 0;
  QZ_tag_t curve = 0;
  if (QZ_EDGE_ask_curve(edge, &curve) != QZ_ERROR_no_errors || !curve) return TW_E_FAIL;
  const TWPoint3 A = TWPointFrom(a), B = TWPointFrom(b);
  const TWVector3 D = TWVectorFrom(direction);
  TWPoint3 onEdge{};
  double t0 = 0;
  if (!OnCurve(curve, A, &onEdge, &t0)) return TW_E_FAIL;
  CTWScratchEntity offset;
  if (TWVYIsPlanar(face)) {
    double n[3];
    QZ_VECTOR_t p{}, tangent{};
    if (!TWGetFaceNormalAtPoint(face, nullptr, n) ||
        QZ_CURVE_eval_with_tangent(curve, t0, 0, &p, &tangent) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    // The planar offset takes a side flag instead of a vector. The sign of D x tangent against the
    // face's normal tells on which side of the curve D points, so the flag follows the curve's own
    // direction.
    const int sense = TWDot(TWCross(D, TWVectorFrom(tangent)), TWVectorFrom(n)) >= 0 ? 1 : 0;
    if (const QZ_tag_t ring = ConcentricCircle(curve, TWVectorFrom(n), TWPointFrom(p.coord), D, distance)) {
      *offset.Out() = ring;
    } else {
      int made = 0;
      if (TWSMOffsetPlanarCurve(curve, n, sense, distance, &made) != 0 || !made) return TW_E_FAIL;
      *offset.Out() = made;
    }
  } else {
    // On a face that is not planar there is no plane to offset in, so the curve is shifted as a
    // whole by the distance along D.
    QZ_tag_t move = 0;
    const QZ_VECTOR_t by = TWToKernel(TWPoint3{} + distance * D);
    if (QZ_TRANSF_create_translation(&by, &move) != QZ_ERROR_no_errors) return TW_E_FAIL;
    const CTWScratchEntity ownedMove(move);
    if (QZ_GEOM_transform(curve, move, tw::kLinearTolerance, offset.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  }
  double m[3];
  // The middle of the edge between A and B decides which part of the curve is meant: on a closed
  // curve two end points bound two arcs, and only a third point tells them apart.
  if (TWSMGetEdgeMidPointBetweenPoints(edge, A.x, A.y, A.z, B.x, B.y, B.z, m) != 0) return TW_E_FAIL;
  TWPoint3 pa{}, pb{}, pm{};
  if (!OnCurve(offset.Get(), A, &pa) || !OnCurve(offset.Get(), B, &pb) || !OnCurve(offset.Get(), TWPointFrom(m), &pm))
    return TW_E_FAIL;
  double range[2];
  char sense = 1;
  if (TWMathPointsEqual(pa, pb)) {
    // A flange round the whole of a closed edge: the whole offset curve.
    QZ_INTERVAL_t whole{};
    if (QZ_CURVE_ask_interval(offset.Get(), &whole) != QZ_ERROR_no_errors) return TW_E_FAIL;
    range[0] = whole.value[0], range[1] = whole.value[1];
  } else if (!TWSMGetCurveParamRangeBetweenPoints(offset.Get(), pa, pb, pm, range, &sense)) {
    return TW_E_FAIL;
  }
  TWKernelArray<QZ_tag_t> edges, faces;
  if (QZ_FACE_imprint_curve(face, offset.Get(), range[0], range[1], edges.count_out(), edges.out(), faces.count_out(),
                            faces.out()) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  // The strip is the piece between the edge and the new curve, midway between A and B (lines
  // imprinted before may have split the face along the edge too).
  TWPoint3 onEdgeMid{};
  if (!OnCurve(curve, TWPointFrom(m), &onEdgeMid)) return TW_E_FAIL;
  const TWPoint3 inside = TWMidpoint(onEdgeMid, pm);
  // After the split the given face is still one of the pieces, so it is tested along with the new
  // ones.
  std::vector<int> pieces = {face};
  for (int i = 0; i < faces.count(); ++i) pieces.push_back(faces[i]);
  for (int f : pieces)
    if (f && TWSMFaceContainsPoint(inside.x, inside.y, inside.z, f)) *strip = f;
  return *strip ? TW_OK : TW_E_FAIL;
}

// Handles each of the two faces in turn: the first neighbour found with a different group gives up
// that group, and its members take over the group of the face at hand.
int TWSMMergeAdjacentDeformBendGroups(int faceA, int faceB, int *merged) {
  if (merged) *merged = 1;
  TWSMFABAttribute attributes[2] = {0, 0};
  if (!TWSMHasSMDeformBendAttribute(faceA, &attributes[0]) || !TWSMHasSMDeformBendAttribute(faceB, &attributes[1]))
    return 1;
  const int faces[2] = {faceA, faceB};
  for (int k = 0; k < 2; ++k) {
    TWSMID own{};
    QZ_tag_t body = 0;
    if (TWSMFABAttrGetGroupId(&attributes[k], &own) != 0 || QZ_FACE_ask_body(faces[k], &body) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    TAG_LIST edges;
    if (!query_topology(faces[k], TWEdgeClass, &edges)) return TW_E_FAIL;
    for (int e : edges.to_vector()) {
      const int across = e ? TWSMGetOtherFaceOfEdge(e, faces[k]) : 0;
      TWSMFABAttribute other = 0;
      TWSMID group{};
      if (!across || !TWSMHasSMDeformBendAttribute(across, &other)) continue;
      if (TWSMFABAttrGetGroupId(&other, &group) != 0) return TW_E_FAIL;
      if (SameId(group, own)) continue;
      TAG_LIST members;
      // The members are looked up over the whole body, so faces of the other group that do not
      // touch this bend change with it and that group is not torn apart.
      if (!TWSMConvertGroupIDToFace(body, group, &members)) return TW_E_FAIL;
      for (int f : members.to_vector()) {
        TWSMFABAttribute attribute = 0;
        if (f && TWSMHasSMDeformBendAttribute(f, &attribute) && TWSMFABAttrSetGroupId(&attribute, &own, 1) != 0)
          return TW_E_FAIL;
      }
      // Each of the two faces takes over at most one foreign group.
      break;
    }
  }
  return TW_OK;
}

namespace {

// Does the work without any clean-up of its own: a negative status leaves the part half changed,
// and the caller's partition mark has to take it back.
int CreateDeformedFlangeBend(const TWSMDeformedFlangeBendRequest &r) {
  int other = r.layerFace;
  if (const int st = TWSMFindCorrespondingFaceOnOtherLayer(r.layerFace, &other); st < 0) return st;
  int edge = r.connectEdge, otherEdge = 0;
  if (const int st = TWSMGetOtherLayerEdge(&edge, &otherEdge); st < 0) return st;
  TWPoint3 A = TWPointFrom(r.a), B = TWPointFrom(r.b), A2{}, B2{};
  double workingRadius = r.radius + r.thickness;
  // The connect edge may lie on the other layer. Then the two edges change roles, the given points
  // serve the other layer, and their nearest points on the layer face become A and B. These are
  // written back through the request, so the caller sees the moved ends. The working radius drops
  // from radius + thickness to radius.
  if (!TWSMIsEdgeOfEntity(r.layerFace, edge)) {
    std::swap(edge, otherEdge);
    A2 = A, B2 = B;
    if (!Nearest(r.layerFace, A2, &A) || !Nearest(r.layerFace, B2, &B)) return TW_E_FAIL;
    TWWrite(A, r.a);
    TWWrite(B, r.b);
    workingRadius = r.radius;
  } else if (!Nearest(other, A, &A2) || !Nearest(other, B, &B2)) {
    return TW_E_FAIL;
  }
  const double theta = r.includedAngle;
  // The strip is as wide as the bend's setback. With an included angle of 90 degrees tan(theta /
  // 2) is 1, and the width equals the working radius. Near 0 the quotient would run away, so the
  // working radius itself is taken.
  const double width = std::fabs(theta) >= tw::kLinearTolerance ? workingRadius / std::tan(theta / 2) : workingRadius;
  const double phi = tw::kPi - theta;
  // A bend angle of zero bends nothing, and the next line divides by it.
  if (std::fabs(phi) < tw::kLinearTolerance) return TW_E_FAIL;
  // Solved from phi * (radius + factor * thickness) = width, so that the strip unrolls to exactly
  // its own width. Radius 2, thickness 1 and width 3 at 90 degrees give 3 / 1.5708 - 2 = -0.09, so
  // the factor may well be negative. It serves the rebuild only.
  const double rebuildFactor = (width / phi - r.radius) / r.thickness;
  TWPoint3 Q{};
  if (!Nearest(edge, A, &Q)) return TW_E_FAIL;
  // From the edge towards the flange's end A: this is the side on which both strips are cut, so A
  // must lie off the edge.
  const TWVector3 D = TWUnitVector(A - Q);
  double d[3], a1[3], b1[3], a2[3], b2[3];
  TWWrite(D, d), TWWrite(A, a1), TWWrite(B, b1), TWWrite(A2, a2), TWWrite(B2, b2);
  Strip outer, inner;
  if (TWSMImprintOffsetEdgeCurveOnFace(r.layerFace, edge, d, width, a1, b1, &outer.face) != TW_OK ||
      TWSMImprintOffsetEdgeCurveOnFace(other, otherEdge, d, width, a2, b2, &inner.face) != TW_OK)
    return TW_E_FAIL;
  // Both attributes have to exist before the loop below, because each stores the id of the other.
  if (MakeDeformed(&outer) != TW_OK || MakeDeformed(&inner) != TW_OK) return TW_E_FAIL;
  Strip *strips[2] = {&outer, &inner};
  const int props[2] = {kOuterStripProps, kInnerStripProps};
  const double radii[2] = {r.radius + r.thickness, r.radius};
  for (int k = 0; k < 2; ++k) {
    Strip &s = *strips[k];
    int had = 0;
    if (TWSMFABAttrSetNF(&s.attribute, rebuildFactor, 1) != 0 || TWSMFABAttrSetBendAngle(&s.attribute, phi, 1) != 0 ||
        TWSMFABAttrSetRadius(&s.attribute, radii[k], 1) != 0 || TWSMFABAttrGetProps(&s.attribute, &had) != 0 ||
        TWSMFABAttrSetProps(&s.attribute, had | props[k], 1) != 0 ||
        TWSMFABAttrSetOtherId(&s.attribute, &strips[1 - k]->id, 1) != 0)
      return TW_E_FAIL;
  }
  int touching = 0, deformedAround = 0, unused = 0, unusedDeformed = 0;
  // A strip without a deformed neighbour starts a group under its own id; otherwise the
  // neighbour's group replaces this preset.
  outer.group = outer.id;
  inner.group = inner.id;
  if (Neighbours(outer.face, &touching, &deformedAround, &outer.group) != TW_OK ||
      Neighbours(inner.face, &unused, &unusedDeformed, &inner.group) != TW_OK)
    return TW_E_FAIL;
  for (Strip *s : strips)
    if (TWSMFABAttrSetGroupId(&s->attribute, &s->group, 1) != 0 || TWSMFABAttrSetLayer(&s->attribute, s->layer, 1) != 0 ||
        TWSMFABAttrSetFace1Id(&s->attribute, &s->source, 1) != 0)
      return TW_E_FAIL;
  if (BendAttributeOnEdge(edge) != TW_OK || BendAttributeOnEdge(otherEdge) != TW_OK) return TW_E_FAIL;
  // The strips and their attributes stay on the part with this status: only a negative one is
  // rolled back.
  if (touching >= 2) return 1;
  // Of two deformed neighbours only the last one's group was taken over. The merge brings the
  // other neighbour's group into line before the members are collected.
  if (deformedAround == 2) {
    int merged = 0;
    if (TWSMMergeAdjacentDeformBendGroups(outer.face, inner.face, &merged) < 0) return TW_E_FAIL;
  }

  // The folded rebuild of the new bend's group on layer 1.
  const Strip &first = outer.layer == 1 ? outer : inner;
  TWSMID group{};
  TWSMFABAttribute attribute = first.attribute;
  if (TWSMFABAttrGetGroupId(&attribute, &group) != 0) return TW_E_FAIL;
  TAG_LIST members, bends;
  if (!TWSMConvertGroupIDToFace(r.partBody, group, &members)) return TW_E_FAIL;
  for (int f : members.to_vector()) {
    if (!f || !TWSMHasSMDeformBendAttribute(f, nullptr)) continue;
    int sheetFaces = 0, deformed = 0;
    TWSMID ignored{};
    if (Neighbours(f, &sheetFaces, &deformed, &ignored) != TW_OK) return TW_E_FAIL;
    // A member between two or more sheet faces ends the work with status 0: nothing is folded or
    // renamed, and the strips are kept.
    if (sheetFaces >= 2) return TW_OK;
    bends.add(f);
  }
  int body = r.partBody;
  if (TWSMUpdateDeformedBends(&body, 0, r.thickness, &bends, r.namingTag, r.namingOwner, r.featureType, 0) < 0)
    return TW_E_FAIL;
  // A rebuilt bend that does not meet the part would leave it in pieces: that is no flange.
  if (SolidPieces(r.partBody) != 1) return TW_E_FAIL;

  // Names of the rebuilt bend faces.
  TWSMID groups[2]{};
  for (int k = 0; k < 2; ++k) groups[k] = strips[k]->group;
  TAG_LIST faces;
  if (!query_topology(r.partBody, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int f : faces.to_vector()) {
    TWSMFABAttribute fab = 0;
    int layer = 0;
    TWSMID g{};
    if (!f || !TWSMHasSMDeformBendAttribute(f, &fab) || TWSMFABAttrGetGroupId(&fab, &g) != 0) continue;
    if (!SameId(g, groups[0]) && !SameId(g, groups[1])) continue;
    // The flange's real neutral factor replaces the one that only served the rebuild, and the old
    // name goes before a cap name is set.
    if (TWSMFABAttrSetNF(&fab, r.neutralFactor, 1) != 0 || TWSMFABAttrGetLayer(&fab, &layer) != 0 ||
        KrMRemoveMoniker(f, 1) < 0)
      return TW_E_FAIL;
    // The outer strip's layer decides: bend faces on it are named as top cap, the others as bottom
    // cap.
    const int named = layer == outer.layer ? KrMSetTopCapAttribute(r.namingOwner, f, r.namingTag, r.partBody)
                                           : KrMSetBottomCapAttribute(r.namingOwner, f, r.namingTag, r.partBody);
    if (named < 0) return TW_E_FAIL;
    if (!r.namingOwner) continue;
    TAG_LIST around;
    if (!query_topology(f, TWFaceClass, &around)) return TW_E_FAIL;
    // Neighbours of the bend face get a name only if they belong to neither layer and have none
    // yet, so names given earlier survive.
    for (int n : around.to_vector())
      if (n && !TWSMHasSMLayerFaceAttribute(n, nullptr) && !KrMHasMoniker(n) &&
          KrMRegisterNewBRBindData(n, r.namingTag, r.partBody, 6, 2, 110, 112, r.namingOwner, 0, 0) < 0)
        return TW_E_FAIL;
  }
  return TW_OK;
}

}  // namespace

int TWSMCreateDeformedFlangeBend(const TWSMDeformedFlangeBendRequest &r) {
  // The rebuild's neutral factor is a length over the thickness.
  if (!r.a || !r.b || !std::isfinite(r.thickness) || r.thickness <= tw::kLinearTolerance) return TW_E_FAIL;
  // The strips, their attributes and the rebuild change the part in many steps: a failure in any
  // of them takes the part back to where it was.
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(r.partBody);
  if (!mark.Valid()) return TW_E_FAIL;
  const int status = CreateDeformedFlangeBend(r);
  // A roll-back or commit that fails itself turns the status into a failure, so a zero or positive
  // status means that the changes were kept.
  if (status < 0) return mark.RollBack() == QZ_ERROR_no_errors ? status : TW_E_FAIL;
  return mark.Commit() == QZ_ERROR_no_errors ? status : TW_E_FAIL;
}

int TWSMBuildCurvedEdgeBend(int partBody, int workingEdge, int baseFace, double b1[3], double b2[3], double radius,
                            double angle, double neutralFactor, double thickness, int featureType,
                            unsigned computeVersion, int namingContext) {
  // The two end points go in by address, so ends moved onto the base face come back to the caller.
  return TWSMCreateDeformedFlangeBend({.partBody = partBody,
                                       .connectEdge = workingEdge,
                                       .layerFace = baseFace,
                                       .a = b1,
                                       .b = b2,
                                       .radius = radius,
                                       .includedAngle = angle,
                                       .neutralFactor = neutralFactor,
                                       .thickness = thickness,
                                       .namingTag = 0,
                                       .featureType = featureType,
                                       .computeVersion = computeVersion,
                                       .namingOwner = namingContext});
}

#include "contourflange/swept_flange_attributes.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/sm_distances.h"

namespace {

// The bend attribute's properties of its inner and outer face.
constexpr int kInnerFaceProp = 2, kOuterFaceProp = 4;
// Parameter steps far apart on a circle parameterised by angle.
constexpr double kThirdTurn = 2 * tw::kPi / 3;

// The one crossing of the curve with the edge's curve that is no touch: false for none or more.
bool CrossesOnce(int curve, int edge, double *parameter) {
  QZ_tag_t onEdge = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t edgeRange{}, curveRange{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &onEdge, &klass, ends, &edgeRange, &sense) != QZ_ERROR_no_errors ||
      !onEdge || QZ_CURVE_ask_interval(curve, &curveRange) != QZ_ERROR_no_errors)
    return false;
  const QZ_intersect_o_t options{.o_t_version = 1, .tolerance = 0.0};
  int n = 0;
  TWKernelArray<double> onCurve, onEdgeParams;
  TWKernelArray<int> types;
  if (QZ_CURVE_intersect_curve(curve, &curveRange, onEdge, &edgeRange, &options, &n, nullptr, onCurve.out(),
                               onEdgeParams.out(), types.out()) != QZ_ERROR_no_errors ||
      n != 1 || types[0] == QZ_intersect_tangent_c)
    return false;
  *parameter = onCurve[0];
  return true;
}

QZ_class_t ClassOf(QZ_tag_t entity) {
  QZ_class_t klass = 0;
  return QZ_ENTITY_ask_class(entity, &klass) == QZ_ERROR_no_errors ? klass : 0;
}

struct IsoPair {
  CTWScratchEntity u, v;
};

bool MakeIsoCurves(QZ_tag_t surface, const QZ_UV_t &at, IsoPair *iso) {
  return QZ_SURF_make_curve_u_isoparam(surface, at.param[0], iso->u.Out()) == QZ_ERROR_no_errors &&
         QZ_SURF_make_curve_v_isoparam(surface, at.param[1], iso->v.Out()) == QZ_ERROR_no_errors;
}

// The circle a curve of the circle class lies on. An iso curve of a swept surface reports that
// class without answering the circle's own query, so the circle is read from three of its points.
bool AskCircle(QZ_tag_t curve, QZ_CIRCLE_sf_t *sf) {
  if (QZ_CIRCLE_ask(curve, sf) == QZ_ERROR_no_errors) return true;
  QZ_VECTOR_t k[3];
  for (int i = 0; i < 3; ++i)
    if (QZ_CURVE_eval(curve, i * kThirdTurn, 0, &k[i]) != QZ_ERROR_no_errors) return false;
  const TWPoint3 a = TWPointFrom(k[0]), b = TWPointFrom(k[1]), c = TWPointFrom(k[2]);
  const TWVector3 ab = b - a, ac = c - a, normal = TWCross(ab, ac);
  const double n2 = TWDot(normal, normal);
  if (n2 < tw::kParallelTolerance) return false;
  // The centre of the circle through three points, from their chords.
  const TWPoint3 centre =
      a + (TWDot(ac, ac) * TWCross(normal, ab) + TWDot(ab, ab) * TWCross(ac, normal)) / (2 * n2);
  const TWVector3 axis = TWUnitOrUnchanged(normal), ref = TWUnitOrUnchanged(a - centre);
  sf->basis_set = {QZ_VECTOR_t{{centre.x, centre.y, centre.z}}, QZ_VECTOR_t{{axis.x, axis.y, axis.z}},
                   QZ_VECTOR_t{{ref.x, ref.y, ref.z}}};
  sf->radius = TWDistance(a, centre);
  return true;
}

bool UvOf(QZ_tag_t surface, const TWPoint3 &p, QZ_UV_t *uv) {
  const QZ_VECTOR_t v{{p.x, p.y, p.z}};
  return QZ_SURF_parameterise_vector(surface, &v, uv) == QZ_ERROR_no_errors;
}

// The attributes of one face of the pair; false when an accessor fails.
bool FillPairFace(TWSMFABAttribute *attribute, int layer, const TWSMID &other, const TWSMID &own) {
  return TWSMFABAttrSetOtherId(attribute, &other, 1) == 0 && TWSMFABAttrSetGroupId(attribute, &own, 1) == 0 &&
         TWSMFABAttrSetLayer(attribute, layer, 1) == 0;
}

}  // namespace

bool TWSMIntersectIsoCurvesWithEdges(int isoU, int isoV, int edgeA, int edgeB, int *which, double parameters[2]) {
  const int curves[2] = {isoU, isoV};
  for (int i = 0; i < 2; ++i) {
    double p0 = 0, p1 = 0;
    if (!CrossesOnce(curves[i], edgeA, &p0)) continue;
    if (edgeB && !CrossesOnce(curves[i], edgeB, &p1)) continue;
    *which = i;
    parameters[0] = p0;
    parameters[1] = edgeB ? p1 : p0;
    return true;
  }
  return false;
}

int TWSMClassifyFlangeFacePairAsBend(int sheetFace, int thickFace, int edgeA, int edgeB, double thickness,
                                     TWSMFlangePairShape *shape) {
  *shape = {};
  if (TWVYIsPlanar(sheetFace)) return 1;
  QZ_tag_t sheetSurf = 0;
  QZ_logical_t withSurface = QZ_LOGICAL_true;
  if (!thickFace || QZ_FACE_ask_oriented_surf(sheetFace, &sheetSurf, &withSurface) != QZ_ERROR_no_errors) return 0;
  double midA[3], midB[3];
  if (TWSMGetEdgeMidPoint(edgeA, midA) != TW_OK || TWSMGetEdgeMidPoint(edgeB, midB) != TW_OK) return 0;
  QZ_UV_t uvA{}, uvB{};
  if (!UvOf(sheetSurf, TWPointFrom(midA), &uvA) || !UvOf(sheetSurf, TWPointFrom(midB), &uvB)) return 0;
  const QZ_UV_t mid{{(uvA.param[0] + uvB.param[0]) / 2, (uvA.param[1] + uvB.param[1]) / 2}};
  QZ_VECTOR_t p{}, n{};
  if (QZ_SURF_eval_with_normal(sheetSurf, mid, 0, 0, QZ_LOGICAL_false, &p, &n) != QZ_ERROR_no_errors) return 0;
  // The thickened face lies behind the sheet face's outward normal.
  const TWVector3 inward = (withSurface ? -1.0 : 1.0) * TWUnitOrUnchanged(TWVectorFrom(n));
  const TWPoint3 behind = TWPointFrom(p) + thickness * inward;
  IsoPair sheetIso;
  if (!MakeIsoCurves(sheetSurf, mid, &sheetIso)) return 0;
  int which = 0;
  double crossing[2] = {0, 0};
  if (!TWSMIntersectIsoCurvesWithEdges(sheetIso.u.Get(), sheetIso.v.Get(), edgeA, edgeB, &which, crossing)) return 1;
  const QZ_tag_t sheetCurve = which == 0 ? sheetIso.u.Get() : sheetIso.v.Get();
  if (ClassOf(sheetCurve) != QZ_CLASS_circle) return 1;
  // The thickened face is the sheet face offset by the thickness, so its crossing curve is the
  // concentric circle through the point behind the middle, whatever form its surface takes.
  QZ_CIRCLE_sf_t circle{};
  if (!AskCircle(sheetCurve, &circle)) return 0;
  const TWVector3 axis = TWUnitOrUnchanged(TWVectorFrom(circle.basis_set.axis));
  const TWVector3 out = behind - TWPointFrom(circle.basis_set.location);
  const double sheetRadius = circle.radius, thickRadius = TWLength(out - TWDot(out, axis) * axis);
  shape->kind = 4;
  shape->which = which;
  shape->offsetIsInner = sheetRadius > thickRadius ? 1 : 0;
  shape->radius = std::fmin(sheetRadius, thickRadius);
  // The crossing curve runs along the other parameter; the face's middle there tells whether the
  // bend spans the crossings the short way or the long way round.
  const double middle = which == 0 ? mid.param[1] : mid.param[0];
  const double lo = std::fmin(crossing[0], crossing[1]), hi = std::fmax(crossing[0], crossing[1]);
  const double span = hi - lo;
  // Two crossing parameters that, read the other way round the circle, make up a whole turn.
  const bool inside = middle >= lo - tw::kPointTolerance && middle <= hi + tw::kPointTolerance;
  shape->angle = inside || span < tw::kPointTolerance ? span : 2 * tw::kPi - span;
  return 1;
}

int TWSMPlaceFlangeFacePairAttributes(int sheetFace, int thickFace, int edgeA, int edgeB, double neutralFactor,
                                      double thickness, int smLayer, const TWTmat &layerTmat) {
  if (!sheetFace || !thickFace || !edgeA || !std::isfinite(thickness) || thickness <= 0) return 0;
  if (!edgeB) {
    TWKernelArray<QZ_tag_t> edges;
    if (QZ_FACE_ask_edges(sheetFace, edges.count_out(), edges.out()) != QZ_ERROR_no_errors) return 0;
    for (QZ_tag_t e : edges.span())
      if (e != edgeA) {
        edgeB = e;
        break;
      }
    if (!edgeB) return 0;
  }
  TWSMFlangePairShape shape;
  if (!TWSMClassifyFlangeFacePairAsBend(sheetFace, thickFace, edgeA, edgeB, thickness, &shape)) return 0;
  const bool bend = shape.kind == 4;
  TWSMFABAttribute sheetAttr = 0, thickAttr = 0;
  auto place = bend ? TWSMPlaceSMDeformBendAttribute : TWSMPlaceSMDeformWebAttribute;
  if (!place(sheetFace, &sheetAttr).Success()) return 0;
  if (!place(thickFace, &thickAttr).Success()) {
    (void)TWSMDeleteSMFABAttribute(sheetFace);  // undoing this call's own attribute; nothing else to report
    return 0;
  }
  TWSMID sheetId{}, thickId{};
  bool ok = TWSMFABAttrGetId(&sheetAttr, &sheetId) == 0 && TWSMFABAttrGetId(&thickAttr, &thickId) == 0;
  if (ok && bend) {
    TWSMFABAttribute *inner = shape.offsetIsInner ? &thickAttr : &sheetAttr;
    TWSMFABAttribute *outer = shape.offsetIsInner ? &sheetAttr : &thickAttr;
    int innerProps = 0, outerProps = 0;
    ok = TWSMFABAttrGetProps(inner, &innerProps) == 0 && TWSMFABAttrGetProps(outer, &outerProps) == 0 &&
         TWSMFABAttrSetProps(inner, innerProps | kInnerFaceProp, 1) == 0 &&
         TWSMFABAttrSetProps(outer, outerProps | kOuterFaceProp, 1) == 0 &&
         TWSMFABAttrSetRadius(inner, shape.radius, 1) == 0 &&
         TWSMFABAttrSetRadius(outer, shape.radius + thickness, 1) == 0;
    for (TWSMFABAttribute *a : {&sheetAttr, &thickAttr})
      ok = ok && TWSMFABAttrSetNF(a, neutralFactor, 1) == 0 && TWSMFABAttrSetBendAngle(a, shape.angle, 1) == 0 &&
           TWSMFABAttrSetTmat(a, &layerTmat, 1) == 0;
  } else if (ok) {
    const double gap = TWGetMinimumDistance(edgeA, edgeB);
    ok = TWSMFABAttrSetRadius(&sheetAttr, gap, 1) == 0 && TWSMFABAttrSetRadius(&thickAttr, gap, 1) == 0;
  }
  const int sheetLayer = smLayer == 1 ? 1 : 2;
  ok = ok && FillPairFace(&sheetAttr, sheetLayer, thickId, sheetId) &&
       FillPairFace(&thickAttr, 3 - sheetLayer, sheetId, thickId);
  if (!ok) {
    // Both attributes were placed here; taking them off again leaves the faces as they came.
    (void)TWSMDeleteSMFABAttribute(sheetFace);
    (void)TWSMDeleteSMFABAttribute(thickFace);
    return 0;
  }
  return 1;
}

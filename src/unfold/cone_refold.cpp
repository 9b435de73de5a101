/*
 * Carries a flat face of a conical bend back onto its cone and makes a solid piece of it. Control
 * enters at TWSMRefoldConicalBendFace, whose callbacks reach TWSMRefoldBoundaryOnCone for a loop
 * and TWSMSetExactConeEndFaces for the solid. Each flat edge is classified against the apex, which
 * decides whether a line, an arc or a sampled curve is built; the curves become a sheet that is
 * then given the cone surface. The steps share one offset, thickness - K * thickness: it fixes the
 * cone the curves lie on and the move along z that the end-face step has to follow.
 */
#include "unfold/cone_refold.h"

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/points_lines_arcs.h"
#include "unfold/cone_development.h"
#include "unfold/cylinder_refold.h"
#include "unfold/edge_curve_unfold.h"
#include "unfold/kernel_transform.h"
#include "unfold/refold_sheets.h"
#include "unfold/refolded_boundary.h"
#include "unfold/sheet_face_repair.h"

namespace {

// Vertices of an end face agree on their slant to this: they lie on refolded curves fitted on the cone.
constexpr double kOnConeNormals = tw::kKernelFitTolerance;

TWVector3 Snapped(const TWVector3 &v) {
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return TWAsVector(d);
}

}  // namespace

int TWSMRefoldCurveOnConeBySamples(int edge, int coneSurface, const TWPoint3 &apex, const TWVector3 &axis,
                                   double semiAngle, double thickness, double K, TWPoint3 *start, TWPoint3 *end,
                                   int *curve, double interval[2]) {
  return TWSMRefoldCurveOnSurfaceBySamples(
      edge, coneSurface,
      [&](const TWPoint3 &in, TWPoint3 *out) {
        // The sampler's callback answers 1 for a carried point and -1 for a failed one, so the
        // mapping's non-zero or zero result is translated.
        return TWSMMapFlatPointOntoCone(in, apex, axis, semiAngle, thickness, K, out) ? 1 : -1;
      },
      start, end, curve, interval);
}

int TWSMClassifyEdgeForCone(int edge, const TWPoint3 &apex, int *flatType, int *kind) {
  double s[3], e[3];
  if (!TW_EDGE_ask_end_points(edge, s, e)) return 0;
  // A line through the apex runs along or against the direction from its start to the apex, so the
  // absolute dot product is 1. With the apex at (0,5,0), an edge from (0,1,0) to (0,2,0) gives 1
  // and kind 1; one from (0,1,0) to (1,1,0) gives 0 and kind 5.
  const TWVector3 dir = Snapped(TWPointFrom(e) - TWPointFrom(s));
  const TWVector3 toApex = Snapped(apex - TWPointFrom(s));
  if (TWVYIsLinearEdge(edge)) {
    *flatType = 1;
    // |1 - |dir . toApex|| below this: a radial line
    *kind = std::fabs(1 - std::fabs(TWDot(dir, toApex))) < tw::kLinearTolerance ? 1 : 5;
    return 1;
  }
  int curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_false, &curve, &klass, ends, &interval, &sense) || !curve) return 0;
  if (klass == QZ_CLASS_circle) {
    QZ_CIRCLE_sf_t circle{};
    // Only a circle centred on the apex keeps one distance from it and so returns to a circle of
    // the cone; about any other centre it gets kind 5 and is refolded through samples.
    if (QZ_CIRCLE_ask(curve, &circle)) return 0;
    *flatType = 3;
    *kind = TWSMArePointsCoincident(TWPointFrom(circle.basis_set.location), apex) ? 3 : 5;
  } else if (klass == QZ_CLASS_ellipse) {
    *flatType = 4;
    *kind = 5;
  } else {
    *flatType = 5;
    *kind = 5;
  }
  return 1;
}

int TWSMGetEdgeCurveMidPoint(int edge, TWPoint3 *out) {
  int curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_VECTOR_t p;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) || !curve ||
      QZ_CURVE_eval(curve, (interval.value[0] + interval.value[1]) * 0.5, 0, &p))
    return 0;
  *out = TWPointFrom(p);
  return 1;
}

PartOutcome TWSMRefoldEdgeOnCone(int edge, const TWPoint3 &apex, const TWVector3 &axis, double semiAngle,
                                 double thickness, double K, int coneSurface, int *curve, double interval[2],
                                 int *flatType, int *kind) {
  *curve = 0;
  // A null edge succeeds with a null curve and leaves flatType, kind and interval unset, so the
  // curve has to be looked at before the rest is used.
  if (!edge) return KrMSetOutcome(TW_OK);
  const auto map = [&](const TWPoint3 &p, TWPoint3 *out) {
    return TWSMMapFlatPointOntoCone(p, apex, axis, semiAngle, thickness, K, out) != 0;
  };
  double s[3], e[3];
  TWPoint3 sc{}, ec{};
  if (!TW_EDGE_ask_end_points(edge, s, e) || !map(TWPointFrom(s), &sc) || !map(TWPointFrom(e), &ec) ||
      !TWSMClassifyEdgeForCone(edge, apex, flatType, kind))
    return KrMSetOutcome(TW_E_FAIL);
  if (*kind == 1) {
    double a[3], b[3];
    TWWrite(sc, a), TWWrite(ec, b);
    if (!TWSMCreateLineBetweenPoints(a, b, curve, interval)) return KrMSetOutcome(TW_E_FAIL);
  } else if (*kind == 3) {
    // The two ends alone do not tell the arc's plane or which way round it goes; the carried
    // middle point settles both.
    TWPoint3 m{}, mc{};
    if (!TWSMGetEdgeCurveMidPoint(edge, &m) || !map(m, &mc) || api_arc_3pt(sc, mc, ec, 0, curve, interval) < 0)
      return KrMSetOutcome(TW_E_FAIL);
  } else if (TWSMRefoldCurveOnConeBySamples(edge, coneSurface, apex, axis, semiAngle, thickness, K, &sc, &ec, curve,
                                            interval)) {
    return KrMSetOutcome(TW_E_FAIL);
  } else {
    const QZ_VECTOR_t a = TWToKernel(sc), b = TWToKernel(ec);
    QZ_INTERVAL_t found{};
    // The interval is taken anew between the carried ends; if the kernel cannot find it, the one
    // from the sampling stays.
    if (QZ_CURVE_find_vector_interval(*curve, &a, &b, &found) == 0) {
      interval[0] = found.value[0];
      interval[1] = found.value[1];
    }
  }
  return KrMSetOutcome(TW_OK);
}

std::vector<int> TWSMConeRefoldEdgeOrder(std::vector<int> edges) {
  int shared = 0;
  // In a four-sided loop an edge touches two others and faces one. If the first two edges face
  // each other, the fourth touches both, so swapping first and fourth puts adjacent edges in
  // front: sides a, c, b, d with a facing c become d, c, b, a.
  if (edges.size() == 4 && !TWFindVertexSharedByEdges(edges[0], edges[1], &shared))
    edges = {edges[3], edges[1], edges[2], edges[0]};
  return edges;
}

PartOutcome TWSMRefoldBoundaryOnCone(int sheet, const QZ_CONE_sf_t *cone, const TWPoint3 &apex, double thickness,
                                     double K, TWTagPairArray *edgeMap, int *out) {
  if (!out) return KrMSetOutcome(TW_E_INVALIDARG);
  *out = 0;
  if (!sheet || !cone) return KrMSetOutcome(TW_E_INVALIDARG);
  const TWVector3 axis = TWVectorFrom(cone->basis_set.axis);
  const double semiAngle = cone->semi_angle;
  // A thickness of 2 and a K of 0.4 give 1.2. The edge mapping moves its points off the neutral
  // cone by the same distance, so the curves lie on the offset cone made here.
  const double d = thickness - K * thickness;
  QZ_CONE_sf_t outer{};
  int surface = 0;
  if (!TWSMOffsetConeForm(cone, d, &outer) || QZ_CONE_create(&outer, &surface)) return KrMSetOutcome(TW_E_FAIL);
  bool attached = false;
  std::vector<TWSMRefoldedEdge> refolded;
  // Once the surface exists every exit goes through here, on success too: curves still listed and
  // an unattached surface are released, and a failed call hands out no sheet.
  const auto finish = [&](int status) {
    if (!attached) TWDeleteScratch(surface);  // no face holds it
    for (TWSMRefoldedEdge &e : refolded) TWDeleteScratch(e.curve);
    if (status) {
      TWDeleteScratch(*out);
      *out = 0;
    }
    return KrMSetOutcome(status);
  };
  TAG_LIST list;
  if (!query_topology(sheet, TWEdgeClass, &list)) return finish(TW_E_FAIL);
  for (int edge : TWSMConeRefoldEdgeOrder(list.to_vector())) {
    TWSMRefoldedEdge e;
    e.flat = edge;
    double interval[2] = {0, 0};
    if (!TWSMRefoldEdgeOnCone(edge, apex, axis, semiAngle, thickness, K, surface, &e.curve, interval, &e.flatType,
                              &e.kind)
             .Success())
      return finish(TW_E_FAIL);
    e.interval = QZ_INTERVAL_t{interval[0], interval[1]};
    if (e.curve) refolded.push_back(e);
  }
  // A flat line or circle keeps its kind when it is developed again, whatever curve the cone made of it.
  const auto marks = [](const TWSMRefoldedEdge &e, int made) {
    return (e.flatType == 1 || e.flatType == 3) && TWSMPutMapCurveAttribute(made, e.flatType) ? TW_E_FAIL : TW_OK;
  };
  if (const int status = TWSMMakeSheetFromRefoldedEdges(&refolded, TWSMRefoldWireTolerance(sheet), QZ_LOGICAL_true,
                                                        edgeMap, marks, out))
    return finish(status);
  TW_BODY_save_to_file(*out, "refoldedbody");
  if (!TWSMAttachSurfaceToSheetFace(TWSMAttachSurfaceArgs{*out, surface, nullptr, nullptr})) return finish(TW_E_FAIL);
  // The face holds the surface from here on, so the flag must be set before any later exit, or
  // finish would delete geometry in use.
  attached = true;
  // The face turned to look away from the cone's axis.
  QZ_tag_t face = 0, edge = 0;
  double s[3], e[3], foot[3], normal[3];
  if (QZ_BODY_ask_first_face(*out, &face) || !face || QZ_BODY_ask_first_edge(*out, &edge) || !edge ||
      !TW_EDGE_ask_end_points(edge, s, e))
    return finish(TW_E_FAIL);
  // The cone's outward normal has a radial part equal to the cosine of the semi-angle, so the sign
  // of its dot product with the direction from axis to vertex tells the side. The apex and axis
  // fit the sheet only until it is moved, so this test comes first.
  TWProjectPointOntoLine(TWPointFrom(s), apex, axis, foot);
  const TWVector3 radial = Snapped(TWPointFrom(s) - TWPointFrom(foot));
  if (TWGetFaceNormalAtPoint(face, s, normal) != 1) return finish(TW_E_FAIL);
  if (TWDot(TWVectorFrom(normal), radial) < 0 && QZ_BODY_reverse_orientation(*out)) return finish(TW_E_FAIL);
  // TWSMSetExactConeEndFaces lowers the apex by the same distance, so the two must change
  // together.
  if (TWTransformBodyByTmat(*out, TWMathMakeTmat(TWMathIdentityTmat().matrix, TWVector3{0, 0, -d}, 1.0, 0, 0, 0)))
    return finish(TW_E_FAIL);
  TW_BODY_save_to_file(*out, "aftfilbody");
  return finish(TW_OK);
}

PartOutcome TWSMRefoldLoopOnCone(int loop, const TWTmat *refoldFrame, const QZ_CONE_sf_t *cone, const TWPoint3 &apex,
                                 double thickness, double K, unsigned computeVersion, TWTagPairArray *edgeMap,
                                 int *sheet) {
  if (!refoldFrame) return KrMSetOutcome(TW_E_INVALIDARG);
  return TWSMRefoldLoopWith(loop, refoldFrame, computeVersion, edgeMap, [&](int working, int *out) {
    return TWSMRefoldBoundaryOnCone(working, cone, apex, thickness, K, edgeMap, out).Success();
  }, sheet);
}

bool TWSMSetExactConeEndFaces(int piece, const TWTmat *refoldFrame, const TWPoint3 &apex, const TWVector3 &axis,
                              double semiAngle, double shift) {
  TWTmat back;
  // The solid stands in the model's position while apex and axis come in the refold frame, so both
  // are carried back before a vertex is measured.
  if (TWMathTmatInverse(*refoldFrame, &back)) return false;
  // The boundary refold moved the refolded sheet by -shift along z after building it about the apex.
  const TWPoint3 A = TWMathTransformPoint(back, apex - TWVector3{0, 0, shift});
  const TWVector3 D = TWUnitVector(TWMathTransformVector(back, axis));
  const double sine = std::sin(semiAngle), cosine = std::cos(semiAngle);
  std::vector<int> faces;
  if (TWAskKernelList(QZ_BODY_ask_faces, piece, &faces)) return false;
  for (int face : faces) {
    int surf = 0;
    QZ_class_t klass = 0;
    if (QZ_FACE_ask_surf(face, &surf) || !surf || QZ_ENTITY_ask_class(surf, &klass)) return false;
    if (klass == QZ_CLASS_plane || klass == QZ_CLASS_cone) continue;
    // A face all of whose vertices lie on the normals of the cone along one of its circles: the
    // slant r sin a + h cos a is the same for all of them.
    std::vector<int> vertices;
    if (TWAskKernelList(QZ_FACE_ask_vertices, face, &vertices) || vertices.empty()) return false;
    std::vector<TWPoint3> points;
    for (int v : vertices) {
      double p[3];
      if (TWGetVertexPoint(v, p)) return false;
      points.push_back(TWPointFrom(p));
    }
    // The axis is turned toward the first vertex, so h counts up from the apex on the face's side,
    // whichever way the stored axis points.
    const TWVector3 along = TWDot(points.front() - A, D) >= 0 ? D : -D;
    // A step s along the cone's normal changes r by s cos a and h by -s sin a, which cancel in
    // this sum. At 30 degrees r = 1, h = 1.732 give 0.5 + 1.5 = 2; one unit further out, r =
    // 1.866, h = 1.232 give 0.933 + 1.067 = 2.
    const auto slant = [&](const TWPoint3 &p) {
      const double h = TWDot(p - A, along);
      return TWLength((p - A) - h * along) * sine + h * cosine;
    };
    const double s0 = slant(points.front());
    bool oneCircle = true;
    for (const TWPoint3 &p : points) oneCircle = oneCircle && std::fabs(slant(p) - s0) < kOnConeNormals;
    // A face whose vertices differ in slant keeps its surface, and so does one at the apex, where
    // the circle shrinks to a point.
    if (!oneCircle || !(s0 > tw::kLinearTolerance)) continue;
    // Every normal of the cone along that circle meets the axis in Q: the end face is their cone.
    const TWPoint3 Q = A + (s0 / cosine) * along;
    const TWPoint3 &P = points.front();
    const TWPoint3 C = A + TWDot(P - A, along) * along;
    // With s0 = 2 at 30 degrees, Q is 2.309 from the apex. A vertex at r = 1, h = 1.732 is 0.577
    // short of it, so the new semi-angle is atan2(1, 0.577) = 60 degrees. The height equals r tan
    // a, so it vanishes for a nearly cylindrical bend and the face is left alone.
    const double height = TWDistance(C, Q), radius = TWDistance(P, C);
    if (!(height > tw::kLinearTolerance) || !(radius > tw::kLinearTolerance)) continue;
    QZ_CONE_sf_t form{};
    form.basis_set.location = TWToKernel(C);
    // The axis points from Q toward C, the way the radius grows, to go with a positive semi-angle.
    form.basis_set.axis = TWToKernel(TWUnit(C - Q));
    form.basis_set.ref_direction = TWToKernel(TWUnit(P - C));
    form.radius = radius;
    form.semi_angle = std::atan2(radius, height);
    int exact = 0, result = 0;
    if (QZ_CONE_create(&form, &exact)) return false;
    // the exact end face meets the refolded edges within this
    if (QZ_FACE_replace_surfs(1, &face, &exact, tw::kPointTolerance, QZ_LOGICAL_true, &result) ||
        result != QZ_local_check_ok_c) {
      // A surface that no face has taken still belongs to this function. Faces replaced earlier in
      // the loop keep their new surfaces when false is returned.
      TWDeleteScratch(exact);
      return false;
    }
  }
  return true;
}

PartOutcome TWSMRefoldConicalBendFace(int face, const TWTmat *refoldFrame, const QZ_CONE_sf_t *cone,
                                      const TWPoint3 &apex, double thickness, double K, int namingFeatureId,
                                      int featureType, unsigned computeVersion, int body, int namingOwner,
                                      int *piece) {
  if (!face || !refoldFrame || !cone || !piece) return KrMSetOutcome(TW_E_INVALIDARG);
  TWSMRefoldCone onCone{};
  TWWrite(apex, onCone.apex);
  TWWrite(TWUnit(TWVectorFrom(cone->basis_set.axis)), onCone.axis);
  onCone.semiAngle = cone->semi_angle;
  // The graphic-bend points follow on a best-effort basis: a face without them refolds all the same.
  (void)TWSMRefoldGraphicBendAttributes(face, K, thickness, 0.0, 0.0, 0, refoldFrame, &onCone, nullptr, nullptr, 0);
  // The callbacks refer to this call's locals and arguments, so they must not be kept beyond it.
  return TWSMRefoldSurfaceBendFace(TWSMSurfaceFaceRefoldArgs{
      .face = face,
      .thickness = thickness,
      .namingFeatureId = namingFeatureId,
      .featureType = featureType,
      .computeVersion = computeVersion,
      .body = body,
      .namingOwner = namingOwner,
      .refoldLoop =
          [&](int loop, TWTagPairArray *edgeMap, int *sheet) {
            return TWSMRefoldLoopOnCone(loop, refoldFrame, cone, apex, thickness, K, computeVersion, edgeMap, sheet)
                .Success();
          },
      .place = nullptr,
      .thickened =
          [&](int *solid) {
            // This shift has to equal the distance TWSMRefoldBoundaryOnCone lowered the sheet by,
            // or the slants are measured from the wrong apex.
            return TWSMSetExactConeEndFaces(*solid, refoldFrame, apex, TWVectorFrom(onCone.axis),
                                            cone->semi_angle, thickness - K * thickness);
          },
      .piece = piece});
}

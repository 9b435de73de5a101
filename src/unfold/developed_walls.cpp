#include "unfold/developed_walls.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/edge_face_geometry.h"
#include "unfold/developed_edge_curves.h"
#include "unfold/frame_sequence.h"
#include "unfold/pair_arrays.h"
#include "unfold/refolded_boundary.h"

namespace {

// A side face whose normal is this close to square with the bend face's stands square to it.
constexpr double kSquareWall = 1e-4;
// Points along each edge of a leaning wall.
constexpr int kWallSamples = 17;
// The far edge is read at this many times as many steps to find each near point's partner.
constexpr int kPartnerSteps = 16;

// The wall's edge on the other layer: one whose other face is a bend face other than the face.
int FarEdgeOfWall(int wall, int nearEdge, int face) {
  std::vector<int> edges;
  if (TWAskKernelList(QZ_FACE_ask_edges, wall, &edges)) return 0;
  for (int e : edges) {
    if (e == nearEdge) continue;
    const int across = TWSMGetOtherFaceOfEdge(e, wall);
    if (across && across != face && TWSMHasSMBendAttribute(across, nullptr)) return e;
  }
  return 0;
}

// The parameters of the surface's point nearest the point; false when the kernel finds none.
bool NearestUV(QZ_tag_t surface, const TWPoint3 &point, QZ_UV_t *uv) {
  const QZ_VECTOR_t at = TWToKernel(point);
  QZ_range_r_t range{};
  if (QZ_GEOM_range_vector(surface, &at, nullptr, &range) || range.result != QZ_range_result_found_c) return false;
  *uv = QZ_UV_t{{range.end[0].parameters[0], range.end[0].parameters[1]}};
  return true;
}

// Each inner near point's partner on the far edge: where the far edge crosses the plane through
// the near point square to the surface's curved direction there (the bend's cross-section), read
// on the far edge's polyline of dense even steps. The two ends stay the edges' own (the wall's
// end edges join them). The development carries a cross-section whole, so the rulings between
// partners stay the wall's; the far edge's own even steps need not lie in one cross-section with
// the near ones. False when a cross-section misses the far edge.
bool CrossSectionPartners(QZ_tag_t surface, const std::vector<TWPoint3> &near, int farEdge,
                          std::vector<TWPoint3> *far) {
  std::vector<TWPoint3> dense;
  if (!TWSMEdgePointsAtEvenSteps(farEdge, kPartnerSteps * kWallSamples, &dense)) return false;
  for (std::size_t i = 1; i + 1 < near.size(); ++i) {
    QZ_UV_t uv;
    QZ_VECTOR_t n, d1, d2;
    double k1 = 0, k2 = 0;
    if (!NearestUV(surface, near[i], &uv) || QZ_SURF_eval_curvature(surface, uv, &n, &d1, &d2, &k1, &k2)) return false;
    const TWVector3 across = TWUnitVector(TWVectorFrom(std::fabs(k1) >= std::fabs(k2) ? d1 : d2));
    bool found = false;
    for (std::size_t j = 1; !found && j < dense.size(); ++j) {
      const double s0 = TWDot(dense[j - 1] - near[i], across), s1 = TWDot(dense[j] - near[i], across);
      if ((s0 > 0 && s1 > 0) || (s0 < 0 && s1 < 0)) continue;
      const double f = s0 == s1 ? 0 : s0 / (s0 - s1);
      (*far)[i] = dense[j - 1] + f * (dense[j] - dense[j - 1]);
      found = true;
    }
    if (!found) return false;
  }
  return true;
}

// Where a point of the bend region goes in the flat: its foot on the bend face's surface moved
// onto the neutral surface (depth d behind the face) and developed, in the model's frame.
struct NeutralDevelopment {
  int surface = 0;   // the face's surface, or a B-surface fitted to an offset one (which ranges slowly)
  double sense = 1;  // the face's normal along the surface's (1) or against it (-1)
  double d = 0;
  TWTmat toLocal{}, toModel{};
  const TWFrameSequence *sequence = nullptr;

  bool operator()(const TWPoint3 &point, TWPoint3 *out) const {
    QZ_UV_t uv;
    QZ_VECTOR_t foot, normal;
    if (!NearestUV(surface, point, &uv) || QZ_SURF_eval_with_normal(surface, uv, 0, 0, QZ_LOGICAL_false, &foot, &normal))
      return false;
    const TWPoint3 neutral = TWPointFrom(foot) - (sense * d) * TWVectorFrom(normal);
    double local[3], developed[3];
    TWWrite(TWMathTransformPoint(toLocal, neutral), local);
    if (!TWSMDevelopPointByFrameSequence(local, sequence, developed)) return false;
    *out = TWMathTransformPoint(toModel, TWPointFrom(developed));
    return true;
  }
};

// A cubic through the points at the given parameters; 0 when the kernel cannot make it.
QZ_tag_t SplineAt(std::vector<QZ_VECTOR_t> *points, std::vector<double> *params) {
  QZ_BCURVE_splinewise_t data{};
  data.n_points = static_cast<int>(points->size());
  data.points = points->data();
  data.params = params->data();
  const QZ_BCURVE_create_spline_o_t options{3, 1.0, QZ_BCURVE_spline_tangents_free_c, QZ_BCURVE_spline_params_given_c};
  QZ_tag_t curve = 0;
  int status = 0;
  if (QZ_BCURVE_create_spline(&data, &options, &curve, &status) || status != QZ_BCURVE_spline_ok_c) {
    TWDeleteScratch(curve);
    return 0;
  }
  return curve;
}

// The surface ruled between the wall's edges on the two layers (its iso-curves at the v ends of
// the box), run on past its ends and past both layers by a tenth and a quarter of the thickness;
// the box is the surface's own before the run-on. Both edges' splines take one parameter per
// ruling (the chord length along the rulings' midpoints), so each ruling joins the two points it
// was developed from: each spline parameterised by its own chord length would pair points the
// two edges' differing lengths had moved apart. False when the kernel cannot make it.
bool RuledWall(const std::vector<TWPoint3> &near, const std::vector<TWPoint3> &far, double thickness,
               QZ_tag_t *surface, QZ_UVBOX_t *box) {
  std::vector<QZ_VECTOR_t> a, b;
  std::vector<double> params;
  TWPoint3 lastMid{};
  for (std::size_t i = 0; i < near.size(); ++i) {
    a.push_back(TWToKernel(near[i]));
    b.push_back(TWToKernel(far[i]));
    const TWPoint3 mid = near[i] + 0.5 * (far[i] - near[i]);
    params.push_back(i ? params.back() + TWDistance(mid, lastMid) : 0.0);
    lastMid = mid;
  }
  const QZ_tag_t c1 = SplineAt(&a, &params), c2 = c1 ? SplineAt(&b, &params) : 0;
  if (!c2) {
    TWDeleteScratch(c1);
    return false;
  }
  const QZ_error_t made = QZ_BCURVE_make_bsurf_lofted(c1, c2, surface);
  TWDeleteScratch(c1);
  TWDeleteScratch(c2);
  if (made || !*surface || QZ_SURF_ask_uvbox(*surface, box)) return false;
  QZ_SURF_extend_o_t options{};
  options.o_t_version = 2;
  options.extension = QZ_extension_values_c;
  const double past[4] = {0.1 * thickness, 0.25 * thickness, 0.1 * thickness, 0.25 * thickness};
  std::copy(std::begin(past), std::end(past), std::begin(options.values));
  if (QZ_SURF_extend(*surface, &options)) {
    TWDeleteScratch(*surface);
    *surface = 0;
    return false;
  }
  return true;
}

// Whether the face with the normal at the point runs along the surface's normal there.
bool SenseOn(QZ_tag_t surface, const TWPoint3 &point, const TWVector3 &normal, QZ_logical_t *sense) {
  QZ_UV_t uv;
  QZ_VECTOR_t foot, n;
  if (!NearestUV(surface, point, &uv) || QZ_SURF_eval_with_normal(surface, uv, 0, 0, QZ_LOGICAL_false, &foot, &n))
    return false;
  *sense = TWDot(TWVectorFrom(n), normal) >= 0 ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  return true;
}

// The curve made to run the way the edge's own curve runs (the kernel takes a given curve as it
// comes), reversed in its place when it runs the other way; near is a point of both.
bool RunsAsTheEdge(int edge, const QZ_VECTOR_t &near, QZ_tag_t *curve) {
  int own = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2], d[2], e[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_range_r_t onOwn{}, onCurve{};
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &own, &klass, ends, &interval, &sense) || !own ||
      QZ_GEOM_range_vector(own, &near, nullptr, &onOwn) || onOwn.result != QZ_range_result_found_c ||
      QZ_GEOM_range_vector(*curve, &near, nullptr, &onCurve) || onCurve.result != QZ_range_result_found_c ||
      QZ_CURVE_eval(own, onOwn.end[0].parameters[0], 1, d) ||
      QZ_CURVE_eval(*curve, onCurve.end[0].parameters[0], 1, e))
    return false;
  if (TWDot(TWVectorFrom(d[1]), TWVectorFrom(e[1])) >= 0) return true;
  QZ_tag_t reversed = 0;
  if (QZ_CURVE_make_curve_reversed(*curve, &reversed)) return false;
  TWDeleteScratch(*curve);
  *curve = reversed;
  return true;
}

// The square wall's four edges, each with the curve it takes: the iso-curve of the ruled surface
// at an end of its own box nearest the edge: the layers' edges at the v ends, the wall's ends at
// the u ends. False when the wall has not four edges or a curve cannot be made.
bool WallEdgeCurves(int wall, QZ_tag_t surface, const QZ_UVBOX_t &box, std::vector<QZ_tag_t> *edges,
                    std::vector<QZ_tag_t> *curves) {
  std::vector<int> own;
  if (TWAskKernelList(QZ_FACE_ask_edges, wall, &own) || own.size() != 4) return false;
  std::vector<QZ_tag_t> isos(4, 0);
  bool made = QZ_SURF_make_curve_v_isoparam(surface, box.param[1], &isos[0]) == QZ_ERROR_no_errors &&
              QZ_SURF_make_curve_v_isoparam(surface, box.param[3], &isos[1]) == QZ_ERROR_no_errors &&
              QZ_SURF_make_curve_u_isoparam(surface, box.param[0], &isos[2]) == QZ_ERROR_no_errors &&
              QZ_SURF_make_curve_u_isoparam(surface, box.param[2], &isos[3]) == QZ_ERROR_no_errors;
  std::vector<bool> used(4, false);
  for (std::size_t k = 0; made && k < own.size(); ++k) {
    double m[3];
    if (TWSMGetEdgeMidPoint(own[k], m)) {
      made = false;
      break;
    }
    const QZ_VECTOR_t at = TWToKernel(TWPointFrom(m));
    std::size_t best = isos.size();
    double nearest = 0;
    for (std::size_t i = 0; i < isos.size(); ++i) {
      QZ_range_r_t range{};
      if (QZ_GEOM_range_vector(isos[i], &at, nullptr, &range) || range.result != QZ_range_result_found_c) continue;
      if (best == isos.size() || range.distance < nearest) best = i, nearest = range.distance;
    }
    if (best == isos.size() || used[best]) {
      made = false;
      break;
    }
    used[best] = true;
    edges->push_back(own[k]);
    curves->push_back(isos[best]);
    made = RunsAsTheEdge(own[k], at, &curves->back());
    isos[best] = curves->back();
  }
  if (!made) {
    for (QZ_tag_t c : isos)
      if (std::find(curves->begin(), curves->end(), c) == curves->end()) TWDeleteScratch(c);
    return false;
  }
  return true;
}

}  // namespace

int TWSMWallLeansAcross(int edge, int face) {
  const int side = TWSMGetOtherFaceOfEdge(edge, face);
  int role = 0;
  if (!side || TWSMHasSMLayerFaceAttribute(side, nullptr) || TWSMHasSMBendAttribute(side, nullptr) ||
      TWSMHasCloseCornerAttribute(side, &role))
    return 0;
  double at[3], n[3], m[3];
  if (TWSMGetEdgeMidPoint(edge, at) || !TWGetFaceNormalAtPoint(face, at, n) || !TWGetFaceNormalAtPoint(side, at, m))
    return TW_E_FAIL;
  const double along = std::fabs(n[0] * m[0] + n[1] * m[1] + n[2] * m[2]);
  return along > kSquareWall && along < 1 - kSquareWall ? 1 : 0;
}

int TWSMDevelopLeaningWalls(int bendFace, const TWTmat &placement, const TWFrameSequence &sequence, double nf,
                            double thickness, std::vector<TWSMLeaningWall> *walls) {
  walls->clear();
  std::vector<int> edges;
  if (TWAskKernelList(QZ_FACE_ask_edges, bendFace, &edges)) return 0;
  NeutralDevelopment develop;
  int props = 0, surface = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  QZ_class_t klass = 0;
  if (TWSMGetSMProps(bendFace, &props) < 0 || QZ_FACE_ask_oriented_surf(bendFace, &surface, &orientation) ||
      !surface || QZ_ENTITY_ask_class(surface, &klass) || TWMathTmatInverse(placement, &develop.toModel))
    return 0;
  CTWScratchEntity fitted;
  develop.surface = surface;
  if (klass == QZ_CLASS_offset) {
    QZ_UVBOX_t box;
    QZ_tag_t bsurf = 0;
    if (QZ_SURF_ask_uvbox(surface, &box) || (QZ_SURF_make_bsurf(surface, &box, tw::kLinearTolerance, &bsurf) &&
                                             QZ_SURF_make_bsurf(surface, &box, 10 * tw::kLinearTolerance, &bsurf)))
      return 0;
    fitted = CTWScratchEntity(bsurf);
    develop.surface = bsurf;
  }
  develop.sense = orientation ? 1 : -1;
  develop.d = (props & TWSM_PROPS_INNER_FACE) ? thickness * nf : thickness - thickness * nf;
  develop.toLocal = placement;
  develop.sequence = &sequence;
  for (int edge : edges) {
    const int leans = TWSMWallLeansAcross(edge, bendFace);
    if (leans < 0) return 0;
    if (!leans) continue;
    const int wall = TWSMGetOtherFaceOfEdge(edge, bendFace);
    const int farEdge = FarEdgeOfWall(wall, edge, bendFace);
    // A wall that does not reach the other layer stays square, as every wall did before.
    if (!farEdge) continue;
    std::vector<TWPoint3> nearPoints, farPoints;
    if (!TWSMEdgePointsAtEvenSteps(edge, kWallSamples, &nearPoints) ||
        !TWSMEdgePointsAtEvenSteps(farEdge, kWallSamples, &farPoints)) return 0;
    // The rulings join the edges' points in the same order along the wall.
    if (TWDistance(nearPoints.front(), farPoints.back()) < TWDistance(nearPoints.front(), farPoints.front()))
      std::reverse(farPoints.begin(), farPoints.end());
    if (!CrossSectionPartners(develop.surface, nearPoints, farEdge, &farPoints)) return 0;
    TWSMLeaningWall w;
    w.edge = edge;
    bool developed = true;
    for (std::size_t i = 0; developed && i < nearPoints.size(); ++i) {
      TWPoint3 a{}, b{};
      developed = develop(nearPoints[i], &a) && develop(farPoints[i], &b);
      w.near.push_back(a);
      w.far.push_back(b);
    }
    // A lean that cannot be developed would be lost with the wall left square: no flat then.
    if (!developed) return 0;
    walls->push_back(std::move(w));
  }
  return 1;
}

int TWSMLeanSlabWalls(const std::vector<TWSMLeaningWall> &walls, const TWTagPairArray &pairs,
                      double thickness, const TWVector3 &direction) {
  const TWVector3 along = TWUnitVector(direction);
  // The kernel copies the surfaces and curves it takes: these go on every way out.
  struct Scratch {
    std::vector<QZ_tag_t> surfaces, curves;
    ~Scratch() {
      TWDeleteScratch(static_cast<int>(surfaces.size()), surfaces.data());
      TWDeleteScratch(static_cast<int>(curves.size()), curves.data());
    }
  } scratch;
  std::vector<QZ_tag_t> &surfaces = scratch.surfaces, &curves = scratch.curves;
  std::vector<QZ_tag_t> faces, edges;
  std::vector<QZ_logical_t> senses;
  for (const TWSMLeaningWall &w : walls) {
    const int pair = TWPairArrayFindByFirst(&pairs, w.edge);
    if (pair < 0 || !pairs.data[pair].second) return 0;
    const int slabEdge = pairs.data[pair].second;
    // A slab edge standing for several model edges (straight ones along one line made one) has a
    // wall that only partly leans: it stays square.
    int shared = 0;
    for (int i = 0; i < pairs.size; ++i) shared += pairs.data[i].second == slabEdge ? 1 : 0;
    if (shared > 1) continue;
    int n = 0;
    TWKernelArray<int> across;
    if (QZ_EDGE_ask_faces(slabEdge, &n, across.out()) || n != 2) return 0;
    double at[3];
    if (TWSMGetEdgeMidPoint(slabEdge, at)) return 0;
    int square = 0;
    double squareNormal[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
      double m[3];
      if (TWGetFaceNormalAtPoint(across[i], at, m) != 1) return 0;
      if (std::fabs(TWDot(TWVectorFrom(m), along)) < 0.5) {
        square = across[i];
        TWCopyXYZ(squareNormal, m);
      }
    }
    if (!square) return 0;
    std::vector<TWPoint3> behind;
    for (const TWPoint3 &p : w.far) behind.push_back(p + thickness * along);
    QZ_tag_t surface = 0;
    QZ_UVBOX_t box;
    if (!RuledWall(w.near, behind, thickness, &surface, &box)) {
      TWDeleteScratch(surface);
      return 0;
    }
    surfaces.push_back(surface);
    faces.push_back(square);
    QZ_logical_t sense = QZ_LOGICAL_true;
    if (!SenseOn(surface, TWPointFrom(at), TWVectorFrom(squareNormal), &sense)) return 0;
    senses.push_back(sense);
    // The wall's edges are given the ruled surface's boundary curves: the kernel's own intersections
    // of the ruled surface with the slab's ends ran the end edges past the layers.
    if (!WallEdgeCurves(square, surface, box, &edges, &curves)) return 0;
  }
  if (faces.empty()) return 1;
  QZ_FACE_replace_surfs_o_t options{};
  options.o_t_version = 6;
  options.n_edge_data = static_cast<int>(edges.size());
  options.edge_data_edges = edges.data();
  options.edge_data_curves = curves.data();
  std::vector<double> tolerances(edges.size(), tw::kLinearTolerance);
  options.edge_data_tolerances = tolerances.data();
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  // The faces and edges take copies of the surfaces and curves.
  const bool leaned =
      TW_QZ_FACE_replace_surfs_3(static_cast<int>(faces.size()), faces.data(), surfaces.data(), senses.data(),
                                 tw::kLinearTolerance, &options, nullptr, results.Out()) == 0 &&
      results->status == QZ_local_status_ok_c;
  return leaned ? 1 : 0;
}

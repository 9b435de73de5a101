#include "unfold/developed_walls.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <cmath>
#include <functional>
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
#include "unfold/developed_point_map.h"
#include "unfold/frame_sequence.h"
#include "unfold/pair_arrays.h"
#include "unfold/refolded_boundary.h"

namespace {

// A side face whose normal is this close to square with the bend face's stands square to it.
constexpr double kSquareWall = 1e-4;
// Points along each edge of a leaning wall.
constexpr int kWallSamples = 17;
// Points along each edge of a leaning wall the refold leans back: its layers are curved, and the
// ruled wall's edges must lie on them (with 17 a spline's ends stood 7.5e-6 off them, with 65
// 1.5e-8).
constexpr int kRefoldWallSamples = 65;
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

// The surface's direction of greatest curvature at its point nearest the point (square to a
// developable surface's ruling); false when the kernel cannot say.
bool CurvedDirection(QZ_tag_t surface, const TWPoint3 &point, TWVector3 *direction) {
  QZ_UV_t uv;
  QZ_VECTOR_t n, d1, d2;
  double k1 = 0, k2 = 0;
  if (!NearestUV(surface, point, &uv) || QZ_SURF_eval_curvature(surface, uv, &n, &d1, &d2, &k1, &k2)) return false;
  *direction = TWUnitVector(TWVectorFrom(std::fabs(k1) >= std::fabs(k2) ? d1 : d2));
  return true;
}

// Each inner near point's partner on the far polyline (dense, its ends the far edge's): where the
// polyline crosses the plane through the near point with the normal planeNormal gives for it.
// The ends pair with the polyline's ends (the wall's end edges join them). False when a plane
// misses the polyline or a normal cannot be had.
bool PartnersInPlanes(const std::vector<TWPoint3> &near, const std::vector<TWPoint3> &dense,
                      const std::function<bool(const TWPoint3 &, TWVector3 *)> &planeNormal,
                      std::vector<TWPoint3> *far) {
  if (near.size() < 2 || dense.size() < 2) return false;
  far->assign(near.size(), dense.front());
  far->back() = dense.back();
  for (std::size_t i = 1; i + 1 < near.size(); ++i) {
    TWVector3 across{};
    if (!planeNormal(near[i], &across)) return false;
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

// The far edge read at dense even steps, running the way the near points run.
bool DenseFarEdge(int farEdge, const std::vector<TWPoint3> &near, std::vector<TWPoint3> *dense) {
  if (!TWSMEdgePointsAtEvenSteps(farEdge, kPartnerSteps * kWallSamples, dense) || dense->empty()) return false;
  if (TWDistance(near.front(), dense->back()) < TWDistance(near.front(), dense->front()))
    std::reverse(dense->begin(), dense->end());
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
    if (!NearestUV(surface, point, &uv) ||
        QZ_SURF_eval_with_normal(surface, uv, 0, 0, QZ_LOGICAL_false, &foot, &normal))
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

// How far the farthest of the points stands off the plane (a surface of class plane).
double PlaneOffset(QZ_tag_t plane, const std::vector<TWPoint3> &a, const std::vector<TWPoint3> &b) {
  QZ_PLANE_sf_t sf{};
  if (QZ_PLANE_ask(plane, &sf)) return 1e300;
  const TWPoint3 origin = TWPointFrom(sf.basis_set.location);
  const TWVector3 normal = TWUnitVector(TWVectorFrom(sf.basis_set.axis));
  double worst = 0;
  for (const auto *points : {&a, &b})
    for (const TWPoint3 &p : *points) worst = std::max(worst, std::fabs(TWDot(p - origin, normal)));
  return worst;
}

// The points moved square onto the plane (a surface of class plane); false when it cannot be read.
bool IntoPlane(QZ_tag_t plane, std::vector<TWPoint3> *a, std::vector<TWPoint3> *b) {
  QZ_PLANE_sf_t sf{};
  if (QZ_PLANE_ask(plane, &sf)) return false;
  const TWPoint3 origin = TWPointFrom(sf.basis_set.location);
  const TWVector3 normal = TWUnitVector(TWVectorFrom(sf.basis_set.axis));
  for (auto *points : {a, b})
    for (TWPoint3 &p : *points) p = p - TWDot(p - origin, normal) * normal;
  return true;
}

// The plane of a planar face beside the wall (across one of its edges other than the two on the
// layers) in which the points lie, as measured points do; 0 when there is none. A wall refolded
// into the plane of the wall it continues (a flat cut run on through the bend) takes that plane,
// so that the two come back one face.
QZ_tag_t PlaneOfNeighbour(int wall, int nearEdge, int farEdge, const std::vector<TWPoint3> &a,
                          const std::vector<TWPoint3> &b) {
  std::vector<int> edges;
  if (TWAskKernelList(QZ_FACE_ask_edges, wall, &edges)) return 0;
  for (int e : edges) {
    if (e == nearEdge || e == farEdge) continue;
    const int beside = TWSMGetOtherFaceOfEdge(e, wall);
    QZ_tag_t surface = 0;
    QZ_class_t klass = 0;
    if (!beside || QZ_FACE_ask_surf(beside, &surface) || !surface || QZ_ENTITY_ask_class(surface, &klass) ||
        klass != QZ_CLASS_plane)
      continue;
    if (PlaneOffset(surface, a, b) <= tw::kMeasuredPointTolerance) return surface;
  }
  return 0;
}

// A square wall of a solid made from a sheet (the slab of the unbend, the refold's piece) and the
// wall's rulings to lean it along: near on the sheet's layer, far on the other.
struct SquareWall {
  int face = 0;
  TWPoint3 at{};       // a point of the wall, where its normal is taken
  TWVector3 normal{};  // the wall's normal there
  std::vector<TWPoint3> near, far;
  int plane = 0;       // a plane the rulings lie in, which the wall takes instead (0: none)
};

// The face across the edge that stands square to the layers (its normal across the thickness
// direction), with its normal at the edge's middle; false when there is none.
bool SquareWallAt(int edge, const TWVector3 &across, SquareWall *wall) {
  int n = 0;
  TWKernelArray<int> faces;
  double at[3];
  if (QZ_EDGE_ask_faces(edge, &n, faces.out()) || n != 2 || TWSMGetEdgeMidPoint(edge, at)) return false;
  for (int i = 0; i < n; ++i) {
    double m[3];
    if (TWGetFaceNormalAtPoint(faces[i], at, m) != 1) return false;
    if (std::fabs(TWDot(TWVectorFrom(m), across)) < 0.5) {
      wall->face = faces[i];
      wall->at = TWPointFrom(at);
      wall->normal = TWVectorFrom(m);
    }
  }
  return wall->face != 0;
}

// Each square wall takes the surface ruled through its rulings (or the plane they lie in), its
// four edges that surface's boundary curves, in one change. 1, or 0 when a surface cannot be made
// or the kernel refuses the change (the solid then as it was).
int LeanSquareWalls(const std::vector<SquareWall> &walls, double thickness) {
  // The kernel copies the surfaces and curves it takes: these go on every way out.
  struct Scratch {
    std::vector<QZ_tag_t> surfaces, curves;
    ~Scratch() {
      TWDeleteScratch(static_cast<int>(surfaces.size()), surfaces.data());
      TWDeleteScratch(static_cast<int>(curves.size()), curves.data());
    }
  } scratch;
  std::vector<QZ_tag_t> &surfaces = scratch.surfaces, &curves = scratch.curves;
  std::vector<QZ_tag_t> faces, edges, wallSurfaces;
  std::vector<QZ_logical_t> senses;
  for (const SquareWall &w : walls) {
    QZ_tag_t surface = 0;
    QZ_UVBOX_t box;
    if (!RuledWall(w.near, w.far, thickness, &surface, &box)) {
      TWDeleteScratch(surface);
      return 0;
    }
    surfaces.push_back(surface);
    faces.push_back(w.face);
    // The wall's new surface: the plane its rulings lie in when it has one (so that it stays one
    // face with the walls beside it), else the ruled surface; either way its edges take the
    // ruled surface's boundary curves.
    QZ_tag_t wallSurface = surface;
    if (w.plane) {
      QZ_tag_t copy = 0;
      if (QZ_ENTITY_copy(w.plane, &copy) || !copy) return 0;
      surfaces.push_back(copy);
      wallSurface = copy;
    }
    QZ_logical_t sense = QZ_LOGICAL_true;
    if (!SenseOn(wallSurface, w.at, w.normal, &sense)) return 0;
    senses.push_back(sense);
    // The wall's edges are given the ruled surface's boundary curves: the kernel's own intersections
    // of the ruled surface with the solid's ends ran the end edges past the layers.
    if (!WallEdgeCurves(w.face, surface, box, &edges, &curves)) return 0;
    wallSurfaces.push_back(wallSurface);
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
      TW_QZ_FACE_replace_surfs_3(static_cast<int>(faces.size()), faces.data(), wallSurfaces.data(), senses.data(),
                                 tw::kLinearTolerance, &options, nullptr, results.Out()) == 0 &&
      results->status == QZ_local_status_ok_c;
  return leaned ? 1 : 0;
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
    // Each ruling joins a near point to the far edge's point in the plane of the surface's ruling
    // and normal there, which the development carries whole (the far edge's own even steps need
    // not lie in it).
    std::vector<TWPoint3> nearPoints, farPoints, dense;
    if (!TWSMEdgePointsAtEvenSteps(edge, kWallSamples, &nearPoints) || !DenseFarEdge(farEdge, nearPoints, &dense) ||
        !PartnersInPlanes(nearPoints, dense, [&](const TWPoint3 &p, TWVector3 *across) {
          return CurvedDirection(develop.surface, p, across);
        }, &farPoints))
      return 0;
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
  std::vector<SquareWall> squares;
  for (const TWSMLeaningWall &w : walls) {
    const int pair = TWPairArrayFindByFirst(&pairs, w.edge);
    if (pair < 0 || !pairs.data[pair].second) return 0;
    const int slabEdge = pairs.data[pair].second;
    // A slab edge standing for several model edges (straight ones along one line made one) has a
    // wall that only partly leans: it stays square.
    int shared = 0;
    for (int i = 0; i < pairs.size; ++i) shared += pairs.data[i].second == slabEdge ? 1 : 0;
    if (shared > 1) continue;
    SquareWall square;
    if (!SquareWallAt(slabEdge, along, &square)) return 0;
    square.near = w.near;
    for (const TWPoint3 &p : w.far) square.far.push_back(p + thickness * along);
    squares.push_back(std::move(square));
  }
  return LeanSquareWalls(squares, thickness);
}

int TWSMWallsTheRefoldCannotLean(int face) {
  std::vector<int> edges;
  if (TWAskKernelList(QZ_FACE_ask_edges, face, &edges)) return TW_E_FAIL;
  for (int edge : edges) {
    const int leans = TWSMWallLeansAcross(edge, face);
    if (leans < 0) return leans;
    if (leans && !FarEdgeOfWall(TWSMGetOtherFaceOfEdge(edge, face), edge, face)) return 1;
  }
  return 0;
}

int TWSMLeanRefoldedWalls(int face, const TWSMDevelopedRefoldPlace &r, int piece) {
  std::vector<int> edges;
  if (TWAskKernelList(QZ_FACE_ask_edges, face, &edges)) return 0;
  const TWVector3 flatNormal = TWUnitVector(r.direction);
  // The refold's sheet runs along the flat face's normal where the two meet (as placed).
  QZ_UV_t uv;
  QZ_VECTOR_t foot, normal;
  if (!NearestUV(r.surface, r.point, &uv) ||
      QZ_SURF_eval_with_normal(r.surface, uv, 0, 0, QZ_LOGICAL_false, &foot, &normal))
    return 0;
  const double sense = TWDot(TWVectorFrom(normal), flatNormal) >= 0 ? 1 : -1;
  // A point of the flat face refolded, then moved along the sheet's normal by the offset (from the
  // neutral surface); the normal along with it.
  const auto refold = [&](const TWPoint3 &q, double offset, TWPoint3 *out, TWVector3 *along) {
    TWPoint3 onSurface{};
    int on = 0;
    QZ_UV_t at;
    QZ_VECTOR_t p, n;
    if (!TWSMMapFlatPointOntoDevelopedSurface(q, r.formed, r.flat, r.surface, &onSurface, &on) || !on ||
        !NearestUV(r.surface, onSurface, &at) ||
        QZ_SURF_eval_with_normal(r.surface, at, 0, 0, QZ_LOGICAL_false, &p, &n))
      return false;
    *along = sense * TWUnitVector(TWVectorFrom(n));
    *out = TWMathTransformPoint(r.placement, TWPointFrom(p)) + offset * *along;
    return true;
  };
  // Across the flat strip's rung nearest the point, in the flat face's plane.
  const auto acrossRung = [&](const TWPoint3 &p, TWVector3 *across) {
    int k = -1;
    if (!TWFindNearestFrame(p, r.flat, &k) || k < 0) return false;
    const TWVector3 rung = r.flat->second.data[k / 2] - r.flat->first.data[k / 2];
    *across = TWUnitVector(TWCross(rung, flatNormal));
    return TWLength(*across) > 0.5;
  };
  const double toLayer = r.thickness - r.thickness * r.K, toOther = -r.thickness * r.K;
  std::vector<int> pieceEdges;
  if (TWAskKernelList(QZ_BODY_ask_edges, piece, &pieceEdges)) return 0;
  std::vector<SquareWall> squares;
  for (int edge : edges) {
    const int leans = TWSMWallLeansAcross(edge, face);
    if (leans < 0) return 0;
    if (!leans) continue;
    const int wall = TWSMGetOtherFaceOfEdge(edge, face);
    const int farEdge = FarEdgeOfWall(wall, edge, face);
    std::vector<TWPoint3> nearPoints, farPoints, dense;
    if (!farEdge || !TWSMEdgePointsAtEvenSteps(edge, kRefoldWallSamples, &nearPoints) ||
        !DenseFarEdge(farEdge, nearPoints, &dense) || !PartnersInPlanes(nearPoints, dense, acrossRung, &farPoints))
      return 0;
    SquareWall square;
    TWVector3 along{};
    for (std::size_t i = 0; i < nearPoints.size(); ++i) {
      // The far point refolds from its foot on the flat face, which the development moves.
      const TWPoint3 farFoot = farPoints[i] - TWDot(farPoints[i] - nearPoints[i], flatNormal) * flatNormal;
      TWPoint3 a{}, b{};
      TWVector3 unused{};
      if (!refold(nearPoints[i], toLayer, &a, i == nearPoints.size() / 2 ? &along : &unused) ||
          !refold(farFoot, toOther, &b, &unused))
        return 0;
      square.near.push_back(a);
      square.far.push_back(b);
    }
    // The piece's edge the flat edge refolded to: the one ending where the near rulings end.
    int pieceEdge = 0;
    for (int e : pieceEdges) {
      double s[3], t[3];
      if (TW_EDGE_ask_end_points(e, s, t) != 1) continue;
      const TWPoint3 ps = TWPointFrom(s), pt = TWPointFrom(t);
      const double apart = std::min(std::max(TWDistance(ps, square.near.front()), TWDistance(pt, square.near.back())),
                                    std::max(TWDistance(pt, square.near.front()), TWDistance(ps, square.near.back())));
      if (apart < tw::kMeasuredPointTolerance) {
        pieceEdge = e;
        break;
      }
    }
    square.plane = PlaneOfNeighbour(wall, edge, farEdge, square.near, square.far);
    // Rulings put into the plane, so that the edges made through them lie in it (they stand off
    // it across the wall, which barely moves them off the layers the wall stands square to).
    if (square.plane && !IntoPlane(square.plane, &square.near, &square.far)) return 0;
    SquareWall found;
    if (!pieceEdge || !SquareWallAt(pieceEdge, along, &found)) return 0;
    square.face = found.face;
    square.at = found.at;
    square.normal = found.normal;
    squares.push_back(std::move(square));
  }
  return LeanSquareWalls(squares, r.thickness);
}

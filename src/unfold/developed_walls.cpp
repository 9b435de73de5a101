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
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/edge_face_geometry.h"
#include "unfold/developed_edge_curves.h"
#include "unfold/edge_curve_unfold.h"
#include "unfold/frame_sequence.h"
#include "unfold/pair_arrays.h"

namespace {

// A side face whose normal is this close to square with the bend face's stands square to it.
constexpr double kSquareWall = 1e-4;
// Points along each edge of a leaning wall.
constexpr int kWallSamples = 17;

// The edge's points at even steps of its curve's interval, ends included.
bool EdgeSamples(int edge, int count, std::vector<TWPoint3> *out) {
  int curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_false, &curve, &klass, ends, &interval, &sense) || !curve) return false;
  out->clear();
  for (int i = 0; i < count; ++i) {
    const double t = interval.value[0] + (interval.value[1] - interval.value[0]) * i / (count - 1);
    QZ_VECTOR_t p;
    if (QZ_CURVE_eval(curve, t, 0, &p)) return false;
    out->push_back(TWPointFrom(p));
  }
  return true;
}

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

// Where a point of the bend region goes in the flat: its foot on the bend face's surface moved
// onto the neutral surface (depth d behind the face) and developed, in the model's frame.
struct NeutralDevelopment {
  int surface = 0;   // the face's surface, or a B-surface fitted to an offset one (which ranges slowly)
  double sense = 1;  // the face's normal along the surface's (1) or against it (-1)
  double d = 0;
  TWTmat toLocal{}, toModel{};
  const TWFrameSequence *sequence = nullptr;

  bool operator()(const TWPoint3 &point, TWPoint3 *out) const {
    const QZ_VECTOR_t at = TWToKernel(point);
    QZ_range_r_t range{};
    QZ_VECTOR_t foot, normal;
    if (QZ_GEOM_range_vector(surface, &at, nullptr, &range) || range.result != QZ_range_result_found_c ||
        QZ_SURF_eval_with_normal(surface, QZ_UV_t{{range.end[0].parameters[0], range.end[0].parameters[1]}}, 0, 0,
                                 QZ_LOGICAL_false, &foot, &normal))
      return false;
    const TWPoint3 neutral = TWPointFrom(foot) - (sense * d) * TWVectorFrom(normal);
    double local[3], developed[3];
    TWWrite(TWMathTransformPoint(toLocal, neutral), local);
    if (!TWSMDevelopPointByFrameSequence(local, sequence, developed)) return false;
    *out = TWMathTransformPoint(toModel, TWPointFrom(developed));
    return true;
  }
};

// The B-curve through the points, run on straight by the length beyond each end, so that the
// surface made from it reaches past the wall's neighbours. False when it cannot be made.
bool ExtendedCurve(const std::vector<TWPoint3> &points, double length, int *curve) {
  const std::size_t n = points.size();
  std::vector<QZ_VECTOR_t> through;
  through.push_back(TWToKernel(points[0] + length * TWUnitVector(points[0] - points[1])));
  for (const TWPoint3 &p : points) through.push_back(TWToKernel(p));
  through.push_back(TWToKernel(points[n - 1] + length * TWUnitVector(points[n - 1] - points[n - 2])));
  double interval[2];
  return TWSMBuildSplineThroughPoints(&through, false, curve, interval) == 0;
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
    if (!EdgeSamples(edge, kWallSamples, &nearPoints) || !EdgeSamples(farEdge, kWallSamples, &farPoints)) return 0;
    // The rulings join the edges' points in the same order along the wall.
    if (TWDistance(nearPoints.front(), farPoints.back()) < TWDistance(nearPoints.front(), farPoints.front()))
      std::reverse(farPoints.begin(), farPoints.end());
    TWSMLeaningWall w;
    w.edge = edge;
    bool developed = true;
    for (std::size_t i = 0; developed && i < nearPoints.size(); ++i) {
      TWPoint3 a{}, b{};
      developed = develop(nearPoints[i], &a) && develop(farPoints[i], &b);
      w.near.push_back(a);
      w.far.push_back(b);
    }
    if (developed) walls->push_back(std::move(w));
  }
  return 1;
}

int TWSMLeanSlabWalls(const std::vector<TWSMLeaningWall> &walls, const TWTagPairArray &pairs,
                      double thickness, const TWVector3 &direction) {
  const TWVector3 along = TWUnitVector(direction);
  std::vector<QZ_tag_t> faces, surfaces;
  const auto fail = [&] {
    TWDeleteScratch(static_cast<int>(surfaces.size()), surfaces.data());
    return 0;
  };
  for (const TWSMLeaningWall &w : walls) {
    const int pair = TWPairArrayFindByFirst(&pairs, w.edge);
    if (pair < 0 || !pairs.data[pair].second) return fail();
    const int slabEdge = pairs.data[pair].second;
    // A slab edge standing for several model edges (straight ones along one line made one) has a
    // wall that only partly leans: it stays square.
    int shared = 0;
    for (int i = 0; i < pairs.size; ++i) shared += pairs.data[i].second == slabEdge ? 1 : 0;
    if (shared > 1) continue;
    int n = 0;
    TWKernelArray<int> across;
    if (QZ_EDGE_ask_faces(slabEdge, &n, across.out()) || n != 2) return fail();
    double at[3];
    if (TWSMGetEdgeMidPoint(slabEdge, at)) return fail();
    int square = 0;
    for (int i = 0; i < n; ++i) {
      double m[3];
      if (TWGetFaceNormalAtPoint(across[i], at, m) != 1) return fail();
      if (std::fabs(TWDot(TWVectorFrom(m), along)) < 0.5) square = across[i];
    }
    if (!square) return fail();
    // Each ruling runs on past both layers by a quarter of itself.
    std::vector<TWPoint3> top, bottom;
    for (std::size_t i = 0; i < w.near.size(); ++i) {
      const TWPoint3 a = w.near[i], b = w.far[i] + thickness * along;
      top.push_back(a - 0.25 * (b - a));
      bottom.push_back(b + 0.25 * (b - a));
    }
    int c1 = 0, c2 = 0;
    QZ_tag_t surface = 0;
    if (!ExtendedCurve(top, 0.1 * thickness, &c1) || !ExtendedCurve(bottom, 0.1 * thickness, &c2)) {
      TWDeleteScratch(c1);
      return fail();
    }
    const QZ_error_t made = QZ_BCURVE_make_bsurf_lofted(c1, c2, &surface);
    TWDeleteScratch(c1);
    TWDeleteScratch(c2);
    if (made || !surface) return fail();
    faces.push_back(square);
    surfaces.push_back(surface);
  }
  // The faces take copies of the surfaces.
  int check = 0;
  const bool leaned = faces.empty() || (QZ_FACE_replace_surfs(static_cast<int>(faces.size()), faces.data(),
                                                               surfaces.data(), tw::kLinearTolerance, QZ_LOGICAL_true,
                                                               &check) == QZ_ERROR_no_errors &&
                                         check == QZ_local_check_ok_c);
  fail();
  return leaned ? 1 : 0;
}

/*
 * Compares two edges by curve class first, then by direction, and last by distances. Line and
 * circle pairs are settled by direction alone, however far apart they lie; other pairs must also
 * keep an even gap. An unreadable geometry or length gives 0.
 */
#include "sheetmetal/edge_curve_similarity.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "sheetmetal/edge_comparisons.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/sm_distances.h"

namespace {

struct EdgeCurve {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
};

bool Read(int edge, EdgeCurve *g) {
  return QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &g->curve, &g->klass, g->ends, &g->interval, &g->sense) ==
             QZ_ERROR_no_errors &&
         g->curve;
}

double Distance(const double *a, const double *b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Distance from the point to the curve; a failed range counts as far away.
double ToCurve(const QZ_VECTOR_t &p, int curve) {
  QZ_range_r_t r{};
  if (QZ_GEOM_range_vector(curve, &p, nullptr, &r) || r.result != QZ_range_result_found_c) return 1e5;
  return r.distance;
}

void UnitChord(const EdgeCurve &g, double out[3]) {
  const double d = Distance(g.ends[0].coord, g.ends[1].coord);
  for (int i = 0; i < 3; ++i) out[i] = (g.ends[1].coord[i] - g.ends[0].coord[i]) / d;
}

}  // namespace

int TWSMAreEdgeCurvesSimilar(int edgeA, int edgeB, int sameClass) {
  EdgeCurve a, b;
  if (!Read(edgeA, &a) || !Read(edgeB, &b)) return 0;
  if (sameClass && a.klass != b.klass) return 0;
  // Only the first class is tested, so without sameClass a line paired with another curve also
  // goes to the parallel test.
  if (a.klass == QZ_CLASS_line) return TWSMAreLinearEdgesParallel(edgeA, edgeB) ? 1 : 0;
  if (a.klass == QZ_CLASS_circle && b.klass == QZ_CLASS_circle) {
    QZ_CIRCLE_sf_t ca{}, cb{};
    if (QZ_CIRCLE_ask(a.curve, &ca) || QZ_CIRCLE_ask(b.curve, &cb)) return 0;
    const double *x = ca.basis_set.axis.coord, *y = cb.basis_set.axis.coord;
    // The absolute value lets opposite axes agree; radii and centres play no part.
    return std::fabs(1.0 - std::fabs(x[0] * y[0] + x[1] * y[1] + x[2] * y[2])) < tw::kPointTolerance ? 1 : 0;
  }
  const bool openA = Distance(a.ends[0].coord, a.ends[1].coord) > tw::kLinearTolerance;
  const bool openB = Distance(b.ends[0].coord, b.ends[1].coord) > tw::kLinearTolerance;
  // A closed edge has no chord, and UnitChord would divide by zero.
  if (openA && openB) {
    double ua[3], ub[3];
    UnitChord(a, ua);
    UnitChord(b, ub);
    // The bound is about 0.707: chords 30 degrees apart give 0.866 and go on, 60 degrees give 0.5
    // and fail.
    if (std::fabs(ua[0] * ub[0] + ua[1] * ub[1] + ua[2] * ub[2]) < std::cos(tw::kPi / 4)) return 0;
  }
  double lengthA = 0, lengthB = 0;
  if (TWSMGetEdgeLength(edgeA, &lengthA) || TWSMGetEdgeLength(edgeB, &lengthB)) return 0;
  const double gap = TWGetMinimumDistance(edgeA, edgeB);
  // The nearer end of b can stand in for either end of a, which helps when a reaches past b.
  const double fromB = std::fmin(ToCurve(b.ends[0], a.curve), ToCurve(b.ends[1], a.curve));
  const double m1 = std::fmin(ToCurve(a.ends[0], b.curve), fromB);
  const double m2 = std::fmin(ToCurve(a.ends[1], b.curve), fromB);
  // With a gap of 2 and a length of 100, m1 must lie less than 1 from 2.
  if (std::fabs(m1 - gap) >= 0.01 * lengthA) return 0;
  return std::fabs(m2 - gap) < 0.01 * lengthB ? 1 : 0;
}

#include "sheetmetal/curve_simplify.h"

#include <qz/qz.h>

#include <cstdio>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tw_math.h"
#include "sheetmetal/face_edge_relations.h"
#include "diagnostics/services.h"

namespace {

constexpr int kSamples = 7;

TWVector3 Unit(const TWVector3 &v) {
  const double l = TWMathLength(v);
  return l > 0 ? TWMathMakeVector(v.x / l, v.y / l, v.z / l) : v;
}

QZ_VECTOR_t Kernel(const TWVector3 &v) { return QZ_VECTOR_t{{v.x, v.y, v.z}}; }

// Every sample after the first must lie on the circle where the circle itself puts it.
bool CircleHoldsSamples(int circle, const TWVector3 *p) {
  for (int i = 1; i < kSamples; ++i) {
    const QZ_VECTOR_t q = Kernel(p[i]);
    double t = 0;
    QZ_VECTOR_t on;
    if (QZ_CURVE_parameterise_vector(circle, &q, &t) || QZ_CURVE_eval(circle, t, 0, &on)) return false;
    const TWVector3 v = TWMathMakeVector(on.coord[0], on.coord[1], on.coord[2]);
    if (TWVectorsDiffer(&v, &p[i])) return false;
  }
  return true;
}

}  // namespace

int KrMSimplifyCurveToLineOrCircle(int curve, const double interval[2], int *simple) {
  if (!simple) return 0;
  *simple = 0;
  if (!interval) return 0;
  TWVector3 p[kSamples];
  for (int i = 0; i < kSamples; ++i) {
    QZ_VECTOR_t v;
    if (QZ_CURVE_eval(curve, interval[0] + i * (interval[1] - interval[0]) / (kSamples - 1), 0, &v)) return 0;
    p[i] = TWMathMakeVector(v.coord[0], v.coord[1], v.coord[2]);
  }

  if (TWVectorsDiffer(&p[0], &p[kSamples - 1])) {
    const TWVector3 d = Unit(p[kSamples - 1] - p[0]);
    bool straight = true;
    for (int i = 1; i < kSamples - 1 && straight; ++i) {
      const TWVector3 w = p[i] - p[0];
      straight = TWMathLength(w - TWDot(w, d) * d) <= tw::kLinearTolerance;
    }
    if (straight) {
      QZ_LINE_sf_t sf{{Kernel(p[0]), Kernel(d)}};
      if (QZ_LINE_create(&sf, simple)) {
        *simple = 0;
        return 0;
      }
      return 1;
    }
  }

  const TWVector3 u = Unit(p[1] - p[0]);
  const TWVector3 v = Unit(p[2] - p[1]);
  if (TWMathLength(u - v) < tw::kLinearTolerance) return 0;
  const TWVector3 n = Unit(TWCross(u, v));
  const TWVector3 b = Unit(TWCross(n, u));
  const TWVector3 c = Unit(TWCross(n, v));
  const TWVector3 m1 = 0.5 * (p[0] + p[1]);
  const TWVector3 m2 = 0.5 * (p[1] + p[2]);
  const double cb = TWMathLength(TWCross(c, b));
  if (cb < tw::kParallelTolerance) return 0;
  const double s = TWMathLength(TWCross(m1 - m2, c)) / cb;
  const TWVector3 centre = m1 + s * b;
  QZ_CIRCLE_sf_t sf{{Kernel(centre), Kernel(n), Kernel(Unit(p[0] - centre))}, TWMathLength(centre - p[0])};
  int circle = 0;
  if (QZ_CIRCLE_create(&sf, &circle)) return 0;
  if (!CircleHoldsSamples(circle, p)) {
    // The trial circle is ours and nothing else refers to it.
    TWDeleteScratch(circle);
    return 0;
  }
  *simple = circle;
  return 1;
}

namespace {

// One edge's reset; one that does not reach the session precision is reported (when asked) here,
// not by the caller.
bool ResetOne(int edge, bool report) {
  int state = QZ_reset_prec_ok_c;
  if (QZ_EDGE_reset_precision(edge, &state) == 0 && state == QZ_reset_prec_ok_c) return true;
  if (report) TWPrintMessage("KrMResetEdgePrecision : Failed to reset edge precision\n");
  return false;
}

int ResetEdgePrecision(int edge, bool report) {
  QZ_tag_t vertices[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, vertices) != 0) return 0;
  if (!ResetOne(edge, report)) return 0;
  for (int k = 0; k < 2; ++k) {
    const QZ_tag_t vertex = vertices[k];
    if (!vertex || (k == 1 && vertex == vertices[0])) continue;
    double precision = 0;
    if (QZ_VERTEX_ask_precision(vertex, &precision) != 0) return 0;
    if (precision <= tw::kLinearTolerance) continue;
    int n = 0;
    TWKernelArray<QZ_tag_t> edges;
    TWKernelArray<QZ_logical_t> orients;
    if (QZ_VERTEX_ask_oriented_edges(vertex, &n, edges.out(), orients.out()) != 0) return 0;
    bool ok = true;
    for (int i = 0; i < n && ok; ++i)
      if (edges[i] != edge) ok = ResetOne(edges[i], report);
    if (!ok) return 0;
  }
  return 1;
}

}  // namespace

int KrMResetEdgePrecision(int edge) { return ResetEdgePrecision(edge, true); }

namespace {

struct EdgeCurve {
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2] = {};
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
};

bool AskEdgeCurve(int edge, EdgeCurve *g) {
  return QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &g->curve, &g->cls, g->ends, &g->interval, &g->sense) == 0 &&
         g->curve;
}

// The curve running the other way (a new free curve), or 0.
QZ_tag_t Reversed(QZ_tag_t curve) {
  QZ_tag_t r = 0;
  return QZ_CURVE_make_curve_reversed(curve, &r) ? 0 : r;
}

}  // namespace

// The simplification is a tidying its callers do not depend on: an edge whose precision cannot be
// brought down keeps its curve without a report. Such an edge lies on a fitted surface: a lofted
// cone patch meets the circle its corner arc's B-curve runs on only within about 1e-7, and an
// exact circle would meet it no closer.
int KrMSimplifyEdgeCurve(int edge) {
  EdgeCurve g;
  if (!AskEdgeCurve(edge, &g)) return 0;
  if (g.cls == QZ_CLASS_line || g.cls == QZ_CLASS_circle || g.cls == QZ_CLASS_ellipse) {
    (void)ResetEdgePrecision(edge, false);  // an exact curve needs only its precision brought down
    return 0;
  }
  CTWScratchBody simple;  // the new curve until the edge holds it
  const double interval[2] = {g.interval.value[0], g.interval.value[1]};
  int made = 0;
  if (!KrMSimplifyCurveToLineOrCircle(g.curve, interval, &made) || !made) return 0;
  simple.Reset(made);
  if (!ResetEdgePrecision(edge, false) || !AskEdgeCurve(edge, &g)) return 0;
  if (!g.sense) {
    const QZ_tag_t turned = Reversed(simple.Get());
    if (!turned) return 0;
    simple.Reset(turned);
  }
  const QZ_tag_t old = g.curve;
  const QZ_tag_t edges[1] = {static_cast<QZ_tag_t>(edge)};
  if (QZ_TOPOL_detach_geom(1, edges)) return 0;
  const QZ_tag_t curves[1] = {simple.Get()};
  if (QZ_EDGE_attach_curves(1, edges, curves) == 0) {
    simple.Release();
    return 1;
  }
  // Put the old curve back as it ran.
  const QZ_tag_t back[1] = {old};
  if (QZ_EDGE_attach_curves(1, edges, back))
    TWPrintMessage("KrMSimplifyEdgeCurve : Failed to restore the edge's curve\n");
  return 0;
}

int KrMSimplifyBodyEdges(int body) {
  TWKernelArray<QZ_tag_t> edges;
  int err = QZ_BODY_ask_edges(body, edges.count_out(), edges.out());
  if (err) return err;
  for (QZ_tag_t e : edges) (void)KrMSimplifyEdgeCurve(e);  // an edge left as it was is no failure
  if ((err = QZ_TOPOL_delete_redundant(body))) return err;
  int n = 0;
  return QZ_BODY_simplify_geom(body, QZ_LOGICAL_false, &n, nullptr);
}

#include "surfacing/rib_profile_extension.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/crown_arc.h"
#include "featurecore/curve_imprint.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/thin_feature_defs.h"
#include "os/os.h"
#include "sheetmetal/edge_face_geometry.h"
#include "surfacing/rib_state.h"

namespace {

struct EdgeCurve {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
};

bool ReadEdgeCurve(int edge, EdgeCurve *out) {
  QZ_VECTOR_t ends[2];
  return QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &out->curve, &out->klass, ends, &out->interval, &out->sense) ==
         QZ_ERROR_no_errors;
}

bool IsArc(QZ_class_t klass) { return klass == QZ_CLASS_circle || klass == QZ_CLASS_ellipse; }

}  // namespace

int KrMAddPTDAttribute(int newEdge, int profileEdge) {
  const int def = KrMGetPTDAttributeDef();
  QZ_tag_t a = 0;
  if (!def || QZ_ATTRIB_create_empty(newEdge, def, &a) != QZ_ERROR_no_errors) return 0;
  return QZ_ATTRIB_set_ints(a, 0, 1, &profileEdge) == QZ_ERROR_no_errors ? 1 : 0;
}

int KrMExtendSingleEdgeWire(int *profile, int target, int *closed) {
  *closed = 0;
  std::vector<int> edges;
  if (TWAskKernelList(QZ_BODY_ask_edges, *profile, &edges) != QZ_ERROR_no_errors || edges.size() != 1) return 0;
  const int edge = edges[0];
  EdgeCurve c;
  if (!ReadEdgeCurve(edge, &c)) {
    TWOsDebuggerOutput("Failed to get curve from edge");
    return 0;
  }
  if (IsArc(c.klass)) {
    int added = 0;
    if (!TWImprintCurveOnBody(*profile, c.curve, c.interval.value[1], c.interval.value[0] + 2.0 * tw::kPi, true, &added))
      return 0;
    int type = 0;
    if (QZ_BODY_ask_type(*profile, &type) != QZ_ERROR_no_errors || type != QZ_BODY_type_sheet_c) return 0;
    if (!added || !KrMAddPTDAttribute(added, edge)) return 0;
    *closed = 1;
    return 1;
  }
  if (c.klass != QZ_CLASS_line) return 1;
  // A line runs on past the target's box both ways.
  QZ_VECTOR_t p[2], t[2];
  const double ends[2] = {c.interval.value[0], c.interval.value[1]};
  for (int k = 0; k < 2; ++k)
    if (QZ_CURVE_eval_with_tangent(c.curve, ends[k], 0, &p[k], &t[k]) != QZ_ERROR_no_errors) return 0;
  const double start[3] = {p[0].coord[0], p[0].coord[1], p[0].coord[2]};
  const double end[3] = {p[1].coord[0], p[1].coord[1], p[1].coord[2]};
  const double along[3] = {t[1].coord[0], t[1].coord[1], t[1].coord[2]};
  const double against[3] = {-t[0].coord[0], -t[0].coord[1], -t[0].coord[2]};
  double backVector[3], aheadVector[3];
  const TWBoxExtentArgs backArgs{target, start, against, 100.0, backVector};
  const TWBoxExtentArgs aheadArgs{target, end, along, 100.0, aheadVector};
  if (!TWGetBoxExtentAlongDirection(&backArgs) || !TWGetBoxExtentAlongDirection(&aheadArgs)) return 0;
  auto length = [](const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
  const double back = length(backVector), ahead = length(aheadVector);
  const double pieces[2][2] = {{ends[0] - back, ends[0]}, {ends[1], ends[1] + ahead}};
  for (const auto &piece : pieces) {
    int added = 0;
    if (!TWImprintCurveOnBody(*profile, c.curve, piece[0], piece[1], false, &added) || !added) return 0;
    if (!KrMAddPTDAttribute(added, edge)) return 0;
  }
  return 1;
}

int KrMExtendArcEnd(int edge, bool atWireStart, int *continuation) {
  *continuation = 0;
  EdgeCurve c;
  if (!ReadEdgeCurve(edge, &c) || !IsArc(c.klass)) return 0;
  const double s = c.interval.value[0], e = c.interval.value[1];
  const QZ_INTERVAL_t rest = atWireStart ? QZ_INTERVAL_t{{e - 2.0 * tw::kPi + KrMArcContinuationGap, s}}
                                         : QZ_INTERVAL_t{{e, s + 2.0 * tw::kPi - KrMArcContinuationGap}};
  QZ_tag_t copy = 0;
  if (QZ_ENTITY_copy(c.curve, &copy) != QZ_ERROR_no_errors) return 0;
  if (QZ_CURVE_make_wire_body(1, &copy, &rest, continuation) != QZ_ERROR_no_errors) return 0;
  TW_BODY_save_to_file(*continuation, "ext_arc");
  return 1;
}

namespace {

// The sphere a trimmed continuation keeps clear of what cut it.
constexpr double kJunctionClearance = 5e-5;
// The first compute versions whose untrimmed arc continuations keep the clearance, for the rib's
// extension option (1) and the web's (0).
constexpr int kArcClearanceVersionRib = 1;
constexpr int kArcClearanceVersionWeb = 2;

QZ_INTERVAL_t Span(const KrMContinuation &c) { return QZ_INTERVAL_t{{std::min(c.t0, c.t1), std::max(c.t0, c.t1)}}; }

bool PointAt(QZ_tag_t curve, double t, TWPoint3 *p, TWVector3 *tangent) {
  QZ_VECTOR_t at{}, d{};
  if (QZ_CURVE_eval_with_tangent(curve, t, 0, &at, &d) != QZ_ERROR_no_errors) return false;
  *p = TWPointFrom(at);
  if (tangent) *tangent = TWVectorFrom(d);
  return true;
}

// The parameters on the continuation where it meets the curve over its interval, going out from
// its joint (a meeting at the joint itself left out); false when the intersection fails.
// Intersection and parameterisation points are good only to the kernel's fit, so a hit is told
// from the joint, and placed on the continuation, at the fit tolerance.
bool Hits(const KrMContinuation &c, QZ_tag_t curve, QZ_INTERVAL_t interval, std::vector<double> *out) {
  out->clear();
  const QZ_INTERVAL_t own = Span(c);
  const QZ_intersect_o_t options{1, 0.0};
  int n = 0;
  TWKernelArray<QZ_VECTOR_t> points;
  TWKernelArray<double> params, others;
  TWKernelArray<int> types;
  if (QZ_CURVE_intersect_curve(c.curve, &own, curve, &interval, &options, &n, points.out(), params.out(),
                               others.out(), types.out()) != QZ_ERROR_no_errors)
    return false;
  TWPoint3 joint{};
  if (!PointAt(c.curve, c.joint, &joint, nullptr)) return false;
  for (int i = 0; i < n; ++i)
    if (TWDistance(TWPointFrom(points[i]), joint) >= tw::kKernelFitTolerance) out->push_back(params[i]);
  // Along a curve it overlaps, the continuation meets it where the overlap starts and ends: at
  // the ends of the other piece that lie on it (the intersection reports no overlap).
  QZ_logical_t same = QZ_LOGICAL_false;
  if (QZ_GEOM_is_coincident(c.curve, curve, &same) != QZ_ERROR_no_errors) return false;
  if (!same) return true;
  for (double end : interval.value) {
    TWPoint3 p{}, q{};
    double t = 0.0;
    if (!PointAt(curve, end, &p, nullptr)) return false;
    const QZ_VECTOR_t at = TWToKernel(p);
    if (QZ_CURVE_parameterise_vector(c.curve, &at, &t) != QZ_ERROR_no_errors || !PointAt(c.curve, t, &q, nullptr))
      return false;
    constexpr double fit = tw::kKernelFitTolerance;
    if (t < own.value[0] - fit || t > own.value[1] + fit || TWDistance(p, q) >= fit || TWDistance(p, joint) < fit)
      continue;
    out->push_back(t);
  }
  return true;
}

// Of the parameters, the one nearest the joint; false when there is none.
bool Nearest(const KrMContinuation &c, const std::vector<double> &hits, double *t) {
  if (hits.empty()) return false;
  *t = *std::min_element(hits.begin(), hits.end(),
                         [&](double a, double b) { return std::fabs(a - c.joint) < std::fabs(b - c.joint); });
  return true;
}

// The first point along the continuation, going out from its joint, where it meets the curve over
// its interval; false when none (or only at the joint).
bool FirstHit(const KrMContinuation &c, QZ_tag_t curve, QZ_INTERVAL_t interval, double *t) {
  std::vector<double> hits;
  return Hits(c, curve, interval, &hits) && Nearest(c, hits, t);
}

// The parameters where the continuation meets the faces, a meeting at the joint left out.
bool FaceHits(const KrMContinuation &c, const std::vector<int> &faces, std::vector<double> *out) {
  const QZ_INTERVAL_t own = Span(c);
  const QZ_intersect_o_t options{1, 0.0};
  TWPoint3 joint{};
  if (!PointAt(c.curve, c.joint, &joint, nullptr)) return false;
  for (int face : faces) {
    int n = 0;
    TWKernelArray<QZ_VECTOR_t> points;
    TWKernelArray<QZ_UV_t> uvs;
    TWKernelArray<double> params;
    TWKernelArray<int> types;
    if (QZ_FACE_intersect_curve(face, c.curve, &own, &options, &n, points.out(), uvs.out(), params.out(),
                                types.out()) != QZ_ERROR_no_errors)
      return false;
    for (int i = 0; i < n; ++i)
      if (TWDistance(TWPointFrom(points[i]), joint) >= tw::kKernelFitTolerance) out->push_back(params[i]);
  }
  return true;
}

bool ArcContinuation(int edge, bool atWireStart, KrMContinuation *c) {
  CTWScratchBody wire;
  if (!KrMExtendArcEnd(edge, atWireStart, wire.Out())) return false;
  std::vector<int> edges;
  if (TWAskKernelList(QZ_BODY_ask_edges, wire.Get(), &edges) != QZ_ERROR_no_errors || edges.size() != 1)
    return false;
  EdgeCurve own;
  if (!ReadEdgeCurve(edges[0], &own)) return false;
  // A free copy: the imprint attaches it to the new edge.
  QZ_tag_t copy = 0;
  if (QZ_ENTITY_copy(own.curve, &copy) != QZ_ERROR_no_errors) return false;
  c->curve = copy;
  c->t0 = own.interval.value[0];
  c->t1 = own.interval.value[1];
  // The continuation of the wire's start ends where the arc starts; that of its end starts there.
  c->joint = atWireStart ? c->t1 : c->t0;
  return true;
}

// How far along the continuation, from its joint, it first meets the target; false when it meets
// nothing. *failed when a face or an intersection cannot be had.
bool TargetHitLength(const KrMContinuation &c, int target, double *length, bool *failed) {
  int hit = 0;
  double t = 0.0;
  if (!KrMIntersectWireWithBody(c, target, &hit, &t)) {
    *failed = true;
    return false;
  }
  if (!hit) return false;
  const QZ_INTERVAL_t run{{std::min(c.joint, t), std::max(c.joint, t)}};
  if (QZ_CURVE_find_length(c.curve, &run, length) != QZ_ERROR_no_errors) {
    *failed = true;
    return false;
  }
  return true;
}

// Where two continuations cross: the first crossing going out along the side that meets the
// target sooner (the first side when neither or both meet it as soon), on both. False when they
// do not cross; *failed when a query fails.
bool Crossing(const std::vector<KrMContinuation> &all, int target, double *at0, double *at1, bool *failed) {
  double t = 0.0;
  if (!FirstHit(all[0], all[1].curve, Span(all[1]), &t)) return false;
  double near0 = 0.0, near1 = 0.0;
  const bool hit0 = TargetHitLength(all[0], target, &near0, failed);
  const bool hit1 = !*failed && TargetHitLength(all[1], target, &near1, failed);
  if (*failed) return false;
  const size_t decides = hit1 && (!hit0 || near1 < near0) ? 1 : 0;
  if (decides == 1 && !FirstHit(all[1], all[0].curve, Span(all[0]), &t)) return false;
  TWPoint3 p{};
  double other = 0.0;
  if (!PointAt(all[decides].curve, t, &p, nullptr)) return false;
  const QZ_VECTOR_t there = TWToKernel(p);
  if (QZ_CURVE_parameterise_vector(all[1 - decides].curve, &there, &other) != QZ_ERROR_no_errors) return false;
  *at0 = decides == 0 ? t : other;
  *at1 = decides == 0 ? other : t;
  return true;
}

// Deletes the continuations' curves that no edge took up.
void Release(std::vector<KrMContinuation> *all) {
  for (KrMContinuation &c : *all) {
    std::vector<int> edges;
    if (c.curve && TWAskKernelList(QZ_CURVE_ask_edges, c.curve, &edges) == QZ_ERROR_no_errors && edges.empty())
      TWDeleteScratch(c.curve);
  }
  all->clear();
}

// Cuts every continuation where it first meets the profile: true when one was cut.
bool TrimAtProfile(int profile, std::vector<KrMContinuation> *all, bool *failed) {
  bool cut = false;
  for (KrMContinuation &c : *all) {
    int hit = 0;
    double t = 0.0;
    if (!KrMIntersectWireWithBody(c, profile, &hit, &t)) {
      *failed = true;
      return false;
    }
    if (hit) {
      KrMTrimWireAtParameter(&c, t);
      cut = true;
    }
  }
  return cut;
}

// The several-edge extension once the continuations are made; they are released by the caller.
int TrimAndJoin(int *profile, int target, std::vector<KrMContinuation> &all, bool arcEnd,
                const double *depthOrThickness, TWVector3 extent, int extensionOption, int computeVersion,
                int *closed) {
  *closed = 0;
  if (all.size() != 2) return 0;
  bool failed = false;
  const bool trimmed = TrimAtProfile(*profile, &all, &failed);
  if (failed) return 0;
  // Two continuations along one curve meet at the middle of the first; two that cross are cut
  // at a crossing (an arc and a line may cross twice: the side that meets the target sooner says
  // which). Either closes the profile.
  bool joined = false;
  if (!KrMJoinOverlappingExtensions(&all, &joined)) return 0;
  double t0 = 0.0, t1 = 0.0;
  if (joined) {
    *closed = 1;
  } else if (Crossing(all, target, &t0, &t1, &failed)) {
    KrMTrimWireAtParameter(&all[0], t0);
    KrMTrimWireAtParameter(&all[1], t1);
    *closed = 1;
  } else if (failed) {
    return 0;
  }
  // An arc's continuation ends 2e-6 short of closing its circle, against its own profile: from
  // these versions on it keeps the full clearance from it as a trimmed one does.
  const bool arcClearance =
      arcEnd && computeVersion >= (extensionOption == 1 ? kArcClearanceVersionRib : kArcClearanceVersionWeb);
  if (!*closed && (trimmed || arcClearance)) {
    if (!KrMTrimExtensionsToSideWalls(*profile, depthOrThickness, extent, &all)) return 0;
    for (KrMContinuation &c : all)
      if (!KrMTrimExtensionBySphere(&c)) return 0;
  }
  for (size_t i = 0; i < all.size(); ++i) {
    const KrMContinuation &c = all[i];
    int added = 0;
    const bool closing = *closed && i + 1 == all.size();
    if (!TWImprintCurveOnBody(*profile, c.curve, std::min(c.t0, c.t1), std::max(c.t0, c.t1), closing, &added) ||
        !added || !KrMAddPTDAttribute(added, c.endEdge))
      return 0;
  }
  TW_BODY_save_to_file(*profile, "ext_wire");
  return 1;
}

}  // namespace

int KrMGetEndEdgeGeometry(int vertex, int *edge, int *atWireStart, int *curveClass) {
  bool ok = false;
  const std::vector<int> at = TWTopologyOf(vertex, TWEdgeClass, &ok);
  if (!ok || at.size() != 1) return 0;
  QZ_tag_t ends[2] = {0, 0};
  EdgeCurve c;
  if (QZ_EDGE_ask_vertices(at[0], ends) != QZ_ERROR_no_errors || !ReadEdgeCurve(at[0], &c)) return 0;
  *edge = at[0];
  *atWireStart = static_cast<int>(ends[0]) == vertex ? 1 : 0;
  *curveClass = c.klass;
  return 1;
}

int KrMExtendLineEnd(int edge, bool atWireStart, int target, KrMContinuation *c) {
  TWPoint3 s{}, e{};
  if (!TWSMGetEdgeVertexPoints(edge, &s, &e)) return 0;
  const TWVector3 out = atWireStart ? s - e : e - s;
  const TWPoint3 from = atWireStart ? s : e;
  double origin[3], along[3], reach[3];
  TWWrite(from, origin);
  TWWrite(out, along);
  const TWBoxExtentArgs args{target, origin, along, 100.0, reach};
  if (!TWGetBoxExtentAlongDirection(&args)) return 0;
  const TWVector3 v = TWVectorFrom(reach);
  const double length = TWLength(v);
  if (!(length > tw::kLinearTolerance)) return 0;
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = TWToKernel(from);
  sf.basis_set.axis = TWToKernel(TWUnit(v));
  QZ_tag_t line = 0;
  if (QZ_LINE_create(&sf, &line) != QZ_ERROR_no_errors) return 0;
  *c = KrMContinuation{.curve = line, .t0 = 0.0, .t1 = length, .joint = 0.0, .endEdge = edge};
  return 1;
}

int KrMIntersectWireWithBody(const KrMContinuation &c, int body, int *hit, double *t) {
  *hit = 0;
  std::vector<int> faces;
  if (TWAskKernelList(QZ_BODY_ask_faces, body, &faces) != QZ_ERROR_no_errors) return 0;
  std::vector<double> found;
  if (!faces.empty()) {
    if (!FaceHits(c, faces, &found)) return 0;
  } else {
    std::vector<int> edges;
    if (TWAskKernelList(QZ_BODY_ask_edges, body, &edges) != QZ_ERROR_no_errors) return 0;
    for (int e : edges) {
      EdgeCurve ec;
      std::vector<double> hits;
      if (!ReadEdgeCurve(e, &ec) || !Hits(c, ec.curve, ec.interval, &hits)) return 0;
      found.insert(found.end(), hits.begin(), hits.end());
    }
  }
  if (Nearest(c, found, t)) *hit = 1;
  return 1;
}

int KrMTrimWireAtParameter(KrMContinuation *c, double t) {
  (c->joint == c->t0 ? c->t1 : c->t0) = t;
  return 1;
}

double KrMPickExtremeParameter(const KrMContinuation &c, double kept, double t) {
  return std::fabs(t - c.joint) > std::fabs(kept - c.joint) ? t : kept;
}

// The step along the curve is the clearance over the curve's speed there (the tangent the kernel
// gives is a unit one, which would take an arc of radius r back r times the clearance).
int KrMTrimExtensionBySphere(KrMContinuation *c) {
  QZ_VECTOR_t at[2]{};
  if (QZ_CURVE_eval(c->curve, c->Far(), 1, at) != QZ_ERROR_no_errors) return 0;
  const double speed = TWLength(TWVectorFrom(at[1]));
  if (!(speed > 0.0)) return 0;
  const double step = kJunctionClearance / speed, far = c->Far();
  return KrMTrimWireAtParameter(c, far > c->joint ? far - step : far + step);
}

int KrMJoinOverlappingExtensions(std::vector<KrMContinuation> *all, bool *joined) {
  *joined = false;
  if (all->size() != 2) return 0;
  KrMContinuation &a = (*all)[0], &b = (*all)[1];
  QZ_logical_t same = QZ_LOGICAL_false;
  if (QZ_GEOM_is_coincident(a.curve, b.curve, &same) != QZ_ERROR_no_errors) return 0;
  if (!same) return 1;
  const double middle = 0.5 * (a.t0 + a.t1);
  TWPoint3 p{};
  if (!PointAt(a.curve, middle, &p, nullptr)) return 0;
  const QZ_VECTOR_t at = TWToKernel(p);
  double t = 0.0;
  if (QZ_CURVE_parameterise_vector(b.curve, &at, &t) != QZ_ERROR_no_errors) return 0;
  TWPoint3 q{};
  if (!PointAt(b.curve, t, &q, nullptr)) return 0;
  constexpr double fit = tw::kKernelFitTolerance;
  const bool within = t >= std::min(b.t0, b.t1) - fit && t <= std::max(b.t0, b.t1) + fit;
  if (!within || TWDistance(p, q) >= fit) return 1;
  KrMTrimWireAtParameter(&a, middle);
  KrMTrimWireAtParameter(&b, t);
  *joined = true;
  return 1;
}

int KrMTrimExtensionsToSideWalls(int profile, const double *distance, TWVector3 extent,
                                 std::vector<KrMContinuation> *all) {
  const KrMRibState &state = KrMGetRibState();
  const bool web = state.kind == KrMWebKind;
  if (!distance || !(web || state.finite)) return 1;
  const bool astride = web && state.thicknessSide == 0;
  std::vector<int> left, right;
  if (!KrMMakeSideOffsetWires(profile, extent, astride ? 0.5 * *distance : 0.0,
                              astride ? -0.5 * *distance : -*distance, &left, &right))
    return 0;
  std::vector<QZ_tag_t> scratch(left.begin(), left.end());
  scratch.insert(scratch.end(), right.begin(), right.end());
  CTWScratchList dropWires(&scratch);
  std::vector<int> walls = left;
  if (astride) walls.insert(walls.end(), right.begin(), right.end());
  for (KrMContinuation &c : *all) {
    double kept = c.joint;
    for (int wire : walls) {
      std::vector<int> edges;
      if (TWAskKernelList(QZ_BODY_ask_edges, wire, &edges) != QZ_ERROR_no_errors) return 0;
      for (int e : edges) {
        EdgeCurve ec;
        std::vector<double> hits;
        if (!ReadEdgeCurve(e, &ec) || !Hits(c, ec.curve, ec.interval, &hits)) return 0;
        for (double t : hits) kept = KrMPickExtremeParameter(c, kept, t);
      }
    }
    if (kept != c.joint) KrMTrimWireAtParameter(&c, kept);
  }
  return 1;
}

int KrMTrimAndJoinExtensions(int *profile, int target, std::vector<KrMContinuation> *all, bool arcEnd,
                             const double *depthOrThickness, TWVector3 extent, int extensionOption,
                             int computeVersion, int *closed) {
  const int done =
      TrimAndJoin(profile, target, *all, arcEnd, depthOrThickness, extent, extensionOption, computeVersion, closed);
  Release(all);
  return done;
}

int KrMExtendWireEnds(int *profile, int target, int *closed, const double *depthOrThickness, TWVector3 extent,
                      int extensionOption, int computeVersion) {
  *closed = 0;
  int open = 0, first = 0, second = 0;
  if (TWisOpenWire(*profile, &open, &first, &second) != 0 || !open || !first || !second) return 0;
  std::vector<KrMContinuation> all;
  bool arcEnd = false;
  for (int vertex : {first, second}) {
    int edge = 0, atWireStart = 0, klass = 0;
    KrMContinuation k;
    const bool made = KrMGetEndEdgeGeometry(vertex, &edge, &atWireStart, &klass) &&
                      (klass == QZ_CLASS_line ? KrMExtendLineEnd(edge, atWireStart != 0, target, &k) != 0
                       : IsArc(klass)         ? ArcContinuation(edge, atWireStart != 0, &k)
                                              : false);
    arcEnd = arcEnd || IsArc(klass);
    k.endEdge = edge;
    all.push_back(k);
    if (!made) {
      Release(&all);
      return 0;
    }
  }
  return KrMTrimAndJoinExtensions(profile, target, &all, arcEnd, depthOrThickness, extent, extensionOption,
                                  computeVersion, closed);
}

int KrMMakeSideOffsetWires(int profile, TWVector3 extent, double leftOffset, double rightOffset, std::vector<int> *left,
                           std::vector<int> *right) {
  left->clear();
  right->clear();
  const double length = TWLength(extent);
  if (!(length > tw::kLinearTolerance)) return 0;
  const QZ_VECTOR_t normal = TWToKernel(extent / length);
  for (auto [offset, out] : {std::pair{leftOffset, left}, std::pair{rightOffset, right}}) {
    TWKernelArray<QZ_tag_t> bodies;
    if (QZ_BODY_offset_planar_wire(profile, offset, &normal, 0, bodies.count_out(), bodies.out()) !=
        QZ_ERROR_no_errors) {
      TWOsDebuggerOutput("Could not offset body");
      for (int w : *left) TWDeleteScratch(w);
      left->clear();
      return 0;
    }
    out->assign(bodies.get(), bodies.get() + bodies.count());
  }
  for (int w : *left) TW_BODY_save_to_file(w, "loffwire");
  for (int w : *right) TW_BODY_save_to_file(w, "roffwire");
  return 1;
}

int KrMExtendProfileWire(int *profile, int target, int *closed, const double *depthOrThickness, TWVector3 extent,
                         int extensionOption, int computeVersion) {
  *closed = 0;
  std::vector<int> edges;
  if (TWAskKernelList(QZ_BODY_ask_edges, *profile, &edges) != QZ_ERROR_no_errors || edges.empty()) {
    TWOsDebuggerOutput("Failed to get edge count");
    return 0;
  }
  if (edges.size() == 1) {
    if (!KrMExtendSingleEdgeWire(profile, target, closed)) {
      TWOsDebuggerOutput("Failed to extend single edge wire");
      return 0;
    }
    TW_BODY_save_to_file(*profile, "extwire");
    return 1;
  }
  return KrMExtendWireEnds(profile, target, closed, depthOrThickness, extent, extensionOption, computeVersion);
}

// Compatible sections for the kernel loft: vertices imprinted so that every section has one at
// each place where another has one, with a vertex map for each such place; seam vertices of
// free-seam sections placed from their fixed neighbours; and maps made between existing maps by
// equalising the edge counts of the runs between them.
//
// A section is compared with the others by the fraction of its arc length, walked from its
// start vertex along the section: fraction 0 is the start, and two sections correspond where
// their fractions are equal.
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/services.h"
#include "featurecore/whole_body_operations.h"
#include "geomlib/geomlib_strings.h"
#include "kernelaccess/face_normals.h"
#include "loft/cross_section.h"
#include "loft/loft_profile.h"
#include "loft/position_queries.h"
#include "loft/wire_compatibility.h"
#include "math/tolerances.h"
#include "math/tw_math.h"

namespace {

// Imprints of the common fractions reuse a vertex this close.
constexpr double kImprintTolerance = 0.001;
// Fractions of two sections this close are one place (rounding of summed edge lengths).
constexpr double kSameFraction = 1e-9;
// The direction-equality and angle tests of the seam computation.
constexpr double kSeamAngleTolerance = tw::kAngleTolerance;
constexpr double kQuarterPi = tw::kPi / 4;
// The status of an array that cannot be had.
constexpr int kNoMemory = 901;

QZ_class_t ClassOf(int entity) {
  QZ_class_t cls = 0;
  return QZ_ENTITY_ask_class(entity, &cls) ? 0 : cls;
}

TWVector3 Rotated(const TWVector3 &v, const TWVector3 &axis, double angle) {
  return TWMathTransformVector(TWMathRotationTmat(TWPoint3{0, 0, 0}, axis, angle), v);
}

// A section walked from its first ordered vertex: each step's edge curve, the way along it, the
// vertex it leaves and the arc length at which it begins.
struct ArcLengthWalk {
  struct Step {
    int vertex = 0;
    QZ_tag_t curve = 0;
    QZ_INTERVAL_t interval{};
    bool fromStart = true;  // along the curve's interval
    double begin = 0.0;
    double length = 0.0;
  };
  std::vector<Step> steps;
  std::vector<int> vertices;  // in walking order, the far end of an open section last
  double total = 0.0;
};

int MakeWalk(const KrMLoftCrossSection &s, ArcLengthWalk *walk) {
  std::vector<int> ordered;
  if (int err = s.GetOrderedVertices(&ordered)) return err;
  if (ordered.empty()) return TW_E_FAIL;
  int v = ordered.front();
  for (size_t i = 0; i < ordered.size(); ++i) {
    int edge = 0, fin = 0;
    const int next = s.GetNextVertex(v, &edge, &fin);
    if (!edge) break;
    QZ_tag_t ends[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(edge, ends)) return TW_E_FAIL;
    // A wire's walk leaves by edges that start at the vertex, a sheet's by its fins.
    bool forward = static_cast<int>(ends[0]) == v;
    if (fin) {
      QZ_logical_t positive = 1;
      if (QZ_FIN_is_positive(fin, &positive)) return TW_E_FAIL;
      forward = positive != 0;
    }
    ArcLengthWalk::Step step;
    QZ_class_t cls = 0;
    QZ_VECTOR_t at[2];
    QZ_logical_t sense = 1;
    if (QZ_EDGE_ask_geometry(edge, 1, &step.curve, &cls, at, &step.interval, &sense) || !step.curve ||
        QZ_CURVE_find_length(step.curve, &step.interval, &step.length))
      return TW_E_FAIL;
    step.vertex = v;
    step.fromStart = forward == (sense != 0);
    step.begin = walk->total;
    walk->total += step.length;
    walk->steps.push_back(step);
    walk->vertices.push_back(v);
    v = next;
    if (!v || v == ordered.front()) break;
  }
  if (v && v != ordered.front()) walk->vertices.push_back(v);  // the far end of an open section
  return walk->total > 0.0 ? TW_OK : TW_E_FAIL;
}

// The fraction of the walk at each of its vertices.
std::vector<double> VertexFractions(const ArcLengthWalk &walk) {
  std::vector<double> f;
  for (const ArcLengthWalk::Step &step : walk.steps) f.push_back(step.begin / walk.total);
  if (walk.vertices.size() > walk.steps.size()) f.push_back(1.0);
  return f;
}

int PointAtFraction(const ArcLengthWalk &walk, double fraction, TWPoint3 *point) {
  const double d = fraction * walk.total;
  size_t k = 0;
  while (k + 1 < walk.steps.size() && d >= walk.steps[k + 1].begin) ++k;
  const ArcLengthWalk::Step &step = walk.steps[k];
  double t = 0.0;
  const double along = std::clamp(d - step.begin, 0.0, step.length);
  if (int err = KrMParamAtArcLength(step.curve, step.interval, step.fromStart, along, &t)) return err;
  QZ_VECTOR_t p;
  if (int err = QZ_CURVE_eval(step.curve, t, 0, &p)) return err;
  *point = TWPointFrom(p);
  return TW_OK;
}

// The direction of a whole ellipse's seam is turned towards its major axis by up to an eighth of
// pi times the flattening, the most half way between axes, as a ray at a parameter's angle
// crosses an ellipse nearer the major axis than that angle.
TWVector3 CorrectedForEllipse(const TWGCurveString &curve, const TWVector3 &normal, const TWVector3 &r) {
  if (curve.curves.empty() || curve.curves.front().kind != TWG_CURVE_CLOSED_CONIC) return r;
  const auto *conic = static_cast<const TWGConic *>(curve.curves.front().curve);
  const double q = conic->ratio;
  if (q == 1.0) return r;
  double c = (1.0 - q) * tw::kPi / 8;
  const TWVector3 e = TWVectorFrom(conic->xaxis);
  const double along = TWDot(e, r), across = TWDot(e, TWCross(normal, r));
  if ((along > 0 && across < 0) || (along <= 0 && across > 0)) c = -c;
  double b = TWMathAngle(e, r);
  if (std::fabs(b - tw::kPi) < kSeamAngleTolerance || std::fabs(b - tw::kPi / 2) < kSeamAngleTolerance ||
      b < kSeamAngleTolerance)
    b = 0.0;
  else
    while (b > kQuarterPi) b -= kQuarterPi;
  c *= b / kQuarterPi;
  return std::fabs(c) > kSeamAngleTolerance ? Rotated(r, normal, c) : r;
}

// The entities of the walk from `from` to `to` (once round when they are one vertex): the fin
// where the walk gives one, else the edge. Empty when the walk cannot leave `from`.
std::vector<int> WalkEntities(const KrMLoftCrossSection &s, int from, int to) {
  std::vector<int> out;
  TWKernelArray<QZ_tag_t> all;
  if (QZ_BODY_ask_edges(s.GetBody(), all.count_out(), all.out())) return out;
  int v = from;
  while (v && static_cast<int>(out.size()) < all.count()) {
    int edge = 0, fin = 0;
    v = s.GetNextVertex(v, &edge, &fin);
    if (!edge) break;
    out.push_back(fin ? fin : edge);
    if (v == to) break;
  }
  return out;
}

// The vertices the walk meets after `from` and before `to` (round to `from` when they are one).
std::vector<int> VerticesBetween(const KrMLoftCrossSection &s, int from, int to) {
  std::vector<int> out;
  TWKernelArray<QZ_tag_t> all;
  if (QZ_BODY_ask_vertices(s.GetBody(), all.count_out(), all.out())) return out;
  int v = s.GetNextVertex(from, nullptr, nullptr);
  while (v && v != to && static_cast<int>(out.size()) < all.count()) {
    out.push_back(v);
    v = s.GetNextVertex(v, nullptr, nullptr);
  }
  return out;
}

// The section's edge list gains the profile's edges (fins as their edges), back in chain order.
void AddProfileEdges(KrMLoftCrossSection *s, const KrMLoftProfile &profile) {
  for (int k = 0; k < profile.count; ++k) {
    int edge = static_cast<int>(profile.entities[k]);
    if (ClassOf(edge) == QZ_CLASS_fin) {
      QZ_tag_t e = 0;
      if (QZ_FIN_ask_edge(edge, &e)) continue;
      edge = e;
    }
    if (edge) s->edges.add(edge);
  }
  s->OrderEdgeList();
}

// Run records of the compatibility functions, released on every exit.
struct RunRecords {
  explicit RunRecords(size_t n) : records(n), columns(n, -1) {}
  ~RunRecords() {
    for (KrMLoftProfile &r : records) KrMReleaseLoftProfile(&r);
  }
  int Fill(size_t slot, const std::vector<int> &entities) {
    KrMReleaseLoftProfile(&records[slot]);
    if (entities.empty()) return TW_OK;
    return KrMMakeLoftProfile(static_cast<int>(entities.size()), entities.data(), 1, &records[slot]);
  }
  std::vector<KrMLoftProfile> records;
  std::vector<int> columns;
};

}  // namespace

int KrMLoftCrossSections::MakeSectionsCompatible() {
  int freeSeams = 0;
  for (int i = 0; i < count_; ++i) freeSeams += sections_[i].freeSeam ? 1 : 0;
  if (vertexMaps.size() < 2 && freeSeams <= 1) return TW_OK;
  const int w = Columns();
  std::vector<ArcLengthWalk> walks(static_cast<size_t>(count_));
  std::vector<double> fractions;
  for (int i = 0; i < count_; ++i) {
    if (sections_[i].pointSection) continue;
    if (int err = MakeWalk(sections_[i], &walks[static_cast<size_t>(i)])) {
      TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "KrMLoftCrossSections::MakeSectionsCompatible");
      return err < 0 ? err : TW_E_FAIL;
    }
    for (double f : VertexFractions(walks[static_cast<size_t>(i)])) fractions.push_back(f);
  }
  std::sort(fractions.begin(), fractions.end());
  fractions.erase(std::unique(fractions.begin(), fractions.end(),
                              [](double a, double b) { return b - a <= kSameFraction; }),
                  fractions.end());
  // Every place is found on every section before any imprint changes the sections' edges.
  std::vector<std::vector<TWPoint3>> places(static_cast<size_t>(count_));
  for (int i = 0; i < count_; ++i)
    for (double f : fractions) {
      TWPoint3 p = sections_[i].startPoint;
      if (!sections_[i].pointSection) {
        if (int err = PointAtFraction(walks[static_cast<size_t>(i)], f, &p)) {
          TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "KrMLoftCrossSections::MakeSectionsCompatible");
          return TW_E_FAIL;
        }
      }
      places[static_cast<size_t>(i)].push_back(p);
    }
  std::vector<KrMVertexMap> maps(fractions.size(), KrMVertexMap(static_cast<size_t>(w), 0));
  for (size_t k = 0; k < fractions.size(); ++k) {
    for (int i = 0; i < count_; ++i) {
      int &entry = maps[k][static_cast<size_t>(i)];
      if (int err = sections_[i].ImprintPoint(places[static_cast<size_t>(i)][k], false, &entry, false, true,
                                              kImprintTolerance)) {
        TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "KrMLoftCrossSections::MakeSectionsCompatible");
        return err < 0 ? err : TW_E_FAIL;
      }
    }
    if (closed) maps[k][static_cast<size_t>(w - 1)] = maps[k][0];
  }
  // An empty list takes no map that matches all of it: the first map is its own start.
  if (vertexMaps.empty() && !maps.empty()) {
    vertexMaps.push_back(std::move(maps.front()));
    maps.erase(maps.begin());
  }
  // A map already listed adds nothing. A map takes the first one's place only when it meets it on
  // a section that is not a point: every map meets the first at a point section's one vertex.
  std::vector<KrMVertexMap> replacing, appended;
  for (KrMVertexMap &m : maps) {
    if (std::find(vertexMaps.begin(), vertexMaps.end(), m) != vertexMaps.end()) continue;
    bool meets = false;
    for (int c = 0; c < count_ && !meets; ++c)
      meets = !sections_[c].pointSection && m[static_cast<size_t>(c)] == vertexMaps.front()[static_cast<size_t>(c)];
    (meets ? replacing : appended).push_back(std::move(m));
  }
  int status = AddVertexMaps(&replacing, true);
  if (status >= 0) status = AddVertexMaps(&appended, false);
  if (status >= 0) status = PlaceSeamVertices();
  return status;
}

int KrMLoftCrossSections::PlaceSeamVertices() {
  if (vertexMaps.empty()) return TW_E_FAIL;
  KrMVertexMap &first = vertexMaps.front();
  for (int i = 0; i < count_; ++i) {
    KrMLoftCrossSection &s = sections_[i];
    if (!s.freeSeam || s.pointSection) continue;
    if (const int v = first[static_cast<size_t>(i)])
      (void)s.PlaceStartVertexAtVertex(v, true);  // a start that cannot move keeps the old one
    else if (!PlaceSeamVertex(i, &first, true, false))
      return TW_E_FAIL;
    s.freeSeam = 0;
  }
  return TW_OK;
}

int KrMLoftCrossSections::PlaceSeamVertex(int section, KrMVertexMap *map, bool setStart, bool twist) {
  if (section < 0 || section >= count_ || !map || static_cast<int>(map->size()) < count_) return 0;
  return SeamVertex(section, map, twist, setStart, setStart);
}

int KrMLoftCrossSections::SeamVertex(int f, KrMVertexMap *map, bool useReference, bool keepSeam, bool makeStart) {
  KrMLoftCrossSection &s = sections_[f];
  double twist = 0.0;
  TWDirection3 reference{};
  TWVector3 m{};
  int x = -1;
  (void)GetSeamTwistReference(f, map->data(), &twist, &reference, &m, &x);  // always answers
  TWVector3 r = TWAsVector(reference);
  const TWVector3 n = TWUnitOrUnchanged(s.normal), mu = TWUnitOrUnchanged(m);
  // The reference's seam carried from its plane into this section's.
  if (!TWMathVectorsEqual(n, mu)) {
    const TWVector3 cross = TWCross(mu, n);
    if (TWMathIsZeroVector(cross)) {
      // Facing the other way: half a turn about the line across the spine.
      const int other = useReference && x != -1 ? x : (f > 0 ? f - 1 : 1);
      const int c1 = f > 0 ? other : 0, c2 = f > 0 ? f : (other < count_ ? other : 0);
      const TWVector3 axis = TWCross(sections_[c2].centrePoint - sections_[c1].centrePoint, n);
      if (!TWMathIsZeroVector(axis)) r = Rotated(r, TWUnitVector(axis), tw::kPi);
    } else {
      r = Rotated(r, TWUnitVector(cross), TWMathAngle(mu, n));
    }
  }
  if (twist != 0.0) r = Rotated(r, n, twist);
  TWGCurveString curve;
  bool point = false;
  if (!s.MakeSectionCurve(&curve, &point)) return 0;
  if (!point) r = CorrectedForEllipse(curve, n, r);
  TWGReleaseCurveString(&curve);
  TWPoint3 hit;
  const int result = s.IntersectRay(r, &hit);
  if (!result) return result;
  int &entry = (*map)[static_cast<size_t>(f)];
  if (s.ImprintNearestPoint(hit, keepSeam, &entry)) return 0;
  if (closed && f == 0 && static_cast<int>(map->size()) > count_) (*map)[static_cast<size_t>(count_)] = entry;
  if (makeStart) (void)s.PlaceStartVertexAtVertex(entry, true);  // the vertex is there: the start follows
  return result;
}

int KrMLoftCrossSections::CompleteVertexMap(KrMVertexMap *map, bool laterMap) {
  if (!map || static_cast<int>(map->size()) < count_) return 0;
  int result = 1;
  for (int i = 0; i < count_ && result; ++i) {
    int &entry = (*map)[static_cast<size_t>(i)];
    if (entry) continue;
    if (sections_[i].pointSection) {
      entry = sections_[i].GetStartVertex();
      continue;
    }
    result = SeamVertex(i, map, false, laterMap, !laterMap);
  }
  return result;
}

int KrMLoftCrossSections::CompleteVertexMaps() {
  int result = 1;
  bool first = true;
  for (KrMVertexMap &map : vertexMaps) {
    result = CompleteVertexMap(&map, !first);
    first = false;
    if (!result) break;
  }
  return result;
}

int KrMLoftCrossSections::MakeVertexMapsBetween(const KrMVertexMap &from, const KrMVertexMap &to, bool wholeLoop,
                                                bool bothWays, std::list<KrMVertexMap> *out) {
  if (count_ == 1 && singleMapMatches) return TW_OK;
  const int w = Columns();
  if (static_cast<int>(from.size()) < w || static_cast<int>(to.size()) < w || !out) return TW_E_FAIL;
  RunRecords runs(static_cast<size_t>(w));
  size_t slots = 0;
  for (int i = 0; i < w; ++i) {
    const KrMLoftCrossSection &s = *ColumnSection(i);
    if (s.freeSeam || s.pointSection) continue;
    if (openClosedJoin && s.GetUseSheet() == 0 && (i == 0 || i == w - 1)) continue;
    const size_t slot = slots++;
    const int f = from[static_cast<size_t>(i)], t = to[static_cast<size_t>(i)];
    if (!f || !t) return TW_E_FAIL;
    if (!wholeLoop && f == t) continue;  // an empty record: runs part here
    // A walk that cannot leave f (the far end of an open section) leaves its record empty.
    const std::vector<int> walk = WalkEntities(s, f, t);
    if (int err = runs.Fill(slot, walk)) return err;
    runs.columns[slot] = i;
  }
  for (size_t g = 0; g < slots;) {
    size_t end = g;
    while (end < slots && runs.records[end].count > 0) ++end;
    const int length = static_cast<int>(end - g);
    if (length == 0) {
      ++g;
      continue;
    }
    KrMLoftProfile *run = &runs.records[g];
    if (length > 1) {
      const int err = bothWays ? KrMMakeWiresCompatibleBothWays(length, run, closed != 0)
                               : KrMMakeWiresCompatible(length, run);
      if (err < 0) return err;
    }
    const int c = run[0].count - 1;
    if (c > 0) {
      std::vector<KrMVertexMap> made(static_cast<size_t>(c), KrMVertexMap(static_cast<size_t>(w), 0));
      for (size_t k = g; k < end; ++k) {
        const int i = runs.columns[k];
        if (i < 0) return TW_E_FAIL;
        KrMLoftCrossSection *s = ColumnSection(i);
        AddProfileEdges(s, runs.records[k]);
        const std::vector<int> between = VerticesBetween(*s, from[static_cast<size_t>(i)], to[static_cast<size_t>(i)]);
        if (static_cast<int>(between.size()) < runs.records[k].count - 1) return TW_E_FAIL;
        for (int j = 0; j < c && j < static_cast<int>(between.size()); ++j)
          made[static_cast<size_t>(j)][static_cast<size_t>(i)] = between[static_cast<size_t>(j)];
      }
      for (KrMVertexMap &m : made) out->push_back(std::move(m));
    }
    g = end;
  }
  return TW_OK;
}

int KrMLoftCrossSections::MakeVertexMapsCompatible(bool bothWays) {
  if (vertexMaps.empty()) return TW_E_FAIL;
  if (vertexMaps.size() == 1) {
    std::list<KrMVertexMap> made;
    const int status = MakeVertexMapsBetween(vertexMaps.front(), vertexMaps.front(), true, bothWays, &made);
    if (status == TW_OK) vertexMaps.splice(vertexMaps.end(), made);
    return status;
  }
  // The given maps in order; each gap's new maps go between its two, in walking order.
  std::vector<std::list<KrMVertexMap>::iterator> given;
  for (auto it = vertexMaps.begin(); it != vertexMaps.end(); ++it) given.push_back(it);
  int status = TW_OK;
  for (size_t k = 0; k + 1 < given.size(); ++k) {
    std::list<KrMVertexMap> made;
    status = MakeVertexMapsBetween(*given[k], *given[k + 1], false, bothWays, &made);
    if (status) return status;
    vertexMaps.splice(given[k + 1], made);
  }
  std::list<KrMVertexMap> made;
  status = MakeVertexMapsBetween(*given.back(), *given.front(), false, bothWays, &made);
  if (status == TW_OK) vertexMaps.splice(vertexMaps.end(), made);
  return status;
}

int KrMLoftCrossSections::FillSectionColumns(bool twist) {
  RunRecords runs(2);
  int status = TW_OK;
  for (int b = 0; b < count_ && status == TW_OK; ++b) {
    KrMLoftCrossSection &s = sections_[b];
    runs.Fill(0, {});
    runs.Fill(1, {});
    auto holds = [&](const KrMVertexMap &m) { return m[static_cast<size_t>(b)] != 0; };
    const auto present = std::count_if(vertexMaps.begin(), vertexMaps.end(), holds);
    if (present >= static_cast<long>(vertexMaps.size())) continue;
    if (s.pointSection) {
      for (KrMVertexMap &m : vertexMaps) m[static_cast<size_t>(b)] = s.GetStartVertex();
      continue;
    }
    if (present == 0) {
      TW_BODY_save_to_file(s.GetBody(), "BeforeImprint");
      if (QZ_TOPOL_delete_redundant(s.GetBody()) || !PlaceSeamVertex(b, &vertexMaps.front(), true, twist))
        return TW_E_FAIL;
    }
    // The nearest fixed section before this one, else after it.
    int ref = -1;
    for (int i = b - 1; i >= 0 && ref < 0; --i)
      if (!sections_[i].freeSeam) ref = i;
    for (int i = b + 1; i < count_ && ref < 0; ++i)
      if (!sections_[i].freeSeam) ref = i;
    if (ref < 0) continue;
    auto h = std::find_if(vertexMaps.begin(), vertexMaps.end(), holds);
    if (h == vertexMaps.end()) return TW_E_FAIL;
    auto m = std::find_if(std::next(h), vertexMaps.end(), holds);
    const KrMVertexMap &to = m == vertexMaps.end() ? *h : *m;
    const size_t col = static_cast<size_t>(b), refCol = static_cast<size_t>(ref);
    const std::vector<int> own = WalkEntities(s, (*h)[col], to[col]);
    const std::vector<int> other = WalkEntities(sections_[ref], (*h)[refCol], to[refCol]);
    if (own.empty() || other.empty()) return TW_E_FAIL;
    if (int err = runs.Fill(0, own)) return err;
    if (int err = runs.Fill(1, other)) return err;
    if (int err = KrMMakeWiresCompatible(2, runs.records.data()); err < 0) return err;
    AddProfileEdges(&s, runs.records[0]);
    // The new vertices fill the maps after the first one that holds the section, up to the next.
    auto slot = std::next(h);
    for (int v : VerticesBetween(s, (*h)[col], to[col])) {
      if (slot == vertexMaps.end() || slot == m) break;
      (*slot)[col] = v;
      ++slot;
    }
  }
  return status;
}

int KrMLoftCrossSections::GenerateVertexMapsForOpenToClosed() {
  if (!openClosedJoin || count_ < 2) return TW_OK;
  for (int end = 0; end < 2; ++end) {
    const int si = end == 0 ? 0 : count_ - 1, ti = end == 0 ? 1 : count_ - 2;
    KrMLoftCrossSection &S = sections_[si];
    if (S.GetUseSheet() != 0) continue;
    KrMFittedPlane plane{};
    const bool project = KrMFitPlaneToBodyEdges(S.GetBody(), &plane) == TW_OK;
    int open = 0, a = 0, z = 0;
    TWPoint3 first;
    if (int err = TWisOpenWire(S.GetBody(), &open, &a, &z); err || !KrMVertexPosition(a, &first)) {
      TWTraceError(0, 0, err ? err : TW_E_FAIL, nullptr, __FILE__, __LINE__,
                   "KrMLoftCrossSections::GenerateVertexMapsForOpenToClosed");
      return TW_E_FAIL;
    }
    const TWVector3 d = TWUnitVector(first - S.centrePoint);
    TAG_LIST sFront, sBack, tFront, tBack;
    KrMSplitVerticesByPlane(a, S.centrePoint, S.GetBody(), d, &sFront, &sBack);
    KrMSplitVerticesByPlane(a, S.centrePoint, sections_[ti].GetBody(), d, &tFront, &tBack);
    auto firstOf = [](const TAG_LIST &l) {
      for (int i = 0; i < l.count(); ++i)
        if (l[i]) return static_cast<int>(l[i]);
      return 0;
    };
    const bool twoVertices = sFront.valid_count() + sBack.valid_count() == 2;
    for (KrMVertexMap &map : vertexMaps) {
      int &entry = map[static_cast<size_t>(si)];
      if (entry) continue;
      const int tv = map[static_cast<size_t>(ti)];
      const bool front = tFront.find(tv) >= 0;
      if (twoVertices) {
        entry = firstOf(front ? sFront : sBack);
        continue;
      }
      TWPoint3 p;
      if (!KrMVertexPosition(tv, &p)) {
        TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, __LINE__,
                     "KrMLoftCrossSections::GenerateVertexMapsForOpenToClosed");
        return TW_E_FAIL;
      }
      if (project) p = p - TWDot(p - plane.point, plane.unitNormal) * plane.unitNormal;
      const TAG_LIST &side = front ? sFront : sBack;
      std::vector<QZ_tag_t> candidates;
      for (int i = 0; i < side.count(); ++i)
        if (side[i]) candidates.push_back(side[i]);
      QZ_range_r_t range{};
      const QZ_range_o_t options = KrMMinimumRangeOptions();
      const QZ_VECTOR_t at = TWToKernel(p);
      const int err = candidates.empty() ? TW_E_FAIL
                                         : QZ_TOPOL_range_array_vector(static_cast<int>(candidates.size()),
                                                                       candidates.data(), &at, &options, &range);
      if (err || range.result != QZ_range_result_found_c || !range.end[0].entity) {
        TWTraceError(0, 0, err ? err : TW_E_FAIL, nullptr, __FILE__, __LINE__,
                     "KrMLoftCrossSections::GenerateVertexMapsForOpenToClosed");
        return TW_E_FAIL;
      }
      entry = range.end[0].entity;
    }
  }
  return TW_OK;
}

int KrMLoftCrossSections::InsertMultiMapPoints(int column, int *count, QZ_tag_t **entities) {
  if (column < 0 || column >= Columns() || !count || !entities || *count < 0 || (*count > 0 && !*entities))
    return KrMLoftBadInput;
  KrMLoftCrossSection &s = *ColumnSection(column);
  const size_t room = vertexMaps.size() + static_cast<size_t>(*count);
  TWKernelArray<QZ_tag_t> array;
  if (QZ_MEMORY_alloc(std::max<size_t>(room, 1) * sizeof(QZ_tag_t), reinterpret_cast<void **>(array.out())) ||
      !array) {
    TWPrintMessage("Error: Out of memory in %s: %d\n", "krmcrssec", __LINE__);
    return kNoMemory;
  }
  QZ_tag_t *made = array.get();
  size_t written = 0;
  int err = TW_OK;
  auto put = [&](QZ_tag_t tag) {
    if (written < room) made[written++] = tag;
  };
  // How many maps end at the vertex, their entries cleared.
  auto take = [&](int vertex) {
    int n = 0;
    for (KrMVertexMap &m : vertexMaps)
      if (vertex && m[static_cast<size_t>(column)] == vertex) {
        m[static_cast<size_t>(column)] = 0;
        ++n;
      }
    return n;
  };
  // The entity between the points of its start vertex and of its end vertex, once for every
  // further map there.
  auto write = [&](QZ_tag_t entity, int start, int end, bool countStart) {
    const int before = countStart ? take(start) : 0;
    const int after = take(end);
    QZ_tag_t startPoint = 0, endPoint = 0;
    if ((before > 1 && (err = QZ_VERTEX_ask_point(start, &startPoint))) ||
        (after > 1 && (err = QZ_VERTEX_ask_point(end, &endPoint))))
      return false;
    for (int i = 1; i < before; ++i) put(startPoint);
    put(entity);
    for (int i = 1; i < after; ++i) put(endPoint);
    return true;
  };
  if (s.GetUseSheet() == 1) {
    for (int k = 0; k < *count && !err; ++k) {
      int start = 0, end = 0;
      QZ_tag_t edge = 0, ends[2] = {0, 0};
      QZ_logical_t positive = 1;
      if ((err = QZ_FIN_ask_edge((*entities)[k], &edge)) || (err = QZ_FIN_is_positive((*entities)[k], &positive)) ||
          (err = QZ_EDGE_ask_vertices(edge, ends)))
        break;
      start = static_cast<int>(positive ? ends[0] : ends[1]);
      end = static_cast<int>(positive ? ends[1] : ends[0]);
      if (!write((*entities)[k], start, end, k > 0)) break;
    }
  } else {
    int current = s.GetStartVertex();
    for (int k = 0; k < *count && !err; ++k) {
      QZ_tag_t ends[2] = {0, 0};
      if ((err = QZ_EDGE_ask_vertices((*entities)[k], ends))) break;
      if (!ends[1]) {
        err = KrMLoftBadInput;
        break;
      }
      const bool along = static_cast<int>(ends[0]) == current;
      const int first = static_cast<int>(along ? ends[0] : ends[1]), second = static_cast<int>(along ? ends[1] : ends[0]);
      if (!write((*entities)[k], first, second, k > 0)) break;
      current = second;
    }
    // Written from the far end of the wire: turned to run from its start.
    if (!err && !s.GetNextVertex(s.GetStartVertex(), nullptr, nullptr)) std::reverse(made, made + written);
  }
  if (err) return err;
  TWKernelArray<QZ_tag_t> old(*entities);  // released on the way out
  *entities = array.release();
  *count = static_cast<int>(written);
  return TW_OK;
}

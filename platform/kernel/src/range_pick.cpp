// Ray picks of bodies, the deviation between two edges and the extreme point of a topology in a
// direction.
#include <qz/qz_range.h>

#include "explore.h"
#include "input_checks.h"
#include "entities.h"
#include "geometry_access.h"
#include "check_support.h"
#include "imprint_memo.h"
#include "topo_view.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <Extrema_ExtPC.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <Geom_Plane.hxx>
#include <IntCurvesFace_Intersector.hxx>
#include <Precision.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace qzk;

namespace {

// ---- picks ----

constexpr double kPickTol = 1e-6;

// The distance is a signed length along the ray from its origin, so for an edge or vertex slightly
// off the line it is the projected length, not the straight distance to the point.
QZ_pick_t pick_of(QZ_tag_t topol, int body_index, const gp_Pnt &p, double distance) {
  return QZ_pick_t{topol, body_index, vec(p.XYZ()), distance};
}

// A missing or empty class list accepts every face; otherwise the face's class has to appear in
// the list.
bool class_wanted(const QZ_BODY_pick_topols_o_t &o, int cls) {
  if (o.n_surf_classes <= 0 || !o.surf_classes) return true;
  return std::find(o.surf_classes, o.surf_classes + o.n_surf_classes, cls) != o.surf_classes + o.n_surf_classes;
}

// Hits pile up here over all bodies, unsorted and uncapped; kernel_picks orders and trims each
// list at the end.
struct Picks {
  std::vector<QZ_pick_t> faces, edges, vertices;
};

// The box of a face or an edge, its tolerances included, kept while the shape is: a body picked
// ray after ray boxes each face and edge once.
struct HeldBox {
  // Keeping a copy of the shape keeps its underlying data alive, so a later shape cannot turn up
  // at the same address while this entry exists.
  TopoDS_Shape held;
  Bnd_Box box;
};

// Boxes are held for the shape as it sits in its body, and the placement is applied on the way
// out, so one entry serves the same body under different transforms. The memo is per thread and
// needs no lock.
Bnd_Box box_of(const TopoDS_Shape &s, const TopLoc_Location &loc) {
  thread_local HeldShapeMemo<HeldBox> memo;
  const HeldBox *m = memo.find(s);
  // An entry counts only if its shape equals this one in location and orientation too; anything
  // else is boxed again and put in the memo.
  if (!m || !m->held.IsEqual(s)) {
    HeldBox b{s, Bnd_Box()};
    // The last argument turns triangulation off, so the box comes from the geometry itself and not
    // from a mesh that may cut inside a curved face.
    BRepBndLib::Add(s, b.box, false);
    m = &memo.put(std::move(b));
  }
  // A rotated box is boxed again along the axes and can only grow, which a filter can afford: it
  // may let a miss through but does not drop a hit.
  return loc.IsIdentity() ? m->box : m->box.Transformed(loc.Transformation());
}

// Whether the ray, widened by `reach` all round, passes clear of the box (so nothing in it is hit).
bool ray_clear_of(const Bnd_Box &b, const gp_Lin &ray, double reach) {
  // A void or unbounded box gives no limits to test against, so the answer is "not clear" and the
  // exact test decides.
  if (b.IsVoid() || b.IsOpenXmin() || b.IsOpenXmax() || b.IsOpenYmin() || b.IsOpenYmax() || b.IsOpenZmin() ||
      b.IsOpenZmax())
    return false;
  double lo[3], hi[3];
  b.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
  const gp_XYZ o = ray.Location().XYZ(), d = ray.Direction().XYZ();
  // The ray is cut by the three pairs of box planes in turn, and [t0, t1] is the stretch inside
  // all pairs so far. For a box from 0 to 10 on x and a ray from x = -5 along +x with no reach,
  // the x pair leaves t from 5 to 15; once the stretch is empty the ray misses.
  double t0 = -Precision::Infinite(), t1 = Precision::Infinite();
  for (int i = 1; i <= 3; ++i) {
    const double a = lo[i - 1] - reach, c = hi[i - 1] + reach, oi = o.Coord(i), di = d.Coord(i);
    // A ray parallel to this pair of planes never crosses them, and dividing by di would blow up:
    // it is either between them all the way or outside all the way.
    if (std::fabs(di) < 1e-12) {
      if (oi < a || oi > c) return true;
      continue;
    }
    double ta = (a - oi) / di, tc = (c - oi) / di;
    // A ray running towards lower coordinates meets the upper plane first, so the two crossings
    // are put in order.
    if (ta > tc) std::swap(ta, tc);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tc);
    if (t0 > t1) return true;
  }
  return t1 < -reach;  // all of it behind the origin
}

// Adds at most one pick per face, edge and vertex of one placed body. A kind whose maximum is zero
// or less is skipped, which saves its exact tests altogether.
void pick_body(const BodyData &bd, int index, const TopLoc_Location &loc, const gp_Lin &ray,
               const QZ_BODY_pick_topols_o_t &o, double tol, Picks *out) {
  const TopoView &v = *bd.view;
  const gp_Pnt origin = ray.Location();
  const gp_Dir dir = ray.Direction();
  // Boxes are only a filter: a face or edge whose box the widened ray misses cannot be hit.
  const bool boxed = !general_paths_only();
  // The margin is wider than the tolerance of the exact tests, so a hit at the very limit is not
  // filtered away. With the default tolerance of 1e-6 it is 2.1e-6.
  const double widened = 2 * tol + Precision::Confusion();
  if (o.max_faces > 0)
    for (size_t k = 0; k < v.face_shapes.size(); ++k) {
      // The cheap tests run first: the class, then the box, and only then the costly intersection.
      if (!class_wanted(o, geometry_class_of_face(v, static_cast<int>(k)))) continue;
      if (boxed && ray_clear_of(box_of(v.face_shapes[k], loc), ray, widened)) continue;
      IntCurvesFace_Intersector hit(TopoDS::Face(v.face_shapes[k].Moved(loc)), tol);
      // Starting at -tol keeps a face the origin lies on, so a pick distance can be very slightly
      // negative.
      hit.Perform(ray, -tol, Precision::Infinite());
      if (!hit.IsDone() || hit.NbPnt() < 1) continue;
      // A ray can cross one face several times, as with a cylinder, and the points are not assumed
      // to come in order; the one nearest the start is kept.
      int best = 1;
      for (int i = 2; i <= hit.NbPnt(); ++i)
        if (hit.WParameter(i) < hit.WParameter(best)) best = i;
      out->faces.push_back(pick_of(bd.faces[k], index, hit.Pnt(best), hit.WParameter(best)));
    }
  if (o.max_edges > 0) {
    Bnd_Box box;
    BRepBndLib::Add(bd.shape.Moved(loc), box);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    // The sum of the distances to two opposite corners is at least the distance to any point of
    // the box, so the segment runs past the whole body. From an origin at the corner (0,0,0) of a
    // box reaching (3,4,0), it is 0 + 5 + 1 = 6.
    const double reach = origin.Distance(gp_Pnt(x0, y0, z0)) + origin.Distance(gp_Pnt(x1, y1, z1)) + 1;
    // The distance algorithm works between shapes, so the ray becomes a finite edge. It starts at
    // the origin, so edges further behind than the tolerance are left out by the distance test
    // alone.
    TopoDS_Edge segment = BRepBuilderAPI_MakeEdge(origin, origin.Translated(gp_Vec(dir) * reach));
    for (size_t k = 0; k < v.edge_shapes.size(); ++k) {
      if (boxed && ray_clear_of(box_of(v.edge_shapes[k], loc), ray, widened)) continue;
      BRepExtrema_DistShapeShape d(v.edge_shapes[k].Moved(loc), segment);
      if (!d.IsDone() || d.NbSolution() < 1 || d.Value() > tol) continue;
      gp_Pnt p = d.PointOnShape1(1);
      out->edges.push_back(pick_of(bd.edges[k], index, p, gp_Vec(origin, p).Dot(gp_Vec(dir))));
    }
  }
  if (o.max_vertices > 0)
    for (size_t k = 0; k < v.vertex_shapes.size(); ++k) {
      gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(v.vertex_shapes[k].Moved(loc)));
      const double along = gp_Vec(origin, p).Dot(gp_Vec(dir));
      // The distance to gp_Lin is to the endless line, so points behind the origin have to be
      // ruled out separately through `along`.
      if (along < -tol || ray.Distance(p) > tol) continue;
      out->vertices.push_back(pick_of(bd.vertices[k], index, p, along));
    }
}

// Sorts by distance, keeps the nearest `max` and copies them to kernel memory, which the caller
// gives back through QZ_BODY_pick_topols_r_f. No picks gives a null array and a count of zero.
QZ_pick_t *kernel_picks(std::vector<QZ_pick_t> &picks, int max, int *n) {
  // The stable sort leaves equal distances in the order found, by body and then by index, so
  // results repeat from call to call.
  std::stable_sort(picks.begin(), picks.end(),
                   [](const QZ_pick_t &a, const QZ_pick_t &b) { return a.distance < b.distance; });
  // Trimming has to follow the sort, or near picks could be lost. A negative maximum is taken as
  // zero.
  if (static_cast<int>(picks.size()) > max) picks.resize(std::max(max, 0));
  *n = static_cast<int>(picks.size());
  if (picks.empty()) return nullptr;
  auto *out = static_cast<QZ_pick_t *>(kernel_alloc(picks.size() * sizeof(QZ_pick_t)));
  std::copy(picks.begin(), picks.end(), out);
  return out;
}

// ---- deviation ----

// The nearest point of an edge to given points: its vertices and the curve's interior extrema,
// as a distance between shapes finds them, with the curve set up once for every point asked.
class NearestOnEdge {
 public:
  explicit NearestOnEdge(const TopoDS_Edge &e) : curve_(e) {
    // The extrema object goes on referring to the curve it is given, so curve_ is a member that
    // lives as long as extrema_ does.
    extrema_.Initialize(curve_, curve_.FirstParameter(), curve_.LastParameter());
    for (Explorer v(e, TopAbs_VERTEX); v.More(); v.Next()) ends_.push_back(BRep_Tool::Pnt(TopoDS::Vertex(v.Current())));
  }
  double operator()(const gp_Pnt &p, gp_Pnt *nearest) {
    double best = -1;
    auto offer = [&](const gp_Pnt &q) {
      const double d = p.Distance(q);
      if (best < 0 || d < best) best = d, *nearest = q;
    };
    // The ends are needed because the extrema are only points where the curve is square to the
    // line from p. For a segment from x = 0 to 10 and a point at x = 12 there is none, and the end
    // at 10 gives the distance 2.
    for (const gp_Pnt &q : ends_) offer(q);
    extrema_.Perform(p);
    if (extrema_.IsDone())
      for (int i = 1; i <= extrema_.NbExt(); ++i) offer(extrema_.Point(i).Value());
    return best < 0 ? 0 : best;
  }

 private:
  BRepAdaptor_Curve curve_;
  Extrema_ExtPC extrema_;
  std::vector<gp_Pnt> ends_;
};

// Golden-section search for the parameter in [a, b] where f is largest. Each step keeps one of
// its two inner points, so f is worked out once a step.
double golden(double a, double b, const std::function<double(double)> &f) {
  // With this ratio an inner point of one step falls on an inner point of the next. On [0, 1] they
  // are 0.382 and 0.618; if the left one is higher, the interval becomes [0, 0.618] and 0.382 is
  // its new right inner point.
  const double g = (std::sqrt(5.0) - 1) / 2;
  double c = b - g * (b - a), d = a + g * (b - a);
  double fc = f(c), fd = f(d);
  // Eighty steps shrink the interval by a factor of about 2e-17, so the cap ends the loop even
  // when rounding keeps the width test from being met.
  for (int i = 0; i < 80 && std::fabs(b - a) > 1e-13 * (1 + std::fabs(a)); ++i) {
    if (fc > fd) {
      b = d;
      d = c, fd = fc;
      c = b - g * (b - a);
      fc = f(c);
    } else {
      a = c;
      c = d, fc = fd;
      d = a + g * (b - a);
      fd = f(d);
    }
  }
  return (a + b) / 2;
}

struct Deviation {
  // Starts below any distance, so the first point offered is taken even when the edges coincide
  // and the distance is 0.
  double value = -1;
  gp_Pnt on_1, on_2;
};

// The largest distance from a point of `from` to `to`.
void deviate(const TopoDS_Edge &from, const TopoDS_Edge &to, bool swapped, Deviation *out) {
  BRepAdaptor_Curve c(from);
  const double a = c.FirstParameter(), b = c.LastParameter();
  NearestOnEdge distance_to(to);
  auto offer = [&](double t) {
    gp_Pnt p = c.Value(t), q;
    const double d = distance_to(p, &q);
    if (d > out->value) {
      out->value = d;
      out->on_1 = swapped ? q : p;
      out->on_2 = swapped ? p : q;
    }
  };
  // The distance to a straight edge is convex along a straight edge: it is largest at an end.
  if (c.GetType() == GeomAbs_Line && BRepAdaptor_Curve(to).GetType() == GeomAbs_Line) {
    offer(a);
    offer(b);
    return;
  }
  const int n = 32;
  auto dist = [&](double t) {
    gp_Pnt q;
    return distance_to(c.Value(t), &q);
  };
  // The distance along a curve can have several peaks, so 33 even samples find the highest region
  // and the search then refines between the neighbours of the best sample. If sample 5 of a range
  // from 0 to 32 is best, the search covers 4 to 6; at either end the bracket is clamped to the
  // range.
  int best = 0;
  double best_d = -1;
  for (int i = 0; i <= n; ++i) {
    double d = dist(a + (b - a) * i / n);
    if (d > best_d) best_d = d, best = i;
  }
  double lo = a + (b - a) * std::max(best - 1, 0) / n, hi = a + (b - a) * std::min(best + 1, n) / n;
  double t = golden(lo, hi, dist);
  // If the refined point comes out lower than the sample it started from, the sample is used, so
  // refining never loses ground.
  if (dist(t) < best_d) t = a + (b - a) * best / n;
  offer(t);
}

double length_of(const TopoDS_Edge &e) {
  BRepAdaptor_Curve c(e);
  return GCPnts_AbscissaPoint::Length(c);
}

// ---- extremes ----

// Lexicographic order along three directions, ties within the session precision.
struct Lex {
  // Unit vectors, or next to zero for a second or third direction the caller left out.
  gp_Vec d[3];
  // True only if p is ahead of q by more than 1e-7 in the first direction that separates them.
  // Points 5e-8 apart along d[0] count as level there, and d[1] decides. A zero direction
  // separates nothing and is passed over.
  bool better(const gp_Pnt &p, const gp_Pnt &q) const {
    for (const gp_Vec &x : d) {
      double diff = gp_Vec(q, p).Dot(x);
      if (diff > Precision::Confusion()) return true;
      if (diff < -Precision::Confusion()) return false;
    }
    return false;
  }
};

void consider(const Lex &lex, const gp_Pnt &p, bool *have, gp_Pnt *best) {
  // Equal points do not replace the current best, so among ties the first one considered stays.
  if (!*have || lex.better(p, *best)) *best = p;
  *have = true;
}

// Candidates are exact maxima along the first direction that varies over the entity (the lexicographic
// order with its tolerance would drift along a flat top); the final choice breaks the ties.
void edge_candidates(const Lex &lex, const TopoDS_Edge &e, bool *have, gp_Pnt *best) {
  BRepAdaptor_Curve c(e);
  const double a = c.FirstParameter(), b = c.LastParameter();
  consider(lex, c.Value(a), have, best);
  consider(lex, c.Value(b), have, best);
  const int n = 64;
  for (const gp_Vec &d : lex.d) {
    auto f = [&](double t) { return gp_Vec(c.Value(t).XYZ()).Dot(d); };
    int top = 0;
    // Sampling tracks the lowest value as well as the highest, because their spread tells whether
    // the edge varies along this direction at all.
    double lo_f = f(a), hi_f = lo_f;
    for (int i = 1; i <= n; ++i) {
      double v = f(a + (b - a) * i / n);
      lo_f = std::min(lo_f, v);
      if (v > hi_f) hi_f = v, top = i;
    }
    // The edge is level in this direction, so the next one decides. For a circle in the plane z =
    // 0 with d[0] along z, every value is 0 and the search moves on to d[1].
    if (hi_f - lo_f <= Precision::Confusion()) continue;
    double lo = a + (b - a) * std::max(top - 1, 0) / n, hi = a + (b - a) * std::min(top + 1, n) / n;
    // Where the slope changes sign the maximum is found by bisection on the slope, to full
    // precision (comparing values near a flat top only reaches the root of the precision).
    auto slope = [&](double t) {
      gp_Pnt p;
      gp_Vec v;
      c.D1(t, p, v);
      return v.Dot(d);
    };
    // The best sample is an end and the curve falls away from it, so the end points considered
    // above already cover the maximum.
    if ((top == 0 && slope(a) <= 0) || (top == n && slope(b) >= 0)) return;  // at an end
    // This value stands when the slope does not go from rising to falling across the bracket,
    // where bisection would have nothing to close in on.
    double t = golden(lo, hi, f);
    if (slope(lo) > 0 && slope(hi) < 0) {
      for (int i = 0; i < 200 && hi - lo > 0; ++i) {
        double m = (lo + hi) / 2;
        // The midpoint has rounded onto an end: no number is left between the two, and further
        // halving would change nothing.
        if (m <= lo || m >= hi) break;
        (slope(m) > 0 ? lo : hi) = m;
      }
      t = (lo + hi) / 2;
    }
    consider(lex, c.Value(t), have, best);
    return;
  }
}

// Inside a curved face: the best point of a grid along the first direction, improved by a
// pattern search that stays inside. Maxima on the boundary come from the edges.
void face_candidates(const Lex &lex, const TopoDS_Face &f, bool *have, gp_Pnt *best) {
  // This surface already carries the face's location, so its points compare directly with those of
  // edges and vertices.
  Handle(Geom_Surface) s = BRep_Tool::Surface(f);
  // Along any direction a plane is either level or rising steadily, so a flat face has no maximum
  // inside that its boundary does not reach too.
  if (s->IsKind(STANDARD_TYPE(Geom_Plane))) return;
  double u0, u1, v0, v1;
  BRepTools::UVBounds(f, u0, u1, v0, v1);
  // The parameter box usually covers more than the trimmed face, so each point is classified;
  // points on the boundary do not count as inside.
  auto inside = [&](double u, double v) {
    return BRepClass_FaceClassifier(f, gp_Pnt2d(u, v), Precision::Confusion()).State() == TopAbs_IN;
  };
  auto g = [&](double u, double v) { return gp_Vec(s->Value(u, v).XYZ()).Dot(lex.d[0]); };
  const int n = 12;
  bool found = false;
  double bu = 0, bv = 0;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      double u = u0 + (u1 - u0) * i / n, v = v0 + (v1 - v0) * j / n;
      if (!inside(u, v)) continue;
      // `found` is tested first because bu and bv mean nothing until one inside point has been
      // seen.
      if (!found || g(u, v) > g(bu, bv)) bu = u, bv = v;
      found = true;
    }
  if (!found) return;
  double step_u = (u1 - u0) / n, step_v = (v1 - v0) / n;
  // The steps start at one grid cell and halve only after a round in which no direction improved.
  // The round limit ends searches that keep creeping forward.
  for (int round = 0; round < 400 && (step_u > 1e-12 * (1 + std::fabs(u1 - u0)) ||
                                      step_v > 1e-12 * (1 + std::fabs(v1 - v0)));
       ++round) {
    bool moved = false;
    const double tries[4][2] = {{step_u, 0}, {-step_u, 0}, {0, step_v}, {0, -step_v}};
    for (const auto &t : tries) {
      double u = bu + t[0], v = bv + t[1];
      // The gain must be strict, or the search could wander over a level area without its steps
      // ever shrinking.
      if (u < u0 || u > u1 || v < v0 || v > v1 || !inside(u, v) || !(g(u, v) > g(bu, bv))) continue;
      bu = u, bv = v;
      moved = true;
    }
    if (!moved) step_u /= 2, step_v /= 2;
  }
  consider(lex, s->Value(bu, bv), have, best);
}

QZ_error_t find_extreme(const char *fn, QZ_tag_t topol, int cls, const QZ_VECTOR_t *d1, const QZ_VECTOR_t *d2,
                        const QZ_VECTOR_t *d3, QZ_VECTOR_t *position, QZ_tag_t *out_topol) {
  return run(fn, [&](Session &s) -> QZ_error_t {
    if (!d1 || !d2 || !d3 || !position || !out_topol) return QZ_ERROR_bad_argument;
    if (!finite_vector(*d1) || !finite_vector(*d2) || !finite_vector(*d3)) return QZ_ERROR_bad_argument;
    TopoRef r;
    if (QZ_error_t e = resolve(s, topol, cls, &r)) return e;
    Lex lex{{gp_Vec(pnt(*d1).XYZ()), gp_Vec(pnt(*d2).XYZ()), gp_Vec(pnt(*d3).XYZ())}};
    // The first direction drives the whole search and must have a length. The other two only break
    // ties and may be zero.
    if (lex.d[0].Magnitude() < Precision::Confusion()) return QZ_ERROR_bad_argument;
    for (gp_Vec &x : lex.d)
      if (x.Magnitude() > Precision::Confusion()) x.Normalize();
    const TopoView &v = *r.v;
    std::vector<int> faces, edges, vertices;
    if (cls == QZ_CLASS_body) {
      for (size_t i = 0; i < v.face_shapes.size(); ++i) faces.push_back(static_cast<int>(i));
      for (size_t i = 0; i < v.edge_shapes.size(); ++i) edges.push_back(static_cast<int>(i));
      for (size_t i = 0; i < v.vertex_shapes.size(); ++i) vertices.push_back(static_cast<int>(i));
    } else if (cls == QZ_CLASS_face) {
      faces = {r.index};
      edges = v.face_edges(r.index);
      vertices = v.face_vertices(r.index);
    } else {
      edges = {r.index};
      // A negative index stands for an end without a vertex.
      for (int k : v.edges[r.index].v)
        if (k >= 0) vertices.push_back(k);
    }
    bool have = false;
    gp_Pnt best;
    // Vertices go first, then edges, then faces: on a tie the earlier candidate stays, so an
    // extreme at a corner keeps the vertex's own position and is then recognised as that vertex.
    for (int i : vertices) consider(lex, BRep_Tool::Pnt(v.vertex_shapes[i]), &have, &best);
    for (int i : edges) edge_candidates(lex, v.edge_shapes[i], &have, &best);
    for (int i : faces) face_candidates(lex, v.face_shapes[i], &have, &best);
    if (!have) return QZ_ERROR_modelling_failure;
    // The lowest-dimensional topology holding the point.
    const double on = 1e-7;
    QZ_tag_t holder = 0;
    for (int i : vertices)
      if (!holder && BRep_Tool::Pnt(v.vertex_shapes[i]).Distance(best) < on) holder = r.bd->vertices[i];
    // The distance algorithm takes shapes, so the point is wrapped in a vertex to measure it
    // against the edges.
    TopoDS_Vertex at = BRepBuilderAPI_MakeVertex(best);
    for (int i : edges) {
      if (holder) break;
      BRepExtrema_DistShapeShape d(at, v.edge_shapes[i]);
      if (d.IsDone() && d.Value() < on) holder = r.bd->edges[i];
    }
    for (int i : faces)
      if (!holder) holder = r.bd->faces[i];
    *position = vec(best.XYZ());
    *out_topol = holder;
    return QZ_ERROR_no_errors;
  });
}

}  // namespace

// Frees the three arrays but not the struct, which belongs to the caller. The struct is cleared so
// that it holds no pointers to freed memory.
extern "C" QZ_error_t QZ_BODY_pick_topols_r_f(QZ_BODY_pick_topols_r_t *results) {
  if (!results) return QZ_ERROR_no_errors;
  QZ_MEMORY_free(results->faces);
  QZ_MEMORY_free(results->edges);
  QZ_MEMORY_free(results->vertices);
  *results = QZ_BODY_pick_topols_r_t{};
  return QZ_ERROR_no_errors;
}

// Picks from all bodies are pooled before the maxima apply, so the limits are for the whole call.
// With one face allowed and two bodies hit at 3 and 5, only the face at 3 comes back.
extern "C" QZ_error_t QZ_BODY_pick_topols(int n_bodies, const QZ_tag_t *bodies, const QZ_tag_t *transfs,
                                          const QZ_AXIS1_sf_t *ray, const QZ_BODY_pick_topols_o_t *options,
                                          QZ_BODY_pick_topols_r_t *results) {
  // Cleared ahead of every check, so a refused call leaves empty results and not the caller's old
  // contents.
  if (results) *results = QZ_BODY_pick_topols_r_t{};
  if (ray && !good_axis(*ray)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (n_bodies < 1 || !bodies || !ray || !results) return QZ_ERROR_bad_argument;
    gp_Vec axis(pnt(ray->axis).XYZ());
    // gp_Dir raises an exception on a null vector, so the length is checked before the line is
    // built.
    if (axis.Magnitude() < Precision::Confusion()) return QZ_ERROR_bad_argument;
    const QZ_BODY_pick_topols_o_t o = options ? *options : QZ_BODY_pick_topols_o_t{1, 100, 0, 0, 0, 0, nullptr};
    const double tol = o.distance_tolerance > 0 ? o.distance_tolerance : kPickTol;
    const gp_Lin line(pnt(ray->location), gp_Dir(axis));
    Picks picks;
    for (int i = 0; i < n_bodies; ++i) {
      if (QZ_error_t e = need(s, bodies[i], QZ_CLASS_body, nullptr)) return e;
      gp_Trsf trsf;
      // Without a transform array, or with a zero tag in it, the body stays where it is.
      if (transfs && transfs[i])
        if (QZ_error_t e = get_transf(s, transfs[i], &trsf)) return e;
      pick_body(*body_data(s, bodies[i]), i, TopLoc_Location(trsf), line, o, tol, &picks);
    }
    // Arrays are allocated only after every body has been worked through, so an error in the loop
    // has nothing to free.
    results->faces = kernel_picks(picks.faces, o.max_faces, &results->n_faces);
    results->edges = kernel_picks(picks.edges, o.max_edges, &results->n_edges);
    results->vertices = kernel_picks(picks.vertices, o.max_vertices, &results->n_vertices);
    return QZ_ERROR_no_errors;
  });
}

// Gives one deviation, the largest in either direction, with a point on each edge; the options are
// not read.
extern "C" QZ_error_t QZ_EDGE_find_deviation(QZ_tag_t edge_1, QZ_tag_t edge_2, const QZ_EDGE_find_deviation_o_t *,
                                             int *n_deviations, double **deviations, QZ_VECTOR_t **positions_1,
                                             QZ_VECTOR_t **positions_2) {
  if (deviations) *deviations = nullptr;
  if (positions_1) *positions_1 = nullptr;
  if (positions_2) *positions_2 = nullptr;
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!n_deviations) return QZ_ERROR_bad_argument;
    *n_deviations = 0;
    TopoRef a, b;
    if (QZ_error_t e = resolve(s, edge_1, QZ_CLASS_edge, &a)) return e;
    if (QZ_error_t e = resolve(s, edge_2, QZ_CLASS_edge, &b)) return e;
    const TopoDS_Edge &e1 = a.v->edge_shapes[a.index], &e2 = b.v->edge_shapes[b.index];
    if (length_of(e1) < Precision::Confusion() || length_of(e2) < Precision::Confusion())
      return QZ_ERROR_degenerate_edge;
    Deviation dev;
    deviate(e1, e2, false, &dev);
    // Both directions are needed, since the measure is one-sided. For edges on one line from 0 to
    // 1 and from 0 to 10, the first lies on the second and gives 0, while the far end of the
    // second is 9 away from the first, so the result is 9 with points at 1 and 10.
    deviate(e2, e1, true, &dev);
    out_array(std::vector<double>{dev.value}, n_deviations, deviations);
    if (positions_1) out_array(std::vector<QZ_VECTOR_t>{vec(dev.on_1.XYZ())}, n_deviations, positions_1);
    if (positions_2) out_array(std::vector<QZ_VECTOR_t>{vec(dev.on_2.XYZ())}, n_deviations, positions_2);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_find_extreme(QZ_tag_t body, const QZ_VECTOR_t *d1, const QZ_VECTOR_t *d2,
                                           const QZ_VECTOR_t *d3, QZ_VECTOR_t *position, QZ_tag_t *topol) {
  return find_extreme(__func__, body, QZ_CLASS_body, d1, d2, d3, position, topol);
}

extern "C" QZ_error_t QZ_FACE_find_extreme(QZ_tag_t face, const QZ_VECTOR_t *d1, const QZ_VECTOR_t *d2,
                                           const QZ_VECTOR_t *d3, QZ_VECTOR_t *position, QZ_tag_t *topol) {
  return find_extreme(__func__, face, QZ_CLASS_face, d1, d2, d3, position, topol);
}

// Works only on the edge and its end vertices, so the topology returned is never a face.
extern "C" QZ_error_t QZ_EDGE_find_extreme(QZ_tag_t edge, const QZ_VECTOR_t *d1, const QZ_VECTOR_t *d2,
                                           const QZ_VECTOR_t *d3, QZ_VECTOR_t *position, QZ_tag_t *topol) {
  return find_extreme(__func__, edge, QZ_CLASS_edge, d1, d2, d3, position, topol);
}

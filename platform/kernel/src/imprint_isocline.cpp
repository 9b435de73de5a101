// Isoclines imprinted on faces: the curves where a face's normal makes a given angle with a
// direction. Cylinders and cones have rulings for isoclines, found in closed form; other curved
// surfaces have the level set of the angle traced over the face's parameter box. Either way the
// curves are clipped to their face and split into the body with the shared imprint machinery.
#include "explore.h"
#include "input_checks.h"
#include "imprint_support.h"
#include "local_ops.h"
#include "topo_view.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Tool.hxx>
#include <Geom2dAPI_Interpolate.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_Surface.hxx>
#include <Precision.hxx>
#include <TColgp_HArray1OfPnt2d.hxx>
#include <TopAbs_State.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

using namespace qzk;

namespace {

// How far the face's normal is from making the angle with the direction: the normal's component
// along the direction less the cosine of the angle, zero on the isocline.
struct AngleField {
  Handle(Geom_Surface) surf;
  bool reversed = false;
  gp_Dir dir;
  double level = 0;

  bool at(double u, double v, double *g) const {
    GeomLProp_SLProps p(surf, u, v, 1, Precision::Confusion());
    if (!p.IsNormalDefined()) return false;
    gp_Dir n = p.Normal();
    if (reversed) n.Reverse();
    *g = n.Dot(dir) - level;
    return true;
  }
};

// Normals closer than this to the level count as touching it (the face is not split there).
constexpr double kTouch = 1e-12;

struct UVBox {
  double u0, u1, v0, v1;
};

// Cylinders and cones: the normal is the same all along a ruling and turns with u as
// a cos u + b sin u + c, so the isoclines are the rulings where that meets zero. Each ruling
// reaches past the face so that the clip to the face leaves whole pieces, but never past a cone's
// apex into the other nappe.
QZ_error_t ruling_isoclines(const AngleField &field, const BRepAdaptor_Surface &adaptor, const UVBox &box,
                            std::vector<TopoDS_Edge> *out) {
  const double vm = 0.5 * (box.v0 + box.v1);
  double g0, g1, g2;
  if (!field.at(0, vm, &g0) || !field.at(M_PI / 2, vm, &g1) || !field.at(M_PI, vm, &g2))
    return QZ_ERROR_modelling_failure;
  const double c = 0.5 * (g0 + g2), a = 0.5 * (g0 - g2), b = g1 - c;
  const double r = std::hypot(a, b);
  if (r < kTouch || std::abs(c) >= r * (1 - kTouch)) return QZ_ERROR_no_errors;
  const double phi = std::atan2(b, a), half = std::acos(-c / r);
  const double margin = std::max(1.0, box.v1 - box.v0);
  double lo = box.v0 - margin, hi = box.v1 + margin;
  if (adaptor.GetType() == GeomAbs_Cone) {
    const gp_Cone cone = adaptor.Cone();
    const double apex = -cone.RefRadius() / std::sin(cone.SemiAngle());
    if (apex <= box.v0 + Precision::Confusion()) lo = std::max(lo, apex);
    else hi = std::min(hi, apex);
  }
  for (double u : {phi - half, phi + half}) {
    BRepBuilderAPI_MakeEdge me(field.surf->UIso(u), lo, hi);
    if (!me.IsDone()) return QZ_ERROR_modelling_failure;
    out->push_back(me.Edge());
  }
  return QZ_ERROR_no_errors;
}

// ---- traced isoclines ----

// The angle field sampled on an n x n grid of the box; the zero level is found on each grid
// line by bisection, so every traced point lies on the isocline and only the curve fitted
// between them can stray.
class Tracer {
 public:
  Tracer(const AngleField &field, const UVBox &box, int n) : f_(field), b_(box), n_(n) {}

  QZ_error_t trace(std::vector<std::vector<gp_Pnt2d>> *curves) {
    values_.assign((n_ + 1) * (n_ + 1), 0.0);
    for (int i = 0; i <= n_; ++i)
      for (int j = 0; j <= n_; ++j)
        if (!value(uv(i, j), &values_[i * (n_ + 1) + j])) return QZ_ERROR_modelling_failure;
    // Cell by cell: the segments of the level set, between crossings named by their grid line.
    std::multimap<long, long> links;
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j < n_; ++j) cell(i, j, &links);
    chain(links, curves);
    return QZ_ERROR_no_errors;
  }

 private:
  gp_Pnt2d uv(double i, double j) const {
    return gp_Pnt2d(b_.u0 + (b_.u1 - b_.u0) * i / n_, b_.v0 + (b_.v1 - b_.v0) * j / n_);
  }
  // Where the normal is undefined (a pole) the field is taken just beside it.
  bool value(const gp_Pnt2d &p, double *g) const {
    if (f_.at(p.X(), p.Y(), g)) return true;
    const double du = (b_.u1 - b_.u0) * 1e-7, dv = (b_.v1 - b_.v0) * 1e-7;
    const double u = p.X() + (p.X() < 0.5 * (b_.u0 + b_.u1) ? du : -du);
    const double v = p.Y() + (p.Y() < 0.5 * (b_.v0 + b_.v1) ? dv : -dv);
    return f_.at(u, v, g);
  }
  bool positive(int i, int j) const { return values_[i * (n_ + 1) + j] >= 0; }
  // Grid lines: horizontal from node (i, j) to (i + 1, j), vertical from (i, j) to (i, j + 1).
  long line_key(int i, int j, bool vertical) const { return (static_cast<long>(i) * (n_ + 1) + j) * 2 + vertical; }

  gp_Pnt2d crossing(long key) {
    auto found = points_.find(key);
    if (found != points_.end()) return found->second;
    const bool vertical = key % 2;
    const long node = key / 2;
    const int i = static_cast<int>(node / (n_ + 1)), j = static_cast<int>(node % (n_ + 1));
    double s0 = 0, s1 = 1;
    const bool first = positive(i, j);
    for (int k = 0; k < 60; ++k) {
      const double sm = 0.5 * (s0 + s1);
      double g;
      if (!value(vertical ? uv(i, j + sm) : uv(i + sm, j), &g)) break;
      if ((g >= 0) == first) s0 = sm;
      else s1 = sm;
    }
    const double s = 0.5 * (s0 + s1);
    return points_[key] = vertical ? uv(i, j + s) : uv(i + s, j);
  }

  void cell(int i, int j, std::multimap<long, long> *links) {
    // Edges of the cell in turn: bottom, right, top, left; each crosses where its ends differ.
    const std::array<bool, 4> corner{positive(i, j), positive(i + 1, j), positive(i + 1, j + 1), positive(i, j + 1)};
    const std::array<long, 4> side{line_key(i, j, false), line_key(i + 1, j, true), line_key(i, j + 1, false),
                                   line_key(i, j, true)};
    std::vector<int> cut;
    for (int k = 0; k < 4; ++k)
      if (corner[k] != corner[(k + 1) % 4]) cut.push_back(k);
    auto link = [&](int a, int b) {
      crossing(side[a]);
      crossing(side[b]);
      links->emplace(side[a], side[b]);
      links->emplace(side[b], side[a]);
    };
    if (cut.size() == 2) {
      link(cut[0], cut[1]);
    } else if (cut.size() == 4) {
      // A saddle: the value at the middle says which corners the level set keeps together.
      double mid = 0;
      const bool joined = value(uv(i + 0.5, j + 0.5), &mid) && (mid >= 0) == corner[0];
      if (joined) {
        link(0, 1);
        link(2, 3);
      } else {
        link(0, 3);
        link(1, 2);
      }
    }
  }

  // Crossings joined into curves: open ones run from the box's boundary to its boundary, the rest
  // close on themselves (the last point repeats the first).
  void chain(std::multimap<long, long> &links, std::vector<std::vector<gp_Pnt2d>> *curves) {
    auto walk = [&](long start) {
      std::vector<gp_Pnt2d> pts{points_[start]};
      long at = start;
      while (true) {
        auto it = links.find(at);
        if (it == links.end()) break;
        const long next = it->second;
        links.erase(it);
        for (auto back = links.lower_bound(next); back != links.end() && back->first == next; ++back)
          if (back->second == at) {
            links.erase(back);
            break;
          }
        pts.push_back(points_[next]);
        at = next;
        if (next == start) break;
      }
      if (pts.size() >= 2) curves->push_back(std::move(pts));
    };
    for (const auto &p : points_)
      if (links.count(p.first) == 1) walk(p.first);
    while (!links.empty()) walk(links.begin()->first);
  }

  const AngleField &f_;
  UVBox b_;
  int n_;
  std::vector<double> values_;
  std::map<long, gp_Pnt2d> points_;
};

// Distance in space from the curve's point at uv to the isocline, by one Newton step of the field.
double stray(const AngleField &field, const gp_Pnt2d &p, double h) {
  double g, gu, gv;
  if (!field.at(p.X(), p.Y(), &g) || !field.at(p.X() + h, p.Y(), &gu) || !field.at(p.X(), p.Y() + h, &gv))
    return RealLast();
  const gp_Vec2d grad((gu - g) / h, (gv - g) / h);
  if (grad.SquareMagnitude() < gp::Resolution()) return std::abs(g) < kTouch ? 0 : RealLast();
  const gp_Vec2d step = grad * (-g / grad.SquareMagnitude());
  gp_Pnt at;
  gp_Vec su, sv;
  field.surf->D1(p.X(), p.Y(), at, su, sv);
  return (su * step.X() + sv * step.Y()).Magnitude();
}

// A curve fitted through the traced points, its pcurve on the surface and its 3-D curve; null
// when the fit strays from the isocline by more than the tolerance.
TopoDS_Edge fitted_edge(const AngleField &field, const UVBox &box, std::vector<gp_Pnt2d> pts, double tolerance) {
  const double span = std::max(box.u1 - box.u0, box.v1 - box.v0);
  const bool closed = pts.size() > 3 && pts.front().Distance(pts.back()) < span * 1e-12;
  if (closed) pts.pop_back();
  std::vector<gp_Pnt2d> kept;
  for (const gp_Pnt2d &p : pts)
    if (kept.empty() || kept.back().Distance(p) > span * 1e-9) kept.push_back(p);
  if (kept.size() < 2) return TopoDS_Edge();
  Handle(TColgp_HArray1OfPnt2d) arr = new TColgp_HArray1OfPnt2d(1, static_cast<int>(kept.size()));
  for (size_t k = 0; k < kept.size(); ++k) arr->SetValue(static_cast<int>(k) + 1, kept[k]);
  Geom2dAPI_Interpolate fit(arr, closed && kept.size() > 2, Precision::PConfusion());
  fit.Perform();
  if (!fit.IsDone()) return TopoDS_Edge();
  Handle(Geom2d_BSplineCurve) c = fit.Curve();
  const double h = span * 1e-7;
  for (int k = 1; k < c->NbKnots(); ++k)
    for (double t : {0.25, 0.5, 0.75})
      if (stray(field, c->Value(c->Knot(k) + (c->Knot(k + 1) - c->Knot(k)) * t), h) > tolerance) return TopoDS_Edge();
  BRepBuilderAPI_MakeEdge me(c, field.surf, c->FirstParameter(), c->LastParameter());
  if (!me.IsDone()) return TopoDS_Edge();
  TopoDS_Edge e = me.Edge();
  if (!BRepLib::BuildCurves3d(e, tolerance)) return TopoDS_Edge();
  return e;
}

// Traces on ever finer grids until every fitted curve keeps to the tolerance.
QZ_error_t traced_isoclines(const AngleField &field, const UVBox &box, double tolerance,
                            std::vector<TopoDS_Edge> *out) {
  for (int n = 24; n <= 384; n *= 2) {
    std::vector<std::vector<gp_Pnt2d>> curves;
    Tracer tracer(field, box, n);
    if (QZ_error_t e = tracer.trace(&curves)) return e;
    std::vector<TopoDS_Edge> edges;
    for (auto &pts : curves) {
      TopoDS_Edge e = fitted_edge(field, box, pts, tolerance);
      if (e.IsNull()) break;
      edges.push_back(e);
    }
    if (edges.size() == curves.size()) {
      out->insert(out->end(), edges.begin(), edges.end());
      return QZ_ERROR_no_errors;
    }
  }
  return QZ_ERROR_modelling_failure;
}

// Whether the edge runs along the isocline piece from end to end.
bool runs_along(const TopoDS_Edge &edge, const TopoDS_Edge &piece) {
  BRepAdaptor_Curve e(edge), p(piece);
  auto near = [](const gp_Pnt &x, const BRepAdaptor_Curve &c) {
    GeomAPI_ProjectPointOnCurve proj(x, c.Curve().Curve(), c.FirstParameter(), c.LastParameter());
    const double d = proj.NbPoints() ? proj.LowerDistance() : RealLast();
    return std::min({d, x.Distance(c.Value(c.FirstParameter())), x.Distance(c.Value(c.LastParameter()))}) <
           kImprintOnTol;
  };
  for (double t : {0.0, 0.5, 1.0})
    if (!near(e.Value(e.FirstParameter() + (e.LastParameter() - e.FirstParameter()) * t), p) ||
        !near(p.Value(p.FirstParameter() + (p.LastParameter() - p.FirstParameter()) * t), e))
      return false;
  return true;
}

// The isoclines of the face, clipped to it.
QZ_error_t isoclines_on(const TopoDS_Face &face, const gp_Dir &dir, double angle, double tolerance,
                        std::vector<TopoDS_Shape> *out) {
  BRepAdaptor_Surface adaptor(face, Standard_False);
  if (adaptor.GetType() == GeomAbs_Plane) return QZ_ERROR_no_errors;  // one normal: all or nothing
  AngleField field{BRep_Tool::Surface(face), face.Orientation() == TopAbs_REVERSED, dir, std::cos(angle)};
  // At 0 or pi the normal can only touch the angle (along the direction or against it).
  if (std::abs(field.level) >= 1 - kTouch) return QZ_ERROR_no_errors;
  UVBox box;
  BRepTools::UVBounds(face, box.u0, box.u1, box.v0, box.v1);
  std::vector<TopoDS_Edge> curves;
  const QZ_error_t e = adaptor.GetType() == GeomAbs_Cylinder || adaptor.GetType() == GeomAbs_Cone
                           ? ruling_isoclines(field, adaptor, box, &curves)
                           : traced_isoclines(field, box, tolerance, &curves);
  if (e) return e;
  for (const TopoDS_Edge &c : curves)
    for (const TopoDS_Shape &piece : edges_on(c, face)) out->push_back(piece);
  return QZ_ERROR_no_errors;
}

// Which side of the isocline a piece lies on, judged where the field is farthest from zero
// among points inside the piece.
bool over_the_angle(const TopoDS_Face &piece, const gp_Dir &dir, double angle) {
  AngleField field{BRep_Tool::Surface(piece), piece.Orientation() == TopAbs_REVERSED, dir, std::cos(angle)};
  UVBox box;
  BRepTools::UVBounds(piece, box.u0, box.u1, box.v0, box.v1);
  BRepTopAdaptor_FClass2d inside(piece, Precision::PConfusion());
  double best = 0;
  // A coarse grid finds the inside of most pieces; a thin sliver needs a finer one.
  for (int n = 8; n <= 64 && best == 0; n *= 8)
    for (int i = 1; i < n; ++i)
      for (int j = 1; j < n; ++j) {
        const gp_Pnt2d p(box.u0 + (box.u1 - box.u0) * i / n, box.v0 + (box.v1 - box.v0) * j / n);
        double g;
        if (inside.Perform(p) == TopAbs_IN && field.at(p.X(), p.Y(), &g) && std::abs(g) > std::abs(best)) best = g;
      }
  return best < 0;  // the normal leans farther from the direction than the angle
}

// Splits the body along the isoclines. The splitter leaves the seam of a closed face as an edge
// between two of its pieces where no isocline runs along it; those pieces are one face, merged
// back across the seam before the body is rebound, so that tags and attributes follow the two
// steps as one. The history covers the body's and the isoclines' sub-shapes.
QZ_error_t split_along(Session &s, QZ_tag_t body, const std::vector<TopoDS_Face> &split_faces,
                       const std::vector<TopoDS_Shape> &tools, Handle(BRepTools_History) *history) {
  const BodyData *bd = body_data(s, body);
  BRepAlgoAPI_Splitter sp;
  TopTools_ListOfShape args, cutters;
  args.Append(bd->shape);
  for (const TopoDS_Shape &t : tools) cutters.Append(t);
  sp.SetArguments(args);
  sp.SetTools(cutters);
  sp.Build();
  if (!sp.IsDone() || sp.HasErrors()) return QZ_ERROR_modelling_failure;
  std::vector<TopoDS_Shape> inputs{bd->shape};
  inputs.insert(inputs.end(), tools.begin(), tools.end());
  inputs = sub_shapes(inputs);
  Handle(BRepTools_History) h = chain_histories(inputs, sp.History(), nullptr);
  TopoDS_Shape result = sp.Shape();
  TopTools_MapOfShape on_isocline, seams;
  for (const TopoDS_Shape &t : sub_shapes(tools))
    for (const TopoDS_Shape &m : history_images(h, t)) on_isocline.Add(m);
  TopTools_IndexedDataMapOfShapeListOfShape faces_of_edge;
  map_shapes_and_ancestors(result, TopAbs_EDGE, TopAbs_FACE, faces_of_edge);
  for (const TopoDS_Face &f : split_faces)
    for (Explorer ex(f, TopAbs_EDGE); ex.More(); ex.Next()) {
      if (!BRep_Tool::IsClosed(TopoDS::Edge(ex.Current()), f)) continue;
      for (const TopoDS_Shape &m : history_images(h, ex.Current())) {
        if (on_isocline.Contains(m) || !faces_of_edge.Contains(m)) continue;
        if (std::any_of(tools.begin(), tools.end(),
                        [&](const TopoDS_Shape &t) { return runs_along(TopoDS::Edge(m), TopoDS::Edge(t)); }))
          continue;
        TopTools_MapOfShape sides;
        for (const TopoDS_Shape &adj : faces_of_edge.FindFromKey(m)) sides.Add(adj);
        if (sides.Extent() > 1) seams.Add(m);
      }
    }
  if (!seams.IsEmpty()) {
    std::vector<TopoDS_Shape> keep;
    for (int i = 1; i <= faces_of_edge.Extent(); ++i)
      if (!seams.Contains(faces_of_edge.FindKey(i))) keep.push_back(faces_of_edge.FindKey(i));
    result = merge_redundant(result, keep, inputs, &h);
  }
  *history = h;
  Imprinted out;
  return rebind_imprint(s, body, result, h, h, tools, &out);
}

// The body's edges an isocline piece became. A piece lying along an edge the face had already
// (the boundary of a partial face) is that edge, though the splitter's history does not say so.
std::vector<QZ_tag_t> isocline_edge_tags(const Session &s, const BodyData &bd, const Handle(BRepTools_History) &h,
                                         const TopoDS_Shape &piece) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t t : tool_image_tags(bd, h, piece))
    if (class_of(s, t) == QZ_CLASS_edge) out.push_back(t);
  if (!out.empty()) return out;
  for (size_t i = 0; i < bd.view->edge_shapes.size(); ++i)
    if (runs_along(bd.view->edge_shapes[i], TopoDS::Edge(piece))) out.push_back(bd.edges[i]);
  return out;
}

struct Outcome {
  std::vector<QZ_tag_t> over, under;
  std::vector<TrackRecord> records;
};

// Splits the faces along their isoclines; records one split per face that was divided and one
// derive per isocline edge.
QZ_error_t imprint_isoclines(Session &s, int n_faces, const QZ_tag_t *faces, const QZ_VECTOR_t *direction,
                             double angle, double tolerance, Outcome *result) {
  gp_Dir dir;
  if (QZ_error_t e = unit_direction(direction, &dir)) return e;
  if (!(angle >= 0 && angle <= M_PI) || !(tolerance >= 0)) return QZ_ERROR_bad_argument;
  QZ_tag_t body = 0;
  std::vector<int> indices;
  if (QZ_error_t e = given_faces(s, n_faces, faces, &body, &indices)) return e;
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  const BodyData *bd = body_data(s, body);
  const double tol = std::max(tolerance, Precision::Confusion());
  struct Source {
    QZ_tag_t tag;
    TopoDS_Face shape;
  };
  std::vector<Source> originals;
  std::vector<TopoDS_Shape> tools;
  std::vector<QZ_tag_t> traced_on;
  for (int i : indices) {
    const TopoDS_Face &f = bd->view->face_shapes[i];
    originals.push_back({bd->faces[i], f});
    if (QZ_error_t e = isoclines_on(f, dir, angle, tol, &tools)) return e;
    traced_on.resize(tools.size(), bd->faces[i]);
  }
  if (tools.empty()) return QZ_ERROR_no_errors;
  std::vector<TopoDS_Face> split_faces;
  for (const Source &o : originals) split_faces.push_back(o.shape);
  Handle(BRepTools_History) history;
  if (QZ_error_t e = split_along(s, body, split_faces, tools, &history)) return e;
  bd = body_data(s, body);
  for (const Source &o : originals) {
    const TopTools_ListOfShape &mods = history->Modified(o.shape);
    std::vector<int> at;
    for (const TopoDS_Shape &m : mods) {
      const int fi = bd->view->find_face(m);
      if (fi >= 0 && std::find(at.begin(), at.end(), fi) == at.end()) at.push_back(fi);
    }
    if (at.size() < 2) continue;  // whole, though its boundary may have taken a neighbour's isocline
    std::vector<QZ_tag_t> pieces;
    for (int fi : at) {
      pieces.push_back(bd->faces[fi]);
      (over_the_angle(bd->view->face_shapes[fi], dir, angle) ? result->over : result->under).push_back(bd->faces[fi]);
    }
    auto kept = std::find(pieces.begin(), pieces.end(), o.tag);
    if (kept != pieces.end()) std::rotate(pieces.begin(), kept, kept + 1);
    result->records.push_back({QZ_TOPOL_track_split_c, {o.tag}, {QZ_CLASS_face}, pieces});
  }
  for (size_t i = 0; i < tools.size(); ++i) {
    for (QZ_tag_t t : isocline_edge_tags(s, *bd, history, tools[i])) {
      const bool seen = std::any_of(result->records.begin(), result->records.end(), [&](const TrackRecord &r) {
        return r.track == QZ_TOPOL_track_derive_c && r.products[0] == t;
      });
      if (!seen) result->records.push_back({QZ_TOPOL_track_derive_c, {traced_on[i]}, {QZ_CLASS_face}, {t}});
    }
  }
  return QZ_ERROR_no_errors;
}

void clear_faces(int *n, QZ_tag_t **faces) {
  if (n) *n = 0;
  if (faces) *faces = nullptr;
}

}  // namespace

extern "C" QZ_error_t QZ_FACE_imprint_curves_isocline(int n_faces, const QZ_tag_t *faces, const QZ_VECTOR_t *direction,
                                                      double angle, double tolerance, int *n_faces_over,
                                                      QZ_tag_t **faces_over, int *n_faces_under,
                                                      QZ_tag_t **faces_under) {
  clear_faces(n_faces_over, faces_over);
  clear_faces(n_faces_under, faces_under);
  if ((direction && !good_vector(*direction)) || !std::isfinite(angle) || !std::isfinite(tolerance))
    return refuse(__func__, QZ_ERROR_bad_argument);
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    Outcome result;
    if (QZ_error_t e = imprint_isoclines(s, n_faces, faces, direction, angle, tolerance, &result)) return e;
    if (n_faces_over) out_array(result.over, n_faces_over, faces_over);
    if (n_faces_under) out_array(result.under, n_faces_under, faces_under);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_imprint_cus_isoclin(int n_faces, const QZ_tag_t *faces, const QZ_VECTOR_t *direction,
                                                  double angle, double tolerance,
                                                  const QZ_imprint_cus_isoclin_o_t *options,
                                                  QZ_TOPOL_track_r_t *tracking) {
  (void)options;
  clear_tracking(tracking);
  if ((direction && !good_vector(*direction)) || !std::isfinite(angle) || !std::isfinite(tolerance))
    return refuse(__func__, QZ_ERROR_bad_argument);
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    Outcome result;
    if (QZ_error_t e = imprint_isoclines(s, n_faces, faces, direction, angle, tolerance, &result)) return e;
    write_tracking(result.records, tracking);
    return QZ_ERROR_no_errors;
  });
}

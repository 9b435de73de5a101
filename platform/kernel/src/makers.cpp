// Body makers and whole-body changes (transform, reversal).
#include "explore.h"
#include "input_checks.h"
#include "entities.h"
#include "geometry_access.h"
#include "history_rebind.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <BRep_TVertex.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Plane.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

namespace qzk {

// Geometry is duplicated along with the topology (the Standard_True), so the result shares no
// curve or surface with `shape`. A caller that passes `history` gets the record of which sub-shape
// became which, read from the same copier; the callers below pass null because they make new
// bodies that need no link back.
TopoDS_Shape copy_shape(const TopoDS_Shape &shape, Handle(BRepTools_History) *history) {
  BRepBuilderAPI_Copy copier(shape, Standard_True);
  if (history) {
    TopTools_ListOfShape args;
    args.Append(shape);
    *history = new BRepTools_History(args, copier);
  }
  return copier.Shape();
}

}  // namespace qzk

using namespace qzk;

namespace {

// How far a corner given to QZ_BODY_create_sheet_planar may lie off the plane, in model units. It
// is ten times Precision::Confusion(), so it is looser than the test for coincident points.
constexpr double kOnPlane = 1.0e-6;

// Frame shared by the makers that return one body. `build` either fills the shape or returns an
// error, and no body is made until it has succeeded. The output tag is zeroed before the build, so
// a failed build leaves 0 there and not a stale tag.
template <class F>
QZ_error_t make(const char *fn, QZ_tag_t *body, F &&build) {
  return run_change(fn, [&](Session &s) -> QZ_error_t {
    if (!body) return QZ_ERROR_bad_argument;
    *body = 0;
    TopoDS_Shape shape;
    if (QZ_error_t e = build(s, &shape)) return e;
    // A builder that reports no error but yields nothing is turned into a failure here, so
    // make_body does not receive a null shape.
    if (shape.IsNull()) return QZ_ERROR_modelling_failure;
    *body = make_body(s, shape);
    return QZ_ERROR_no_errors;
  });
}

bool positive(double x) { return good_length(x); }

// A maker placed on a basis set: sizes checked first, then the frame.
template <class F>
QZ_error_t make_framed(const char *fn, QZ_tag_t *body, bool sizes_ok, const QZ_AXIS2_sf_t *basis_set, F &&build) {
  // `build` returns a shape and has no error code of its own. A null shape is its way to signal
  // failure, which `make` turns into QZ_ERROR_modelling_failure.
  return make(fn, body, [&](Session &s, TopoDS_Shape *shape) -> QZ_error_t {
    if (!sizes_ok) return QZ_ERROR_bad_size;
    gp_Ax2 ax;
    if (QZ_error_t e = to_ax2(s, basis_set, &ax)) return e;
    *shape = build(ax);
    return QZ_ERROR_no_errors;
  });
}

// Faces of another body joined by shared edges into groups, in the order of each group's first face.
std::vector<std::vector<int>> connected_groups(const std::vector<int> &faces, const TopoView &v) {
  // Union-find over positions in `faces`, not over face indices of the view. Each position starts
  // as its own root, so a face that shares no edge with the others ends as a group of one.
  std::vector<int> parent(faces.size());
  std::iota(parent.begin(), parent.end(), 0);
  // Finds the root and stores it back in each position passed on the way, which keeps later
  // look-ups short.
  std::function<int(int)> root = [&](int i) { return parent[i] == i ? i : parent[i] = root(parent[i]); };
  std::unordered_map<int, int> edge_owner;
  for (size_t k = 0; k < faces.size(); ++k)
    for (int e : v.face_edges(faces[k])) {
      // The first face to use an edge owns it, and later users are merged with that owner. For
      // faces {4, 7, 9} where 4 and 9 share an edge, position 2 finds position 0 as owner, and the
      // groups come out as {4, 9} and {7}. Faces that meet only at a vertex are not merged.
      auto [it, fresh] = edge_owner.emplace(e, static_cast<int>(k));
      if (!fresh) parent[root(static_cast<int>(k))] = root(it->second);
    }
  std::vector<std::vector<int>> groups;
  std::unordered_map<int, size_t> group_of_root;
  for (size_t k = 0; k < faces.size(); ++k) {
    int r = root(static_cast<int>(k));
    // groups.size() is read before the new group is appended, so a fresh root is given the index
    // of the group about to be added. For a known root emplace keeps the old index, which
    // preserves the order of first faces.
    auto [it, fresh] = group_of_root.emplace(r, groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back(faces[k]);
  }
  return groups;
}

// Copies of faces that all belong to one body, as one sheet shape.
TopoDS_Shape sheet_of(const TopoView &v, const std::vector<int> &faces) {
  // One face stays a bare face, with no shell around it.
  if (faces.size() == 1) return copy_shape(v.face_shapes[faces[0]], nullptr);
  TopoDS_Shell shell;
  BRep_Builder b;
  b.MakeShell(shell);
  for (int f : faces) b.Add(shell, v.face_shapes[f]);
  // The shell is copied in one go so that an edge shared by two faces is still shared in the copy.
  // Copying face by face would give each its own edges and the sheet would fall apart.
  return copy_shape(shell, nullptr);
}

// Resolves the tags to face indices in the view of the first face's body; `first` then serves for
// all of them. A face of a different body is a bad argument. `idx` is appended to, so it must come
// in empty, and its contents count only when no error is returned.
QZ_error_t faces_of_one_body(const Session &s, int n, const QZ_tag_t *faces, TopoRef *first, std::vector<int> *idx) {
  if (n < 1 || !faces) return QZ_ERROR_bad_argument;
  for (int k = 0; k < n; ++k) {
    TopoRef r;
    if (QZ_error_t e = resolve(s, faces[k], QZ_CLASS_face, &r)) return e;
    if (k == 0) *first = r;
    else if (r.body != first->body) return QZ_ERROR_bad_argument;
    // A face listed twice is kept once, at its first place: tags {a, b, a} give two indices.
    // Otherwise the shell would hold the same face twice.
    if (std::find(idx->begin(), idx->end(), r.index) == idx->end()) idx->push_back(r.index);
  }
  return QZ_ERROR_no_errors;
}

// The edges in groups that touch end to end, each group in an order where every edge meets one
// placed before it (the order the wire builder needs, since it refuses an edge that touches
// nothing built yet).
std::vector<std::vector<size_t>> connected_chains(const std::vector<TopoDS_Edge> &edges) {
  // The two end points of an edge with the reach of each. A negative reach marks an end that has
  // no vertex, as on an unbounded edge, and its point is then meaningless.
  struct Ends {
    gp_Pnt p[2];
    double tol[2];
  };
  std::vector<Ends> ends(edges.size());
  for (size_t i = 0; i < edges.size(); ++i) {
    TopoDS_Vertex a, b;
    TopExp::Vertices(edges[i], a, b);
    const TopoDS_Vertex v[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
      ends[i].p[k] = v[k].IsNull() ? gp_Pnt() : BRep_Tool::Pnt(v[k]);
      // The floor at the precision lets ends that agree to within rounding meet even if a vertex
      // carries a smaller tolerance.
      ends[i].tol[k] = v[k].IsNull() ? -1 : std::max(BRep_Tool::Tolerance(v[k]), Precision::Confusion());
    }
  }
  // Tries the four pairings of ends, so the directions in which the edges run do not matter. Two
  // ends meet when their gap is no more than the sum of their reaches.
  auto touch = [&](size_t i, size_t j) {
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b)
        if (ends[i].tol[a] >= 0 && ends[j].tol[b] >= 0 &&
            ends[i].p[a].Distance(ends[j].p[b]) <= ends[i].tol[a] + ends[j].tol[b])
          return true;
    return false;
  };
  std::vector<std::vector<size_t>> chains;
  std::vector<bool> placed(edges.size(), false);
  // Each edge not yet placed starts a new chain, so chains are ordered by their lowest edge index.
  for (size_t seed = 0; seed < edges.size(); ++seed) {
    if (placed[seed]) continue;
    placed[seed] = true;
    std::vector<size_t> chain{seed};
    // Sweeps in the given order, so that edges listed end to end keep their order.
    for (bool grew = true; grew;) {
      // Passes repeat until one adds nothing, because an edge may touch only an edge that comes
      // later in the list. If 0 touches 2 and 1 touches only 2, the first pass adds 2 and the
      // second adds 1, giving the chain 0, 2, 1.
      grew = false;
      for (size_t j = 0; j < edges.size(); ++j) {
        if (placed[j] || std::none_of(chain.begin(), chain.end(), [&](size_t k) { return touch(k, j); })) continue;
        placed[j] = true;
        chain.push_back(j);
        grew = true;
      }
    }
    chains.push_back(std::move(chain));
  }
  return chains;
}

// A wire (or, when allowed, a compound of wires) of edges joined end to end.
QZ_error_t wire_of(const std::vector<TopoDS_Edge> &edges, bool allow_disjoint, TopoDS_Shape *out) {
  const std::vector<std::vector<size_t>> chains = connected_chains(edges);
  // The callers pass at least one edge, so a count other than 1 means several separate chains.
  if (chains.size() != 1 && !allow_disjoint) return QZ_ERROR_not_connected;
  std::vector<TopoDS_Shape> wires;
  for (const std::vector<size_t> &chain : chains) {
    BRepBuilderAPI_MakeWire mw;
    for (size_t i : chain) {
      mw.Add(edges[i]);
      // The error is checked after each edge, so the function stops at the first one that cannot
      // be joined and does not go on with a partial wire.
      if (mw.Error() != BRepBuilderAPI_WireDone) return QZ_ERROR_not_connected;
    }
    wires.push_back(mw.Wire());
  }
  // A single wire is returned bare even when disjoint input is allowed; the compound appears only
  // for two or more.
  if (wires.size() == 1) {
    *out = wires[0];
  } else {
    TopoDS_Compound c;
    BRep_Builder b;
    b.MakeCompound(c);
    for (auto &w : wires) b.Add(c, w);
    *out = c;
  }
  return QZ_ERROR_no_errors;
}

// Each vertex of the wire takes only the tolerance its joined ends need: the distance from its
// point to the end of every edge it bounds (a little over), never less than the precision. The
// joining reach stays the caller's; ends that meet exactly give vertices of the precision.
void fit_vertex_tolerances(const TopoDS_Shape &wire) {
  constexpr double kMargin = 1e-3;
  TopTools_IndexedDataMapOfShapeListOfShape edges_of;
  map_shapes_and_ancestors(wire, TopAbs_VERTEX, TopAbs_EDGE, edges_of, true);
  // The indexed map counts from 1 to Extent() inclusive.
  for (int i = 1; i <= edges_of.Extent(); ++i) {
    const TopoDS_Vertex &v = TopoDS::Vertex(edges_of.FindKey(i));
    const gp_Pnt p = BRep_Tool::Pnt(v);
    // Starting from the precision sets the lower limit. A joined end 0.004 away raises the need to
    // 0.004 times 1.001, that is 0.004004, so the end lies strictly inside the vertex's reach.
    double need = Precision::Confusion();
    for (const TopoDS_Shape &e : edges_of(i)) {
      const TopoDS_Edge &edge = TopoDS::Edge(e);
      double a = 0, b = 0;
      const Handle(Geom_Curve) c = BRep_Tool::Curve(edge, a, b);
      // An edge without a 3D curve has no end point to measure and does not affect the result.
      if (c.IsNull()) continue;
      // Walks the occurrences of the vertex on the edge because a closed edge carries the same
      // vertex twice, at two parameters. The oriented occurrence selects which parameter is read,
      // so both ends of the curve are measured.
      for (Explorer x(edge, TopAbs_VERTEX); x.More(); x.Next())
        if (x.Current().IsSame(v))
          need = std::max(need, p.Distance(c->Value(BRep_Tool::Parameter(TopoDS::Vertex(x.Current()), edge))) * (1 + kMargin));
    }
    // Set directly on the shared vertex data because BRep_Builder::UpdateVertex can raise a
    // tolerance but not lower it.
    Handle(BRep_TVertex)::DownCast(v.TShape())->Tolerance(need);
  }
}

// The body's edges made from each input curve, matched by the curve they carry.
std::vector<QZ_tag_t> edges_by_curve(const Session &s, QZ_tag_t body, const std::vector<Handle(Geom_Curve)> &curves,
                                     std::vector<int> *index) {
  // `body` must be a live body; the callers pass the one they have just made.
  const BodyData *bd = body_data(s, body);
  std::vector<QZ_tag_t> out;
  for (size_t e = 0; e < bd->view->edge_shapes.size(); ++e) {
    double a, b;
    Handle(Geom_Curve) c = BRep_Tool::Curve(bd->view->edge_shapes[e], a, b);
    for (size_t k = 0; k < curves.size(); ++k)
      if (c == curves[k]) {
        out.push_back(bd->edges[e]);
        if (index) index->push_back(static_cast<int>(k));
      }
  }
  return out;
}

}  // namespace

extern "C" QZ_error_t QZ_BODY_create_solid_block(double x, double y, double z, const QZ_AXIS2_sf_t *basis_set,
                                                 QZ_tag_t *body) {
  return make_framed(__func__, body, positive(x) && positive(y) && positive(z), basis_set, [&](const gp_Ax2 &ax) {
    // The frame's origin is the centre of the base, while the box builder wants a corner. For x =
    // 4 and y = 2 in a frame at the origin the corner is (-2, -1, 0), and the block rises from
    // there by z along the axis.
    gp_Pnt corner = ax.Location().Translated(-0.5 * x * gp_Vec(ax.XDirection()) - 0.5 * y * gp_Vec(ax.YDirection()));
    return TopoDS_Shape(BRepPrimAPI_MakeBox(gp_Ax2(corner, ax.Direction(), ax.XDirection()), x, y, z).Solid());
  });
}

extern "C" QZ_error_t QZ_BODY_create_solid_cyl(double radius, double height, const QZ_AXIS2_sf_t *basis_set,
                                               QZ_tag_t *body) {
  return make_framed(__func__, body, positive(radius) && positive(height), basis_set, [&](const gp_Ax2 &ax) {
    // The frame's origin is the centre of the base circle, and the height runs from it along the
    // main direction.
    return TopoDS_Shape(BRepPrimAPI_MakeCylinder(ax, radius, height).Solid());
  });
}

// Makes a solid from a cylindrical surface, taking the radius and axis from the surface. The
// interval is measured along the axis from the surface's own origin.
extern "C" QZ_error_t QZ_CYL_make_solid_body(QZ_tag_t cyl, const QZ_INTERVAL_t *interval, QZ_tag_t *body) {
  return make(__func__, body, [&](Session &s, TopoDS_Shape *shape) -> QZ_error_t {
    if (!interval || !good_distance(interval->value[0]) || !good_distance(interval->value[1])) return QZ_ERROR_bad_argument;
    Handle(Geom_Surface) surf;
    if (QZ_error_t e = get_surface(s, cyl, &surf)) return e;
    Handle(Geom_CylindricalSurface) c = Handle(Geom_CylindricalSurface)::DownCast(surf);
    if (c.IsNull()) return QZ_ERROR_wrong_class;
    const double height = interval->value[1] - interval->value[0];
    if (!positive(height)) return QZ_ERROR_bad_size;
    gp_Ax2 ax = c->Position().Ax2();
    // Moves the base to the lower bound: an interval of [2, 5] gives a base 2 along the axis and a
    // height of 3.
    ax.Translate(gp_Vec(ax.Direction()) * interval->value[0]);
    *shape = BRepPrimAPI_MakeCylinder(ax, c->Radius(), height).Solid();
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_create_solid_cone(double radius, double height, double semi_angle,
                                                const QZ_AXIS2_sf_t *basis_set, QZ_tag_t *body) {
  // The angle is in radians from the axis: positive widens the cone upwards, negative narrows it.
  // Radius 3, height 2 and a tangent of -1 give a top radius of 1.
  const double top = radius + height * std::tan(semi_angle);
  // One end may be a point, but not both. Angles of a quarter turn or more are refused since the
  // tangent would wrap round to an unrelated value, and nearly equal radii are refused because the
  // cone builder does not accept a cylinder. A NaN radius or angle fails these comparisons as
  // well.
  const bool ok = radius >= 0 && positive(height) && std::fabs(semi_angle) < M_PI / 2 && top >= 0 &&
                  (positive(radius) || positive(top)) && std::fabs(top - radius) >= Precision::Confusion();
  return make_framed(__func__, body, ok, basis_set, [&](const gp_Ax2 &ax) {
    return TopoDS_Shape(BRepPrimAPI_MakeCone(ax, radius, top, height).Solid());
  });
}

extern "C" QZ_error_t QZ_BODY_create_sheet_rectangle(double x, double y, const QZ_AXIS2_sf_t *basis_set,
                                                     QZ_tag_t *body) {
  return make_framed(__func__, body, positive(x) && positive(y), basis_set, [&](const gp_Ax2 &ax) {
    // The bounds are plane parameters about the frame's origin, so the rectangle is centred there:
    // 4 by 2 spans -2 to 2 and -1 to 1.
    return TopoDS_Shape(BRepBuilderAPI_MakeFace(gp_Pln(gp_Ax3(ax)), -x / 2, x / 2, -y / 2, y / 2).Face());
  });
}

extern "C" QZ_error_t QZ_BODY_create_sheet_circle(double radius, const QZ_AXIS2_sf_t *basis_set, QZ_tag_t *body) {
  return make_framed(__func__, body, positive(radius), basis_set, [&](const gp_Ax2 &ax) {
    // The circle and the plane use the same frame, so the single closed edge runs anticlockwise
    // about the plane's normal and the face is the disc inside it.
    TopoDS_Wire w = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(ax, radius)).Edge()).Wire();
    return TopoDS_Shape(BRepBuilderAPI_MakeFace(gp_Pln(gp_Ax3(ax)), w).Face());
  });
}

extern "C" QZ_error_t QZ_BODY_create_sheet_planar(int n_points, const QZ_VECTOR_t *points,
                                                  const QZ_BODY_sheet_planar_o_t *options, QZ_tag_t *body) {
  // These two checks run before `make`, so a refusal here leaves the output tag as it was. Null
  // pointers and short counts pass through to be refused inside.
  if (points && n_points > 0 && !good_vectors(n_points, points)) return refuse(__func__, QZ_ERROR_bad_argument);
  if (options && !good_axis(options->plane)) return refuse(__func__, QZ_ERROR_bad_basis);
  return make(__func__, body, [&](Session &, TopoDS_Shape *shape) -> QZ_error_t {
    if (!points || !options || n_points < 3) return QZ_ERROR_bad_argument;
    gp_XYZ n(options->plane.axis.coord[0], options->plane.axis.coord[1], options->plane.axis.coord[2]);
    // Must come before gp_Dir, which throws when asked to normalise a zero vector.
    if (n.Modulus() < Precision::Confusion()) return QZ_ERROR_bad_basis;
    gp_Pln pln(pnt(options->plane.location), gp_Dir(n));
    std::vector<gp_Pnt> p;
    for (int i = 0; i < n_points; ++i) {
      gp_Pnt q = pnt(points[i]);
      // Points within the limit keep their given coordinates; they are not projected onto the
      // plane.
      if (pln.Distance(q) > kOnPlane) return QZ_ERROR_bad_argument;
      // A point that coincides with the last one kept is dropped, since it would make an edge of
      // no length.
      if (p.empty() || !p.back().IsEqual(q, Precision::Confusion())) p.push_back(q);
    }
    // A caller may repeat the first point to close the outline. A square given as five points is
    // reduced to its four corners, and Close() supplies the last side.
    if (p.size() > 1 && p.front().IsEqual(p.back(), Precision::Confusion())) p.pop_back();
    if (p.size() < 3) return QZ_ERROR_bad_argument;
    // The polygon must run anticlockwise about the normal for the face to lie inside it. The
    // area is summed about the first point (about the origin, a polygon of a few micrometres far
    // from it loses its area to rounding), and a polygon is degenerate only when it is narrower
    // than the precision across its span: twice its area below precision times span.
    gp_XYZ area(0, 0, 0);
    double span = 0;
    // Sums a fan of triangles from the first point, which gives twice the area as a vector. For an
    // anticlockwise unit square the two terms are 1 and 1, so the sum is 2. Triangles outside a
    // concave outline cancel by sign.
    for (size_t i = 1; i + 1 < p.size(); ++i) area += (p[i].XYZ() - p[0].XYZ()).Crossed(p[i + 1].XYZ() - p[0].XYZ());
    for (size_t i = 1; i < p.size(); ++i) span = std::max(span, p[0].Distance(p[i]));
    double signed_area = area.Dot(gp_Dir(n).XYZ());
    // A strip 1 long and 1e-8 wide has twice its area near 2e-8, below the limit of 1e-7, and is
    // refused. A figure of eight with equal lobes also sums to zero and is refused.
    if (std::fabs(signed_area) < Precision::Confusion() * span) return QZ_ERROR_bad_argument;
    // Turning the points round, and not the plane, keeps the face normal on the side the caller
    // asked for.
    if (signed_area < 0) std::reverse(p.begin(), p.end());
    BRepBuilderAPI_MakePolygon poly;
    for (const gp_Pnt &q : p) poly.Add(q);
    poly.Close();
    if (!poly.IsDone()) return QZ_ERROR_modelling_failure;
    BRepBuilderAPI_MakeFace mf(pln, poly.Wire(), Standard_True);
    if (!mf.IsDone()) return QZ_ERROR_modelling_failure;
    *shape = mf.Face();
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_SURF_make_sheet_body(QZ_tag_t surf, const QZ_UVBOX_t *uvbox, QZ_tag_t *body) {
  if (uvbox && !all_finite(4, uvbox->param)) return refuse(__func__, QZ_ERROR_bad_argument);
  return make(__func__, body, [&](Session &s, TopoDS_Shape *shape) -> QZ_error_t {
    // The box is ordered low u, low v, high u, high v. Both ranges must have a positive length, so
    // equal bounds are refused too.
    if (!uvbox || !(uvbox->param[2] > uvbox->param[0]) || !(uvbox->param[3] > uvbox->param[1]))
      return QZ_ERROR_bad_argument;
    Handle(Geom_Surface) f;
    if (QZ_error_t e = get_surface(s, surf, &f)) return e;
    // The face is built on a copy, so the new body does not share its surface with the one behind
    // the `surf` tag.
    BRepBuilderAPI_MakeFace mf(Handle(Geom_Surface)::DownCast(f->Copy()), uvbox->param[0], uvbox->param[2],
                               uvbox->param[1], uvbox->param[3], Precision::Confusion());
    if (!mf.IsDone()) return QZ_ERROR_modelling_failure;
    *shape = mf.Face();
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_make_sheet_body(int n_faces, const QZ_tag_t *faces, QZ_tag_t *body) {
  return make(__func__, body, [&](Session &s, TopoDS_Shape *shape) -> QZ_error_t {
    TopoRef r;
    std::vector<int> idx;
    if (QZ_error_t e = faces_of_one_body(s, n_faces, faces, &r, &idx)) return e;
    // The faces must form one sheet through shared edges; touching at a vertex is not enough.
    // QZ_FACE_make_sheet_bodies accepts separate groups instead.
    if (connected_groups(idx, *r.v).size() != 1) return QZ_ERROR_not_connected;
    *shape = sheet_of(*r.v, idx);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_make_sheet_bodies(int n_faces, const QZ_tag_t *faces,
                                                const QZ_FACE_make_sheet_bodies_o_t *, int *n_bodies,
                                                QZ_tag_t **bodies) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!n_bodies) return QZ_ERROR_bad_argument;
    TopoRef r;
    std::vector<int> idx;
    if (QZ_error_t e = faces_of_one_body(s, n_faces, faces, &r, &idx)) return e;
    std::vector<TopoDS_Shape> sheets;
    // All the sheets are copied out of the view before the first make_body changes the session.
    // The bodies follow the order of each group's first face in the input.
    for (const auto &g : connected_groups(idx, *r.v)) sheets.push_back(sheet_of(*r.v, g));
    std::vector<QZ_tag_t> made;
    for (const auto &sh : sheets) made.push_back(make_body(s, sh));
    return out_array(made, n_bodies, bodies);
  });
}

extern "C" QZ_error_t QZ_CURVE_make_wire_body_2(int n_curves, const QZ_tag_t *curves, const QZ_INTERVAL_t *bounds,
                                                const QZ_CURVE_make_wire_body_o_t *options, QZ_tag_t *body,
                                                int *n_new_edges, QZ_tag_t **new_edges, int **edge_index) {
  // Null bounds skip this loop and are refused inside, as part of the argument check.
  for (int i = 0; bounds && i < n_curves; ++i)
    if (!all_finite(2, bounds[i].value))
      return refuse(__func__, QZ_ERROR_bad_argument);
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!body || n_curves < 1 || !curves || !bounds) return QZ_ERROR_bad_argument;
    *body = 0;
    std::vector<TopoDS_Edge> edges;
    std::vector<Handle(Geom_Curve)> copies;
    for (int i = 0; i < n_curves; ++i) {
      Handle(Geom_Curve) c;
      if (QZ_error_t e = get_curve(s, curves[i], &c)) return e;
      if (!(bounds[i].value[1] > bounds[i].value[0])) return QZ_ERROR_bad_argument;
      // Each edge gets its own copy even when a curve tag is listed twice, which lets
      // edges_by_curve tell the resulting edges apart by handle.
      copies.push_back(Handle(Geom_Curve)::DownCast(c->Copy()));
      // Fails, among other cases, when the bounds fall outside the range of a bounded curve.
      BRepBuilderAPI_MakeEdge me(copies.back(), bounds[i].value[0], bounds[i].value[1]);
      if (!me.IsDone()) return QZ_ERROR_modelling_failure;
      edges.push_back(me.Edge());
    }
    // Ends within the tolerance join: each vertex reaches half of it while the wire is made (the
    // edges are new, ours alone), then keeps what its joined ends need.
    const double tolerance = options ? options->tolerance : 0;
    if (!std::isfinite(tolerance) || tolerance < 0) return QZ_ERROR_bad_argument;
    if (tolerance > 0) {
      BRep_Builder b;
      // Two halves add up to the whole in the joining test: with a tolerance of 0.01 each vertex
      // reaches 0.005, so ends up to 0.01 apart meet. A vertex that already has a larger tolerance
      // keeps it.
      for (const TopoDS_Edge &e : edges)
        for (Explorer x(e, TopAbs_VERTEX); x.More(); x.Next())
          b.UpdateVertex(TopoDS::Vertex(x.Current()), std::max(tolerance / 2, BRep_Tool::Tolerance(TopoDS::Vertex(x.Current()))));
    }
    TopoDS_Shape wire;
    if (QZ_error_t e = wire_of(edges, options && options->allow_disjoint, &wire)) return e;
    // Must follow wire_of, which needs the widened reach to join the ends, and must precede
    // make_body, so that the body is made from the final tolerances.
    if (tolerance > 0) fit_vertex_tolerances(wire);
    *body = make_body(s, wire);
    std::vector<int> index;
    std::vector<QZ_tag_t> made = edges_by_curve(s, *body, copies, &index);
    if (n_new_edges) {
      if (QZ_error_t e = out_array(made, n_new_edges, new_edges)) return e;
      // The count goes to a local because it equals `n_new_edges`. The indices are returned only
      // when the caller also asks for the new edges; entry i is the input position of the curve
      // under new edge i.
      int n = 0;
      if (edge_index) return out_array(index, &n, edge_index);
    }
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_CURVE_make_wire_body(int n_curves, const QZ_tag_t *curves, const QZ_INTERVAL_t *bounds,
                                              QZ_tag_t *body) {
  return run(__func__, [&](Session &) {
    // With null options the tolerance is 0 and separate chains are refused, so ends join only
    // within the reach their vertices already have.
    return QZ_CURVE_make_wire_body_2(n_curves, curves, bounds, nullptr, body, nullptr, nullptr, nullptr);
  });
}

extern "C" QZ_error_t QZ_EDGE_make_wire_body(int n_edges, const QZ_tag_t *edges,
                                             const QZ_EDGE_make_wire_body_o_t *options, QZ_tag_t *body,
                                             int *n_new_edges, QZ_tag_t **new_edges) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!body || n_edges < 1 || !edges) return QZ_ERROR_bad_argument;
    *body = 0;
    std::vector<TopoDS_Edge> copies;
    std::vector<Handle(Geom_Curve)> curves;
    for (int i = 0; i < n_edges; ++i) {
      TopoRef r;
      if (QZ_error_t e = resolve(s, edges[i], QZ_CLASS_edge, &r)) return e;
      // Each edge is copied on its own, so vertices shared in the source body become separate
      // ones. wire_of joins them again by position.
      TopoDS_Edge e = TopoDS::Edge(copy_shape(r.v->edge_shapes[r.index], nullptr));
      double a, b;
      // Taken from the copy and not from the source edge, since edges_by_curve looks for the same
      // curve object in the new body.
      curves.push_back(BRep_Tool::Curve(e, a, b));
      copies.push_back(e);
    }
    TopoDS_Shape wire;
    if (QZ_error_t e = wire_of(copies, options && options->allow_disjoint, &wire)) return e;
    *body = make_body(s, wire);
    if (n_new_edges) return out_array(edges_by_curve(s, *body, curves, nullptr), n_new_edges, new_edges);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_POINT_make_minimum_body(QZ_tag_t point, QZ_tag_t *body) {
  return make(__func__, body, [&](Session &s, TopoDS_Shape *shape) -> QZ_error_t {
    gp_Pnt p;
    if (QZ_error_t e = get_point(s, point, &p)) return e;
    *shape = BRepBuilderAPI_MakeVertex(p).Vertex();
    return QZ_ERROR_no_errors;
  });
}

// ---- whole-body changes ----

extern "C" QZ_error_t QZ_BODY_transform(QZ_tag_t body, QZ_tag_t transf, double) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    const Slot *bs;
    if (QZ_error_t e = need(s, body, QZ_CLASS_body, &bs)) return e;
    gp_Trsf t;
    if (QZ_error_t e = get_transf(s, transf, &t)) return e;
    const BodyData *bd = data_of<BodyData>(bs);
    // Copied out now so that the loop after rebind does not read through `bd`, whose body has been
    // changed by then.
    std::vector<QZ_tag_t> construction = bd->construction;
    // Every move, rigid ones too, is built into the geometry: a move kept as a location on the
    // sub-shapes would keep them out of every direct path that reads geometry as stored (the
    // split by spanning sheets, the chord imprint, the prism cut) for as long as the body lives.
    BRepBuilderAPI_Transform mover(bd->shape, t, Standard_True);
    if (!mover.IsDone()) return QZ_ERROR_modelling_failure;
    RebindRequest req;
    req.sources = {body};
    req.results = {mover.Shape()};
    TopTools_ListOfShape args;
    args.Append(bd->shape);
    // Links the sub-shapes of the old shape to the moved ones, for rebind to use when it replaces
    // the shape of the same body.
    req.history = new BRepTools_History(args, mover);
    req.mode = RebindMode::transform;
    // The construction geometry is moved only after this succeeds, so an error here leaves it
    // where it was.
    if (QZ_error_t e = rebind(s, req, nullptr)) return e;
    // The part's construction geometry moves with it.
    for (QZ_tag_t g : construction) {
      const GeomData *gd = data_of<GeomData>(s.find(g));
      if (!gd) continue;
      // A new record is made and swapped in. Transformed() returns a moved copy, so the old
      // geometry object is left unchanged for whoever still holds it.
      auto moved = std::make_shared<GeomData>();
      moved->geom = gd->geom->Transformed(t);
      s.edit(g).data = moved;
    }
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_reverse_orientation(QZ_tag_t body) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    const Slot *bs;
    if (QZ_error_t e = need(s, body, QZ_CLASS_body, &bs)) return e;
    const BodyData *bd = data_of<BodyData>(bs);
    // A reversed solid would be inside out: only sheets and lower bodies turn over.
    if (bd->view->body_type == QZ_BODY_type_solid_c) return QZ_ERROR_bad_body_type;
    // Reversed() flips the orientation flag on the same underlying shape. Faces, edges and
    // geometry stay as they are, which is what allows the replacement that assumes unchanged
    // topology.
    replace_shape_same_topology(s, body, bd->shape.Reversed(), RebindMode::change);
    return QZ_ERROR_no_errors;
  });
}

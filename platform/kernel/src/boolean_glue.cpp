// Unions of solids that only touch: the test that lets them be glued, and the check after.
#include "boolean_glue.h"
#include "boolean_exact.h"
#include "boolean_support.h"
#include "check_support.h"
#include "explore.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopoDS_Compound.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <NCollection_IncAllocator.hxx>
#include <Precision.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Circ.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Elips.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qzk {
namespace {

// A circle's arc, or an ellipse's: centre + u cos t + v sin t for t in [t0, t1] (the ellipse's
// axes scaled by its radii).
struct Arc {
  gp_Circ circle;
  double t0 = 0, t1 = 0;
  bool ellipse = false;
  gp_XYZ centre{}, u{}, v{};
};

// One face of a solid: its box, its surface, and where its reach along a direction is read.
struct FaceBounds {
  Bnd_Box box;
  GeomAbs_SurfaceType type = GeomAbs_OtherSurface;
  gp_Pln plane;          // a planar face's
  gp_XYZ outward;        // a planar face's, away from its solid
  gp_Cylinder cylinder;  // a cylindrical face's
  std::vector<int> edges;  // indices into the solid's edge reaches
  double tol = 0;          // the most room the face, its edges and vertices claim
};

// Where an edge's reach along any direction is read: the ends of a straight edge, an arc, or the
// corners of the box round any other curve.
struct EdgeReach {
  int first = 0, count = 0;  // of the solid's points
  int arc = -1;              // into the solid's arcs: a circle's, or an ellipse's besides its box
  double tol = 0;            // the room the edge and its vertices claim
};

// What bounds a solid along any direction, face by face: a face's extent there is reached on its
// edges (a plane, cylinder or cone bulging past no edge along a line), so the ends of straight
// edges, circular arcs and boxes round the other edges bound it; a face on any other surface is
// bounded by its box.
struct Bounds {
  Bnd_Box box;
  std::vector<FaceBounds> faces;
  std::vector<EdgeReach> edges;
  std::vector<gp_Pnt> points;
  std::vector<Arc> arcs;
};

// False when the shape has faces outside solids or nothing to bound.
bool bounds_of(const TopoDS_Shape &s, Bounds *out) {
  if (!Explorer(s, TopAbs_FACE).More() || Explorer(s, TopAbs_FACE, TopAbs_SOLID).More()) return false;
  const Handle(NCollection_IncAllocator) arena = new NCollection_IncAllocator();  // the maps' nodes, let go at once
  TopTools_IndexedMapOfShape face_map(1, arena), edge_map(1, arena);
  map_shapes(s, TopAbs_FACE, face_map);
  map_shapes(s, TopAbs_EDGE, edge_map);
  BRepBndLib::Add(s, out->box, false);
  out->edges.resize(edge_map.Extent());
  for (int i = 1; i <= edge_map.Extent(); ++i) {
    const TopoDS_Edge &e = TopoDS::Edge(edge_map(i));
    EdgeReach &r = out->edges[i - 1];
    r.first = static_cast<int>(out->points.size());
    r.tol = BRep_Tool::Tolerance(e);
    for (TopoDS_Iterator v(e); v.More(); v.Next())
      if (v.Value().ShapeType() == TopAbs_VERTEX) r.tol = std::max(r.tol, BRep_Tool::Tolerance(TopoDS::Vertex(v.Value())));
    if (BRep_Tool::Degenerated(e)) continue;
    if (!BRep_Tool::IsGeometric(e)) return false;
    const BRepAdaptor_Curve c(e);
    if (c.GetType() == GeomAbs_Line) {
      out->points.push_back(c.Value(c.FirstParameter()));
      out->points.push_back(c.Value(c.LastParameter()));
    } else if (c.GetType() == GeomAbs_Circle) {
      r.arc = static_cast<int>(out->arcs.size());
      out->arcs.push_back({.circle = c.Circle(), .t0 = c.FirstParameter(), .t1 = c.LastParameter()});
    } else {
      if (c.GetType() == GeomAbs_Ellipse) {
        // A cylinder cut on a slant (a mitre across a bend): its exact reach, where the box round
        // the arc would reach past the plane the cut lies in.
        const gp_Elips el = c.Ellipse();
        const gp_Ax2 &ax = el.Position();
        r.arc = static_cast<int>(out->arcs.size());
        out->arcs.push_back({.circle = gp_Circ(),
                             .t0 = c.FirstParameter(),
                             .t1 = c.LastParameter(),
                             .ellipse = true,
                             .centre = ax.Location().XYZ(),
                             .u = el.MajorRadius() * ax.XDirection().XYZ(),
                             .v = el.MinorRadius() * ax.YDirection().XYZ()});
      }
      Bnd_Box b;
      BRepBndLib::Add(e, b, false);
      if (!b.IsVoid())
        for (const gp_Pnt &corner : box_corners(b)) out->points.push_back(corner);
    }
    r.count = static_cast<int>(out->points.size()) - r.first;
  }
  out->faces.resize(face_map.Extent());
  for (int i = 1; i <= face_map.Extent(); ++i) {
    const TopoDS_Face &f = TopoDS::Face(face_map(i));
    FaceBounds &fb = out->faces[i - 1];
    BRepBndLib::Add(f, fb.box, false);
    const BRepAdaptor_Surface surf(f, Standard_False);
    fb.type = surf.GetType();
    if (fb.type == GeomAbs_Plane) {
      fb.plane = surf.Plane();
      fb.outward = plane_face_outward(f, fb.plane.Position()).XYZ();
    } else if (fb.type == GeomAbs_Cylinder) {
      fb.cylinder = surf.Cylinder();
    }
    fb.tol = BRep_Tool::Tolerance(f);
    for (Explorer x(f, TopAbs_EDGE); x.More(); x.Next()) {
      fb.edges.push_back(edge_map.FindIndex(x.Current()) - 1);
      fb.tol = std::max(fb.tol, out->edges[fb.edges.back()].tol);
    }
  }
  return true;
}

// The faces of a solid whose boxes reach into the box given: all that may meet what lies there.
std::vector<int> faces_near(const Bounds &b, const Bnd_Box &near) {
  std::vector<int> out;
  for (size_t f = 0; f < b.faces.size(); ++f)
    if (!b.faces[f].box.IsVoid() && !near.IsOut(b.faces[f].box)) out.push_back(static_cast<int>(f));
  return out;
}

std::vector<int> all_faces(const Bounds &b) {
  std::vector<int> out(b.faces.size());
  std::iota(out.begin(), out.end(), 0);
  return out;
}

// The least and greatest of n . p over the faces given (a superset of their extent along n); with
// `exact` an ellipse's arc by its own reach rather than its box's.
void extent_along(const Bounds &b, const std::vector<int> &faces, const gp_XYZ &n, bool exact, double *lo,
                  double *hi) {
  *lo = RealLast();
  *hi = RealFirst();
  auto take = [&](double v) {
    *lo = std::min(*lo, v);
    *hi = std::max(*hi, v);
  };
  std::vector<int> arcs;
  for (int f : faces) {
    const FaceBounds &fb = b.faces[f];
    if (fb.type != GeomAbs_Plane && fb.type != GeomAbs_Cylinder && fb.type != GeomAbs_Cone && !fb.box.IsVoid())
      for (const gp_Pnt &corner : box_corners(fb.box)) take(n.Dot(corner.XYZ()));
    for (int e : fb.edges) {
      const EdgeReach &r = b.edges[e];
      const bool ellipse = r.arc >= 0 && b.arcs[r.arc].ellipse;
      if (!ellipse || !exact)
        for (int k = r.first; k < r.first + r.count; ++k) take(n.Dot(b.points[k].XYZ()));
      if (r.arc >= 0 && (!ellipse || exact)) arcs.push_back(r.arc);
    }
  }
  // An arc well inside what is found so far (a hole of a plate) cannot widen it.
  for (int k : arcs) {
    const Arc &a = b.arcs[k];
    if (a.ellipse) {
      const double base = n.Dot(a.centre);
      double from = 0, to = 0;
      trig_range(n.Dot(a.u), n.Dot(a.v), a.t0, a.t1, &from, &to);
      take(base + from);
      take(base + to);
      continue;
    }
    double alo, ahi;
    circle_bounds_along(a.circle, n, &alo, &ahi);
    if (alo > *lo && ahi < *hi) continue;
    circle_reach_along(a.circle, a.t0, a.t1, n, lo, hi);
  }
}

// True when no curved face given may touch the plane n . p = d inside itself, where the general
// union would cut it along the line of contact and the glue would not: a cylinder does only where
// the plane is tangent to it, other curved faces are kept clear of it by their boxes.
bool curved_faces_clear(const Bounds &b, const std::vector<int> &faces, const gp_XYZ &n, double d, double tol) {
  for (int f : faces) {
    const FaceBounds &fb = b.faces[f];
    if (fb.type == GeomAbs_Plane) continue;
    if (fb.type == GeomAbs_Cylinder) {
      const gp_Ax3 &ax = fb.cylinder.Position();
      if (std::abs(n.Dot(ax.Direction().XYZ())) > Precision::Angular()) continue;
      const double k = n.Dot(ax.Location().XYZ()), r = fb.cylinder.Radius();
      if (std::abs(k + r - d) <= tol || std::abs(k - r - d) <= tol) return false;
      continue;
    }
    if (fb.box.IsVoid()) continue;
    double lo = RealLast(), hi = RealFirst();
    box_reach_along(fb.box, n, &lo, &hi);
    if (lo <= d + tol && hi >= d - tol) return false;
  }
  return true;
}

// True when every planar face given that lies in the plane n . p = d faces along n, away from its
// solid's side of it: a face there facing back would hold the other solid's face on its own side.
bool faces_in_plane_face(const Bounds &b, const std::vector<int> &faces, const gp_XYZ &n, double d, double tol) {
  for (int f : faces) {
    const FaceBounds &fb = b.faces[f];
    if (fb.type != GeomAbs_Plane) continue;
    const gp_Ax1 axis = fb.plane.Axis();
    if (axis.Direction().XYZ().CrossMagnitude(n) <= Precision::Angular() &&
        std::abs(n.Dot(axis.Location().XYZ()) - d) <= tol && fb.outward.Dot(n) <= 0)
      return false;
  }
  return true;
}

// The sides of a plane are told within the room the faces' own edges and vertices claim, as the
// modeller tells contact: a vertex placed 1e-7 off a plane it touches within its tolerance. No
// more than a few times the reach, so that a loose tolerance does not pass a dip for a touch.
double side_tolerance(const Bounds &a, const std::vector<int> &a_faces, const Bounds &b,
                      const std::vector<int> &b_faces, double tol) {
  constexpr double kMostReaches = 10;
  double room = tol;
  for (int f : a_faces) room = std::max(room, a.faces[f].tol);
  for (int f : b_faces) room = std::max(room, b.faces[f].tol);
  return std::min(room, kMostReaches * tol);
}

// True when some plane of a planar face of a, shared by a planar face of b, has a on one side
// and b on the other: the plane then, oriented from a to b.
bool split_by_shared_plane(const Bounds &a, const Bounds &b, double tol, gp_XYZ *plane_n, double *plane_d) {
  const std::vector<int> all_a = all_faces(a), all_b = all_faces(b);
  std::vector<gp_Pln> tried;
  for (const FaceBounds &face_a : a.faces) {
    if (face_a.type != GeomAbs_Plane) continue;
    const gp_Pln &pa = face_a.plane;
    const gp_Ax1 axis = pa.Axis();
    const bool shared = std::any_of(b.faces.begin(), b.faces.end(), [&](const FaceBounds &face_b) {
      return face_b.type == GeomAbs_Plane && face_b.plane.Axis().IsParallel(axis, Precision::Angular()) &&
             pa.Distance(face_b.plane.Location()) <= tol;
    });
    if (!shared) continue;
    const bool seen = std::any_of(tried.begin(), tried.end(), [&](const gp_Pln &p) {
      return p.Axis().IsParallel(axis, Precision::Angular()) && p.Distance(pa.Location()) <= tol;
    });
    if (seen) continue;
    tried.push_back(pa);
    const gp_XYZ n = axis.Direction().XYZ();
    const double d = n.Dot(axis.Location().XYZ());
    double alo, ahi, blo, bhi;
    extent_along(a, all_a, n, false, &alo, &ahi);
    extent_along(b, all_b, n, false, &blo, &bhi);
    const bool below = ahi <= d + tol && blo >= d - tol;
    if ((below || (alo >= d - tol && bhi <= d + tol)) && curved_faces_clear(a, all_a, n, d, tol) &&
        curved_faces_clear(b, all_b, n, d, tol)) {
      *plane_n = below ? n : n.Reversed();
      *plane_d = below ? d : -d;
      return true;
    }
  }
  return false;
}

// True when each face of a and face of b whose boxes meet (of those given: the faces of each that
// reach into the other's box, which hold every point where the two may meet) lie on either side
// of the plane of some planar face given, curved faces clear of it and planar faces in it facing
// the other. The two then meet in such planes alone, where the glue joins them, though no one
// plane parts them (a U whose far leg crosses the plane of a piece set against its near leg, a
// bend piece against a base that holds the next bend, met at a mitre). Whether one holds the
// other is left to the glued union's volume.
bool faces_meet_in_planes(const Bounds &a, const std::vector<int> &a_faces, const Bounds &b,
                          const std::vector<int> &b_faces, double tol) {
  const double side_tol = side_tolerance(a, a_faces, b, b_faces, tol);
  struct Plane {
    gp_XYZ n;
    double d;
  };
  std::vector<Plane> planes;
  for (const auto &[bounds, faces] : {std::pair{&a, &a_faces}, std::pair{&b, &b_faces}})
    for (int f : *faces) {
      const FaceBounds &face = bounds->faces[f];
      if (face.type != GeomAbs_Plane) continue;
      const gp_XYZ n = face.plane.Axis().Direction().XYZ();
      const double d = n.Dot(face.plane.Location().XYZ());
      const bool seen = std::any_of(planes.begin(), planes.end(), [&](const Plane &p) {
        const double c = p.n.Dot(n);  // +-1 for parallel planes
        return p.n.CrossMagnitude(n) <= Precision::Angular() && std::abs(c * p.d - d) <= tol;
      });
      if (!seen) planes.push_back({n, d});
    }
  // Each face's reach along each plane's normal, a's faces then b's.
  const size_t na = a_faces.size(), nb = b_faces.size();
  std::vector<std::pair<double, double>> reach(planes.size() * (na + nb));
  for (size_t k = 0; k < planes.size(); ++k)
    for (size_t i = 0; i < na + nb; ++i) {
      std::pair<double, double> &r = reach[k * (na + nb) + i];
      if (i < na) extent_along(a, {a_faces[i]}, planes[k].n, true, &r.first, &r.second);
      else extent_along(b, {b_faces[i - na]}, planes[k].n, true, &r.first, &r.second);
    }
  auto parted = [&](size_t ia, size_t ib) {
    const std::vector<int> fa{a_faces[ia]}, fb{b_faces[ib]};
    for (size_t k = 0; k < planes.size(); ++k) {
      const auto [alo, ahi] = reach[k * (na + nb) + ia];
      const auto [blo, bhi] = reach[k * (na + nb) + na + ib];
      const Plane &p = planes[k];
      // Both ways round for two faces lying in the plane: their senses tell.
      for (const double sense : {1.0, -1.0}) {
        const bool sides = sense > 0 ? ahi <= p.d + side_tol && blo >= p.d - side_tol
                                     : alo >= p.d - side_tol && bhi <= p.d + side_tol;
        const gp_XYZ toward_b = sense * p.n;
        const double at = sense * p.d;
        if (sides && curved_faces_clear(a, fa, p.n, p.d, side_tol) && curved_faces_clear(b, fb, p.n, p.d, side_tol) &&
            faces_in_plane_face(a, fa, toward_b, at, side_tol) &&
            faces_in_plane_face(b, fb, toward_b.Reversed(), -at, side_tol))
          return true;
      }
    }
    return false;
  };
  for (size_t ia = 0; ia < na; ++ia) {
    Bnd_Box near = a.faces[a_faces[ia]].box;
    near.Enlarge(side_tol);
    for (size_t ib = 0; ib < nb; ++ib)
      if (!near.IsOut(b.faces[b_faces[ib]].box) && !parted(ia, ib)) return false;
  }
  return true;
}

}  // namespace

bool solids_only_touch(const std::vector<TopoDS_Shape> &arguments, double tol, bool local,
                       std::vector<TouchPlane> *planes) {
  if (arguments.size() < 2) return false;
  std::vector<Bounds> bounds(arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i)
    if (!bounds_of(arguments[i], &bounds[i])) return false;
  bool one_plane_each = true;  // each two that touch lie wholly on either side of one plane
  for (size_t i = 0; i < bounds.size(); ++i)
    for (size_t j = i + 1; j < bounds.size(); ++j) {
      Bnd_Box bi = bounds[i].box, bj = bounds[j].box;
      bi.Enlarge(tol);
      if (bi.IsOut(bj)) continue;
      bj.Enlarge(tol);
      TouchPlane p{i, j, gp_XYZ(), 0};
      if (split_by_shared_plane(bounds[i], bounds[j], tol, &p.n, &p.d)) {
        if (planes) planes->push_back(p);
        continue;
      }
      if (!local || !faces_meet_in_planes(bounds[i], faces_near(bounds[i], bj), bounds[j], faces_near(bounds[j], bi), tol))
        return false;
      one_plane_each = false;
    }
  // The direct build pairs faces one plane of contact at a time, each solid wholly on its side:
  // without such a plane for every contact it has none to go by, and the glue decides.
  if (!one_plane_each && planes) planes->clear();
  return true;
}

namespace {

struct PlanarFace {
  TopoDS_Face face;
  gp_XYZ outward;  // away from the face's solid
  double d;        // outward . p over the face's plane
  Bnd_Box box;
};

// The planar faces of a solid whose boxes reach into the box given.
std::vector<PlanarFace> planar_faces_near(const TopoDS_Shape &s, const Bnd_Box &near) {
  std::vector<PlanarFace> out;
  for (Explorer x(s, TopAbs_FACE); x.More(); x.Next()) {
    const TopoDS_Face &f = TopoDS::Face(x.Current());
    if (f.Orientation() != TopAbs_FORWARD && f.Orientation() != TopAbs_REVERSED) continue;
    Bnd_Box box;
    BRepBndLib::Add(f, box, false);
    if (box.IsVoid() || near.IsOut(box)) continue;
    const BRepAdaptor_Surface surf(f, Standard_False);
    if (surf.GetType() != GeomAbs_Plane) continue;
    const gp_Ax3 frame = surf.Plane().Position();
    const gp_XYZ n = plane_face_outward(f, frame).XYZ();
    out.push_back({f, n, n.Dot(frame.Location().XYZ()), box});
  }
  return out;
}

// Whether two boxes share more than a line: the second widest extent of their common box.
bool boxes_share_an_area(const Bnd_Box &a, const Bnd_Box &b, double tol) {
  double a0[3], a1[3], b0[3], b1[3];
  a.Get(a0[0], a0[1], a0[2], a1[0], a1[1], a1[2]);
  b.Get(b0[0], b0[1], b0[2], b1[0], b1[1], b1[2]);
  double w[3];
  for (int k = 0; k < 3; ++k) w[k] = std::min(a1[k], b1[k]) - std::max(a0[k], b0[k]);
  std::sort(w, w + 3);
  return w[0] >= -tol && w[1] > 2 * tol;
}

// Whether two faces in one plane overlap over more than a strip of width 2 tol (area against
// perimeter); a common that cannot be built counts as an overlap.
bool faces_overlap(const TopoDS_Face &a, const TopoDS_Face &b, double tol) {
  BRepAlgoAPI_Common common;
  TopTools_ListOfShape args, tools;
  args.Append(a);
  tools.Append(b);
  common.SetArguments(args);
  common.SetTools(tools);
  common.SetFuzzyValue(tol);
  common.SetRunParallel(false);
  common.Build();
  if (!common.IsDone() || common.HasErrors()) return true;
  GProp_GProps area, length;
  BRepGProp::SurfaceProperties(common.Shape(), area);
  BRepGProp::LinearProperties(common.Shape(), length);
  return area.Mass() > tol * length.Mass();
}

}  // namespace

bool faces_coincide_on_one_side(const std::vector<TopoDS_Shape> &arguments, double tol) {
  std::vector<Bnd_Box> boxes(arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i) {
    BRepBndLib::Add(arguments[i], boxes[i], false);
    boxes[i].Enlarge(tol);
  }
  for (size_t i = 0; i < arguments.size(); ++i)
    for (size_t j = i + 1; j < arguments.size(); ++j) {
      if (boxes[i].IsOut(boxes[j])) continue;
      const std::vector<PlanarFace> fi = planar_faces_near(arguments[i], boxes[j]);
      if (fi.empty()) continue;
      const std::vector<PlanarFace> fj = planar_faces_near(arguments[j], boxes[i]);
      for (const PlanarFace &a : fi)
        for (const PlanarFace &b : fj)
          if (a.outward.Dot(b.outward) > 1 - Precision::Angular() && std::abs(a.d - b.d) <= tol &&
              boxes_share_an_area(a.box, b.box, tol) && faces_overlap(a.face, b.face, tol))
            return true;
    }
  return false;
}

namespace {
double volume_of(const TopoDS_Shape &s) {
  GProp_GProps p;
  BRepGProp::VolumeProperties(s, p);
  return p.Mass();
}
}  // namespace

bool volumes_add_up(const std::vector<TopoDS_Shape> &arguments, const TopoDS_Shape &result, double room) {
  // The faces the union kept as they were add the same to both sides: only the ones it changed
  // are integrated, and the sum must hold to that integration's rounding. Arguments that share a
  // face would cancel it against itself: those are measured whole.
  if (!general_paths_only()) {
    BRep_Builder b;
    TopoDS_Compound all;
    b.MakeCompound(all);
    size_t uses = 0;
    TopTools_IndexedMapOfShape faces;
    for (const TopoDS_Shape &a : arguments) {
      b.Add(all, a);
      for (Explorer x(a, TopAbs_FACE); x.More(); x.Next(), ++uses) faces.Add(x.Current());
    }
    if (static_cast<size_t>(faces.Extent()) == uses) {
      const VolumeChange v = volume_change(all, result);
      return v.change >= -v.noise && v.change <= room + v.noise;
    }
  }
  double sum = 0, scale = 0;
  for (const TopoDS_Shape &a : arguments) {
    const double v = volume_of(a);
    sum += v;
    scale += std::abs(v);
  }
  const double change = volume_of(result) - sum;
  return change >= -1e-9 * scale && change <= room + 1e-9 * scale;
}

}  // namespace qzk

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
#include <gp_Circ.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>

namespace qzk {
namespace {

struct Arc {
  gp_Circ circle;
  double t0, t1;
};

// What bounds a solid along any direction: its extent there is reached on its edges (its faces
// being planes, cylinders or cones, whose interiors bulge past no edge along a line), so the
// ends of straight edges, circular arcs and boxes round the other edges and faces bound it.
struct Bounds {
  Bnd_Box box;
  std::vector<gp_Pnt> points;
  std::vector<Arc> arcs;
  std::vector<gp_Pln> planes;  // of its planar faces
  std::vector<gp_Cylinder> cylinders;
  std::vector<Bnd_Box> curved;  // boxes of its faces neither planar nor cylindrical
};

void add_corners(const Bnd_Box &b, std::vector<gp_Pnt> *points) {
  if (b.IsVoid()) return;
  for (const gp_Pnt &corner : box_corners(b)) points->push_back(corner);
}

// False when the shape has faces outside solids or nothing to bound.
bool bounds_of(const TopoDS_Shape &s, Bounds *out) {
  if (!Explorer(s, TopAbs_FACE).More() || Explorer(s, TopAbs_FACE, TopAbs_SOLID).More()) return false;
  const Handle(NCollection_IncAllocator) arena = new NCollection_IncAllocator();  // the maps' nodes, let go at once
  TopTools_IndexedMapOfShape face_map(1, arena), edge_map(1, arena);
  map_shapes(s, TopAbs_FACE, face_map);
  map_shapes(s, TopAbs_EDGE, edge_map);
  BRepBndLib::Add(s, out->box, false);
  for (int i = 1; i <= face_map.Extent(); ++i) {
    const TopoDS_Face &f = TopoDS::Face(face_map(i));
    const BRepAdaptor_Surface surf(f, Standard_False);
    const GeomAbs_SurfaceType t = surf.GetType();
    if (t == GeomAbs_Plane) out->planes.push_back(surf.Plane());
    else if (t == GeomAbs_Cylinder) out->cylinders.push_back(surf.Cylinder());
    else {
      Bnd_Box b;
      BRepBndLib::Add(f, b, false);
      out->curved.push_back(b);
      if (t != GeomAbs_Cone) add_corners(b, &out->points);
    }
  }
  for (int i = 1; i <= edge_map.Extent(); ++i) {
    const TopoDS_Edge &e = TopoDS::Edge(edge_map(i));
    if (BRep_Tool::Degenerated(e)) continue;
    if (!BRep_Tool::IsGeometric(e)) return false;
    const BRepAdaptor_Curve c(e);
    if (c.GetType() == GeomAbs_Line) {
      out->points.push_back(c.Value(c.FirstParameter()));
      out->points.push_back(c.Value(c.LastParameter()));
    } else if (c.GetType() == GeomAbs_Circle) {
      out->arcs.push_back({c.Circle(), c.FirstParameter(), c.LastParameter()});
    } else {
      Bnd_Box b;
      BRepBndLib::Add(e, b, false);
      add_corners(b, &out->points);
    }
  }
  return true;
}

// The least and greatest of n . p over the solid (a superset of its extent along n).
void extent_along(const Bounds &b, const gp_XYZ &n, double *lo, double *hi) {
  *lo = RealLast();
  *hi = RealFirst();
  auto take = [&](double v) {
    *lo = std::min(*lo, v);
    *hi = std::max(*hi, v);
  };
  for (const gp_Pnt &p : b.points) take(n.Dot(p.XYZ()));
  // An arc well inside what is found so far (a hole of a plate) cannot widen it.
  for (const Arc &a : b.arcs) {
    double alo, ahi;
    circle_bounds_along(a.circle, n, &alo, &ahi);
    if (alo > *lo && ahi < *hi) continue;
    circle_reach_along(a.circle, a.t0, a.t1, n, lo, hi);
  }
}

// True when no curved face of the solid may touch the plane n . p = d inside itself, where the
// general union would cut it along the line of contact and the glue would not: a cylinder does
// only where the plane is tangent to it, other curved faces are kept clear of it by their boxes.
bool curved_faces_clear(const Bounds &b, const gp_XYZ &n, double d, double tol) {
  for (const gp_Cylinder &c : b.cylinders) {
    const gp_Ax3 &ax = c.Position();
    if (std::abs(n.Dot(ax.Direction().XYZ())) > Precision::Angular()) continue;
    const double k = n.Dot(ax.Location().XYZ());
    if (std::abs(k + c.Radius() - d) <= tol || std::abs(k - c.Radius() - d) <= tol) return false;
  }
  for (const Bnd_Box &box : b.curved) {
    if (box.IsVoid()) continue;
    double lo = RealLast(), hi = RealFirst();
    box_reach_along(box, n, &lo, &hi);
    if (lo <= d + tol && hi >= d - tol) return false;
  }
  return true;
}

// True when some plane of a planar face of a, shared by a planar face of b, has a on one side
// and b on the other: the plane then, oriented from a to b.
bool split_by_shared_plane(const Bounds &a, const Bounds &b, double tol, gp_XYZ *plane_n, double *plane_d) {
  std::vector<gp_Pln> tried;
  for (const gp_Pln &pa : a.planes) {
    const gp_Ax1 axis = pa.Axis();
    const bool shared = std::any_of(b.planes.begin(), b.planes.end(), [&](const gp_Pln &pb) {
      return pb.Axis().IsParallel(axis, Precision::Angular()) && pa.Distance(pb.Location()) <= tol;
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
    extent_along(a, n, &alo, &ahi);
    extent_along(b, n, &blo, &bhi);
    const bool below = ahi <= d + tol && blo >= d - tol;
    if ((below || (alo >= d - tol && bhi <= d + tol)) && curved_faces_clear(a, n, d, tol) &&
        curved_faces_clear(b, n, d, tol)) {
      *plane_n = below ? n : n.Reversed();
      *plane_d = below ? d : -d;
      return true;
    }
  }
  return false;
}

}  // namespace

bool solids_only_touch(const std::vector<TopoDS_Shape> &arguments, double tol, std::vector<TouchPlane> *planes) {
  if (arguments.size() < 2) return false;
  std::vector<Bounds> bounds(arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i)
    if (!bounds_of(arguments[i], &bounds[i])) return false;
  for (size_t i = 0; i < bounds.size(); ++i)
    for (size_t j = i + 1; j < bounds.size(); ++j) {
      Bnd_Box bi = bounds[i].box;
      bi.Enlarge(tol);
      if (bi.IsOut(bounds[j].box)) continue;
      TouchPlane p{i, j, gp_XYZ(), 0};
      if (!split_by_shared_plane(bounds[i], bounds[j], tol, &p.n, &p.d)) return false;
      if (planes) planes->push_back(p);
    }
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

// The one-sided volume check of a boolean's result, measured on the faces it changed, and the
// copies with tight precisions an exact run starts from.
#include "boolean_exact.h"

#include "check_support.h"
#include "explore.h"
#include "mass_measure.h"

#include <qz/qz_boolean.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <ShapeAnalysis_Edge.hxx>
#include <ShapeFix_Edge.hxx>
#include <ShapeFix_ShapeTolerance.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRepGProp_Domain.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepGProp_Vinert.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <vector>

namespace qzk {

namespace {

// Rounding of a face's integral against its area times the reach of the change: a planar face
// integrates along its edges alone, to about 1e-14 of it; a curved one, bounded by curves fitted
// on its surface, to about 1e-9.
constexpr double kPlanarRounding = 1e-12;
constexpr double kCurvedRounding = 1e-9;

// Over a planar face the volume integral about a point off its plane is a cone's, a third of the
// area times the point's height, so the area needs no integration of its own when the point
// stands clear of the plane. (Only the rounding's size is read from it.)
constexpr double kClearOfPlane = 1e-6;  // of the reach of the change

double face_area(const TopoDS_Face &face, const BRepAdaptor_Surface &surface, const gp_Pnt &about, double cone,
                 double reach) {
  if (surface.GetType() == GeomAbs_Plane && !general_paths_only()) {
    const gp_Pln plane = surface.Plane();
    const double height = plane.Distance(about);
    if (height > kClearOfPlane * reach) return 3 * std::abs(cone) / height;
  }
  GProp_GProps surf;
  BRepGProp::SurfaceProperties(face, surf);
  return std::abs(surf.Mass());
}

}  // namespace

VolumeChange volume_change(const TopoDS_Shape &before, const TopoDS_Shape &after) {
  TopTools_IndexedMapOfShape old_faces;
  for (Explorer x(before, TopAbs_FACE); x.More(); x.Next()) old_faces.Add(x.Current());
  std::vector<bool> kept(old_faces.Extent() + 1, false);
  std::vector<TopoDS_Shape> gone, came;
  for (Explorer x(after, TopAbs_FACE); x.More(); x.Next()) {
    const int i = old_faces.FindIndex(x.Current());
    if (i > 0 && old_faces(i).Orientation() == x.Current().Orientation() && !kept[i]) kept[i] = true;
    else came.push_back(x.Current());
  }
  for (int i = 1; i <= old_faces.Extent(); ++i)
    if (!kept[i]) gone.push_back(old_faces(i));
  VolumeChange v;
  if (gone.empty() && came.empty()) return v;
  Bnd_Box box;
  for (const TopoDS_Shape &f : gone) BRepBndLib::Add(f, box, false);
  for (const TopoDS_Shape &f : came) BRepBndLib::Add(f, box, false);
  if (box.IsVoid()) return v;
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  // Integrated about the middle of what changed, so that far faces add no rounding of their own.
  const gp_Pnt about((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
  const double reach = std::sqrt(box.SquareExtent());
  double rounding = 0;
  auto add = [&](const std::vector<TopoDS_Shape> &faces, double sign) {
    for (const TopoDS_Shape &f : faces) {
      const TopoDS_Face &face = TopoDS::Face(f);
      double volume = 0;
      if (!plane_face_volume(face, about, &volume)) {
        BRepGProp_Face bf(face);
        BRepGProp_Vinert vol;
        vol.SetLocation(about);
        if (bf.NaturalRestriction()) {
          vol.Perform(bf);
        } else {
          BRepGProp_Domain bd(face);
          vol.Perform(bf, bd);
        }
        volume = vol.Mass();
      }
      v.change += sign * volume;
      const BRepAdaptor_Surface surface(face, Standard_False);
      const bool planar = surface.GetType() == GeomAbs_Plane;
      rounding += (planar ? kPlanarRounding : kCurvedRounding) * face_area(face, surface, about, volume, reach);
    }
  };
  add(came, 1);
  add(gone, -1);
  v.noise = rounding * reach;
  return v;
}

bool volume_moves_soundly(int function, const TopoDS_Shape &target, const TopoDS_Shape &result, double tools_room) {
  const VolumeChange v = volume_change(target, result);
  if (function == QZ_boolean_unite_c) return v.change >= -v.noise && v.change <= tools_room + v.noise;
  if (function == QZ_boolean_subtract_c) return v.change <= v.noise && -v.change <= tools_room + v.noise;
  return v.change <= v.noise;
}

double tools_room(const std::vector<TopoDS_Shape> &tools, double reach) {
  double room = 0;
  for (const TopoDS_Shape &t : tools) {
    Bnd_Box box;
    BRepBndLib::Add(t, box, false);
    if (box.IsVoid()) continue;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    room += (x1 - x0 + 2 * reach) * (y1 - y0 + 2 * reach) * (z1 - z0 + 2 * reach);
  }
  return room;
}

std::vector<TopoDS_Shape> tightened_copies(const std::vector<TopoDS_Shape> &shapes, Handle(BRepTools_History) *history) {
  BRep_Builder bb;
  TopoDS_Compound all;
  bb.MakeCompound(all);
  for (const TopoDS_Shape &s : shapes) bb.Add(all, s);
  BRepBuilderAPI_Copy copy(all, Standard_False, Standard_False);
  if (!copy.IsDone()) return {};
  const TopoDS_Shape copied = copy.Shape();
  ShapeFix_ShapeTolerance().SetTolerance(copied, Precision::Confusion());
  ShapeAnalysis_Edge analysis;
  for (Explorer x(copied, TopAbs_EDGE); x.More(); x.Next()) {
    const TopoDS_Edge &e = TopoDS::Edge(x.Current());
    double spread = 0;
    if (BRep_Tool::Degenerated(e)) continue;
    analysis.CheckSameParameter(e, spread);
    if (spread > Precision::Confusion()) bb.UpdateEdge(e, spread);
  }
  ShapeFix_Edge fix;
  for (Explorer f(copied, TopAbs_FACE); f.More(); f.Next())
    for (Explorer x(f.Current(), TopAbs_EDGE); x.More(); x.Next())
      fix.FixVertexTolerance(TopoDS::Edge(x.Current()), TopoDS::Face(f.Current()));
  for (Explorer x(copied, TopAbs_EDGE); x.More(); x.Next()) fix.FixVertexTolerance(TopoDS::Edge(x.Current()));
  TopTools_ListOfShape args;
  args.Append(all);
  *history = new BRepTools_History(args, copy);
  std::vector<TopoDS_Shape> out;
  for (TopoDS_Iterator it(copied); it.More(); it.Next()) out.push_back(it.Value());
  return out;
}

}  // namespace qzk

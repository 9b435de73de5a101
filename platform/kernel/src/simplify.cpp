// Geometry simplification: free-form faces that are planar become planes and free-form edges
// that are straight become lines; the history keeps every tag.
#include "explore.h"
#include "local_ops.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomLProp_SLProps.hxx>
#include <ShapeBuild_ReShape.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Pln.hxx>
#include <GeomLib_IsPlanarSurface.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Lin.hxx>

#include <unordered_set>

namespace qzk {
namespace {

// One length serves as the planarity limit, the largest gap between a pole and its line, and the
// shortest end-to-end distance that still gives a direction.
constexpr double kFitTolerance = 1.0e-7;

// Surfaces that are already a Geom_Plane fail this test, so they are neither rebuilt nor reported.
// Extrusions count because a straight or flat profile can sweep out a plane.
bool free_form(const Handle(Geom_Surface) &s) {
  return s->IsKind(STANDARD_TYPE(Geom_BSplineSurface)) || s->IsKind(STANDARD_TYPE(Geom_BezierSurface)) ||
         s->IsKind(STANDARD_TYPE(Geom_SurfaceOfLinearExtrusion));
}

// The line through the control points of a free-form curve, when they all lie on one.
Handle(Geom_Line) straight(const Handle(Geom_Curve) &c) {
  // The poles are read where they are: an array of another length cannot take them by assignment.
  const TColgp_Array1OfPnt *poles = nullptr;
  if (auto b = Handle(Geom_BSplineCurve)::DownCast(c)) poles = &b->Poles();
  else if (auto z = Handle(Geom_BezierCurve)::DownCast(c)) poles = &z->Poles();
  else return nullptr;
  const gp_Pnt a = poles->First(), b = poles->Last();
  // Coincident end poles, as on a closed curve, give no direction, and gp_Dir raises an exception
  // on a zero vector.
  if (a.Distance(b) < kFitTolerance) return nullptr;
  gp_Lin l(a, gp_Dir(gp_Vec(a, b)));
  // With positive weights a curve stays inside the convex hull of its poles, so poles within
  // tolerance of the line keep the whole curve within it too, without sampling.
  for (const gp_Pnt &p : *poles)
    if (l.Distance(p) > kFitTolerance) return nullptr;
  return new Geom_Line(l);
}

// The TShape pointer leaves out location and orientation, so a face or edge met again in another
// sense or placement counts as the same one.
const void *key(const TopoDS_Shape &s) { return s.TShape().get(); }

}  // namespace

// Works in two passes, faces then edges, because an edge qualifies only once the planes around it
// are known. Replacements are only recorded until Apply rebuilds the shape. A null result means
// that nothing qualified or that the rebuild gave nothing. A null only_faces admits every face,
// while an empty list admits none.
TopoDS_Shape simplify_shape(const TopoDS_Shape &shape, const std::vector<TopoDS_Shape> *only_faces,
                            Handle(BRepTools_History) *history, std::vector<TopoDS_Shape> *simplified) {
  std::unordered_set<const void *> only;
  if (only_faces)
    for (const TopoDS_Shape &f : *only_faces) only.insert(key(f));
  // The geometry stays where it is, so nothing is re-intersected: faces get the plane they lie
  // in (normal as before) and edges the line they run along; curves on planes need no storing.
  Handle(ShapeBuild_ReShape) reshape = new ShapeBuild_ReShape();
  std::unordered_set<const void *> planes;
  std::vector<TopoDS_Shape> changed;
  BRep_Builder b;
  for (Explorer x(shape, TopAbs_FACE); x.More(); x.Next()) {
    const TopoDS_Face f = TopoDS::Face(x.Current().Oriented(TopAbs_FORWARD));
    if ((only_faces && !only.count(key(f))) || planes.count(key(f))) continue;
    TopLoc_Location loc;
    // The surface comes without its location, so the plane is found in the same local frame and
    // must be stored with the same loc below.
    Handle(Geom_Surface) s = BRep_Tool::Surface(f, loc);
    if (s.IsNull() || !free_form(s)) continue;
    GeomLib_IsPlanarSurface planar(s, kFitTolerance);
    if (!planar.IsPlanar()) continue;
    gp_Pln pln = planar.Plan();
    double u0, u1, v0, v1;
    s->Bounds(u0, u1, v0, v1);
    // An extrusion is unbounded in v, from -2e100 to 2e100, and the average of those limits is the
    // finite parameter 0.
    GeomLProp_SLProps props(s, 0.5 * (u0 + u1), 0.5 * (v0 + v1), 1, kFitTolerance);
    if (props.IsNormalDefined() && props.Normal().Dot(pln.Axis().Direction()) < 0) {
      gp_Ax3 ax = pln.Position();
      ax.ZReverse();
      pln.SetPosition(ax);
    }
    TopoDS_Face n = TopoDS::Face(f.EmptyCopied());
    b.UpdateFace(n, new Geom_Plane(pln), loc, BRep_Tool::Tolerance(f));
    // The new face takes over the original wires, so the edges keep their identity and the edge
    // replacements recorded later still reach them.
    for (TopoDS_Iterator w(f); w.More(); w.Next()) b.Add(n, w.Value());
    reshape->Replace(f, n);
    planes.insert(key(f));
    changed.push_back(f);
  }
  TopTools_IndexedDataMapOfShapeListOfShape edge_faces;
  // The map is built on the unmodified shape, so its faces have the same keys as those in planes.
  map_shapes_and_ancestors(shape, TopAbs_EDGE, TopAbs_FACE, edge_faces, true);
  std::unordered_set<const void *> lines;
  for (Explorer x(shape, TopAbs_EDGE); x.More(); x.Next()) {
    const TopoDS_Edge e = TopoDS::Edge(x.Current().Oriented(TopAbs_FORWARD));
    if (lines.count(key(e)) || BRep_Tool::Degenerated(e)) continue;
    if (only_faces) {
      bool of_face = false;
      for (const TopoDS_Shape &f : *only_faces)
        for (Explorer y(f, TopAbs_EDGE); y.More() && !of_face; y.Next()) of_face = y.Current().IsSame(e);
      if (!of_face) continue;
    }
    // Only between planes: curves on other surfaces would have to be made again.
    bool between_planes = true;
    // A face passes if it was converted above or was a plane from the start. An edge between a
    // converted face and a cylinder keeps its curve.
    for (const TopoDS_Shape &f : edge_faces.FindFromKey(e))
      between_planes = between_planes && (planes.count(key(f)) ||
                                          !Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(TopoDS::Face(f))).IsNull());
    if (!between_planes) continue;
    double t0, t1;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, t0, t1);
    if (c.IsNull()) continue;
    Handle(Geom_Line) l = straight(c);
    if (l.IsNull()) continue;
    TopoDS_Vertex v0, v1;
    TopExp::Vertices(e, v0, v1);
    // An edge that closes on one vertex has no chord to run a line along.
    if (v0.IsNull() || v1.IsNull() || v0.IsSame(v1)) continue;
    const gp_Pnt p0 = BRep_Tool::Pnt(v0), p1 = BRep_Tool::Pnt(v1);
    // The line found from the poles only proves straightness. The new one starts at the first
    // vertex, so the range is the chord length: vertices at (0,0,0) and (3,4,0) give parameters 0
    // to 5.
    Handle(Geom_Line) along = new Geom_Line(gp_Lin(p0, gp_Dir(gp_Vec(p0, p1))));
    BRepBuilderAPI_MakeEdge mk(along, v0, v1, 0.0, p0.Distance(p1));
    if (!mk.IsDone()) continue;
    reshape->Replace(e, mk.Edge());
    lines.insert(key(e));
    changed.push_back(e);
  }
  if (changed.empty()) return TopoDS_Shape();
  TopoDS_Shape out = reshape->Apply(shape);
  if (history) *history = reshape->History();
  if (!out.IsNull() && simplified) *simplified = changed;
  return out;
}

}  // namespace qzk

using namespace qzk;

namespace {

// Simplifies the body (or the listed faces of it) in place and hands back what changed.
QZ_error_t simplify_body(Session &s, QZ_tag_t body, const std::vector<TopoDS_Shape> *only, int *n, QZ_tag_t **out) {
  const BodyData *bd = body_data(s, body);
  Handle(BRepTools_History) history;
  std::vector<TopoDS_Shape> changed;
  TopoDS_Shape shape = simplify_shape(bd->shape, only, &history, &changed);
  std::vector<QZ_tag_t> tags;
  if (!shape.IsNull()) {
    // Checked before the rebind, so a failed result returns while the body still has its old
    // shape.
    if (!shape_is_valid(shape, false)) return QZ_ERROR_modelling_failure;
    // Tags are looked up while the body still holds the original shapes, which are what changed
    // lists.
    for (const TopoDS_Shape &c : changed)
      if (QZ_tag_t t = tag_in_body(s, body, c)) tags.push_back(t);
    if (QZ_error_t e = rebind_body(s, body, shape, history, nullptr)) return e;
  }
  if (n) return out_array(tags, n, out);
  return QZ_ERROR_no_errors;
}

}  // namespace

extern "C" QZ_error_t QZ_BODY_simplify_geom(QZ_tag_t body, QZ_logical_t, int *n_simplified, QZ_tag_t **simplified) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (QZ_error_t e = need(s, body, QZ_CLASS_body, nullptr)) return e;
    return simplify_body(s, body, nullptr, n_simplified, simplified);
  });
}

extern "C" QZ_error_t QZ_FACE_simplify_geom(int n_faces, const QZ_tag_t *faces, const QZ_FACE_simplify_geom_o_t *,
                                            int *n_simplified, QZ_tag_t **simplified) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef body;
    std::vector<int> idx;
    if (QZ_error_t e = topols_of_one_body(s, n_faces, faces, QZ_CLASS_face, &body, &idx)) return e;
    std::vector<TopoDS_Shape> only;
    // Listed faces are matched by TShape, so these must be the body's own shapes; geometric copies
    // would match nothing.
    for (int i : idx) only.push_back(body.v->face_shapes[i]);
    return simplify_body(s, body.body, &only, n_simplified, simplified);
  });
}

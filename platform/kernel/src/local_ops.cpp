// Local face changes (taper, moves, surface replacement, combined changes), attaching and
// detaching geometry, precision, the face check and construction-geometry enquiries. Every
// change is a LocalChange run through the engine, so neighbours follow and tags stay.
#include "explore.h"
#include "input_checks.h"
#include "local_ops.h"
#include "check_plane_face.h"
#include "boolean_support.h"
#include "check_support.h"
#include "geometry_access.h"
#include "surface_project.h"

#include <qz/qz_ext.h>

#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepTools_History.hxx>
#include <Bnd_Box.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepCheck_Result.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_PointOnCurve.hxx>
#include <BRep_PointOnCurveOnSurface.hxx>
#include <BRep_PointOnSurface.hxx>
#include <BRep_TVertex.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <TopoDS_Iterator.hxx>
#include <GProp_GProps.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Line.hxx>
#include <GeomAPI_IntSS.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <GeomAPI_IntCS.hxx>
#include <ElCLib.hxx>
#include <limits>
#include <gp_Mat.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <Standard_Failure.hxx>
#include <TopTools_MapOfShape.hxx>
#include <gp_Lin.hxx>
#include <Precision.hxx>
#include <ShapeAnalysis_Edge.hxx>
#include <ShapeFix_Edge.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

using namespace qzk;

namespace {

// ---- building changes ----

const void *key(const TopoDS_Shape &s) { return s.TShape().get(); }

// The change that gives a face a surface; the face keeps facing the side it faced.
LocalChange::Face keep_side(const TopoDS_Face &f, const Handle(Geom_Surface) &surf) {
  gp_Pnt p;
  gp_Dir n_face = face_normal(f, &p);
  LocalChange::Face out{surf, false};
  SurfaceFoot foot;
  if (!nearest_on_surface(surf, p, &foot)) return out;
  GeomLProp_SLProps props(surf, foot.u, foot.v, 1, 1e-9);
  if (!props.IsNormalDefined()) return out;
  gp_Dir ns = props.Normal();
  if (f.Orientation() == TopAbs_REVERSED) ns.Reverse();
  out.flip = ns.Dot(n_face) < 0;
  return out;
}

// The change that gives a face a surface with a stated sense (true: face normal = surface normal).
LocalChange::Face with_sense(const TopoDS_Face &f, const Handle(Geom_Surface) &surf, bool sense) {
  return LocalChange::Face{surf, (f.Orientation() != TopAbs_REVERSED) != sense};
}

// Faces grouped by their body.
struct FaceSet {
  TopoRef body;
  std::vector<int> idx;
};

QZ_error_t copy_of_surface(const Session &s, QZ_tag_t surf, Handle(Geom_Surface) *out) {
  Handle(Geom_Surface) g;
  if (QZ_error_t e = get_surface(s, surf, &g)) return e;
  *out = Handle(Geom_Surface)::DownCast(g->Copy());
  return QZ_ERROR_no_errors;
}

QZ_error_t copy_of_curve(const Session &s, QZ_tag_t curve, Handle(Geom_Curve) *out) {
  Handle(Geom_Curve) g;
  if (QZ_error_t e = get_curve(s, curve, &g)) return e;
  *out = Handle(Geom_Curve)::DownCast(g->Copy());
  return QZ_ERROR_no_errors;
}

QZ_error_t add_edge_data(const Session &s, const TopoRef &body, const QZ_FACE_replace_surfs_o_t *o, LocalChange *c) {
  if (!o || o->n_edge_data <= 0) return QZ_ERROR_no_errors;
  if (!o->edge_data_edges || !o->edge_data_curves) return QZ_ERROR_bad_argument;
  for (int i = 0; i < o->n_edge_data; ++i) {
    TopoRef er;
    if (QZ_error_t e = resolve(s, o->edge_data_edges[i], QZ_CLASS_edge, &er)) return e;
    if (er.body != body.body) return QZ_ERROR_bad_argument;
    Handle(Geom_Curve) cv;
    if (QZ_error_t e = copy_of_curve(s, o->edge_data_curves[i], &cv)) return e;
    c->curves[key(er.v->edge_shapes[er.index])] = cv;
  }
  return QZ_ERROR_no_errors;
}

// Runs a change built per face and writes the results; *status holds the local status.
// `complete`, when given, adds what depends on the other faces' new surfaces before the change runs.
template <class PerFace>
QZ_error_t change_faces(Session &s, int n_faces, const QZ_tag_t *faces, bool check_fa_fa, int *status,
                        std::vector<TrackRecord> *tracking, PerFace &&per_face,
                        const QZ_FACE_replace_surfs_o_t *edge_data = nullptr,
                        const std::function<QZ_error_t(const TopoRef &, LocalChange *)> &complete = nullptr) {
  TopoRef body;
  std::vector<int> idx;
  if (QZ_error_t e = topols_of_one_body(s, n_faces, faces, QZ_CLASS_face, &body, &idx)) return e;
  LocalChange change;
  for (int k = 0; k < n_faces; ++k) {
    const TopoDS_Face &f = body.v->face_shapes[idx[k]];
    LocalChange::Face nf;
    if (QZ_error_t e = per_face(k, f, &nf)) return e;
    if (!nf.surface.IsNull()) change.faces[key(f)] = nf;
  }
  if (QZ_error_t e = add_edge_data(s, body, edge_data, &change)) return e;
  if (complete)
    if (QZ_error_t e = complete(body, &change)) return e;
  *status = change.empty() ? QZ_local_status_ok_c : change_body(s, body.body, change, check_fa_fa, tracking);
  return QZ_ERROR_no_errors;
}

QZ_error_t finish(int status, int n_faces, const QZ_tag_t *faces, const std::vector<TrackRecord> &records,
                  QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  write_tracking(local_ok(status) ? records : std::vector<TrackRecord>{}, tracking);
  write_local(status, local_ok(status) ? std::vector<QZ_tag_t>{} : std::vector<QZ_tag_t>(faces, faces + n_faces),
              results);
  return QZ_ERROR_no_errors;
}

// ---- taper ----

// The line of a straight edge (its start as the location), or false.
bool line_of_edge(const TopoDS_Edge &edge, gp_Lin *out) {
  double a, b;
  Handle(Geom_Curve) c = BRep_Tool::Curve(edge, a, b);
  while (auto t = Handle(Geom_TrimmedCurve)::DownCast(c)) c = t->BasisCurve();
  Handle(Geom_Line) line = Handle(Geom_Line)::DownCast(c);
  if (line.IsNull()) return false;
  *out = gp_Lin(line->Value(a), line->Position().Direction());
  return true;
}

// The line where the face's plane meets the surface nearest the face; false when they meet in
// no line.
bool plane_meets_surface(const TopoDS_Face &f, const Handle(Geom_Surface) &surface, gp_Lin *out) {
  gp_Pnt at;
  face_normal(f, &at);
  GeomAPI_IntSS meet(BRep_Tool::Surface(f), surface, Precision::Confusion());
  if (!meet.IsDone()) return false;
  double best = Precision::Infinite();
  for (int i = 1; i <= meet.NbLines(); ++i) {
    Handle(Geom_Curve) c = meet.Line(i);
    while (auto t = Handle(Geom_TrimmedCurve)::DownCast(c)) c = t->BasisCurve();
    Handle(Geom_Line) line = Handle(Geom_Line)::DownCast(c);
    if (line.IsNull()) continue;
    const double d = line->Lin().Distance(at);
    if (d < best) best = d, *out = line->Lin();
  }
  return best < Precision::Infinite();
}

// The hinge a planar face turns about: the reference edge's line; a reference face's straight edge
// shared with the face, else the line where the face's plane meets the reference face's surface;
// or the line where it meets a reference surface. QZ_ERROR_modelling_failure when there is none.
QZ_error_t hinge_of(const Session &s, const TopoDS_Face &f, QZ_tag_t reference, gp_Lin *hinge) {
  TopoRef r;
  Handle(Geom_Surface) surface;
  if (resolve(s, reference, 0, &r) == QZ_ERROR_no_errors) {
    if (r.cls == QZ_CLASS_edge) return line_of_edge(r.v->edge_shapes[r.index], hinge) ? 0 : QZ_ERROR_wrong_class;
    if (r.cls != QZ_CLASS_face) return QZ_ERROR_wrong_class;
    const TopoDS_Face &other = r.v->face_shapes[r.index];
    TopTools_IndexedMapOfShape shared;
    map_shapes(other, TopAbs_EDGE, shared);
    for (Explorer x(f, TopAbs_EDGE); x.More(); x.Next())
      if (shared.Contains(x.Current()) && line_of_edge(TopoDS::Edge(x.Current()), hinge)) return QZ_ERROR_no_errors;
    surface = BRep_Tool::Surface(other);
  } else if (QZ_error_t e = copy_of_surface(s, reference, &surface)) {
    return e;
  }
  return plane_meets_surface(f, surface, hinge) ? QZ_ERROR_no_errors : QZ_ERROR_modelling_failure;
}

QZ_error_t tapered_plane(const Session &s, const TopoDS_Face &f, QZ_tag_t reference, const gp_Dir &d, double angle,
                         Handle(Geom_Surface) *out) {
  if (Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(f)).IsNull()) return QZ_ERROR_wrong_class;
  gp_Lin hinge;
  if (QZ_error_t e = hinge_of(s, f, reference, &hinge)) return e;
  gp_Vec e(hinge.Direction());
  gp_Vec along = gp_Vec(d) - (gp_Vec(d).Dot(e)) * e;  // the direction square to the hinge
  gp_Vec n0 = e.Crossed(along);
  if (n0.Magnitude() < Precision::Angular()) return QZ_ERROR_bad_argument;  // direction along the hinge
  n0.Normalize();
  along.Normalize();
  if (n0.Dot(gp_Vec(face_normal(f, nullptr))) < 0) n0.Reverse();
  gp_Vec n = std::cos(angle) * n0 - std::sin(angle) * along;
  // The surface normal follows the face's sense in the body.
  if (f.Orientation() == TopAbs_REVERSED) n.Reverse();
  *out = new Geom_Plane(hinge.Location(), gp_Dir(n));
  return QZ_ERROR_no_errors;
}

constexpr double kOnCylinder = 1e-6;  // a reference circle this close lies round the cylinder

// A face on a cylinder hinged on a circle about its axis becomes the cone through that circle whose
// face normal has turned by the angle towards minus the direction (along the axis).
QZ_error_t tapered_cylinder(const Session &s, const TopoDS_Face &f, QZ_tag_t reference, const gp_Dir &d, double angle,
                            LocalChange::Face *out) {
  Handle(Geom_CylindricalSurface) cyl = Handle(Geom_CylindricalSurface)::DownCast(BRep_Tool::Surface(f));
  if (cyl.IsNull()) return QZ_ERROR_wrong_class;
  TopoRef er;
  if (QZ_error_t e = resolve(s, reference, QZ_CLASS_edge, &er)) return e;
  double a, b;
  Handle(Geom_Circle) circle = Handle(Geom_Circle)::DownCast(BRep_Tool::Curve(er.v->edge_shapes[er.index], a, b));
  if (circle.IsNull()) return QZ_ERROR_wrong_class;
  const gp_Ax1 axis = cyl->Axis();
  const gp_Pnt centre = circle->Location();
  if (!circle->Axis().IsParallel(axis, Precision::Angular()) || gp_Lin(axis).Distance(centre) > kOnCylinder ||
      std::fabs(circle->Radius() - cyl->Radius()) > kOnCylinder)
    return QZ_ERROR_bad_argument;  // not a circle round the cylinder
  if (!gp_Vec(d).IsParallel(gp_Vec(axis.Direction()), Precision::Angular())) return QZ_ERROR_bad_argument;
  if (angle == 0) {
    *out = keep_side(f, Handle(Geom_Surface)::DownCast(cyl->Copy()));
    return QZ_ERROR_no_errors;
  }
  // Facing away from the axis, the cone widening along d by the angle turns the normal towards -d;
  // facing the axis, the one narrowing. The cone keeps the cylinder's frame, so that seams and
  // parameters stay where they were.
  gp_Pnt p;
  const gp_Dir n = face_normal(f, &p);
  const gp_Vec radial = gp_Vec(gp_Lin(axis).Normal(p).Direction());
  const double outward = n.Dot(gp_Dir(radial)) >= 0 ? 1.0 : -1.0;
  const double along = gp_Vec(d).Dot(gp_Vec(axis.Direction())) > 0 ? 1.0 : -1.0;
  gp_Ax3 frame = cyl->Position();
  frame.SetLocation(centre);
  Handle(Geom_Surface) cone = new Geom_ConicalSurface(frame, outward * along * angle, circle->Radius());
  *out = keep_side(f, cone);
  return QZ_ERROR_no_errors;
}

// ---- moves ----

bool is_identity(const gp_Trsf &t) {
  if (t.TranslationPart().Modulus() >= Precision::Confusion()) return false;
  const gp_Mat m = t.VectorialPart();
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (std::fabs(m.Value(i, j) - (i == j ? 1.0 : 0.0)) >= Precision::Angular()) return false;
  return true;
}

constexpr double kAlongMove = 1e-9;  // radians: a neighbour this close to the move's line runs along it
// A stretched body's volume may differ from the old one plus the gap's prism by this much of itself
// (free-form faces measured in another place).
constexpr double kStretchVolume = 1e-7;
// The relative precision a stretched body and its original are measured to when the fixed rule
// leaves them apart.
constexpr double kStretchMeasure = 1e-9;

// Whether sliding along d carries the surface onto itself: a plane containing d, a cylinder or a
// extrusion along it.
bool runs_along(Handle(Geom_Surface) surface, const gp_Dir &d) {
  while (const Handle(Geom_RectangularTrimmedSurface) t = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface))
    surface = t->BasisSurface();
  if (const Handle(Geom_Plane) p = Handle(Geom_Plane)::DownCast(surface))
    return std::fabs(p->Axis().Direction().Dot(d)) < kAlongMove;
  if (const Handle(Geom_CylindricalSurface) c = Handle(Geom_CylindricalSurface)::DownCast(surface))
    return c->Axis().Direction().IsParallel(d, kAlongMove);
  if (const Handle(Geom_SurfaceOfLinearExtrusion) x = Handle(Geom_SurfaceOfLinearExtrusion)::DownCast(surface))
    return x->Direction().IsParallel(d, kAlongMove);
  return false;
}

// The prism's sides merged each into the neighbour it continues (the face across the edge that
// swept it), and edges joined through the face's old corners where they now run straight on: the
// body as if the face alone had moved. `continued` holds, per swept edge, that neighbour's images.
TopoDS_Shape merge_swept_sides(const TopoDS_Shape &swept, const TopoDS_Face &face,
                               const std::vector<std::vector<TopoDS_Shape>> &sides,
                               const std::vector<std::vector<TopoDS_Shape>> &continued,
                               const Handle(BRepTools_History) &h) {
  TopTools_MapOfShape old_corners, keep;
  for (Explorer x(face, TopAbs_VERTEX); x.More(); x.Next()) old_corners.Add(x.Current());
  const auto joins = [&](const TopoDS_Shape &a, const TopoDS_Shape &b) {
    for (size_t k = 0; k < sides.size(); ++k)
      for (const TopoDS_Shape &side : sides[k])
        for (const TopoDS_Shape &n : continued[k])
          if ((side.IsSame(a) && n.IsSame(b)) || (side.IsSame(b) && n.IsSame(a))) return true;
    return false;
  };
  TopTools_IndexedDataMapOfShapeListOfShape edge_faces;
  map_shapes_and_ancestors(swept, TopAbs_EDGE, TopAbs_FACE, edge_faces, true);
  for (int i = 1; i <= edge_faces.Extent(); ++i) {
    const TopTools_ListOfShape &fs = edge_faces(i);
    if (fs.Extent() != 2 || !joins(fs.First(), fs.Last())) keep.Add(edge_faces.FindKey(i));
  }
  for (Explorer x(swept, TopAbs_VERTEX); x.More(); x.Next())
    if (!old_corners.Contains(x.Current())) keep.Add(x.Current());
  ShapeUpgrade_UnifySameDomain merge(swept, Standard_True, Standard_True, Standard_False);
  merge.KeepShapes(keep);
  merge.Build();
  if (merge.Shape().IsNull()) return swept;
  h->Merge(merge.History());
  return merge.Shape();
}

// The face's edges and vertices that the move swallowed go on as the ones that now lie where
// they were moved to.
void follow_moved_boundary(const TopoDS_Shape &moved, const TopoDS_Face &face, const gp_Vec &v,
                           const Handle(BRepTools_History) &h) {
  constexpr double kSamePlace = 1e-7;
  auto middle = [](const TopoDS_Shape &x) {
    if (x.ShapeType() == TopAbs_VERTEX) return BRep_Tool::Pnt(TopoDS::Vertex(x));
    double a = 0, b = 0;
    const Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(x), a, b);
    return c.IsNull() ? gp_Pnt(Precision::Infinite(), 0, 0) : c->Value(0.5 * (a + b));
  };
  for (TopAbs_ShapeEnum type : {TopAbs_EDGE, TopAbs_VERTEX})
    for (Explorer x(face, type); x.More(); x.Next()) {
      if (!h->IsRemoved(x.Current())) continue;
      const gp_Pnt to = middle(x.Current()).Translated(v);
      for (Explorer y(moved, type); y.More(); y.Next())
        if (middle(y.Current()).Distance(to) < kSamePlace) {
          h->AddModified(x.Current(), y.Current());
          break;
        }
    }
}

// A face slid along v where its neighbours cannot follow on their own topology: a strip beside it
// is swept to nothing, or a side must come to meet a face it only touched at a point. When every
// neighbour's surface runs along v, the prism the face sweeps is joined (or taken away) and its
// sides merge into the neighbours they continue, which is the face moved. The local status.
int move_by_sweeping(Session &s, QZ_tag_t face_tag, const gp_Vec &v, bool check_fa_fa,
                     std::vector<TrackRecord> *tracking) {
  TopoRef r;
  if (resolve(s, face_tag, QZ_CLASS_face, &r) || r.v->body_type != QZ_BODY_type_solid_c)
    return QZ_local_status_failed_c;
  const TopoDS_Face face = r.v->face_shapes[r.index];
  std::vector<TopoDS_Edge> edges;
  std::vector<std::vector<TopoDS_Shape>> across;  // per edge, the faces beyond it
  std::vector<Handle(Geom_Surface)> neighbours;
  for (int e : r.v->face_edges(r.index)) {
    edges.push_back(r.v->edge_shapes[e]);
    across.emplace_back();
    for (int f : r.v->edge_faces(e))
      if (f != r.index) {
        across.back().push_back(r.v->face_shapes[f]);
        neighbours.push_back(BRep_Tool::Surface(r.v->face_shapes[f]));
      }
  }
  // The neighbours must run along the sweep. A plane moved along itself stays where it is, so a
  // plane may sweep straight across instead when they run that way.
  std::vector<gp_Vec> ways{v};
  if (const Handle(Geom_Plane) p = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face))) {
    const gp_Vec n(p->Axis().Direction());
    ways.push_back(v.Dot(n) * n);
  }
  gp_Vec along;
  for (const gp_Vec &w : ways) {
    if (w.Magnitude() < Precision::Confusion()) continue;
    bool all = true;
    for (const Handle(Geom_Surface) &n : neighbours) all = all && runs_along(n, gp_Dir(w));
    if (all) {
      along = w;
      break;
    }
  }
  if (along.Magnitude() < Precision::Confusion()) return QZ_local_status_failed_c;
  Handle(BRepTools_History) h;
  std::vector<std::vector<TopoDS_Shape>> sides;
  TopoDS_Shape out;
  try {
    out = sweep_face_of_solid(r.bd->shape, face, along, edges, &h, &sides);
    if (out.IsNull() || out.ShapeType() != TopAbs_SOLID) return QZ_local_status_failed_c;
    std::vector<std::vector<TopoDS_Shape>> continued;
    for (const std::vector<TopoDS_Shape> &faces : across) {
      continued.emplace_back();
      for (const TopoDS_Shape &f : faces)
        for (const TopoDS_Shape &image : history_images(h, f)) continued.back().push_back(image);
    }
    out = merge_swept_sides(out, face, sides, continued, h);
    follow_moved_boundary(out, face, along, h);
  } catch (const Standard_Failure &) {
    return QZ_local_status_failed_c;
  }
  if (!shape_is_valid(out, check_fa_fa)) return QZ_local_status_invalid_c;
  if (rebind_body(s, r.body, out, h, nullptr)) return QZ_local_status_failed_c;
  if (tracking && s.find(face_tag))
    tracking->push_back(TrackRecord{QZ_TOPOL_track_derive_c, {face_tag}, {QZ_CLASS_face}, {face_tag}});
  return QZ_local_status_ok_c;
}

// How far a face reaches along a direction: the least and greatest of p . w over it.
std::pair<double, double> reach_along(const TopoDS_Shape &shape, const gp_Trsf &to_frame) {
  Bnd_Box b;
  BRepBndLib::AddOptimal(shape.Moved(TopLoc_Location(to_frame)), b, Standard_False, Standard_False);
  if (b.IsVoid()) return {Precision::Infinite(), -Precision::Infinite()};
  double x0, y0, z0, x1, y1, z1;
  b.Get(x0, y0, z0, x1, y1, z1);
  return {z0, z1};
}

// Faces moved together by one translation v at the end of a body that runs along v beside them
// (a bend's end faces pushed along its axis): the local change cannot carry their free-form
// surfaces on, and the prism their edges sweep folds over itself where an edge turns back along
// v. The body is stretched instead: cut by a plane across the part that runs along v, between the
// moved faces and every other face, the far piece moved by v, the gap filled by the prism of the
// cut, and the cut merged away again, so every face keeps its place in the topology. Only a move
// away from the rest of the body is taken. The local status.
int move_by_stretching(Session &s, const std::vector<QZ_tag_t> &face_tags, const gp_Vec &v, bool check_fa_fa,
                       std::vector<TrackRecord> *tracking) {
  constexpr double kOnCut = 1e-7;  // a vertex this near a cut's plane was made by the cut
  TopoRef r;
  if (face_tags.empty() || v.Magnitude() < Precision::Confusion() || resolve(s, face_tags[0], QZ_CLASS_face, &r) ||
      r.v->body_type != QZ_BODY_type_solid_c)
    return QZ_local_status_failed_c;
  std::vector<bool> moved(r.v->face_shapes.size(), false);
  for (QZ_tag_t t : face_tags) {
    TopoRef f;
    if (resolve(s, t, QZ_CLASS_face, &f) || f.body != r.body) return QZ_local_status_failed_c;
    moved[f.index] = true;
  }
  const gp_Dir w(v);
  gp_Trsf to_frame;  // w becomes the frame's z
  to_frame.SetTransformation(gp_Ax3(gp_Pnt(0, 0, 0), w));
  const TopoDS_Shape &body = r.bd->shape;
  Handle(BRepTools_History) h;
  TopoDS_Shape out;
  double cut = 0;
  try {
    // The plane goes halfway between the moved faces and the farthest other face that does not
    // run along v; everything beyond it but the moved faces must run along v.
    double moved_from = Precision::Infinite(), others_to = -Precision::Infinite();
    for (size_t k = 0; k < r.v->face_shapes.size(); ++k) {
      const TopoDS_Face &f = r.v->face_shapes[k];
      if (!moved[k] && runs_along(BRep_Tool::Surface(f), w)) continue;
      const auto [lo, hi] = reach_along(f, to_frame);
      if (moved[k]) moved_from = std::min(moved_from, lo);
      else others_to = std::max(others_to, hi);
    }
    if (Precision::IsInfinite(others_to) || !(moved_from - others_to > 10 * kOnCut)) return QZ_local_status_failed_c;
    cut = 0.5 * (moved_from + others_to);
    // Edges beyond the plane between faces that stay must be lines along v.
    for (size_t e = 0; e < r.v->edge_shapes.size(); ++e) {
      bool of_moved = false;
      for (int f : r.v->edge_faces(static_cast<int>(e))) of_moved = of_moved || moved[f];
      if (of_moved || reach_along(r.v->edge_shapes[e], to_frame).second < cut) continue;
      double a = 0, b = 0;
      Handle(Geom_Curve) c = BRep_Tool::Curve(r.v->edge_shapes[e], a, b);
      while (const Handle(Geom_TrimmedCurve) trimmed = Handle(Geom_TrimmedCurve)::DownCast(c)) c = trimmed->BasisCurve();
      const Handle(Geom_Line) line = c.IsNull() ? Handle(Geom_Line)() : Handle(Geom_Line)::DownCast(c);
      if (line.IsNull() || !line->Position().Direction().IsParallel(w, kAlongMove)) return QZ_local_status_failed_c;
    }
    Bnd_Box box;
    BRepBndLib::Add(body, box);
    const gp_Pnt mid((box.CornerMin().XYZ() + box.CornerMax().XYZ()) / 2);
    const double span = box.CornerMin().Distance(box.CornerMax()) + 1;
    const gp_Pnt on_cut = mid.Translated((cut - gp_Vec(mid.XYZ()).Dot(gp_Vec(w))) * gp_Vec(w));
    const TopoDS_Face plane = BRepBuilderAPI_MakeFace(gp_Pln(on_cut, w), -span, span, -span, span).Face();
    BRepAlgoAPI_Splitter split;
    TopTools_ListOfShape arguments, tools;
    arguments.Append(body);
    tools.Append(plane);
    split.SetArguments(arguments);
    split.SetTools(tools);
    split.SetNonDestructive(Standard_True);
    split.SetRunParallel(Standard_False);
    split.Build();
    if (!split.IsDone() || split.HasErrors()) return QZ_local_status_failed_c;
    BRep_Builder bb;
    TopoDS_Compound back, front, section;
    bb.MakeCompound(back);
    bb.MakeCompound(front);
    bb.MakeCompound(section);
    int n_back = 0, n_front = 0;
    for (Explorer so(split.Shape(), TopAbs_SOLID); so.More(); so.Next()) {
      // Each piece lies wholly on one side: its centre tells which.
      GProp_GProps g;
      BRepGProp::VolumeProperties(so.Current(), g);
      if (g.CentreOfMass().Transformed(to_frame).Z() > cut) bb.Add(front, so.Current()), ++n_front;
      else bb.Add(back, so.Current()), ++n_back;
    }
    if (!n_back || !n_front) return QZ_local_status_failed_c;
    double section_area = 0;
    TopTools_MapOfShape in_section;
    for (const TopoDS_Shape &f : split.Modified(plane))
      if (in_section.Add(f)) {
        bb.Add(section, f);
        GProp_GProps g;
        BRepGProp::SurfaceProperties(f, g);
        section_area += g.Mass();
      }
    if (in_section.IsEmpty()) return QZ_local_status_failed_c;
    // The far piece moved, its sub-shapes followed one by one.
    gp_Trsf shift;
    shift.SetTranslation(v);
    BRepBuilderAPI_Transform move(front, shift, Standard_True);
    if (!move.IsDone()) return QZ_local_status_failed_c;
    Handle(BRepTools_History) moving = new BRepTools_History();
    for (TopAbs_ShapeEnum type : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) {
      TopTools_IndexedMapOfShape subs;
      TopExp::MapShapes(front, type, subs);
      for (int i = 1; i <= subs.Extent(); ++i) moving->AddModified(subs(i), move.ModifiedShape(subs(i)));
    }
    BRepPrimAPI_MakePrism prism(section, v, Standard_False, Standard_True);
    if (!prism.IsDone()) return QZ_local_status_failed_c;
    BRepAlgoAPI_Fuse join;
    TopTools_ListOfShape parts, others;
    parts.Append(back);
    others.Append(prism.Shape());
    others.Append(move.Shape());
    join.SetArguments(parts);
    join.SetTools(others);
    join.SetNonDestructive(Standard_True);
    join.SetRunParallel(Standard_False);
    join.Build();
    if (!join.IsDone() || join.HasErrors()) return QZ_local_status_failed_c;
    TopoDS_Shape joined;
    int n_joined = 0;
    for (Explorer so(join.Shape(), TopAbs_SOLID); so.More(); so.Next()) joined = so.Current(), ++n_joined;
    if (n_joined != 1) return QZ_local_status_failed_c;
    // What the cuts made (everything on the two planes) merges away; all else is kept.
    const auto on_a_cut = [&](const TopoDS_Shape &x) {
      for (Explorer p(x, TopAbs_VERTEX); p.More(); p.Next()) {
        const double z = BRep_Tool::Pnt(TopoDS::Vertex(p.Current())).Transformed(to_frame).Z();
        if (std::fabs(z - cut) > kOnCut && std::fabs(z - cut - v.Magnitude()) > kOnCut) return false;
      }
      if (x.ShapeType() == TopAbs_EDGE) {
        const auto [lo, hi] = reach_along(x, to_frame);
        if (hi - lo > kOnCut) return false;
      }
      return true;
    };
    TopTools_MapOfShape keep;
    for (TopAbs_ShapeEnum type : {TopAbs_EDGE, TopAbs_VERTEX})
      for (Explorer x(joined, type); x.More(); x.Next())
        if (!on_a_cut(x.Current())) keep.Add(x.Current());
    ShapeUpgrade_UnifySameDomain merge(joined, Standard_True, Standard_True, Standard_False);
    merge.KeepShapes(keep);
    merge.Build();
    out = merge.Shape();
    if (out.IsNull() || out.ShapeType() != TopAbs_SOLID) return QZ_local_status_failed_c;
    const std::vector<TopoDS_Shape> inputs = sub_shapes({body});
    h = chain_histories(inputs, split.History(), moving);
    h = chain_histories(inputs, h, join.History());
    h = chain_histories(inputs, h, merge.History());
    // The fixed rule first; its error on a free-form face grows with the face's distance from
    // the origin, so a face moved far off can be measured out of the bound (0.009 of 1396 for a
    // bend's end faces moved 150): then both are measured again to a set precision.
    const auto grown_by = [&](double eps) {
      GProp_GProps before, after;
      if (eps > 0) {
        BRepGProp::VolumeProperties(body, before, eps);
        BRepGProp::VolumeProperties(out, after, eps);
      } else {
        BRepGProp::VolumeProperties(body, before);
        BRepGProp::VolumeProperties(out, after);
      }
      return std::pair{after.Mass() - before.Mass() - section_area * v.Magnitude(), after.Mass()};
    };
    auto within = [](const std::pair<double, double> &m) { return std::fabs(m.first) <= kStretchVolume * m.second; };
    if (!within(grown_by(0)) && !within(grown_by(kStretchMeasure))) return QZ_local_status_failed_c;
  } catch (const Standard_Failure &) {
    return QZ_local_status_failed_c;
  }
  // Every face is where it was in the topology: as many as before, the cut leaving none.
  TopTools_IndexedMapOfShape faces_out;
  TopExp::MapShapes(out, TopAbs_FACE, faces_out);
  if (faces_out.Extent() != static_cast<int>(r.v->face_shapes.size())) return QZ_local_status_failed_c;
  if (!shape_is_valid(out, check_fa_fa)) return QZ_local_status_invalid_c;
  if (rebind_body(s, r.body, out, h, nullptr)) return QZ_local_status_failed_c;
  if (tracking)
    for (QZ_tag_t t : face_tags)
      if (s.find(t)) tracking->push_back(TrackRecord{QZ_TOPOL_track_derive_c, {t}, {QZ_CLASS_face}, {t}});
  return QZ_local_status_ok_c;
}

QZ_error_t transform_faces(Session &s, int n_faces, const QZ_tag_t *faces, const QZ_tag_t *transfs, bool check_fa_fa,
                           int *status, std::vector<TrackRecord> *tracking, bool *unmoved) {
  if (!transfs) return QZ_ERROR_bad_argument;
  *unmoved = true;
  if (QZ_error_t e = change_faces(s, n_faces, faces, check_fa_fa, status, tracking,
                                  [&](int k, const TopoDS_Face &f, LocalChange::Face *nf) -> QZ_error_t {
                                    gp_Trsf t;
                                    if (QZ_error_t e = get_transf(s, transfs[k], &t)) return e;
                                    if (std::fabs(t.ScaleFactor() - 1) > Precision::Confusion() || t.IsNegative())
                                      return QZ_ERROR_bad_argument;  // faces move rigidly
                                    if (is_identity(t)) return QZ_ERROR_no_errors;
                                    *unmoved = false;
                                    nf->surface =
                                        Handle(Geom_Surface)::DownCast(BRep_Tool::Surface(f)->Transformed(t));
                                    nf->rigid = true;
                                    nf->by = t;
                                    return QZ_ERROR_no_errors;
                                  }))
    return e;
  // Faces slid along one line may need topology their neighbours do not have: one face is swept,
  // several at a body's end stretch it (and so does one the sweep cannot move).
  gp_Trsf t;
  if (local_ok(*status) || n_faces < 1 || get_transf(s, transfs[0], &t)) return QZ_ERROR_no_errors;
  const gp_Vec shift = t.TranslationPart();
  t.SetTranslationPart(gp_Vec(0, 0, 0));
  if (!is_identity(t)) return QZ_ERROR_no_errors;
  for (int k = 1; k < n_faces; ++k) {
    gp_Trsf other;
    if (get_transf(s, transfs[k], &other)) return QZ_ERROR_no_errors;
    other.SetTranslationPart(gp_Vec(other.TranslationPart()) - shift);
    if (!is_identity(other)) return QZ_ERROR_no_errors;
  }
  const int swept = n_faces == 1 ? move_by_sweeping(s, faces[0], shift, check_fa_fa, tracking)
                                 : static_cast<int>(QZ_local_status_failed_c);
  if (local_ok(swept)) {
    *status = swept;
    return QZ_ERROR_no_errors;
  }
  const int stretched =
      move_by_stretching(s, std::vector<QZ_tag_t>(faces, faces + n_faces), shift, check_fa_fa, tracking);
  if (local_ok(stretched)) *status = stretched;
  return QZ_ERROR_no_errors;
}

// ---- geometry detached from topology ----
// Topology whose geometry was detached and not attached again. The shape keeps the old
// geometry meanwhile, so every enquiry still answers.
std::unordered_set<QZ_tag_t> &detached() {
  static std::unordered_set<QZ_tag_t> set;
  return set;
}

// Vertices given their point by QZ_VERTEX_attach_points. While their body still has detached
// topology (it is being rebuilt piece by piece) a curve attached later does not move them.
std::unordered_set<QZ_tag_t> &placed() {
  static std::unordered_set<QZ_tag_t> set;
  return set;
}

bool has_detached(Session &s, QZ_tag_t body) {
  for (QZ_tag_t t : detached()) {
    TopoRef r;
    if (!resolve(s, t, 0, &r) && r.body == body) return true;
  }
  return false;
}

// Attaches geometry to topology of possibly several bodies, one change per body.
template <class Add>
QZ_error_t attach(Session &s, int n, const QZ_tag_t *topols, const QZ_tag_t *geoms, int cls, Add &&add) {
  if (n < 1 || !topols || !geoms) return QZ_ERROR_bad_argument;
  std::map<QZ_tag_t, std::pair<TopoRef, LocalChange>> per_body;
  for (int i = 0; i < n; ++i) {
    TopoRef r;
    if (QZ_error_t e = resolve(s, topols[i], cls, &r)) return e;
    auto &[body, change] = per_body[r.body];
    body = r;
    if (QZ_error_t e = add(r, geoms[i], &change)) return e;
    for (size_t f = 0; f < r.bd->faces.size(); ++f)
      if (is_detached(r.bd->faces[f])) change.stale_faces.insert(key(r.v->face_shapes[f]));
  }
  for (auto &[tag, entry] : per_body)
    if (!local_ok(change_body(s, tag, entry.second, false, nullptr, false))) return QZ_ERROR_modelling_failure;
  for (int i = 0; i < n; ++i) clear_detached(topols[i]);
  return QZ_ERROR_no_errors;
}

// ---- precision ----

double needed_precision(const TopoRef &r, int cls);

// The shape with TShapes swapped as `by` maps them wherever they are used; each face, edge or
// container above them that holds one is rebuilt once around the same children (flags kept),
// faces and edges that `holders` (when given) does not name are passed over unvisited, and the
// rest is shared. `by` gains every TShape rebuilt, which is what the view's swap reads.
TopoDS_Shape swap_tshapes(const TopoDS_Shape &s, std::unordered_map<const void *, Handle(TopoDS_TShape)> &by,
                          const std::unordered_set<const void *> *holders) {
  const auto done = by.find(s.TShape().get());
  if (done != by.end()) {
    TopoDS_Shape n = s;
    n.TShape(done->second);
    return n;
  }
  const TopAbs_ShapeEnum type = s.ShapeType();
  if (type == TopAbs_VERTEX ||
      (holders && (type == TopAbs_EDGE || type == TopAbs_FACE) && !holders->count(s.TShape().get())))
    return s;
  std::vector<TopoDS_Shape> kids;
  bool changed = false;
  for (TopoDS_Iterator x(s); x.More(); x.Next()) {
    kids.push_back(swap_tshapes(x.Value(), by, holders));
    changed = changed || kids.back().TShape() != x.Value().TShape();
  }
  if (!changed) return s;
  TopoDS_Shape n = s.EmptyCopied();
  n.Closed(s.Closed());
  n.Infinite(s.Infinite());
  n.Convex(s.Convex());
  n.Orientable(s.Orientable());
  BRep_Builder b;
  for (const TopoDS_Shape &k : kids) b.Add(n, k);  // Add undoes n's own place and sense
  by[s.TShape().get()] = n.TShape();
  return n;
}

// A new vertex TShape like the old one (point, parameters on its curves and surfaces, each
// representation copied, never shared) with the tolerance; null for a representation not known.
Handle(TopoDS_TShape) vertex_with_tolerance(const TopoDS_Shape &old, double tolerance) {
  Handle(BRep_TVertex) from = Handle(BRep_TVertex)::DownCast(old.TShape());
  Handle(BRep_TVertex) to = new BRep_TVertex();
  to->Pnt(from->Pnt());
  to->Tolerance(tolerance);
  for (const Handle(BRep_PointRepresentation) &p : from->Points()) {
    Handle(BRep_PointRepresentation) c;
    if (p->IsPointOnCurve())
      c = new BRep_PointOnCurve(p->Parameter(), p->Curve(), p->Location());
    else if (p->IsPointOnCurveOnSurface())
      c = new BRep_PointOnCurveOnSurface(p->Parameter(), p->PCurve(), p->Surface(), p->Location());
    else if (p->IsPointOnSurface())
      c = new BRep_PointOnSurface(p->Parameter(), p->Parameter2(), p->Surface(), p->Location());
    else
      return nullptr;
    to->ChangePoints().Append(c);
  }
  to->Closed(from->Closed());
  to->Infinite(from->Infinite());
  to->Convex(from->Convex());
  to->Orientable(from->Orientable());
  return to;
}

// The body with a new TShape of the tolerance for the edge (its vertices raised to it where
// tighter) or the vertex, sharing their geometry; only the faces, edges, wires and shells holding
// them are rebuilt, around the same surfaces and curves. The old TShapes are never changed:
// partition marks and failed calls keep the old body, which shares every sub-shape this one does
// not replace. Null when a vertex is hidden from the view or holds a representation this does
// not copy.
TopoDS_Shape with_precision(const TopoRef &r, int cls, double tolerance,
                            std::unordered_map<const void *, Handle(TopoDS_TShape)> *swapped) {
  const TopoView &v = *r.v;
  std::unordered_map<const void *, Handle(TopoDS_TShape)> &by = *swapped;
  std::unordered_set<const void *> holders;
  // Every edge holding a new vertex is rebuilt around it, found by a walk of the whole body: the
  // view's edges of a vertex missed uses (a cutout across a bend then failed its shell check).
  bool walk_all = false;
  auto swap_vertex = [&](int k, double tol) -> bool {
    if (k < 0) return false;
    walk_all = true;
    const TopoDS_Vertex &old = v.vertex_shapes[k];
    Handle(TopoDS_TShape) t = vertex_with_tolerance(old, tol);
    if (t.IsNull()) return false;
    by[old.TShape().get()] = t;
    return true;
  };
  if (cls == QZ_CLASS_vertex) {
    if (!swap_vertex(r.index, tolerance)) return TopoDS_Shape();
    return swap_tshapes(r.bd->shape, by, nullptr);
  }
  const TopoDS_Edge &old = v.edge_shapes[r.index];
  // The vertices' own tolerances: the tool's answer never goes below the confusion distance.
  for (TopoDS_Iterator x(old); x.More(); x.Next())
    if (Handle(BRep_TVertex)::DownCast(x.Value().TShape())->Tolerance() < tolerance &&
        !by.count(x.Value().TShape().get()) && !swap_vertex(v.find_vertex(x.Value()), tolerance))
      return TopoDS_Shape();
  TopoDS_Edge e = TopoDS::Edge(old.EmptyCopied());
  e.Closed(old.Closed());
  e.Infinite(old.Infinite());
  e.Convex(old.Convex());
  e.Orientable(old.Orientable());
  BRep_Builder b;
  for (TopoDS_Iterator x(old); x.More(); x.Next()) {
    TopoDS_Shape k = x.Value();
    const auto swapped = by.find(k.TShape().get());
    if (swapped != by.end()) k.TShape(swapped->second);
    b.Add(e, k);  // Add undoes e's own place and sense
  }
  Handle(BRep_TEdge)::DownCast(e.TShape())->Tolerance(tolerance);
  by[old.TShape().get()] = e.TShape();
  for (int f : v.edges[r.index].fins) holders.insert(v.face_shapes[v.fins[f].face].TShape().get());
  return swap_tshapes(r.bd->shape, by, walk_all ? nullptr : &holders);
}

// The body with one edge's or vertex's precision set, every tag kept. An edge never goes below
// what its geometry needs: a tolerance that does not cover its curves would report it sound.
// `need` is that measure when the caller has it already.
QZ_error_t set_precision(Session &s, QZ_tag_t topol, int cls, double precision,
                         std::optional<double> need = std::nullopt) {
  if (!(precision > 0) || !std::isfinite(precision)) return QZ_ERROR_bad_argument;
  TopoRef r;
  if (QZ_error_t e = resolve(s, topol, cls, &r)) return e;
  if (cls == QZ_CLASS_edge && precision < kSessionPrecision) return QZ_ERROR_precision_below_session;
  if (cls == QZ_CLASS_edge && (need ? *need : needed_precision(r, cls)) > precision) return QZ_ERROR_precision_too_tight;
  std::unordered_map<const void *, Handle(TopoDS_TShape)> swapped;
  TopoDS_Shape out = with_precision(r, cls, precision, &swapped);
  if (!out.IsNull()) {
    swap_in_view(s, r.body, out, swapped);
    return QZ_ERROR_no_errors;
  }
  // Otherwise a copy of the whole body, ours alone, so its tolerances may be set before anyone
  // sees it.
  Handle(BRepTools_History) history;
  TopoDS_Shape copy = copy_shape(r.bd->shape, &history);
  const TopoDS_Shape old = cls == QZ_CLASS_edge ? TopoDS_Shape(r.v->edge_shapes[r.index])
                                                : TopoDS_Shape(r.v->vertex_shapes[r.index]);
  const TopTools_ListOfShape &mods = history->Modified(old);
  if (mods.IsEmpty()) return QZ_ERROR_modelling_failure;
  if (cls == QZ_CLASS_edge) {
    TopoDS_Edge e = TopoDS::Edge(mods.First());
    Handle(BRep_TEdge)::DownCast(e.TShape())->Tolerance(precision);
    // Its vertices must be at least as loose as the edge.
    BRep_Builder b;
    for (Explorer x(e, TopAbs_VERTEX); x.More(); x.Next()) b.UpdateVertex(TopoDS::Vertex(x.Current()), precision);
  } else {
    Handle(BRep_TVertex)::DownCast(mods.First().TShape())->Tolerance(precision);
  }
  return rebind_body(s, r.body, copy, history, nullptr);
}

// The precision the geometry needs.
double needed_precision(const TopoRef &r, int cls) {
  if (cls == QZ_CLASS_edge) {
    const TopoDS_Edge &e = r.v->edge_shapes[r.index];
    double dev = 0;
    ShapeAnalysis_Edge sae;
    sae.CheckSameParameter(e, dev);
    double worst = dev;
    TopoDS_Vertex v1, v2;
    TopExp::Vertices(e, v1, v2);
    double a, b;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
    if (!c.IsNull() && !v1.IsNull()) worst = std::max(worst, c->Value(a).Distance(BRep_Tool::Pnt(v1)));
    if (!c.IsNull() && !v2.IsNull()) worst = std::max(worst, c->Value(b).Distance(BRep_Tool::Pnt(v2)));
    return worst;
  }
  const TopoDS_Vertex &v = r.v->vertex_shapes[r.index];
  double worst = 0;
  for (int ei : r.v->vertices[r.index].edges) {
    const TopoDS_Edge &e = r.v->edge_shapes[ei];
    double a, b;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
    if (c.IsNull()) continue;
    worst = std::max(worst, c->Value(BRep_Tool::Parameter(v, e)).Distance(BRep_Tool::Pnt(v)));
  }
  return worst;
}

QZ_error_t reset_precision(Session &s, QZ_tag_t topol, int cls, int *state) {
  TopoRef r;
  if (QZ_error_t e = resolve(s, topol, cls, &r)) return e;
  double need = needed_precision(r, cls);
  double target = std::max(kSessionPrecision, 1.5 * need);
  if (state) *state = need * 1.5 <= kSessionPrecision ? QZ_reset_prec_ok_c : QZ_reset_prec_not_reset_c;
  return set_precision(s, topol, cls, target, need);
}

}  // namespace

void qzk::clear_detached(QZ_tag_t topol) { detached().erase(topol); }
bool qzk::is_detached(QZ_tag_t topol) { return detached().count(topol) != 0; }

// ---- taper ----

extern "C" QZ_error_t QZ_FACE_taper(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *references,
                                    const QZ_VECTOR_t *direction, double angle, double,
                                    const QZ_FACE_taper_o_t *, QZ_TOPOL_track_r_t *tracking,
                                    QZ_local_r_t *results) {
  // A direction that is not finite once sent the trimmed-curve set-up of the moved edges into a loop.
  if (direction && !good_vector(*direction)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!references || !direction || !std::isfinite(angle) || std::fabs(angle) >= M_PI / 2) return QZ_ERROR_bad_argument;
    gp_Vec d(direction->coord[0], direction->coord[1], direction->coord[2]);
    if (d.Magnitude() < Precision::Confusion()) return QZ_ERROR_bad_argument;
    int status = 0;
    std::vector<TrackRecord> records;
    // A face or surface as reference hinges planar faces only, and a hinge that cannot be found
    // (no straight shared edge, no line where the planes meet) leaves the body: both fail locally.
    bool unhinged = false;
    const QZ_error_t e = change_faces(s, n_faces, faces, false, &status, &records,
                                      [&](int k, const TopoDS_Face &f, LocalChange::Face *nf) -> QZ_error_t {
                                        TopoRef edge;
                                        const bool by_edge = resolve(s, references[k], QZ_CLASS_edge, &edge) == 0;
                                        const bool planar = !Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(f)).IsNull();
                                        if (!by_edge && !planar) return unhinged = true, QZ_ERROR_modelling_failure;
                                        if (BRep_Tool::Surface(f)->IsKind(STANDARD_TYPE(Geom_CylindricalSurface)))
                                          return tapered_cylinder(s, f, references[k], gp_Dir(d), angle, nf);
                                        nf->flip = false;
                                        const QZ_error_t err =
                                            tapered_plane(s, f, references[k], gp_Dir(d), angle, &nf->surface);
                                        if (err == QZ_ERROR_modelling_failure) unhinged = true;
                                        return err;
                                      });
    if (unhinged) return finish(QZ_local_status_failed_c, n_faces, faces, {}, tracking, results);
    if (e) return e;
    return finish(status, n_faces, faces, records, tracking, results);
  });
}

// ---- moves ----

extern "C" QZ_error_t QZ_FACE_transform(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *transfs, double,
                                        QZ_logical_t) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    int status = 0;
    bool unmoved = false;
    if (QZ_error_t e = transform_faces(s, n_faces, faces, transfs, false, &status, nullptr, &unmoved)) return e;
    if (unmoved) return QZ_ERROR_faces_unmoved;
    return local_ok(status) ? QZ_ERROR_no_errors : QZ_ERROR_modelling_failure;
  });
}

extern "C" QZ_error_t QZ_FACE_transform_2(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *transfs, double,
                                          const QZ_FACE_transform_o_t *options, QZ_TOPOL_track_r_t *tracking,
                                          QZ_local_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    int status = 0;
    bool unmoved = false;
    std::vector<TrackRecord> records;
    bool fa_fa = options && options->check_fa_fa == QZ_check_fa_fa_yes_c;
    if (QZ_error_t e = transform_faces(s, n_faces, faces, transfs, fa_fa, &status, &records, &unmoved)) return e;
    return finish(status, n_faces, faces, records, tracking, results);
  });
}

// ---- replacing surfaces ----

extern "C" QZ_error_t QZ_FACE_replace_surfs(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *surfs, double,
                                            QZ_logical_t local_check, int *local_check_result) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!surfs) return QZ_ERROR_bad_argument;
    int status = 0;
    TopoRef body;
    std::vector<int> idx;
    if (QZ_error_t e = topols_of_one_body(s, n_faces, faces, QZ_CLASS_face, &body, &idx)) return e;
    LocalChange change;
    for (int k = 0; k < n_faces; ++k) {
      Handle(Geom_Surface) g;
      if (QZ_error_t e = copy_of_surface(s, surfs[k], &g)) return e;
      const TopoDS_Face &f = body.v->face_shapes[idx[k]];
      change.faces[key(f)] = keep_side(f, g);
    }
    status = change_body(s, body.body, change, false, nullptr, local_check != QZ_LOGICAL_false);
    if (local_check_result)
      *local_check_result = !local_check ? QZ_local_check_no_c
                                         : local_ok(status) ? QZ_local_check_ok_c : QZ_local_check_failed_c;
    return local_ok(status) || local_check ? QZ_ERROR_no_errors : QZ_ERROR_modelling_failure;
  });
}

namespace {
QZ_error_t replace_with_senses(Session &s, int n_faces, const QZ_tag_t *faces, const QZ_tag_t *surfs,
                               const QZ_logical_t *senses, const QZ_FACE_replace_surfs_o_t *options, int *status,
                               std::vector<TrackRecord> *records) {
  if (!surfs || !senses) return QZ_ERROR_bad_argument;
  bool fa_fa = options && options->check_fa_fa == QZ_check_fa_fa_yes_c;
  return change_faces(
      s, n_faces, faces, fa_fa, status, records,
      [&](int k, const TopoDS_Face &f, LocalChange::Face *nf) -> QZ_error_t {
        Handle(Geom_Surface) g;
        if (QZ_error_t e = copy_of_surface(s, surfs[k], &g)) return e;
        *nf = with_sense(f, g, senses[k] != QZ_LOGICAL_false);
        return QZ_ERROR_no_errors;
      },
      options);
}
}  // namespace

extern "C" QZ_error_t QZ_FACE_replace_surfs_2(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *surfs,
                                              const QZ_logical_t *senses, double,
                                              const QZ_FACE_replace_surfs_o_t *options, QZ_TOPOL_track_r_t *tracking) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    int status = 0;
    std::vector<TrackRecord> records;
    if (QZ_error_t e = replace_with_senses(s, n_faces, faces, surfs, senses, options, &status, &records)) return e;
    if (!local_ok(status)) return QZ_ERROR_modelling_failure;
    write_tracking(records, tracking);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_replace_surfs_3(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *surfs,
                                              const QZ_logical_t *senses, double,
                                              const QZ_FACE_replace_surfs_o_t *options, QZ_TOPOL_track_r_t *tracking,
                                              QZ_local_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    int status = 0;
    std::vector<TrackRecord> records;
    if (QZ_error_t e = replace_with_senses(s, n_faces, faces, surfs, senses, options, &status, &records)) return e;
    return finish(status, n_faces, faces, records, tracking, results);
  });
}

extern "C" QZ_error_t QZ_FACE_replace_with_sheet(int n_faces, const QZ_tag_t *faces, QZ_tag_t sheet,
                                                 const QZ_FACE_replace_with_sheet_o_t *options,
                                                 QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef sr;
    if (QZ_error_t e = resolve(s, sheet, QZ_CLASS_body, &sr)) return e;
    if (sr.v->body_type != QZ_BODY_type_sheet_c || sr.v->face_shapes.empty()) return QZ_ERROR_bad_body_type;
    for (int k = 0; k < n_faces && faces; ++k)
      if (const Slot *fs = s.find(faces[k]); fs && fs->owner == sheet) return QZ_ERROR_bad_argument;
    Handle(Geom_Surface) g = Handle(Geom_Surface)::DownCast(BRep_Tool::Surface(sr.v->face_shapes[0])->Copy());
    int status = 0;
    std::vector<TrackRecord> records;
    bool fa_fa = options && options->check_fa_fa == QZ_check_fa_fa_yes_c;
    if (QZ_error_t e = change_faces(s, n_faces, faces, fa_fa, &status, &records,
                                    [&](int, const TopoDS_Face &f, LocalChange::Face *nf) -> QZ_error_t {
                                      *nf = keep_side(f, g);
                                      return QZ_ERROR_no_errors;
                                    }))
      return e;
    return finish(status, n_faces, faces, records, tracking, results);
  });
}

namespace {

// A cylinder remade at a radius between its two tangent neighbours, their surfaces as the change
// leaves them (planes): its axis moves to lie that radius from each on the side it lay, and the
// edges it shares with them follow by intersection. Null with the status when it has no two such
// neighbours or they do not hold it.
QZ_error_t cylinder_between_neighbours(const TopoRef &body, const TopoDS_Face &f, std::optional<double> radius,
                                       const LocalChange &change, Handle(Geom_Surface) *out,
                                       std::vector<std::pair<TopoDS_Edge, Handle(Geom_Curve)>> *tangent_lines,
                                       std::vector<std::pair<TopoDS_Vertex, gp_Pnt>> *line_ends) {
  constexpr double kParallel = 1e-9;  // radians: an edge along the axis, planes not parallel
  Handle(Geom_Surface) s = BRep_Tool::Surface(f);
  while (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)) s = t->BasisSurface();
  const Handle(Geom_CylindricalSurface) cyl = Handle(Geom_CylindricalSurface)::DownCast(s);
  if (cyl.IsNull()) return QZ_ERROR_wrong_class;
  const double r = radius ? *radius : cyl->Radius();
  if (!(r > Precision::Confusion()) || !std::isfinite(r)) return QZ_ERROR_bad_argument;
  const gp_Ax3 &ax = cyl->Position();
  const gp_Dir a = ax.Direction();
  const gp_Pnt c = ax.Location();
  // The neighbours across the edges that run along the axis.
  TopTools_IndexedDataMapOfShapeListOfShape faces_of, faces_at;
  map_shapes_and_ancestors(body.bd->shape, TopAbs_EDGE, TopAbs_FACE, faces_of);
  map_shapes_and_ancestors(body.bd->shape, TopAbs_VERTEX, TopAbs_FACE, faces_at);
  std::vector<TopoDS_Face> neighbours;
  std::vector<std::pair<TopoDS_Edge, int>> along_axis;  // with the neighbour across it
  for (Explorer x(f, TopAbs_EDGE); x.More(); x.Next()) {
    const TopoDS_Edge &e = TopoDS::Edge(x.Current());
    if (BRep_Tool::Degenerated(e) || BRepTools::IsReallyClosed(e, f)) continue;
    double t0 = 0, t1 = 0;
    Handle(Geom_Curve) ec = BRep_Tool::Curve(e, t0, t1);
    while (auto tc = Handle(Geom_TrimmedCurve)::DownCast(ec)) ec = tc->BasisCurve();
    const Handle(Geom_Line) line = Handle(Geom_Line)::DownCast(ec);
    if (line.IsNull() || line->Position().Direction().IsParallel(a, kParallel) == Standard_False) continue;
    const int at = faces_of.FindIndex(e);
    if (at < 1) continue;
    for (const TopoDS_Shape &g : faces_of(at)) {
      if (g.IsSame(f)) continue;
      const auto known = std::find_if(neighbours.begin(), neighbours.end(), [&](const TopoDS_Face &n) { return n.IsSame(g); });
      along_axis.emplace_back(e, static_cast<int>(known - neighbours.begin()));
      if (known == neighbours.end()) neighbours.push_back(TopoDS::Face(g));
    }
  }
  if (neighbours.size() != 2) return QZ_ERROR_modelling_failure;
  // Each neighbour's plane as the change leaves it, its normal turned as the old one ran, and the
  // side of it the axis lay on.
  gp_Dir n[2];
  double level[2], side[2];
  for (int i = 0; i < 2; ++i) {
    const auto plane_of = [](Handle(Geom_Surface) g) -> Handle(Geom_Plane) {
      while (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(g)) g = t->BasisSurface();
      return Handle(Geom_Plane)::DownCast(g);
    };
    const Handle(Geom_Plane) was = plane_of(BRep_Tool::Surface(neighbours[i]));
    const auto moved = change.faces.find(key(neighbours[i]));
    const Handle(Geom_Plane) now = moved == change.faces.end() ? was : plane_of(moved->second.surface);
    if (was.IsNull() || now.IsNull()) return QZ_ERROR_modelling_failure;
    const gp_Dir n_was = was->Position().Direction();
    const double off = gp_Vec(was->Location(), c).Dot(gp_Vec(n_was));
    if (std::fabs(off) <= Precision::Confusion()) return QZ_ERROR_modelling_failure;
    side[i] = off > 0 ? 1 : -1;
    n[i] = now->Position().Direction();
    if (n[i].Dot(n_was) < 0) n[i].Reverse();
    level[i] = gp_Vec(now->Location().XYZ()).Dot(gp_Vec(n[i]));
  }
  const gp_Vec along = gp_Vec(n[0]).Crossed(gp_Vec(n[1]));
  if (along.Magnitude() < kParallel) return QZ_ERROR_modelling_failure;  // parallel planes hold no single axis
  gp_Dir d(along);
  if (d.Dot(a) < 0) d.Reverse();
  // The axis point: r from each plane on its side, level with the old axis point along the axis.
  const gp_Mat rows = gp_Mat(n[0].XYZ(), n[1].XYZ(), d.XYZ()).Transposed();  // the constructor takes columns
  if (std::fabs(rows.Determinant()) < kParallel) return QZ_ERROR_modelling_failure;
  gp_XYZ x(level[0] + side[0] * r, level[1] + side[1] * r, gp_Vec(c.XYZ()).Dot(gp_Vec(d)));
  x.Multiply(rows.Inverted());
  // The old frame moved: its handedness decides which way the surface's normal points.
  gp_Ax3 frame = ax;
  frame.SetDirection(d);
  frame.SetLocation(gp_Pnt(x));
  *out = new Geom_CylindricalSurface(frame, r);
  // The edges along the axis touch their neighbour's plane where the axis stands over it: the two
  // surfaces touch there, which their intersection does not find reliably.
  for (const auto &[e, i] : along_axis) {
    double t0 = 0, t1 = 0;
    const Handle(Geom_Curve) was = BRep_Tool::Curve(e, t0, t1);
    gp_Pnt p;
    gp_Vec run;
    was->D1(0.5 * (t0 + t1), p, run);
    const gp_Pnt foot(x - (x.Dot(n[i].XYZ()) - level[i]) * n[i].XYZ());
    const Handle(Geom_Line) line = new Geom_Line(foot, run.Dot(gp_Vec(d)) < 0 ? d.Reversed() : d);
    tangent_lines->emplace_back(e, line);
    // Its ends lie where the line crosses the third face at each (an end cap): the other curves
    // there graze the neighbour's plane and fix no point.
    TopoDS_Vertex ends[2];
    TopExp::Vertices(e, ends[0], ends[1]);
    for (const TopoDS_Vertex &v : ends) {
      if (v.IsNull()) continue;
      const gp_Pnt old = BRep_Tool::Pnt(v);
      gp_Pnt best = ElCLib::Value(ElCLib::Parameter(line->Lin(), old), line->Lin());
      double nearest = std::numeric_limits<double>::max();
      const int at = faces_at.FindIndex(v);
      if (at > 0)
        for (const TopoDS_Shape &g : faces_at(at)) {
          if (g.IsSame(f) || g.IsSame(neighbours[i])) continue;
          const auto moved = change.faces.find(key(g));
          const Handle(Geom_Surface) gs =
              moved == change.faces.end() ? BRep_Tool::Surface(TopoDS::Face(g)) : moved->second.surface;
          GeomAPI_IntCS cross(line, gs);
          if (!cross.IsDone()) continue;
          for (int k = 1; k <= cross.NbPoints(); ++k)
            if (cross.Point(k).Distance(old) < nearest) nearest = cross.Point(k).Distance(old), best = cross.Point(k);
        }
      line_ends->emplace_back(v, best);
    }
  }
  return QZ_ERROR_no_errors;
}

QZ_error_t change_of_kinds(Session &s, int n_faces, const QZ_tag_t *faces, const int *change_index, int n_changes,
                           const QZ_FACE_change_2_t *changes, const QZ_FACE_change_o_t *options,
                           QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  if (!change_index || !changes || n_changes < 1) return QZ_ERROR_bad_argument;
  // Test seam: an armed status is reported for a change that succeeds; one other than done or
  // done-unchecked stands for a refusal, before anything changes.
  const int forced = injected_failure("QZ_FACE_change:status");
  if (forced && forced != QZ_local_status_ok_c && forced != QZ_local_status_nocheck_c)
    return finish(forced, n_faces, faces, {}, tracking, results);
  for (int i = 0; i < n_changes; ++i) {
    const QZ_FACE_change_value_o_t *v = changes[i].type == QZ_FACE_change_value_c ? changes[i].value_options : nullptr;
    if (v && (v->value_type != QZ_FACE_value_radius_c || !std::isfinite(v->value) || !(v->value > 0)))
      return QZ_ERROR_bad_argument;
  }
  int status = 0;
  std::vector<TrackRecord> records;
  // Faces given a radius wait for their neighbours' new surfaces.
  std::vector<std::pair<TopoDS_Face, std::optional<double>>> radius_faces;
  bool fa_fa = options && options->check_fa_fa == QZ_check_fa_fa_yes_c;
  const auto per_face = [&](int k, const TopoDS_Face &f, LocalChange::Face *nf) -> QZ_error_t {
    int i = change_index[k];
    if (i < 0 || i >= n_changes) return QZ_ERROR_bad_argument;
    const QZ_FACE_change_2_t &c = changes[i];
    switch (c.type) {
      case QZ_FACE_change_offset_c:
      case QZ_FACE_change_distance_c: {
        double d = f.Orientation() == TopAbs_REVERSED ? -c.offset : c.offset;
        nf->surface = offset_surface(BRep_Tool::Surface(f), d);
        return nf->surface.IsNull() ? QZ_error_t(QZ_ERROR_offset_failed) : QZ_error_t(QZ_ERROR_no_errors);
      }
      case QZ_FACE_change_transform_c: {
        gp_Trsf t;
        if (QZ_error_t e = get_transf(s, c.transf, &t)) return e;
        if (is_identity(t)) return QZ_ERROR_no_errors;
        nf->surface = Handle(Geom_Surface)::DownCast(BRep_Tool::Surface(f)->Transformed(t));
        return QZ_ERROR_no_errors;
      }
      case QZ_FACE_change_surf_c: {
        Handle(Geom_Surface) g;
        if (QZ_error_t e = copy_of_surface(s, c.surf, &g)) return e;
        *nf = with_sense(f, g, c.sense != QZ_LOGICAL_false);
        return QZ_ERROR_no_errors;
      }
      case QZ_FACE_change_value_c:
        radius_faces.emplace_back(f, c.value_options ? std::optional<double>(c.value_options->value) : std::nullopt);
        return QZ_ERROR_no_errors;
      default:
        return QZ_ERROR_bad_argument;
    }
  };
  bool unbuildable = false;
  const auto complete = [&](const TopoRef &body, LocalChange *change) -> QZ_error_t {
    std::vector<std::pair<const void *, Handle(Geom_Surface)>> made;
    std::vector<std::pair<TopoDS_Edge, Handle(Geom_Curve)>> lines;
    std::vector<std::pair<TopoDS_Vertex, gp_Pnt>> ends;
    for (const auto &[f, radius] : radius_faces) {
      Handle(Geom_Surface) cyl;
      const QZ_error_t e = cylinder_between_neighbours(body, f, radius, *change, &cyl, &lines, &ends);
      if (e == QZ_ERROR_modelling_failure) {
        unbuildable = true;
        return QZ_ERROR_no_errors;
      }
      if (e) return e;
      made.emplace_back(key(f), cyl);
    }
    // Added after all are made: a face given a radius is no neighbour another one reads.
    for (const auto &[k, cyl] : made) change->faces[k] = LocalChange::Face{cyl, false};
    for (const auto &[e, line] : lines) change->curves[key(e)] = line;
    for (const auto &[v, p] : ends) change->points[key(v)] = p;
    return QZ_ERROR_no_errors;
  };
  if (QZ_error_t e = change_faces(s, n_faces, faces, fa_fa, &status, &records, per_face, nullptr, complete)) return e;
  if (unbuildable) status = QZ_local_status_failed_c;
  if (forced && status == QZ_local_status_ok_c) status = forced;
  return finish(status, n_faces, faces, records, tracking, results);
}

}  // namespace

extern "C" QZ_error_t QZ_FACE_change(int n_faces, const QZ_tag_t *faces, const int *change_index, int n_changes,
                                     const QZ_FACE_change_t *changes, double, const QZ_FACE_change_o_t *options,
                                     QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!changes || n_changes < 1) return QZ_ERROR_bad_argument;
    std::vector<QZ_FACE_change_2_t> given;
    for (int i = 0; i < n_changes; ++i)
      given.push_back(QZ_FACE_change_2_t{.type = changes[i].type,
                                         .offset = changes[i].offset,
                                         .transf = changes[i].transf,
                                         .surf = changes[i].surf,
                                         .sense = changes[i].sense,
                                         .value_options = nullptr});
    return change_of_kinds(s, n_faces, faces, change_index, n_changes, given.data(), options, tracking, results);
  });
}

extern "C" QZ_error_t QZ_FACE_change_2(int n_faces, const QZ_tag_t *faces, const int *change_index, int n_changes,
                                       const QZ_FACE_change_2_t *changes, double, const QZ_FACE_change_o_t *options,
                                       QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    return change_of_kinds(s, n_faces, faces, change_index, n_changes, changes, options, tracking, results);
  });
}

// ---- geometry of topology ----

extern "C" QZ_error_t QZ_TOPOL_detach_geom(int n_topols, const QZ_tag_t *topols) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (n_topols < 1 || !topols) return QZ_ERROR_bad_argument;
    for (int i = 0; i < n_topols; ++i) {
      TopoRef r;
      if (QZ_error_t e = resolve(s, topols[i], 0, &r)) return e;
      if (r.cls != QZ_CLASS_face && r.cls != QZ_CLASS_edge && r.cls != QZ_CLASS_vertex) return QZ_ERROR_wrong_class;
    }
    for (int i = 0; i < n_topols; ++i) detached().insert(topols[i]);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_TOPOL_is_detached(QZ_tag_t topol, QZ_logical_t *is_detached) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!is_detached) return QZ_ERROR_bad_argument;
    TopoRef r;
    if (QZ_error_t e = resolve(s, topol, 0, &r)) return e;
    *is_detached = detached().count(topol) ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_EDGE_attach_curves(int n_edges, const QZ_tag_t *edges, const QZ_tag_t *curves) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    return attach(s, n_edges, edges, curves, QZ_CLASS_edge,
                  [&](const TopoRef &r, QZ_tag_t curve, LocalChange *c) -> QZ_error_t {
                    Handle(Geom_Curve) g;
                    if (QZ_error_t e = copy_of_curve(s, curve, &g)) return e;
                    const TopoDS_Edge &e = r.v->edge_shapes[r.index];
                    c->curves[key(e)] = g;
                    // The edge's vertices come onto the new curve where they are not on it already.
                    // In a body being rebuilt piece by piece a placed vertex stays put, and a
                    // detached one goes to the curve alone: the faces round it are stale.
                    const bool rebuilding = has_detached(s, r.body);
                    TopoDS_Vertex v[2];
                    TopExp::Vertices(e, v[0], v[1]);
                    for (const TopoDS_Vertex &x : v) {
                      if (x.IsNull() || c->points.count(key(x))) continue;
                      const int k = r.v->find_vertex(x);
                      const QZ_tag_t tag = k >= 0 ? r.bd->vertices[k] : 0;
                      if (rebuilding && placed().count(tag)) {
                        c->points[key(x)] = BRep_Tool::Pnt(x);
                        continue;
                      }
                      CurveFoot foot;
                      if (!nearest_on_curve(g, BRep_Tool::Pnt(x), &foot)) return QZ_ERROR_not_on_surface;
                      // A vertex the curve passes through stays where it is: found again where the
                      // curve meets its other edges, it slid along a tangent neighbour.
                      c->points[key(x)] = foot.distance > Precision::Confusion() || (rebuilding && is_detached(tag))
                                              ? foot.point
                                              : BRep_Tool::Pnt(x);
                    }
                    return QZ_ERROR_no_errors;
                  });
  });
}

extern "C" QZ_error_t QZ_VERTEX_attach_points(int n_vertices, const QZ_tag_t *vertices, const QZ_tag_t *points) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    return attach(s, n_vertices, vertices, points, QZ_CLASS_vertex,
                  [&](const TopoRef &r, QZ_tag_t point, LocalChange *c) -> QZ_error_t {
                    gp_Pnt p;
                    if (QZ_error_t e = get_point(s, point, &p)) return e;
                    c->points[key(r.v->vertex_shapes[r.index])] = p;
                    placed().insert(r.bd->vertices[r.index]);
                    return QZ_ERROR_no_errors;
                  });
  });
}

// ---- precision ----

extern "C" QZ_error_t QZ_EDGE_set_precision(QZ_tag_t edge, double precision, int *n_faults, QZ_tag_t **faults) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (faults && !n_faults) return QZ_ERROR_bad_argument;
    if (QZ_error_t e = set_precision(s, edge, QZ_CLASS_edge, precision)) return e;
    TopoRef r;
    if (QZ_error_t e = resolve(s, edge, QZ_CLASS_edge, &r)) return e;
    std::vector<QZ_tag_t> left;
    for (int k : r.v->edges[r.index].v) {
      if (k < 0) continue;
      const TopoRef vr{r.body, r.bd, r.v, k, QZ_CLASS_vertex};
      if (needed_precision(vr, QZ_CLASS_vertex) > BRep_Tool::Tolerance(r.v->vertex_shapes[k])) left.push_back(r.bd->vertices[k]);
    }
    if (!n_faults) return QZ_ERROR_no_errors;
    return out_array(left, n_faults, faults);
  });
}

extern "C" QZ_error_t QZ_VERTEX_set_precision(QZ_tag_t vertex, double precision) {
  return run_change(__func__, [&](Session &s) { return set_precision(s, vertex, QZ_CLASS_vertex, precision); });
}

extern "C" QZ_error_t QZ_EDGE_reset_precision(QZ_tag_t edge, int *state) {
  return run_change(__func__, [&](Session &s) { return reset_precision(s, edge, QZ_CLASS_edge, state); });
}

extern "C" QZ_error_t QZ_VERTEX_reset_precision(QZ_tag_t vertex, int *state) {
  return run_change(__func__, [&](Session &s) { return reset_precision(s, vertex, QZ_CLASS_vertex, state); });
}

extern "C" QZ_error_t QZ_EDGE_optimise(QZ_tag_t edge) {
  return run_change(__func__, [&](Session &s) { return reset_precision(s, edge, QZ_CLASS_edge, nullptr); });
}

extern "C" QZ_error_t QZ_VERTEX_optimise(QZ_tag_t vertex) {
  return run_change(__func__, [&](Session &s) { return reset_precision(s, vertex, QZ_CLASS_vertex, nullptr); });
}

extern "C" QZ_error_t QZ_EDGE_repair(int n_edges, const QZ_tag_t *edges, const QZ_EDGE_repair_o_t *options,
                                     int *status) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!status) return QZ_ERROR_bad_argument;
    double limit = options && options->max_tolerance > 0 ? options->max_tolerance : 1.0e-5;
    TopoRef body;
    std::vector<int> idx;
    if (QZ_error_t e = topols_of_one_body(s, n_edges, edges, QZ_CLASS_edge, &body, &idx)) return e;
    Handle(BRepTools_History) history;
    TopoDS_Shape copy = copy_shape(body.bd->shape, &history);
    bool ok = true;
    ShapeFix_Edge fix;
    for (int i : idx) {
      const TopTools_ListOfShape &mods = history->Modified(body.v->edge_shapes[i]);
      if (mods.IsEmpty()) continue;
      TopoDS_Edge e = TopoDS::Edge(mods.First());
      fix.FixSameParameter(e);
      double dev = 0;
      ShapeAnalysis_Edge().CheckSameParameter(e, dev);
      Handle(BRep_TEdge)::DownCast(e.TShape())->Tolerance(std::max(kSessionPrecision, 1.5 * dev));
      ok = ok && dev <= limit;
    }
    *status = ok ? QZ_EDGE_repair_ok_c : QZ_EDGE_repair_failed_c;
    if (!ok) return QZ_ERROR_no_errors;
    return rebind_body(s, body.body, copy, history, nullptr);
  });
}

// ---- face check ----

namespace {

// Where Simpson's rule starts afresh along a 2-D curve over [a, b]: a B-spline's knots, where its
// polynomial changes (on one piece the rule is near exact, across a knot it is not).
void simpson_pieces(const Handle(Geom2d_Curve) &c, double a, double b, std::vector<double> *ends) {
  ends->assign({a, b});
  const Handle(Standard_Type) &t = c->DynamicType();
  if (t == STANDARD_TYPE(Geom2d_Line) || t == STANDARD_TYPE(Geom2d_Circle)) return;
  Geom2dAdaptor_Curve on(c, a, b);
  const int n = on.NbIntervals(GeomAbs_CN);
  if (n < 2) return;
  TColStd_Array1OfReal at(1, n + 1);
  on.Intervals(at, GeomAbs_CN);
  ends->resize(1);
  for (int i = 2; i <= n; ++i)
    if (at(i) > ends->back() && at(i) < b) ends->push_back(at(i));
  ends->push_back(b);
}

// Twice the signed area a face's loops bound in its surface's parameters, the face run forward,
// summed along their 2-D curves (Simpson's rule on each curve's pieces: exact on lines), with the
// area of their box; false when some edge has no 2-D curve or no sense, or a loop does not close
// in the parameters. Each loop is summed about its own first point, so that the rule's error
// scales with the loop's size, not with its distance from the parameters' origin (on a closed
// loop the point changes nothing else).
bool twice_domain_area(const TopoDS_Face &f, double *twice, double *box_area) {
  const TopoDS_Face forward = TopoDS::Face(f.Oriented(TopAbs_FORWARD));
  constexpr int kSteps = 16;
  double sum = 0, u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  bool first = true;
  std::vector<gp_XY> gaps;  // each loop's run from start to end
  std::vector<double> ends;
  for (TopoDS_Iterator w(forward); w.More(); w.Next()) {
    if (w.Value().ShapeType() != TopAbs_WIRE) return false;
    gp_XY run(0, 0), about(0, 0);
    bool loop_start = true;
    for (TopExp_Explorer x(w.Value(), TopAbs_EDGE); x.More(); x.Next()) {
      const TopoDS_Edge &e = TopoDS::Edge(x.Current());
      if (e.Orientation() != TopAbs_FORWARD && e.Orientation() != TopAbs_REVERSED) return false;
      double a = 0, b = 0;
      const Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(e, forward, a, b);
      if (c.IsNull() || !std::isfinite(a) || !std::isfinite(b)) return false;
      if (loop_start) about = c->Value(a).XY(), loop_start = false;
      simpson_pieces(c, a, b, &ends);
      double along = 0;
      for (size_t k = 1; k < ends.size(); ++k) {
        const double t0 = ends[k - 1], t1 = ends[k];
        double piece = 0;
        for (int i = 0; i <= kSteps; ++i) {
          gp_Pnt2d p;
          gp_Vec2d d;
          c->D1(t0 + (t1 - t0) * i / kSteps, p, d);
          const gp_XY r = p.XY() - about;
          piece += (i == 0 || i == kSteps ? 1 : i % 2 ? 4 : 2) * (r.X() * d.Y() - r.Y() * d.X());
          if (first) u0 = u1 = p.X(), v0 = v1 = p.Y(), first = false;
          u0 = std::min(u0, p.X()), u1 = std::max(u1, p.X()), v0 = std::min(v0, p.Y()), v1 = std::max(v1, p.Y());
        }
        along += piece * (t1 - t0) / (3 * kSteps);
      }
      const gp_XY step = c->Value(b).XY() - c->Value(a).XY();
      const bool back = e.Orientation() == TopAbs_REVERSED;
      sum += back ? -along : along;
      run += back ? -step : step;
    }
    gaps.push_back(run);
  }
  if (first) return false;
  // An open loop's area hangs on where the parameters start.
  const double size = std::hypot(u1 - u0, v1 - v0);
  for (const gp_XY &g : gaps)
    if (g.Modulus() > 1e-6 * size) return false;
  *twice = sum;
  *box_area = (u1 - u0) * (v1 - v0);
  return true;
}

// Whether the surface's area scale |Su x Sv| is the same everywhere, so that the area loops bound
// in its parameters has the sign of the area they bound on it, however many loops there are.
bool even_area_scale(const TopoDS_Face &f) {
  TopLoc_Location at;
  const Handle(Geom_Surface) &s = BRep_Tool::Surface(f, at);
  if (s.IsNull()) return false;
  const Handle(Standard_Type) &t = s->DynamicType();
  return t == STANDARD_TYPE(Geom_Plane) || t == STANDARD_TYPE(Geom_CylindricalSurface);
}

// Whether the face's loops bound a negative area, answered without the general measure: the
// area's sign is that of the area the loops bound in the surface's parameters, exact on a plane
// bounded by lines and arcs, else summed along the loops. That holds where the surface's area
// scale is even, or for one loop (all it bounds has one sign); with loops running both ways on a
// cone, sphere or free surface the parameters' area may weigh them otherwise. False (not sure)
// when that area is small beside its box, or the general paths are asked for. The plane's own
// reading takes the 3-D curves: only on a face shown sound (its 2-D curves agree with them).
bool sure_of_area_sign(const TopoDS_Face &f, bool shown_valid, bool *negative) {
  if (general_paths_only()) return false;
  constexpr double kSureArea = 1e-6, kSureShare = 1e-2;
  double twice = 0, box = 0;
  if (shown_valid && plane_face_twice_area(f, &twice)) {
    if (std::fabs(twice) <= 2 * kSureArea) return false;
  } else if (!(even_area_scale(f) || f.NbChildren() == 1) || !twice_domain_area(f, &twice, &box) ||
             !(std::fabs(twice) > 2 * kSureShare * box)) {
    return false;
  }
  *negative = twice < 0;
  return true;
}

}  // namespace

extern "C" QZ_error_t QZ_FACE_check(QZ_tag_t face, const QZ_FACE_check_o_t *options, int *n_faults,
                                    QZ_check_fault_t **faults) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!n_faults) return QZ_ERROR_bad_argument;
    TopoRef r;
    if (QZ_error_t e = resolve(s, face, QZ_CLASS_face, &r)) return e;
    const TopoDS_Face &f = r.v->face_shapes[r.index];
    std::vector<QZ_check_fault_t> found;
    auto add = [&](int state, QZ_tag_t who) {
      for (const auto &x : found)
        if (x.state == state && x.entity_1 == who) return;
      gp_Pnt at;
      face_normal(f, &at);
      found.push_back(QZ_check_fault_t{state, who, face, vec(at.XYZ())});
    };
    // A face shown sound in closed form has nothing for the analyser to find.
    std::optional<BRepCheck_Analyzer> analysed;
    const bool shown_valid = face_shown_valid(f);
    if (!shown_valid) analysed.emplace(f);
    if (analysed && !analysed->IsValid()) {
      const BRepCheck_Analyzer &ana = *analysed;
      // Spurs are sound: the loops are judged without them, the edges (spurs too) as they are.
      TopTools_IndexedDataMapOfShapeListOfShape edge_faces;
      map_shapes_and_ancestors(r.bd->shape, TopAbs_EDGE, TopAbs_FACE, edge_faces, true);
      SpurFreeFace clean;
      std::optional<BRepCheck_Analyzer> without;
      if (without_spurs(f, edge_faces, clean)) without.emplace(clean.face);
      const TopoDS_Face &bounded = without ? clean.face : f;
      TopTools_IndexedMapOfShape subs;
      map_shapes(f, TopAbs_EDGE, subs);
      for (TopAbs_ShapeEnum t : {TopAbs_WIRE, TopAbs_FACE}) map_shapes(bounded, t, subs);
      for (int i = 1; i <= subs.Extent(); ++i) {
        const BRepCheck_Analyzer &by = without && subs(i).ShapeType() != TopAbs_EDGE ? *without : ana;
        const Handle(BRepCheck_Result) &res = by.Result(subs(i));
        if (res.IsNull()) continue;
        std::vector<BRepCheck_Status> states(res->Status().begin(), res->Status().end());
        for (res->InitContextIterator(); res->MoreShapeInContext(); res->NextShapeInContext())
          for (BRepCheck_Status st : res->StatusOnShape()) states.push_back(st);
        for (BRepCheck_Status st : states) {
          if (st == BRepCheck_NoError) continue;
          if (subs(i).ShapeType() == TopAbs_EDGE) {
            int k = r.v->find_edge(subs(i));
            add(QZ_check_state_bad_edge_c, k >= 0 ? r.bd->edges[k] : face);
          } else if (st == BRepCheck_BadOrientationOfSubshape || st == BRepCheck_BadOrientation) {
            add(QZ_check_state_bad_orient_c, face);
          } else {
            add(QZ_FACE_state_bad_loops_c, face);
          }
        }
      }
    }
    // Loops that run the wrong way for the face's sense bound a negative area.
    bool negative = false;
    if (!sure_of_area_sign(f, shown_valid, &negative)) {
      GProp_GProps g;
      BRepGProp::SurfaceProperties(f, g);
      negative = g.Mass() < 0;
    }
    if (negative) add(QZ_check_state_bad_orient_c, face);
    const int max_faults = options && options->max_faults > 0 ? options->max_faults : 0;
    if (max_faults && static_cast<int>(found.size()) > max_faults) found.resize(max_faults);
    return out_array(found, n_faults, faults);
  });
}

// ---- construction geometry ----

namespace {
QZ_error_t construction_of(const char *fn, QZ_tag_t part, bool (*wanted)(int), int *n, QZ_tag_t **geoms) {
  return run(fn, [&](Session &s) -> QZ_error_t {
    const Slot *ps;
    if (QZ_error_t e = need(s, part, QZ_CLASS_body, &ps)) return e;
    std::vector<QZ_tag_t> out;
    for (QZ_tag_t g : data_of<BodyData>(ps)->construction)
      if (wanted(class_of(s, g))) out.push_back(g);
    return out_array(out, n, geoms);
  });
}
}  // namespace

extern "C" QZ_error_t QZ_PART_ask_construction_curves(QZ_tag_t part, int *n_curves, QZ_tag_t **curves) {
  return construction_of(__func__, part, is_curve_class, n_curves, curves);
}

extern "C" QZ_error_t QZ_PART_ask_construction_surfs(QZ_tag_t part, int *n_surfs, QZ_tag_t **surfs) {
  return construction_of(__func__, part, is_surf_class, n_surfs, surfs);
}

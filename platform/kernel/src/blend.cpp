// Edge blends: a blend is first recorded on its edge as an attribute (so it follows the edge
// through splits, copies, transforms and partition rollbacks like any attribute), then all
// blends of a body are made at once by OpenCASCADE's fillet and chamfer builders. Also the
// recognition of blend faces and their removal.
#include "blend.h"
#include "boolean_support.h"
#include "explore.h"
#include "local_ops.h"

#include <qz/qz_ext.h>
#include <GCPnts_AbscissaPoint.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Defeaturing.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBndLib.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <Bnd_Box.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopTools_MapOfShape.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Precision.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <BRepBuilderAPI_MakeShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <Geom2d_Curve.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <GCE2d_MakeSegment.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <TopoDS_Wire.hxx>
#include <TopExp.hxx>

#include <algorithm>
#include <functional>
#include <cmath>
#include <map>
#include <memory>
#include <set>

using namespace qzk;

namespace qzk {

void copy_attribs(Session &s, QZ_tag_t from, QZ_tag_t to) {
  const Slot *fs = s.find(from);
  if (!fs || !fs->attribs) return;
  auto list = std::make_shared<AttribList>();
  if (const Slot *ts = s.find(to); ts && ts->attribs) *list = *ts->attribs;
  for (QZ_tag_t a : *fs->attribs) {
    const Slot *as = s.find(a);
    const AttribData *ad = data_of<AttribData>(as);
    const AttdefData *dd = ad ? data_of<AttdefData>(s.find(ad->attdef)) : nullptr;
    if (!dd || dd->split == QZ_ATTDEF_split_delete_c) continue;
    Slot copy = *as;
    copy.owner = to;
    copy.attribs.reset();
    list->push_back(s.add(copy));
  }
  s.edit(to).attribs = list;
}

}  // namespace qzk

namespace {

// Field 0: kind and the tag of the face range 1 is measured on (chamfers); field 1: radius,
// ranges, or for a variable blend the radius of each point; field 2: the points.
enum { kKindField = 0, kValueField = 1, kPointField = 2 };

// The session's blend definition, made on first use. It belongs to no partition; a rollback
// that forgot it only makes it again.
QZ_tag_t blend_attdef(Session &s) {
  auto it = s.attdef_by_name.find(QZ_blend_attdef_name);
  if (it != s.attdef_by_name.end()) {
    const Slot *sl = s.find(it->second);
    if (sl && sl->cls == QZ_CLASS_attdef) return it->second;
  }
  auto d = std::make_shared<AttdefData>();
  d->name = QZ_blend_attdef_name;
  d->owner_types = {QZ_CLASS_edge};
  d->field_types = {QZ_ATTRIB_field_integer_c, QZ_ATTRIB_field_double_c, QZ_ATTRIB_field_vector_c};
  Slot sl;
  sl.cls = QZ_CLASS_attdef;
  sl.data = d;
  QZ_tag_t tag = s.add(sl);
  s.attdef_by_name[d->name] = tag;
  return tag;
}

QZ_tag_t blend_attrib_of(const Session &s, QZ_tag_t edge) {
  auto it = s.attdef_by_name.find(QZ_blend_attdef_name);
  const Slot *sl = s.find(edge);
  if (it == s.attdef_by_name.end() || !sl || !sl->attribs) return 0;
  for (QZ_tag_t a : *sl->attribs) {
    const AttribData *ad = data_of<AttribData>(s.find(a));
    if (ad && ad->attdef == it->second) return a;
  }
  return 0;
}

struct BlendDef {
  int kind = QZ_blend_constant_c;
  QZ_tag_t face = 0;
  std::vector<double> values, points;
};

bool read_blend(const Session &s, QZ_tag_t edge, BlendDef *def) {
  const AttribData *ad = data_of<AttribData>(s.find(blend_attrib_of(s, edge)));
  if (!ad || ad->fields.size() < 3 || ad->fields[kKindField].ints.size() < 2) return false;
  def->kind = ad->fields[kKindField].ints[0];
  def->face = ad->fields[kKindField].ints[1];
  def->values = ad->fields[kValueField].doubles;
  def->points = ad->fields[kPointField].doubles;
  return true;
}

// An edge between two faces of a solid or sheet body; its faces in view order.
QZ_error_t blendable_edge(const Session &s, QZ_tag_t edge, TopoRef *r, std::vector<int> *faces) {
  if (QZ_error_t e = resolve(s, edge, QZ_CLASS_edge, r)) return e;
  *faces = r->v->edge_faces(r->index);
  if (faces->size() != 2 || (*faces)[0] == (*faces)[1]) return QZ_ERROR_bad_argument;
  return QZ_ERROR_no_errors;
}

void set_blend(Session &s, QZ_tag_t edge, const BlendDef &def) {
  if (QZ_tag_t old = blend_attrib_of(s, edge)) detach_attrib(s, old);
  auto ad = std::make_shared<AttribData>();
  ad->attdef = blend_attdef(s);
  ad->fields.resize(3);
  ad->fields[kKindField].ints = {def.kind, def.face};
  ad->fields[kValueField].doubles = def.values;
  ad->fields[kPointField].doubles = def.points;
  const Slot *os = s.find(edge);
  Slot sl;
  sl.cls = QZ_CLASS_attrib;
  sl.owner = edge;
  sl.partition = os->partition;
  sl.data = ad;
  QZ_tag_t tag = s.add(sl);
  auto list = std::make_shared<AttribList>(os->attribs ? *os->attribs : AttribList{});
  list->push_back(tag);
  s.edit(edge).attribs = list;
}

bool positive(double v) { return std::isfinite(v) && v > Precision::Confusion(); }

// Records one definition on each edge (validated first, so a refusal changes nothing).
template <class Def>
QZ_error_t set_blends(Session &s, int n_edges, const QZ_tag_t *edges, int *n_blended, QZ_tag_t **blended, Def &&def) {
  if (!n_blended || n_edges < 1 || !edges) return QZ_ERROR_bad_argument;
  *n_blended = 0;
  if (blended) *blended = nullptr;
  std::vector<QZ_tag_t> done;
  std::vector<BlendDef> defs;
  for (int i = 0; i < n_edges; ++i) {
    TopoRef r;
    std::vector<int> faces;
    if (QZ_error_t e = blendable_edge(s, edges[i], &r, &faces)) return e;
    BlendDef d;
    if (QZ_error_t e = def(i, r, faces, &d)) return e;
    if (std::find(done.begin(), done.end(), edges[i]) != done.end()) continue;
    done.push_back(edges[i]);
    defs.push_back(d);
  }
  for (size_t i = 0; i < done.size(); ++i) set_blend(s, done[i], defs[i]);
  return out_array(done, n_blended, blended);
}

// ---- making the blends ----

struct Fixed {
  int fault = QZ_blend_fault_no_fault_c;
  QZ_tag_t fault_edge = 0;
  std::vector<QZ_tag_t> blends, topols;
  std::vector<std::vector<QZ_tag_t>> unders;
};

// The radius/parameter pairs of a variable blend along the edge's curve, ordered by parameter.
bool variable_law(const TopoDS_Edge &e, const BlendDef &d, TColgp_Array1OfPnt2d *law) {
  double a, b;
  Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
  size_t n = d.values.size();
  if (c.IsNull() || n < 2 || d.points.size() != 3 * n) return false;
  std::vector<std::pair<double, double>> ur;
  for (size_t i = 0; i < n; ++i) {
    gp_Pnt p(d.points[3 * i], d.points[3 * i + 1], d.points[3 * i + 2]);
    GeomAPI_ProjectPointOnCurve proj(p, c, a, b);
    if (proj.NbPoints() == 0) return false;
    // The fillet builder wants the law on the edge's own range; ends snap to it.
    double u = std::min(b, std::max(a, proj.LowerDistanceParameter()));
    if (std::fabs(u - a) < Precision::PConfusion()) u = a;
    if (std::fabs(u - b) < Precision::PConfusion()) u = b;
    ur.emplace_back(u, d.values[i]);
  }
  std::sort(ur.begin(), ur.end());
  if (ur.front().first != a || ur.back().first != b) return false;
  law->Resize(1, static_cast<int>(ur.size()), false);
  for (size_t i = 0; i < ur.size(); ++i) law->SetValue(static_cast<int>(i) + 1, gp_Pnt2d(ur[i].first, ur[i].second));
  return true;
}

// The radius running linearly in arc length between the points (parameter, radius) along the
// edge: each span cut into pieces of equal length, the radius at each cut in proportion. The
// builder's law through two points alone bends between them (flat at both ends), through points
// in line it runs straight.
bool linear_in_length(const TopoDS_Edge &e, const TColgp_Array1OfPnt2d &points, TColgp_Array1OfPnt2d *law) {
  constexpr int kPiecesPerSpan = 8;
  BRepAdaptor_Curve c(e);
  std::vector<gp_Pnt2d> out;
  for (int i = points.Lower(); i < points.Upper(); ++i) {
    const double u0 = points(i).X(), u1 = points(i + 1).X(), r0 = points(i).Y(), r1 = points(i + 1).Y();
    if (u1 - u0 <= Precision::PConfusion()) continue;
    const double length = GCPnts_AbscissaPoint::Length(c, u0, u1, Precision::Confusion());
    if (out.empty()) out.emplace_back(u0, r0);
    for (int k = 1; k <= kPiecesPerSpan; ++k) {
      double at = u1;
      if (k < kPiecesPerSpan) {
        GCPnts_AbscissaPoint cut(Precision::Confusion(), c, length * k / kPiecesPerSpan, u0);
        if (!cut.IsDone()) return false;
        at = cut.Parameter();
      }
      out.emplace_back(at, r0 + (r1 - r0) * k / kPiecesPerSpan);
    }
  }
  if (out.size() < 2) return false;
  law->Resize(1, static_cast<int>(out.size()), false);
  for (size_t k = 0; k < out.size(); ++k) law->SetValue(static_cast<int>(k) + 1, out[k]);
  return true;
}

// A blend face of one builder step, with the tag of the edge (or vertex) it replaced and the
// faces it runs between, all as shapes of the step's result.
struct Made {
  TopoDS_Shape face;
  QZ_tag_t source = 0;
  std::vector<TopoDS_Shape> unders;
};

// The shape after the step: itself when untouched, null when removed.
TopoDS_Shape after(BRepBuilderAPI_MakeShape &maker, const TopoDS_Shape &x) {
  if (maker.IsDeleted(x)) return TopoDS_Shape();
  const TopTools_ListOfShape &m = maker.Modified(x);
  return m.IsEmpty() ? x : m.First();
}

void follow(BRepBuilderAPI_MakeShape &maker, std::vector<Made> *made) {
  for (Made &m : *made) {
    m.face = after(maker, m.face);
    std::vector<TopoDS_Shape> u;
    for (const TopoDS_Shape &f : m.unders)
      if (TopoDS_Shape g = after(maker, f); !g.IsNull()) u.push_back(g);
    m.unders = u;
  }
}

// sources: the blended edges of the step's input with their tags; vertex patches are traced to
// the vertex (tagged when the body had it).
void collect_made(BRepBuilderAPI_MakeShape &maker, const TopoDS_Shape &input,
                  const std::vector<std::pair<TopoDS_Shape, QZ_tag_t>> &sources,
                  const std::function<QZ_tag_t(const TopoDS_Shape &)> &vertex_tag, std::vector<Made> *made) {
  TopTools_IndexedDataMapOfShapeListOfShape ef, vf;
  map_shapes_and_ancestors(input, TopAbs_EDGE, TopAbs_FACE, ef, true);
  map_shapes_and_ancestors(input, TopAbs_VERTEX, TopAbs_FACE, vf, true);
  auto add = [&](const TopoDS_Shape &src, QZ_tag_t tag, const TopTools_IndexedDataMapOfShapeListOfShape &anc) {
    for (const TopoDS_Shape &g : maker.Generated(src)) {
      if (g.ShapeType() != TopAbs_FACE) continue;
      Made m{g, tag, {}};
      if (anc.Contains(src))
        for (const TopoDS_Shape &f : anc.FindFromKey(src))
          if (TopoDS_Shape h = after(maker, f); !h.IsNull()) m.unders.push_back(h);
      made->push_back(m);
    }
  };
  std::set<const void *> seen;
  for (const auto &[e, tag] : sources) {
    add(e, tag, ef);
    for (Explorer x(e, TopAbs_VERTEX); x.More(); x.Next())
      if (seen.insert(x.Current().TShape().get()).second) add(x.Current(), vertex_tag(x.Current()), vf);
  }
}

// Test support: the blend face rebuilt on its surface as the polygon through the given (u, v)
// corners, so that tests can hand callers a blend face with an unexpected number of edges.
TopoDS_Shape polygon_face(const TopoDS_Face &face, const std::vector<gp_Pnt2d> &corners) {
  Handle(Geom_Surface) surf = BRep_Tool::Surface(face);
  std::vector<TopoDS_Vertex> vs;
  for (const gp_Pnt2d &uv : corners) vs.push_back(BRepBuilderAPI_MakeVertex(surf->Value(uv.X(), uv.Y())));
  BRepBuilderAPI_MakeWire mw;
  for (size_t i = 0; i < corners.size(); ++i) {
    const size_t j = (i + 1) % corners.size();
    Handle(Geom2d_TrimmedCurve) side = GCE2d_MakeSegment(corners[i], corners[j]);
    BRepBuilderAPI_MakeEdge me(side, surf, vs[i], vs[j], side->FirstParameter(), side->LastParameter());
    if (!me.IsDone()) return {};
    mw.Add(me.Edge());
  }
  if (!mw.IsDone()) return {};
  TopoDS_Wire w = mw.Wire();
  BRepLib::BuildCurves3d(w);
  BRepBuilderAPI_MakeFace mf(surf, w, Standard_True);
  if (!mf.IsDone()) return {};
  return mf.Face();
}

// The blend face with n edges: three of its corners, or its corners with the middle of its first
// side added; the face itself for any other n or when it cannot be rebuilt.
TopoDS_Shape with_edge_count(const TopoDS_Shape &shape, int n) {
  const TopoDS_Face face = TopoDS::Face(shape);
  Handle(ShapeAnalysis_Surface) sas = new ShapeAnalysis_Surface(BRep_Tool::Surface(face));
  std::vector<gp_Pnt2d> corners;
  for (BRepTools_WireExplorer ex(BRepTools::OuterWire(face), face); ex.More(); ex.Next()) {
    const gp_Pnt2d uv = sas->ValueOfUV(BRep_Tool::Pnt(ex.CurrentVertex()), Precision::Confusion());
    if (std::none_of(corners.begin(), corners.end(), [&](const gp_Pnt2d &c) { return c.Distance(uv) < 1e-9; }))
      corners.push_back(uv);
  }
  if (corners.size() < 3 || (n != 3 && n != 5)) return shape;
  if (n == 3) corners.resize(3);
  else corners.insert(corners.begin() + 1, gp_Pnt2d(0.5 * (corners[0].XY() + corners[1].XY())));
  TopoDS_Shape made = polygon_face(face, corners);
  if (made.IsNull()) return shape;
  return made;
}

// Separate blends: each blend face copied into a sheet body of its own; the body stays as it was,
// so the edges it replaced and the faces it runs between are the body's own.
void hand_out_separately(Session &s, const TopoView &v, const std::vector<QZ_tag_t> &faces,
                         const Handle(BRepTools_History) &history, const std::vector<Made> &made, Fixed *out) {
  auto original_face = [&](const TopoDS_Shape &g) -> QZ_tag_t {
    for (size_t i = 0; i < v.face_shapes.size(); ++i) {
      if (v.face_shapes[i].IsSame(g)) return faces[i];
      for (const TopoDS_Shape &m : history->Modified(v.face_shapes[i]))
        if (m.IsSame(g)) return faces[i];
    }
    return 0;
  };
  const int edges_wanted = injected_failure("QZ_BODY_fix_blends:blend_edges");
  for (const Made &m : made) {
    TopoDS_Shape face = BRepBuilderAPI_Copy(m.face).Shape();
    if (out->blends.empty() && edges_wanted) face = with_edge_count(face, edges_wanted);
    const QZ_tag_t sheet = make_body(s, face);
    const BodyData *bd = body_data(s, sheet);
    if (!bd || bd->faces.empty()) continue;
    std::vector<QZ_tag_t> u;
    for (const TopoDS_Shape &g : m.unders)
      if (QZ_tag_t t = original_face(g)) u.push_back(t);
    out->blends.push_back(bd->faces[0]);
    out->topols.push_back(m.source);
    out->unders.push_back(u);
  }
}

// ---- corner fills ----
// A round or chamfer of a straight concave edge between two planes is the fill of the corner
// along the edge: a prism of the blend's cross-section standing between the edge's ends. The
// fillet builder rolls such a blend on past an end where one of the planes runs on beyond the
// edge; the fill keeps to the edge, its end caps in the planes across the edge's ends.
struct CornerFill {
  int edge = -1;           // view index of the blended edge
  int faces[2] = {-1, -1};  // view indices of its two faces
  TopoDS_Shape prism;       // the fill
  TopoDS_Face blend;        // its face on the blend's cylinder or chamfer plane
  double volume = 0;
};

constexpr double kFillVolumeTol = 1e-9;  // relative: the fills are exact prisms
constexpr double kBallClearance = 1e-3;  // relative to the radius: a round's ball that comes nearer cuts in
// |cos| between an end face's normal and the edge: below the first the face runs along the edge
// and cannot end the fill; within the second of 1 the face is square across the edge.
constexpr double kEndCrossing = 1e-3, kSquareEnd = 1e-12;

double volume_of(const TopoDS_Shape &shape) {
  GProp_GProps g;
  BRepGProp::VolumeProperties(shape, g);
  return g.Mass();
}

// The face as the body's shell uses it (its orientation counts for its normal).
TopoDS_Face used_face(const TopoDS_Shape &body, const TopoDS_Shape &face) {
  for (Explorer f(body, TopAbs_FACE); f.More(); f.Next())
    if (f.Current().IsSame(face)) return TopoDS::Face(f.Current());
  return {};
}

// The direction from the edge into the face, across the edge: the face's interior lies left of
// its edges as it uses them, looking down its normal.
bool into_face(const TopoDS_Face &face, const TopoDS_Edge &edge, const gp_Dir &along, const gp_Dir &normal, gp_Dir *into) {
  for (Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
    if (!e.Current().IsSame(edge)) continue;
    const bool with = e.Current().Orientation() == TopAbs_FORWARD;
    *into = normal.Crossed(with ? along : along.Reversed());
    return true;
  }
  return false;
}

// The plane the fill ends in at the edge's end `at`: the face the edge runs into there, when that
// is one plane beside the edge's two faces and crosses the edge; else the plane square across the
// edge. True for a face's plane that is not square across it.
bool end_plane(const TopoDS_Shape &body, const TopoView &v, int edge, const std::vector<int> &fs, const gp_Pnt &at,
               const gp_Dir &along, gp_Pln *plane) {
  *plane = gp_Pln(at, along);
  int vertex = -1;
  for (int end : v.edges[edge].v)
    if (end >= 0 && BRep_Tool::Pnt(v.vertex_shapes[end]).Distance(at) <= BRep_Tool::Tolerance(v.vertex_shapes[end]))
      vertex = end;
  if (vertex < 0) return false;
  int into = -1;
  for (int f : v.vertex_faces(vertex)) {
    if (std::find(fs.begin(), fs.end(), f) != fs.end()) continue;
    if (into >= 0 && into != f) return false;
    into = f;
  }
  if (into < 0) return false;
  const TopoDS_Face face = used_face(body, v.face_shapes[into]);
  if (face.IsNull() || Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face)).IsNull()) return false;
  const gp_Dir normal = face_normal(face, nullptr);
  const double across = std::fabs(normal.Dot(along));
  if (across < kEndCrossing || across > 1 - kSquareEnd) return false;
  *plane = gp_Pln(at, normal);
  return true;
}

// The fill swept along the edge past both ends and cut back at the planes its ends lie in: the
// piece between them holding the section's centre moved to the edge's middle.
bool slanted_fill(const TopoDS_Face &section, const TopoDS_Edge &across, const gp_Pnt &start, const gp_Pnt &end,
                  const gp_Dir &along, const gp_Pln (&ends)[2], double reach, CornerFill *fill) {
  try {
    // Far enough that every point of the section meets both planes.
    double past = 0;
    for (const gp_Pln &p : ends) past = std::max(past, 2 * (reach + 1) / std::fabs(p.Axis().Direction().Dot(along)));
    const double length = start.Distance(end);
    gp_Trsf back;
    back.SetTranslation(-past * gp_Vec(along));
    BRepBuilderAPI_Transform moved(section, back, Standard_True);
    if (!moved.IsDone()) return false;
    BRepPrimAPI_MakePrism prism(moved.Shape(), (length + 2 * past) * gp_Vec(along));
    if (!prism.IsDone()) return false;
    const TopTools_ListOfShape &swept = prism.Generated(moved.ModifiedShape(across));
    if (swept.IsEmpty() || swept.First().ShapeType() != TopAbs_FACE) return false;
    const double span = 4 * (length + 2 * past + reach);
    BRepAlgoAPI_Splitter split;
    TopTools_ListOfShape arguments, tools;
    arguments.Append(prism.Shape());
    for (const gp_Pln &p : ends) tools.Append(BRepBuilderAPI_MakeFace(p, -span, span, -span, span).Face());
    split.SetArguments(arguments);
    split.SetTools(tools);
    split.SetRunParallel(Standard_False);
    split.Build();
    if (!split.IsDone() || split.HasErrors()) return false;
    GProp_GProps g;
    BRepGProp::SurfaceProperties(section, g);
    const gp_Pnt probe = g.CentreOfMass().Translated(0.5 * gp_Vec(start, end));
    TopTools_MapOfShape blends;
    for (const TopoDS_Shape &m : split.Modified(swept.First())) blends.Add(m);
    for (Explorer so(split.Shape(), TopAbs_SOLID); so.More(); so.Next()) {
      if (BRepClass3d_SolidClassifier(so.Current(), probe, Precision::Confusion()).State() != TopAbs_IN) continue;
      for (Explorer f(so.Current(), TopAbs_FACE); f.More(); f.Next())
        if (blends.Contains(f.Current())) fill->blend = TopoDS::Face(f.Current());
      if (fill->blend.IsNull()) return false;
      fill->prism = so.Current();
      return true;
    }
  } catch (const Standard_Failure &) {
  }
  return false;
}

// The fill of one edge, when it is a line between two planes meeting concavely; *fill is left
// empty otherwise. range_face is the face a chamfer's first range is measured on.
void corner_fill(const TopoDS_Shape &body, const TopoView &v, int edge, const BlendDef &d, const TopoDS_Shape &range_face,
                 CornerFill *fill) {
  constexpr double kSquare = 1e-9;  // |sin| of the angle below which the planes count as meeting flat
  const TopoDS_Edge &e = v.edge_shapes[edge];
  const std::vector<int> fs = v.edge_faces(edge);
  if (fs.size() != 2 || fs[0] == fs[1] || d.kind == QZ_blend_variable_c) return;
  double a = 0, b = 0;
  const Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
  const Handle(Geom_Line) line = Handle(Geom_Line)::DownCast(c);
  if (line.IsNull()) return;
  TopoDS_Face faces[2];
  gp_Dir normals[2], into[2];
  const gp_Dir along = line->Lin().Direction();
  for (int k = 0; k < 2; ++k) {
    faces[k] = used_face(body, v.face_shapes[fs[k]]);
    if (faces[k].IsNull() || Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(faces[k])).IsNull()) return;
    normals[k] = face_normal(faces[k], nullptr);
    if (!into_face(faces[k], e, along, normals[k], &into[k])) return;
  }
  // Concave: each face runs off into the other's outside.
  if (normals[0].Dot(into[1]) <= kSquare || normals[1].Dot(into[0]) <= kSquare) return;
  const double angle = into[0].Angle(into[1]);  // of the empty wedge between the faces
  if (!(angle > kSquare && angle < M_PI - kSquare)) return;
  double reach[2];  // from the edge along each face
  const bool first_on_0 = range_face.IsNull() || range_face.IsSame(faces[0]);
  if (d.kind == QZ_blend_chamfer_c) {
    reach[0] = d.values.at(first_on_0 ? 0 : 1);
    reach[1] = d.values.at(first_on_0 ? 1 : 0);
  } else {
    reach[0] = reach[1] = d.values.at(0) / std::tan(angle / 2);
  }
  const gp_Pnt o = c->Value(a);
  const gp_Pnt t0 = o.Translated(reach[0] * gp_Vec(into[0])), t1 = o.Translated(reach[1] * gp_Vec(into[1]));
  // One vertex at each corner, so the wire holds these very edges.
  const TopoDS_Vertex vo = BRepBuilderAPI_MakeVertex(o), v0 = BRepBuilderAPI_MakeVertex(t0),
                      v1 = BRepBuilderAPI_MakeVertex(t1);
  TopoDS_Edge across;
  if (d.kind == QZ_blend_chamfer_c) {
    across = BRepBuilderAPI_MakeEdge(v0, v1);
  } else {
    // The circle touching both faces, its centre on the wedge's bisector.
    const gp_Dir bisector(gp_Vec(into[0]) + gp_Vec(into[1]));
    const gp_Pnt mid = o.Translated(d.values.at(0) / std::sin(angle / 2) * gp_Vec(bisector))
                           .Translated(-d.values.at(0) * gp_Vec(bisector));
    GC_MakeArcOfCircle arc(t0, mid, t1);
    if (!arc.IsDone()) return;
    across = BRepBuilderAPI_MakeEdge(arc.Value(), v0, v1);
  }
  BRepBuilderAPI_MakeWire w(BRepBuilderAPI_MakeEdge(vo, v0), across, BRepBuilderAPI_MakeEdge(v1, vo));
  if (!w.IsDone()) return;
  BRepBuilderAPI_MakeFace section(w.Wire(), Standard_True);
  if (!section.IsDone()) return;
  const gp_Pnt far_end = c->Value(b);
  gp_Pln ends[2];
  bool slanted = false;
  for (int k = 0; k < 2; ++k) slanted = end_plane(body, v, edge, fs, k ? far_end : o, along, &ends[k]) || slanted;
  if (!slanted) {
    BRepPrimAPI_MakePrism prism(section.Face(), gp_Vec(o, far_end));
    if (!prism.IsDone()) return;
    const TopTools_ListOfShape &swept = prism.Generated(across);
    if (swept.IsEmpty() || swept.First().ShapeType() != TopAbs_FACE) return;
    fill->prism = prism.Shape();
    fill->blend = TopoDS::Face(swept.First());
  } else if (!slanted_fill(section.Face(), across, o, far_end, along, ends, std::max(reach[0], reach[1]), fill)) {
    return;
  }
  fill->edge = edge;
  fill->faces[0] = fs[0];
  fill->faces[1] = fs[1];
  fill->volume = volume_of(fill->prism);
}

// The fills of every blended edge when each is a corner fill standing alone (no other blend
// meets it at a vertex); empty otherwise.
std::vector<CornerFill> corner_fills(const Session &s, QZ_tag_t body, const TopoDS_Shape &shape, const TopoView &v,
                                     const std::map<int, BlendDef> &defs) {
  std::vector<CornerFill> fills;
  std::set<const void *> ends;
  for (const auto &[i, d] : defs) {
    TopoDS_Shape range_face;
    TopoRef fr;
    if (d.face && resolve(s, d.face, QZ_CLASS_face, &fr) == 0 && fr.body == body) range_face = v.face_shapes[fr.index];
    CornerFill f;
    corner_fill(shape, v, i, d, range_face, &f);
    if (f.prism.IsNull()) return {};
    std::set<const void *> own;
    for (Explorer x(v.edge_shapes[i], TopAbs_VERTEX); x.More(); x.Next()) own.insert(x.Current().TShape().get());
    for (const void *x : own)
      if (!ends.insert(x).second) return {};
    fills.push_back(f);
  }
  return fills;
}

// The body with the fills joined to it, each cap merged into the plane face beside it; the made
// blend faces traced to their edges and faces. False when the join fails or is not the body with
// exactly the fills added.
bool join_fills(const TopoDS_Shape &shape, const TopoView &v, const std::vector<QZ_tag_t> &edge_tags,
                const std::vector<CornerFill> &fills, TopoDS_Shape *result, Handle(BRepTools_History) *history,
                std::vector<Made> *made) {
  BRepAlgoAPI_Fuse fuse;
  TopTools_ListOfShape args, tools;
  args.Append(shape);
  double added = 0;
  for (const CornerFill &f : fills) {
    tools.Append(f.prism);
    added += f.volume;
  }
  fuse.SetArguments(args);
  fuse.SetTools(tools);
  fuse.SetRunParallel(Standard_False);
  fuse.Build();
  if (!fuse.IsDone() || fuse.HasErrors()) return false;
  Handle(BRepTools_History) h = new BRepTools_History();
  TopTools_ListOfShape all = args;
  all.Append(tools);
  h->Merge(all, fuse);
  TopoDS_Shape joined = fuse.Shape();
  // The caps and the plane faces beside them become one face each; every other edge stays.
  TopTools_MapOfShape caps, keep;
  for (const CornerFill &f : fills)
    for (Explorer x(f.prism, TopAbs_FACE); x.More(); x.Next())
      if (!x.Current().IsSame(f.blend))
        for (const TopoDS_Shape &g : history_images(h, x.Current())) caps.Add(g);
  TopTools_IndexedDataMapOfShapeListOfShape ef;
  map_shapes_and_ancestors(joined, TopAbs_EDGE, TopAbs_FACE, ef, true);
  for (int i = 1; i <= ef.Extent(); ++i) {
    const TopTools_ListOfShape &fs = ef(i);
    const bool cap_edge = fs.Extent() == 2 && (caps.Contains(fs.First()) || caps.Contains(fs.Last()));
    if (!cap_edge) keep.Add(ef.FindKey(i));
  }
  for (Explorer x(joined, TopAbs_VERTEX); x.More(); x.Next()) keep.Add(x.Current());
  ShapeUpgrade_UnifySameDomain usd(joined, Standard_False, Standard_True, Standard_False);
  usd.KeepShapes(keep);
  usd.Build();
  if (!usd.Shape().IsNull()) {
    h->Merge(usd.History());
    joined = usd.Shape();
  }
  const double before = volume_of(shape), after_join = volume_of(joined);
  if (std::fabs(after_join - before - added) > kFillVolumeTol * std::max(before, 1.0)) return false;
  for (size_t k = 0; k < fills.size(); ++k) {
    const CornerFill &f = fills[k];
    const std::vector<TopoDS_Shape> images = history_images(h, f.blend);
    Made m{images.empty() ? TopoDS_Shape(f.blend) : images.front(), edge_tags[k], {}};
    for (int face : f.faces)
      for (const TopoDS_Shape &g : history_images(h, v.face_shapes[face])) m.unders.push_back(g);
    made->push_back(m);
  }
  *result = joined;
  *history = h;
  return true;
}

// Where a point of the sub-shape lies, for finding its copy: a vertex's point, an edge's middle,
// a face's centre of area.
gp_Pnt probe_of(const TopoDS_Shape &x) {
  if (x.ShapeType() == TopAbs_VERTEX) return BRep_Tool::Pnt(TopoDS::Vertex(x));
  if (x.ShapeType() == TopAbs_EDGE) {
    double a, b;
    Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(x), a, b);
    return c.IsNull() ? gp_Pnt() : c->Value(0.5 * (a + b));
  }
  GProp_GProps g;
  BRepGProp::SurfaceProperties(x, g);
  return g.CentreOfMass();
}

// The history of one builder step. The builder rebuilds faces it does not blend, at times,
// without saying so (and calls them deleted): a sub-shape of the body that it neither modified nor
// kept is matched to the unclaimed one of the result at its place (and, for an edge, with its ends
// there), so that it keeps its tag.
Handle(BRepTools_History) step_history(const TopoDS_Shape &before, BRepBuilderAPI_MakeShape &maker) {
  const TopoDS_Shape &after = maker.Shape();
  Handle(BRepTools_History) h = new BRepTools_History();
  for (TopAbs_ShapeEnum t : {TopAbs_VERTEX, TopAbs_EDGE, TopAbs_FACE}) {
    TopTools_IndexedMapOfShape old_subs, new_subs;
    map_shapes(before, t, old_subs);
    map_shapes(after, t, new_subs);
    TopTools_MapOfShape claimed;
    for (int i = 1; i <= old_subs.Extent(); ++i) {
      const TopoDS_Shape &x = old_subs(i);
      if (new_subs.Contains(x)) claimed.Add(x);
      for (const TopoDS_Shape &m : maker.Modified(x)) claimed.Add(m);
      for (const TopoDS_Shape &m : maker.Generated(x)) claimed.Add(m);
    }
    std::vector<std::pair<double, int>> by_x;  // unclaimed results by the x of their probe
    std::vector<gp_Pnt> probes(new_subs.Extent() + 1);
    for (int j = 1; j <= new_subs.Extent(); ++j) {
      if (claimed.Contains(new_subs(j))) continue;
      probes[j] = probe_of(new_subs(j));
      by_x.emplace_back(probes[j].X(), j);
    }
    std::sort(by_x.begin(), by_x.end());
    for (int i = 1; i <= old_subs.Extent(); ++i) {
      const TopoDS_Shape &x = old_subs(i);
      for (const TopoDS_Shape &m : maker.Modified(x))
        if (m.ShapeType() == t) h->AddModified(x, m);
      if (t != TopAbs_FACE)
        for (const TopoDS_Shape &g : maker.Generated(x))
          if (g.ShapeType() == TopAbs_EDGE || g.ShapeType() == TopAbs_FACE) h->AddGenerated(x, g);
      if (new_subs.Contains(x) || !maker.Modified(x).IsEmpty()) continue;
      const gp_Pnt p = probe_of(x);
      const double own = t == TopAbs_VERTEX ? BRep_Tool::Tolerance(TopoDS::Vertex(x))
                         : t == TopAbs_EDGE   ? BRep_Tool::Tolerance(TopoDS::Edge(x))
                                              : BRep_Tool::Tolerance(TopoDS::Face(x));
      const double tol = std::max(own, Precision::Confusion());
      bool found = false;
      auto it = std::lower_bound(by_x.begin(), by_x.end(), std::make_pair(p.X() - tol, 0));
      for (; it != by_x.end() && it->first <= p.X() + tol && !found; ++it) {
        const TopoDS_Shape &c = new_subs(it->second);
        if (claimed.Contains(c) || probes[it->second].Distance(p) > tol) continue;
        if (t == TopAbs_EDGE) {
          TopoDS_Vertex a, b, ca, cb;
          TopExp::Vertices(TopoDS::Edge(x), a, b);
          TopExp::Vertices(TopoDS::Edge(c), ca, cb);
          if (a.IsNull() != ca.IsNull() || (!a.IsNull() && BRep_Tool::Pnt(a).Distance(BRep_Tool::Pnt(ca)) > tol &&
                                            BRep_Tool::Pnt(a).Distance(BRep_Tool::Pnt(cb)) > tol))
            continue;
        }
        h->AddModified(x, c);
        claimed.Add(c);
        found = true;
      }
      if (!found) h->Remove(x);
    }
  }
  return h;
}


// Where a round's surface says its ball rolled: the ball's centre for a point on a cylinder, a
// torus or a sphere whose radius (the torus's minor radius) is the round's; false for any other
// surface (nothing to measure).
bool ball_centre(const BRepAdaptor_Surface &sf, double radius, const gp_Pnt &p, gp_Pnt *centre) {
  const double tol = kBallClearance * radius;
  switch (sf.GetType()) {
    case GeomAbs_Cylinder: {
      const gp_Cylinder c = sf.Cylinder();
      if (std::fabs(c.Radius() - radius) > tol) return false;
      const gp_Ax1 &axis = c.Axis();
      const gp_Vec along(axis.Direction());
      *centre = axis.Location().Translated(along * gp_Vec(axis.Location(), p).Dot(along));
      return true;
    }
    case GeomAbs_Torus: {
      const gp_Torus t = sf.Torus();
      if (std::fabs(t.MinorRadius() - radius) > tol) return false;
      const gp_Pnt o = t.Location();
      const gp_Vec z(t.Axis().Direction());
      gp_Vec q(o, p);
      q -= z * q.Dot(z);
      if (q.Magnitude() < Precision::Confusion()) return false;
      *centre = o.Translated(q.Normalized() * t.MajorRadius());
      return true;
    }
    case GeomAbs_Sphere: {
      const gp_Sphere b = sf.Sphere();
      if (std::fabs(b.Radius() - radius) > tol) return false;
      *centre = b.Location();
      return true;
    }
    default:
      return false;
  }
}

// Whether the rounds of contours that meet at a vertex keep their balls clear of the faces every
// round runs on. Where two rounds meet at a kink, the builder sometimes trims them against each
// other the wrong way round (which one it takes first decides): the result is a valid solid, but
// a round's ball then cuts into the face the other round runs on.
bool balls_clear_at_kinks(const TopoDS_Shape &before, BRepFilletAPI_MakeFillet &mf,
                          const std::vector<TopoDS_Edge> &rolled) {
  std::map<const void *, std::set<int>> contours_at;
  for (const TopoDS_Edge &e : rolled)
    for (Explorer x(e, TopAbs_VERTEX); x.More(); x.Next()) contours_at[x.Current().TShape().get()].insert(mf.Contour(e));
  std::set<int> meeting;
  for (const auto &[vertex, cs] : contours_at)
    if (cs.size() > 1) meeting.insert(cs.begin(), cs.end());
  if (meeting.empty()) return true;
  TopTools_IndexedDataMapOfShapeListOfShape ef;
  map_shapes_and_ancestors(before, TopAbs_EDGE, TopAbs_FACE, ef, true);
  std::vector<std::pair<TopoDS_Shape, Bnd_Box>> supports;
  TopTools_MapOfShape seen;
  for (const TopoDS_Edge &e : rolled) {
    if (!ef.Contains(e)) continue;
    for (const TopoDS_Shape &f : ef.FindFromKey(e)) {
      if (!seen.Add(f)) continue;
      Bnd_Box box;
      BRepBndLib::Add(f, box);
      supports.emplace_back(f, box);
    }
  }
  constexpr int kSamples = 7;
  for (int c : meeting) {
    if (!mf.IsConstant(c)) continue;
    const double radius = mf.Radius(c);
    const double least = radius * (1 - kBallClearance);
    for (int k = 1; k <= mf.NbEdges(c); ++k)
      for (const TopoDS_Shape &g : mf.Generated(mf.Edge(c, k))) {
        if (g.ShapeType() != TopAbs_FACE) continue;
        const TopoDS_Face &face = TopoDS::Face(g);
        const BRepAdaptor_Surface sf(face);
        double u0, u1, v0, v1;
        BRepTools::UVBounds(face, u0, u1, v0, v1);
        gp_Pnt centre;
        if (!ball_centre(sf, radius, sf.Value(0.5 * (u0 + u1), 0.5 * (v0 + v1)), &centre)) continue;
        BRepTopAdaptor_FClass2d inside(face, Precision::PConfusion());
        for (int i = 0; i < kSamples; ++i)
          for (int j = 0; j < kSamples; ++j) {
            const double u = u0 + (u1 - u0) * (i + 0.5) / kSamples, w = v0 + (v1 - v0) * (j + 0.5) / kSamples;
            if (inside.Perform(gp_Pnt2d(u, w)) != TopAbs_IN) continue;
            if (!ball_centre(sf, radius, sf.Value(u, w), &centre)) continue;
            const TopoDS_Vertex at = BRepBuilderAPI_MakeVertex(centre).Vertex();
            for (const auto &[f, box] : supports) {
              Bnd_Box near = box;
              near.Enlarge(least);
              if (near.IsOut(centre)) continue;
              BRepExtrema_DistShapeShape d(at, f);
              if (d.IsDone() && d.Value() < least) return false;
            }
          }
      }
  }
  return true;
}

// One run of the fillet builder over the edges in the order given: done when it made every round
// (no contour left out, no given edge left standing) and, where rounds meet at a kink, their
// balls stay clear of the faces they run on.
struct FilletRun {
  std::unique_ptr<BRepFilletAPI_MakeFillet> mf;
  int bad = -1;  // view index of the edge at fault
  int fault = QZ_blend_fault_failed_c;
  bool done = false, checked_valid = false;
};

// Points of the edges shorter than a few precisions (slivers): OpenCASCADE's fillet builder,
// closing a round's end against faces such an edge bounds (the 2e-6 slot a punched bead's end
// leaves), dereferences a face it never found and brings the process down.
std::vector<gp_Pnt> sliver_points(const TopoView &v) {
  constexpr double kSliver = 1e-5;
  std::vector<gp_Pnt> out;
  for (const TopoDS_Edge &e : v.edge_shapes) {
    if (BRep_Tool::Degenerated(e)) continue;
    TopoDS_Vertex a, b;
    TopExp::Vertices(e, a, b);
    if (a.IsNull() || b.IsNull()) continue;
    const gp_Pnt pa = BRep_Tool::Pnt(a);
    if (pa.Distance(BRep_Tool::Pnt(b)) >= kSliver) continue;  // no shorter than its chord
    if (GCPnts_AbscissaPoint::Length(BRepAdaptor_Curve(e)) < kSliver) out.push_back(pa);
  }
  return out;
}

// Whether a sliver lies within reach of a round's end: twice its largest radius from an end.
bool sliver_near_end(const TopoView &v, int i, double radius, const std::vector<gp_Pnt> &slivers) {
  for (int end : v.edges[i].v) {
    if (end < 0) continue;
    const gp_Pnt p = BRep_Tool::Pnt(v.vertex_shapes[end]);
    for (const gp_Pnt &q : slivers)
      if (p.Distance(q) <= 2 * radius) return true;
  }
  return false;
}

FilletRun run_fillets(const TopoDS_Shape &shape, const TopoView &v, const std::vector<int> &order,
                      std::map<int, BlendDef> &defs, bool check_valid) {
  FilletRun r;
  const std::vector<gp_Pnt> slivers = sliver_points(v);
  for (int i : order) {
    const std::vector<double> &values = defs[i].values;
    const double radius = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    if (!slivers.empty() && sliver_near_end(v, i, radius, slivers)) {
      r.bad = i;
      return r;
    }
  }
  r.mf = std::make_unique<BRepFilletAPI_MakeFillet>(shape);
  BRepFilletAPI_MakeFillet &mf = *r.mf;
  r.bad = order[0];
  for (int i : order) {
    const TopoDS_Edge &e = v.edge_shapes[i];
    const BlendDef &d = defs[i];
    if (d.kind == QZ_blend_variable_c) {
      TColgp_Array1OfPnt2d points(1, 2), law(1, 2);
      if (!variable_law(e, d, &points) || !linear_in_length(e, points, &law)) {
        r.bad = i;
        return r;
      }
      mf.Add(law, e);
    } else {
      mf.Add(d.values.at(0), e);
    }
  }
  try {
    mf.Build();
  } catch (const Standard_Failure &) {
    return r;
  }
  if (!mf.IsDone()) {
    if (mf.NbFaultyContours() > 0 && mf.NbEdges(mf.FaultyContour(1)) > 0) {
      int k = v.find_edge(mf.Edge(mf.FaultyContour(1), 1));
      if (k >= 0) r.bad = k;
    }
    return r;
  }
  TopTools_IndexedMapOfShape left;
  map_shapes(mf.Shape(), TopAbs_EDGE, left);
  for (int i : order)
    if (left.Contains(v.edge_shapes[i])) {
      r.bad = i;
      return r;
    }
  if (check_valid) {
    if (!shape_is_valid(mf.Shape(), false)) {
      r.fault = QZ_blend_fault_invalid_c;
      return r;
    }
    r.checked_valid = true;
  }
  std::vector<TopoDS_Edge> rolled;
  for (int c = 1; c <= mf.NbContours(); ++c)
    for (int k = 1; k <= mf.NbEdges(c); ++k) rolled.push_back(mf.Edge(c, k));
  if (!balls_clear_at_kinks(shape, mf, rolled)) return r;
  r.done = true;
  return r;
}

// The edges in an order the builder makes them in: each set of edges that meet (end to end) in the
// first of its own order or the reverse one that the builder makes alone (sets that meet no other
// one run the same either way). The sets keep their places.
std::vector<int> fillet_order(const TopoDS_Shape &shape, const TopoView &v, const std::vector<int> &fillets,
                              std::map<int, BlendDef> &defs) {
  std::vector<int> group(fillets.size());
  for (size_t i = 0; i < fillets.size(); ++i) group[i] = static_cast<int>(i);
  std::function<int(int)> root = [&](int i) { return group[i] == i ? i : group[i] = root(group[i]); };
  std::map<const void *, int> first_at;
  for (size_t i = 0; i < fillets.size(); ++i)
    for (Explorer x(v.edge_shapes[fillets[i]], TopAbs_VERTEX); x.More(); x.Next()) {
      auto [it, fresh] = first_at.emplace(x.Current().TShape().get(), static_cast<int>(i));
      if (!fresh) group[root(static_cast<int>(i))] = root(it->second);
    }
  std::vector<std::vector<int>> sets;
  std::map<int, size_t> set_of;
  for (size_t i = 0; i < fillets.size(); ++i) {
    auto [it, fresh] = set_of.emplace(root(static_cast<int>(i)), sets.size());
    if (fresh) sets.emplace_back();
    sets[it->second].push_back(fillets[i]);
  }
  if (sets.size() == 1) return std::vector<int>(fillets.rbegin(), fillets.rend());
  std::vector<int> order;
  for (const std::vector<int> &set : sets) {
    std::vector<int> chosen = set;
    if (set.size() > 1 && !run_fillets(shape, v, set, defs, true).done) {
      const std::vector<int> back(set.rbegin(), set.rend());
      if (run_fillets(shape, v, back, defs, true).done) chosen = back;
    }
    order.insert(order.end(), chosen.begin(), chosen.end());
  }
  return order;
}

// The blends made by the fillet and chamfer builders: the shape, its history and the blend faces;
// on failure *fault and the view index of the edge at fault. *checked_valid: the shape was found
// valid on the way.
void build_blends(Session &s, QZ_tag_t body, const TopoView &v, const std::vector<QZ_tag_t> &edge_tags,
                  const std::vector<int> &fillets, const std::vector<int> &chamfers, std::map<int, BlendDef> &defs,
                  TopoDS_Shape *result, Handle(BRepTools_History) *out_history, std::vector<Made> *out_made, int *fault,
                  int *fault_edge, bool *checked_valid) {
  auto failed = [&](int code, int edge_index) {
    *fault = code;
    *fault_edge = edge_index;
  };
  auto vertex_tag = [&](const TopoDS_Shape &x) { return tag_in_body(s, body, x); };
  TopoDS_Shape shape = body_data(s, body)->shape;
  Handle(BRepTools_History) history = new BRepTools_History();
  std::vector<Made> made;
  *checked_valid = false;
  if (!fillets.empty()) {
    // Where rounds meet, what the builder makes can hang on the order it takes them in: the other
    // order is tried when the first fails, so that the body's own order of its edges does not
    // decide whether (or how) a set of rounds is made.
    FilletRun run = run_fillets(shape, v, fillets, defs, fillets.size() > 1);
    if (!run.done && fillets.size() > 1) {
      const std::vector<int> order = fillet_order(shape, v, fillets, defs);
      if (order != fillets) {
        FilletRun other = run_fillets(shape, v, order, defs, true);
        if (other.done) run = std::move(other);
      }
    }
    if (!run.done) return failed(run.fault, run.bad);
    BRepFilletAPI_MakeFillet &mf = *run.mf;
    *checked_valid = run.checked_valid && chamfers.empty();
    std::vector<std::pair<TopoDS_Shape, QZ_tag_t>> sources;
    for (int i : fillets) sources.emplace_back(v.edge_shapes[i], edge_tags[i]);
    // The builder rolls each blend on along the edges that run on tangentially from it: the faces
    // it makes there are blend faces too, each traced to the edge it replaced.
    for (int c = 1; c <= mf.NbContours(); ++c)
      for (int k = 1; k <= mf.NbEdges(c); ++k) {
        const TopoDS_Edge &e = mf.Edge(c, k);
        if (std::none_of(sources.begin(), sources.end(), [&](const auto &src) { return src.first.IsSame(e); }))
          sources.emplace_back(e, tag_in_body(s, body, e));
      }
    collect_made(mf, shape, sources, vertex_tag, &made);
    history = step_history(shape, mf);
    shape = mf.Shape();
  }
  if (!chamfers.empty()) {
    BRepFilletAPI_MakeChamfer mc(shape);
    std::vector<std::pair<TopoDS_Shape, QZ_tag_t>> sources;
    for (int i : chamfers) {
      const BlendDef &d = defs[i];
      TopoDS_Shape e = v.edge_shapes[i];
      TopoDS_Shape f = v.face_shapes[v.edge_faces(i)[0]];
      TopoRef fr;
      if (d.face && resolve(s, d.face, QZ_CLASS_face, &fr) == 0 && fr.body == body) f = v.face_shapes[fr.index];
      // The fillets may have rebuilt the edge and its faces.
      if (!history->Modified(e).IsEmpty()) e = history->Modified(e).First();
      if (!history->Modified(f).IsEmpty()) f = history->Modified(f).First();
      if (e.ShapeType() != TopAbs_EDGE || f.ShapeType() != TopAbs_FACE) return failed(QZ_blend_fault_failed_c, i);
      mc.Add(d.values.at(0), d.values.at(1), TopoDS::Edge(e), TopoDS::Face(f));
      sources.emplace_back(e, edge_tags[i]);
    }
    try {
      mc.Build();
    } catch (const Standard_Failure &) {
      return failed(QZ_blend_fault_failed_c, chamfers[0]);
    }
    if (!mc.IsDone()) return failed(QZ_blend_fault_failed_c, chamfers[0]);
    follow(mc, &made);
    collect_made(mc, shape, sources, vertex_tag, &made);
    TopTools_ListOfShape args;
    args.Append(shape);
    history->Merge(args, mc);
    shape = mc.Shape();
  }
  *result = shape;
  *out_history = history;
  *out_made = made;
}

QZ_error_t fix_blends(Session &s, QZ_tag_t body, bool separate, Fixed *out) {
  TopoRef br;
  if (QZ_error_t e = resolve(s, body, QZ_CLASS_body, &br)) return e;
  const TopoView &v = *br.v;
  std::vector<int> fillets, chamfers;
  std::map<int, BlendDef> defs;
  for (size_t i = 0; i < v.edge_shapes.size(); ++i) {
    BlendDef d;
    if (!read_blend(s, br.bd->edges[i], &d)) continue;
    defs[static_cast<int>(i)] = d;
    (d.kind == QZ_blend_chamfer_c ? chamfers : fillets).push_back(static_cast<int>(i));
  }
  if (defs.empty()) return QZ_ERROR_no_errors;

  auto fail = [&](int fault, int edge_index) {
    out->fault = fault;
    out->fault_edge = edge_index >= 0 ? br.bd->edges[edge_index] : 0;
    return QZ_ERROR_no_errors;
  };
  TopoDS_Shape shape;
  Handle(BRepTools_History) history;
  std::vector<Made> made;
  int fault = QZ_blend_fault_no_fault_c, fault_edge = -1;
  bool checked_valid = false;
  build_blends(s, body, v, br.bd->edges, fillets, chamfers, defs, &shape, &history, &made, &fault, &fault_edge,
               &checked_valid);
  // Corner fills stand in where the builder failed or rolled past an edge's ends.
  const std::vector<CornerFill> fills = corner_fills(s, body, br.bd->shape, v, defs);
  if (!fills.empty()) {
    double added = 0;
    for (const CornerFill &f : fills) added += f.volume;
    const double before = volume_of(br.bd->shape);
    if (fault != QZ_blend_fault_no_fault_c ||
        std::fabs(volume_of(shape) - before - added) > kFillVolumeTol * std::max(before, 1.0)) {
      std::vector<QZ_tag_t> tags;
      for (const CornerFill &f : fills) tags.push_back(br.bd->edges[f.edge]);
      TopoDS_Shape joined;
      Handle(BRepTools_History) h;
      std::vector<Made> by_fills;
          if (join_fills(br.bd->shape, v, tags, fills, &joined, &h, &by_fills)) {
        shape = joined;
        checked_valid = false;
        history = h;
        made = by_fills;
        fault = QZ_blend_fault_no_fault_c;
        // Handed out apart, a blend face is the fill's own: the body's faces it meets split it
        // where they end along it.
        if (separate)
          for (size_t k = 0; k < fills.size(); ++k)
            made[k] = Made{fills[k].blend, tags[k], {v.face_shapes[fills[k].faces[0]], v.face_shapes[fills[k].faces[1]]}};
      }
    }
  }
  if (fault != QZ_blend_fault_no_fault_c) return fail(fault, fault_edge);
  if (!checked_valid && !shape_is_valid(shape, false)) return fail(QZ_blend_fault_invalid_c, -1);
  if (separate) {
    hand_out_separately(s, v, br.bd->faces, history, made, out);
    return QZ_ERROR_no_errors;
  }
  if (QZ_error_t e = rebind_body(s, body, shape, history, nullptr)) return e;
  for (const Made &m : made) {
    QZ_tag_t f = tag_in_body(s, body, m.face);
    if (!f) continue;
    std::vector<QZ_tag_t> u;
    for (const TopoDS_Shape &g : m.unders)
      if (QZ_tag_t t = tag_in_body(s, body, g)) u.push_back(t);
    out->blends.push_back(f);
    out->topols.push_back(m.source);
    out->unders.push_back(u);
  }
  return QZ_ERROR_no_errors;
}

// ---- recognising blends ----

// Normal of the face (as the face faces) at the parameter point.
bool normal_at(const TopoDS_Face &f, double u, double v, gp_Dir *n) {
  BRepAdaptor_Surface a(f);
  BRepLProp_SLProps p(a, u, v, 1, Precision::Confusion());
  if (!p.IsNormalDefined()) return false;
  *n = p.Normal();
  if (f.Orientation() == TopAbs_REVERSED) n->Reverse();
  return true;
}

bool smooth_at_edge(const TopoDS_Edge &e, const TopoDS_Face &f1, const TopoDS_Face &f2, double angle) {
  double a, b;
  Handle(Geom2d_Curve) c1 = BRep_Tool::CurveOnSurface(e, f1, a, b);
  double a2, b2;
  Handle(Geom2d_Curve) c2 = BRep_Tool::CurveOnSurface(e, f2, a2, b2);
  if (c1.IsNull() || c2.IsNull()) return false;
  double t = 0.5 * (a + b);
  gp_Pnt2d p1 = c1->Value(t), p2 = c2->Value(t);
  gp_Dir n1, n2;
  if (!normal_at(f1, p1.X(), p1.Y(), &n1) || !normal_at(f2, p2.X(), p2.Y(), &n2)) return false;
  return n1.Angle(n2) <= angle;
}

bool blend_like_surface(const TopoDS_Face &f) {
  switch (BRepAdaptor_Surface(f, false).GetType()) {
    case GeomAbs_Cylinder:
    case GeomAbs_Cone:
    case GeomAbs_Torus:
    case GeomAbs_Sphere:
    case GeomAbs_BSplineSurface:
    case GeomAbs_BezierSurface:
    case GeomAbs_OffsetSurface:
    case GeomAbs_OtherSurface:
      return true;
    default:
      return false;
  }
}

bool is_blend_face(const TopoView &v, int face, double angle) {
  if (!blend_like_surface(v.face_shapes[face])) return false;
  int smooth = 0;
  for (int e : v.face_edges(face)) {
    for (int g : v.edge_faces(e))
      if (g != face && smooth_at_edge(v.edge_shapes[e], v.face_shapes[face], v.face_shapes[g], angle)) {
        ++smooth;
        break;
      }
  }
  return smooth >= 2;
}

// Blend faces grouped by shared edges, each group in view order.
std::vector<std::vector<int>> group_blends(const TopoView &v, const std::set<int> &blends) {
  std::vector<std::vector<int>> groups;
  std::set<int> placed;
  for (int start : blends) {
    if (!placed.insert(start).second) continue;
    std::vector<int> group{start};
    for (size_t k = 0; k < group.size(); ++k)
      for (int e : v.face_edges(group[k]))
        for (int g : v.edge_faces(e))
          if (blends.count(g) && placed.insert(g).second) group.push_back(g);
    std::sort(group.begin(), group.end());
    groups.push_back(group);
  }
  return groups;
}

}  // namespace

extern "C" QZ_error_t QZ_EDGE_set_blend_constant(int n_edges, const QZ_tag_t *edges, double radius,
                                                 const QZ_blend_o_t *, int *n_blended, QZ_tag_t **blended) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!positive(radius)) return QZ_ERROR_bad_size;
    return set_blends(s, n_edges, edges, n_blended, blended,
                      [&](int, const TopoRef &, const std::vector<int> &, BlendDef *d) {
                        d->kind = QZ_blend_constant_c;
                        d->values = {radius};
                        return QZ_ERROR_no_errors;
                      });
  });
}

extern "C" QZ_error_t QZ_EDGE_set_blend_chamfer(int n_edges, const QZ_tag_t *edges, double range1, double range2,
                                                const QZ_tag_t *faces, const QZ_blend_o_t *, int *n_blended,
                                                QZ_tag_t **blended) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!positive(range1) || !positive(range2)) return QZ_ERROR_bad_size;
    return set_blends(s, n_edges, edges, n_blended, blended,
                      [&](int i, const TopoRef &r, const std::vector<int> &adjacent, BlendDef *d) -> QZ_error_t {
                        d->kind = QZ_blend_chamfer_c;
                        d->values = {range1, range2};
                        d->face = r.bd->faces[adjacent[0]];
                        if (faces && faces[i]) {
                          if (faces[i] != r.bd->faces[adjacent[0]] && faces[i] != r.bd->faces[adjacent[1]])
                            return QZ_ERROR_bad_argument;
                          d->face = faces[i];
                        }
                        return QZ_ERROR_no_errors;
                      });
  });
}

extern "C" QZ_error_t QZ_EDGE_set_blend_variable(QZ_tag_t edge, int n_points, const double *radii1,
                                                 const double *radii2, const double *shapes,
                                                 const QZ_VECTOR_t *positions, const QZ_blend_o_t *,
                                                 int *n_blended, QZ_tag_t **blended) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (n_points < 2 || !radii1 || !positions) return QZ_ERROR_bad_argument;
    BlendDef def;
    def.kind = QZ_blend_variable_c;
    for (int i = 0; i < n_points; ++i) {
      if (!std::isfinite(radii1[i]) || radii1[i] < 0) return QZ_ERROR_bad_size;
      // Two-sided radii and non-circular sections are not provided.
      if ((radii2 && std::fabs(radii2[i] - radii1[i]) > Precision::Confusion()) || (shapes && shapes[i] != 0))
        return QZ_ERROR_bad_argument;
      def.values.push_back(radii1[i]);
      for (double c : positions[i].coord) {
        if (!std::isfinite(c)) return QZ_ERROR_bad_argument;
        def.points.push_back(c);
      }
    }
    return set_blends(s, 1, &edge, n_blended, blended,
                      [&](int, const TopoRef &, const std::vector<int> &, BlendDef *d) {
                        *d = def;
                        return QZ_ERROR_no_errors;
                      });
  });
}

extern "C" QZ_error_t QZ_EDGE_remove_blend(QZ_tag_t edge) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, edge, QZ_CLASS_edge, &r)) return e;
    if (QZ_tag_t a = blend_attrib_of(s, edge)) detach_attrib(s, a);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_EDGE_ask_blend(QZ_tag_t edge, QZ_EDGE_blend_sf_t *blend) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!blend) return QZ_ERROR_bad_argument;
    TopoRef r;
    if (QZ_error_t e = resolve(s, edge, QZ_CLASS_edge, &r)) return e;
    *blend = QZ_EDGE_blend_sf_t{
        .kind = QZ_blend_none_c, .radius = 0, .range1 = 0, .range2 = 0, .range1_face = 0, .n_points = 0};
    BlendDef d;
    if (!read_blend(s, edge, &d)) return QZ_ERROR_no_errors;
    blend->kind = d.kind;
    if (d.kind == QZ_blend_constant_c && !d.values.empty()) blend->radius = d.values[0];
    if (d.kind == QZ_blend_chamfer_c && d.values.size() >= 2) {
      blend->range1 = d.values[0];
      blend->range2 = d.values[1];
      blend->range1_face = d.face;
    }
    if (d.kind == QZ_blend_variable_c) {
      blend->n_points = static_cast<int>(d.values.size());
      for (double v : d.values)
        blend->radius = std::max(blend->radius, v);
    }
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_fix_blends(QZ_tag_t body, const QZ_BODY_fix_blends_o_t *options, int *n_blends,
                                         QZ_tag_t **blends, QZ_FACE_array_t **unders, QZ_tag_t **topols, int *fault,
                                         QZ_tag_t *fault_edge, QZ_tag_t *fault_topol) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!n_blends || !fault) return QZ_ERROR_bad_argument;
    *n_blends = 0;
    *fault = QZ_blend_fault_no_fault_c;
    if (blends) *blends = nullptr;
    if (unders) *unders = nullptr;
    if (topols) *topols = nullptr;
    if (fault_edge) *fault_edge = 0;
    if (fault_topol) *fault_topol = 0;
    Fixed out;
    const bool separate = options && options->tokens_3[2] == QZ_fix_blends_separate_c;
    if (QZ_error_t e = fix_blends(s, body, separate, &out)) return e;
    *fault = out.fault;
    if (out.fault != QZ_blend_fault_no_fault_c) {
      if (fault_edge) *fault_edge = out.fault_edge;
      if (fault_topol) *fault_topol = out.fault_edge;
      return QZ_ERROR_no_errors;
    }
    out_array(out.blends, n_blends, blends);
    int n = 0;
    if (topols) out_array(out.topols, &n, topols);
    if (unders && !out.unders.empty()) {
      auto *arr = static_cast<QZ_FACE_array_t *>(kernel_alloc(out.unders.size() * sizeof(QZ_FACE_array_t)));
      for (size_t i = 0; i < out.unders.size(); ++i) out_array(out.unders[i], &arr[i].length, &arr[i].array);
      *unders = arr;
    }
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_array_f(int n, QZ_FACE_array_t *arrays) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!arrays) return QZ_ERROR_no_errors;
    for (int i = 0; i < n; ++i) QZ_MEMORY_free(arrays[i].array);
    QZ_MEMORY_free(arrays);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_make_blend(int, const QZ_tag_t *, int, const QZ_tag_t *, double, const void *,
                                         QZ_FACE_make_blend_r_t *results) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (results) *results = QZ_FACE_make_blend_r_t{QZ_make_blend_failed_c, 0, nullptr};
    return QZ_ERROR_not_implemented;
  });
}

extern "C" QZ_error_t QZ_FACE_make_blend_r_f(QZ_FACE_make_blend_r_t *results) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!results) return QZ_ERROR_no_errors;
    QZ_MEMORY_free(results->sheets);
    results->sheets = nullptr;
    results->n_sheets = 0;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_identify_blends(int n_faces, const QZ_tag_t *faces, int identify,
                                              const QZ_FACE_identify_blends_o_t *options,
                                              QZ_FACE_identify_blends_r_t *results) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!results) return QZ_ERROR_bad_argument;
    results->n_blends = 0;
    results->blends = nullptr;
    if (identify != QZ_identify_blends_of_faces_c && identify != QZ_identify_blends_dependent_c)
      return QZ_ERROR_bad_argument;
    TopoRef body;
    std::vector<int> idx;
    if (QZ_error_t e = topols_of_one_body(s, n_faces, faces, QZ_CLASS_face, &body, &idx)) return e;
    const TopoView &v = *body.v;
    double angle = options && options->tolerance > 0 ? options->tolerance : 1e-5;
    std::set<int> candidates;
    if (identify == QZ_identify_blends_of_faces_c) {
      candidates.insert(idx.begin(), idx.end());
    } else {
      const std::set<int> given(idx.begin(), idx.end());
      for (int f : idx)
        for (int e : v.face_edges(f))
          for (int g : v.edge_faces(e))
            if (!given.count(g)) candidates.insert(g);
    }
    std::set<int> found;
    for (int f : candidates)
      if (is_blend_face(v, f, angle)) found.insert(f);
    std::vector<std::vector<int>> groups = group_blends(v, found);
    if (groups.empty()) return QZ_ERROR_no_errors;
    auto *arr = static_cast<QZ_blend_faces_t *>(kernel_alloc(groups.size() * sizeof(QZ_blend_faces_t)));
    for (size_t i = 0; i < groups.size(); ++i)
      out_array(tags_of(body.bd->faces, groups[i]), &arr[i].n_faces, &arr[i].faces);
    results->n_blends = static_cast<int>(groups.size());
    results->blends = arr;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_identify_blends_r_f(QZ_FACE_identify_blends_r_t *results) {
  return run(__func__, [&](Session &) -> QZ_error_t {
    if (!results) return QZ_ERROR_no_errors;
    for (int i = 0; i < results->n_blends && results->blends; ++i) QZ_MEMORY_free(results->blends[i].faces);
    QZ_MEMORY_free(results->blends);
    results->n_blends = 0;
    results->blends = nullptr;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_delete_blends(int n_faces, const QZ_tag_t *faces, const QZ_FACE_delete_blends_o_t *options,
                                            QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    write_tracking(std::vector<TrackRecord>{}, tracking);
    write_local(QZ_local_status_failed_c, {}, results);
    TopoRef body;
    std::vector<int> idx;
    if (QZ_error_t e = topols_of_one_body(s, n_faces, faces, QZ_CLASS_face, &body, &idx)) return e;
    BRepAlgoAPI_Defeaturing df;
    df.SetShape(body.bd->shape);
    for (int f : idx) df.AddFaceToRemove(body.v->face_shapes[f]);
    df.SetToFillHistory(true);
    try {
      df.Build();
    } catch (const Standard_Failure &) {
      return QZ_ERROR_no_errors;
    }
    bool fa_fa = options && options->check_fa_fa == QZ_check_fa_fa_yes_c;
    // The remover gives back its input, with a warning, when the faces cannot go.
    bool removed = df.IsDone() && !df.HasErrors();
    if (removed) {
      TopTools_IndexedMapOfShape left;
      map_shapes(df.Shape(), TopAbs_FACE, left);
      for (int f : idx) removed = removed && !left.Contains(body.v->face_shapes[f]);
    }
    if (!removed || !shape_is_valid(df.Shape(), fa_fa)) {
      write_local(QZ_local_status_failed_c, std::vector<QZ_tag_t>(faces, faces + n_faces), results);
      return QZ_ERROR_no_errors;
    }
    std::vector<QZ_tag_t> gone(faces, faces + n_faces);
    // The remover rebuilds faces it does not touch, at times, without saying so: those are found
    // at their places, so that they keep their tags and attributes.
    if (QZ_error_t e = rebind_body(s, body.body, df.Shape(), step_history(body.bd->shape, df), nullptr)) return e;
    write_tracking({TrackRecord{QZ_TOPOL_track_delete_c, gone, std::vector<int>(gone.size(), QZ_CLASS_face), {}}},
                   tracking);
    write_local(QZ_local_status_ok_c, {}, results);
    return QZ_ERROR_no_errors;
  });
}

// Euler operations: topology changes that keep every surviving tag. Geometry is not checked:
// callers fit surfaces and straighten edges afterwards.
#include "local_ops.h"

#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Plane.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>

using namespace qzk;

namespace {

// The loop's edges as the face in the body runs them, starting after `skip` and leaving it out.
std::vector<TopoDS_Edge> loop_edges(const TopoView &v, int loop, int skip_edge) {
  const std::vector<int> &fins = v.loops[loop].fins;
  size_t start = 0;
  for (size_t k = 0; k < fins.size(); ++k)
    if (v.fins[fins[k]].edge == skip_edge) start = k + 1;
  std::vector<TopoDS_Edge> out;
  for (size_t k = 0; k < fins.size(); ++k) {
    const TopoView::Fin &f = v.fins[fins[(start + k) % fins.size()]];
    if (f.edge == skip_edge) continue;
    out.push_back(TopoDS::Edge(v.edge_shapes[f.edge].Oriented(f.positive ? TopAbs_FORWARD : TopAbs_REVERSED)));
  }
  return out;
}

int loop_with_edge(const TopoView &v, int face, int edge) {
  for (int l : v.faces[face].loops)
    for (int fi : v.loops[l].fins)
      if (v.fins[fi].edge == edge) return l;
  return -1;
}

}  // namespace

extern "C" QZ_error_t QZ_EDGE_euler_delete_with_face(QZ_tag_t edge, QZ_logical_t delete_positive) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    TopoRef r;
    if (QZ_error_t e = resolve(s, edge, QZ_CLASS_edge, &r)) return e;
    const TopoView &v = *r.v;
    const std::vector<int> &fins = v.edges[r.index].fins;
    if (fins.size() != 2) return QZ_ERROR_bad_argument;
    int pos = v.fins[fins[0]].positive ? 0 : 1;
    int gone = v.fins[fins[delete_positive ? pos : 1 - pos]].face;
    int kept = v.fins[fins[delete_positive ? 1 - pos : pos]].face;
    if (gone == kept) return QZ_ERROR_bad_argument;  // both sides on one face
    const TopoDS_Face &survivor = v.face_shapes[kept];
    if (Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(survivor)).IsNull()) return QZ_ERROR_modelling_failure;

    // The loops through the edge join into one: the survivor's run, then the absorbed face's.
    const int lk = loop_with_edge(v, kept, r.index), lg = loop_with_edge(v, gone, r.index);
    std::vector<TopoDS_Edge> joined = loop_edges(v, lk, r.index);
    for (const auto &e : loop_edges(v, lg, r.index)) joined.push_back(e);
    BRep_Builder b;
    auto wire_of = [&](const std::vector<TopoDS_Edge> &edges) {
      TopoDS_Wire w;
      b.MakeWire(w);
      for (const auto &e : edges) b.Add(w, e);
      w.Closed(Standard_True);
      // The edges run as the face in the body runs; the face's own frame may be reversed.
      return survivor.Orientation() == TopAbs_REVERSED ? TopoDS::Wire(w.Reversed()) : w;
    };
    TopoDS_Face merged = TopoDS::Face(survivor.Oriented(TopAbs_FORWARD).EmptyCopied());
    b.Add(merged, wire_of(joined));
    for (int f : {kept, gone})
      for (int l : v.faces[f].loops)
        if (l != lk && l != lg) b.Add(merged, wire_of(loop_edges(v, l, -1)));
    merged.Orientation(survivor.Orientation());

    BRepTools_ReShape reshape;
    reshape.Replace(survivor, merged);
    reshape.Remove(v.face_shapes[gone]);
    TopoDS_Shape out = reshape.Apply(r.bd->shape);
    if (out.IsNull()) return QZ_ERROR_modelling_failure;
    return rebind_body(s, r.body, out, reshape.History(), nullptr);
  });
}

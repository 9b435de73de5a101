#include "topo_view.h"

#include <qz/qz.h>

#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>
#include <utility>

namespace qzk {
namespace {

const void *key(const TopoDS_Shape &s) { return s.TShape().get(); }

template <class T>
void push_unique(std::vector<T> &v, std::unordered_set<T> &seen, T x) {
  if (seen.insert(x).second) v.push_back(x);
}

// The edges of a wire in walking order, composed with the face's orientation.
std::vector<TopoDS_Edge> wire_edges(const TopoDS_Wire &w, const TopoDS_Face &f) {
  std::vector<TopoDS_Edge> out;
  int n = 0;
  for (TopoDS_Iterator it(w); it.More(); it.Next()) ++n;
  for (BRepTools_WireExplorer wex(w, f); wex.More(); wex.Next()) out.push_back(wex.Current());
  if (static_cast<int>(out.size()) != n) {
    // The explorer drops edges it cannot chain (open or odd wires); keep the stored order then.
    out.clear();
    for (TopoDS_Iterator it(w); it.More(); it.Next()) out.push_back(TopoDS::Edge(it.Value()));
  }
  return out;
}

// Signed volume enclosed by a closed sheet shell (positive when its faces point outwards); 0 for
// an open shell.
double enclosed_volume(const TopoDS_Shape &shell) {
  if (!BRep_Tool::IsClosed(shell)) return 0;
  GProp_GProps props;
  BRepGProp::VolumeProperties(shell, props);
  const double volume = props.Mass();
  return std::abs(volume) > Precision::Confusion() ? volume : 0;
}

}  // namespace

TopoView build_view(const TopoDS_Shape &shape) {
  TopoView v;
  v.regions.push_back(TopoView::Region{});
  if (shape.IsNull()) {
    v.body_type = QZ_BODY_type_empty_c;
    return v;
  }

  for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
    const TopoDS_Face &f = TopoDS::Face(ex.Current());
    if (v.face_of.emplace(key(f), static_cast<int>(v.face_shapes.size())).second) v.face_shapes.push_back(f);
  }
  v.faces.resize(v.face_shapes.size());

  // Seams (a seam of every face that uses them) and degenerate edges are not the kernel's. Two
  // pcurves on one surface do not make a seam: two faces on the same periodic surface may meet
  // along the seam line, and that edge stays between them.
  TopTools_IndexedDataMapOfShapeListOfShape edge_faces;
  TopExp::MapShapesAndUniqueAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edge_faces);
  std::set<std::pair<const void *, const void *>> seams;  // face, edge
  for (const TopoDS_Face &f : v.face_shapes) {
    std::unordered_map<const void *, int> senses;  // bit 1 forward, bit 2 reversed
    for (TopExp_Explorer ex(f, TopAbs_EDGE); ex.More(); ex.Next()) {
      const TopAbs_Orientation o = ex.Current().Orientation();
      senses[key(ex.Current())] |= o == TopAbs_FORWARD ? 1 : o == TopAbs_REVERSED ? 2 : 0;
    }
    for (TopExp_Explorer ex(f, TopAbs_EDGE); ex.More(); ex.Next())
      if (senses[key(ex.Current())] == 3 && BRep_Tool::IsClosed(TopoDS::Edge(ex.Current()), f))
        seams.emplace(key(f), key(ex.Current()));
  }
  std::unordered_set<const void *> faceless;
  for (TopExp_Explorer ex(shape, TopAbs_EDGE); ex.More(); ex.Next()) {
    TopoDS_Edge e = TopoDS::Edge(ex.Current());
    if (v.edge_of.count(key(e))) continue;
    const TopTools_ListOfShape *fl = edge_faces.Seek(e);
    bool hidden = BRep_Tool::Degenerated(e);
    if (!hidden && fl && !fl->IsEmpty())
      hidden = std::all_of(fl->begin(), fl->end(),
                           [&](const TopoDS_Shape &f) { return seams.count({key(f), key(e)}) > 0; });
    if (hidden) continue;
    if (!fl || fl->IsEmpty()) faceless.insert(key(e));
    v.edge_of.emplace(key(e), static_cast<int>(v.edge_shapes.size()));
    v.edge_shapes.push_back(TopoDS::Edge(e.Oriented(TopAbs_FORWARD)));
  }
  v.edges.resize(v.edge_shapes.size());

  // A vertex is the kernel's when an open edge ends at it or a wire edge holds it; a closed
  // edge on its own is a ring.
  std::unordered_set<const void *> seen_vertex;
  for (size_t i = 0; i < v.edge_shapes.size(); ++i) {
    TopoDS_Vertex a, b;
    TopExp::Vertices(v.edge_shapes[i], a, b);
    if (a.IsNull() || b.IsNull()) continue;
    if (!a.IsSame(b) || faceless.count(key(v.edge_shapes[i]))) {
      seen_vertex.insert(key(a));
      seen_vertex.insert(key(b));
    }
  }
  for (TopExp_Explorer ex(shape, TopAbs_VERTEX); ex.More(); ex.Next()) {
    const TopoDS_Vertex &x = TopoDS::Vertex(ex.Current());
    if (!seen_vertex.count(key(x)) || v.vertex_of.count(key(x))) continue;
    v.vertex_of.emplace(key(x), static_cast<int>(v.vertex_shapes.size()));
    v.vertex_shapes.push_back(x);
  }
  // Vertices held directly by a face lie inside it; each becomes an isolated-vertex loop below.
  std::vector<std::pair<int, int>> face_points;  // face, vertex
  for (size_t fi = 0; fi < v.face_shapes.size(); ++fi)
    for (TopoDS_Iterator it(v.face_shapes[fi]); it.More(); it.Next()) {
      if (it.Value().ShapeType() != TopAbs_VERTEX) continue;
      const TopoDS_Vertex &x = TopoDS::Vertex(it.Value());
      if (v.vertex_of.count(key(x))) continue;
      v.vertex_of.emplace(key(x), static_cast<int>(v.vertex_shapes.size()));
      face_points.emplace_back(static_cast<int>(fi), static_cast<int>(v.vertex_shapes.size()));
      v.vertex_shapes.push_back(x);
    }
  std::vector<int> acorns;
  for (TopExp_Explorer ex(shape, TopAbs_VERTEX, TopAbs_EDGE); ex.More(); ex.Next()) {
    const TopoDS_Vertex &x = TopoDS::Vertex(ex.Current());
    if (v.vertex_of.count(key(x))) continue;
    v.vertex_of.emplace(key(x), static_cast<int>(v.vertex_shapes.size()));
    acorns.push_back(static_cast<int>(v.vertex_shapes.size()));
    v.vertex_shapes.push_back(x);
  }
  v.vertices.resize(v.vertex_shapes.size());
  for (size_t i = 0; i < v.edge_shapes.size(); ++i) {
    TopoDS_Vertex a, b;
    TopExp::Vertices(v.edge_shapes[i], a, b);
    TopoView::Edge &e = v.edges[i];
    if (!a.IsNull()) e.v[0] = v.find_vertex(a);
    if (!b.IsNull()) e.v[1] = v.find_vertex(b);
    for (int k = 0; k < 2; ++k) {
      if (e.v[k] < 0) continue;
      if (k == 1 && e.v[1] == e.v[0]) continue;  // a closed edge is listed once at its vertex
      v.vertices[e.v[k]].edges.push_back(static_cast<int>(i));
      v.vertices[e.v[k]].starts.push_back(k == 0);
    }
  }

  // Loops and fins: each wire's edge cycle is cut at its hidden edges; the pieces between two
  // seams run round the period and are winding loops.
  for (size_t fi = 0; fi < v.face_shapes.size(); ++fi) {
    const TopoDS_Face &f = v.face_shapes[fi];
    TopoDS_Wire outer = BRepTools::OuterWire(f);
    for (TopoDS_Iterator it(f); it.More(); it.Next()) {
      if (it.Value().ShapeType() != TopAbs_WIRE) continue;
      const TopoDS_Wire &w = TopoDS::Wire(it.Value());
      std::vector<TopoDS_Edge> occ = wire_edges(w, f);
      std::vector<int> idx(occ.size());
      bool any_hidden = false, seam = false;
      for (size_t k = 0; k < occ.size(); ++k) {
        idx[k] = v.find_edge(occ[k]);
        if (idx[k] < 0) {
          any_hidden = true;
          if (!BRep_Tool::Degenerated(occ[k])) seam = true;
        }
      }
      std::vector<std::vector<size_t>> chains;
      if (!any_hidden) {
        chains.emplace_back();
        for (size_t k = 0; k < occ.size(); ++k) chains.back().push_back(k);
      } else {
        size_t h = 0;
        while (idx[h] >= 0) ++h;
        std::vector<size_t> cur;
        for (size_t s = 1; s <= occ.size(); ++s) {
          size_t k = (h + s) % occ.size();
          if (idx[k] < 0) {
            if (!cur.empty()) chains.push_back(cur);
            cur.clear();
          } else {
            cur.push_back(k);
          }
        }
        if (!cur.empty()) chains.push_back(cur);
      }
      int type = seam ? QZ_LOOP_type_winding_c
                      : (!outer.IsNull() && w.IsSame(outer) ? QZ_LOOP_type_outer_c : QZ_LOOP_type_inner_c);
      for (const auto &chain : chains) {
        if (chain.empty()) continue;
        int li = static_cast<int>(v.loops.size());
        TopoView::Loop loop;
        loop.face = static_cast<int>(fi);
        loop.type = type;
        for (size_t k : chain) {
          TopoView::Fin fin;
          fin.loop = li;
          fin.face = static_cast<int>(fi);
          fin.edge = idx[k];
          fin.positive = occ[k].Orientation() != TopAbs_REVERSED;
          int ni = static_cast<int>(v.fins.size());
          loop.fins.push_back(ni);
          v.edges[fin.edge].fins.push_back(ni);
          v.fins.push_back(fin);
        }
        size_t n = loop.fins.size();
        for (size_t k = 0; k < n; ++k) {
          v.fins[loop.fins[k]].next = loop.fins[(k + 1) % n];
          v.fins[loop.fins[k]].prev = loop.fins[(k + n - 1) % n];
        }
        v.faces[fi].loops.push_back(li);
        v.loops.push_back(std::move(loop));
      }
    }
  }

  for (auto [fi, vi] : face_points) {
    TopoView::Loop loop;
    loop.face = fi;
    loop.type = QZ_LOOP_type_vertex_c;
    loop.vertex = vi;
    v.vertices[vi].loop = static_cast<int>(v.loops.size());
    v.faces[fi].loops.push_back(static_cast<int>(v.loops.size()));
    v.loops.push_back(std::move(loop));
  }

  // Shells and regions.
  auto new_shell = [&](int region, bool inside) {
    v.shells.push_back(TopoView::Shell{});
    v.shells.back().region = region;
    v.shells.back().inside = inside;
    v.regions[region].shells.push_back(static_cast<int>(v.shells.size()) - 1);
    return static_cast<int>(v.shells.size()) - 1;
  };
  int n_solids = 0;
  for (TopExp_Explorer ex(shape, TopAbs_SOLID); ex.More(); ex.Next()) {
    ++n_solids;
    v.regions.push_back(TopoView::Region{true, {}});
    int r = static_cast<int>(v.regions.size()) - 1;
    for (TopoDS_Iterator it(ex.Current()); it.More(); it.Next()) {
      if (it.Value().ShapeType() != TopAbs_SHELL) continue;
      int in = new_shell(r, true);
      int out = new_shell(0, false);
      for (TopExp_Explorer fe(it.Value(), TopAbs_FACE); fe.More(); fe.Next()) {
        int fi = v.find_face(fe.Current());
        if (fi < 0) continue;
        v.shells[out].faces.push_back(fi);
        v.shells[out].orients.push_back(false);
        v.shells[in].faces.push_back(fi);
        v.shells[in].orients.push_back(true);
        v.faces[fi].front_shell = out;
        v.faces[fi].back_shell = in;
      }
    }
  }
  int n_free_faces = 0;
  auto add_sheet_faces = [&](const TopoDS_Shape &holder, int sh) {
    for (TopExp_Explorer fe(holder, TopAbs_FACE); fe.More(); fe.Next()) {
      int fi = v.find_face(fe.Current());
      if (fi < 0 || v.faces[fi].front_shell >= 0) continue;
      ++n_free_faces;
      v.shells[sh].faces.push_back(fi);
      v.shells[sh].orients.push_back(true);
      v.faces[fi].front_shell = v.faces[fi].back_shell = sh;
    }
  };
  for (TopExp_Explorer ex(shape, TopAbs_SHELL, TopAbs_SOLID); ex.More(); ex.Next()) {
    const double volume = enclosed_volume(ex.Current());
    if (volume == 0) {
      add_sheet_faces(ex.Current(), new_shell(0, false));
      continue;
    }
    // A closed sheet encloses a void region of its own, so that the region can be made solid.
    v.regions.push_back(TopoView::Region{false, {}});
    const int out = new_shell(0, false), in = new_shell(static_cast<int>(v.regions.size()) - 1, true);
    const bool outward = volume > 0;  // face normals point away from the enclosed region
    for (TopExp_Explorer fe(ex.Current(), TopAbs_FACE); fe.More(); fe.Next()) {
      int fi = v.find_face(fe.Current());
      if (fi < 0 || v.faces[fi].front_shell >= 0) continue;
      ++n_free_faces;
      v.shells[out].faces.push_back(fi);
      v.shells[out].orients.push_back(!outward);
      v.shells[in].faces.push_back(fi);
      v.shells[in].orients.push_back(outward);
      v.faces[fi].front_shell = outward ? out : in;
      v.faces[fi].back_shell = outward ? in : out;
    }
  }
  for (TopExp_Explorer ex(shape, TopAbs_FACE, TopAbs_SHELL); ex.More(); ex.Next()) {
    int fi = v.find_face(ex.Current());
    if (fi >= 0 && v.faces[fi].front_shell < 0) add_sheet_faces(ex.Current(), new_shell(0, false));
  }
  auto add_wire_edges = [&](const TopoDS_Shape &holder, int sh) {
    for (TopExp_Explorer ee(holder, TopAbs_EDGE); ee.More(); ee.Next()) {
      int ei = v.find_edge(ee.Current());
      if (ei < 0 || v.edges[ei].wire_shell >= 0) continue;
      v.edges[ei].wire_shell = sh;
      v.shells[sh].edges.push_back(ei);
    }
  };
  int n_wire_edges = 0;
  for (TopExp_Explorer ex(shape, TopAbs_WIRE, TopAbs_FACE); ex.More(); ex.Next())
    add_wire_edges(ex.Current(), new_shell(0, false));
  for (TopExp_Explorer ex(shape, TopAbs_EDGE, TopAbs_WIRE); ex.More(); ex.Next()) {
    int ei = v.find_edge(ex.Current());
    if (ei >= 0 && v.edges[ei].wire_shell < 0 && v.edges[ei].fins.empty()) add_wire_edges(ex.Current(), new_shell(0, false));
  }
  for (const auto &e : v.edges)
    if (e.wire_shell >= 0) ++n_wire_edges;
  for (int vi : acorns) {
    int sh = new_shell(0, false);
    v.vertices[vi].acorn_shell = sh;
    v.shells[sh].vertices.push_back(vi);
  }

  if (v.face_shapes.empty()) {
    if (!v.edge_shapes.empty()) v.body_type = acorns.empty() ? QZ_BODY_type_wire_c : QZ_BODY_type_general_c;
    else if (v.vertex_shapes.size() == 1) v.body_type = QZ_BODY_type_minimum_c;
    else v.body_type = v.vertex_shapes.empty() ? QZ_BODY_type_empty_c : QZ_BODY_type_general_c;
  } else if (n_wire_edges || !acorns.empty() || (n_solids && n_free_faces)) {
    v.body_type = QZ_BODY_type_general_c;
  } else {
    v.body_type = n_solids ? QZ_BODY_type_solid_c : QZ_BODY_type_sheet_c;
  }
  return v;
}

std::vector<int> TopoView::face_edges(int face) const {
  std::vector<int> out;
  std::unordered_set<int> seen;
  for (int l : faces[face].loops)
    for (int f : loops[l].fins) push_unique(out, seen, fins[f].edge);
  return out;
}

std::vector<int> TopoView::loop_vertices(int loop) const {
  if (loops[loop].vertex >= 0) return {loops[loop].vertex};
  std::vector<int> out;
  std::unordered_set<int> seen;
  for (int f : loops[loop].fins) {
    const Edge &e = edges[fins[f].edge];
    int first = fins[f].positive ? e.v[0] : e.v[1];
    if (first >= 0) push_unique(out, seen, first);
  }
  return out;
}

std::vector<int> TopoView::face_vertices(int face) const {
  std::vector<int> out;
  std::unordered_set<int> seen;
  for (int l : faces[face].loops)
    for (int x : loop_vertices(l)) push_unique(out, seen, x);
  return out;
}

std::vector<int> TopoView::edge_faces(int edge) const {
  std::vector<int> out;
  std::unordered_set<int> seen;
  for (int f : edges[edge].fins) push_unique(out, seen, fins[f].face);
  return out;
}

std::vector<int> TopoView::vertex_faces(int vertex) const {
  std::vector<int> out;
  std::unordered_set<int> seen;
  if (vertices[vertex].loop >= 0) push_unique(out, seen, loops[vertices[vertex].loop].face);
  for (int e : vertices[vertex].edges)
    for (int f : edge_faces(e)) push_unique(out, seen, f);
  return out;
}

std::vector<int> TopoView::edge_shells(int edge) const {
  std::vector<int> out;
  std::unordered_set<int> seen;
  if (edges[edge].wire_shell >= 0) out.push_back(edges[edge].wire_shell);
  for (int f : edge_faces(edge)) {
    push_unique(out, seen, faces[f].front_shell);
    push_unique(out, seen, faces[f].back_shell);
  }
  return out;
}

std::vector<int> TopoView::vertex_shells(int vertex) const {
  std::vector<int> out;
  std::unordered_set<int> seen;
  if (vertices[vertex].acorn_shell >= 0) out.push_back(vertices[vertex].acorn_shell);
  if (vertices[vertex].loop >= 0) {
    const Face &f = faces[loops[vertices[vertex].loop].face];
    push_unique(out, seen, f.front_shell);
    push_unique(out, seen, f.back_shell);
  }
  for (int e : vertices[vertex].edges)
    for (int s : edge_shells(e)) push_unique(out, seen, s);
  return out;
}

}  // namespace qzk

#include "boolean_support.h"

#include "boolean_split.h"
#include "check_support.h"
#include "explore.h"
#include "flat_set.h"
#include "imprint_support.h"
#include "local_ops.h"
#include "surface_project.h"
#include "topo_view.h"

#include <BOPTools_AlgoTools.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepGProp.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BndLib_Add3dCurve.hxx>
#include <gp_Circ.hxx>
#include <BRepTools.hxx>
#include <BRepTools_ReShape.hxx>
#include <NCollection_DataMap.hxx>
#include <NCollection_IncAllocator.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <gp_Pln.hxx>
#include <GProp_GProps.hxx>
#include <BRep_Builder.hxx>
#include <BRep_CurveRepresentation.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_Tool.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_Plane.hxx>
#include <Geom_Surface.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Wire.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopTools_DataMapOfShapeListOfShape.hxx>
#include <TopTools_DataMapOfShapeShape.hxx>
#include <TopTools_DataMapIteratorOfDataMapOfShapeListOfShape.hxx>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <map>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace qzk {

void trig_range(double a, double b, double t0, double t1, double *lo, double *hi) {
  auto at = [&](double t) { return a * std::cos(t) + b * std::sin(t); };
  *lo = std::min(at(t0), at(t1));
  *hi = std::max(at(t0), at(t1));
  const double phi = std::atan2(b, a);
  for (double k = std::ceil((t0 - phi) / M_PI); phi + k * M_PI <= t1 && k < 1e6; k += 1) {
    const double v = at(phi + k * M_PI);
    *lo = std::min(*lo, v);
    *hi = std::max(*hi, v);
  }
}

std::array<gp_Pnt, 8> box_corners(const Bnd_Box &b) {
  double x0, y0, z0, x1, y1, z1;
  b.Get(x0, y0, z0, x1, y1, z1);
  std::array<gp_Pnt, 8> out;
  for (int i = 0; i < 8; ++i) out[i] = gp_Pnt(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
  return out;
}

void circle_bounds_along(const gp_Circ &c, const gp_XYZ &n, double *lo, double *hi) {
  const double centre = n.Dot(c.Location().XYZ()), r = c.Radius();
  const double margin = 1e-7 + 1e-9 * (std::abs(centre) + r);
  *lo = centre - r - margin;
  *hi = centre + r + margin;
}

void circle_reach_along(const gp_Circ &c, double t0, double t1, const gp_XYZ &n, double *lo, double *hi) {
  const gp_Ax2 &ax = c.Position();
  const double r = c.Radius(), base = n.Dot(ax.Location().XYZ());
  double from = 0, to = 0;
  trig_range(r * n.Dot(ax.XDirection().XYZ()), r * n.Dot(ax.YDirection().XYZ()), t0, t1, &from, &to);
  *lo = std::min(*lo, base + from);
  *hi = std::max(*hi, base + to);
}

void box_reach_along(const Bnd_Box &b, const gp_XYZ &n, double *lo, double *hi) {
  for (const gp_Pnt &p : box_corners(b)) {
    *lo = std::min(*lo, n.Dot(p.XYZ()));
    *hi = std::max(*hi, n.Dot(p.XYZ()));
  }
}
namespace {

const void *key(const TopoDS_Shape &s) { return s.TShape().get(); }

int find_root(std::vector<int> &parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

// Groups shapes of one type that share sub-shapes of another into connected sets.
std::vector<std::vector<TopoDS_Shape>> connected(const std::vector<TopoDS_Shape> &items, TopAbs_ShapeEnum via) {
  std::vector<int> parent(items.size());
  std::iota(parent.begin(), parent.end(), 0);
  std::unordered_map<const void *, int> first;
  for (size_t i = 0; i < items.size(); ++i)
    for (Explorer ex(items[i], via); ex.More(); ex.Next()) {
      auto [it, fresh] = first.emplace(key(ex.Current()), static_cast<int>(i));
      if (!fresh) parent[find_root(parent, static_cast<int>(i))] = find_root(parent, it->second);
    }
  std::map<int, std::vector<TopoDS_Shape>> groups;
  std::vector<int> order;
  for (size_t i = 0; i < items.size(); ++i) {
    int r = find_root(parent, static_cast<int>(i));
    if (!groups.count(r)) order.push_back(r);
    groups[r].push_back(items[i]);
  }
  std::vector<std::vector<TopoDS_Shape>> out;
  for (int r : order) out.push_back(std::move(groups[r]));
  return out;
}

// A point well inside a face's boundary for the side test: its first vertex does (a vertex
// lies on the face's surface exactly), and the test only reads surface normals.
gp_Pnt sample_point(const TopoDS_Face &f) {
  Explorer ex(f, TopAbs_VERTEX);
  return ex.More() ? BRep_Tool::Pnt(TopoDS::Vertex(ex.Current())) : gp_Pnt();
}

// The side of a solid piece: from the sheet faces that bound it. 2 when no sheet face bounds it
// or they disagree (the sheet does not divide the solid there).
int solid_side(const TopoDS_Shape &piece, const std::unordered_map<const void *, TopoDS_Face> &sheet_face_of) {
  int side = 0;
  for (Explorer f(piece, TopAbs_FACE); f.More(); f.Next()) {
    auto it = sheet_face_of.find(key(f.Current()));
    if (it == sheet_face_of.end()) continue;
    const TopoDS_Face &piece_face = TopoDS::Face(f.Current());
    gp_Pnt p = sample_point(piece_face);
    gp_Dir outward, front;
    if (!face_normal_near(piece_face, p, &outward) || !face_normal_near(it->second, p, &front)) continue;
    // Material lies against the outward normal: a piece whose outward normal runs with the
    // sheet's front lies behind the sheet.
    int here = outward.Dot(front) > 0 ? -1 : 1;
    if (side && here != side) return 2;
    side = here;
  }
  return side ? side : 2;
}

// The side of a sheet or wire piece: where its centre lies against the nearest sheet face.
int loose_side(const TopoDS_Shape &piece, const std::vector<TopoDS_Shape> &sheets) {
  GProp_GProps props;
  if (Explorer(piece, TopAbs_FACE).More()) BRepGProp::SurfaceProperties(piece, props);
  else BRepGProp::LinearProperties(piece, props);
  gp_Pnt c = props.CentreOfMass();
  double best = 1e300;
  int side = 2;
  for (const TopoDS_Shape &sh : sheets)
    for (Explorer ex(sh, TopAbs_FACE); ex.More(); ex.Next()) {
      const TopoDS_Face &f = TopoDS::Face(ex.Current());
      SurfaceFoot foot;
      gp_Dir n;
      if (!nearest_on_surface(BRep_Tool::Surface(f), c, &foot) || !face_normal_near(f, c, &n) || foot.distance >= best)
        continue;
      best = foot.distance;
      side = gp_Vec(foot.point, c).Dot(gp_Vec(n)) >= 0 ? 1 : -1;
    }
  return side;
}

}  // namespace

std::vector<TopoDS_Shape> history_images(const Handle(BRepTools_History) &h, const TopoDS_Shape &s) {
  std::vector<TopoDS_Shape> out;
  for_each_image(h, s, [&](const TopoDS_Shape &m) { out.push_back(m); });
  return out;
}

bool face_normal_near(const TopoDS_Face &f, const gp_Pnt &p, gp_Dir *n) {
  Handle(Geom_Surface) surf = BRep_Tool::Surface(f);
  if (surf.IsNull()) return false;
  SurfaceFoot foot;
  if (!nearest_on_surface(surf, p, &foot)) return false;
  GeomLProp_SLProps props(surf, foot.u, foot.v, 1, 1e-9);
  if (!props.IsNormalDefined()) return false;
  *n = props.Normal();
  if (f.Orientation() == TopAbs_REVERSED) n->Reverse();
  return true;
}

Snapshot snapshot_of(const Session &s, const std::vector<QZ_tag_t> &bodies) {
  Snapshot snap;
  for (QZ_tag_t b : bodies)
    if (body_data(s, b)) snap.bodies.push_back(std::static_pointer_cast<const BodyData>(s.find(b)->data));
  return snap;
}

std::vector<TrackRec> track_changes(const Session &s, const Snapshot &before, const Handle(BRepTools_History) &h,
                                    const std::vector<QZ_tag_t> &result_bodies) {
  std::vector<TrackRec> out;
  std::vector<const BodyData *> res;
  for (QZ_tag_t b : result_bodies)
    if (const BodyData *bd = body_data(s, b)) res.push_back(bd);
  struct Ent {
    QZ_tag_t tag;
    const TopoDS_Shape &shape;
  };
  std::vector<Ent> faces, edges;
  for (const auto &bd : before.bodies) {
    const TopoView &v = *bd->view;
    for (size_t i = 0; i < bd->faces.size(); ++i) faces.push_back({bd->faces[i], v.face_shapes[i]});
    for (size_t i = 0; i < bd->edges.size(); ++i) edges.push_back({bd->edges[i], v.edge_shapes[i]});
  }
  for (int kind = 0; kind < 2; ++kind) {
    const auto &ents = kind == 0 ? faces : edges;
    const int klass = kind == 0 ? QZ_CLASS_face : QZ_CLASS_edge;
    auto tag_of = [&](const TopoDS_Shape &sh) -> QZ_tag_t {
      for (const BodyData *bd : res) {
        int i = kind == 0 ? bd->view->find_face(sh) : bd->view->find_edge(sh);
        if (i >= 0) return kind == 0 ? bd->faces[i] : bd->edges[i];
      }
      return 0;
    };
    std::map<QZ_tag_t, std::vector<size_t>> origins_of;  // product -> entities feeding it
    std::vector<QZ_tag_t> product_order;
    for (size_t k = 0; k < ents.size(); ++k) {
      std::vector<QZ_tag_t> prods;
      for (const TopoDS_Shape &m : history_images(h, ents[k].shape))
        if (QZ_tag_t t = tag_of(m)) prods.push_back(t);
      std::sort(prods.begin(), prods.end());
      prods.erase(std::unique(prods.begin(), prods.end()), prods.end());
      if (prods.empty()) {
        out.push_back({QZ_TOPOL_track_delete_c, {ents[k].tag}, {}, klass});
      } else if (prods.size() > 1) {
        out.push_back({QZ_TOPOL_track_split_c, {ents[k].tag}, prods, klass});
      } else {
        if (!origins_of.count(prods[0])) product_order.push_back(prods[0]);
        origins_of[prods[0]].push_back(k);
      }
    }
    std::unordered_set<QZ_tag_t> accounted;
    for (const auto &r : out)
      for (QZ_tag_t p : r.products) accounted.insert(p);
    for (QZ_tag_t p : product_order) {
      accounted.insert(p);
      const auto &ks = origins_of[p];
      std::vector<QZ_tag_t> origs;
      for (size_t k : ks) origs.push_back(ents[k].tag);
      if (ks.size() > 1) {
        out.push_back({QZ_TOPOL_track_merge_c, origs, {p}, klass});
        continue;
      }
      const auto &e = ents[ks[0]];
      bool same = history_images(h, e.shape).size() == 1 && history_images(h, e.shape)[0].IsSame(e.shape);
      if (!same) out.push_back({QZ_TOPOL_track_derive_c, origs, {p}, klass});
    }
    for (const BodyData *bd : res)
      for (QZ_tag_t t : kind == 0 ? bd->faces : bd->edges)
        if (!accounted.count(t)) out.push_back({QZ_TOPOL_track_create_c, {}, {t}, klass});
  }
  return out;
}

QZ_tag_t *kernel_tags(const std::vector<QZ_tag_t> &tags) {
  if (tags.empty()) return nullptr;
  auto *p = static_cast<QZ_tag_t *>(kernel_alloc(tags.size() * sizeof(QZ_tag_t)));
  std::copy(tags.begin(), tags.end(), p);
  return p;
}

int *kernel_ints(const std::vector<int> &values) {
  if (values.empty()) return nullptr;
  auto *p = static_cast<int *>(kernel_alloc(values.size() * sizeof(int)));
  std::copy(values.begin(), values.end(), p);
  return p;
}

void write_tracking(const std::vector<TrackRec> &recs, QZ_TOPOL_track_r_t *out) {
  if (!out) return;
  *out = QZ_TOPOL_track_r_t{0, nullptr};
  if (recs.empty()) return;
  out->track_records =
      static_cast<QZ_TOPOL_track_record_t *>(kernel_alloc(recs.size() * sizeof(QZ_TOPOL_track_record_t)));
  out->n_track_records = static_cast<int>(recs.size());
  for (size_t i = 0; i < recs.size(); ++i) {
    QZ_TOPOL_track_record_t &r = out->track_records[i];
    r.track = recs[i].track;
    r.n_original_topols = static_cast<int>(recs[i].originals.size());
    r.original_topols = kernel_tags(recs[i].originals);
    r.original_classes = kernel_ints(std::vector<int>(recs[i].originals.size(), recs[i].klass));
    r.n_product_topols = static_cast<int>(recs[i].products.size());
    r.product_topols = kernel_tags(recs[i].products);
  }
}

namespace {

// One walk down a shape meeting its faces, edges and vertices in the order three explorers would
// meet them first; first_time(s, k) (k: 0 face, 1 edge, 2 vertex) tells one not met before and
// notes it. A face or edge met again is not gone into: all below it was met when it was first
// met. Three explorers walk every wire of a body three times and every vertex once per edge end.
template <typename FirstTime>
void walk_sub_shapes(const TopoDS_Shape &s, FirstTime first_time) {  // first_time holds a pointer: passed by value
  const TopAbs_ShapeEnum t = s.ShapeType();
  if (t == TopAbs_FACE || t == TopAbs_EDGE || t == TopAbs_VERTEX)
    if (!first_time(s, t == TopAbs_FACE ? 0 : t == TopAbs_EDGE ? 1 : 2) || t == TopAbs_VERTEX) return;
  for (TopoDS_Iterator it(s); it.More(); it.Next()) walk_sub_shapes(it.Value(), first_time);
}

}  // namespace

void map_sub_shapes(const TopoDS_Shape &s, TopTools_IndexedMapOfShape *faces, TopTools_IndexedMapOfShape *edges,
                    TopTools_IndexedMapOfShape *vertices) {
  if (s.IsNull()) return;
  TopTools_IndexedMapOfShape *maps[3] = {faces, edges, vertices};
  auto first_time = [&](const TopoDS_Shape &sub, int k) {
    const int known = maps[k]->Extent();
    return maps[k]->Add(sub) > known;
  };
  walk_sub_shapes(s, first_time);
}

std::vector<TopoDS_Shape> sub_shapes(const std::vector<TopoDS_Shape> &shapes) {
  std::vector<TopoDS_Shape> out;
  if (!general_paths_only()) {
    // One met before is told by its TShape (faces, edges and vertices never share one) where it
    // sits unmoved, as nearly every sub-shape of a body does, and by a map of shapes only
    // otherwise: a map of shapes would hash each one's place and hold a node for it. Kept per
    // thread with their room, which a fresh set would grow again on every walk; a set far larger
    // than this walk needed is dropped, as emptying it sweeps all its room.
    struct Sets {
      FlatSet<const void *> unmoved;
      TopTools_MapOfShape moved;
      std::vector<TopoDS_Shape> met[3];  // the shape's faces, edges and vertices
      size_t room = 0;                   // the most the set has held since it was made
    };
    thread_local Sets sets_here;
    Sets &sets = sets_here;  // reached once: a thread's own object costs a look-up each time
    if (!sets.unmoved.empty() || !sets.moved.IsEmpty()) sets = Sets();  // left so by a walk cut short
    auto first_time = [&sets](const TopoDS_Shape &sub, int k) {
      if (!(sub.Location().IsIdentity() ? sets.unmoved.insert(key(sub)) : sets.moved.Add(sub))) return false;
      sets.met[k].push_back(sub);
      return true;
    };
    for (const TopoDS_Shape &sh : shapes) {
      if (!sh.IsNull()) walk_sub_shapes(sh, first_time);
      for (std::vector<TopoDS_Shape> &m : sets.met) {
        out.insert(out.end(), m.begin(), m.end());
        m.clear();  // holds no shapes past the walk
      }
    }
    const size_t used = sets.unmoved.size();
    sets.room = std::max(sets.room, used);
    if (8 * used < sets.room) {
      sets.unmoved = FlatSet<const void *>();
      sets.room = 0;
    } else {
      sets.unmoved.clear();
    }
    if (!sets.moved.IsEmpty()) sets.moved.Clear();
    return out;
  }
  // The maps live only here: their entries come from one block store, freed at once, rather than
  // one heap allocation each across a large body.
  const Handle(NCollection_IncAllocator) store = new NCollection_IncAllocator();
  TopTools_IndexedMapOfShape maps[3] = {TopTools_IndexedMapOfShape(1, store), TopTools_IndexedMapOfShape(1, store),
                                        TopTools_IndexedMapOfShape(1, store)};  // faces, edges, vertices
  for (const TopoDS_Shape &sh : shapes) {
    int known[3];
    for (int k = 0; k < 3; ++k) known[k] = maps[k].Extent();
    map_sub_shapes(sh, &maps[0], &maps[1], &maps[2]);
    for (int k = 0; k < 3; ++k)
      for (int i = known[k] + 1; i <= maps[k].Extent(); ++i) out.push_back(maps[k](i));
  }
  return out;
}

Handle(BRepTools_History) chain_histories(const std::vector<TopoDS_Shape> &inputs, const Handle(BRepTools_History) &first,
                                          const Handle(BRepTools_History) &second) {
  Handle(BRepTools_History) h = new BRepTools_History();
  // Most sub-shapes of a large body go through both operations untouched, and the rest have a
  // few images each: those are told apart in a short list, a map only past it.
  constexpr size_t kListed = 16;
  std::vector<TopoDS_Shape> fin;
  TopTools_MapOfShape seen;
  for (const TopoDS_Shape &s : inputs) {
    fin.clear();
    if (!seen.IsEmpty()) seen.Clear();
    for_each_image(first, s, [&](const TopoDS_Shape &m) {
      for_each_image(second, m, [&](const TopoDS_Shape &m2) {
        if (fin.size() < kListed) {
          if (std::none_of(fin.begin(), fin.end(), [&](const TopoDS_Shape &x) { return x.IsSame(m2); }))
            fin.push_back(m2);
          return;
        }
        if (seen.IsEmpty())
          for (const TopoDS_Shape &x : fin) seen.Add(x);
        if (seen.Add(m2)) fin.push_back(m2);
      });
    });
    if (fin.empty()) {
      h->Remove(s);
    } else if (!(fin.size() == 1 && fin[0].IsSame(s))) {
      for (const TopoDS_Shape &m : fin)
        if (m.ShapeType() == s.ShapeType()) h->AddModified(s, m);
    }
  }
  return h;
}

std::vector<TopoDS_Shape> pieces_of(const TopoDS_Shape &result) {
  std::vector<TopoDS_Shape> out;
  if (result.IsNull()) return out;
  for (Explorer ex(result, TopAbs_SOLID); ex.More(); ex.Next()) out.push_back(ex.Current());
  // Most results are solids alone: the faces and edges of the whole result are gathered only
  // when something lies outside the solids (outside the faces), which may still be theirs.
  TopTools_MapOfShape in_solid, in_face;
  bool solids_mapped = false;
  std::vector<TopoDS_Shape> faces;
  for (Explorer ex(result, TopAbs_FACE, TopAbs_SOLID); ex.More(); ex.Next()) {
    if (!solids_mapped) {
      for (Explorer so(result, TopAbs_SOLID); so.More(); so.Next())
        for (Explorer f(so.Current(), TopAbs_FACE); f.More(); f.Next()) in_solid.Add(f.Current());
      solids_mapped = true;
      // Beside solids, a closed shell is a void cell (it may close on the solids' own faces):
      // it stays whole, not regrouped with the loose faces.
      if (!out.empty())
        for (Explorer sh(result, TopAbs_SHELL, TopAbs_SOLID); sh.More(); sh.Next()) {
          if (!BRep_Tool::IsClosed(sh.Current())) continue;
          out.push_back(sh.Current());
          for (Explorer f(sh.Current(), TopAbs_FACE); f.More(); f.Next()) in_face.Add(f.Current());
        }
    }
    if (!in_solid.Contains(ex.Current()) && in_face.Add(ex.Current())) faces.push_back(ex.Current());
  }
  BRep_Builder bb;
  for (const auto &group : connected(faces, TopAbs_EDGE)) {
    TopoDS_Shell shell;
    bb.MakeShell(shell);
    for (const TopoDS_Shape &f : group) bb.Add(shell, f);
    out.push_back(shell);
  }
  TopTools_MapOfShape face_edges;
  bool faces_mapped = false;
  std::vector<TopoDS_Shape> edges;
  TopTools_MapOfShape seen_edges;
  for (Explorer ex(result, TopAbs_EDGE, TopAbs_FACE); ex.More(); ex.Next()) {
    if (!faces_mapped) {
      for (Explorer f(result, TopAbs_FACE); f.More(); f.Next())
        for (Explorer e(f.Current(), TopAbs_EDGE); e.More(); e.Next()) face_edges.Add(e.Current());
      faces_mapped = true;
    }
    if (!face_edges.Contains(ex.Current()) && seen_edges.Add(ex.Current())) edges.push_back(ex.Current());
  }
  for (const auto &group : connected(edges, TopAbs_VERTEX)) {
    TopoDS_Compound wire;
    bb.MakeCompound(wire);
    for (const TopoDS_Shape &e : group) bb.Add(wire, e);
    out.push_back(wire);
  }
  return out;
}

TopoDS_Shape assemble(const std::vector<TopoDS_Shape> &pieces) {
  if (pieces.empty()) return TopoDS_Shape();
  if (pieces.size() == 1) return pieces[0];
  BRep_Builder bb;
  TopoDS_Compound c;
  bb.MakeCompound(c);
  for (const TopoDS_Shape &p : pieces) bb.Add(c, p);
  return c;
}

std::vector<TopoDS_Shape> no_merge_edges(const Session &s, const std::vector<QZ_tag_t> &bodies) {
  std::vector<TopoDS_Shape> out;
  auto it = s.attdef_by_name.find(QZ_ATTDEF_no_merge_name);
  if (it == s.attdef_by_name.end()) return out;
  for (QZ_tag_t b : bodies) {
    const BodyData *bd = body_data(s, b);
    if (!bd) continue;
    for (size_t i = 0; i < bd->edges.size(); ++i) {
      const Slot *e = s.find(bd->edges[i]);
      if (!e || !e->attribs) continue;
      for (QZ_tag_t a : *e->attribs) {
        const AttribData *ad = data_of<AttribData>(s.find(a));
        if (ad && ad->attdef == it->second) {
          out.push_back(bd->view->edge_shapes[i]);
          break;
        }
      }
    }
  }
  return out;
}

namespace {

// A surface that is a plane itself, not one seen through a trim or an offset: the adaptor would
// call it a plane and read that plane from it. An adaptor costs a few heap blocks, and the merge
// asks this of most faces it looks at; any other surface goes to the adaptor.
bool bare_plane(const Handle(Geom_Surface) &s) {
  return !s.IsNull() && s->DynamicType() == STANDARD_TYPE(Geom_Plane) && !general_paths_only();
}

bool on_plane(const TopoDS_Face &f) {
  TopLoc_Location at;
  if (bare_plane(BRep_Tool::Surface(f, at))) return true;
  return BRepAdaptor_Surface(f, Standard_False).GetType() == GeomAbs_Plane;
}

// A face's surface as the test below reads it, read once per face: every edge asks of both its
// faces, and a body's faces are most of them on surfaces of their own.
struct SurfaceKind {
  Handle(Geom_Surface) surface;
  TopLoc_Location at;
  GeomAbs_SurfaceType type = GeomAbs_OtherSurface;
  gp_Pln plane;  // when a plane, as placed
};

class SurfaceKinds {
 public:
  explicit SurfaceKinds(const Handle(NCollection_BaseAllocator) &store) : kinds_(1, store) {}
  const SurfaceKind &of(const TopoDS_Face &f) {
    if (const SurfaceKind *k = kinds_.Seek(f)) return *k;
    SurfaceKind k;
    k.surface = BRep_Tool::Surface(f, k.at);
    if (bare_plane(k.surface)) {
      // What the adaptor answers for a plane, without building one.
      k.type = GeomAbs_Plane;
      k.plane = Handle(Geom_Plane)::DownCast(k.surface)->Pln().Transformed(k.at.Transformation());
    } else if (!k.surface.IsNull()) {
      const BRepAdaptor_Surface g(f, Standard_False);
      k.type = g.GetType();
      if (k.type == GeomAbs_Plane) k.plane = g.Plane();
    }
    return *kinds_.Bound(f, k);
  }

 private:
  NCollection_DataMap<TopoDS_Shape, SurfaceKind, TopTools_ShapeMapHasher> kinds_;
};

// Whether the merge could take the faces either side of an edge as one surface: a superset of
// what it joins. Two planes must lie on one another within the loose reach below; two curved
// surfaces always could; a plane and a curved analytic surface never.
bool could_join(const SurfaceKind &a, const SurfaceKind &b) {
  // Far looser than the merge's own tolerances, so that no pair it would join is passed over.
  constexpr double kAngle = 1e-4, kGap = 1e-3;
  if (a.surface.IsNull() || b.surface.IsNull() || (a.surface == b.surface && a.at == b.at)) return true;
  const auto analytic = [](GeomAbs_SurfaceType t) {
    return t == GeomAbs_Plane || t == GeomAbs_Cylinder || t == GeomAbs_Cone || t == GeomAbs_Sphere ||
           t == GeomAbs_Torus;
  };
  const bool pa = a.type == GeomAbs_Plane, pb = b.type == GeomAbs_Plane;
  if (pa && pb) return a.plane.Axis().IsParallel(b.plane.Axis(), kAngle) && a.plane.Distance(b.plane.Location()) < kGap;
  if ((pa && analytic(b.type)) || (pb && analytic(a.type))) return false;
  return true;
}

// An edge that can be joined to another at one of its ends: neither degenerate nor closed.
bool open_edge(const TopoDS_Edge &e) {
  if (BRep_Tool::Degenerated(e)) return false;
  TopoDS_Vertex v1, v2;
  TopExp::Vertices(e, v1, v2);
  return !v1.IsNull() && !v2.IsNull() && !v1.IsSame(v2);
}

// Whether the edge holds a curve or polygon on a closed surface or triangulation at all: only
// then can it be a seam of some face (BRep_Tool::IsClosed asks each face's surface for it).
bool maybe_a_seam(const TopoDS_Edge &e) {
  const auto *te = dynamic_cast<const BRep_TEdge *>(e.TShape().get());
  if (!te) return true;
  for (const Handle(BRep_CurveRepresentation) &cr : te->Curves())
    if (cr->IsCurveOnClosedSurface() || cr->IsPolygonOnClosedTriangulation() || cr->IsPolygonOnClosedSurface())
      return true;
  return false;
}

// A seam of one of its faces, or degenerate: the merge joins the edges at a vertex past these.
bool passed_over(const TopoDS_Edge &e, const TopTools_IndexedDataMapOfShapeListOfShape &edge_faces) {
  if (BRep_Tool::Degenerated(e)) return true;
  if (!maybe_a_seam(e)) return false;
  if (const TopTools_ListOfShape *fs = edge_faces.Seek(e))
    for (const TopoDS_Shape &f : *fs)
      if (BRep_Tool::IsClosed(e, TopoDS::Face(f))) return true;
  return false;
}

// The faces the merge could change: both faces of an edge not kept whose sides could be one
// surface, and the faces about a vertex where two open edges could be all that is left, seams
// aside, once the merge has taken out some of those edges (it joins such edges; a face left out
// would hold its edges there apart). A kept edge holds its faces apart in the merge (it never
// joins faces across one): a flat pattern's bend lines leave many faces joined only across such
// edges.
TopTools_MapOfShape faces_the_merge_could_change(const TopTools_IndexedDataMapOfShapeListOfShape &edge_faces,
                                                 const TopTools_IndexedDataMapOfShapeListOfShape &vertex_edges,
                                                 const TopTools_MapOfShape &keep,
                                                 const Handle(NCollection_BaseAllocator) &store) {
  TopTools_MapOfShape out(1, store), could_go(1, store);  // could_go: edges the merge could take out
  SurfaceKinds kinds(store);
  const bool across_kept = general_paths_only();
  for (int i = 1; i <= edge_faces.Extent(); ++i) {
    if (!across_kept && keep.Contains(edge_faces.FindKey(i))) continue;
    const TopTools_ListOfShape &fs = edge_faces(i);
    for (auto a = fs.cbegin(); a != fs.cend(); ++a)
      for (auto b = std::next(a); b != fs.cend(); ++b)
        if (!a->IsSame(*b) && could_join(kinds.of(TopoDS::Face(*a)), kinds.of(TopoDS::Face(*b)))) {
          out.Add(*a);
          out.Add(*b);
          could_go.Add(edge_faces.FindKey(i));
        }
  }
  std::vector<TopoDS_Edge> joined;
  for (int i = 1; i <= vertex_edges.Extent(); ++i) {
    joined.clear();
    for (const TopoDS_Shape &e : vertex_edges(i))
      if (!passed_over(TopoDS::Edge(e), edge_faces)) joined.push_back(TopoDS::Edge(e));
    if (joined.size() < 2) continue;
    // The edges that stay whatever the merge does must be among the two left.
    const size_t staying = std::count_if(joined.begin(), joined.end(), [&](const TopoDS_Edge &e) { return !could_go.Contains(e); });
    if (staying > 2) continue;
    bool two_left = false;
    for (size_t a = 0; a < joined.size() && !two_left; ++a)
      for (size_t b = a + 1; b < joined.size() && !two_left; ++b) {
        const auto among = [&](const TopoDS_Edge &e) { return e.IsSame(joined[a]) || e.IsSame(joined[b]) || could_go.Contains(e); };
        two_left = std::all_of(joined.begin(), joined.end(), among) && open_edge(joined[a]) && open_edge(joined[b]);
      }
    if (!two_left) continue;
    for (const TopoDS_Shape &e : vertex_edges(i))
      if (const TopTools_ListOfShape *fs = edge_faces.Seek(e))
        for (const TopoDS_Shape &f : *fs) out.Add(f);
  }
  return out;
}

// Each edge with its faces and each vertex with its edges (each listed once), as the library's
// two ancestor maps give them, in one walk: those go through every edge of the body twice and
// every vertex once per edge end, each per boolean. Each edge's vertices are read once; edges
// outside faces are gone through after.
void map_faces_and_edges_about(const TopoDS_Shape &shape, TopTools_IndexedDataMapOfShapeListOfShape &edge_faces,
                               TopTools_IndexedDataMapOfShapeListOfShape &vertex_edges) {
  // True when the key is new to the map.
  const auto add = [](TopTools_IndexedDataMapOfShapeListOfShape &m, const TopoDS_Shape &key, const TopoDS_Shape &up) {
    int i = m.FindIndex(key);
    const bool fresh = i == 0;
    if (fresh) i = m.Add(key, TopTools_ListOfShape(m.Allocator()));
    TopTools_ListOfShape &list = m(i);
    if (std::none_of(list.cbegin(), list.cend(), [&](const TopoDS_Shape &x) { return x.IsSame(up); })) list.Append(up);
    return fresh;
  };
  const auto about_edge = [&](const TopoDS_Shape &e) {
    for (TopoDS_Iterator v(e); v.More(); v.Next())
      if (v.Value().ShapeType() == TopAbs_VERTEX) add(vertex_edges, v.Value(), e);
  };
  const auto on_face = [&](const TopoDS_Shape &e, const TopoDS_Shape &f) {
    if (add(edge_faces, e, f)) about_edge(e);
  };
  for (Explorer f(shape, TopAbs_FACE); f.More(); f.Next())
    for (TopoDS_Iterator w(f.Current()); w.More(); w.Next()) {
      if (w.Value().ShapeType() == TopAbs_EDGE) on_face(w.Value(), f.Current());
      if (w.Value().ShapeType() != TopAbs_WIRE) continue;
      for (TopoDS_Iterator e(w.Value()); e.More(); e.Next())
        if (e.Value().ShapeType() == TopAbs_EDGE) on_face(e.Value(), f.Current());
    }
  for (Explorer e(shape, TopAbs_EDGE, TopAbs_FACE); e.More(); e.Next()) about_edge(e.Current());
}

// The merge over the whole shape.
TopoDS_Shape merge_whole(const TopoDS_Shape &shape, const TopTools_MapOfShape &keep, Handle(BRepTools_History) *merged) {
  ShapeUpgrade_UnifySameDomain usd(shape, Standard_True, Standard_True, Standard_False);
  if (!keep.IsEmpty()) usd.KeepShapes(keep);
  usd.Build();
  *merged = usd.History();
  return usd.Shape();
}

// The normal of a face at (u, v), turned with the face.
bool face_normal(const TopoDS_Face &f, double u, double v, gp_Dir *n) {
  const BRepAdaptor_Surface s(f, Standard_False);
  gp_Pnt p;
  gp_Vec du, dv;
  s.D1(u, v, p, du, dv);
  const gp_Vec cross = du.Crossed(dv);
  if (cross.Magnitude() < gp::Resolution()) return false;
  *n = gp_Dir(f.Orientation() == TopAbs_REVERSED ? -cross : cross);
  return true;
}

// Whether the merged face g, as given, faces the way the old face f does at f's middle.
bool turned_like(const TopoDS_Face &f, const TopoDS_Face &g, bool *same) {
  TopLoc_Location at_f, at_g;
  const Handle(Geom_Surface) &sf = BRep_Tool::Surface(f, at_f), &sg = BRep_Tool::Surface(g, at_g);
  if (bare_plane(sf) && bare_plane(sg)) {
    // A plane's normal is the same everywhere: no middle (whose bounds walk every edge of the
    // face, holes and all) and no projection are needed.
    const auto normal = [](const Handle(Geom_Surface) &s, const TopLoc_Location &at, const TopoDS_Face &face) {
      const gp_Ax3 pos = Handle(Geom_Plane)::DownCast(s)->Position().Transformed(at.Transformation());
      gp_Vec n = gp_Vec(pos.XDirection()).Crossed(gp_Vec(pos.YDirection()));
      if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
      return n;
    };
    *same = normal(sf, at_f, f).Dot(normal(sg, at_g, g)) > 0;
    return true;
  }
  // The bounds are read once: each reading walks every edge of the face.
  double u0, u1, v0, v1;
  BRepTools::UVBounds(f, u0, u1, v0, v1);
  gp_Dir nf;
  if (!face_normal(f, (u0 + u1) / 2, (v0 + v1) / 2, &nf)) return false;
  const gp_Pnt p = BRepAdaptor_Surface(f).Value((u0 + u1) / 2, (v0 + v1) / 2);
  SurfaceFoot foot;
  if (!nearest_on_surface(BRep_Tool::Surface(g), p, &foot)) return false;
  GeomLProp_SLProps props(BRep_Tool::Surface(g), foot.u, foot.v, 1, 1e-9);
  if (!props.IsNormalDefined()) return false;
  gp_Dir ng = props.Normal();
  if (g.Orientation() == TopAbs_REVERSED) ng.Reverse();
  *same = nf.Dot(ng) > 0;
  return true;
}

// A plane face's inner loops that the merge cannot touch, every edge of them on a face outside
// the merged part (the walls of a hole), as the face holds them; the outer loop is never one.
std::vector<TopoDS_Shape> loops_past_the_merge(const TopoDS_Face &f, const TopTools_MapOfShape &part,
                                               const TopTools_IndexedDataMapOfShapeListOfShape &edge_faces) {
  if (f.NbChildren() < 2 || !on_plane(f)) return {};
  // The outer loop is sought (by the bounds of every loop) only once some loop lies past the
  // merge: most faces of the part have none.
  TopoDS_Wire outer;
  bool outer_read = false;
  std::vector<TopoDS_Shape> out;
  for (TopoDS_Iterator w(f, false, false); w.More(); w.Next()) {
    if (w.Value().ShapeType() != TopAbs_WIRE) continue;
    if (outer_read && w.Value().Moved(f.Location()).IsSame(outer)) continue;
    bool beyond = true;
    for (Explorer e(w.Value(), TopAbs_EDGE); e.More() && beyond; e.Next()) {
      const TopTools_ListOfShape *fs = edge_faces.Seek(e.Current().Moved(f.Location()));
      bool outside = false;
      if (fs)
        for (const TopoDS_Shape &g : *fs) outside = outside || !part.Contains(g);
      beyond = outside;
    }
    if (!beyond) continue;
    if (!outer_read) {
      outer = BRepTools::OuterWire(f);
      outer_read = true;
      if (outer.IsNull()) return {};
      if (w.Value().Moved(f.Location()).IsSame(outer)) continue;
    }
    out.push_back(w.Value());
  }
  return out;
}

// The face with its wires (as it holds them) but those given, in its place and sense.
TopoDS_Face face_without(const TopoDS_Face &f, const std::vector<TopoDS_Shape> &drop) {
  std::vector<TopoDS_Shape> kept;
  for (TopoDS_Iterator w(f, false, false); w.More(); w.Next())
    if (std::none_of(drop.begin(), drop.end(), [&](const TopoDS_Shape &d) { return d.IsSame(w.Value()); }))
      kept.push_back(w.Value());
  return face_with(f, kept);
}

// The face with the given wires added, each given as it is to run on the face as placed.
TopoDS_Face face_adding(const TopoDS_Face &f, const std::vector<TopoDS_Shape> &placed) {
  std::vector<TopoDS_Shape> wires;
  for (TopoDS_Iterator w(f, false, false); w.More(); w.Next()) wires.push_back(w.Value());
  for (const TopoDS_Shape &w : placed) wires.push_back(held_as(f, w));
  return face_with(f, wires);
}

std::atomic<int> g_merges_without_edge_pass{0};

// The merge over the faces it could change only, the rest of the shape kept as it is: the
// edges and vertices those faces share with the rest are held, and the merged faces are put in
// place of theirs. A plane face's holes whose walls lie outside the part are left out of the
// merge and put back into the face it merges into (the merge's cost grows with every loop it is
// handed, and a face with many holes is handed to it after every join). False when that cannot
// be done exactly (the whole merge decides then).
bool merge_part(const TopoDS_Shape &shape, const TopTools_MapOfShape &part, const TopTools_MapOfShape &keep,
                const TopTools_IndexedDataMapOfShapeListOfShape &edge_faces,
                const TopTools_IndexedDataMapOfShapeListOfShape &vertex_edges,
                const Handle(NCollection_BaseAllocator) &store, TopoDS_Shape *out, Handle(BRepTools_History) *merged) {
  BRep_Builder bb;
  TopoDS_Compound region;
  bb.MakeCompound(region);
  std::vector<TopoDS_Shape> faces;  // as the shape holds them, each once
  std::vector<TopoDS_Shape> given;  // each as the merge is given it: without the holes past it
  std::vector<std::vector<TopoDS_Shape>> held_loops;  // those holes, placed as the face runs them
  faces.reserve(part.Extent());
  given.reserve(part.Extent());
  held_loops.reserve(part.Extent());
  // The maps below live only through this merge: their entries come from the merge's store.
  TopTools_MapOfShape placed(1, store);
  auto take = [&](const TopoDS_Shape &f) {
    faces.push_back(f);
    const std::vector<TopoDS_Shape> past = loops_past_the_merge(TopoDS::Face(f), part, edge_faces);
    given.push_back(past.empty() ? f : face_without(TopoDS::Face(f), past));
    held_loops.emplace_back();
    for (const TopoDS_Shape &w : past)
      held_loops.back().push_back(w.Moved(f.Location()).Oriented(TopAbs::Compose(f.Orientation(), w.Orientation())));
    return given.back();
  };
  // The faces go in shell by shell, so that the merge joins only faces of one shell, as it does
  // over the whole shape; faces outside shells go in loose.
  for (Explorer sh(shape, TopAbs_SHELL); sh.More(); sh.Next()) {
    TopoDS_Shell shell;
    bb.MakeShell(shell);
    bool any = false;
    for (Explorer f(sh.Current(), TopAbs_FACE); f.More(); f.Next())
      if (part.Contains(f.Current()) && placed.Add(f.Current())) {
        bb.Add(shell, take(f.Current()));
        any = true;
      }
    if (any) bb.Add(region, shell);
  }
  for (Explorer f(shape, TopAbs_FACE, TopAbs_SHELL); f.More(); f.Next())
    if (part.Contains(f.Current()) && placed.Add(f.Current())) bb.Add(region, take(f.Current()));
  TopTools_MapOfShape hold(1, store), region_edges(1, store);
  for (TopTools_MapOfShape::Iterator k(keep); k.More(); k.Next()) hold.Add(k.Key());
  std::vector<TopoDS_Shape> edges, vertices, border;
  TopTools_MapOfShape region_vertices(1, store);
  for (const TopoDS_Shape &f : given)
    for (Explorer e(f, TopAbs_EDGE); e.More(); e.Next())
      if (region_edges.Add(e.Current())) edges.push_back(e.Current());
  for (const TopoDS_Shape &e : edges) {
    const TopTools_ListOfShape *fs = edge_faces.Seek(e);
    bool outside = false;
    if (fs)
      for (const TopoDS_Shape &f : *fs) outside = outside || !part.Contains(f);
    if (outside) {
      hold.Add(e);
      border.push_back(e);
    }
    for (Explorer v(e, TopAbs_VERTEX); v.More(); v.Next()) {
      if (region_vertices.Add(v.Current())) vertices.push_back(v.Current());
      const TopTools_ListOfShape *es = vertex_edges.Seek(v.Current());
      bool shared = outside;
      if (es)
        for (const TopoDS_Shape &other : *es) shared = shared || !region_edges.Contains(other);
      if (shared && hold.Add(v.Current())) border.push_back(v.Current());
    }
  }
  // The merge joins no edges at a vertex it keeps: with every vertex of the part kept, its pass
  // over the edges would look at each of them and change nothing.
  const bool edges_stay = !general_paths_only() && std::all_of(vertices.begin(), vertices.end(),
                                                               [&](const TopoDS_Shape &v) { return hold.Contains(v); });
  ShapeUpgrade_UnifySameDomain usd(region, edges_stay ? Standard_False : Standard_True, Standard_True, Standard_False);
  usd.KeepShapes(hold);
  usd.Build();
  const Handle(BRepTools_History) h = usd.History();
  if (usd.Shape().IsNull() || h.IsNull()) return false;
  // What the rest of the shape shares with the region must come through untouched.
  for (const TopoDS_Shape &s : border)
    if (h->IsRemoved(s) || !h->Modified(s).IsEmpty()) return false;
  // Each merged face with the holes its faces held past the merge, run as on the merged face.
  struct Image {
    TopoDS_Shape face;
    bool same;
  };
  std::vector<Image> images(faces.size());
  TopTools_DataMapOfShapeListOfShape holes(1, store);  // by merged face
  for (size_t i = 0; i < faces.size(); ++i) {
    if (h->IsRemoved(given[i])) continue;
    const TopTools_ListOfShape &m = h->Modified(given[i]);
    if (m.IsEmpty()) continue;  // untouched: the face stays as it was, holes and all
    if (m.Extent() != 1 || m.First().ShapeType() != TopAbs_FACE) return false;
    bool same = true;
    if (!turned_like(TopoDS::Face(faces[i]), TopoDS::Face(m.First()), &same)) return false;
    images[i] = {m.First(), same};
    if (!holes.IsBound(images[i].face)) holes.Bind(images[i].face, TopTools_ListOfShape(store));
    for (const TopoDS_Shape &w : held_loops[i]) holes(images[i].face).Append(images[i].same ? w : w.Reversed());
  }
  TopTools_DataMapOfShapeShape whole(1, store);  // each merged face with its holes back
  for (TopTools_DataMapIteratorOfDataMapOfShapeListOfShape it(holes); it.More(); it.Next())
    whole.Bind(it.Key(), it.Value().IsEmpty() ? it.Key()
                                              : face_adding(TopoDS::Face(it.Key()), std::vector<TopoDS_Shape>(
                                                                                        it.Value().begin(), it.Value().end())));
  Handle(BRepTools_History) step = new BRepTools_History();
  BRepTools_ReShape swap;
  TopTools_MapOfShape used(1, store);
  for (size_t i = 0; i < faces.size(); ++i) {
    const TopoDS_Shape &f = faces[i];
    if (h->IsRemoved(given[i])) {
      swap.Remove(f);
      step->Remove(f);
      continue;
    }
    if (images[i].face.IsNull()) continue;
    const TopoDS_Shape &now = whole.Find(images[i].face);
    step->AddModified(f, now);
    if (!used.Add(now)) {
      swap.Remove(f);
      continue;
    }
    swap.Replace(f, images[i].same ? now : now.Reversed());
  }
  for (const std::vector<TopoDS_Shape> *group : {&edges, &vertices})
    for (const TopoDS_Shape &s : *group) {
      if (h->IsRemoved(s)) step->Remove(s);
      else
        for (const TopoDS_Shape &m : h->Modified(s)) step->AddModified(s, m);
    }
  // Only faces are swapped: nothing below them needs a look.
  *out = swap.Apply(shape, TopAbs_FACE);
  *merged = step;
  if (out->IsNull()) return false;
  if (edges_stay) ++g_merges_without_edge_pass;
  return true;
}

}  // namespace

TopoDS_Shape merge_redundant(const TopoDS_Shape &shape, const std::vector<TopoDS_Shape> &keep_edges,
                             const std::vector<TopoDS_Shape> &inputs, Handle(BRepTools_History) *history,
                             bool whole) {
  // The maps and their lists live only through this merge: one block store serves them all.
  const Handle(NCollection_IncAllocator) store = new NCollection_IncAllocator();
  TopTools_MapOfShape keep(1, store);
  for (const TopoDS_Shape &e : keep_edges)
    for_each_image(*history, e, [&](const TopoDS_Shape &m) { keep.Add(m); });
  // The merge over a large body costs the whole body each time, though a boolean leaves most of
  // it as the last merge left it: only the faces the merge could change go through it.
  TopTools_IndexedDataMapOfShapeListOfShape edge_faces(1, store), vertex_edges(1, store);
  map_faces_and_edges_about(shape, edge_faces, vertex_edges);
  const TopTools_MapOfShape part =
      whole ? TopTools_MapOfShape() : faces_the_merge_could_change(edge_faces, vertex_edges, keep, store);
  if (!whole && part.IsEmpty()) return shape;
  TopTools_IndexedMapOfShape all_faces(1, store);
  map_shapes(shape, TopAbs_FACE, all_faces);
  TopoDS_Shape merged;
  Handle(BRepTools_History) step;
  // A part near the whole is merged whole: putting it back would cost more than it saves.
  const bool small = !whole && 2 * part.Extent() < all_faces.Extent();
  bool done = false;
  if (small) {
    // A part OpenCASCADE refuses is left to the whole merge, which answers as it always did.
    try {
      done = merge_part(shape, part, keep, edge_faces, vertex_edges, store, &merged, &step);
    } catch (const Standard_Failure &) {
      done = false;
    }
  }
  if (!done) merged = merge_whole(shape, keep, &step);
  if (merged.IsNull()) return shape;
  *history = chain_histories(inputs, *history, step);
  return merged;
}

int merges_without_edge_pass() { return g_merges_without_edge_pass; }

namespace {

std::mutex outward_lock;
std::deque<TopoDS_Shape> &outward() {
  static std::deque<TopoDS_Shape> solids;  // holding them keeps their addresses from being reused
  return solids;
}

bool keeps_handedness(const TopoDS_Shape &s) { return !s.Location().Transformation().IsNegative(); }

}  // namespace

void note_outward_solids(const TopoDS_Shape &checked) {
  constexpr size_t kRemembered = 64;
  std::lock_guard<std::mutex> hold(outward_lock);
  std::deque<TopoDS_Shape> &known = outward();
  for (Explorer so(checked, TopAbs_SOLID); so.More(); so.Next())
    if (keeps_handedness(so.Current())) known.push_back(so.Current());
  while (known.size() > kRemembered) known.pop_front();
}

bool solids_known_outward(const std::vector<TopoDS_Shape> &shapes) {
  std::lock_guard<std::mutex> hold(outward_lock);
  const std::deque<TopoDS_Shape> &known = outward();
  for (const TopoDS_Shape &shape : shapes)
    for (Explorer so(shape, TopAbs_SOLID); so.More(); so.Next()) {
      const TopoDS_Shape &s = so.Current();
      if (!keeps_handedness(s) || std::none_of(known.begin(), known.end(), [&](const TopoDS_Shape &k) {
            return k.TShape() == s.TShape() && k.Orientation() == s.Orientation();
          }))
        return false;
    }
  return true;
}

namespace {

// Where an edge reaches along a direction: exact for lines and circles, the corners of its box
// otherwise (wider, never narrower).
struct EdgeReach {
  enum { kPoints, kArc } kind = kPoints;
  std::vector<gp_Pnt> points;  // the ends of a line, the box corners of any other curve
  gp_Circ circle;
  double t0 = 0, t1 = 0;
  void extend(const gp_Dir &n, double *lo, double *hi) const {
    const gp_XYZ d = n.XYZ();
    if (kind == kArc) return circle_reach_along(circle, t0, t1, d, lo, hi);
    for (const gp_Pnt &p : points) {
      const double x = p.XYZ().Dot(d);
      *lo = std::min(*lo, x);
      *hi = std::max(*hi, x);
    }
  }
};

EdgeReach reach_of(const TopoDS_Edge &e) {
  EdgeReach r;
  const BRepAdaptor_Curve c(e);
  const double t0 = c.FirstParameter(), t1 = c.LastParameter();
  if (c.GetType() == GeomAbs_Line) {
    r.points = {c.Value(t0), c.Value(t1)};
  } else if (c.GetType() == GeomAbs_Circle && t0 <= t1) {
    r.kind = EdgeReach::kArc;
    r.circle = c.Circle();
    r.t0 = t0;
    r.t1 = t1;
  } else {
    Bnd_Box box;
    BndLib_Add3dCurve::Add(c, 0., box);
    if (box.IsVoid()) return {};
    const std::array<gp_Pnt, 8> corners = box_corners(box);
    r.points.assign(corners.begin(), corners.end());
  }
  return r;
}

// Whether a solid of planes and cylinders is inside out, read off the plane faces that lie where
// it reaches furthest along some plane's normal: the solid lies all to one side of such a face,
// so the face's own normal tells whether it points out. Its reach is on its edges: a plane or a
// cylinder reaches no further inside a face than on the face's edges (a cylinder's furthest
// line runs along its axis until it meets one). This holds only for one closed shell
// whose faces agree in sense (each edge run once each way), which is checked; nothing when the
// solid is not such a one or no face lies at its reach, so that OpenCASCADE's test decides.
std::optional<bool> inside_out_by_reach(const TopoDS_Shape &solid) {
  int shells = 0;
  for (TopoDS_Iterator it(solid); it.More(); it.Next())
    if (it.Value().ShapeType() != TopAbs_SHELL || ++shells > 1) return std::nullopt;
  if (shells != 1) return std::nullopt;
  struct PlaneFace {
    gp_Dir axis;     // the plane's axis, placed
    double offset;   // along the axis
    bool out_along;  // the face's normal runs with the axis
  };
  std::vector<PlaneFace> planes;
  TopTools_IndexedMapOfShape edges;
  std::vector<std::array<int, 2>> runs;  // each edge's forward and reversed uses
  for (Explorer f(solid, TopAbs_FACE); f.More(); f.Next()) {
    const TopoDS_Face &face = TopoDS::Face(f.Current());
    const TopAbs_Orientation fo = face.Orientation();
    if (fo != TopAbs_FORWARD && fo != TopAbs_REVERSED) return std::nullopt;
    const BRepAdaptor_Surface s(face, Standard_False);
    if (s.GetType() == GeomAbs_Plane) {
      const gp_Pln pl = s.Plane();
      const gp_Dir axis = pl.Axis().Direction();
      planes.push_back({axis, pl.Location().XYZ().Dot(axis.XYZ()), pl.Direct() == (fo == TopAbs_FORWARD)});
    } else if (s.GetType() != GeomAbs_Cylinder) {
      return std::nullopt;
    }
    for (Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
      const TopAbs_Orientation eo = e.Current().Orientation();
      if (eo != TopAbs_FORWARD && eo != TopAbs_REVERSED) return std::nullopt;
      const int i = edges.Add(e.Current());
      if (i > static_cast<int>(runs.size())) runs.push_back({0, 0});
      ++runs[i - 1][eo == TopAbs_FORWARD ? 0 : 1];
    }
  }
  if (planes.empty()) return std::nullopt;
  std::vector<EdgeReach> reaches;
  reaches.reserve(runs.size());
  for (int i = 1; i <= edges.Extent(); ++i) {
    if (runs[i - 1][0] != 1 || runs[i - 1][1] != 1) return std::nullopt;
    reaches.push_back(reach_of(TopoDS::Edge(edges(i))));
    if (reaches.back().kind == EdgeReach::kPoints && reaches.back().points.empty()) return std::nullopt;
  }
  // Far below any feature of a part, far above the rounding of a plane's edges.
  constexpr double kTol = 1e-6;
  constexpr int kDirections = 3;
  std::vector<gp_Dir> tried;
  for (const PlaneFace &pf : planes) {
    if (static_cast<int>(tried.size()) == kDirections) break;
    if (std::any_of(tried.begin(), tried.end(), [&](const gp_Dir &d) { return d.IsParallel(pf.axis, 1e-9); })) continue;
    tried.push_back(pf.axis);
    const gp_Dir &n = pf.axis;
    double lo = 1e300, hi = -1e300;
    for (const EdgeReach &r : reaches) r.extend(n, &lo, &hi);
    int verdict = 0;  // +1 outward, -1 inside out
    for (const PlaneFace &q : planes) {
      if (!q.axis.IsParallel(n, 1e-9)) continue;
      const bool same_axis = q.axis.Dot(n) > 0;
      const double offset = same_axis ? q.offset : -q.offset;
      const bool normal_along_n = q.out_along == same_axis;
      int here = 0;
      if (std::abs(offset - hi) <= kTol) here = normal_along_n ? 1 : -1;
      else if (std::abs(offset - lo) <= kTol) here = normal_along_n ? -1 : 1;
      if (!here) continue;
      if (verdict && here != verdict) return std::nullopt;
      verdict = here;
    }
    if (verdict) return verdict < 0;
  }
  return std::nullopt;
}

}  // namespace

bool some_solid_inside_out(const std::vector<TopoDS_Shape> &shapes) {
  for (const TopoDS_Shape &shape : shapes)
    for (Explorer so(shape, TopAbs_SOLID); so.More(); so.Next()) {
      if (solids_known_outward({so.Current()})) continue;
      std::optional<bool> quick;
      try {
        if (!general_paths_only()) quick = inside_out_by_reach(so.Current());
      } catch (const Standard_Failure &) {
        quick.reset();
      }
      if (quick) {
        if (*quick) return true;
        continue;
      }
      // Test support: a solid meant to be answered in closed form that reaches here is judged
      // inside out, so the row shows it.
      if (injected_failure("QZ_BODY_boolean_2:inside_out_general")) return true;
      if (BOPTools_AlgoTools::IsInvertedSolid(TopoDS::Solid(so.Current()))) return true;
    }
  return false;
}

namespace {

// The solids of the target split by sheets that each span exactly one solid's section, one
// sheet after another, as the general splitter would split them all at once: the same pieces,
// in its order, and the same history. False when
// some sheet is not such a sheet.
bool split_by_spanning_sheets(const TopoDS_Shape &target, const std::vector<TopoDS_Shape> &sheets, double fuzzy,
                              TopoDS_Shape *result, Handle(BRepTools_History) *history,
                              std::vector<TopoDS_Shape> *as_before) {
  if (sheets.empty() || Explorer(target, TopAbs_FACE, TopAbs_SOLID).More() ||
      Explorer(target, TopAbs_EDGE, TopAbs_FACE).More() ||
      Explorer(target, TopAbs_VERTEX, TopAbs_EDGE).More())
    return false;
  std::vector<TopoDS_Shape> solids;
  for (Explorer so(target, TopAbs_SOLID); so.More(); so.Next()) solids.push_back(so.Current());
  if (solids.empty()) return false;
  std::vector<TopoDS_Shape> inputs;  // gathered for the second sheet, a first needs none
  Handle(BRepTools_History) h;
  FaceKeys made;
  for (const TopoDS_Shape &sheet : sheets) {
    std::vector<TopoDS_Shape> next;
    Handle(BRepTools_History) step;
    if (!split_by_spanning_sheet(solids, sheet, fuzzy, &next, &step, &made)) return false;
    if (!h.IsNull() && inputs.empty()) {
      inputs.push_back(target);
      inputs.insert(inputs.end(), sheets.begin(), sheets.end());
      inputs = sub_shapes(inputs);
    }
    h = h.IsNull() ? step : chain_histories(inputs, h, step);
    solids = std::move(next);
  }
  // The splitter's order: by the target's faces each piece holds pieces of, first to last.
  std::unordered_map<const void *, int> origin_of;
  int k = 0;
  for (Explorer f(target, TopAbs_FACE); f.More(); f.Next(), ++k)
    for (const TopoDS_Shape &m : history_images(h, f.Current())) origin_of.emplace(key(m), k);
  std::vector<std::pair<std::vector<int>, TopoDS_Shape>> ranked;
  as_before->clear();
  for (const TopoDS_Shape &so : solids) {
    std::vector<int> origins;
    for (Explorer f(so, TopAbs_FACE); f.More(); f.Next()) {
      if (auto it = origin_of.find(key(f.Current())); it != origin_of.end()) origins.push_back(it->second);
      if (!made.count(key(f.Current()))) as_before->push_back(f.Current());
    }
    std::sort(origins.begin(), origins.end());
    origins.erase(std::unique(origins.begin(), origins.end()), origins.end());
    ranked.emplace_back(std::move(origins), so);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  BRep_Builder bb;
  TopoDS_Compound c;
  bb.MakeCompound(c);
  for (const auto &r : ranked) bb.Add(c, r.second);
  *result = c;
  *history = h;
  return true;
}

}  // namespace

QZ_error_t split_by_sheets(const TopoDS_Shape &target, const std::vector<TopoDS_Shape> &sheets, double fuzzy,
                           std::vector<SidedPiece> *pieces, Handle(BRepTools_History) *history,
                           bool check_inverted, bool direct_only, std::vector<TopoDS_Shape> *as_before) {
  const bool loose = !Explorer(target, TopAbs_SOLID).More();
  TopoDS_Shape split;
  std::vector<TopoDS_Shape> same;
  if (loose || check_inverted || general_paths_only() ||
      !split_by_spanning_sheets(target, sheets, fuzzy, &split, history, &same)) {
    if (direct_only) return QZ_ERROR_modelling_failure;
    same.clear();
    if (injected_failure("QZ_BODY_boolean_2:splitter")) return QZ_ERROR_modelling_failure;
    BRepAlgoAPI_Splitter sp;
    TopTools_ListOfShape args, tools;
    args.Append(target);
    for (const TopoDS_Shape &sh : sheets) tools.Append(sh);
    sp.SetArguments(args);
    sp.SetTools(tools);
    if (fuzzy > 0) sp.SetFuzzyValue(fuzzy);
    sp.SetCheckInverted(check_inverted);
    sp.Build();
    if (!sp.IsDone() || sp.HasErrors()) return QZ_ERROR_modelling_failure;
    *history = sp.History();
    split = sp.Shape();
  }
  // Pieces of the sheets in the split, each with the front normal of the sheet it came from.
  std::unordered_map<const void *, TopoDS_Face> sheet_face_of;
  for (const TopoDS_Shape &sh : sheets)
    for (Explorer ex(sh, TopAbs_FACE); ex.More(); ex.Next())
      for (const TopoDS_Shape &m : history_images(*history, ex.Current())) sheet_face_of[key(m)] = TopoDS::Face(ex.Current());
  pieces->clear();
  // Faces and edges outside solids go to their side one by one: the pieces of a cut sheet or
  // wire still share the cut edge or vertex.
  BRep_Builder bb;
  TopoDS_Compound loose_of[2];
  bb.MakeCompound(loose_of[0]);
  bb.MakeCompound(loose_of[1]);
  for (const TopoDS_Shape &piece : pieces_of(split)) {
    if (piece.ShapeType() == TopAbs_SOLID) {
      int side = solid_side(piece, sheet_face_of);
      if (side == 2) return QZ_ERROR_sheet_not_through;
      pieces->push_back({piece, side});
      continue;
    }
    TopAbs_ShapeEnum unit = Explorer(piece, TopAbs_FACE).More() ? TopAbs_FACE : TopAbs_EDGE;
    for (Explorer ex(piece, unit); ex.More(); ex.Next()) {
      int side = loose_side(ex.Current(), sheets);
      if (side == 2) return QZ_ERROR_sheet_not_through;
      bb.Add(loose_of[side > 0 ? 0 : 1], ex.Current());
    }
  }
  for (int k = 0; k < 2; ++k)
    for (const TopoDS_Shape &piece : pieces_of(loose_of[k])) pieces->push_back({piece, k == 0 ? 1 : -1});
  if (pieces->size() < 2 && !loose) return QZ_ERROR_sheet_not_through;
  if (as_before) *as_before = std::move(same);
  return QZ_ERROR_no_errors;
}

void target_piece_first(const TopoView &tv, const Handle(BRepTools_History) &h, std::vector<TopoDS_Shape> *pieces) {
  if (pieces->size() < 2) return;  // nothing to put first: the target's faces need not be read
  for (const TopoDS_Face &f : tv.face_shapes)
    for (const TopoDS_Shape &m : history_images(h, f))
      for (size_t i = 0; i < pieces->size(); ++i) {
        for (Explorer ex((*pieces)[i], TopAbs_FACE); ex.More(); ex.Next())
          if (ex.Current().IsSame(m)) {
            std::rotate(pieces->begin(), pieces->begin() + i, pieces->begin() + i + 1);
            return;
          }
      }
}

}  // namespace qzk

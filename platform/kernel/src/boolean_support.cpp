#include "boolean_support.h"

#include "topo_view.h"

#include <BOPTools_AlgoTools.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_Surface.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <deque>
#include <mutex>
#include <map>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace qzk {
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
    for (TopExp_Explorer ex(items[i], via); ex.More(); ex.Next()) {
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
  TopExp_Explorer ex(f, TopAbs_VERTEX);
  return ex.More() ? BRep_Tool::Pnt(TopoDS::Vertex(ex.Current())) : gp_Pnt();
}


// The side of a solid piece: from the sheet faces that bound it. 2 when no sheet face bounds it
// or they disagree (the sheet does not divide the solid there).
int solid_side(const TopoDS_Shape &piece, const std::unordered_map<const void *, TopoDS_Face> &sheet_face_of) {
  int side = 0;
  for (TopExp_Explorer f(piece, TopAbs_FACE); f.More(); f.Next()) {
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
  if (TopExp_Explorer(piece, TopAbs_FACE).More()) BRepGProp::SurfaceProperties(piece, props);
  else BRepGProp::LinearProperties(piece, props);
  gp_Pnt c = props.CentreOfMass();
  double best = 1e300;
  int side = 2;
  for (const TopoDS_Shape &sh : sheets)
    for (TopExp_Explorer ex(sh, TopAbs_FACE); ex.More(); ex.Next()) {
      const TopoDS_Face &f = TopoDS::Face(ex.Current());
      GeomAPI_ProjectPointOnSurf proj(c, BRep_Tool::Surface(f));
      gp_Dir n;
      if (!proj.NbPoints() || !face_normal_near(f, c, &n) || proj.LowerDistance() >= best) continue;
      best = proj.LowerDistance();
      side = gp_Vec(proj.NearestPoint(), c).Dot(gp_Vec(n)) >= 0 ? 1 : -1;
    }
  return side;
}

}  // namespace

std::vector<TopoDS_Shape> history_images(const Handle(BRepTools_History) &h, const TopoDS_Shape &s) {
  if (h.IsNull()) return {s};
  if (h->IsRemoved(s)) return {};
  const TopTools_ListOfShape &m = h->Modified(s);
  if (m.IsEmpty()) return {s};
  return std::vector<TopoDS_Shape>(m.begin(), m.end());
}

bool face_normal_near(const TopoDS_Face &f, const gp_Pnt &p, gp_Dir *n) {
  Handle(Geom_Surface) surf = BRep_Tool::Surface(f);
  if (surf.IsNull()) return false;
  GeomAPI_ProjectPointOnSurf proj(p, surf);
  if (!proj.NbPoints()) return false;
  double u, v;
  proj.LowerDistanceParameters(u, v);
  GeomLProp_SLProps props(surf, u, v, 1, 1e-9);
  if (!props.IsNormalDefined()) return false;
  *n = props.Normal();
  if (f.Orientation() == TopAbs_REVERSED) n->Reverse();
  return true;
}

Snapshot snapshot_of(const Session &s, const std::vector<QZ_tag_t> &bodies) {
  Snapshot snap;
  for (QZ_tag_t b : bodies) {
    const BodyData *bd = body_data(s, b);
    if (!bd) continue;
    const TopoView &v = *bd->view;
    for (size_t i = 0; i < bd->faces.size(); ++i) snap.faces.push_back({bd->faces[i], v.face_shapes[i]});
    for (size_t i = 0; i < bd->edges.size(); ++i) snap.edges.push_back({bd->edges[i], v.edge_shapes[i]});
  }
  return snap;
}

std::vector<TrackRec> track_changes(const Session &s, const Snapshot &before, const Handle(BRepTools_History) &h,
                                    const std::vector<QZ_tag_t> &result_bodies) {
  std::vector<TrackRec> out;
  std::vector<const BodyData *> res;
  for (QZ_tag_t b : result_bodies)
    if (const BodyData *bd = body_data(s, b)) res.push_back(bd);
  for (int kind = 0; kind < 2; ++kind) {
    const auto &ents = kind == 0 ? before.faces : before.edges;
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

std::vector<TopoDS_Shape> sub_shapes(const std::vector<TopoDS_Shape> &shapes) {
  std::vector<TopoDS_Shape> out;
  TopTools_MapOfShape seen;
  for (const TopoDS_Shape &sh : shapes)
    for (TopAbs_ShapeEnum t : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX})
      for (TopExp_Explorer ex(sh, t); ex.More(); ex.Next())
        if (seen.Add(ex.Current())) out.push_back(ex.Current());
  return out;
}

Handle(BRepTools_History) chain_histories(const std::vector<TopoDS_Shape> &inputs, const Handle(BRepTools_History) &first,
                                          const Handle(BRepTools_History) &second) {
  Handle(BRepTools_History) h = new BRepTools_History();
  // Most sub-shapes of a large body go through both operations untouched: skip them cheaply.
  const auto unchanged = [](const Handle(BRepTools_History) &k, const TopoDS_Shape &s) {
    return k.IsNull() || (!k->IsRemoved(s) && k->Modified(s).IsEmpty());
  };
  for (const TopoDS_Shape &s : inputs) {
    if (unchanged(first, s) && unchanged(second, s)) continue;
    std::vector<TopoDS_Shape> fin;
    TopTools_MapOfShape seen;
    for (const TopoDS_Shape &m : history_images(first, s))
      for (const TopoDS_Shape &m2 : history_images(second, m))
        if (seen.Add(m2)) fin.push_back(m2);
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
  TopTools_MapOfShape in_solid, in_face;
  for (TopExp_Explorer ex(result, TopAbs_SOLID); ex.More(); ex.Next()) {
    out.push_back(ex.Current());
    for (TopExp_Explorer f(ex.Current(), TopAbs_FACE); f.More(); f.Next()) in_solid.Add(f.Current());
  }
  std::vector<TopoDS_Shape> faces;
  for (TopExp_Explorer ex(result, TopAbs_FACE); ex.More(); ex.Next())
    if (!in_solid.Contains(ex.Current()) && in_face.Add(ex.Current())) faces.push_back(ex.Current());
  BRep_Builder bb;
  for (const auto &group : connected(faces, TopAbs_EDGE)) {
    TopoDS_Shell shell;
    bb.MakeShell(shell);
    for (const TopoDS_Shape &f : group) bb.Add(shell, f);
    out.push_back(shell);
  }
  TopTools_MapOfShape face_edges;
  for (TopExp_Explorer ex(result, TopAbs_FACE); ex.More(); ex.Next())
    for (TopExp_Explorer e(ex.Current(), TopAbs_EDGE); e.More(); e.Next()) face_edges.Add(e.Current());
  std::vector<TopoDS_Shape> edges;
  TopTools_MapOfShape seen_edges;
  for (TopExp_Explorer ex(result, TopAbs_EDGE); ex.More(); ex.Next())
    if (!face_edges.Contains(ex.Current()) && seen_edges.Add(ex.Current())) edges.push_back(ex.Current());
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

TopoDS_Shape merge_redundant(const TopoDS_Shape &shape, const std::vector<TopoDS_Shape> &keep_edges,
                             const std::vector<TopoDS_Shape> &inputs, Handle(BRepTools_History) *history) {
  ShapeUpgrade_UnifySameDomain usd(shape, Standard_True, Standard_True, Standard_False);
  TopTools_MapOfShape keep;
  for (const TopoDS_Shape &e : keep_edges)
    for (const TopoDS_Shape &m : history_images(*history, e)) keep.Add(m);
  if (!keep.IsEmpty()) usd.KeepShapes(keep);
  usd.Build();
  TopoDS_Shape merged = usd.Shape();
  if (merged.IsNull()) return shape;
  *history = chain_histories(inputs, *history, usd.History());
  return merged;
}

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
  for (TopExp_Explorer so(checked, TopAbs_SOLID); so.More(); so.Next())
    if (keeps_handedness(so.Current())) known.push_back(so.Current());
  while (known.size() > kRemembered) known.pop_front();
}

bool solids_known_outward(const std::vector<TopoDS_Shape> &shapes) {
  std::lock_guard<std::mutex> hold(outward_lock);
  const std::deque<TopoDS_Shape> &known = outward();
  for (const TopoDS_Shape &shape : shapes)
    for (TopExp_Explorer so(shape, TopAbs_SOLID); so.More(); so.Next()) {
      const TopoDS_Shape &s = so.Current();
      if (!keeps_handedness(s) || std::none_of(known.begin(), known.end(), [&](const TopoDS_Shape &k) {
            return k.TShape() == s.TShape() && k.Orientation() == s.Orientation();
          }))
        return false;
    }
  return true;
}

bool some_solid_inside_out(const std::vector<TopoDS_Shape> &shapes) {
  for (const TopoDS_Shape &shape : shapes)
    for (TopExp_Explorer so(shape, TopAbs_SOLID); so.More(); so.Next())
      if (!solids_known_outward({so.Current()}) && BOPTools_AlgoTools::IsInvertedSolid(TopoDS::Solid(so.Current())))
        return true;
  return false;
}

QZ_error_t split_by_sheets(const TopoDS_Shape &target, const std::vector<TopoDS_Shape> &sheets, double fuzzy,
                           std::vector<SidedPiece> *pieces, Handle(BRepTools_History) *history,
                           bool check_inverted) {
  const bool loose = !TopExp_Explorer(target, TopAbs_SOLID).More();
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
  // Pieces of the sheets in the split, each with the front normal of the sheet it came from.
  std::unordered_map<const void *, TopoDS_Face> sheet_face_of;
  for (const TopoDS_Shape &sh : sheets)
    for (TopExp_Explorer ex(sh, TopAbs_FACE); ex.More(); ex.Next())
      for (const TopoDS_Shape &m : history_images(*history, ex.Current())) sheet_face_of[key(m)] = TopoDS::Face(ex.Current());
  pieces->clear();
  // Faces and edges outside solids go to their side one by one: the pieces of a cut sheet or
  // wire still share the cut edge or vertex.
  BRep_Builder bb;
  TopoDS_Compound loose_of[2];
  bb.MakeCompound(loose_of[0]);
  bb.MakeCompound(loose_of[1]);
  for (const TopoDS_Shape &piece : pieces_of(sp.Shape())) {
    if (piece.ShapeType() == TopAbs_SOLID) {
      int side = solid_side(piece, sheet_face_of);
      if (side == 2) return QZ_ERROR_sheet_not_through;
      pieces->push_back({piece, side});
      continue;
    }
    TopAbs_ShapeEnum unit = TopExp_Explorer(piece, TopAbs_FACE).More() ? TopAbs_FACE : TopAbs_EDGE;
    for (TopExp_Explorer ex(piece, unit); ex.More(); ex.Next()) {
      int side = loose_side(ex.Current(), sheets);
      if (side == 2) return QZ_ERROR_sheet_not_through;
      bb.Add(loose_of[side > 0 ? 0 : 1], ex.Current());
    }
  }
  for (int k = 0; k < 2; ++k)
    for (const TopoDS_Shape &piece : pieces_of(loose_of[k])) pieces->push_back({piece, k == 0 ? 1 : -1});
  if (pieces->size() < 2 && !loose) return QZ_ERROR_sheet_not_through;
  return QZ_ERROR_no_errors;
}

void target_piece_first(const TopoView &tv, const Handle(BRepTools_History) &h, std::vector<TopoDS_Shape> *pieces) {
  for (const TopoDS_Face &f : tv.face_shapes)
    for (const TopoDS_Shape &m : history_images(h, f))
      for (size_t i = 0; i < pieces->size(); ++i) {
        for (TopExp_Explorer ex((*pieces)[i], TopAbs_FACE); ex.More(); ex.Next())
          if (ex.Current().IsSame(m)) {
            std::rotate(pieces->begin(), pieces->begin() + i, pieces->begin() + i + 1);
            return;
          }
      }
}

}  // namespace qzk

#include "history_rebind.h"

#include "entities.h"
#include "geometry_access.h"
#include "topo_view.h"

#include <TopTools_ListOfShape.hxx>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace qzk {
namespace {

enum Kind { kFace = 0, kEdge = 1, kVertex = 2 };
constexpr int kKindClass[3] = {QZ_CLASS_face, QZ_CLASS_edge, QZ_CLASS_vertex};

const std::vector<QZ_tag_t> &tags_for(const BodyData &bd, int kind) {
  return kind == kFace ? bd.faces : kind == kEdge ? bd.edges : bd.vertices;
}
std::vector<QZ_tag_t> &tags_for(BodyData &bd, int kind) {
  return kind == kFace ? bd.faces : kind == kEdge ? bd.edges : bd.vertices;
}
const std::vector<QZ_tag_t> &geom_for(const BodyData &bd, int kind) {
  return kind == kFace ? bd.surfs : kind == kEdge ? bd.curves : bd.points;
}
std::vector<QZ_tag_t> &geom_for(BodyData &bd, int kind) {
  return kind == kFace ? bd.surfs : kind == kEdge ? bd.curves : bd.points;
}
size_t count_of(const TopoView &v, int kind) {
  return kind == kFace ? v.face_shapes.size() : kind == kEdge ? v.edge_shapes.size() : v.vertex_shapes.size();
}
TopoDS_Shape shape_of(const TopoView &v, int kind, int i) {
  if (kind == kFace) return v.face_shapes[i];
  if (kind == kEdge) return v.edge_shapes[i];
  return v.vertex_shapes[i];
}
int find_in(const TopoView &v, int kind, const TopoDS_Shape &s) {
  return kind == kFace ? v.find_face(s) : kind == kEdge ? v.find_edge(s) : v.find_vertex(s);
}

using NewKey = std::pair<int, int>;  // result, view index

// The images of a source's entities of one kind, kept in one array.
struct Images {
  std::vector<NewKey> flat;
  std::vector<size_t> begin;  // per entity, and one past the last
  std::span<const NewKey> of(size_t i) const { return {flat.data() + begin[i], flat.data() + begin[i + 1]}; }
};

struct Source {
  QZ_tag_t body;
  std::shared_ptr<const Data> hold;  // keeps bd alive while the table changes
  const BodyData *bd;
};

struct Result {
  TopoDS_Shape shape;
  std::shared_ptr<TopoView> view;
  std::shared_ptr<BodyData> bd;
  QZ_tag_t tag = 0;
  // Per basic kind and index: the old entity whose tag or attributes it continues (source, index).
  std::vector<std::pair<int, int>> origin[3];
};

// A set of tags in one array (open addressing; tags are never 0): a rebind of a large body puts
// tens of thousands of tags in its sets, and a node per tag cost more than the rest of the work.
class TagSet {
 public:
  void reserve(size_t n) {
    size_t want = 16;
    while (want < 2 * n) want *= 2;
    if (want > slots_.size()) grow(want);
  }
  // False when the tag was in already.
  bool insert(QZ_tag_t t) {
    if (!t) return !std::exchange(has_zero_, true);
    if (2 * (size_ + 1) > slots_.size()) grow(std::max<size_t>(16, 2 * slots_.size()));
    const size_t i = at(t);
    if (slots_[i] == t) return false;
    slots_[i] = t;
    ++size_;
    return true;
  }
  size_t count(QZ_tag_t t) const {
    if (!t) return has_zero_ ? 1 : 0;
    return !slots_.empty() && slots_[at(t)] == t ? 1 : 0;
  }

 private:
  // The tag's place, or the empty place where it would go.
  size_t at(QZ_tag_t t) const {
    const size_t mask = slots_.size() - 1;
    size_t i = (static_cast<uint32_t>(t) * 2654435761u) & mask;
    while (slots_[i] != t && slots_[i] != 0) i = (i + 1) & mask;
    return i;
  }
  void grow(size_t capacity) {
    std::vector<QZ_tag_t> old = std::move(slots_);
    slots_.assign(capacity, 0);
    size_ = 0;
    for (QZ_tag_t t : old)
      if (t) insert(t);
  }
  std::vector<QZ_tag_t> slots_;
  size_t size_ = 0;
  bool has_zero_ = false;
};

const AttdefData *attdef_of(const Session &s, QZ_tag_t attrib) {
  const Slot *a = s.find(attrib);
  const AttribData *ad = data_of<AttribData>(a);
  return ad ? data_of<AttdefData>(s.find(ad->attdef)) : nullptr;
}

// The attribute changes gathered before anything is written.
struct AttribPlan {
  std::map<QZ_tag_t, std::vector<QZ_tag_t>> copies_to;  // new owner -> attributes to copy
  std::map<QZ_tag_t, std::vector<QZ_tag_t>> moves_to;   // new owner -> attributes to re-own
  std::unordered_set<QZ_tag_t> moved, deleted;
  std::set<std::pair<QZ_tag_t, QZ_tag_t>> purges;       // (owner, attdef): drop the owner's own
};

std::vector<QZ_tag_t> attribs_of(const Session &s, QZ_tag_t owner) {
  const Slot *o = s.find(owner);
  return o && o->attribs ? *o->attribs : std::vector<QZ_tag_t>{};
}

// What the other pieces (`split`) of an entity receive from its attributes; in copy mode every
// listed entity is a copy.
void plan_split(const Session &s, AttribPlan &p, QZ_tag_t from, const std::vector<QZ_tag_t> &split, RebindMode mode) {
  for (QZ_tag_t a : attribs_of(s, from)) {
    const AttdefData *d = attdef_of(s, a);
    if (!d) continue;
    if (mode == RebindMode::copy) {
      if (d->copy == QZ_ATTDEF_copy_keep_c)
        for (QZ_tag_t q : split) p.copies_to[q].push_back(a);
      continue;
    }
    if (d->split == QZ_ATTDEF_split_copy_c) {
      for (QZ_tag_t q : split) p.copies_to[q].push_back(a);
    } else if (d->split == QZ_ATTDEF_split_delete_c && !split.empty()) {
      p.deleted.insert(a);
    }
  }
}

void plan_merge(const Session &s, AttribPlan &p, QZ_tag_t from, QZ_tag_t survivor) {
  for (QZ_tag_t a : attribs_of(s, from)) {
    const AttdefData *d = attdef_of(s, a);
    if (!d) continue;
    if (d->merge == QZ_ATTDEF_merge_keep_all_c) {
      p.moves_to[survivor].push_back(a);
      p.moved.insert(a);
    } else {
      p.deleted.insert(a);
      if (d->merge == QZ_ATTDEF_merge_delete_c) {
        const AttribData *ad = data_of<AttribData>(s.find(a));
        p.purges.insert({survivor, ad->attdef});
      }
    }
  }
}

}  // namespace

QZ_error_t rebind(Session &s, const RebindRequest &req, RebindOutcome *outcome) {
  RebindOutcome local;
  RebindOutcome &out = outcome ? *outcome : local;
  out = RebindOutcome{};
  const bool copy = req.mode == RebindMode::copy;

  std::vector<Source> src;
  for (QZ_tag_t b : req.sources) {
    const Slot *sl = s.find(b);
    const BodyData *bd = data_of<BodyData>(sl);
    if (!bd || sl->cls != QZ_CLASS_body) return QZ_ERROR_not_an_entity;
    src.push_back(Source{b, sl->data, bd});
  }
  QZ_tag_t partition = req.partition ? req.partition : s.current_partition;
  if (!copy && !src.empty()) partition = s.find(src[0].body)->partition;

  // Faces a change leaves as they were are not walked again; a copy shares no faces with its source.
  std::vector<const TopoView *> hints;
  if (!copy)
    for (const Source &sr : src) hints.push_back(sr.bd->view.get());
  std::vector<Result> res;
  for (const TopoDS_Shape &shape : req.results) {
    if (shape.IsNull()) continue;
    Result r;
    r.shape = shape;
    r.view = std::make_shared<TopoView>(build_view(shape, hints));
    r.bd = std::make_shared<BodyData>();
    r.bd->shape = shape;
    r.bd->view = r.view;
    res.push_back(std::move(r));
  }

  // ---- from here on nothing throws: plan, then write ----
  TagSet kept_tags;  // old tags that live on
  size_t n_old = 0, n_old_parts = 0;          // old entities; of them fins, loops, shells, regions
  for (const Source &sr : src) {
    const BodyData &bd = *sr.bd;
    const size_t parts = bd.fins.size() + bd.loops.size() + bd.shells.size() + bd.regions.size();
    n_old_parts += parts;
    n_old += parts + bd.faces.size() + bd.edges.size() + bd.vertices.size() + bd.surfs.size() + bd.curves.size() +
             bd.points.size() + bd.construction.size() + 1;
  }
  kept_tags.reserve(n_old);  // a change keeps most of a large body
  AttribPlan plan;
  const bool target_lives = !copy && !src.empty() && !res.empty();

  // Faces, edges, vertices through the history.
  for (int kind = 0; kind < 3; ++kind) {
    for (auto &r : res) {
      tags_for(*r.bd, kind).assign(count_of(*r.view, kind), 0);
      r.origin[kind].assign(count_of(*r.view, kind), {-1, -1});
    }
    // Images of every old entity in the results, in result then view order.
    std::vector<Images> images(src.size());
    for (size_t si = 0; si < src.size(); ++si) {
      const TopoView &ov = *src[si].bd->view;
      const size_t n = tags_for(*src[si].bd, kind).size();
      std::vector<NewKey> &flat = images[si].flat;
      images[si].begin.reserve(n + 1);
      for (size_t oi = 0; oi < n; ++oi) {
        const size_t first = flat.size();
        images[si].begin.push_back(first);
        TopoDS_Shape o = shape_of(ov, kind, static_cast<int>(oi));
        auto add = [&](const TopoDS_Shape &m) {
          for (size_t ri = 0; ri < res.size(); ++ri) {
            int ni = find_in(*res[ri].view, kind, m);
            if (ni >= 0) flat.push_back({static_cast<int>(ri), ni});
          }
        };
        if (req.history.IsNull()) {
          add(o);
        } else if (!req.history->IsRemoved(o)) {
          const TopTools_ListOfShape &mods = req.history->Modified(o);
          if (mods.IsEmpty()) add(o);
          for (const TopoDS_Shape &m : mods) add(m);
        }
        std::sort(flat.begin() + first, flat.end());
        flat.erase(std::unique(flat.begin() + first, flat.end()), flat.end());
      }
      images[si].begin.push_back(flat.size());
    }
    // The first piece of each old entity takes its tag unless an earlier entity took it.
    for (size_t si = 0; si < src.size(); ++si) {
      const auto &otags = tags_for(*src[si].bd, kind);
      for (size_t oi = 0; oi < otags.size(); ++oi) {
        const auto imgs = images[si].of(oi);
        QZ_tag_t t = otags[oi];
        if (imgs.empty()) {
          if (!copy) out.deleted.push_back(t);
          continue;
        }
        Result &pr = res[imgs[0].first];
        auto &orig = pr.origin[kind][imgs[0].second];
        if (orig.first < 0) orig = {static_cast<int>(si), static_cast<int>(oi)};
        if (copy) continue;
        QZ_tag_t &slot_tag = tags_for(*pr.bd, kind)[imgs[0].second];
        if (slot_tag == 0) {
          slot_tag = t;
          kept_tags.insert(t);
          out.kept.push_back(t);
        } else {
          out.deleted.push_back(t);
          plan_merge(s, plan, t, slot_tag);
        }
      }
    }
    // New tags for pieces nobody handed a tag to.
    for (auto &r : res)
      for (auto &t : tags_for(*r.bd, kind))
        if (!t) {
          t = s.new_tag();
          out.created.push_back(t);
        }
    // Split pieces and copies receive attributes from their old entities.
    for (size_t si = 0; si < src.size(); ++si) {
      const auto &otags = tags_for(*src[si].bd, kind);
      for (size_t oi = 0; oi < otags.size(); ++oi) {
        const auto imgs = images[si].of(oi);
        std::vector<QZ_tag_t> pieces;
        for (size_t k = copy ? 0 : 1; k < imgs.size(); ++k)
          pieces.push_back(tags_for(*res[imgs[k].first].bd, kind)[imgs[k].second]);
        if (!pieces.empty()) plan_split(s, plan, otags[oi], pieces, req.mode);
      }
    }
  }

  // Attached geometry follows its owner: kept where the owner kept its tag.
  for (int kind = 0; kind < 3; ++kind) {
    for (auto &r : res) {
      auto &geoms = geom_for(*r.bd, kind);
      const auto &owners = tags_for(*r.bd, kind);
      geoms.assign(owners.size(), 0);
      for (size_t i = 0; i < owners.size(); ++i) {
        auto [si, oi] = r.origin[kind][i];
        QZ_tag_t old_geom = si >= 0 ? geom_for(*src[si].bd, kind)[oi] : 0;
        if (si >= 0 && !old_geom) {
          geoms[i] = 0;  // a face still waiting for its surface waits on in its pieces and copies
        } else if (!copy && si >= 0 && tags_for(*src[si].bd, kind)[oi] == owners[i]) {
          geoms[i] = old_geom;
          kept_tags.insert(old_geom);
        } else {
          geoms[i] = s.new_tag();
          if (old_geom) plan_split(s, plan, old_geom, {geoms[i]}, RebindMode::copy);
        }
      }
    }
  }

  // Origin tag of a new basic entity, in the old numbering: its own tag when it continues an
  // old one, else the old tag it was copied from.
  auto origin_tag = [&](const Result &r, int kind, int i) -> QZ_tag_t {
    auto [si, oi] = r.origin[kind][i];
    return si < 0 ? 0 : tags_for(*src[si].bd, kind)[oi];
  };
  auto take = [&](QZ_tag_t old, TagSet &used) -> QZ_tag_t {
    if (!old || !used.insert(old)) return 0;
    if (copy) {
      QZ_tag_t t = s.new_tag();
      plan_split(s, plan, old, {t}, RebindMode::copy);
      return t;
    }
    kept_tags.insert(old);
    return old;
  };

  TagSet used;
  used.reserve(n_old_parts);
  // Fins by face and edge; the sense decides between the two fins of an edge on one face and
  // may have turned (reversal, reflection).
  auto face_edge = [](QZ_tag_t face, QZ_tag_t edge) {
    return static_cast<uint64_t>(static_cast<uint32_t>(face)) << 32 | static_cast<uint32_t>(edge);
  };
  std::unordered_map<uint64_t, std::vector<std::pair<QZ_tag_t, bool>>> old_fins;
  for (const auto &sr : src) {
    const TopoView &ov = *sr.bd->view;
    old_fins.reserve(old_fins.size() + ov.fins.size());
    for (size_t i = 0; i < ov.fins.size(); ++i) {
      const auto &f = ov.fins[i];
      old_fins[face_edge(sr.bd->faces[f.face], sr.bd->edges[f.edge])].push_back({sr.bd->fins[i], f.positive});
    }
  }
  for (auto &r : res) {
    const TopoView &v = *r.view;
    r.bd->fins.assign(v.fins.size(), 0);
    for (size_t i = 0; i < v.fins.size(); ++i) {
      const auto &f = v.fins[i];
      auto it = old_fins.find(face_edge(origin_tag(r, kFace, f.face), origin_tag(r, kEdge, f.edge)));
      QZ_tag_t cand = 0;
      if (it != old_fins.end()) {
        for (auto [ot, pos] : it->second)
          if (!used.count(ot) && (pos == f.positive || !cand)) cand = ot;
      }
      QZ_tag_t t = take(cand, used);
      r.bd->fins[i] = t ? t : s.new_tag();
    }
  }
  // Loops by face and the edges they share; a loop of one vertex by that vertex, which may since
  // have grown edges in the same face.
  struct OldLoop {
    QZ_tag_t tag;
    QZ_tag_t vertex;  // of an isolated-vertex loop
  };
  // An old face's loops, and for each old edge the loops of that face holding it.
  struct OldLoops {
    std::vector<OldLoop> loops;
    std::unordered_map<QZ_tag_t, std::vector<int>> by_edge;
  };
  std::unordered_map<QZ_tag_t, OldLoops> old_loops;
  for (const auto &sr : src) {
    const TopoView &ov = *sr.bd->view;
    for (size_t i = 0; i < ov.loops.size(); ++i) {
      const int vx = ov.loops[i].vertex;
      OldLoops &face_loops = old_loops[sr.bd->faces[ov.loops[i].face]];
      const int at = static_cast<int>(face_loops.loops.size());
      face_loops.loops.push_back({sr.bd->loops[i], vx >= 0 ? sr.bd->vertices[vx] : 0});
      for (int f : ov.loops[i].fins) {
        std::vector<int> &holders = face_loops.by_edge[sr.bd->edges[ov.fins[f].edge]];
        if (holders.empty() || holders.back() != at) holders.push_back(at);
      }
    }
  }
  std::vector<size_t> shared;  // per old loop of the face: fins of the new loop on its edges
  std::vector<int> touched;    // the old loops with any
  for (auto &r : res) {
    const TopoView &v = *r.view;
    r.bd->loops.assign(v.loops.size(), 0);
    for (size_t i = 0; i < v.loops.size(); ++i) {
      auto it = old_loops.find(origin_tag(r, kFace, v.loops[i].face));
      QZ_tag_t best = 0;
      if (it != old_loops.end()) {
        // The free old loop sharing most edges with it, the first of them on a tie.
        const OldLoops &face_loops = it->second;
        if (shared.size() < face_loops.loops.size()) shared.resize(face_loops.loops.size(), 0);
        touched.clear();
        for (int f : v.loops[i].fins) {
          auto held = face_loops.by_edge.find(origin_tag(r, kEdge, v.fins[f].edge));
          if (held == face_loops.by_edge.end()) continue;
          for (int k : held->second)
            if (shared[k]++ == 0) touched.push_back(k);
        }
        std::sort(touched.begin(), touched.end());
        size_t best_n = 0;
        for (int k : touched) {
          if (shared[k] > best_n && !used.count(face_loops.loops[k].tag))
            best = face_loops.loops[k].tag, best_n = shared[k];
          shared[k] = 0;
        }
        if (!best) {
          std::set<QZ_tag_t> vertices;
          for (int x : v.loop_vertices(static_cast<int>(i))) vertices.insert(origin_tag(r, kVertex, x));
          for (const OldLoop &ol : face_loops.loops)
            if (ol.vertex && !used.count(ol.tag) && vertices.count(ol.vertex)) {
              best = ol.tag;
              break;
            }
        }
      }
      QZ_tag_t t = take(best, used);
      r.bd->loops[i] = t ? t : s.new_tag();
    }
  }
  // Shells by side and the faces, edges and vertices they hold.
  auto side_member = [](bool inside, QZ_tag_t member) {
    return static_cast<uint64_t>(static_cast<uint32_t>(member)) << 1 | (inside ? 1 : 0);
  };
  std::unordered_map<uint64_t, std::vector<QZ_tag_t>> shells_by_member;
  std::unordered_map<QZ_tag_t, QZ_tag_t> old_shell_region;  // old shell -> old region tag
  std::unordered_map<QZ_tag_t, QZ_tag_t> shell_old_of_new;
  for (const auto &sr : src) {
    const TopoView &ov = *sr.bd->view;
    for (size_t i = 0; i < ov.shells.size(); ++i) {
      const auto &sh = ov.shells[i];
      QZ_tag_t st = sr.bd->shells[i];
      old_shell_region[st] = sr.bd->regions[sh.region];
      for (int f : sh.faces) shells_by_member[side_member(sh.inside, sr.bd->faces[f])].push_back(st);
      for (int e : sh.edges) shells_by_member[side_member(sh.inside, sr.bd->edges[e])].push_back(st);
      for (int x : sh.vertices) shells_by_member[side_member(sh.inside, sr.bd->vertices[x])].push_back(st);
    }
  }
  for (auto &r : res) {
    const TopoView &v = *r.view;
    r.bd->shells.assign(v.shells.size(), 0);
    for (size_t i = 0; i < v.shells.size(); ++i) {
      const auto &sh = v.shells[i];
      std::map<QZ_tag_t, size_t> votes;
      auto vote = [&](QZ_tag_t member) {
        auto it = shells_by_member.find(side_member(sh.inside, member));
        if (it != shells_by_member.end())
          for (QZ_tag_t ot : it->second) ++votes[ot];
      };
      for (int f : sh.faces) vote(origin_tag(r, kFace, f));
      for (int e : sh.edges) vote(origin_tag(r, kEdge, e));
      for (int x : sh.vertices) vote(origin_tag(r, kVertex, x));
      QZ_tag_t best = 0;
      size_t best_n = 0;
      for (auto [ot, n] : votes)
        if (!used.count(ot) && n > best_n) best = ot, best_n = n;
      QZ_tag_t t = take(best, used);
      r.bd->shells[i] = t ? t : s.new_tag();
      if (t) shell_old_of_new[r.bd->shells[i]] = best;
    }
  }
  // Regions: the target's void region stays with the first result; solid regions follow the
  // old region of their first matched shell.
  for (size_t ri = 0; ri < res.size(); ++ri) {
    Result &r = res[ri];
    const TopoView &v = *r.view;
    r.bd->regions.assign(v.regions.size(), 0);
    for (size_t i = 0; i < v.regions.size(); ++i) {
      QZ_tag_t cand = 0;
      if (i == 0) {
        if (ri == 0 && !src.empty()) cand = src[0].bd->regions[0];
      } else {
        for (int sh : v.regions[i].shells) {
          auto m = shell_old_of_new.find(r.bd->shells[sh]);
          if (m == shell_old_of_new.end()) continue;
          cand = old_shell_region[m->second];
          break;
        }
      }
      QZ_tag_t t = take(cand, used);
      r.bd->regions[i] = t ? t : s.new_tag();
    }
  }

  // Bodies.
  for (size_t ri = 0; ri < res.size(); ++ri) {
    Result &r = res[ri];
    r.tag = (ri == 0 && target_lives) ? src[0].body : s.new_tag();
    // Every body a change or a copy makes of the target keeps the target's own settings.
    if (!src.empty()) r.bd->curve_nmnl_state = src[0].bd->curve_nmnl_state;
    if (ri == 0 && target_lives) {
      r.bd->construction = src[0].bd->construction;
      for (QZ_tag_t g : r.bd->construction) kept_tags.insert(g);
    } else if (!src.empty()) {
      plan_split(s, plan, src[0].body, {r.tag}, copy ? RebindMode::copy : RebindMode::change);
    }
    out.bodies.push_back(r.tag);
  }
  if (target_lives) kept_tags.insert(src[0].body);

  // ---- write ----
  // Slots of the results.
  auto final_attribs = [&](QZ_tag_t owner, bool existed) -> std::shared_ptr<const AttribList> {
    AttribList list;
    if (existed)
      for (QZ_tag_t a : attribs_of(s, owner)) {
        const AttribData *ad = data_of<AttribData>(s.find(a));
        if (plan.deleted.count(a) || (ad && plan.purges.count({owner, ad->attdef}))) continue;
        list.push_back(a);
      }
    auto mv = plan.moves_to.find(owner);
    if (mv != plan.moves_to.end())
      for (QZ_tag_t a : mv->second)
        if (!plan.deleted.count(a)) list.push_back(a);
    auto cp = plan.copies_to.find(owner);
    if (cp != plan.copies_to.end())
      for (QZ_tag_t a : cp->second) {
        const Slot *as = s.find(a);
        if (!as || plan.deleted.count(a)) continue;
        Slot c = *as;
        c.owner = owner;
        c.partition = partition;
        c.attribs.reset();
        list.push_back(s.add(c));
      }
    std::sort(list.begin(), list.end());
    for (QZ_tag_t a : list) {
      const Slot *as = s.find(a);
      if (as && (as->owner != owner || as->partition != partition)) {
        Slot &e = s.edit(a);
        e.owner = owner;
        e.partition = partition;
      }
    }
    if (req.mode == RebindMode::transform) {
      list.erase(std::remove_if(list.begin(), list.end(),
                                [&](QZ_tag_t a) {
                                  const AttdefData *d = attdef_of(s, a);
                                  if (d && d->transform == QZ_ATTDEF_transform_delete_c) {
                                    s.erase(a);
                                    return true;
                                  }
                                  return false;
                                }),
                 list.end());
    }
    return list.empty() ? nullptr : std::make_shared<const AttribList>(std::move(list));
  };
  for (const auto &d : plan.deleted)
    if (!plan.moved.count(d) && s.find(d)) {
      // Attributes deleted on entities that live on (split/merge delete behaviour).
      s.erase(d);
    }
  auto write = [&](QZ_tag_t tag, int cls, QZ_tag_t owner, int index) {
    if (!tag) return;
    bool existed = s.find(tag) != nullptr;
    Slot sl;
    sl.cls = cls;
    sl.owner = owner;
    sl.partition = partition;
    sl.index = index;
    sl.attribs = final_attribs(tag, existed);
    s.edit(tag) = std::move(sl);
  };
  for (Result &r : res) {
    const TopoView &v = *r.view;
    const BodyData &bd = *r.bd;
    for (size_t i = 0; i < bd.faces.size(); ++i) write(bd.faces[i], QZ_CLASS_face, r.tag, static_cast<int>(i));
    for (size_t i = 0; i < bd.edges.size(); ++i) write(bd.edges[i], QZ_CLASS_edge, r.tag, static_cast<int>(i));
    for (size_t i = 0; i < bd.vertices.size(); ++i) write(bd.vertices[i], QZ_CLASS_vertex, r.tag, static_cast<int>(i));
    for (size_t i = 0; i < bd.loops.size(); ++i) write(bd.loops[i], QZ_CLASS_loop, r.tag, static_cast<int>(i));
    for (size_t i = 0; i < bd.fins.size(); ++i) write(bd.fins[i], QZ_CLASS_fin, r.tag, static_cast<int>(i));
    for (size_t i = 0; i < bd.shells.size(); ++i) write(bd.shells[i], QZ_CLASS_shell, r.tag, static_cast<int>(i));
    for (size_t i = 0; i < bd.regions.size(); ++i) write(bd.regions[i], QZ_CLASS_region, r.tag, static_cast<int>(i));
    for (size_t i = 0; i < bd.surfs.size(); ++i)
      write(bd.surfs[i], geometry_class_of_face(v, static_cast<int>(i)), r.tag, static_cast<int>(i));
    for (size_t i = 0; i < bd.curves.size(); ++i)
      write(bd.curves[i], geometry_class_of_edge(v, static_cast<int>(i)), r.tag, static_cast<int>(i));
    for (size_t i = 0; i < bd.points.size(); ++i) write(bd.points[i], QZ_CLASS_point, r.tag, static_cast<int>(i));
    for (QZ_tag_t g : bd.construction) {
      const Slot *gs = s.find(g);
      if (gs && gs->partition != partition) s.edit(g).partition = partition;
    }
    write(r.tag, QZ_CLASS_body, 0, -1);
    s.body_tags.insert(r.tag);
    s.edit(r.tag).data = r.bd;
  }
  // Old entities that did not live on go, with the attributes that were not moved.
  for (const auto &sr : src) {
    if (copy) break;
    const BodyData &bd = *sr.bd;
    std::vector<QZ_tag_t> all;
    for (const auto *v : {&bd.faces, &bd.edges, &bd.vertices, &bd.loops, &bd.fins, &bd.shells, &bd.regions,
                          &bd.surfs, &bd.curves, &bd.points, &bd.construction})
      all.insert(all.end(), v->begin(), v->end());
    all.push_back(sr.body);
    if (!kept_tags.count(sr.body)) erase_groups_of(s, sr.body);  // a consumed body's groups go with it
    for (QZ_tag_t t : all) {
      if (!t || kept_tags.count(t)) continue;
      for (QZ_tag_t a : attribs_of(s, t))
        if (!plan.moved.count(a)) s.erase(a);
      s.erase(t);
    }
  }
  return QZ_ERROR_no_errors;
}

QZ_tag_t make_body(Session &s, const TopoDS_Shape &shape) {
  RebindRequest req;
  req.results.push_back(shape);
  RebindOutcome out;
  rebind(s, req, &out);
  return out.bodies.empty() ? 0 : out.bodies[0];
}

void replace_shape_same_topology(Session &s, QZ_tag_t body, const TopoDS_Shape &shape, RebindMode mode) {
  RebindRequest req;
  req.mode = mode;
  req.sources.push_back(body);
  req.results.push_back(shape);
  rebind(s, req, nullptr);
}

}  // namespace qzk

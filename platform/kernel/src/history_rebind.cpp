#include "history_rebind.h"

#include "check_support.h"
#include "entities.h"
#include "flat_set.h"
#include "geometry_access.h"
#include "topo_view.h"

#include <TopTools_ListOfShape.hxx>

#include <algorithm>
#include <array>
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
const TopoDS_Shape &shape_of(const TopoView &v, int kind, int i) {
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

// A set of old tags, one bit each over the span of the sources' tags: the rebind asks it of
// every old entity, and a bit costs less than a hash. A tag outside the span goes to a hashed set.
class TagBits {
 public:
  // Tags lo..hi, about count of them: a span much wider than the tags (a body made long before
  // the tool it meets) takes them all hashed, so the cost stays the bodies' and not the session's.
  void span(QZ_tag_t lo, QZ_tag_t hi, size_t count) {
    lo_ = lo;
    n_ = hi >= lo ? static_cast<size_t>(hi - lo) + 1 : 0;
    if (n_ > 64 * (count + 1)) {
      n_ = 0;
      rest_.reserve(count);
    }
    bits_.assign((n_ + 63) / 64, 0);
  }
  // False when the tag was in already.
  bool insert(QZ_tag_t t) {
    const size_t i = static_cast<size_t>(t - lo_);
    if (t < lo_ || i >= n_) return rest_.insert(t);
    uint64_t &w = bits_[i / 64];
    const uint64_t b = uint64_t{1} << (i % 64);
    if (w & b) return false;
    w |= b;
    return true;
  }
  bool count(QZ_tag_t t) const {
    const size_t i = static_cast<size_t>(t - lo_);
    if (t < lo_ || i >= n_) return rest_.count(t) != 0;
    return (bits_[i / 64] >> (i % 64)) & 1;
  }

 private:
  QZ_tag_t lo_ = 0;
  size_t n_ = 0;
  std::vector<uint64_t> bits_;
  FlatSet<QZ_tag_t> rest_;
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

// One rebind: the steps share the request, the sources and results, and the plan of tags and
// attributes; everything up to write() only plans, so nothing in the table changes before then.
class Rebinder {
 public:
  Rebinder(Session &s, const RebindRequest &req, RebindOutcome &out)
      : s_(s), req_(req), out_(out), copy_(req.mode == RebindMode::copy) {}

  QZ_error_t run() {
    if (QZ_error_t e = gather_sources()) return e;
    build_results();
    // ---- from here on nothing throws: plan, then write ----
    span_old_tags();
    for (int kind = 0; kind < 3; ++kind) bind_basic(kind);
    attach_geometry();
    bind_fins();
    bind_loops();
    bind_shells();
    bind_regions();
    bind_bodies();
    // ---- write ----
    erase_dropped_attribs();
    for (Result &r : res_) write_result(r);
    erase_dead_entities();
    return QZ_ERROR_no_errors;
  }

 private:
  QZ_error_t gather_sources() {
    for (QZ_tag_t b : req_.sources) {
      const Slot *sl = s_.find(b);
      const BodyData *bd = data_of<BodyData>(sl);
      if (!bd || sl->cls != QZ_CLASS_body) return QZ_ERROR_not_an_entity;
      src_.push_back(Source{b, sl->data, bd});
    }
    partition_ = req_.partition ? req_.partition : s_.current_partition;
    if (!copy_ && !src_.empty()) partition_ = s_.find(src_[0].body)->partition;
    target_lives_ = !copy_ && !src_.empty();
    return QZ_ERROR_no_errors;
  }

  void build_results() {
    // Faces a change leaves as they were are not walked again; a copy shares no faces with its source.
    std::vector<const TopoView *> hints;
    if (!copy_)
      for (const Source &sr : src_) hints.push_back(sr.bd->view.get());
    // A change or copy with one result makes a view of about the size of its first source's.
    const size_t n_results = std::count_if(req_.results.begin(), req_.results.end(),
                                           [](const TopoDS_Shape &shape) { return !shape.IsNull(); });
    const TopoView *like = n_results == 1 && !src_.empty() ? src_[0].bd->view.get() : nullptr;
    for (const TopoDS_Shape &shape : req_.results) {
      if (shape.IsNull()) continue;
      Result r;
      r.shape = shape;
      r.view = std::make_shared<TopoView>(
          build_view(shape, hints, like, req_.face_senses.empty() ? nullptr : &req_.face_senses));
      r.bd = std::make_shared<BodyData>();
      r.bd->shape = shape;
      r.bd->view = r.view;
      res_.push_back(std::move(r));
    }
    target_lives_ = target_lives_ && !res_.empty();
  }

  // Every old tag the sets are asked of belongs to a source.
  void span_old_tags() {
    // Tags are positive and 0 is none: one less, unsigned, 0 is the largest and never the least.
    uint32_t lo_less = UINT32_MAX;
    QZ_tag_t hi = 0;
    auto widen = [&](QZ_tag_t t) {
      lo_less = std::min(lo_less, static_cast<uint32_t>(t) - 1u);
      hi = std::max(hi, t);
    };
    size_t count = 0;
    for (const Source &sr : src_) {
      sr.bd->for_each_tag_list([&](const std::vector<QZ_tag_t> &v) {
        count += v.size();
        for (QZ_tag_t t : v) widen(t);
      });
      widen(sr.body);
    }
    const QZ_tag_t lo = lo_less == UINT32_MAX ? 1 : static_cast<QZ_tag_t>(lo_less + 1u);
    kept_tags_.span(lo, hi, count + src_.size());
    used_.span(lo, hi, count + src_.size());
    // A change keeps most of a large body's faces, edges and vertices.
    if (!copy_) {
      size_t basic = 0;
      for (const Source &sr : src_) basic += sr.bd->faces.size() + sr.bd->edges.size() + sr.bd->vertices.size();
      out_.kept.reserve(basic);
    }
  }

  // Faces, edges, vertices through the history.
  void bind_basic(int kind) {
    for (auto &r : res_) {
      tags_for(*r.bd, kind).assign(count_of(*r.view, kind), 0);
      r.origin[kind].assign(count_of(*r.view, kind), {-1, -1});
    }
    std::vector<Images> &images = images_;
    images.resize(src_.size());
    for (size_t si = 0; si < src_.size(); ++si) images_of(si, kind, images[si]);
    hand_on_tags(images, kind);
    // New tags for pieces nobody handed a tag to.
    size_t fresh = out_.created.size();
    for (const auto &r : res_) fresh += std::count(tags_for(*r.bd, kind).begin(), tags_for(*r.bd, kind).end(), 0);
    out_.created.reserve(fresh);
    for (auto &r : res_)
      for (auto &t : tags_for(*r.bd, kind))
        if (!t) {
          t = s_.new_tag();
          out_.created.push_back(t);
        }
    plan_split_pieces(images, kind);
  }

  // Images of every old entity of one source in the results, in result then view order. Most
  // entities have one image.
  void images_of(size_t si, int kind, Images &images) const {
    const TopoView &ov = *src_[si].bd->view;
    const size_t n = tags_for(*src_[si].bd, kind).size();
    std::vector<NewKey> &flat = images.flat;
    flat.clear();
    flat.reserve(n + n / 4);
    images.begin.clear();
    images.begin.reserve(n + 1);
    for (size_t oi = 0; oi < n; ++oi) {
      const size_t first = flat.size();
      images.begin.push_back(first);
      const TopoDS_Shape &o = shape_of(ov, kind, static_cast<int>(oi));
      auto add = [&](const TopoDS_Shape &m) {
        for (size_t ri = 0; ri < res_.size(); ++ri) {
          int ni = find_in(*res_[ri].view, kind, m);
          if (ni >= 0) flat.push_back({static_cast<int>(ri), ni});
        }
      };
      if (req_.history.IsNull()) {
        add(o);
      } else if (!req_.history->IsRemoved(o)) {
        const TopTools_ListOfShape &mods = req_.history->Modified(o);
        if (mods.IsEmpty()) add(o);
        for (const TopoDS_Shape &m : mods) add(m);
      }
      if (flat.size() - first > 1) {
        std::sort(flat.begin() + first, flat.end());
        flat.erase(std::unique(flat.begin() + first, flat.end()), flat.end());
      }
    }
    images.begin.push_back(flat.size());
  }

  // The first piece of each old entity takes its tag unless an earlier entity took it.
  void hand_on_tags(const std::vector<Images> &images, int kind) {
    for (size_t si = 0; si < src_.size(); ++si) {
      const auto &otags = tags_for(*src_[si].bd, kind);
      for (size_t oi = 0; oi < otags.size(); ++oi) {
        const auto imgs = images[si].of(oi);
        QZ_tag_t t = otags[oi];
        if (imgs.empty()) {
          if (!copy_) out_.deleted.push_back(t);
          continue;
        }
        Result &pr = res_[imgs[0].first];
        auto &orig = pr.origin[kind][imgs[0].second];
        if (orig.first < 0) orig = {static_cast<int>(si), static_cast<int>(oi)};
        if (copy_) continue;
        QZ_tag_t &slot_tag = tags_for(*pr.bd, kind)[imgs[0].second];
        if (slot_tag == 0) {
          slot_tag = t;
          kept_tags_.insert(t);
          out_.kept.push_back(t);
        } else {
          out_.deleted.push_back(t);
          plan_merge(s_, plan_, t, slot_tag);
        }
      }
    }
  }

  // Split pieces and copies receive attributes from their old entities.
  void plan_split_pieces(const std::vector<Images> &images, int kind) {
    for (size_t si = 0; si < src_.size(); ++si) {
      const auto &otags = tags_for(*src_[si].bd, kind);
      for (size_t oi = 0; oi < otags.size(); ++oi) {
        const auto imgs = images[si].of(oi);
        std::vector<QZ_tag_t> pieces;
        for (size_t k = copy_ ? 0 : 1; k < imgs.size(); ++k)
          pieces.push_back(tags_for(*res_[imgs[k].first].bd, kind)[imgs[k].second]);
        if (!pieces.empty()) plan_split(s_, plan_, otags[oi], pieces, req_.mode);
      }
    }
  }

  // Attached geometry follows its owner: kept where the owner kept its tag.
  void attach_geometry() {
    for (int kind = 0; kind < 3; ++kind) {
      for (auto &r : res_) {
        auto &geoms = geom_for(*r.bd, kind);
        const auto &owners = tags_for(*r.bd, kind);
        geoms.assign(owners.size(), 0);
        for (size_t i = 0; i < owners.size(); ++i) {
          auto [si, oi] = r.origin[kind][i];
          QZ_tag_t old_geom = si >= 0 ? geom_for(*src_[si].bd, kind)[oi] : 0;
          if (si >= 0 && !old_geom) {
            geoms[i] = 0;  // a face still waiting for its surface waits on in its pieces and copies
          } else if (!copy_ && si >= 0 && tags_for(*src_[si].bd, kind)[oi] == owners[i]) {
            geoms[i] = old_geom;
            kept_tags_.insert(old_geom);
          } else {
            geoms[i] = s_.new_tag();
            if (old_geom) plan_split(s_, plan_, old_geom, {geoms[i]}, RebindMode::copy);
          }
        }
      }
    }
  }

  // Origin tag of a new basic entity, in the old numbering: its own tag when it continues an
  // old one, else the old tag it was copied from.
  QZ_tag_t origin_tag(const Result &r, int kind, int i) const {
    auto [si, oi] = r.origin[kind][i];
    return si < 0 ? 0 : tags_for(*src_[si].bd, kind)[oi];
  }

  // The tag a new part entity takes from its old candidate: the old tag itself (a copy gets a
  // new one carrying the copied attributes), or 0 when there is none or it was taken.
  QZ_tag_t take(QZ_tag_t old) {
    if (!old || !used_.insert(old)) return 0;
    if (copy_) {
      QZ_tag_t t = s_.new_tag();
      plan_split(s_, plan_, old, {t}, RebindMode::copy);
      return t;
    }
    kept_tags_.insert(old);
    return old;
  }
  QZ_tag_t take_or_new(QZ_tag_t old) {
    QZ_tag_t t = take(old);
    return t ? t : s_.new_tag();
  }

  // The old face and edge a new fin's face and edge continue, in one source; false when they do
  // not continue entities of the same source (tags belong to one entity of one body, so no old
  // fin is then on both).
  bool old_face_and_edge(const Result &r, const TopoView::Fin &f, int *si, int *of, int *oe) const {
    const auto [sf, face] = r.origin[kFace][f.face];
    const auto [se, edge] = r.origin[kEdge][f.edge];
    if (sf < 0 || sf != se || !src_[sf].bd->faces[face] || !src_[sf].bd->edges[edge]) return false;
    *si = sf, *of = face, *oe = edge;
    return true;
  }

  // Fins by face and edge, found through the old edge's fins (in view order) on the old face; the
  // sense decides between the two fins of an edge on one face and may have turned (reversal,
  // reflection). Looking there, not in a table of every old fin, makes this cost the new body's
  // fins, not a sort of the old body's.
  void bind_fins() {
    for (auto &r : res_) {
      const TopoView &v = *r.view;
      r.bd->fins.assign(v.fins.size(), 0);
      for (size_t i = 0; i < v.fins.size(); ++i) {
        const auto &f = v.fins[i];
        QZ_tag_t cand = 0;
        int si, of, oe;
        if (old_face_and_edge(r, f, &si, &of, &oe)) {
          const TopoView &ov = *src_[si].bd->view;
          for (int k : ov.edges[oe].fins) {
            const QZ_tag_t t = src_[si].bd->fins[k];
            if (ov.fins[k].face == of && !used_.count(t) && (ov.fins[k].positive == f.positive || !cand)) cand = t;
          }
        }
        r.bd->fins[i] = take_or_new(cand);
      }
    }
  }

  // Loops by face and the edges they share, found as the fins are; a loop of one vertex by that
  // vertex, which may since have grown edges in the same face. The old loops are numbered in
  // source then view order, so the first of a face's loops is also the first in that numbering.
  void bind_loops() {
    std::vector<size_t> first(src_.size() + 1, 0);  // per source, its first loop's number
    for (size_t si = 0; si < src_.size(); ++si) first[si + 1] = first[si] + src_[si].bd->loops.size();
    std::vector<size_t> shared(first.back(), 0);  // per old loop: fins of the new loop on its edges
    for (auto &r : res_) {
      const TopoView &v = *r.view;
      r.bd->loops.assign(v.loops.size(), 0);
      for (size_t i = 0; i < v.loops.size(); ++i) {
        const auto [sf, of] = r.origin[kFace][v.loops[i].face];
        const bool has_face = sf >= 0 && src_[sf].bd->faces[of];
        QZ_tag_t best = has_face ? loop_by_edges(r, static_cast<int>(i), first, shared) : 0;
        if (!best && has_face) best = loop_by_vertex(r, static_cast<int>(i), sf, of);
        r.bd->loops[i] = take_or_new(best);
      }
    }
  }
  // The free old loop of the face sharing most edges with new loop i, the first of them on a tie.
  QZ_tag_t loop_by_edges(const Result &r, int i, const std::vector<size_t> &first, std::vector<size_t> &shared) {
    const TopoView &v = *r.view;
    touched_.clear();
    int si = -1;
    for (int f : v.loops[i].fins) {
      int of, oe;
      if (!old_face_and_edge(r, v.fins[f], &si, &of, &oe)) continue;
      const TopoView &ov = *src_[si].bd->view;
      const auto &on_edge = ov.edges[oe].fins;
      for (size_t k = 0; k < on_edge.size(); ++k) {
        const TopoView::Fin &old = ov.fins[on_edge[k]];
        if (old.face != of) continue;
        // A loop holding the edge twice shares it once.
        bool again = false;
        for (size_t j = 0; j < k && !again; ++j) again = ov.fins[on_edge[j]].face == of && ov.fins[on_edge[j]].loop == old.loop;
        if (again) continue;
        const size_t at = first[si] + static_cast<size_t>(old.loop);
        if (shared[at]++ == 0) touched_.push_back(static_cast<int>(at));
      }
    }
    std::sort(touched_.begin(), touched_.end());
    QZ_tag_t best = 0;
    size_t best_n = 0;
    for (int k : touched_) {
      // Numbers of one source run together, and a face is of one source.
      const size_t s = std::upper_bound(first.begin(), first.end(), static_cast<size_t>(k)) - first.begin() - 1;
      const QZ_tag_t tag = src_[s].bd->loops[k - first[s]];
      if (shared[k] > best_n && !used_.count(tag)) best = tag, best_n = shared[k];
      shared[k] = 0;
    }
    return best;
  }
  // The free old isolated-vertex loop of the old face at one of new loop i's vertices.
  QZ_tag_t loop_by_vertex(const Result &r, int i, int si, int of) const {
    const BodyData &ob = *src_[si].bd;
    const TopoView &ov = *ob.view;
    std::set<QZ_tag_t> vertices;
    for (int l : ov.faces[of].loops) {
      if (ov.loops[l].vertex < 0) continue;
      if (vertices.empty())
        for (int vx : r.view->loop_vertices(i)) vertices.insert(origin_tag(r, kVertex, vx));
      const QZ_tag_t tag = ob.loops[l];
      if (!used_.count(tag) && vertices.count(ob.vertices[ov.loops[l].vertex])) return tag;
    }
    return 0;
  }

  // Shells by side and the faces, edges and vertices they hold.
  static uint64_t side_member(bool inside, QZ_tag_t member) {
    return static_cast<uint64_t>(static_cast<uint32_t>(member)) << 1 | (inside ? 1 : 0);
  }
  // Old shells by key are a sorted array, stably so that each key keeps source then view order,
  // not a map with a list per key.
  struct OldTagged {
    uint64_t key;
    QZ_tag_t tag;
  };
  static bool tagged_less(const OldTagged &a, const OldTagged &b) { return a.key < b.key; }
  void bind_shells() {
    for (const auto &sr : src_) {
      const TopoView &ov = *sr.bd->view;
      for (size_t i = 0; i < ov.shells.size(); ++i) old_shell_region_[sr.bd->shells[i]] = sr.bd->regions[ov.shells[i].region];
    }
    if (general_paths_only() || !bind_shells_by_holders()) bind_shells_by_search();
  }
  void bind_shells_by_search() {
    // By side and member, in source then view order.
    std::vector<OldTagged> shells_by_member;
    for (const auto &sr : src_) {
      const TopoView &ov = *sr.bd->view;
      for (size_t i = 0; i < ov.shells.size(); ++i) {
        const auto &sh = ov.shells[i];
        QZ_tag_t st = sr.bd->shells[i];
        for (int f : sh.faces) shells_by_member.push_back({side_member(sh.inside, sr.bd->faces[f]), st});
        for (int e : sh.edges) shells_by_member.push_back({side_member(sh.inside, sr.bd->edges[e]), st});
        for (int x : sh.vertices) shells_by_member.push_back({side_member(sh.inside, sr.bd->vertices[x]), st});
      }
    }
    std::stable_sort(shells_by_member.begin(), shells_by_member.end(), tagged_less);
    for (auto &r : res_) {
      const TopoView &v = *r.view;
      r.bd->shells.assign(v.shells.size(), 0);
      for (size_t i = 0; i < v.shells.size(); ++i) {
        const auto &sh = v.shells[i];
        std::map<QZ_tag_t, size_t> votes;
        auto vote = [&](QZ_tag_t member) {
          const OldTagged want{side_member(sh.inside, member), 0};
          const auto [lo, hi] = std::equal_range(shells_by_member.begin(), shells_by_member.end(), want, tagged_less);
          for (auto it = lo; it != hi; ++it) ++votes[it->tag];
        };
        for (int f : sh.faces) vote(origin_tag(r, kFace, f));
        for (int e : sh.edges) vote(origin_tag(r, kEdge, e));
        for (int x : sh.vertices) vote(origin_tag(r, kVertex, x));
        QZ_tag_t best = 0;
        size_t best_n = 0;
        for (auto [ot, n] : votes)
          if (!used_.count(ot) && n > best_n) best = ot, best_n = n;
        hand_on_shell(r, i, best);
      }
    }
  }

  // The old shell a new one continues: its own tag is kept when free.
  void hand_on_shell(Result &r, size_t i, QZ_tag_t best) {
    QZ_tag_t t = take(best);
    r.bd->shells[i] = t ? t : s_.new_tag();
    if (t) shell_old_of_new_[r.bd->shells[i]] = best;
  }

  // The same vote, with each new member reaching the old shells that held its origin through a
  // table per source and kind (view index to shells), not a search of every old member's tag.
  // False, having bound nothing, where tags alone decide differently: a source given twice, or an
  // old member without a tag.
  bool bind_shells_by_holders() {
    struct Holders {
      std::vector<int> begin;  // per old entity, and one past the last; empty: none held
      std::vector<int> shells;  // numbers of the old shells, source then view order
      std::span<const int> of(int i) const {
        if (begin.empty()) return {};
        return {shells.data() + begin[i], shells.data() + begin[i + 1]};
      }
    };
    std::vector<std::array<Holders, 3>> holders(src_.size());
    std::vector<QZ_tag_t> old_tag;  // per old shell number
    std::vector<bool> old_inside;
    for (size_t si = 0; si < src_.size(); ++si) {
      const BodyData &bd = *src_[si].bd;
      for (size_t sj = 0; sj < si; ++sj)
        if (src_[sj].body == src_[si].body) return false;
      const TopoView &ov = *bd.view;
      const int first = static_cast<int>(old_tag.size());
      for (size_t j = 0; j < ov.shells.size(); ++j) {
        old_tag.push_back(bd.shells[j]);
        old_inside.push_back(ov.shells[j].inside);
      }
      for (int kind = 0; kind < 3; ++kind) {
        auto members = [&](const TopoView::Shell &sh) -> const std::vector<int> & {
          return kind == kFace ? sh.faces : kind == kEdge ? sh.edges : sh.vertices;
        };
        Holders &h = holders[si][kind];
        size_t total = 0;
        for (const auto &sh : ov.shells) total += members(sh).size();
        if (!total) continue;
        const auto &tags = tags_for(bd, kind);
        h.begin.assign(tags.size() + 1, 0);
        for (const auto &sh : ov.shells)
          for (int m : members(sh)) {
            if (!tags[m]) return false;
            ++h.begin[m + 1];
          }
        for (size_t k = 1; k < h.begin.size(); ++k) h.begin[k] += h.begin[k - 1];
        h.shells.resize(total);
        std::vector<int> at(h.begin.begin(), h.begin.end() - 1);
        for (size_t j = 0; j < ov.shells.size(); ++j)
          for (int m : members(ov.shells[j])) h.shells[at[m]++] = first + static_cast<int>(j);
      }
    }
    std::vector<size_t> votes(old_tag.size(), 0);
    std::vector<int> touched;
    for (auto &r : res_) {
      const TopoView &v = *r.view;
      r.bd->shells.assign(v.shells.size(), 0);
      for (size_t i = 0; i < v.shells.size(); ++i) {
        const auto &sh = v.shells[i];
        touched.clear();
        auto vote = [&](int kind, int m) {
          const auto [si, oi] = r.origin[kind][m];
          if (si < 0) return;
          for (int g : holders[si][kind].of(oi))
            if (old_inside[g] == sh.inside && votes[g]++ == 0) touched.push_back(g);
        };
        for (int f : sh.faces) vote(kFace, f);
        for (int e : sh.edges) vote(kEdge, e);
        for (int x : sh.vertices) vote(kVertex, x);
        // The most votes, the lowest tag on a tie, as a vote by tag would choose.
        QZ_tag_t best = 0;
        size_t best_n = 0;
        for (int g : touched) {
          const QZ_tag_t ot = old_tag[g];
          const size_t n = votes[g];
          votes[g] = 0;
          if (!used_.count(ot) && (n > best_n || (n == best_n && ot < best))) best = ot, best_n = n;
        }
        hand_on_shell(r, i, best);
      }
    }
    return true;
  }

  // Regions: the target's void region stays with the first result; solid regions follow the
  // old region of their first matched shell.
  void bind_regions() {
    for (size_t ri = 0; ri < res_.size(); ++ri) {
      Result &r = res_[ri];
      const TopoView &v = *r.view;
      r.bd->regions.assign(v.regions.size(), 0);
      for (size_t i = 0; i < v.regions.size(); ++i) {
        QZ_tag_t cand = 0;
        if (i == 0) {
          if (ri == 0 && !src_.empty()) cand = src_[0].bd->regions[0];
        } else {
          for (int sh : v.regions[i].shells) {
            auto m = shell_old_of_new_.find(r.bd->shells[sh]);
            if (m == shell_old_of_new_.end()) continue;
            cand = old_shell_region_[m->second];
            break;
          }
        }
        r.bd->regions[i] = take_or_new(cand);
      }
    }
  }

  void bind_bodies() {
    for (size_t ri = 0; ri < res_.size(); ++ri) {
      Result &r = res_[ri];
      r.tag = (ri == 0 && target_lives_) ? src_[0].body : s_.new_tag();
      // Every body a change or a copy makes of the target keeps the target's own settings.
      if (!src_.empty()) r.bd->curve_nmnl_state = src_[0].bd->curve_nmnl_state;
      if (ri == 0 && target_lives_) {
        r.bd->construction = src_[0].bd->construction;
        for (QZ_tag_t g : r.bd->construction) kept_tags_.insert(g);
      } else if (!src_.empty()) {
        plan_split(s_, plan_, src_[0].body, {r.tag}, copy_ ? RebindMode::copy : RebindMode::change);
      }
      out_.bodies.push_back(r.tag);
    }
    if (target_lives_) kept_tags_.insert(src_[0].body);
  }

  // Whether attributes are planned to move or be copied to the entity.
  bool receives(QZ_tag_t owner) const {
    return (!plan_.moves_to.empty() && plan_.moves_to.count(owner)) ||
           (!plan_.copies_to.empty() && plan_.copies_to.count(owner));
  }

  // Whether an entity's own attributes stay its list as it is, each already owned by it in the
  // result's partition (what final_attribs would find and return unchanged).
  // Whether nothing planned touches the list: no attribute deleted or purged, no transform, and
  // the list in order.
  bool list_stands(const AttribList &list) const {
    return plan_.deleted.empty() && plan_.purges.empty() && req_.mode != RebindMode::transform &&
           std::is_sorted(list.begin(), list.end());
  }
  bool keeps_as_owned(QZ_tag_t owner, const AttribList &list) const {
    if (!list_stands(list)) return false;
    for (QZ_tag_t a : list) {
      const Slot *as = s_.find(a);
      if (as && (as->owner != owner || as->partition != partition_)) return false;
    }
    return true;
  }

  // The attributes an entity ends with: its own that survive, those moved and copied to it,
  // each owned by it in the result's partition.
  std::shared_ptr<const AttribList> final_attribs(QZ_tag_t owner, bool existed) {
    // Most entities carry no attributes and receive none: nothing to gather for them.
    const Slot *own = existed ? s_.find(owner) : nullptr;
    const bool gains = receives(owner);
    if ((!own || !own->attribs) && !gains) return nullptr;
    // An entity that keeps its own attributes as they are (nothing planned touches them) keeps
    // its list itself: a change to a large body passes by thousands of them.
    if (own && own->attribs && !gains && list_stands(*own->attribs)) {
      const std::shared_ptr<const AttribList> kept = own->attribs;  // `own` may move as attributes are edited
      own_attribs(*kept, owner);
      return kept;
    }
    AttribList list;
    if (existed)
      for (QZ_tag_t a : attribs_of(s_, owner)) {
        const AttribData *ad = data_of<AttribData>(s_.find(a));
        if (plan_.deleted.count(a) || (ad && plan_.purges.count({owner, ad->attdef}))) continue;
        list.push_back(a);
      }
    auto mv = plan_.moves_to.find(owner);
    if (mv != plan_.moves_to.end())
      for (QZ_tag_t a : mv->second)
        if (!plan_.deleted.count(a)) list.push_back(a);
    auto cp = plan_.copies_to.find(owner);
    if (cp != plan_.copies_to.end())
      for (QZ_tag_t a : cp->second) {
        const Slot *as = s_.find(a);
        if (!as || plan_.deleted.count(a)) continue;
        Slot c = *as;
        c.owner = owner;
        c.partition = partition_;
        c.attribs.reset();
        list.push_back(s_.add(c));
      }
    std::sort(list.begin(), list.end());
    if (req_.mode == RebindMode::transform) drop_on_transform(list);
    own_attribs(list, owner);
    // An unchanged list stays the same object, so that an untouched entity's slot need not be written.
    if (existed) {
      const Slot *o = s_.find(owner);
      if (o->attribs ? *o->attribs == list : list.empty()) return o->attribs;
    }
    return list.empty() ? nullptr : std::make_shared<const AttribList>(std::move(list));
  }
  // Each attribute of the list owned by the owner, in the result's partition.
  void own_attribs(const AttribList &list, QZ_tag_t owner) {
    for (QZ_tag_t a : list) {
      const Slot *as = s_.find(a);
      if (as && (as->owner != owner || as->partition != partition_)) {
        Slot &e = s_.edit(a);
        e.owner = owner;
        e.partition = partition_;
      }
    }
  }
  void drop_on_transform(AttribList &list) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](QZ_tag_t a) {
                                const AttdefData *d = attdef_of(s_, a);
                                if (d && d->transform == QZ_ATTDEF_transform_delete_c) {
                                  s_.erase(a);
                                  return true;
                                }
                                return false;
                              }),
               list.end());
  }

  // Attributes deleted on entities that live on (split/merge delete behaviour).
  void erase_dropped_attribs() {
    for (const auto &d : plan_.deleted)
      if (!plan_.moved.count(d) && s_.find(d)) s_.erase(d);
  }

  // Writes the slot of an entity of a result. The view index of a movable entity may differ from
  // its slot's (see BodyData::moved; noted in moved_ meanwhile).
  void write(QZ_tag_t tag, int cls, QZ_tag_t owner, int index, bool movable = false) {
    if (!tag) return;
    // Most slots of a change stand as they were, attributes and all: one look settles them.
    if (const Slot *was = s_.find(tag);
        was && !was->data && was->cls == cls && was->owner == owner && was->partition == partition_ &&
        (was->index == index || movable) && !receives(tag) && (!was->attribs || keeps_as_owned(tag, *was->attribs))) {
      if (was->index != index) moved_.emplace_back(tag, index);
      return;
    }
    std::shared_ptr<const AttribList> attribs = final_attribs(tag, s_.find(tag) != nullptr);
    // A slot that would be written as it stands is left alone: its chunk of the table stays
    // shared with the partition's marks, so a change to a large body costs what it changes. A
    // face that gains a loop shifts the indices of the loops and fins after it, and often of
    // edges: those stay as they are and the body notes where they are now.
    const Slot *was = s_.find(tag);  // found again: final_attribs may have copied its chunk
    if (was && was->cls == cls && was->owner == owner && was->partition == partition_ && !was->data &&
        was->attribs == attribs && (was->index == index || movable)) {
      if (was->index != index) moved_.emplace_back(tag, index);
      return;
    }
    Slot sl;
    sl.cls = cls;
    sl.owner = owner;
    sl.partition = partition_;
    sl.index = index;
    sl.attribs = std::move(attribs);
    s_.edit(tag) = std::move(sl);
  }
  void write_all(const std::vector<QZ_tag_t> &tags, int cls, QZ_tag_t owner, bool movable = false) {
    for (size_t i = 0; i < tags.size(); ++i) write(tags[i], cls, owner, static_cast<int>(i), movable);
  }

  // The class of the surface or curve attached to face or edge i of a result (0 when none). One
  // that stays on the very face or edge it was on (same sub-shape, place and sense) keeps its
  // class: reading it from the geometry again costs more than the rest of writing its slot.
  int geometry_class(const Result &r, int kind, int i) const {
    const QZ_tag_t g = geom_for(*r.bd, kind)[i];
    if (!g) return 0;
    const auto [si, oi] = r.origin[kind][i];
    if (si >= 0 && geom_for(*src_[si].bd, kind)[oi] == g) {
      const Slot *was = s_.find(g);
      if (was && was->owner == src_[si].body && src_[si].bd->index_of(g, *was) == oi &&
          shape_of(*src_[si].bd->view, kind, oi).IsEqual(shape_of(*r.view, kind, i)))
        return was->cls;
    }
    return kind == kFace ? geometry_class_of_face(*r.view, i) : geometry_class_of_edge(*r.view, i);
  }

  // The slots of one result.
  void write_result(Result &r) {
    BodyData &bd = *r.bd;
    // Sized for the most that can move, so that a large body's many moved entries are not copied as found.
    moved_.reserve(bd.faces.size() + bd.edges.size() + bd.vertices.size() + bd.loops.size() + bd.fins.size() +
                   bd.shells.size() + bd.regions.size() + bd.surfs.size() + bd.curves.size() + bd.points.size());
    write_all(bd.faces, QZ_CLASS_face, r.tag, true);
    write_all(bd.edges, QZ_CLASS_edge, r.tag, true);
    write_all(bd.vertices, QZ_CLASS_vertex, r.tag, true);
    write_all(bd.loops, QZ_CLASS_loop, r.tag, true);
    write_all(bd.fins, QZ_CLASS_fin, r.tag, true);
    write_all(bd.shells, QZ_CLASS_shell, r.tag, true);
    write_all(bd.regions, QZ_CLASS_region, r.tag, true);
    for (size_t i = 0; i < bd.surfs.size(); ++i)
      write(bd.surfs[i], geometry_class(r, kFace, static_cast<int>(i)), r.tag, static_cast<int>(i), true);
    for (size_t i = 0; i < bd.curves.size(); ++i)
      write(bd.curves[i], geometry_class(r, kEdge, static_cast<int>(i)), r.tag, static_cast<int>(i), true);
    write_all(bd.points, QZ_CLASS_point, r.tag, true);
    bd.moved.reserve(moved_.size());  // sized once: growing it as found cost more than the writes saved
    for (const auto &[tag, index] : moved_) bd.moved.emplace(tag, index);
    moved_.clear();
    for (QZ_tag_t g : bd.construction) {
      const Slot *gs = s_.find(g);
      if (gs && gs->partition != partition_) s_.edit(g).partition = partition_;
    }
    write(r.tag, QZ_CLASS_body, 0, -1);
    s_.body_tags.insert(r.tag);
    s_.edit(r.tag).data = r.bd;
  }

  // Old entities that did not live on go, with the attributes that were not moved.
  void erase_dead_entities() {
    if (copy_) return;
    for (const auto &sr : src_) {
      const BodyData &bd = *sr.bd;
      std::vector<QZ_tag_t> all;
      bd.for_each_tag_list([&](const std::vector<QZ_tag_t> &v) { all.insert(all.end(), v.begin(), v.end()); });
      all.push_back(sr.body);
      if (!kept_tags_.count(sr.body)) erase_groups_of(s_, sr.body);  // a consumed body's groups go with it
      for (QZ_tag_t t : all) {
        if (!t || kept_tags_.count(t)) continue;
        for (QZ_tag_t a : attribs_of(s_, t))
          if (!plan_.moved.count(a)) s_.erase(a);
        s_.erase(t);
      }
    }
  }

  Session &s_;
  const RebindRequest &req_;
  RebindOutcome &out_;
  const bool copy_;
  QZ_tag_t partition_ = 0;
  bool target_lives_ = false;
  std::vector<Source> src_;
  std::vector<Result> res_;
  TagBits kept_tags_;  // old tags that live on
  TagBits used_;       // old part tags already handed on
  AttribPlan plan_;
  std::unordered_map<QZ_tag_t, QZ_tag_t> old_shell_region_;  // old shell -> old region tag
  std::unordered_map<QZ_tag_t, QZ_tag_t> shell_old_of_new_;
  std::vector<Images> images_;  // scratch of bind_basic, per source
  std::vector<int> touched_;  // scratch of loop_by_edges: the old loops sharing any edge
  std::vector<std::pair<QZ_tag_t, int>> moved_;  // scratch of write_result: entities moved in the view
};

}  // namespace

QZ_error_t rebind(Session &s, const RebindRequest &req, RebindOutcome *outcome) {
  RebindOutcome local;
  RebindOutcome &out = outcome ? *outcome : local;
  out = RebindOutcome{};
  return Rebinder(s, req, out).run();
}

QZ_tag_t make_body(Session &s, const TopoDS_Shape &shape) {
  RebindRequest req;
  req.results.push_back(shape);
  RebindOutcome out;
  rebind(s, req, &out);
  return out.bodies.empty() ? 0 : out.bodies[0];
}

void swap_in_view(Session &s, QZ_tag_t body, const TopoDS_Shape &shape,
                  const std::unordered_map<const void *, Handle(TopoDS_TShape)> &swapped) {
  const BodyData *old = body_data(s, body);
  auto view = std::make_shared<TopoView>(*old->view);
  auto swap = [&](auto &shapes, TopoView::Index &index, auto &&on_swap) {
    bool any = false;
    for (const auto &[from, to] : swapped) {
      const int *at = index.find(from);
      if (!at) continue;
      shapes[*at].TShape(to);
      on_swap(*at);
      any = true;
    }
    if (!any) return;
    // The index is made again, of the shapes as they are now.
    index = TopoView::Index();
    index.reserve(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) index.emplace(shapes[i].TShape().get(), static_cast<int>(i));
  };
  // A face holding a swapped edge or vertex is swapped itself, so the faces not swapped hold what
  // their records say; a swapped face's record lists the old sub-shapes and is read afresh later.
  swap(view->face_shapes, view->face_of, [&](int i) {
    if (static_cast<size_t>(i) < view->face_records.size()) view->face_records[i] = nullptr;
  });
  swap(view->edge_shapes, view->edge_of, [](int) {});
  swap(view->vertex_shapes, view->vertex_of, [](int) {});
  auto bd = std::make_shared<BodyData>(*old);
  bd->shape = shape;
  bd->view = view;
  s.edit(body).data = bd;
}

void replace_shape_same_topology(Session &s, QZ_tag_t body, const TopoDS_Shape &shape, RebindMode mode) {
  RebindRequest req;
  req.mode = mode;
  req.sources.push_back(body);
  req.results.push_back(shape);
  rebind(s, req, nullptr);
}

}  // namespace qzk

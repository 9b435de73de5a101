// Attribute definitions and attributes.
#include "entities.h"
#include "flat_set.h"
#include "input_checks.h"

#include <qz/qz_ext.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <cstdint>
#include <cstring>

using namespace qzk;

namespace {

struct Behaviour {
  int split, merge, transform, copy;
};

bool class_behaviour(int klass, Behaviour *b) {
  switch (klass) {
    case QZ_ATTDEF_class_01_c:
    case QZ_ATTDEF_class_04_c:
      *b = {QZ_ATTDEF_split_copy_c, QZ_ATTDEF_merge_keep_all_c, QZ_ATTDEF_transform_keep_c, QZ_ATTDEF_copy_keep_c};
      return true;
    case QZ_ATTDEF_class_02_c:
      *b = {QZ_ATTDEF_split_delete_c, QZ_ATTDEF_merge_delete_c, QZ_ATTDEF_transform_keep_c, QZ_ATTDEF_copy_keep_c};
      return true;
    case QZ_ATTDEF_class_03_c:
      *b = {QZ_ATTDEF_split_keep_one_c, QZ_ATTDEF_merge_keep_one_c, QZ_ATTDEF_transform_keep_c, QZ_ATTDEF_copy_keep_c};
      return true;
    case QZ_ATTDEF_class_05_c:
      *b = {QZ_ATTDEF_split_copy_c, QZ_ATTDEF_merge_keep_all_c, QZ_ATTDEF_transform_delete_c, QZ_ATTDEF_copy_keep_c};
      return true;
    case QZ_ATTDEF_class_06_c:
      *b = {QZ_ATTDEF_split_delete_c, QZ_ATTDEF_merge_delete_c, QZ_ATTDEF_transform_delete_c, QZ_ATTDEF_copy_drop_c};
      return true;
  }
  return false;
}

bool in_range(int v, int lo, int hi) { return v == 0 || (v >= lo && v <= hi); }

QZ_error_t attrib_data(const Session &s, QZ_tag_t attrib, const AttribData **ad, const AttdefData **dd) {
  const Slot *sl;
  if (QZ_error_t e = need(s, attrib, QZ_CLASS_attrib, &sl)) return e;
  *ad = data_of<AttribData>(sl);
  *dd = data_of<AttdefData>(s.find((*ad)->attdef));
  return *dd ? QZ_ERROR_no_errors : QZ_ERROR_not_an_entity;
}

// The field of the attribute, checked against the definition's field type.
QZ_error_t field_of(const Session &s, QZ_tag_t attrib, int field, int type, const AttribField **f) {
  const AttribData *ad;
  const AttdefData *dd;
  if (QZ_error_t e = attrib_data(s, attrib, &ad, &dd)) return e;
  if (field < 0 || field >= static_cast<int>(dd->field_types.size()) || dd->field_types[field] != type)
    return QZ_ERROR_bad_field;
  *f = &ad->fields[field];
  return QZ_ERROR_no_errors;
}

template <class F>
QZ_error_t set_field(const char *fn, QZ_tag_t attrib, int field, int type, F &&fill) {
  return run_change(fn, [&](Session &s) -> QZ_error_t {
    const AttribField *f;
    if (QZ_error_t e = field_of(s, attrib, field, type, &f)) return e;
    auto nd = std::make_shared<AttribData>(*data_of<AttribData>(s.find(attrib)));
    AttribField &nf = nd->fields[field];
    if (QZ_error_t e = fill(nf)) return e;
    s.edit(attrib).data = nd;
    return QZ_ERROR_no_errors;
  });
}

// need()'s check, here where it is asked for every face and edge of a part in turn.
QZ_error_t check_attdef_filter(const Session &s, QZ_tag_t attdef) {
  if (!attdef) return QZ_ERROR_no_errors;
  const Slot *d = s.find(attdef);
  return !d ? QZ_ERROR_not_an_entity : d->cls != QZ_CLASS_attdef ? QZ_ERROR_wrong_class : QZ_ERROR_no_errors;
}

// The attribute's data. Every attribute slot holds attribute data: the class is checked instead
// of the data's type, which cost as much as the rest of a first-attribute question.
const AttribData *attrib_data_of(const Slot *a) {
  return a && a->cls == QZ_CLASS_attrib ? static_cast<const AttribData *>(a->data.get()) : nullptr;
}

// Visits the owner's attributes of the definition (any, for 0) in order until `take` says stop.
template <typename Take>
void visit_attribs(const Session &s, const Slot *o, QZ_tag_t attdef, Take take) {
  if (!o || !o->attribs) return;
  for (QZ_tag_t a : *o->attribs) {
    const AttribData *ad = attrib_data_of(s.find(a));
    if (ad && (!attdef || ad->attdef == attdef) && !take(a)) return;
  }
}
template <typename Take>
void visit_attribs(const Session &s, QZ_tag_t owner, QZ_tag_t attdef, Take take) {
  visit_attribs(s, s.find(owner), attdef, take);
}

std::vector<QZ_tag_t> attribs_of(const Session &s, QZ_tag_t owner, QZ_tag_t attdef) {
  std::vector<QZ_tag_t> out;
  visit_attribs(s, owner, attdef, [&](QZ_tag_t a) {
    out.push_back(a);
    return true;
  });
  return out;
}

// The part's attributes, kept from one finding to the next: callers ask for a part's attributes
// many times over, between changes that touch a few of its entities, and a walk of every entity
// of a large part costs more than the rest of the asking. The part's entities are kept grouped by
// the chunk of the table holding their slots (a mask of the chunk's slots), each group with the
// attributes its entities held and the chunk's stamp as it was; only the groups whose chunk was
// edited since (its stamp differs) or whose members changed are read again. Another body of the
// same part (a change of its topology) regroups by masks, which costs a few instructions a tag, and
// keeps what each unchanged group read. Stamps, not the chunks, are kept, so that a kept part holds
// no old slots alive and an edit need not copy them.
class PartAttribs {
 public:
  struct Found {
    QZ_tag_t attrib, attdef;
    bool operator<(const Found &o) const { return attrib < o.attrib; }
  };
  // Every attribute in the part with its definition, in creation order, as the entities list them.
  const std::vector<Found> &of(const Session &s, const Slot &part_slot, QZ_tag_t part) {
    const bool fresh = part_ != part;
    if (fresh) {
      part_ = part;
      groups_.clear();
      all_.clear();
      by_def_.clear();
    }
    // Of the groups read again; kept with their room from call to call, as is all the scratch here.
    std::vector<Found> &gone = gone_, &came = came_;
    gone.clear();
    came.clear();
    if (fresh || body_.lock() != part_slot.data) regroup(s, part_slot, part, &gone);
    for (Group &g : groups_) {
      const unsigned long now = s.slots.stamp_of(first_tag(g.chunk));
      if (g.read && now == g.stamp) continue;
      if (g.read) gone.insert(gone.end(), g.attribs.begin(), g.attribs.end());
      g.read = true;
      g.stamp = now;
      read(s, g);
      came.insert(came.end(), g.attribs.begin(), g.attribs.end());
    }
    if (fresh) {
      all_.swap(came);
      std::sort(all_.begin(), all_.end());
      by_def_ = all_;
      std::stable_sort(by_def_.begin(), by_def_.end(), def_less);
    } else if (!gone.empty() || !came.empty()) {
      // The groups read again leave what they held and bring what they hold: both lists stay
      // sorted without sorting the part's attributes again.
      replace(all_, gone, came, std::less<Found>(), scratch_);
      replace(by_def_, gone, came, by_def_then_made, scratch_);
    }
    return all_;
  }
  // Those of one definition, in creation order: callers mostly ask for one of a part's many.
  std::pair<const Found *, const Found *> of_def(QZ_tag_t attdef) const {
    const auto [lo, hi] = std::equal_range(by_def_.begin(), by_def_.end(), Found{0, attdef}, def_less);
    return {by_def_.data() + (lo - by_def_.begin()), by_def_.data() + (hi - by_def_.begin())};
  }
  // The part's attributes by definition, then creation; as of the last `of`.
  const std::vector<Found> &by_def() const { return by_def_; }
  QZ_tag_t part() const { return part_; }

 private:
  static bool def_less(const Found &a, const Found &b) { return a.attdef < b.attdef; }
  static bool by_def_then_made(const Found &a, const Found &b) {
    return a.attdef != b.attdef ? a.attdef < b.attdef : a.attrib < b.attrib;
  }
  // The sorted list without `gone` (each once for each time it is listed there; all are in it)
  // and with `came`. A few go and come in place: moving the list's tail costs less than comparing all of it.
  struct Scratch {
    std::vector<Found> left, brought, kept;
  };
  template <class Less>
  static void replace(std::vector<Found> &list, std::vector<Found> &gone, std::vector<Found> &came, Less less,
                      Scratch &scratch) {
    std::sort(gone.begin(), gone.end(), less);
    std::sort(came.begin(), came.end(), less);
    // A group read again mostly brings back what it held: those need not leave and come back.
    std::vector<Found> &left = scratch.left, &brought = scratch.brought;
    left.clear();
    brought.clear();
    std::set_difference(gone.begin(), gone.end(), came.begin(), came.end(), std::back_inserter(left), less);
    std::set_difference(came.begin(), came.end(), gone.begin(), gone.end(), std::back_inserter(brought), less);
    gone.swap(left);
    came.swap(brought);
    if (gone.size() + came.size() <= kFewInPlace) {
      for (const Found &f : gone) {
        const auto at = std::lower_bound(list.begin(), list.end(), f, less);
        if (at != list.end() && !less(f, *at)) list.erase(at);
      }
      for (const Found &f : came) list.insert(std::upper_bound(list.begin(), list.end(), f, less), f);
      return;
    }
    std::vector<Found> &kept = scratch.kept;
    kept.clear();
    kept.reserve(list.size());
    std::set_difference(list.begin(), list.end(), gone.begin(), gone.end(), std::back_inserter(kept), less);
    list.clear();
    std::merge(kept.begin(), kept.end(), came.begin(), came.end(), std::back_inserter(list), less);
  }
  static constexpr size_t kFewInPlace = 16;

  static constexpr int kChunk = SlotTable::kChunk;
  static_assert(kChunk == 64, "a group's members are one bit each of a 64-bit mask");
  static QZ_tag_t first_tag(size_t chunk) { return kFirstTag + static_cast<QZ_tag_t>(chunk * kChunk); }

  struct Group {
    size_t chunk = 0;
    uint64_t members = 0;  // the part's slots in the chunk, one bit each
    unsigned long stamp = 0;  // of the chunk as read
    bool read = false;
    std::vector<Found> attribs;
  };
  // Groups the body's entities by chunk, in chunk order. A group with the same members as before
  // keeps what it read; what the others held goes to `gone`.
  void regroup(const Session &s, const Slot &part_slot, QZ_tag_t part, std::vector<Found> *gone) {
    body_ = part_slot.data;
    const BodyData &bd = *data_of<BodyData>(&part_slot);
    std::vector<size_t> &touched = touched_;
    touched.clear();
    // One table of masks for every memo: sized by the session's chunks, it is zeroed once as the
    // session grows, not again for each part newly asked about.
    std::vector<uint64_t> &masks = shared_masks();
    if (masks.size() < s.slots.n_chunks()) masks.resize(s.slots.n_chunks(), 0);
    // The table's start and length held in locals: read through the vector at every tag, as the
    // pushes between may move it for all the compiler knows, they cost more than the rest of the
    // walk over a large part's tags.
    uint64_t *mask = masks.data();
    size_t n_masks = masks.size();
    const QZ_tag_t one[] = {part};
    for (const auto &[begin, end] : {std::make_pair(one, one + 1), span(bd.faces), span(bd.edges), span(bd.vertices),
                                     span(bd.loops), span(bd.fins), span(bd.shells), span(bd.regions), span(bd.surfs),
                                     span(bd.curves), span(bd.points), span(bd.construction)})
      for (const QZ_tag_t *t = begin; t != end; ++t) {
        if (*t < kFirstTag) continue;
        const size_t i = static_cast<size_t>(*t - kFirstTag), c = i / kChunk;
        if (c >= n_masks) {
          masks.resize(c + 1, 0);
          mask = masks.data();
          n_masks = masks.size();
        }
        uint64_t &m = mask[c];
        if (!m) touched.push_back(c);
        m |= uint64_t{1} << (i % kChunk);
      }
    std::sort(touched.begin(), touched.end());
    std::vector<Group> old = std::move(groups_);
    groups_.clear();
    groups_.reserve(touched.size());
    auto o = old.begin();
    for (size_t c : touched) {
      for (; o != old.end() && o->chunk < c; ++o)
        if (o->read) gone->insert(gone->end(), o->attribs.begin(), o->attribs.end());
      const uint64_t m = masks[c];
      masks[c] = 0;
      if (o != old.end() && o->chunk == c && o->members == m) {
        groups_.push_back(std::move(*o++));
        continue;
      }
      if (o != old.end() && o->chunk == c) {
        if (o->read) gone->insert(gone->end(), o->attribs.begin(), o->attribs.end());
        ++o;
      }
      Group &g = groups_.emplace_back();
      g.chunk = c;
      g.members = m;
    }
    for (; o != old.end(); ++o)
      if (o->read) gone->insert(gone->end(), o->attribs.begin(), o->attribs.end());
  }
  static std::pair<const QZ_tag_t *, const QZ_tag_t *> span(const std::vector<QZ_tag_t> &v) {
    return {v.data(), v.data() + v.size()};
  }
  static void read(const Session &s, Group &g) {
    g.attribs.clear();
    for (uint64_t m = g.members; m; m &= m - 1) {
      const Slot *o = s.find(first_tag(g.chunk) + __builtin_ctzll(m));
      if (!o || !o->attribs) continue;
      for (QZ_tag_t a : *o->attribs)
        if (const AttribData *ad = attrib_data_of(s.find(a))) g.attribs.push_back({a, ad->attdef});
    }
  }

  QZ_tag_t part_ = 0;
  std::weak_ptr<const Data> body_;
  std::vector<Group> groups_;  // by chunk
  std::vector<Found> all_;
  std::vector<Found> by_def_;  // all_ by definition, then creation
  // By chunk, all zero between regroupings.
  static std::vector<uint64_t> &shared_masks() {
    static thread_local std::vector<uint64_t> masks;
    return masks;
  }
  std::vector<size_t> touched_;
  std::vector<Found> gone_, came_;
  Scratch scratch_;
};

// A few parts are kept: callers go between a part and its tools.
std::vector<PartAttribs> g_part_attribs;

PartAttribs &part_memo(QZ_tag_t part) {
  auto it = std::find_if(g_part_attribs.begin(), g_part_attribs.end(),
                         [&](const PartAttribs &p) { return p.part() == part; });
  if (it != g_part_attribs.end()) return *it;
  if (g_part_attribs.size() >= 8) g_part_attribs.erase(g_part_attribs.begin());
  return g_part_attribs.emplace_back();
}

// Tags are never reused: an attribute found alive is the one read.
bool alive(const Session &s, QZ_tag_t attrib) {
  const Slot *a = s.find(attrib);
  return a && a->cls == QZ_CLASS_attrib;
}

// Calls each(attrib) for the part's attributes of the definition (all when 0) alive, in creation
// order; `size` is first told how many there may be.
template <class Size, class Each>
void part_attribs(const Session &s, const Slot &part_slot, QZ_tag_t part, QZ_tag_t attdef, Size &&size, Each &&each) {
  PartAttribs &memo = part_memo(part);
  const std::vector<PartAttribs::Found> &all = memo.of(s, part_slot, part);
  const auto [begin, end] = attdef ? memo.of_def(attdef) : std::make_pair(all.data(), all.data() + all.size());
  size(static_cast<size_t>(end - begin));
  for (const PartAttribs::Found *f = begin; f != end; ++f)
    if (alive(s, f->attrib)) each(f->attrib);
}

// The definitions of the part's attributes, each once, in the order of its first attribute.
std::vector<QZ_tag_t> part_attdefs(const Session &s, const Slot &part_slot, QZ_tag_t part) {
  PartAttribs &memo = part_memo(part);
  memo.of(s, part_slot, part);
  // By definition, each definition's first attribute alive: a look at a few, not at them all.
  std::vector<PartAttribs::Found> first;
  const std::vector<PartAttribs::Found> &by_def = memo.by_def();
  for (size_t i = 0; i < by_def.size();) {
    size_t j = i;
    while (j < by_def.size() && by_def[j].attdef == by_def[i].attdef && !alive(s, by_def[j].attrib)) ++j;
    if (j < by_def.size() && by_def[j].attdef == by_def[i].attdef) first.push_back(by_def[j]);
    while (j < by_def.size() && by_def[j].attdef == by_def[i].attdef) ++j;
    i = j;
  }
  std::sort(first.begin(), first.end());
  std::vector<QZ_tag_t> out;
  out.reserve(first.size());
  for (const PartAttribs::Found &f : first) out.push_back(f.attdef);
  return out;
}

bool passes(const Session &s, QZ_tag_t attrib, int n_filters, const QZ_ATTRIB_int_filter_t *filters) {
  const AttribData *ad = data_of<AttribData>(s.find(attrib));
  const AttdefData *dd = data_of<AttdefData>(s.find(ad->attdef));
  for (int k = 0; k < n_filters; ++k) {
    const auto &f = filters[k];
    if (f.field < 0 || f.field >= static_cast<int>(dd->field_types.size()) ||
        dd->field_types[f.field] != QZ_ATTRIB_field_integer_c)
      return false;
    const auto &ints = ad->fields[f.field].ints;
    if (f.index < 0 || f.index >= static_cast<int>(ints.size())) return false;
    if (f.has_value && ints[f.index] != f.value) return false;
  }
  return true;
}

QZ_error_t filtered(const Session &s, QZ_tag_t part, QZ_tag_t attdef, int n_filters,
                    const QZ_ATTRIB_int_filter_t *filters, std::vector<QZ_tag_t> *attribs) {
  const Slot *ps;
  if (QZ_error_t e = need(s, part, QZ_CLASS_body, &ps)) return e;
  if (QZ_error_t e = check_attdef_filter(s, attdef)) return e;
  if (n_filters < 0 || (n_filters && !filters)) return QZ_ERROR_bad_argument;
  part_attribs(
      s, *ps, part, attdef, [&](size_t most) { attribs->reserve(attribs->size() + most); },
      [&](QZ_tag_t a) {
        if (!n_filters || passes(s, a, n_filters, filters)) attribs->push_back(a);
      });
  return QZ_ERROR_no_errors;
}

}  // namespace

extern "C" QZ_error_t QZ_ATTDEF_create(const QZ_ATTDEF_sf_t *sf, QZ_tag_t *attdef) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!sf || !attdef || !sf->name || !*sf->name || sf->n_owner_types < 0 || sf->n_fields < 0 ||
        (sf->n_owner_types && !sf->owner_types) || (sf->n_fields && !sf->field_types))
      return QZ_ERROR_bad_argument;
    *attdef = 0;
    if (s.attdef_by_name.contains(std::string_view(sf->name))) return QZ_ERROR_bad_argument;  // names are unique
    auto d = std::make_shared<AttdefData>();
    Behaviour b;
    if (!class_behaviour(sf->attdef_class, &b)) return QZ_ERROR_bad_argument;
    if (!in_range(sf->split, QZ_ATTDEF_split_copy_c, QZ_ATTDEF_split_delete_c) ||
        !in_range(sf->merge, QZ_ATTDEF_merge_keep_all_c, QZ_ATTDEF_merge_delete_c) ||
        !in_range(sf->transform, QZ_ATTDEF_transform_keep_c, QZ_ATTDEF_transform_delete_c) ||
        !in_range(sf->copy, QZ_ATTDEF_copy_keep_c, QZ_ATTDEF_copy_drop_c))
      return QZ_ERROR_bad_argument;
    d->name = sf->name;
    d->klass = sf->attdef_class;
    d->split = sf->split ? sf->split : b.split;
    d->merge = sf->merge ? sf->merge : b.merge;
    d->transform = sf->transform ? sf->transform : b.transform;
    d->copy = sf->copy ? sf->copy : b.copy;
    d->owner_types.assign(sf->owner_types, sf->owner_types + sf->n_owner_types);
    for (int i = 0; i < sf->n_fields; ++i) {
      if (sf->field_types[i] < QZ_ATTRIB_field_integer_c || sf->field_types[i] > QZ_ATTRIB_field_axis_c)
        return QZ_ERROR_bad_argument;
      d->field_types.push_back(sf->field_types[i]);
    }
    Slot sl;
    sl.cls = QZ_CLASS_attdef;
    sl.data = d;
    *attdef = s.add(sl);
    s.attdef_by_name[d->name] = *attdef;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ATTDEF_find(const char *name, QZ_tag_t *attdef) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!name || !attdef) return QZ_ERROR_bad_argument;
    auto it = s.attdef_by_name.find(std::string_view(name));
    *attdef = it == s.attdef_by_name.end() ? 0 : it->second;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ATTDEF_ask(QZ_tag_t attdef, QZ_ATTDEF_sf_t *sf) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    const Slot *sl;
    if (!sf) return QZ_ERROR_bad_argument;
    if (QZ_error_t e = need(s, attdef, QZ_CLASS_attdef, &sl)) return e;
    const AttdefData *d = data_of<AttdefData>(sl);
    std::memset(sf, 0, sizeof(*sf));
    sf->name = d->name.c_str();
    sf->attdef_class = d->klass;
    sf->split = d->split, sf->merge = d->merge, sf->transform = d->transform, sf->copy = d->copy;
    QZ_class_t *owners = nullptr;
    int *fields = nullptr;
    if (QZ_error_t e = out_array(d->owner_types, &sf->n_owner_types, &owners)) return e;
    if (QZ_error_t e = out_array(d->field_types, &sf->n_fields, &fields)) return e;
    sf->owner_types = owners;
    sf->field_types = fields;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ATTRIB_create_empty(QZ_tag_t owner, QZ_tag_t attdef, QZ_tag_t *attrib) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!attrib) return QZ_ERROR_bad_argument;
    *attrib = 0;
    const Slot *os, *ds;
    if (QZ_error_t e = need(s, owner, 0, &os)) return e;
    if (QZ_error_t e = need(s, attdef, QZ_CLASS_attdef, &ds)) return e;
    const AttdefData *d = data_of<AttdefData>(ds);
    int cls = os->cls;
    if (cls == QZ_CLASS_attrib || cls == QZ_CLASS_attdef || cls == QZ_CLASS_pmark) return QZ_ERROR_bad_owner;
    if (!d->owner_types.empty()) {
      bool ok = false;
      for (QZ_class_t t : d->owner_types)
        ok = ok || t == cls || (t == QZ_CLASS_curve && is_curve_class(cls)) || (t == QZ_CLASS_surf && is_surf_class(cls));
      if (!ok) return QZ_ERROR_bad_owner;
    }
    auto ad = std::make_shared<AttribData>();
    ad->attdef = attdef;
    ad->fields.resize(d->field_types.size());
    Slot sl;
    sl.cls = QZ_CLASS_attrib;
    sl.owner = owner;
    sl.partition = os->partition;
    sl.data = ad;
    *attrib = s.add(sl);
    auto list = std::make_shared<AttribList>();
    if (os->attribs) {
      list->reserve(os->attribs->size() + 1);  // room for the newest, so it goes in without moving the rest
      list->assign(os->attribs->begin(), os->attribs->end());
    }
    list->push_back(*attrib);  // the newest tag: the list stays in creation order
    s.edit(owner).attribs = list;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ATTRIB_ask_owner(QZ_tag_t attrib, QZ_tag_t *owner) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    const Slot *sl;
    if (!owner) return QZ_ERROR_bad_argument;
    if (QZ_error_t e = need(s, attrib, QZ_CLASS_attrib, &sl)) return e;
    *owner = sl->owner;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ATTRIB_ask_attdef(QZ_tag_t attrib, QZ_tag_t *attdef) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    const Slot *sl;
    if (!attdef) return QZ_ERROR_bad_argument;
    if (QZ_error_t e = need(s, attrib, QZ_CLASS_attrib, &sl)) return e;
    *attdef = data_of<AttribData>(sl)->attdef;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ATTRIB_set_ints(QZ_tag_t attrib, int field, int n_values, const int *values) {
  return set_field(__func__, attrib, field, QZ_ATTRIB_field_integer_c, [&](AttribField &f) -> QZ_error_t {
    if (n_values < 0 || (n_values && !values)) return QZ_ERROR_bad_argument;
    f.ints.assign(values, values + n_values);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ATTRIB_set_doubles(QZ_tag_t attrib, int field, int n_values, const double *values) {
  if (values && !all_finite(n_values, values)) return refuse(__func__, QZ_ERROR_bad_argument);
  return set_field(__func__, attrib, field, QZ_ATTRIB_field_double_c, [&](AttribField &f) -> QZ_error_t {
    if (n_values < 0 || (n_values && !values)) return QZ_ERROR_bad_argument;
    f.doubles.assign(values, values + n_values);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ATTRIB_set_string(QZ_tag_t attrib, int field, const char *string) {
  return set_field(__func__, attrib, field, QZ_ATTRIB_field_string_c, [&](AttribField &f) -> QZ_error_t {
    if (!string) return QZ_ERROR_bad_argument;
    f.text = string;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ATTRIB_set_vectors(QZ_tag_t attrib, int field, int n_values, const QZ_VECTOR_t *values) {
  if (values && n_values > 0 && !all_finite(3 * n_values, &values[0].coord[0])) return refuse(__func__, QZ_ERROR_bad_argument);
  return set_field(__func__, attrib, field, QZ_ATTRIB_field_vector_c, [&](AttribField &f) -> QZ_error_t {
    if (n_values < 0 || (n_values && !values)) return QZ_ERROR_bad_argument;
    f.doubles.assign(&values[0].coord[0], &values[0].coord[0] + 3 * n_values);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ATTRIB_set_axes(QZ_tag_t attrib, int field, int n_values, const QZ_AXIS1_sf_t *values) {
  for (int i = 0; values && i < n_values; ++i)
    if (!all_finite(3, values[i].location.coord) || !all_finite(3, values[i].axis.coord))
      return refuse(__func__, QZ_ERROR_bad_argument);
  return set_field(__func__, attrib, field, QZ_ATTRIB_field_axis_c, [&](AttribField &f) -> QZ_error_t {
    if (n_values < 0 || (n_values && !values)) return QZ_ERROR_bad_argument;
    f.doubles.clear();
    for (int i = 0; i < n_values; ++i) {
      f.doubles.insert(f.doubles.end(), values[i].location.coord, values[i].location.coord + 3);
      f.doubles.insert(f.doubles.end(), values[i].axis.coord, values[i].axis.coord + 3);
    }
    return QZ_ERROR_no_errors;
  });
}

namespace {
template <class T, class F>
QZ_error_t ask_field(const char *fn, QZ_tag_t attrib, int field, int type, int *n, T **values, F &&convert) {
  return run(fn, [&](Session &s) -> QZ_error_t {
    const AttribField *f;
    if (QZ_error_t e = field_of(s, attrib, field, type, &f)) return e;
    return out_array(convert(*f), n, values);
  });
}
template <class T>
std::vector<T> group(const std::vector<double> &d) {
  std::vector<T> out(d.size() * sizeof(double) / sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), d.data(), out.size() * sizeof(T));
  return out;
}
}  // namespace

extern "C" QZ_error_t QZ_ATTRIB_ask_ints(QZ_tag_t attrib, int field, int *n_values, int **values) {
  return ask_field(__func__, attrib, field, QZ_ATTRIB_field_integer_c, n_values, values,
                   [](const AttribField &f) { return f.ints; });
}

extern "C" QZ_error_t QZ_ATTRIB_ask_doubles(QZ_tag_t attrib, int field, int *n_values, double **values) {
  return ask_field(__func__, attrib, field, QZ_ATTRIB_field_double_c, n_values, values,
                   [](const AttribField &f) { return f.doubles; });
}

extern "C" QZ_error_t QZ_ATTRIB_ask_vectors(QZ_tag_t attrib, int field, int *n_values, QZ_VECTOR_t **values) {
  return ask_field(__func__, attrib, field, QZ_ATTRIB_field_vector_c, n_values, values,
                   [](const AttribField &f) { return group<QZ_VECTOR_t>(f.doubles); });
}

extern "C" QZ_error_t QZ_ATTRIB_ask_axes(QZ_tag_t attrib, int field, int *n_values, QZ_AXIS1_sf_t **values) {
  return ask_field(__func__, attrib, field, QZ_ATTRIB_field_axis_c, n_values, values,
                   [](const AttribField &f) { return group<QZ_AXIS1_sf_t>(f.doubles); });
}

extern "C" QZ_error_t QZ_ATTRIB_ask_string(QZ_tag_t attrib, int field, char **string) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    const AttribField *f;
    if (!string) return QZ_ERROR_bad_argument;
    if (QZ_error_t e = field_of(s, attrib, field, QZ_ATTRIB_field_string_c, &f)) return e;
    *string = static_cast<char *>(kernel_alloc(f->text.size() + 1));
    std::memcpy(*string, f->text.c_str(), f->text.size() + 1);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ATTRIB_ask_nth_int(QZ_tag_t attrib, int field, int index, int *value) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    const AttribField *f;
    if (!value) return QZ_ERROR_bad_argument;
    if (QZ_error_t e = field_of(s, attrib, field, QZ_ATTRIB_field_integer_c, &f)) return e;
    if (index < 0 || index >= static_cast<int>(f->ints.size())) return QZ_ERROR_bad_argument;
    *value = f->ints[index];
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ATTRIB_ask_nth_double(QZ_tag_t attrib, int field, int index, double *value) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    const AttribField *f;
    if (!value) return QZ_ERROR_bad_argument;
    if (QZ_error_t e = field_of(s, attrib, field, QZ_ATTRIB_field_double_c, &f)) return e;
    if (index < 0 || index >= static_cast<int>(f->doubles.size())) return QZ_ERROR_bad_argument;
    *value = f->doubles[index];
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ENTITY_ask_attribs(QZ_tag_t entity, QZ_tag_t attdef, int *n_attribs, QZ_tag_t **attribs) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (QZ_error_t e = need(s, entity, 0, nullptr)) return e;
    if (QZ_error_t e = check_attdef_filter(s, attdef)) return e;
    return out_array(attribs_of(s, entity, attdef), n_attribs, attribs);
  });
}

extern "C" QZ_error_t QZ_ENTITY_ask_first_attrib(QZ_tag_t entity, QZ_tag_t attdef, QZ_tag_t *attrib) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!attrib) return QZ_ERROR_bad_argument;
    const Slot *owner = s.find(entity);  // need()'s check for any class
    if (!owner) return QZ_ERROR_not_an_entity;
    if (QZ_error_t e = check_attdef_filter(s, attdef)) return e;
    *attrib = 0;
    visit_attribs(s, owner, attdef, [&](QZ_tag_t a) {
      *attrib = a;
      return false;
    });
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ENTITY_ask_first_attribs(int n_entities, const QZ_tag_t *entities, QZ_tag_t attdef,
                                                  QZ_tag_t *attribs) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (n_entities < 0 || (n_entities > 0 && (!entities || !attribs))) return QZ_ERROR_bad_argument;
    if (QZ_error_t e = check_attdef_filter(s, attdef)) return e;
    // Every tag checked first: a refusal writes nothing.
    for (int i = 0; i < n_entities; ++i)
      if (!s.find(entities[i])) return QZ_ERROR_not_an_entity;
    for (int i = 0; i < n_entities; ++i) {
      attribs[i] = 0;
      visit_attribs(s, entities[i], attdef, [&](QZ_tag_t a) {
        attribs[i] = a;
        return false;
      });
    }
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_ENTITY_delete_attribs(QZ_tag_t entity, QZ_tag_t attdef, int *n_deleted) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (QZ_error_t e = need(s, entity, 0, nullptr)) return e;
    if (QZ_error_t e = check_attdef_filter(s, attdef)) return e;
    auto list = attribs_of(s, entity, attdef);
    for (QZ_tag_t a : list) detach_attrib(s, a);
    if (n_deleted) *n_deleted = static_cast<int>(list.size());
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_PART_ask_all_attribs(QZ_tag_t part, QZ_tag_t attdef, int *n_attribs, QZ_tag_t **attribs) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    std::vector<QZ_tag_t> found;
    if (QZ_error_t e = filtered(s, part, attdef, 0, nullptr, &found)) return e;
    return out_array(found, n_attribs, attribs);
  });
}

extern "C" QZ_error_t QZ_PART_ask_attribs_filter(QZ_tag_t part, QZ_tag_t attdef, int n_filters,
                                                 const QZ_ATTRIB_int_filter_t *filters, int *n_attribs,
                                                 QZ_tag_t **attribs) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (n_attribs) *n_attribs = 0;
    std::vector<QZ_tag_t> found;
    if (QZ_error_t e = filtered(s, part, attdef, n_filters, filters, &found)) return e;
    if (found.empty()) return QZ_ERROR_not_found;
    return out_array(found, n_attribs, attribs);
  });
}

extern "C" QZ_error_t QZ_PART_ask_attrib_owners(QZ_tag_t part, QZ_tag_t attdef, int n_filters,
                                                const QZ_ATTRIB_int_filter_t *filters, int *n_owners,
                                                QZ_tag_t **owners) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (n_owners) *n_owners = 0;
    std::vector<QZ_tag_t> found, out;
    if (QZ_error_t e = filtered(s, part, attdef, n_filters, filters, &found)) return e;
    // Each owner once, in the order of its first attribute; a set when there are many.
    FlatSet<QZ_tag_t> seen;
    const bool many = found.size() > 16;
    for (QZ_tag_t a : found) {
      QZ_tag_t o = s.find(a)->owner;
      if (many ? seen.insert(o) : std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
    }
    if (out.empty()) return QZ_ERROR_not_found;
    return out_array(out, n_owners, owners);
  });
}

extern "C" QZ_error_t QZ_PART_ask_all_attdefs(QZ_tag_t part, int *n_attdefs, QZ_tag_t **attdefs) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    const Slot *ps;
    if (QZ_error_t e = need(s, part, QZ_CLASS_body, &ps)) return e;
    return out_array(part_attdefs(s, *ps, part), n_attdefs, attdefs);
  });
}

extern "C" QZ_error_t QZ_PART_delete_attribs(QZ_tag_t part, QZ_tag_t attdef, int *n_deleted) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    std::vector<QZ_tag_t> found;
    if (QZ_error_t e = filtered(s, part, attdef, 0, nullptr, &found)) return e;
    for (QZ_tag_t a : found) detach_attrib(s, a);
    if (n_deleted) *n_deleted = static_cast<int>(found.size());
    return QZ_ERROR_no_errors;
  });
}

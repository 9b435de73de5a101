// Partitions and partition marks. A mark is a snapshot of the entity table (shared chunks,
// so it is cheap); going to it restores every slot of its partition from the snapshot.
#include "entities.h"

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BinTools.hxx>
#include <TopoDS_Compound.hxx>

#include <algorithm>

namespace qzk {

void delete_pmark(Session &s, QZ_tag_t pmark) {
  auto it = s.marks.find(pmark);
  if (it == s.marks.end()) return;
  QZ_tag_t p = it->second.partition;
  s.marks.erase(it);
  s.slots.edit(pmark) = Slot{};  // not a change of the model: the partition stays at its mark
  PartitionInfo &info = s.partitions[p];
  if (info.current_mark == pmark) {
    // The partition's latest mark before this one: looked for from here back, as a session that
    // keeps a mark per change holds many.
    info.current_mark = 0;
    for (auto at = s.marks.lower_bound(pmark); at != s.marks.begin();)
      if ((--at)->second.partition == p) {
        info.current_mark = at->first;
        break;
      }
  }
}

}  // namespace qzk

using namespace qzk;

namespace {

QZ_error_t need_partition(const Session &s, QZ_tag_t partition) { return need(s, partition, QZ_CLASS_partition, nullptr); }

// The body of the tag in a table, or null.
const BodyData *body_in(const SlotTable &table, QZ_tag_t body) {
  const Slot *sl = table.find(body);
  return sl && sl->cls == QZ_CLASS_body ? data_of<BodyData>(sl) : nullptr;
}

// The view index of the entity of a slot in a table: its owning body may note a newer one.
int index_in(const SlotTable &table, QZ_tag_t tag, const Slot &sl) {
  const BodyData *bd = sl.owner ? body_in(table, sl.owner) : nullptr;
  return bd ? bd->index_of(tag, sl) : sl.index;
}

// Whether the tag's slot in one table stands as in the other.
bool same_slot(QZ_tag_t tag, const SlotTable &ta, const Slot &a, const SlotTable &tb, const Slot &b) {
  return a.cls == b.cls && a.owner == b.owner && a.partition == b.partition && a.data == b.data &&
         a.attribs == b.attribs && index_in(ta, tag, a) == index_in(tb, tag, b);
}

}  // namespace

extern "C" QZ_error_t QZ_PARTITION_create_empty(QZ_tag_t *partition) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!partition) return QZ_ERROR_bad_argument;
    Slot sl;
    sl.cls = QZ_CLASS_partition;
    *partition = s.add(sl);
    s.partitions[*partition] = PartitionInfo{};
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_PARTITION_set_current(QZ_tag_t partition) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (QZ_error_t e = need_partition(s, partition)) return e;
    s.current_partition = partition;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_SESSION_ask_curr_partition(QZ_tag_t *partition) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!partition) return QZ_ERROR_bad_argument;
    *partition = s.current_partition;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_PARTITION_is(QZ_tag_t entity, QZ_logical_t *is_partition) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!is_partition) return QZ_ERROR_bad_argument;
    const Slot *sl = s.find(entity);
    *is_partition = sl && sl->cls == QZ_CLASS_partition ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_PARTITION_ask_bodies(QZ_tag_t partition, int *n_bodies, QZ_tag_t **bodies) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (QZ_error_t e = need_partition(s, partition)) return e;
    std::vector<QZ_tag_t> out;
    for (auto it = s.body_tags.begin(); it != s.body_tags.end();) {
      const Slot *sl = s.find(*it);
      if (!sl || sl->cls != QZ_CLASS_body) {
        it = s.body_tags.erase(it);  // a mark that brings it back adds it again
        continue;
      }
      if (sl->partition == partition) out.push_back(*it);
      ++it;
    }
    return out_array(out, n_bodies, bodies);
  });
}

extern "C" QZ_error_t QZ_BODY_change_partition(QZ_tag_t body, QZ_tag_t partition) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    const Slot *bs;
    if (QZ_error_t e = need(s, body, QZ_CLASS_body, &bs)) return e;
    if (QZ_error_t e = need_partition(s, partition)) return e;
    if (bs->partition == partition) return QZ_ERROR_no_errors;
    std::shared_ptr<const Data> hold = bs->data;
    const BodyData &bd = *data_of<BodyData>(bs);
    auto move = [&](QZ_tag_t t) {
      const Slot *sl = s.find(t);
      if (!sl) return;
      std::shared_ptr<const AttribList> attribs = sl->attribs;
      s.edit(t).partition = partition;
      if (attribs)
        for (QZ_tag_t a : *attribs) s.edit(a).partition = partition;
    };
    bd.for_each_tag_list([&](const std::vector<QZ_tag_t> &v) {
      for (QZ_tag_t t : v) move(t);
    });
    move(body);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_PARTITION_make_pmark(QZ_tag_t partition, QZ_tag_t *pmark) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!pmark) return QZ_ERROR_bad_argument;
    if (QZ_error_t e = need_partition(s, partition)) return e;
    Slot sl;
    sl.cls = QZ_CLASS_pmark;
    sl.partition = partition;
    *pmark = s.add(sl);
    s.marks[*pmark] = MarkInfo{partition, s.slots};  // the mark is part of its own snapshot
    PartitionInfo &info = s.partitions[partition];
    info.current_mark = *pmark;
    info.version_at_mark = info.version;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_PARTITION_ask_pmark(QZ_tag_t partition, QZ_tag_t *pmark, QZ_logical_t *is_at_pmark) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!pmark || !is_at_pmark) return QZ_ERROR_bad_argument;
    if (QZ_error_t e = need_partition(s, partition)) return e;
    const PartitionInfo &info = s.partitions[partition];
    *pmark = info.current_mark;
    *is_at_pmark = info.current_mark && info.version == info.version_at_mark ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_PMARK_ask_partition(QZ_tag_t pmark, QZ_tag_t *partition) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    const Slot *sl;
    if (!partition) return QZ_ERROR_bad_argument;
    if (QZ_error_t e = need(s, pmark, QZ_CLASS_pmark, &sl)) return e;
    *partition = sl->partition;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_PMARK_goto(QZ_tag_t pmark, int *n_new, QZ_tag_t **new_entities, int *n_mod,
                                    QZ_tag_t **mod_entities, int *n_del, QZ_tag_t **del_entities) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (QZ_error_t e = need(s, pmark, QZ_CLASS_pmark, nullptr)) return e;
    const MarkInfo mark = s.marks.at(pmark);  // copied: later marks leave the map below
    const QZ_tag_t p = mark.partition;
    std::vector<QZ_tag_t> came_back, changed, went;
    // Slots are compared as the table stands before any goes back: a slot's index is read through
    // its body's. Null: the tag goes.
    std::vector<std::pair<QZ_tag_t, const Slot *>> back;
    std::vector<QZ_tag_t> bodies;  // bodies of the chunks that changed
    const size_t n_chunks = std::max(s.slots.n_chunks(), mark.snapshot.n_chunks());
    for (size_t c = 0; c < n_chunks; ++c) {
      if (s.slots.same_chunk(mark.snapshot, c)) continue;
      for (int k = 0; k < SlotTable::kChunk; ++k) {
        QZ_tag_t t = kFirstTag + static_cast<QZ_tag_t>(c * SlotTable::kChunk + k);
        if (t >= s.next_tag) break;
        const Slot *cur = s.slots.find(t);
        const Slot *old = mark.snapshot.find(t);
        bool cur_in = cur && cur->partition == p, old_in = old && old->partition == p;
        if (!cur_in && !old_in) continue;
        if (old && old->cls == QZ_CLASS_body) s.body_tags.insert(t);
        if ((cur && cur->cls == QZ_CLASS_body) || (old && old->cls == QZ_CLASS_body)) bodies.push_back(t);
        if (old_in) {
          if (!cur) {
            came_back.push_back(t);
          } else if (same_slot(t, s.slots, *cur, mark.snapshot, *old)) {
            // Where it stands is the same, but the slot's own index can differ while the body
            // notes another: the body goes back to the mark's, which reads the slot as the mark
            // had it, so the slot goes back too.
            if (cur->index != old->index) back.emplace_back(t, old);
            continue;
          } else {
            changed.push_back(t);
          }
          back.emplace_back(t, old);
        } else if (old) {
          // It moved in from another partition since the mark: back to where it was then.
          changed.push_back(t);
          back.emplace_back(t, old);
        } else {
          went.push_back(t);
          back.emplace_back(t, nullptr);
        }
      }
    }
    // An entity can move in its body's view while its slot stays (its body notes the place), so
    // a body that changed can have moved entities in chunks that did not: report those too.
    FlatSet<QZ_tag_t> seen;
    for (QZ_tag_t b : bodies)
      for (const SlotTable *table : {static_cast<const SlotTable *>(&s.slots), &mark.snapshot}) {
        const BodyData *bd = body_in(*table, b);
        if (!bd) continue;
        bd->moved.for_each([&](QZ_tag_t t, int) {
          if (!s.slots.same_chunk(mark.snapshot, SlotTable::chunk_of(t)) || !seen.insert(t)) return;  // walked above
          const Slot *cur = s.slots.find(t), *old = mark.snapshot.find(t);
          if (cur && old && old->partition == p && index_in(s.slots, t, *cur) != index_in(mark.snapshot, t, *old))
            changed.push_back(t);
        });
      }
    std::sort(changed.begin(), changed.end());
    for (const auto &[t, old] : back) s.slots.edit(t) = old ? *old : Slot{};
    for (auto it = s.marks.begin(); it != s.marks.end();)
      it = (it->second.partition == p && it->first > pmark) ? s.marks.erase(it) : std::next(it);
    PartitionInfo &info = s.partitions[p];
    info.current_mark = pmark;
    info.version_at_mark = info.version;
    if (n_new)
      if (QZ_error_t e = out_array(came_back, n_new, new_entities)) return e;
    if (n_mod)
      if (QZ_error_t e = out_array(changed, n_mod, mod_entities)) return e;
    if (n_del)
      if (QZ_error_t e = out_array(went, n_del, del_entities)) return e;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_PMARK_delete(QZ_tag_t pmark) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (QZ_error_t e = need(s, pmark, QZ_CLASS_pmark, nullptr)) return e;
    delete_pmark(s, pmark);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_PARTITION_transmit(QZ_tag_t partition, const char *path,
                                            const QZ_PARTITION_transmit_o_t *options) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!path || !*path) return QZ_ERROR_bad_argument;
    if (QZ_error_t e = need_partition(s, partition)) return e;
    const int format = options ? options->format : QZ_transmit_format_text_c;
    if (format != QZ_transmit_format_text_c && format != QZ_transmit_format_binary_c) return QZ_ERROR_bad_argument;
    TopoDS_Compound c;
    BRep_Builder b;
    b.MakeCompound(c);
    for (QZ_tag_t t : s.body_tags) {  // in tag order, as the bodies were made
      const Slot *sl = s.find(t);
      if (sl && sl->cls == QZ_CLASS_body && sl->partition == partition) b.Add(c, data_of<BodyData>(sl)->shape);
    }
    const bool ok = format == QZ_transmit_format_text_c ? BRepTools::Write(c, path) : BinTools::Write(c, path);
    return ok ? QZ_ERROR_no_errors : QZ_ERROR_file_failure;
  });
}

extern "C" QZ_error_t QZ_PARTITION_receive(const char *path, const QZ_PARTITION_receive_o_t *options,
                                           QZ_tag_t *partition) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!partition || !path) return QZ_ERROR_bad_argument;
    *partition = 0;
    Slot sl;
    sl.cls = QZ_CLASS_partition;
    const QZ_tag_t made = s.add(sl);
    s.partitions[made] = PartitionInfo{};
    const QZ_tag_t current = s.current_partition;
    s.current_partition = made;
    QZ_PART_transmit_o_t o{3, options ? options->format : QZ_transmit_format_text_c, 0, 0, 0, 0};
    int n = 0;
    QZ_tag_t *bodies = nullptr;
    const QZ_error_t e = QZ_PART_receive(path, &o, &n, &bodies);
    s.current_partition = current;
    QZ_MEMORY_free(bodies);
    if (e) {
      s.partitions.erase(made);  // the slot goes with the roll-back of the failed call
      return e;
    }
    *partition = made;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_PARTITION_merge(QZ_tag_t partition, QZ_tag_t other) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (QZ_error_t e = need_partition(s, partition)) return e;
    if (QZ_error_t e = need_partition(s, other)) return e;
    if (partition == other) return QZ_ERROR_bad_argument;
    std::vector<QZ_tag_t> marks;
    for (const auto &[tag, m] : s.marks)
      if (m.partition == other) marks.push_back(tag);
    for (QZ_tag_t m : marks) delete_pmark(s, m);
    for (QZ_tag_t t = kFirstTag; t < s.next_tag; ++t) {
      const Slot *sl = s.find(t);
      if (sl && sl->partition == other) s.edit(t).partition = partition;
    }
    s.touch(partition);
    s.erase(other);
    s.partitions.erase(other);
    if (s.current_partition == other) s.current_partition = partition;
    if (s.default_partition == other) s.default_partition = partition;
    return QZ_ERROR_no_errors;
  });
}

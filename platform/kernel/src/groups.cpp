// Groups: entities owned by a part that name other entities of it. They live in the part's
// partition, so marks roll them back with the part; a member that later goes away simply
// drops out of the group.
#include "entities.h"

#include <qz/qz_group.h>
#include <qz/qz_test.h>

namespace qzk {

namespace {

struct GroupData : Data {
  std::vector<QZ_tag_t> members;
};

bool is_part_class(int cls) { return cls == QZ_CLASS_body || cls == QZ_CLASS_assembly; }

QZ_error_t need_part(const Session &s, QZ_tag_t part, const Slot **slot) {
  const Slot *ps = s.find(part);
  if (!ps) return QZ_ERROR_not_an_entity;
  if (!is_part_class(ps->cls)) return QZ_ERROR_wrong_class;
  if (slot) *slot = ps;
  return QZ_ERROR_no_errors;
}

}  // namespace

// The index holds every group ever made, under its part; a group never changes part, so the
// table (which undo and marks restore) only decides which of them are alive now.
std::vector<QZ_tag_t> groups_of(const Session &s, QZ_tag_t part) {
  std::vector<QZ_tag_t> found;
  auto it = s.groups_by_part.find(part);
  if (it == s.groups_by_part.end()) return found;
  for (QZ_tag_t t : it->second) {
    const Slot *sl = s.find(t);
    if (sl && sl->cls == QZ_CLASS_group && sl->owner == part) found.push_back(t);
  }
  return found;
}

void erase_groups_of(Session &s, QZ_tag_t part) {
  for (QZ_tag_t g : groups_of(s, part)) erase_entity(s, g);
}

}  // namespace qzk

using namespace qzk;

extern "C" QZ_error_t QZ_PART_ask_groups(QZ_tag_t part, int *n_groups, QZ_tag_t **groups) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (QZ_error_t e = need_part(s, part, nullptr)) return e;
    return out_array(groups_of(s, part), n_groups, groups);
  });
}

extern "C" QZ_error_t QZ_TEST_create_group(QZ_tag_t part, int n_members, const QZ_tag_t *members,
                                           QZ_tag_t *group) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!group || n_members < 0 || (n_members > 0 && !members)) return QZ_ERROR_bad_argument;
    *group = 0;
    const Slot *ps;
    if (QZ_error_t e = need_part(s, part, &ps)) return e;
    auto d = std::make_shared<GroupData>();
    for (int i = 0; i < n_members; ++i) {
      const Slot *m = s.find(members[i]);
      if (!m) return QZ_ERROR_not_an_entity;
      if (members[i] != part && m->owner != part) return QZ_ERROR_bad_argument;
      d->members.push_back(members[i]);
    }
    Slot g;
    g.cls = QZ_CLASS_group;
    g.owner = part;
    g.partition = ps->partition;
    g.data = d;
    *group = s.add(g);
    s.groups_by_part[part].push_back(*group);
    return QZ_ERROR_no_errors;
  });
}

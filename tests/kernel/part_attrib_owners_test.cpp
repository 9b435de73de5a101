// The owners of a part's attributes of one definition, asked of a part with many owners (some with
// several attributes of it, others' attributes between them, some first ones deleted): each owner
// once, in the order of its first attribute alive that passes the filter, as a walk of the
// attributes in creation order finds them.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "kernel_fixtures.h"

namespace part_attrib_owners_test {

namespace {

using kfix::Ask;

struct Made {
  QZ_tag_t attrib, owner, def;
  int value;
  bool alive;
};

// What the enquiry should answer: owners in the order of their first attribute of the definition
// alive, among those whose value is `only` when filtering.
std::vector<QZ_tag_t> Expected(const std::vector<Made> &made, QZ_tag_t def, bool filter, int only) {
  std::vector<QZ_tag_t> out;
  for (const Made &m : made)
    if (m.alive && m.def == def && (!filter || m.value == only) && std::find(out.begin(), out.end(), m.owner) == out.end())
      out.push_back(m.owner);
  return out;
}

std::vector<QZ_tag_t> Owners(QZ_tag_t part, QZ_tag_t def, const QZ_ATTRIB_int_filter_t *filter) {
  int n = 0;
  QZ_tag_t *owners = nullptr;
  const QZ_error_t err = QZ_PART_ask_attrib_owners(part, def, filter ? 1 : 0, filter, &n, &owners);
  if (err == QZ_ERROR_not_found) return {};
  EXPECT_EQ(err, 0);
  return kfix::Take(n, owners);
}

TEST(PartAttribOwners, EachOwnerOnceInTheOrderOfItsFirstAttribute) {
  const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(4);
  std::vector<QZ_tag_t> owners = Ask(QZ_BODY_ask_faces, plate);
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, plate)) owners.push_back(e);
  ASSERT_GT(owners.size(), 40u);
  const QZ_tag_t def = kbt::Def("owners_test_named"), other = kbt::Def("owners_test_other");
  std::vector<Made> made;
  auto put = [&](QZ_tag_t owner, QZ_tag_t d, int value) {
    made.push_back({kbt::Put(owner, d, value), owner, d, value, true});
  };
  // Owners met out of their own order, a third of them twice (value 2 the second time), another
  // definition's attribute before some of them.
  const size_t n = owners.size();
  for (size_t i = 0; i < n; ++i) {
    const QZ_tag_t o = owners[(i * 7) % n];
    if (i % 4 == 0) put(o, other, 9);
    put(o, def, 1);
  }
  for (size_t i = 0; i < n; i += 3) put(owners[n - 1 - i], def, 2);

  struct Case {
    const char *what;
    bool filter;
    int only;
  };
  const Case cases[] = {{"all", false, 0}, {"value 2 only: owners' later attributes", true, 2}};
  auto check = [&](const char *when) {
    SCOPED_TRACE(when);
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      const QZ_ATTRIB_int_filter_t f{0, 0, QZ_LOGICAL_true, c.only};
      const std::vector<QZ_tag_t> want = Expected(made, def, c.filter, c.only);
      ASSERT_FALSE(want.empty());
      EXPECT_EQ(Owners(plate, def, c.filter ? &f : nullptr), want);
    }
    EXPECT_EQ(Owners(plate, other, nullptr), Expected(made, other, false, 0));
  };
  check("as made");
  // Delete the first attribute of every fifth owner that has two: its second comes first then.
  int deleted = 0;
  for (Made &m : made) {
    if (m.def != def || m.value != 1) continue;
    const bool twice = std::any_of(made.begin(), made.end(), [&](const Made &x) {
      return x.owner == m.owner && x.def == def && x.value == 2;
    });
    if (!twice || deleted++ % 5) continue;
    ASSERT_EQ(QZ_ENTITY_delete(1, &m.attrib), 0);
    m.alive = false;
  }
  ASSERT_GT(deleted, 2);
  check("after some first attributes were deleted");
  // An owner stripped of the definition's attributes is no longer listed.
  const QZ_tag_t gone = made.front().owner;
  int n_deleted = 0;
  ASSERT_EQ(QZ_ENTITY_delete_attribs(gone, def, &n_deleted), 0);
  for (Made &m : made)
    if (m.owner == gone && m.def == def) m.alive = false;
  check("after an owner lost them all");
}

}  // namespace

}  // namespace part_attrib_owners_test

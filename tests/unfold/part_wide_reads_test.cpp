// Reads of a whole body that stand in for one kernel ask per entity: each must answer as the
// per-entity ask does, on every entity of the body and after the body's attributes change.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/flange_bind_data.h"
#include "unfold/unfold_pass.h"

namespace part_wide_reads_test {

namespace {

using Has = int (*)(int, int *);

struct KindCase {
  int kind;
  Has ask;
};
const KindCase kKinds[] = {{TWSMFABFace, TWSMHasSMFaceAttribute},
                           {TWSMFABBend, TWSMHasSMBendAttribute},
                           {TWSMFABDeformFace, TWSMHasSMDeformFaceAttribute},
                           {TWSMFABDeformBend, TWSMHasSMDeformBendAttribute},
                           {TWSMFABDeformWeb, TWSMHasSMDeformWebAttribute}};

std::vector<QZ_tag_t> FacesAndEdges(QZ_tag_t body) {
  std::vector<QZ_tag_t> all = kfix::Ask(QZ_BODY_ask_faces, body);
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) all.push_back(e);
  return all;
}

// Every kind, read for the body and (with no body) entity by entity, against the per-entity ask;
// the number of entities the set holds, per kind.
std::vector<int> ExpectSetsAnswerAsAsked(QZ_tag_t body) {
  std::vector<int> held;
  for (const KindCase &c : kKinds) {
    const TWSMFABKindSet read(body, c.kind), asked(0, c.kind);
    int n = 0;
    for (QZ_tag_t e : FacesAndEdges(body)) {
      const bool want = c.ask(e, nullptr) != 0;
      EXPECT_EQ(read.Has(e), want) << "kind " << c.kind << " entity " << e;
      EXPECT_EQ(asked.Has(e), want) << "kind " << c.kind << " entity " << e;
      n += want;
    }
    held.push_back(n);
  }
  return held;
}

TEST(PartWideReads, KindSetsAnswerAsTheEntityAsks) {
  const foldfix::UChannel u = foldfix::MakeUChannel();
  // The channel: its layer faces and its bends, no deformed kinds.
  const std::vector<int> marked = ExpectSetsAnswerAsAsked(u.body);
  EXPECT_EQ(marked[1], 4);
  EXPECT_GE(marked[0], 6);
  EXPECT_EQ(marked[2] + marked[3] + marked[4], 0);

  // A sharp bend on an edge, a second attribute of another kind on a layer face (the kind of
  // any of an entity's attributes counts), a deformed web on another edge: a set read
  // afterwards sees each of them.
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_FACE_ask_edges, u.outerBase);
  ASSERT_GE(edges.size(), 2u);
  const QZ_tag_t edge = edges[0];
  int a = 0;
  ASSERT_TRUE(TWSMPlaceSMBendAttribute(edge, &a).Success());
  ASSERT_TRUE(TWSMPlaceSMDeformFaceAttribute(u.outerFlatA, &a).Success());
  ASSERT_TRUE(TWSMPlaceSMDeformWebAttribute(edges[1], &a).Success());
  const std::vector<int> more = ExpectSetsAnswerAsAsked(u.body);
  EXPECT_EQ(more[1], marked[1] + 1);
  EXPECT_EQ(more[0], marked[0]);
  EXPECT_EQ(more[2], 1);
  EXPECT_EQ(more[4], 1);
  EXPECT_TRUE(TWSMFABKindSet(u.body, TWSMFABBend).Has(edge));
  EXPECT_TRUE(TWSMFABKindSet(u.body, TWSMFABFace).Has(u.outerFlatA));
  EXPECT_TRUE(TWSMFABKindSet(u.body, TWSMFABDeformFace).Has(u.outerFlatA));
}

int BindRecords(QZ_tag_t face) {
  std::vector<KrMBindDataRecord> records;
  EXPECT_EQ(KrMGetBindData(face, &records), 0);
  return static_cast<int>(records.size());
}

TEST(PartWideReads, NamingTheUnnamedFacesLeavesTheNamedOnesAlone) {
  const foldfix::UChannel u = foldfix::MakeUChannel();
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, u.body);
  // One face named, one with bind data: the rest are unnamed.
  ASSERT_EQ(KrMReplaceMonikerName(u.outerBase, 1, 2, 3), 0);
  ASSERT_EQ(KrMRegisterFlangeBindData(u.innerFlatA, 7, u.body, 1, 1, 101, 0, 0, 0), TW_OK);
  std::vector<int> named;
  ASSERT_TRUE(KrMNamedEntitiesOf(u.body, &named));
  EXPECT_EQ(named, (std::vector<int>{std::min(u.outerBase, u.innerFlatA), std::max(u.outerBase, u.innerFlatA)}));
  for (QZ_tag_t f : faces)
    EXPECT_EQ(std::binary_search(named.begin(), named.end(), f), KrMHasMoniker(f) != 0) << f;

  ASSERT_EQ(TWSMNameUnnamedFaces(u.body, 9, 0), TW_OK);
  for (QZ_tag_t f : faces) {
    EXPECT_NE(KrMHasMoniker(f), 0) << f;
    // The named face keeps its name alone; every other face carries exactly one record.
    EXPECT_EQ(BindRecords(f), f == u.outerBase ? 0 : 1) << f;
  }
  std::vector<KrMBindDataRecord> records;
  ASSERT_EQ(KrMGetBindData(u.innerFlatA, &records), 0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].namingTag, 7);
  ASSERT_EQ(KrMGetBindData(u.outerFlatB, &records), 0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].namingTag, 9);
  ASSERT_TRUE(KrMNamedEntitiesOf(u.body, &named));
  EXPECT_EQ(named.size(), faces.size());
  // Nothing left to name: a second pass adds nothing.
  ASSERT_EQ(TWSMNameUnnamedFaces(u.body, 11, 0), TW_OK);
  for (QZ_tag_t f : faces) EXPECT_EQ(BindRecords(f), f == u.outerBase ? 0 : 1) << f;
  EXPECT_FALSE(KrMNamedEntitiesOf(0, &named));
}

}  // namespace

}  // namespace part_wide_reads_test

// The faces of a part that no sheet-metal feature explains, and the straight edges between two
// sheet faces, through the export a host converting a part to sheet metal calls; and the face map
// an unbend fills for the host.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "api/unknown_faces.h"
#include "kernelaccess/library_shortcuts.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "part_ids.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/sm_id_array.h"
#include "sheetmetal_fixtures.h"
#include "shortcut_ways.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "unfold/unbend_rebend_face_map.h"

namespace unknown_faces_test {

namespace {

struct Row {
  const char *name;
  std::function<QZ_tag_t()> make;
  int32_t faces, edges;
};

TEST(UnknownFaces, FacesWithoutAFeatureAndEdgesBetweenSheetFaces) {
  const Row rows[] = {
      {"the bracket: every face is a sheet, bend or side face", [] { return smfix::MakeLBracket().body; }, 0, 0},
      {"a box without attributes: every face", [] { return kfix::MakeBox(); }, 6, 0},
      {"the bracket with a block standing on its flange: the block's five faces",
       [] {
         const smfix::LBracket l = smfix::MakeLBracket();
         return kbt::Combine(l.body, kbt::Block(4, 4, 2, -5, 5, 1), QZ_boolean_unite_c);
       },
       5, 0},
      {"the bracket's flange face split across: the line between its halves",
       [] {
         const smfix::LBracket l = smfix::MakeLBracket();
         kbt::Imprint(l.outerFlat1, kbt::Line(-5, -1, 0, 0, 1, 0), 0, 12);
         return l.body;
       },
       0, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const QZ_tag_t body = row.make();
    ASSERT_NE(body, 0);
    int32_t *faces = nullptr, *edges = nullptr, faceCount = -1, edgeCount = -1;
    ASSERT_EQ(ZB_api_FindUnknownFaceList(body, &faces, &edges, &faceCount, &edgeCount), 0);
    EXPECT_EQ(faceCount, row.faces);
    EXPECT_EQ(edgeCount, row.edges);
    for (int i = 0; i < faceCount; ++i) {
      EXPECT_FALSE(TWSMHasSMFaceAttribute(faces[i], nullptr));
      EXPECT_FALSE(TWSMHasSMBendAttribute(faces[i], nullptr));
    }
    for (int i = 0; i < edgeCount; ++i)
      for (QZ_tag_t f : kfix::Ask(QZ_EDGE_ask_faces, edges[i])) EXPECT_TRUE(TWSMHasSMFaceAttribute(f, nullptr));
    std::free(faces);
    std::free(edges);
    QZ_ENTITY_delete(1, &body);
  }
}

TEST(UnknownFaces, ADeadBodyAnswers900AndWritesNothing) {
  QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t dead = box;
  QZ_ENTITY_delete(1, &box);
  int32_t *faces = nullptr, *edges = nullptr, faceCount = 0, edgeCount = 0;
  EXPECT_EQ(ZB_api_FindUnknownFaceList(dead, &faces, &edges, &faceCount, &edgeCount), 900);
  EXPECT_EQ(faces, nullptr);
  EXPECT_EQ(edges, nullptr);
}

TEST(UnbendRebendFaceMap, TheUnbendRecordsEachBendFaceAndItsFlatFace) {
  smparts::Tray tray = smparts::MakeTray(0);
  ASSERT_NE(tray.body, 0);
  constexpr int32_t kMap = 4711;
  TWSMClearUnbendRebendFaceMap(kMap);
  std::vector<TWSMID> ids;
  for (QZ_tag_t b : tray.bends) ids.push_back(foldfix::IdOf(b));
  ASSERT_EQ(ZB_api_unbend(tray.body, tray.bottom, 2.0, tray.bends.data(), static_cast<uint32_t>(tray.bends.size()), 4,
                          0, 1, kMap),
            0);
  const std::vector<std::pair<int, int>> pairs = TWSMUnbendRebendFaceMapEntries(kMap);
  // Each bend's flat face of the outer layer stands in the map for the bend face it came from.
  for (std::size_t i = 0; i < tray.bends.size(); ++i) {
    SCOPED_TRACE(i);
    bool found = false;
    for (const auto &[oldFace, newFace] : pairs)
      if (oldFace == tray.bends[i]) {
        found = true;
        EXPECT_TRUE(kfix::Alive(newFace));
        const TWSMID got = foldfix::IdOf(newFace);
        EXPECT_TRUE(TWSMIsSameSMID(&ids[i], &got));
        EXPECT_EQ(ktest::SurfaceClass(newFace), QZ_CLASS_plane);
      }
    EXPECT_TRUE(found);
  }
  TWSMClearUnbendRebendFaceMap(kMap);
  EXPECT_TRUE(TWSMUnbendRebendFaceMapEntries(kMap).empty());
  EXPECT_EQ(AddEntriyToUnbendRebendFaceMap(0, 1, 2), static_cast<int>(0x80070057u));
  QZ_ENTITY_delete(1, &tray.body);
}

// The map is the library's, beyond the export's roll-back of the model: an unbend or rebend that
// is refused gives the host's map back as it was, whichever of the call's transforms fails.
// Each row fails the k-th transform, k = 0, 1, ... until the call goes through.
TEST(UnbendRebendFaceMap, ARefusedUnbendOrRebendGivesTheHostsMapBack) {
  constexpr int32_t kMap = 4712;
  const std::vector<std::pair<int, int>> hosts = {{1, 2}};  // an entry the host had before the call
  for (bool rebend : {false, true}) {
    SCOPED_TRACE(rebend ? "rebend" : "unbend");
    // A one-pass rebend that fails goes back and folds the bends one at a time, where one failed
    // transform is not failed again: the rebend's rows fail the one-at-a-time way's transforms.
    TWSetLibraryShortcuts(!rebend);
    const ways::ShortcutsBackOn restore;
    int refused = 0;
    for (int k = 0;; ++k) {
      ASSERT_LT(k, 100) << "the call never went through";
      smparts::Tray tray = smparts::MakeTray(0);
      ASSERT_NE(tray.body, 0);
      std::vector<int32_t> bends(tray.bends.begin(), tray.bends.end());
      if (rebend) {
        ASSERT_EQ(ZB_api_unbend(tray.body, tray.bottom, 2.0, bends.data(), static_cast<uint32_t>(bends.size()), 4, 1,
                                0, 0),
                  0);
        bends = partids::AllBends(tray.body);
      }
      TWSMClearUnbendRebendFaceMap(kMap);
      ASSERT_EQ(AddEntriyToUnbendRebendFaceMap(kMap, hosts[0].first, hosts[0].second), 0);
      const snap::Part before = snap::Take(tray.body);
      ASSERT_EQ(QZ_TEST_fail_after("QZ_BODY_transform", k, QZ_ERROR_modelling_failure), 0);
      const int32_t status =
          rebend ? ZB_api_rebend(bends.data(), static_cast<uint32_t>(bends.size()), tray.bottom, 2.0, tray.body, 4, 1,
                                 1, kMap)
                 : ZB_api_unbend(tray.body, tray.bottom, 2.0, bends.data(), static_cast<uint32_t>(bends.size()), 4, 1,
                                 1, kMap);
      ASSERT_EQ(QZ_TEST_clear_failures(), 0);
      const std::vector<std::pair<int, int>> entries = TWSMUnbendRebendFaceMapEntries(kMap);
      TWSMClearUnbendRebendFaceMap(kMap);
      QZ_tag_t body = tray.body;
      if (status == 0) {
        // The call that went through recorded its faces after the host's.
        EXPECT_GT(entries.size(), hosts.size());
        QZ_ENTITY_delete(1, &body);
        break;
      }
      SCOPED_TRACE("transform " + std::to_string(k) + " failed");
      ++refused;
      EXPECT_EQ(status, 900);
      EXPECT_EQ(snap::Diff(before, snap::Take(tray.body)), "");
      EXPECT_EQ(entries, hosts);
      QZ_ENTITY_delete(1, &body);
    }
    // Failures late in the call, after faces were recorded, are among the rows.
    EXPECT_GT(refused, 4);
  }
}

}  // namespace

}  // namespace unknown_faces_test

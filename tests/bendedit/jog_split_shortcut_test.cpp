// The jog's cut at its line: with the cut's far side imprinted on the other layer first, every
// corner of the cutting sheet is a vertex of the part and the kernel splits the part by the sheet
// directly; otherwise the kernel's general splitter intersects the sheet with every face. Both
// ways must leave the same part through the export (status, volume, faces, edges, vertices, which
// of the tab's faces kept their tags, every face's and edge's attributes by place), in every sense,
// position, mode and version of the jog, and where a short bend trims a side by a second cut.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <functional>
#include <vector>

#include "bend_edit_fixtures.h"
#include "bendedit/bend_zone_imprint.h"
#include "bendedit/jog_wires.h"
#include "kernel_fixtures.h"
#include "kernelaccess/library_shortcuts.h"
#include "moniker/fab_accessors.h"
#include "moniker/sync_data.h"
#include "sheetmetal/marker_attributes.h"
#include "shortcut_ways.h"
#include "tinsmith/zb_api.h"

namespace jog_split_shortcut_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double T = 2, R = 2;
constexpr TWLibraryShortcut kShortcut = TWLibraryShortcut::FarSideImprintedFirst;

struct Jog {
  double z = 2, dz = 1;  // the line's height and the direction's z
  double angle = kPi / 2, height = 20, radius = R;
  int offsetCode = 0, directionCode = 7, sideCode = 2, positionCode = 4;
  unsigned version = 1;
  int historyFree = 0;
};

ways::MakeFn OnTab(const Jog &j) {
  return [j](QZ_tag_t *body, std::vector<QZ_tag_t> *before) {
    *body = bendfix::MakeFlatTab(T);
    *before = kfix::Ask(QZ_BODY_ask_faces, *body);
    const QZ_tag_t line = kbt::PolylineWire({{100, 0, j.z}, {100, 150, j.z}});
    TWSMSyncData *sync = nullptr;
    const int32_t status = ZB_api_jog(*body, line, 0, 0, j.dz, T, j.radius, j.angle, j.height, j.offsetCode, j.directionCode,
                                      j.sideCode, j.positionCode, 51, 2, 1, 0, 0, 0, j.version, 0.5, 0,
                                      static_cast<uint8_t>(j.historyFree), j.historyFree ? &sync : nullptr);
    if (sync) ZBFreeSyncData(&sync);
    QZ_tag_t wire = line;
    EXPECT_EQ(QZ_ENTITY_delete(1, &wire), 0);
    return status;
  };
}

}  // namespace

TEST(FarSideImprintedFirst, JogsLeaveTheGeneralWaysPart) {
  const struct {
    const char *name;
    Jog jog;
  } rows[] = {
      {"right angle", {}},
      {"R 6 = 3T", {.radius = 6}},
      {"other side", {.sideCode = 1}},
      {"direction code 8", {.directionCode = 8}},
      {"direction code 8, other side", {.directionCode = 8, .sideCode = 1}},
      {"position 5", {.positionCode = 5}},
      {"position 9", {.positionCode = 9}},
      {"offset code 99", {.offsetCode = 99}},
      {"from the bottom face", {.z = 0, .dz = -1}},
      {"sixty degrees: the fixed side trimmed", {.angle = kPi / 3}},
      {"low: the flat strip gone", {.height = 3}},
      {"history-free", {.historyFree = 1}},
      {"version 0", {.version = 0}},
  };
  ways::ShortcutsBackOn backOn;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    TWSetLibraryShortcuts(true);
    const ways::Run fast = ways::BuildAndRead(OnTab(row.jog), kShortcut);
    TWSetLibraryShortcuts(false);
    const ways::Run general = ways::BuildAndRead(OnTab(row.jog), kShortcut);
    EXPECT_EQ(fast.built.status, 0);
    EXPECT_GT(fast.taken, 0);  // the row takes the library's way
    EXPECT_EQ(general.taken, 0);
    ways::ExpectSame(general.built, fast.built);
  }
}

// The split alone on the tab whose top face carries the bend strip marker: with the far side
// imprinted first the part splits without the kernel's general splitter (armed to fail here),
// into the same two pieces, faces and volumes as the general way's.
TEST(FarSideImprintedFirst, TheSplitNeedsNoGeneralSplitter) {
  struct Pieces {
    int status = -1;
    std::vector<double> volumes;
    std::vector<size_t> faces;
  };
  const auto split = [](bool shortcuts, bool splitterFails) {
    TWSetLibraryShortcuts(shortcuts);
    Pieces out;
    const QZ_tag_t tab = bendfix::MakeFlatTab(T);
    int layer = 0;
    EXPECT_EQ(TWSMGetSMLayer(kbt::FaceAt(tab, 2, T), &layer), 0);
    for (double z : {0.0, T})
      for (QZ_tag_t f : kbt::FacesAt(tab, 2, z)) EXPECT_EQ(KrMSMPutAttribute(f, kTWSMBendStripMarker), 0);
    const QZ_tag_t line = kbt::PolylineWire({{100, 0, T}, {100, 150, T}});
    const TWSMJogSplitRequest request{.body = tab,
                                      .direction = {0, 0, 1},
                                      .sideCode = 2,
                                      .profile = line,
                                      .profileDirection = {0, 1, 0},
                                      .layer = layer,
                                      .normal = {0, 0, 1},
                                      .thickness = T,
                                      .featureType = 49,
                                      .version = 1,
                                      .historyFree = 0};
    // Armed for every run the kernel would make of it (held out, whole, exact).
    for (int i = 0; splitterFails && i < 4; ++i)
      EXPECT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:splitter", QZ_ERROR_modelling_failure), 0);
    TAG_LIST pieces;
    out.status = SplitBodyAtJogWire(request, &pieces);
    EXPECT_EQ(QZ_TEST_clear_failures(), 0);
    for (int p : pieces.to_vector()) {
      out.volumes.push_back(kfix::Volume(p));
      out.faces.push_back(kfix::Ask(QZ_BODY_ask_faces, p).size());
      QZ_tag_t b = p;
      if (p != static_cast<int>(tab)) {
        EXPECT_EQ(QZ_ENTITY_delete(1, &b), 0);
      }
    }
    QZ_tag_t both[2] = {tab, line};
    EXPECT_EQ(QZ_ENTITY_delete(2, both), 0);
    return out;
  };
  ways::ShortcutsBackOn backOn;
  const Pieces fast = split(true, true);
  const Pieces general = split(false, false);
  const Pieces refused = split(false, true);
  EXPECT_EQ(fast.status, 0);
  EXPECT_EQ(general.status, 0);
  EXPECT_NE(refused.status, 0);  // the general way needs the splitter
  ASSERT_EQ(fast.volumes.size(), 2u);
  ASSERT_EQ(general.volumes.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(fast.volumes[i], 30000, 1e-9 * 30000) << i;
    EXPECT_NEAR(fast.volumes[i], general.volumes[i], 1e-9 * 30000) << i;
    EXPECT_EQ(fast.faces[i], general.faces[i]) << i;
  }
}

}  // namespace jog_split_shortcut_test

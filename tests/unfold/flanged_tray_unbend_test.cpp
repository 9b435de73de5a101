// The tray a host builds with the library (a tab and four flanges through the flange export),
// unbent whole about its bottom face and measured against the bend allowance.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"
#include "part_ids.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace flanged_tray_unbend_test {

namespace {

constexpr double kPi = 3.141592653589793;

// The flanges' bends carry fitted end-wall arcs a little off their cylinders: the unbend must
// still take them (the convexity test at their edges) and develop them into lines, not into
// sampled splines.
TEST(FlangedTrayUnbend, TheFlatIsTheTabWithEachFlangeDevelopedBeyondItsEdge) {
  const double r = 2, t = 2, height = 40;
  for (double k : {0.5, 0.3}) {
    SCOPED_TRACE(k);
    smparts::FlangedTray tray = smparts::MakeFlangedTray(r, t, height, k);
    ASSERT_EQ(tray.status, 0);
    ASSERT_EQ(tray.bends.size(), 4u);
    ASSERT_EQ(ZB_api_unbend(tray.body, tray.bottom, t, tray.bends.data(), static_cast<uint32_t>(tray.bends.size()), 4,
                            1, 0, 0),
              0);
    // Each flange: its straight leg above the bend, then the bend allowance (R + K T) theta. At
    // K 0.5 the flat keeps the folded tray's analytic volume (the folded one measures some 0.015
    // less: its bends' fitted end walls).
    const double leg = height - (r + t), allowance = (r + k * t) * kPi / 2;
    EXPECT_NEAR(kfix::Volume(tray.body), t * (200 * 150 + 2 * (200 + 150) * (leg + allowance)), 1e-3);
    if (k == 0.5) { EXPECT_NEAR(kfix::Volume(tray.body), 60000 + 700 * (72 + 3 * kPi), 1e-3); }
    const QZ_BOX_t box = ktest::Box(tray.body);
    EXPECT_NEAR(box.coord[3] - box.coord[0], 200 + 2 * (leg + allowance), 1e-5);
    EXPECT_NEAR(box.coord[4] - box.coord[1], 150 + 2 * (leg + allowance), 1e-5);
    EXPECT_NEAR(box.coord[2], 0, 1e-9);
    EXPECT_NEAR(box.coord[5], t, 1e-9);
    // The tab stays where it was.
    EXPECT_NEAR(box.coord[0] + box.coord[3], 0, 1e-6);
    EXPECT_NEAR(box.coord[1] + box.coord[4], 0, 1e-6);
    int n = 0;
    QZ_tag_t *edges = nullptr;
    ASSERT_EQ(QZ_BODY_ask_edges(tray.body, &n, &edges), 0);
    int lines = 0;
    for (int i = 0; i < n; ++i) {
      QZ_tag_t curve = 0;
      QZ_class_t klass = 0;
      QZ_VECTOR_t ends[2];
      QZ_INTERVAL_t interval;
      QZ_logical_t sense = QZ_LOGICAL_true;
      lines += QZ_EDGE_ask_geometry(edges[i], QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) == 0 &&
               klass == QZ_CLASS_line;
    }
    QZ_MEMORY_free(edges);
    EXPECT_EQ(lines, n);
    kfix::ExpectValid(tray.body);
    QZ_ENTITY_delete(1, &tray.body);
  }
}


// Each bend face's cylinder by its face's sheet-metal id: radius, then axis location, direction
// and reference direction.
using Cylinders = std::map<std::pair<int32_t, int32_t>, std::vector<double>>;

Cylinders CylindersById(QZ_tag_t body) {
  Cylinders out;
  for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_CYL_sf_t sf{};
    if (QZ_FACE_ask_surf(face, &surf) != 0 || QZ_CYL_ask(surf, &sf) != 0) continue;
    const ZB_SheetMetalId id = partids::IdOf(face);
    std::vector<double> &v = out[{id.word0, id.word1}];
    EXPECT_TRUE(v.empty()) << "two cylinders of id " << id.word0 << "/" << id.word1;
    v.push_back(sf.radius);
    for (const QZ_VECTOR_t *w : {&sf.basis_set.location, &sf.basis_set.axis, &sf.basis_set.ref_direction})
      v.insert(v.end(), w->coord, w->coord + 3);
  }
  return out;
}

// A bend folded back from the flat lies on the cylinder its flange was made on, parametrised as it
// was (axis running the same way from the same place): the edges a later cut makes on it, fitted
// on the surface's parameters, then come out as they did on the part made (a closed corner's
// slots, cut again on a bend run the other way, read a volume 1e-9 of itself off). The tray's four
// bends run along +-x and +-y.
TEST(FlangedTrayUnbend, EachBendFoldsBackOntoTheCylinderItWasMadeOn) {
  const double t = 2;
  for (double r : {2.0, 6.0}) {
    SCOPED_TRACE(r);
    smparts::FlangedTray tray = smparts::MakeFlangedTray(r, t, 40, 0.5);
    ASSERT_EQ(tray.status, 0);
    ASSERT_EQ(tray.bends.size(), 4u);
    const Cylinders made = CylindersById(tray.body);
    ASSERT_EQ(made.size(), 8u) << "inner and outer layer of four bends";
    std::vector<ZB_SheetMetalId> bendIds;
    for (int32_t b : tray.bends) bendIds.push_back(partids::IdOf(b));
    const ZB_SheetMetalId bottomId = partids::IdOf(tray.bottom);
    ASSERT_EQ(ZB_api_unbend(tray.body, tray.bottom, t, tray.bends.data(), static_cast<uint32_t>(tray.bends.size()), 7,
                            1, 0, 0),
              0);
    EXPECT_TRUE(CylindersById(tray.body).empty()) << "the flat";
    std::vector<int32_t> flatBends;
    for (const ZB_SheetMetalId &id : bendIds) flatBends.push_back(partids::FaceWithId(tray.body, id));
    ASSERT_EQ(ZB_api_rebend(flatBends.data(), static_cast<uint32_t>(flatBends.size()),
                            partids::FaceWithId(tray.body, bottomId), t, tray.body, 7, 1, 0, 0),
              0);
    const Cylinders back = CylindersById(tray.body);
    ASSERT_EQ(back.size(), made.size());
    for (const auto &[id, was] : made) {
      const auto now = back.find(id);
      ASSERT_NE(now, back.end()) << "no cylinder of id " << id.first << "/" << id.second;
      for (std::size_t k = 0; k < was.size(); ++k)
        EXPECT_NEAR(now->second[k], was[k], 1e-9) << "id " << id.first << "/" << id.second << " value " << k
                                                  << " (radius, location, axis, reference)";
    }
    kfix::ExpectValid(tray.body);
    QZ_ENTITY_delete(1, &tray.body);
  }
}

}  // namespace

}  // namespace flanged_tray_unbend_test

/*
 * Runs a make function and boils the body it leaves down to counts, flags and text that outlive
 * the body. BuildAndRead hands make's status and original faces to ReadAndDelete, which reads
 * through Read before deleting. ExpectSame then compares two such records, with PlacesMatched run
 * first where rounding may have shifted a key.
 */
#include "shortcut_ways.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "kernel_fixtures.h"
#include "model_snapshot.h"

namespace ways {

Built Read(QZ_tag_t body, const std::vector<QZ_tag_t> &before, int32_t status, bool namesOnce) {
  Built out;
  out.status = status;
  // No body leaves the counts zero and the lists empty, so two builds that both made nothing still
  // compare by status.
  if (!body) return out;
  out.volume = kfix::Volume(body);
  const std::vector<QZ_tag_t> after = kfix::Ask(QZ_BODY_ask_faces, body);
  out.faces = after.size();
  out.edges = kfix::Ask(QZ_BODY_ask_edges, body).size();
  out.vertices = kfix::Ask(QZ_BODY_ask_vertices, body).size();
  for (QZ_tag_t f : before) out.kept.push_back(std::find(after.begin(), after.end(), f) != after.end());
  out.byPlace = snap::FacesByPlace(body);
  if (namesOnce)
    for (auto &[place, lines] : out.byPlace) {
      // unique drops only neighbouring repeats, so equal lines must first be sorted together.
      std::sort(lines.begin(), lines.end());
      lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    }
  kfix::ExpectValid(body);
  return out;
}

Built ReadAndDelete(QZ_tag_t body, const std::vector<QZ_tag_t> &before, int32_t status, bool namesOnce) {
  const Built out = Read(body, before, status, namesOnce);
  if (body) QZ_ENTITY_delete(1, &body);
  return out;
}

void ExpectSame(const Built &general, const Built &fast) {
  EXPECT_EQ(general.status, fast.status);
  // The tolerance scales with the fast volume: 200 allows a difference of 2e-7.
  EXPECT_NEAR(general.volume, fast.volume, 1e-9 * fast.volume);
  EXPECT_EQ(general.faces, fast.faces);
  EXPECT_EQ(general.edges, fast.edges);
  EXPECT_EQ(general.vertices, fast.vertices);
  EXPECT_EQ(general.kept, fast.kept);
  EXPECT_TRUE(general.byPlace == fast.byPlace);
}

Built PlacesMatched(const Built &general, Built fast) {
  const auto near = [](const std::vector<long> &a, const std::vector<long> &b) {
    for (size_t k = 0; k < a.size(); ++k)
      if (std::labs(a[k] - b[k]) > 1) return false;
    return a.size() == b.size();
  };
  std::map<std::vector<long>, std::vector<std::string>> matched;
  for (auto &[place, lines] : fast.byPlace) {
    std::vector<long> key = place;
    // An exact key always wins. Otherwise {10, 5} may take the general key {11, 5}, unless the
    // fast part has that place itself or an earlier place took it. Building a separate map keeps
    // the fast keys intact for this check.
    if (!general.byPlace.count(place))
      for (const auto &[other, unused] : general.byPlace)
        if (near(place, other) && !fast.byPlace.count(other) && !matched.count(other)) {
          key = other;
          break;
        }
    matched[key] = std::move(lines);
  }
  fast.byPlace = std::move(matched);
  return fast;
}

Run BuildAndRead(const MakeFn &make, TWLibraryShortcut which) {
  Run out;
  QZ_tag_t body = 0;
  std::vector<QZ_tag_t> before;
  const long taken = TWLibraryShortcutsTaken(which);
  const int32_t status = make(&body, &before);
  out.taken = TWLibraryShortcutsTaken(which) - taken;
  out.built = ReadAndDelete(body, before, status);
  return out;
}

}  // namespace ways

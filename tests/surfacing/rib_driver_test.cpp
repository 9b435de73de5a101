// The rib and web driver's request handling: the open profile without extension, the closed
// profile that is never extended, the test input written under debug switch 5; and the face-set
// selection of the completion.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/debug_switches.h"
#include "diagnostics/kernel_call_names.h"
#include "kernel_fixtures.h"
#include "moniker/sm_attribute_defs.h"
#include "surfacing/rib_driver.h"
#include "surfacing/rib_face_sets.h"
#include "surfacing/rib_state.h"

namespace rib_driver_test {

namespace {

using namespace kfix;

std::string TempPath(const std::string &name) {
  char path[512];
  return TWBuildTempPath(name.c_str(), path, sizeof path) ? std::string(path) : std::string();
}

bool Exists(const std::string &name) { return std::ifstream(TempPath(name)).good(); }

std::vector<std::string> Lines(const std::string &name) {
  std::ifstream in(TempPath(name));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The gusset's call with the rib's own settings: kind 1, to next, thickness side 1.
int Rib(int profile, int target, int extend) {
  const TWVector3 direction{0, 1, 0};
  return KrMCreateRibBody(0, -1, 1, extend, target, profile, direction, 1, 0, 2.0, 0, 140, nullptr, nullptr, nullptr,
                          nullptr);
}

// Switch 5 on: an open rib without extension fails before writing anything; with extension the
// first input of its row and sides is RH10 (profile RH10P, target RH10B), the next RH11.
TEST(RibDriver, TestInput) {
  const QZ_tag_t target = MakeLSolid();
  const QZ_tag_t profile = kbt::PolylineWire({{{5, 10, 25}}, {{35, 10, 5}}});
  ASSERT_TRUE(TWSetDebugSwitchValue(5, 1));
  EXPECT_EQ(Rib(profile, target, 0), 0);
  EXPECT_FALSE(Exists("RH10.in"));
  // The input is written before the tool is built, whatever the request then comes to.
  (void)Rib(profile, target, 1);
  (void)Rib(profile, target, 1);
  ASSERT_TRUE(TWSetDebugSwitchValue(5, 0));
  const std::vector<std::string> lines = Lines("RH10.in");
  const std::vector<std::string> expected = {"rib", "extend", "left", "left", "tonext",
                                             "0.0000000000000000  1.0000000000000000  0.0000000000000000",
                                             "2.0000000000000000", "RH10P", "RH10B"};
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(Exists("RH11.in"));
  for (const char *name : {"RH10.in", "RH10P", "RH10B", "RH11.in", "RH11P", "RH11B"}) {
    const std::string path = TempPath(name);
    if (!path.empty()) std::remove(path.c_str());
  }
  EXPECT_FALSE(Exists("RH10P"));
}

// A closed profile is never extended; an open rib without extension fails at once.
TEST(RibDriver, ExtensionOfClosedAndOpenProfiles) {
  const QZ_tag_t target = MakeLSolid();
  const QZ_tag_t closed = kbt::SheetZ(4, 4, 0, 10, 45);
  KrMStartRibRequest(0, 0, 0, 0, 0);
  (void)Rib(closed, target, 1);
  EXPECT_EQ(KrMGetRibState().extend, 0);
  EXPECT_EQ(KrMGetRibState().kind, KrMRibKind);
  const QZ_tag_t open = kbt::PolylineWire({{{5, 10, 25}}, {{35, 10, 5}}});
  EXPECT_EQ(Rib(open, target, 0), 0);
  EXPECT_EQ(KrMGetRibState().extend, 0);
  EXPECT_NEAR(Volume(target), 6500, 1e-9);
}

// Face sets: a set holding a face to delete is dropped even beside kept faces; with extension on,
// a kept set counts only when one of its kept faces has a marked edge.
TEST(RibFaceSets, Selection) {
  const QZ_tag_t box = MakeBox(10, 10, 10);
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, box);
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(faces[0], TW_get_keep_attribute_definition(), &a), 0);
  ASSERT_EQ(QZ_ATTRIB_create_empty(faces[1], TW_get_delete_attribute_definition(), &a), 0);
  ASSERT_EQ(QZ_ATTRIB_create_empty(faces[2], TW_get_keep_attribute_definition(), &a), 0);
  KrMStartRibRequest(KrMRibKind, 1, 1, 0, 0);
  TAG_LIST sets[3];
  sets[0].add(faces[0]);
  sets[0].add(faces[1]);
  sets[1].add(faces[2]);
  sets[1].add(faces[3]);
  sets[2].add(faces[4]);
  TAG_LIST tool, select;
  ASSERT_EQ(get_selected_tool_faces_for_boolean({0, nullptr}, {3, sets}, &tool, &select), 1);
  EXPECT_EQ(tool.valid_count(), 0);  // the kept set has no marked edge; the others drop out
  ASSERT_EQ(QZ_ATTRIB_create_empty(Ask(QZ_FACE_ask_edges, faces[2])[0], TW_get_mark_attribute_definition(), &a), 0);
  ASSERT_EQ(get_selected_tool_faces_for_boolean({0, nullptr}, {3, sets}, &tool, &select), 1);
  EXPECT_EQ(tool.to_vector(), (std::vector<int>{faces[2], faces[3]}));
  EXPECT_EQ(select.to_vector(), std::vector<int>{faces[2]});
  // Without extension the marked edge is not asked for.
  KrMStartRibRequest(KrMRibKind, 0, 1, 0, 1);
  TAG_LIST tool2, select2;
  ASSERT_EQ(process_surviving_faceset(&sets[1], nullptr, &tool2, &select2), 1);
  EXPECT_EQ(select2.valid_count(), 1);
  TAG_LIST owners;
  ASSERT_EQ(KrMCollectAttributeOwners(&owners, TW_get_keep_attribute_definition(), box, 1), 1);
  EXPECT_EQ(owners.valid_count(), 2);
  EXPECT_TRUE(kbt::PartWideAttribs(box, TW_get_keep_attribute_definition()).empty());
}

// The general body a rib's tool leaves: a slab put into the void of a block. Deleting the
// block's faces in one call leaves the slab's solid; an empty list or every face is refused with
// the body as it was.
TEST(RibFaceSets, FacesLeaveAGeneralBodyInOneCall) {
  const QZ_tag_t host = kbt::Block(10, 20, 30, 0, 0, 0);
  const QZ_tag_t slab = kbt::Block(4, 4, 1, 50, 0, 0);
  const std::vector<QZ_tag_t> hostFaces = Ask(QZ_BODY_ask_faces, host);
  const std::vector<QZ_tag_t> regions = Ask(QZ_BODY_ask_regions, host);
  ASSERT_EQ(regions.size(), 2u);
  ASSERT_EQ(QZ_REGION_make_void(regions[1]), 0);
  ASSERT_EQ(QZ_REGION_combine_bodies(regions[1], 1, &slab), 0);
  ASSERT_EQ(TypeOf(host), QZ_BODY_type_general_c);

  TAG_LIST none, all, block;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, host)) all.add(f);
  for (QZ_tag_t f : hostFaces) block.add(f);
  EXPECT_EQ(KrMDeleteFacesFromGeneralBody(&none), 0);
  EXPECT_EQ(KrMDeleteFacesFromGeneralBody(nullptr), 0);
  EXPECT_EQ(KrMDeleteFacesFromGeneralBody(&all), 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, host).size(), 12u);

  ASSERT_EQ(KrMDeleteFacesFromGeneralBody(&block), 1);
  EXPECT_EQ(TypeOf(host), QZ_BODY_type_solid_c);
  EXPECT_NEAR(Volume(host), 16, 1e-9);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, host).size(), 6u);
  QZ_tag_t doomed = host;
  QZ_ENTITY_delete(1, &doomed);
}

}  // namespace

}  // namespace rib_driver_test

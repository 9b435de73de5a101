// The services the contour flange builders call by their own names: what each answers on input it
// cannot work on (the failure status, the caller's outputs and lists as they were), and the tangent
// direction in its vector form against the array form it reads.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <functional>
#include <string>
#include <vector>

#include "base/common.h"
#include "contourflange/chain_walk.h"
#include "contourflange/chained_flange_naming.h"
#include "contourflange/connect_edge_ends.h"
#include "contourflange/contour_flange_body.h"
#include "contourflange/flange_end_cuts.h"
#include "contourflange/flange_extent.h"
#include "contourflange/flange_unite.h"
#include "contourflange/new_bend_factor.h"
#include "contourflange/profile_checks.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal/edge_curve_queries.h"

namespace flange_services_test {

namespace {

// Calls the contour flange services directly and checks what they return and what they leave
// alone. The first test puts each refusal into a table of named calls with an expected code, runs
// the tables, and only then inspects the locals that the calls were given as outputs. Since those
// locals are shared between rows, one check after the loops covers every call that could have
// written to them. The second test builds a real block and asks for the tangent of one upright
// edge at both of its vertices, comparing the vector form with the array form.
constexpr int kDead = 0;
// Fills output points and vectors before the calls, so a service that zeroes or writes them shows
// up. 7.0 is exact in binary, which lets the checks use EXPECT_EQ with no tolerance.
constexpr double kUntouched = 7.0;

TEST(FlangeServices, DeadInputIsRefusedAndOutputsAreKept) {
  TAG_LIST a, b, c, d, e;
  TWVector3 direction{kUntouched, kUntouched, kUntouched};
  TWPoint3 p1{kUntouched, kUntouched, kUntouched}, p2 = p1, o1 = p1;
  // The flag starts at 1 and done at -1, so even a write of 0 by a refusing service would be
  // noticed.
  int flag = 1, kind = -1, vertex = kDead, done = -1, straight = -1, profile = kDead;
  double angle = 0;
  const TWPoint3 origin{0, 0, 0};
  TWSMContourFlangeRun run;
  // Copies the sentinel into the run, so the extent row's refusal can be seen to leave it alone.
  run.start = p1;
  // The request is const, but its pointers lead to the locals above: a write through it would land
  // in done or o1, which are checked after the tables have run.
  const TWSMCornerCutRequest cut{.partBody = kDead,
                                 .edge = kDead,
                                 .vertex = &vertex,
                                 .connectEdges = nullptr,
                                 .featureType = 25,
                                 .computeVersion = 8,
                                 .context = 0,
                                 .profile = 0,
                                 .thickness = 2,
                                 .radius = 2,
                                 .bendAngle = 1.5,
                                 .inner = 0,
                                 .end = origin,
                                 .done = &done,
                                 .out = &o1};
  // The edge is still dead here, yet this copy expects TW_E_INVALIDARG where the original expects
  // TW_E_FAIL. The missing out pointer therefore has to be noticed before the edge is used.
  TWSMCornerCutRequest cutWithoutOutputs = cut;
  cutWithoutOutputs.out = nullptr;
  // Only onNext is null; onPrevious is a usable point, and it must stay unwritten when the call is
  // refused for its missing partner.
  const TWSMSegmentEndsRequest ends{.connectEdge = kDead,
                                    .layerFace = kDead,
                                    .a = &p1,
                                    .b = &p2,
                                    .width = 3,
                                    .offset = 2,
                                    .intersectionMode = 8,
                                    .onPrevious = &o1,
                                    .onNext = nullptr};
  // Not const, because the last check of this test gives it an entity and files it again.
  TWSMChainBindRequest bind{.namingOwner = 0,
                            .entity = kDead,
                            .namingTag = 0,
                            .body = kDead,
                            .words = {2, 203, 0, 0},
                            .source = kDead,
                            .kind = kTWSMChainBindWords,
                            .pairSource = 0};
  // The extent type needs an edge and connectEdge is 0. The distance of 10 does not stand in for
  // it, so the call is refused.
  const TWSMContourFlangeExtentRequest toEdgeEnd{.connectEdge = 0,
                                                 .endCondition = 0,
                                                 .extentType = TWSMExtentToEdgeEnd,
                                                 .extentSide = TWSMExtentForward,
                                                 .distance = 10,
                                                 .flangeType = 54,
                                                 .reliefMode = 0,
                                                 .wholeEdge = 0,
                                                 .connectEdges = nullptr};
  // Wrapping each call in a function that returns int lets services with different signatures,
  // including those returning an outcome object, share one table. The lambdas capture by reference
  // and run only in the loops below, so they see the locals as they are at that moment.
  struct Row {
    std::string name;
    std::function<int()> call;
    int expected;
  } rows[] = {
      {"TWSMConvertFlangeMarkersToIndex", [] { return TWSMConvertFlangeMarkersToIndex(kDead); }, TW_E_FAIL},
      {"TWSMCollectFlangeFacesByMarker", [&] { return TWSMCollectFlangeFacesByMarker(kDead, &a, &b, &c); },
       TW_E_FAIL},
      {"TWSMCollectFacesByIndexMarker",
       [&] { return TWSMCollectFacesByIndexMarker(kDead, &a, &b, &c, &d, &e); }, TW_E_FAIL},
      {"TWSMSetContourFlangeNeutralFactor",
       [] { return TWSMSetContourFlangeNeutralFactor(kDead, 0.4, nullptr, nullptr); }, TW_E_FAIL},
      {"TWSMGetEdgeCornerAngle", [&] { return TWSMGetEdgeCornerAngle(kDead, kDead, 1, &kind, &angle); },
       TW_E_FAIL},
      // The mold-edge query answers 0 (not asked) rather than a status.
      {"TWSMGetMoldEdgeDirectionAtPoint",
       [&] { return TWSMGetMoldEdgeDirectionAtPoint(kDead, origin, &flag, &direction); }, 0},
      {"TWSMGetEdgeTangentDirection",
       [&] { return TWSMGetEdgeTangentDirection(kDead, kDead, &direction) != 0 ? TW_E_FAIL : 0; }, TW_E_FAIL},
      {"TWSMAdjustFlangeEndAtVertex, dead edge", [&] { return TWSMAdjustFlangeEndAtVertex(cut); }, TW_E_FAIL},
      {"TWSMAdjustFlangeEndAtVertex, no out point",
       [&] { return TWSMAdjustFlangeEndAtVertex(cutWithoutOutputs); }, TW_E_INVALIDARG},
      {"TWSMTrimCurvedFlangeEnd, dead edge",
       [&] { return TWSMTrimCurvedFlangeEnd(kDead, kDead, kDead, &vertex, 25, 8, 0, 3, 2, &p1); }, TW_E_FAIL},
      {"TWSMTrimCurvedFlangeEnd, no vertex",
       [&] { return TWSMTrimCurvedFlangeEnd(kDead, kDead, kDead, nullptr, 25, 8, 0, 3, 2, &p1); }, TW_E_INVALIDARG},
      {"TWSMPrepareNewBendLine, no second out point", [&] { return TWSMPrepareNewBendLine(ends); },
       TW_E_INVALIDARG},
      {"TWSMGroupDeformedFaces", [] { return TWSMGroupDeformedFaces(kDead); }, TW_E_FAIL},
      {"TWSMRegisterChainedFlangeBindData, no face", [&] { return TWSMRegisterChainedFlangeBindData(bind); },
       TW_E_INVALIDARG},
      {"TWSMAdjustContourFlangeProfile, to the edge's end without an edge",
       [&] {
         PartOutcome outcome;
         TWVector3 along{1, 0, 0};
         return TWSMAdjustContourFlangeProfile(&outcome, kDead, toEdgeEnd, origin, &along, &straight, &run)
             .GetStatus();
       },
       TW_E_INVALIDARG},
      {"TWSMBuildContourFlangeBody, a profile without edges",
       [&] {
         // The request is default-constructed and the profile is passed by address, so the later
         // check on profile shows that the refusal did not replace it.
         PartOutcome outcome;
         return TWSMBuildContourFlangeBody(&outcome, &profile, TWSMContourFlangeBodyRequest{}).GetStatus();
       },
       TW_E_INVALIDARG},
  };
  // Never filled: the walk requests below use it both as the chain and as the recorded list.
  TAG_LIST chain;
  // transform starts at -1 because its service is expected to reset it to 0, unlike the other
  // three, which must keep their starting values.
  int endEdge = 0, endVertex = -1, transform = -1, message = -1;
  std::vector<int> ids;
  std::vector<TWSMChainEdgeRecord> records;
  QZ_tag_t point = 0;
  // Asked from the kernel at run time, so the frame row need not hard-code a kernel error number.
  // The assertion after it matters: were the code 0, that row would accept success.
  const int deadVertexCode = QZ_VERTEX_ask_point(kDead, &point);
  ASSERT_NE(deadVertexCode, 0);
  const TWSMChainCornerQuery corner{
      .edge = kDead, .vertex = kDead, .chain = &chain, .flag = 0, .keep = 0, .radius = 2, .thickness = 2};
  // An empty chain is not an error: both collecting services answer 0 and leave ids and records
  // empty.
  const TWSMChainRecordRequest walk{.chain = &chain,
                                    .recorded = &chain,
                                    .endEdgeA = kDead,
                                    .endEdgeB = kDead,
                                    .endVertexA = kDead,
                                    .excludedEdge = kDead,
                                    .alternativeVertex = kDead,
                                    .keep = 0,
                                    .radius = 2,
                                    .thickness = 2,
                                    .capacity = 4};
  // A 0 expected here does not always mean success: for the status mapping it means the code was
  // not recognised, and 1 means that it was.
  const Row chainRows[] = {
      {"TWSMMapContourFlangeStatus, not a builder status", [&] { return TWSMMapContourFlangeStatus(TW_E_FAIL, &message); },
       0},
      // The kernel's own code for the dead vertex's position.
      {"TWSMEdgeVertexFrame", [&] { return TWSMEdgeVertexFrame(kDead, kDead, kDead, kDead, 2, &direction, nullptr); },
       deadVertexCode},
      {"TWSMFindChainEndByPoints, empty list",
       [&] { return TWSMFindChainEndByPoints(&chain, kDead, kDead, &endEdge, &endVertex); }, 0},
      {"TWSMGetEdgeCornerAngleEx", [&] { return TWSMGetEdgeCornerAngleEx(corner, &kind, &angle); }, TW_E_FAIL},
      {"TWSMCollectChainEdgeRecords, an empty chain", [&] { return TWSMCollectChainEdgeRecords(walk, &ids, &records); },
       0},
      {"TWSMCollectChainEdgeRecordsEx, an empty chain",
       [&] { return TWSMCollectChainEdgeRecordsEx(walk, &ids, &records); }, 0},
      {"TWSMMoveProfileToChainEdge",
       [&] { return TWSMMoveProfileToChainEdge(kDead, TWVector3{0, 0, 1}, origin, TWPoint3{1, 0, 0}, kDead, 0, 0); },
       TW_E_FAIL},
      {"TWSMGetProfileToCurvedEdgeTransform",
       [&] { return TWSMGetProfileToCurvedEdgeTransform(kDead, kDead, kDead, kDead, &transform); }, TW_E_FAIL},
  };
  // The trace puts the row's name in the failure message, and EXPECT rather than ASSERT lets the
  // remaining rows run after a mismatch.
  const auto check = [](const Row &r) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.call(), r.expected);
  };
  for (const Row &r : rows) check(r);
  for (const Row &r : chainRows) check(r);
  // Has to come before the mapping call further down, which does write message.
  EXPECT_EQ(message, -1);
  EXPECT_EQ(endEdge, 0);
  EXPECT_EQ(endVertex, -1);
  EXPECT_TRUE(ids.empty());
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(transform, 0);  // no transform for the caller to delete
  // The literal is larger than the largest int, so it is written unsigned and cast, giving the
  // negative status value the service takes. This one is recognised: the answer is 1 and message
  // becomes 950.
  EXPECT_EQ(TWSMMapContourFlangeStatus(static_cast<int>(0x807B0001u), &message), 1);
  EXPECT_EQ(message, 950);
  // Counts cannot be negative, so a sum of 0 proves that all five lists are still empty.
  EXPECT_EQ(a.count() + b.count() + c.count() + d.count() + e.count(), 0);
  EXPECT_EQ(direction.x, kUntouched);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(done, -1);
  // o1 is the out point of the corner cut and also onPrevious of the bend line request, so this
  // covers both refusals.
  EXPECT_EQ(o1.x, kUntouched);
  EXPECT_EQ(p1.x, kUntouched);
  EXPECT_EQ(run.start.x, kUntouched);
  EXPECT_EQ(profile, kDead);
  // Without a source edge nothing is filed, and that is no failure.
  bind.entity = 1;
  // The entity may change only after the tables have run, since the refused row reads bind by
  // reference. With entity 0 the same request gave TW_E_INVALIDARG; with entity 1 and the source
  // still dead it gives 0.
  EXPECT_EQ(TWSMRegisterChainedFlangeBindData(bind), 0);
}

// A straight edge's direction points away from the vertex it is asked at: opposite at its two
// ends, the same values the array form gives.
TEST(FlangeServices, TangentDirectionAwayFromEitherVertex) {
  // The sides are 10, 20 and 30, and the block is centred in x and y, which puts its upright edges
  // at x = ±5 and y = ±10.
  const QZ_tag_t block = kbt::Block(10, 20, 30, 0, 0, 0);
  ASSERT_TRUE(block);
  QZ_tag_t edge = 0;
  // Both ends must match in x and y. A horizontal edge touching the same corner differs in one of
  // them at its far end, so only the upright edge passes. Exact comparison works because 5 and 10
  // have no rounding.
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, block)) {
    QZ_tag_t v[2] = {0, 0};
    ASSERT_EQ(QZ_EDGE_ask_vertices(e, v), QZ_ERROR_no_errors);
    double p[2][3];
    ASSERT_EQ(TWGetVertexPoint(v[0], p[0]), 0);
    ASSERT_EQ(TWGetVertexPoint(v[1], p[1]), 0);
    // The upright edge at x = 5, y = 10.
    if (p[0][0] == 5 && p[1][0] == 5 && p[0][1] == 10 && p[1][1] == 10) edge = e;
  }
  // Still 0 if no edge matched, which stops the test before a dead tag reaches the services.
  ASSERT_TRUE(edge);
  QZ_tag_t v[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, v), QZ_ERROR_no_errors);
  // Each pass asks at v[k] and uses v[1 - k] as the far end, so the result does not depend on the
  // order in which the kernel lists the vertices.
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    double p[3], q[3], array[3];
    ASSERT_EQ(TWGetVertexPoint(v[k], p), 0);
    ASSERT_EQ(TWGetVertexPoint(v[1 - k], q), 0);
    TWVector3 t{};
    ASSERT_EQ(TWSMGetEdgeTangentDirection(static_cast<int>(edge), static_cast<int>(v[k]), &t), 0);
    ASSERT_EQ(TWSMGetEdgeTangentAwayFromVertex(static_cast<int>(edge), static_cast<int>(v[k]), array), 0);
    EXPECT_NEAR(t.x, 0, 1e-12);
    EXPECT_NEAR(t.y, 0, 1e-12);
    // The expected sign comes from the two heights: with ends at z = 0 and z = 30, the lower
    // vertex gives +1 and the upper one -1. The direction has unit length.
    EXPECT_NEAR(t.z, q[2] > p[2] ? 1 : -1, 1e-12);
    // Compared without a tolerance, since the vector form should hand on the array's value
    // unchanged.
    EXPECT_EQ(t.z, array[2]);
  }
}

}  // namespace

}  // namespace flange_services_test

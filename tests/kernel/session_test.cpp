// Session switches, error handling, dead tags, the test fault hook and kernel memory.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kernel_fixtures.h"

namespace session_test {

namespace {

// The three switches share the same getter and setter signatures, so a table of function pointers
// runs one round trip over each. Every pass ends by writing back the value it found, because the
// setting belongs to the session and would otherwise carry over into whatever runs next in this
// process.
TEST(KernelSession, SwitchesReadBackWhatWasSet) {
  QZ_logical_t v = -1;
  struct {
    QZ_error_t (*ask)(QZ_logical_t *);
    QZ_error_t (*set)(QZ_logical_t);
  } switches[] = {{QZ_SESSION_ask_check_arguments, QZ_SESSION_set_check_arguments},
                  {QZ_SESSION_ask_general_topology, QZ_SESSION_set_general_topology},
                  {QZ_SESSION_ask_check_self_int, QZ_SESSION_set_check_self_int}};
  for (auto &s : switches) {
    QZ_logical_t was = 0;
    ASSERT_EQ(s.ask(&was), 0);
    // Writing the opposite of the current value gives the read-back its force: a setter that did
    // nothing would leave the old value and fail the comparison.
    ASSERT_EQ(s.set(!was), 0);
    ASSERT_EQ(s.ask(&v), 0);
    EXPECT_EQ(v, !was);
    // 7 is neither logical value, so the setter has to refuse it instead of treating it as true.
    EXPECT_EQ(s.set(7), QZ_ERROR_bad_argument);
    ASSERT_EQ(s.set(was), 0);
  }
  QZ_SESSION_smp_t smp{0, 0};
  ASSERT_EQ(QZ_SESSION_ask_smp(&smp), 0);
  EXPECT_EQ(smp.state, QZ_smp_off);
  double precision = 0;
  ASSERT_EQ(QZ_SESSION_ask_precision(&precision), 0);
  // Only a range is checked, above 0 and below 1e-5, so the test does not pin the exact precision.
  EXPECT_GT(precision, 0);
  EXPECT_LT(precision, 1e-5);
}

// The callback is a plain function pointer that receives only the error, so it reports to the test
// through these globals. A test using Handler must zero g_calls first, as the count is never reset
// here.
int g_calls = 0;
QZ_error_t g_seen = 0;
int Handler(const QZ_ERROR_sf_t *e) {
  ++g_calls;
  g_seen = e->code;
  return 0;
}

TEST(KernelSession, ErrorHandlerHearsFailuresAndCanBeTakenAway) {
  QZ_ERROR_callbacks_t saved, mine{Handler};
  // The registered callbacks are read before being replaced, so that the last step can put them
  // back; otherwise Handler or the empty set would stay installed for later tests.
  ASSERT_EQ(QZ_ERROR_ask_callbacks(&saved), 0);
  ASSERT_EQ(QZ_ERROR_register_callbacks(&mine), 0);
  g_calls = 0;
  QZ_class_t cls;
  EXPECT_EQ(QZ_ENTITY_ask_class(12345, &cls), QZ_ERROR_not_an_entity);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(g_seen, QZ_ERROR_not_an_entity);
  QZ_ERROR_sf_t last;
  ASSERT_EQ(QZ_ERROR_ask_last(&last), 0);
  EXPECT_EQ(std::string(last.function), "QZ_ENTITY_ask_class");
  // Registering a null handler switches reporting off: the next call fails just like the first
  // one, yet g_calls stays at 1.
  QZ_ERROR_callbacks_t none{nullptr};
  ASSERT_EQ(QZ_ERROR_register_callbacks(&none), 0);
  QZ_ENTITY_ask_class(12345, &cls);
  EXPECT_EQ(g_calls, 1);
  ASSERT_EQ(QZ_ERROR_register_callbacks(&saved), 0);
}

// Every family answers a dead tag with a code and never crashes.
TEST(KernelSession, DeadAndWrongTagsGiveCodes) {
  QZ_tag_t box = kfix::MakeBox();
  auto faces = kfix::Ask(QZ_BODY_ask_faces, box);
  // The face and edge tags must be fetched while the box is alive. Deleting the box then kills
  // them too, which gives the list below tags that were once valid next to 0, a negative number
  // and values far out of range.
  QZ_tag_t face = faces[0], edge = 0;
  QZ_BODY_ask_first_edge(box, &edge);
  ASSERT_EQ(QZ_ENTITY_delete(1, &box), 0);
  const QZ_tag_t dead[] = {box, face, edge, 0, -5, 999999, 2000000000};
  for (QZ_tag_t t : dead) {
    SCOPED_TRACE(t);
    int n = 0, type = 0, id = 0;
    QZ_tag_t *arr = nullptr, out = 0, pair[2];
    QZ_class_t cls;
    QZ_logical_t is = 1;
    QZ_VECTOR_t p[2];
    QZ_BOX_t b;
    EXPECT_EQ(QZ_ENTITY_ask_class(t, &cls), QZ_ERROR_not_an_entity);
    // Unlike the other calls in this loop, this one succeeds on a dead tag and gives its answer
    // through the output. The variable starts at 1, so a false result proves that it was written.
    EXPECT_EQ(QZ_ENTITY_is(t, &is), 0);
    EXPECT_FALSE(is);
    EXPECT_EQ(QZ_ENTITY_ask_identifier(t, &id), QZ_ERROR_not_an_entity);
    EXPECT_EQ(QZ_BODY_ask_faces(t, &n, &arr), QZ_ERROR_not_an_entity);
    EXPECT_EQ(QZ_BODY_ask_type(t, &type), QZ_ERROR_not_an_entity);
    EXPECT_EQ(QZ_FACE_ask_edges(t, &n, &arr), QZ_ERROR_not_an_entity);
    EXPECT_EQ(QZ_EDGE_ask_vertices(t, pair), QZ_ERROR_not_an_entity);
    EXPECT_EQ(QZ_FIN_ask_loop(t, &out), QZ_ERROR_not_an_entity);
    EXPECT_EQ(QZ_CURVE_eval(t, 0.0, 0, p), QZ_ERROR_not_an_entity);
    EXPECT_EQ(QZ_ATTRIB_create_empty(t, t, &out), QZ_ERROR_not_an_entity);
    EXPECT_EQ(QZ_ENTITY_ask_attribs(t, 0, &n, &arr), QZ_ERROR_not_an_entity);
    EXPECT_EQ(QZ_TOPOL_find_box(t, &b), QZ_ERROR_not_an_entity);
    EXPECT_EQ(QZ_ENTITY_delete(1, &t), QZ_ERROR_not_an_entity);
    EXPECT_EQ(QZ_ENTITY_copy(t, &out), QZ_ERROR_not_an_entity);
    // Every output is null here, and the dead tag is still the error that comes back.
    EXPECT_EQ(QZ_PMARK_goto(t, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), QZ_ERROR_not_an_entity);
  }
  // A live entity of the wrong class.
  QZ_tag_t other = kfix::MakeBox(), f2 = 0;
  QZ_BODY_ask_first_face(other, &f2);
  int n = 0;
  QZ_tag_t *arr = nullptr;
  EXPECT_EQ(QZ_BODY_ask_faces(f2, &n, &arr), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_ENTITY_delete(1, &f2), QZ_ERROR_wrong_class);  // faces go with their body
  // The body is valid this time, so the missing count pointer is what gets refused.
  EXPECT_EQ(QZ_BODY_ask_faces(other, nullptr, &arr), QZ_ERROR_bad_argument);
  QZ_ENTITY_delete(1, &other);
}

TEST(KernelSession, ArmedFailuresHitTheNamedFunctionOnce) {
  // An armed failure is used up by the call it hits: the first create returns 547 and leaves body
  // at 0, and the identical second call makes the block.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_create_solid_block", 547), 0);
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_BODY_create_solid_block(1, 1, 1, nullptr, &body), 547);
  EXPECT_EQ(body, 0);
  EXPECT_EQ(QZ_BODY_create_solid_block(1, 1, 1, nullptr, &body), 0);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_ask_faces", 901), 0);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  int n = 0;
  // With a null array pointer the call still returns the count, so there is nothing to free.
  EXPECT_EQ(QZ_BODY_ask_faces(body, &n, nullptr), 0);
  EXPECT_EQ(n, 6);
  QZ_ENTITY_delete(1, &body);
}

// A change that fails after its edits leaves the session as it was: an attribute keeps its value,
// a deleted body comes back whole, and a body it made is gone.
TEST(KernelSession, AChangeFailingAfterItsEditsIsUndone) {
  const QZ_tag_t def = kbt::Def("test/undo_probe");
  const QZ_tag_t block = kbt::Block(10, 20, 30, 0, 0, 0);
  const QZ_tag_t attrib = kbt::Put(block, def, 7);
  const int eight = 8;
  // This name is a shared failure point, not a kernel function: it makes the attribute edit, the
  // delete and the create fail alike. It is armed again before each of them because one arming
  // covers one failure.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_TEST:undo", 547), 0);
  EXPECT_EQ(QZ_ATTRIB_set_ints(attrib, 0, 1, &eight), 547);
  int n = 0;
  int *values = nullptr;
  ASSERT_EQ(QZ_ATTRIB_ask_ints(attrib, 0, &n, &values), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(values[0], 7);
  QZ_MEMORY_free(values);

  ASSERT_EQ(QZ_TEST_fail_next("QZ_TEST:undo", 547), 0);
  EXPECT_EQ(QZ_ENTITY_delete(1, &block), 547);
  EXPECT_TRUE(kfix::Alive(block));
  EXPECT_TRUE(kfix::Alive(attrib));
  EXPECT_NEAR(kfix::Volume(block), 6000, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, block).size(), 6u);

  ASSERT_EQ(QZ_TEST_fail_next("QZ_TEST:undo", 547), 0);
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_BODY_create_solid_block(1, 1, 1, nullptr, &body), 547);
  // Either outcome is accepted: the output left at 0, or a tag that no longer refers to a live
  // entity.
  EXPECT_FALSE(body != 0 && kfix::Alive(body));
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  QZ_ENTITY_delete(1, &block);
}

TEST(KernelSession, ArmedFailureAfterPassesHitsTheLaterCall) {
  // The count says how many calls pass before the failure. With 2, calls one and two succeed, the
  // third returns 547, and the fourth succeeds because the failure has been spent.
  ASSERT_EQ(QZ_TEST_fail_after("QZ_BODY_create_solid_block", 2, 547), 0);
  QZ_tag_t bodies[4] = {0, 0, 0, 0};
  EXPECT_EQ(QZ_BODY_create_solid_block(1, 1, 1, nullptr, &bodies[0]), 0);
  EXPECT_EQ(QZ_BODY_create_solid_block(1, 1, 1, nullptr, &bodies[1]), 0);
  EXPECT_EQ(QZ_BODY_create_solid_block(1, 1, 1, nullptr, &bodies[2]), 547);
  EXPECT_EQ(bodies[2], 0);
  EXPECT_EQ(QZ_BODY_create_solid_block(1, 1, 1, nullptr, &bodies[3]), 0);
  EXPECT_NE(bodies[0], 0);
  EXPECT_NE(bodies[1], 0);
  EXPECT_NE(bodies[3], 0);
  EXPECT_EQ(QZ_TEST_fail_after("QZ_BODY_create_solid_block", -1, 547), QZ_ERROR_bad_argument);
  // A failure code of 0 would be indistinguishable from success, so it cannot be armed.
  EXPECT_EQ(QZ_TEST_fail_after("QZ_BODY_create_solid_block", 1, 0), QZ_ERROR_bad_argument);
  // Cleared with the rest: nothing left armed.
  ASSERT_EQ(QZ_TEST_fail_after("QZ_BODY_create_solid_block", 0, 547), 0);
  // Zero passes would make the very next create fail, so its success below shows that clearing
  // also drops failures armed with a count.
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  QZ_tag_t more = 0;
  EXPECT_EQ(QZ_BODY_create_solid_block(1, 1, 1, nullptr, &more), 0);
  QZ_ENTITY_delete(1, &more);
  QZ_ENTITY_delete(1, &bodies[0]);
  QZ_ENTITY_delete(1, &bodies[1]);
  QZ_ENTITY_delete(1, &bodies[3]);
}

TEST(KernelSession, MemoryIsTrackedAndForeignPointersRefused) {
  void *p = nullptr;
  ASSERT_EQ(QZ_MEMORY_alloc(16, &p), 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(QZ_MEMORY_free(p), 0);
  // p still holds the old address, and the kernel answers the second free with a code because it
  // no longer has that block on record.
  EXPECT_EQ(QZ_MEMORY_free(p), QZ_ERROR_bad_argument);  // twice
  int local = 0;
  EXPECT_EQ(QZ_MEMORY_free(&local), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_MEMORY_free(nullptr), 0);
}

TEST(KernelSession, TransmitReceiveAndCheck) {
  QZ_tag_t parts[2] = {kfix::MakePlateWithHole(), kfix::MakeLSolid()};
  for (int format : {QZ_transmit_format_text_c, QZ_transmit_format_binary_c}) {
    SCOPED_TRACE(format);
    std::string path = ::testing::TempDir() + "qz_transmit_" + std::to_string(format) + ".brep";
    QZ_PART_transmit_o_t o{3, format, QZ_LOGICAL_true, 0, QZ_LOGICAL_false, 0};
    ASSERT_EQ(QZ_PART_transmit(2, parts, path.c_str(), &o), 0);
    int n = 0;
    QZ_tag_t *got = nullptr;
    ASSERT_EQ(QZ_PART_receive(path.c_str(), &o, &n, &got), 0);
    auto back = kfix::Take(n, got);
    ASSERT_EQ(back.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      // Pairing by index also checks that bodies are received in the order they were transmitted.
      EXPECT_NEAR(kfix::Volume(back[i]), kfix::Volume(parts[i]), 1e-6);
      EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, back[i]).size(), kfix::Ask(QZ_BODY_ask_faces, parts[i]).size());
      QZ_BODY_check_o_t co{2, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
      int nf = -1;
      QZ_check_fault_t *faults = nullptr;
      ASSERT_EQ(QZ_BODY_check(back[i], &co, &nf, &faults), 0);
      EXPECT_EQ(nf, 0);
    }
    // Only the received copies go here; the originals are needed for the next format and for the
    // failing transmit at the end.
    QZ_ENTITY_delete(2, back.data());
    std::remove(path.c_str());
  }
  int n = 0;
  QZ_tag_t *got = nullptr;
  // The directory does not exist, so reading and writing both fail at the file itself, and both
  // report the same code.
  EXPECT_EQ(QZ_PART_receive("/nonexistent/dir/none.brep", nullptr, &n, &got), QZ_ERROR_file_failure);
  QZ_PART_transmit_o_t o{3, QZ_transmit_format_text_c, 0, 0, 0, 0};
  EXPECT_EQ(QZ_PART_transmit(2, parts, "/nonexistent/dir/x.brep", &o), QZ_ERROR_file_failure);
  QZ_ENTITY_delete(2, parts);
}

}  // namespace

}  // namespace session_test

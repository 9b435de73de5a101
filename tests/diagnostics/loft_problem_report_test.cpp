// Loft problem report: the report and script of a loft with a guide wire, the periodic closing
// mapping, the result appender and the switch that gates it all.
#include "diagnostics/loft_problem_report.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/debug_switches.h"
#include "base/wide_string.h"
#include "kernel_fixtures.h"
#include "os/os.h"
#include "report_fixtures.h"

namespace loft_problem_report_test {

namespace {

using namespace reports_test;

// Fixture for a small valid loft: two boxes as profiles, a cylinder as guide wire and one vertex
// match between the profiles. Each test changes options_ as needed and calls Write, then reads the
// files from the temp folder. options_ and mapping_ point into other members of the fixture, so
// those members must stay alive and unmoved until Write has returned.
class LoftProblemReport : public ::testing::Test {
 protected:
  // The steps depend on each other: bodies come first, then their vertices, then the mapping and
  // options that point to them, and last the identifiers for the expected texts.
  void SetUp() override {
    // Several tests compare the complete set of files, so leftovers from an earlier test would
    // make them fail.
    ClearTempFolder();
    // Without this switch the writer produces nothing, as the last test shows.
    TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 1);
    profiles_[0] = kfix::MakeBox(10, 10, 1);
    profiles_[1] = kfix::MakeBox(5, 5, 1);
    guide_ = kfix::MakeCylinder(1, 5);
    starts_[0] = kfix::Ask(QZ_BODY_ask_vertices, profiles_[0]).at(0);
    starts_[1] = kfix::Ask(QZ_BODY_ask_vertices, profiles_[1]).at(0);
    // A match is two neighbouring entries, first the vertex of the mapped profile and then its
    // partner on the next profile. The report prints them as @A1@ and @A2@.
    pairs_[0] = starts_[0];
    pairs_[1] = starts_[1];
    // The 1 counts matches, not array entries: one match takes two entries of pairs_.
    mapping_ = {profiles_[0], 1, pairs_};
    // Serves for both ends. The braces leave the counts and pointers for tangents, vertices, faces
    // and magnitudes at zero, so neither end has clamp data.
    TWLoftDerivative none{};
    none.curvature = kTWLoftNatural;
    none.clamp_type = kTWLoftClampNo;
    // Clears all fields first, so that options not set below have a defined zero value.
    options_ = {};
    options_.periodic = kTWLoftNotPeriodic;
    options_.start = none;
    options_.end = none;
    options_.n_guide_wires = 1;
    options_.guide_wires = &guide_;
    options_.simplify = kTWLoftSimplifyYes;
    options_.topology_form = kTWLoftTopologyMinimal;
    // Printed with sixteen decimals as 0.0000100000000000 in both files.
    options_.tolerance = 1e-5;
    options_.minimise_tolerance = QZ_LOGICAL_true;
    options_.n_mappings = 1;
    options_.mappings = &mapping_;
    // The kernel assigns the identifiers, so they are asked from the new bodies rather than
    // written into the expected texts.
    values_ = {{"F", TWOsGetTempFolder()},
               {"V", VersionText()},
               {"A1", std::to_string(Id(starts_[0]))},
               {"A2", std::to_string(Id(starts_[1]))},
               {"P1", std::to_string(Id(profiles_[0]))}};
  }
  // The switch is shared by the whole process and must not stay on for other tests. The bodies
  // live in the kernel, not in the fixture, and have to be deleted explicitly.
  void TearDown() override {
    TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
    QZ_ENTITY_delete(2, profiles_);
    QZ_ENTITY_delete(1, &guide_);
  }
  // Always passes both profiles with their start vertices and null for the last two arguments;
  // what varies comes through options_.
  void Write() { TWWriteLoftProblemReport(2, profiles_, starts_, &options_, &name_, nullptr, nullptr); }
  int profiles_[2] = {}, starts_[2] = {}, pairs_[2] = {}, guide_ = 0;
  TWLoftMapping mapping_{};
  TWLoftOptions options_{};
  // Base name of the output: loft gives loft.rep and loft.lsp, and the body files add their own
  // endings, as in loftCS1.brep.
  TWWideString name_{"loft"};
  std::vector<std::pair<std::string, std::string>> values_;
};

// Runs the unchanged fixture and compares report and script in full. This is the test to update
// when the layout of either file changes.
TEST_F(LoftProblemReport, LoftWithGuideWire) {
  Write();
  // One body file per profile and one for the guide wire, next to the two text files. No clamp is
  // set, so there is no face file.
  EXPECT_EQ(TempFiles(),
            (std::set<std::string>{"loft.rep", "loft.lsp", "loftCS1.brep", "loftCS2.brep", "loftguide1.brep"}));
  // The report numbers cross sections and guide wires from 0 while the file names start at 1, so
  // cross section 0 belongs to loftCS1.brep. Mappings are counted from 1.
  EXPECT_EQ(ReadTemp("loft.rep"), Fill("TARNWICK REFERENCE NUMBER : TR\n\nCORVEX DLL VERSION : @V@\n\n"
                                       "FEATURE : LOFT \n\nCorvex Api Name : QZ_BODY_make_lofted_body\n\n"
                                       "No. of Cross Sections : 2\n"
                                       " 0 Cross Section : @F@loftCS1.brep\n StartVertex : @A1@ \t Vertices Order : \n"
                                       " 1 Cross Section : @F@loftCS2.brep\n StartVertex : @A2@ \t Vertices Order : \n"
                                       "\n\tNo. of guide wires : 1\n\n"
                                       " Guide Wire 0 : @F@loftguide1.brep\n\n"
                                       "\nLoft Options :\n\tEnd Conditions :\n"
                                       "\t\tStart Derivatives :\n"
                                       "\t\t\tCurvature Condition : QZ_BODY_loft_natural_c\n"
                                       "\t\t\tClamp Type : QZ_BODY_loft_clamp_no_c\n"
                                       "\t\tEnd Derivatives :\n"
                                       "\t\t\tCurvature Condition : QZ_BODY_loft_natural_c\n"
                                       "\t\t\tClamp Type : QZ_BODY_loft_clamp_no_c\n"
                                       "\t\tPeriodic : QZ_PARAM_periodic_no_c\n"
                                       "\tSimplify : QZ_BODY_simplify_yes_c\n\n"
                                       "\tTopology Form : QZ_BODY_topology_minimal_c\n\n"
                                       "\tTolerance : 0.0000100000000000\n\n"
                                       "\tminimise_tolerance : QZ_LOGICAL_true\n\n"
                                       "\tUpdate Switch : 0\n\n"
                                       "\tNo. of Mappings in Matches : 1\n\t\t Mappings :\n"
                                       "\n\t\t\t 1. Profile Identifier : @P1@\n"
                                       "\t\t\t 1. No. of Matches : 1\n"
                                       "\t\t\t 1. Matches Profile Vertex Identifier : @A1@"
                                       "\t\t\t Matches Matched Vertex Identifier : @A2@\n",
                                       values_));
  // Start and end have the same conditions, so one text serves for both. The first nil is the
  // place for the data of a vector clamp and the second for that of a face clamp, both filled in
  // the clamp test below.
  const char *const derivative =
      "\t  (list\n\t  'QZ_BODY_loft_natural_c\n\t  'QZ_BODY_loft_clamp_no_c\n\t  nil\n\t  nil\n\t  )\n\t)\n\n";
  // The script has to define each name before it uses it: profiles, start vertices, guide wire,
  // end conditions, then the matches, and only after these the options and the call. Start
  // vertices are picked by node, whereas the vertices of a match are looked up by identifier in
  // their own body. Only a result of QZ_BODY_loft_ok_c leads to the drawing part; otherwise the
  // script prints that the loft failed.
  EXPECT_EQ(ReadTemp("loft.lsp"),
            Fill(std::string("--- col: setup 1 profile\n\t((redefine p1 body) receive \"@F@loftCS1.brep\")\n"
                             "\t(p1 check)\n\t((redefine v1 vertex) pick_node @A1@ p1)\n\n"
                             "--- col: setup 2 profile\n\t((redefine p2 body) receive \"@F@loftCS2.brep\")\n"
                             "\t(p2 check)\n\t((redefine v2 vertex) pick_node @A2@ p2)\n\n"
                             "--- col : create a list for the profiles\n\t(setq profiles\n\t  (list\n"
                             "\t     (p1 tag)\n\t     (p2 tag)\n\t  )\n\t)\n\n"
                             "--- col : create a list for the start vertices\n\t(setq vertices\n\t  (list\n"
                             "\t     (v1 tag)\n\t     (v2 tag)\n\t  )\n\t)\n\n"
                             "--- col: setup 1 guide wire\n\t((redefine g1 body) receive \"@F@loftguide1.brep\")\n"
                             "\t(g1 check)\n\n"
                             "--- col : create a list for the guide wires\n\t(setq guides\n\t  (list\n"
                             "\t     (g1 tag)\n\t  )\n\t)\n\n"
                             "--- col: Set the derivative condition at the start profile\n\t(setq deriv_start\n") +
                     derivative +
                     "--- col: Set the derivative condition at the end profile\n\t(setq deriv_end\n" + derivative +
                     "--- col: Set the end conditions\n\t(setq end_conds\n\t  (list\n"
                     "\t     'QZ_PARAM_periodic_no_c\n\t     deriv_start\n\t     deriv_end\n\t  )\n\t)\n\n"
                     "--- col: Set the simplify flag\n\t(setq simplify 'QZ_BODY_simplify_yes_c)\n\n"
                     "--- col: Set the topology_form flag\n\t(setq topology_form_option 'QZ_BODY_topology_minimal_c)\n\n"
                     "--- col: Set the tolerance\n\t(setq lofttolerance 0.0000100000000000)\n\n"
                     "--- col: Minimise tolerance option\n\t(setq minimise_tolerance t)\n\n"
                     "--- col: vertex matches\n"
                     "--- col: matching vertices from 1 profile to 2 profile\n\t(setq mapping1\n\t      (list\n"
                     "\t        (p1 tag)\n\t        (list\n\t          (list\n"
                     "\t            (qz_part_find_entity_by_ident (p1 tag) 'QZ_CLASS_vertex @A1@)\n"
                     "\t            (qz_part_find_entity_by_ident (p2 tag) 'QZ_CLASS_vertex @A2@)\n"
                     "\t          )\n\t        )\n\t      )\n\t)\n\n"
                     "--- col : create the matching list\n\t(setq matches\n\t  (list\n\t    (list\n"
                     "\t       mapping1\n\t    )\n\t  )\n\t)\n\n"
                     "--- col : set the options\n\t(setq options\n\t  (list\n"
                     "\t    (cons 'end_conditions end_conds)\n"
                     "\t    (cons 'guide_wires    guides)\n"
                     "\t    (cons 'simplify       simplify)\n"
                     "\t    (cons 'topology_form  topology_form_option)\n"
                     "\t    (cons 'matches        matches)\n\t  )\n\t)\n\n"
                     "--- col : call the lofting api\n\t(setq start_time (ctime))\n"
                     "\t(setq result (qz_body_make_lofted_body profiles vertices options))\n"
                     "\t(setq end_time (ctime))\n"
                     "--- col : calculate time taken\n\t(setq time_taken (difference end_time start_time))\n"
                     "\t(printc \"--- *** ---\")\n\t(printc \"Loft took : \" time_taken \" ms\")\n"
                     "\t(printc \"--- *** ---\")\n\n"
                     "--- col : results\n\t(chcken (cadr result))\n\t(cond\n"
                     "\t     ((eq (caar result) 'QZ_BODY_loft_ok_c)\n"
                     "\t           ((redefine loftbody body) tag (element 2 result))\n"
                     "\t           (loftbody check)\n"
                     "--- col : graphics\n\t           (graphics ar)\n"
                     "\t           (graphics para_hatch '(0.2 0.2); hid '(loftbody); ar)\n\n"
                     "\t     )\n\t     (t\n\t      (printc \"--- *** ---\")\n\t      (printc \"loft failed\")\n"
                     "\t      (printc \"--- *** ---\")\n\t     )\n\t)\n",
                 values_));
}

// In a periodic loft the last profile has a successor as well. Mapping 1 goes from profile 1 to 2,
// and mapping 2 has to wrap around from profile 2 to 1 instead of naming a third profile.
TEST_F(LoftProblemReport, PeriodicLoftClosesOnTheFirstProfileWithoutGuides) {
  // The second mapping reuses pairs_, so its matched vertex is again @A2@. The test looks only at
  // the text: that vertex must now be looked up in p1, the body the mapping wraps to.
  const TWLoftMapping mappings[] = {mapping_, {profiles_[1], 1, pairs_}};
  options_.periodic = kTWLoftPeriodic;
  options_.n_mappings = 2;
  options_.mappings = mappings;
  // The pointer to the guide wire stays set; the count alone has to keep it out.
  options_.n_guide_wires = 0;
  Write();
  const std::string script = ReadTemp("loft.lsp");
  EXPECT_NE(script.find("--- col: matching vertices from 2 profile to 1 profile\n\t(setq mapping2\n"), std::string::npos);
  EXPECT_NE(script.find(Fill("\t            (qz_part_find_entity_by_ident (p1 tag) 'QZ_CLASS_vertex @A2@)\n", values_)),
            std::string::npos);
  // Both mappings must also reach the list of matches, in profile order.
  EXPECT_NE(script.find("\t       mapping1\n\t       mapping2\n"), std::string::npos);
  // Covers the whole script, so neither the list of guides nor its entry in the options may be
  // left.
  EXPECT_EQ(script.find("guides"), std::string::npos);
  EXPECT_NE(ReadTemp("loft.rep").find("\t\t Periodic : QZ_PARAM_periodic_yes_c\n"), std::string::npos);
}

// Gives each end a different kind of clamp, a vector at the start and a face at the end, so both
// places for clamp data in the derivative lists are filled once.
TEST_F(LoftProblemReport, VectorAndFaceClampsWriteTheirData) {
  const QZ_VECTOR_t tangent = {{0, 0, 1}};
  options_.start.clamp_type = kTWLoftClampVector;
  options_.start.n_tangents = 1;
  options_.start.tangents = &tangent;
  // The tangent applies at a given vertex, so the vertex is passed along with it, here the start
  // vertex of the first profile.
  options_.start.n_vertices = 1;
  options_.start.vertices = &starts_[0];
  // Taken from the second profile, because that is the one at the end of the loft.
  const int face = kfix::Ask(QZ_BODY_ask_faces, profiles_[1]).at(0);
  const double magnitude = 2;
  options_.end.clamp_type = kTWLoftClampFace;
  options_.end.n_faces = 1;
  options_.end.faces = &face;
  options_.end.n_magnitudes = 1;
  options_.end.magnitudes = &magnitude;
  Write();
  // A face clamp needs a body file of its own, from which the script can load the face.
  EXPECT_EQ(TempFiles().count("loftEndFace1.brep"), 1u);
  const std::string script = ReadTemp("loft.lsp");
  // The clamp vertex gets its own name, sv1, apart from the start vertex v1, although both are the
  // same vertex here.
  EXPECT_NE(script.find(Fill("\t((redefine sv1 vertex) pick_node @A1@ p1) \n", values_)), std::string::npos);
  // The data of the vector clamp is a list of two lists, first the tangents and then the vertices
  // they belong to.
  EXPECT_NE(script.find("\t  'QZ_BODY_loft_clamp_vector_c\n\t   (list\n\t     (list\n"
                        "\t       (list 0.0000000000000000 0.0000000000000000 1.0000000000000000) \n"
                        "\t      )\n\t     (list\n\t       (sv1 tag)\n\t      )\n\t   )\n"),
            std::string::npos);
  // The face is looked up in the body loaded for the clamp, not in p2, but with the identifier it
  // has in the profile.
  EXPECT_NE(script.find("\t     (qz_part_find_entity_by_ident (endfaceclamp1 tag) 'QZ_CLASS_face " +
                        std::to_string(Id(face)) + ")\n"),
            std::string::npos);
  // At the end the place for vector data stays nil and the next one names the face clamp, the
  // reverse of the start.
  EXPECT_NE(script.find("\t  nil\n\t  endclampcond\n"), std::string::npos);
}

// The appender must work without an earlier Write: it creates loft.rep itself, with nothing in it
// but the result and the fault status, and it creates no other file.
TEST_F(LoftProblemReport, ResultAppenderCreatesTheReport) {
  TWWriteLoftProblemResult(5, 3, &name_);
  EXPECT_EQ(ReadTemp("loft.rep"), "\n\n\tResult : 5\n\n\n\tTracking.status.fault : 3\n");
  EXPECT_EQ(TempFiles(), std::set<std::string>{"loft.rep"});
}

// SetUp has turned the switch on, so it is turned off again here. Writer and appender each have to
// check it on their own, as the appender would otherwise create loft.rep.
TEST_F(LoftProblemReport, NothingWithSwitchOff) {
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
  Write();
  TWWriteLoftProblemResult(5, 3, &name_);
  EXPECT_TRUE(TempFiles().empty());
}

}  // namespace

}  // namespace loft_problem_report_test

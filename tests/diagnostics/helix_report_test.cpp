// The helix report with an unknown hand.
#include "diagnostics/helix_report.h"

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
#include "report_family_fixtures.h"
#include "report_fixtures.h"
#include "taglist/tag_list.h"

namespace helix_report_test {

namespace {

using namespace reports_test;

// Passes a hand value that matches no known direction. Both files must still be written, with the
// word UNKNOWN where the direction would be.
TEST_F(ProblemReportMisc, HelixWithUnknownHand) {
  TAG_LIST edges;
  // A box has twelve edges, which is where the twelve helix bodies in the last check come from.
  for (int e : kfix::Ask(QZ_BODY_ask_edges, box_)) edges.add(e);
  const QZ_AXIS1_sf_t axis = {{{0, 0, 0}}, {{0, 0, 1}}};
  TWWriteHelixProblemReport(&box_, &edges, &axis, 7, 0, 2, 1, 0, 1e-5, &name_);
  EXPECT_NE(ReadTemp("mHELIX.REP").find("Helix Rotation Direction : UNKNOWN\n"), std::string::npos);
  const std::string script = ReadTemp("mHELIX.LSP");
  EXPECT_NE(script.find("\t (setq helixdirection 'UNKNOWN)\n"), std::string::npos);
  // The run of 45 blanks is built by count, because a literal that long could not be checked by
  // eye.
  EXPECT_NE(script.find("\t\t" + std::string(45, ' ') + "heltol))\n"), std::string::npos);
  // One body name per edge, counted from 1.
  EXPECT_NE(script.find("\t(graphics ske '( helbody1 helbody2 helbody3 helbody4 helbody5 helbody6 helbody7 helbody8 "
                        "helbody9 helbody10 helbody11 helbody12);ar)\n"),
            std::string::npos);
}

}  // namespace

}  // namespace helix_report_test

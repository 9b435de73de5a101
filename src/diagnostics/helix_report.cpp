/*
 * The inputs of one helical surface call are saved as a section body file, a readable report and a
 * script that repeats the call for each edge in the list. The script first sets the values common
 * to all edges, then builds one surface and one sheet body per edge, and finally displays them
 * together. The call's result is appended to the report afterwards, so the input writer has to run
 * first.
 */
#include "diagnostics/helix_report.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/wide_string.h"
#include "diagnostics/report_files.h"
#include "os/os.h"
#include "taglist/tag_list.h"

// ---- helix ----------------------------------------------------------------------------------

void TWWriteHelixProblemReport(const int *sectionBody, TAG_LIST *edges, const QZ_AXIS1_sf_t *axis, int hand,
                               double turnsStart, double turnsEnd, double helicalPitch, double spiralPitch,
                               double tolerance, const TWWideString *reportName) {
  // The axis is dereferenced below and so is required. A null section body only skips the
  // transmit, and its file name is still written; a null edge list leaves the script without
  // calls.
  if (!TWProblemReportsEnabled() || !axis) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  const std::string sectionFile = TWReportPath(base, "HELIX_SECTION.BREP");
  if (sectionBody) TWTransmitReportBody(*sectionBody, sectionFile);
  const double *loc = axis->location.coord, *dir = axis->axis.coord;
  // Any other value is written as UNKNOWN in both files rather than ending the report.
  const char *handName = hand == kTWHandLeft ? "QZ_HAND_left_c" : hand == kTWHandRight ? "QZ_HAND_right_c" : "UNKNOWN";
  if (FILE *f = TWOpenReportFile(TWReportPath(base, "HELIX.REP"), "w")) {
    TWWriteInlineReportHeader(f);
    std::fprintf(f, "Corvex Api Name : QZ_CURVE_make_helical_surf\n\n");
    std::fprintf(f, "Cross Section Body : %s\n\n", sectionFile.c_str());
    std::fprintf(f, "The interval used is the edge interval.\n");
    std::fprintf(f, "Axis Location %.15f %.15f %.15f\n", loc[0], loc[1], loc[2]);
    std::fprintf(f, "Axis Direction %.15f %.15f %.15f\n", dir[0], dir[1], dir[2]);
    std::fprintf(f, "Helix Rotation Direction : %s\n", handName);
    std::fprintf(f, "Helix Turns : %.15f %.15f\n", turnsStart, turnsEnd);
    std::fprintf(f, "Helical Pitch : %.15f\n", helicalPitch);
    std::fprintf(f, "Spiral Pitch : %.15f\n", spiralPitch);
    std::fprintf(f, "Tolerance : %.15f\n", tolerance);
    std::fclose(f);
  }
  FILE *s = TWOpenReportFile(TWReportPath(base, "HELIX.LSP"), "w");
  if (!s) return;
  std::fprintf(s, "--- lisp program for the generation of a helix using\n--- QZ_CURVE_make_helical_surf.\n\n");
  std::fprintf(s, "--- read in the cross section body\n\t (redefine helixsection body)\n");
  std::fprintf(s, "\t (helixsection receive \"%s\")\n", TWReportQuoted(sectionFile).c_str());
  std::fprintf(s, "\n--- create the axis\n\t (setq helixaxis '((%1.5f %.15f %.15f) (%1.5f %.15f %.15f)))\n", loc[0],
               loc[1], loc[2], dir[0], dir[1], dir[2]);
  std::fprintf(s, "\n--- set the rotation direction\n\t (setq helixdirection '%s)\n", handName);
  std::fprintf(s, "\n--- set the turns\n\t (setq helixturns '(%.15f %.15f))\n", turnsStart, turnsEnd);
  std::fprintf(s, "\n --- set the helix pitch\n\t (setq linearpitch %.15f)\n", helicalPitch);
  std::fprintf(s, "\n --- set the spiral pitch\n\t (setq spiralpitch %.15f)\n", spiralPitch);
  std::fprintf(s, "\n--- set the tolerance\n\t (setq heltol %.15f)\n", tolerance);
  // An empty list still yields the whole setup part of the script and a display command that names
  // no bodies.
  const std::vector<int> list = edges ? edges->to_vector() : std::vector<int>();
  // These are the arguments that follow the first one in each call, in call order. They are names
  // of script variables set above or in the loop, so their spelling must match the setq lines,
  // edgegoem included. The last entry also closes the call and the setq around it.
  static const char *const continuation[] = {"(element 4 edgegoem)", "helixaxis",   "helixdirection", "helixturns",
                                             "linearpitch",          "spiralpitch", "heltol))"};
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Script names count from 1: list[1] becomes edge2, helsurf2 and helbody2. The surfaces and
    // bodies need separate names because the display command at the end uses all the bodies, while
    // edgegoem and uvbox are simply set again for each edge.
    const int d = static_cast<int>(i) + 1;
    std::fprintf(s, "\t--- for the %d edge\n\t--- pick the edge\n", d);
    std::fprintf(s, "\t\t ((redefine edge%d edge) pick_node %d helixsection)\n", d, TWReportEntityIdentifier(list[i]));
    std::fprintf(s, "\t--- get the edge information\n");
    std::fprintf(s, "\t\t (setq edgegoem (qz_edge_ask_geometry (edge%d tag)))\n", d);
    std::fprintf(s, "\t--- call the helix api\n\t\t (print \"--- %d helix api start ---\")\n", d);
    std::fprintf(s, "\t\t (setq helsurf%d (qz_curve_make_helical_surf (element 1 edgegoem)\n", d);
    for (const char *text : continuation) std::fprintf(s, "\t\t%45s%s\n", "", text);
    std::fprintf(s, "\t\t (print \"--- %d helix api end ---\")\n", d);
    std::fprintf(s, "\t--- create a sheet body\n\t\t (setq uvbox (qz_surf_ask_uvbox helsurf%d))\n", d);
    std::fprintf(s, "\t\t ((redefine helbody%d body) tag (qz_surf_make_sheet_body helsurf%d uvbox))\n\n", d, d);
  }
  std::fprintf(s, "\n--- display all the helices\n\t(graphics ske '(");
  for (std::size_t i = 0; i < list.size(); ++i) std::fprintf(s, " helbody%d", static_cast<int>(i) + 1);
  std::fprintf(s, ");ar)\n");
  std::fclose(s);
}

// The file name must stay the one the input writer uses, and the format must take exactly one int.
void TWWriteHelixProblemResult(int result, const TWWideString *reportName) {
  TWAppendReportResult(reportName, "HELIX.REP", "\t Helix Api Result : %d\n", result);
}

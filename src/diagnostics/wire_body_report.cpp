/*
 * Records a call that joins edges into a wire body: the bodies owning the edges go into one file,
 * a report lists the options and edges, and a Lisp script rebuilds the edge list and repeats the
 * call. An edge is named by two numbers, its identifier and the position of its body in the
 * transmitted list, so the order of that list ties the three outputs together.
 */
#include "diagnostics/wire_body_report.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/debug_switches.h"
#include "base/module_values.h"
#include "base/wide_string.h"
#include "diagnostics/body_check.h"
#include "diagnostics/kernel_call_names.h"
#include "diagnostics/replay_scripts.h"
#include "diagnostics/report_files.h"

void TWWriteEdgeMakeWireBodyProblemReport(int edgeCount, const int *edges, const QZ_EDGE_make_wire_body_o_t *options,
                                          const TWWideString *reportName) {
  if (!TWProblemReportsEnabled() && !TWGetDebugSwitchValue(kTWSwitchCorvexProblemReports)) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  const std::string bodyFile = TWReportPath(base, "QZ_EDGE_make_wire_body.BREP");
  FILE *f = TWOpenReportFile(TWReportPath(base, "QZ_EDGE_make_wire_body.REP"), "w");
  if (!f) return;
  TWWriteProblemReportHeader(f);
  std::fprintf(f, "Corvex Api Name : QZ_EDGE_make_wire_body\n");
  std::fprintf(f, "Edge Bodies are in %s\n", bodyFile.c_str());
  // Each owning body once, in the order first met; the script picks edges by its position.
  std::vector<int> bodies, position(edgeCount > 0 ? edgeCount : 0, 0);
  // Edges owned by bodies A, B, A give the list A, B and positions 0, 1, 0. A null edges array
  // skips the loop even when the count is positive.
  for (int i = 0; i < edgeCount && edges; ++i) {
    const int body = TWReportOwningBody(edges[i]);
    std::size_t k = 0;
    while (k < bodies.size() && bodies[k] != body) ++k;
    // A search that ran off the end leaves k at the old size, which is the new body's index once
    // it is appended.
    if (k == bodies.size()) bodies.push_back(body);
    position[i] = static_cast<int>(k);
  }
  TWTransmitReportBodies(static_cast<int>(bodies.size()), bodies.data(), bodyFile, true);
  // Null options are reported as allow_disjoint off and a tolerance of zero.
  const bool disjoint = options && options->allow_disjoint;
  const double tolerance = options ? options->tolerance : 0.0;
  // The kernel's wire options have no copy_dep_geom or use_nmnl_geom; both are off.
  std::fprintf(f, "\n---\nEdge Bodies File = %s", bodyFile.c_str());
  std::fprintf(f, "\n\nQZ_EDGE_make_wire_body Options:\n\nallow_disjoint = %s", disjoint ? "TRUE" : "FALSE");
  std::fprintf(f, "\ncopy_dep_geom = %s", "FALSE");
  std::fprintf(f, "\nuse_nmnl_geom = %s", "FALSE");
  std::fprintf(f, "\ntolerance = %lf", tolerance);
  std::fprintf(f, "\nEdgeId(BodyIndex)");
  for (int i = 0; i < edgeCount && edges; ++i) std::fprintf(f, "\n%d(%d)  ", TWReportEntityIdentifier(edges[i]), position[i]);
  std::fclose(f);

  if (FILE *s = TWOpenReportFile(TWReportPath(base, "QZ_EDGE_make_wire_body.LSP"), "w")) {
    std::fprintf(s, "--- col : define the base body\n(redefine b0 body)\n\n--- col : receive the base body\n");
    std::fprintf(s, "(b0 receive \"%s\")\n", TWEscapeLispString(bodyFile.c_str()).c_str());
    std::fprintf(s, "\n--- col : Collect the edges from the appropriate bodies\n(setq edgelist (list))");
    // The script's element numbers start at one while position starts at zero, so an edge at
    // position 0 is looked up in element 1.
    for (int i = 0; i < edgeCount && edges; ++i)
      std::fprintf(s,
                   "\n(setq edgelist (append edgelist (list (qz_part_find_entity_by_ident (element %d (b0 ltag)) "
                   "'QZ_CLASS_edge %d))))",
                   position[i] + 1, TWReportEntityIdentifier(edges[i]));
    std::fprintf(s, "\n\n--- col : Set up the options\n(setq options (list '(allow_disjoint . %s) ",
                 disjoint ? "t" : "nil");
    std::fprintf(s, "'(copy_dep_geom . %s) ", "nil");
    std::fprintf(s, "'(use_nmnl_geom . %s) ", "nil");
    std::fprintf(s, "'(tolerance . %lf)))\n", tolerance);
    std::fprintf(s, "\n\n--- col : call the api\n(setq result (qz_edge_make_wire_body edgelist options))");
    std::fprintf(s, "\n\n--- col : validate the body after creation\n((redefine b1 body) tag (car result))\n");
    std::fprintf(s, "(b1 check)(graphics sketch 'b1;ar)");
    std::fclose(s);
  }
  // Reached even when the script could not be opened, but not after the early returns above.
  TWClearCurrentApiName();
}

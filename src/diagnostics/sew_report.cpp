/*
 * Writes a text report of a sewing call with one transmit file for each input body, and later
 * appends the result of that call. The first function rewrites SEWBODIES.REP from the start, so it
 * has to run before the second, which adds its line at the end. Both build the path from the
 * current API name and the report name; these must be the same in the two calls for the result to
 * land in its report.
 */
#include "diagnostics/sew_report.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/wide_string.h"
#include "diagnostics/report_files.h"
#include "os/os.h"
#include "taglist/tag_list.h"

// ---- sewing ---------------------------------------------------------------------------------

void TWWriteSewBodiesProblemReport(int bodyCount, const int *bodies, double gapWidthBound,
                                   const QZ_BODY_sew_bodies_o_t *options, const TWWideString *reportName) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  FILE *f = TWOpenReportFile(TWReportPath(base, "SEWBODIES.REP"), "w");
  if (!f) return;
  TWWriteInlineReportHeader(f);
  std::fprintf(f, "Corvex Api Name : QZ_BODY_sew_bodies\n\n");
  std::fprintf(f, "Body List : \n");
  // Numbering starts at 1 while the array starts at 0: bodies[0] goes to SEWBODIES_1.BREP. Each
  // line is written before its body is transmitted, so the report names the file even when the
  // transmit fails. A null array lists nothing.
  for (int k = 1; k <= bodyCount && bodies; ++k) {
    const std::string file = TWReportPath(base, "SEWBODIES_%d.BREP", k);
    std::fprintf(f, "\t Sew Body %d : %s\n\n", k, file.c_str());
    TWTransmitReportBody(bodies[k - 1], file);
  }
  // Fifteen decimals keep small gaps readable: 1e-5 is printed as 0.000010000000000.
  std::fprintf(f, "gap_width_bound : %2.15f\n", gapWidthBound);
  std::fprintf(f, "Sew Options : \n");
  if (options) {
    std::fprintf(f, "\t o_t_version : %d\n", options->o_t_version);
    std::fprintf(f, "\t set_global_tolerance : %s\n", TWReportLogicalName(options->set_global_tolerance));
    std::fprintf(f, "\t allow_disjoint_result : %s\n", TWReportLogicalName(options->allow_disjoint_result));
    // The kernel's sewing has no manifold option: sheets are always sewn as manifold.
    std::fprintf(f, "\t treat_as_manifold : %s\n", TWReportLogicalName(QZ_LOGICAL_false));
    const int type = options->prefered_body_type;
    // A value outside the four named types still gets its line, as "UNKNOWN".
    std::fprintf(f, "\t prefered_body_type : %s\n", type == QZ_BODY_sewing_solid_c     ? "QZ_BODY_sewing_solid_c"
                                                    : type == QZ_BODY_sewing_sheet_c   ? "QZ_BODY_sewing_sheet_c"
                                                    : type == QZ_BODY_sewing_general_c ? "QZ_BODY_sewing_general_c"
                                                    : type == QZ_BODY_sewing_any_c     ? "QZ_BODY_sewing_any_c"
                                                                                       : "UNKNOWN");
    const int removal = options->duplicate_removal;
    std::fprintf(f, "\t duplicate_removal : %s\n",
                 removal == QZ_BODY_sewing_remove_none_c   ? "QZ_BODY_sewing_remove_none_c"
                 : removal == QZ_BODY_sewing_remove_poss_c ? "QZ_BODY_sewing_remove_poss_c"
                                                           : "UNKNOWN");
    std::fprintf(f, "\t number_of_iterations : %d\n", options->number_of_iterations);
    // The bounds are read only for more than one iteration, and the array must then hold
    // number_of_iterations entries.
    if (options->number_of_iterations > 1 && options->iteration_bounds) {
      for (int i = 1; i <= options->number_of_iterations; ++i)
        std::fprintf(f, "\t\t iteration_bounds %d : %.15f\n", i, options->iteration_bounds[i - 1]);
    } else {
      std::fprintf(f, "\t\t iteration_bounds is NULL.\n");
    }
  }
  std::fclose(f);
}

// A non-zero result counts as a failure and is also written to SEWBODIES.REP_FAILED.
void TWWriteSewBodiesProblemResult(int result, const TWWideString *reportName) {
  TWAppendReportResult(reportName, "SEWBODIES.REP", "\t Sew Bodies Result : %d\n", result);
}

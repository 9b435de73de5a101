/*
 * Records a sweep in two forms at once: sweep.rep for reading and sweep.lsp for replaying, next to
 * transmit files of the profile and the path. TWWriteSweepProblemReport writes all of them,
 * setting one Lisp variable per option, letting TWDumpSweepLaw bind the twist and scale data, and
 * then gathering the variables into the options list of the replayed call.
 * TWWriteSweepProblemResult runs afterwards and appends failures to sweep.rep. The two must be
 * given the same report name, since it alone tells one sweep's files from another's.
 */
#include "diagnostics/sweep_report.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/wide_string.h"
#include "diagnostics/report_files.h"
#include "os/os.h"
#include "taglist/tag_list.h"

namespace {

const char *KnotTypeName(int type) {
  static const char *const names[] = {"QZ_knot_unset_c",         "QZ_knot_non_uniform_c",
                                      "QZ_knot_uniform_c",       "QZ_knot_quasi_uniform_c",
                                      "QZ_knot_piecewise_bezier_c", "QZ_knot_bezier_ends_c"};
  // The range test keeps the index within the six names: 8503 gives index 3,
  // QZ_knot_quasi_uniform_c.
  return type >= 8500 && type <= 8505 ? names[type - 8500] : "";
}

// A sweep option written as a setq into the script and a line into the report.
void SweepOption(FILE *rep, FILE *lsp, const char *variable, const char *label, const char *name) {
  // The leading quote makes Lisp take the token as a symbol instead of evaluating it. The variable
  // name must match the one used in the options list of the script, which can differ from the
  // option's key: topologyform holds the value for topology_form.
  std::fprintf(lsp, "\t(setq %s '%s)\n", variable, name ? name : "UNKNOWN");
  std::fprintf(rep, "\t%s : %s\n", label, name ? name : "UNKNOWN");
}

}  // namespace

void TWWriteSweepProblemReport(int profile, int path, int pathStartVertex, int firstPathEdge,
                               const TWSweepOptions *options, const TWWideString *reportName) {
  // Null options end the report before a file is touched, as the code below reads them without
  // further tests.
  if (!TWProblemReportsEnabled() || !options) return;
  char base[kTWReportPathSize];
  TWReportFolderBase(reportName, base);
  const std::string profileFile = TWReportPath(base, "profile.brep");
  const std::string pathFile = TWReportPath(base, "path.brep");
  // The bodies are transmitted before the two text files are opened, so their files can exist even
  // when the report cannot be written.
  TWTransmitReportBody(profile, profileFile);
  TWTransmitReportBody(path, pathFile);
  FILE *rep = TWOpenReportFile(TWReportPath(base, "sweep.rep"), "w");
  FILE *lsp = TWOpenReportFile(TWReportPath(base, "sweep.lsp"), "w");
  if (!rep || !lsp) {
    // Options are written to both files line by line; one without the other is of no use.
    if (rep) std::fclose(rep);
    if (lsp) std::fclose(lsp);
    return;
  }
  const TWSweepOptions &o = *options;
  TWWriteProblemReportHeader(rep);
  std::fprintf(rep, "FEATURE : SWEEP \n\nCORVEX API NAME : QZ_BODY_make_swept_body\n\n");
  std::fprintf(rep, "Profile file name : %s\n", profileFile.c_str());
  std::fprintf(rep, "Path file name : %s\n", pathFile.c_str());
  std::fprintf(rep, "path_start vertex identifier : %d\n", TWReportEntityIdentifier(pathStartVertex));
  // Only the script needs the escaped path, because it stands between double quotes there; the
  // report prints the path as it is.
  std::fprintf(lsp, "--- col : set the profile\n\t((redefine profile body) receive \"%s\")\n", TWReportQuoted(profileFile).c_str());
  std::fprintf(lsp, "\t(profile check)\n\n");
  std::fprintf(lsp, "--- col : set the path\n\t((redefine path body) receive \"%s\")\n", TWReportQuoted(pathFile).c_str());
  std::fprintf(lsp, "\t(path check)\n\n");
  // The vertex is picked by its identifier within the received path body, so the path has to be
  // received first. The number is 0 when the kernel cannot give the identifier.
  std::fprintf(lsp, "--- col : set the path start vertex\n\t((redefine path_start_vertex vertex) pick_node %d path)\n\n",
               TWReportEntityIdentifier(pathStartVertex));
  std::fprintf(lsp, "--- col : set the options\n");
  // The first edge goes into the report alone: the replayed call takes just the profile, the path,
  // the start vertex and the options.
  std::fprintf(rep, "trace path is oriented using this edge as the first edge : %d\n", TWReportEntityIdentifier(firstPathEdge));
  std::fprintf(rep, "\nSweep Options :\n");
  // For this and the next three options, a value without a token is passed as null and appears as
  // "UNKNOWN" in both files.
  SweepOption(rep, lsp, "alignment", "alignment",
              o.alignment == kTWSweepAlignNormal     ? "QZ_BODY_sweep_align_normal_c"
              : o.alignment == kTWSweepAlignParallel ? "QZ_BODY_sweep_align_parallel_c"
                                                     : nullptr);
  SweepOption(rep, lsp, "simplify", "simplify",
              o.simplify == kTWSweepSimplifyYes  ? "QZ_BODY_simplify_yes_c"
              : o.simplify == kTWSweepSimplifyNo ? "QZ_BODY_simplify_no_c"
                                                 : nullptr);
  SweepOption(rep, lsp, "topologyform", "topology_form",
              o.topology_form == kTWSweepTopologyMinimal   ? "QZ_BODY_topology_minimal_c"
              : o.topology_form == kTWSweepTopologyColumns ? "QZ_BODY_topology_columns_c"
              : o.topology_form == kTWSweepTopologyGrid    ? "QZ_BODY_topology_grid_c"
                                                           : nullptr);
  SweepOption(rep, lsp, "fairoption", "fair",
              o.fair == kTWSweepFairNo        ? "QZ_BODY_sweep_fair_no_c"
              : o.fair == kTWSweepFairTwist   ? "QZ_BODY_sweep_fair_twist_c"
              : o.fair == kTWSweepFairDefault ? "QZ_BODY_sweep_fair_default_c"
                                              : nullptr);
  std::fprintf(lsp, "\t(setq sweeptolerance %.16f)\n", o.tolerance);
  std::fprintf(rep, "\ttolerance : %.16f\n", o.tolerance);
  std::fprintf(lsp, "\t(setq sweeptolerance %.16f)\n", o.tolerance);
  std::fprintf(rep, "\tsweeptolerance : %.16f\n", o.tolerance);
  // The script needs Lisp truth values, t and nil, where the report prints the kernel's logical
  // names.
  std::fprintf(lsp, "\t(setq mintolerance %s)\n", o.minimise_tolerance ? "t" : "nil");
  std::fprintf(rep, "\tmintolerance : %s\n", TWReportLogicalName(o.minimise_tolerance));
  std::fprintf(lsp, "\t(setq allowrationals %s)\n", o.allow_rationals ? "t" : "nil");
  std::fprintf(rep, "\tallow_rationals : %s\n", TWReportLogicalName(o.allow_rationals));
  std::fprintf(rep, "\tTwist Options : \n");
  // The laws come before the options list because the list uses data_Twist and data_Scale, which
  // must be bound by the time it is evaluated.
  TWDumpSweepLaw(rep, lsp, true, &o.twist);
  std::fprintf(rep, "\tScale Options : \n");
  TWDumpSweepLaw(rep, lsp, false, &o.scale);
  // The options become a list of key and value pairs. The values are taken from the variables set
  // above, so a replay can be varied by editing one setq.
  std::fprintf(lsp, "\n\t(setq options\n\t  (list\n");
  std::fprintf(lsp, "\t    (cons 'alignment      alignment)\n\t    (cons 'simplify       simplify)\n");
  std::fprintf(lsp, "\t    (cons 'topology_form  topologyform)\n\t    (cons 'fair           fairoption)\n");
  std::fprintf(lsp, "\t    (cons 'tolerance      sweeptolerance)\n\t    (cons 'minimise_tolerance mintolerance)\n");
  std::fprintf(lsp, "\t    (cons 'allow_rationals allowrationals)\n");
  // A law of type none gets no data variable from TWDumpSweepLaw, so naming it here would refer to
  // an unbound variable. The test must stay in step with the early return there.
  if (o.twist.law_type != kTWSweepLawNone) std::fprintf(lsp, "\t    (cons 'twist          data_Twist)\n");
  if (o.scale.law_type != kTWSweepLawNone) std::fprintf(lsp, "\t    (cons 'scale          data_Scale)\n");
  std::fprintf(lsp, "\t  )\n\t)\n\n");
  // The two clock readings enclose the kernel call alone, which keeps receiving, checking and
  // drawing out of the reported time.
  std::fprintf(lsp, "--- col: do the sweep\n\t(setq start_time (ctime))\n");
  std::fprintf(lsp, "\t(setq result (qz_body_make_swept_body (profile tag) (path tag) (path_start_vertex tag) options))\n");
  std::fprintf(lsp, "\t(setq end_time (ctime))\n");
  std::fprintf(lsp, "--- col : calculate time taken\n\t(setq time_taken (difference end_time start_time))\n");
  std::fprintf(lsp, "\t(printc \"--- *** ---\")\n\t(printc \"Sweep took : \" time_taken \" ms\")\n");
  std::fprintf(lsp, "\t(printc \"--- *** ---\")\n\n");
  std::fprintf(lsp, "--- col : results\n\t(chcken (cadr result))\n\n\t(cond\n");
  // The swept body is defined, checked and drawn only under the ok status; any other status
  // reaches the t branch, which prints that the sweep failed.
  std::fprintf(lsp, "\t     ((eq (caar result) 'QZ_BODY_sweep_ok_c)\n");
  std::fprintf(lsp, "\t           ((redefine sweptbody body) tag (element 2 result))\n");
  std::fprintf(lsp, "\t           (sweptbody check)\n");
  std::fprintf(lsp, "--- col : graphics\n\t           (graphics ar)\n");
  std::fprintf(lsp, "\t           (graphics para_hatch '(0.2 0.2); hid '(sweptbody); ar)\n\n");
  std::fprintf(lsp, "\t     )\n\t     (t\n\t      (printc \"--- *** ---\")\n\t      (printc \"sweep failed\")\n");
  std::fprintf(lsp, "\t      (printc \"--- *** ---\")\n\t     )\n\t)\n");
  // Both files are closed before the result is known; TWWriteSweepProblemResult opens sweep.rep
  // again to append to it.
  std::fclose(rep);
  std::fclose(lsp);
}

// A sweep can fail in two ways, by the error code of the call or by a status other than ok from a
// call that returned no error. Each adds its own line, so both may appear. An error of 5 with a
// null status gives one line ending in "code : 5".
void TWWriteSweepProblemResult(int error, const int *sweepStatus, const TWWideString *reportName) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWReportFolderBase(reportName, base);
  // The same file the report was written to.
  const std::string report = TWReportPath(base, "sweep.rep");
  FILE *f = TWOpenReportFile(report, "a");
  if (!f) return;
  bool failed = false;
  if (error != 0) {
    std::fprintf(f, "QZ_BODY_make_swept_body FAILED with ERROR code : %d\n\n", error);
    failed = true;
  }
  // A null status is skipped, leaving the error code to decide alone.
  if (sweepStatus && *sweepStatus != kTWSweepStatusOk) {
    std::fprintf(f, "QZ_BODY_make_swept_body FAILED with ERROR code : %d\n\n", *sweepStatus);
    failed = true;
  }
  std::fclose(f);
  // Success adds no line to the report and leaves the companion file alone.
  if (!failed) return;
  // The report was opened above, so its path is not empty here. Append mode adds a line for each
  // failure under the same name.
  if (FILE *marker = TWOpenReportFile(report + "_FAILED", "a")) {
    std::fprintf(marker, "QZ_BODY_make_swept_body failed.\n");
    std::fclose(marker);
  }
}

// ---- sweep ----------------------------------------------------------------------------------

void TWDumpSweepLaw(FILE *rep, FILE *lsp, bool twist, const TWSweepLaw *law) {
  // The report gets a description for every law type, while the script gets a setq of data_Twist
  // or data_Scale for types other than none. Both files have to be open; the caller keeps
  // ownership of them and closes them.
  if (!rep || !lsp || !law) return;
  const char *which = twist ? "Twist" : "Scale";
  // Returning before the setq is opened leaves the data variable undefined, which the caller
  // allows for by leaving the law out of the options list.
  if (law->law_type == kTWSweepLawNone) {
    std::fprintf(rep, "\t\tlaw_type : QZ_BODY_sweep_law_none_c\n");
    return;
  }
  std::fprintf(lsp, "\n--- col : set the data for %s\n\t(setq data_%s\n", which, which);
  if (law->law_type == kTWSweepLawDiscrete) {
    std::fprintf(rep, "\t\tlaw_type : QZ_BODY_sweep_law_discrete_c\n\t\tlaw_set data : \n");
    std::fprintf(rep, "\t\t\t # of vertices : %d\n", law->n_vertices);
    // Vertices and values run in parallel, one value for each vertex. When either array is null
    // the count above is still printed, without entries.
    for (int i = 0; i < law->n_vertices && law->vertices && law->values; ++i)
      std::fprintf(rep, "\t\t\t vertex id : %d  value : %.16f\n", TWReportEntityIdentifier(law->vertices[i]), law->values[i]);
  } else if (law->law_type == kTWSweepLawCurve) {
    const TWSweepLawCurve &c = law->curve;
    std::fprintf(rep, "\t\tlaw_type : QZ_BODY_sweep_law_curve_c\n\t\t\tLaw Curve Data :\n");
    std::fprintf(rep, "\t\t\t\t degree : %d\n\t\t\t\t n_vertices : %d\n", c.degree, c.n_vertices);
    std::fprintf(rep, "\t\t\t\t vertex_dim : %d\n\t\t\t\t is_rational : %d\n", c.vertex_dim, c.is_rational);
    std::fprintf(rep, "\t\t\t\t vertex :\n ");
    for (int i = 0; i < c.n_vertices && c.vertices; ++i) std::fprintf(rep, "\t\t\t\t\t %.16f\n", c.vertices[i]);
    std::fprintf(rep, "\t\t\t\t n_knots : %d\n\t\t\t\t knot_mult & knots:\n ", c.n_knots);
    // Each distinct knot is printed after its multiplicity. A cubic with 4 vertices and knots 0
    // and 1 has multiplicities 4 and 4, together 8 = 4 + 3 + 1.
    for (int i = 0; i < c.n_knots && c.knot_mult && c.knots; ++i)
      std::fprintf(rep, "\t\t\t\t\t %d %.16f\n", c.knot_mult[i], c.knots[i]);
    std::fprintf(rep, "\t\t\t\t knot_type : %d\n\t\t\t\t is_periodic : %d\n", c.knot_type, c.is_periodic);
    std::fprintf(rep, "\t\t\t\t is_closed : %d\n", c.is_closed);
    // The script's list has no keys, so the order of its entries carries their meaning: degree,
    // vertex dimension, rational, vertices, multiplicities, knots, knot type, periodic, closed.
    // The two counts are not written, as the lengths of the lists show them.
    std::fprintf(lsp, "\t\t(list\n\t\t\t'QZ_BODY_sweep_law_curve_c\n\t\t\tnil\n\t\t\t(list\n");
    std::fprintf(lsp, "\t\t\t\t%d\n\t\t\t\t%d\n", c.degree, c.vertex_dim);
    // Inside the law data a true logical is written as 1 and a false one as nil, unlike the t and
    // nil of the sweep options.
    std::fprintf(lsp, c.is_rational ? "\t\t\t\t1\n" : "\t\t\t\tnil\n");
    // The quote makes the numbers literal data, and the blank after the last one does not matter
    // to Lisp. A null array gives an empty list, so the entries after it keep their places.
    std::fprintf(lsp, "\t\t\t\t'(");
    for (int i = 0; i < c.n_vertices && c.vertices; ++i) std::fprintf(lsp, "%.16f ", c.vertices[i]);
    std::fprintf(lsp, ")\n\t\t\t\t'(");
    // Multiplicities and knots go into two separate lists here, each guarded by its own pointer;
    // the cubic above gives '(4 4 ) for the first.
    for (int i = 0; i < c.n_knots && c.knot_mult; ++i) std::fprintf(lsp, "%d ", c.knot_mult[i]);
    std::fprintf(lsp, ")\n\t\t\t\t'(");
    for (int i = 0; i < c.n_knots && c.knots; ++i) std::fprintf(lsp, "%.16f ", c.knots[i]);
    // The script takes the knot type as a symbol, while the report shows its number.
    std::fprintf(lsp, ")\n\t\t\t\t'%s\n", KnotTypeName(c.knot_type));
    std::fprintf(lsp, c.is_periodic ? "\t\t\t\t1\n" : "\t\t\t\tnil\n");
    std::fprintf(lsp, c.is_closed ? "\t\t\t\t1\n" : "\t\t\t\tnil\n");
    std::fprintf(lsp, "\t\t\t)\n\t\t)\n");
  } else {
    std::fprintf(rep, "\t\tlaw_type : UNKNOWN\n");
  }
  std::fprintf(lsp, "\t)\n\n");
}

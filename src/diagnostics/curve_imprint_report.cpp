/*
 * Records a curve imprint so that it can be replayed: the base body, a wire body made from the
 * curve, a text report, and a script that reads both bodies back and repeats the call. The two
 * report functions share helpers for the common start of the report and of the script, then add
 * what is particular to their own kernel call. The wire exists only for the report, and its tag
 * travels back through a leftover output to be deleted at the end. The result writer later appends
 * to the plain imprint's report, so it needs the same report name.
 */
#include "diagnostics/curve_imprint_report.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/wide_string.h"
#include "diagnostics/report_files.h"
#include "os/os.h"
#include "taglist/tag_list.h"

namespace {

// A wire body of a copy of the curve over the interval, for the report only; 0 when none could
// be made. *leftover is what must be deleted afterwards (the wire, else the copy).
int MakeCurveWire(int curve, double start, double end, int *leftover) {
  int copy = 0, wire = 0;
  *leftover = 0;
  // The wire is built on a copy, which keeps the caller's own curve out of the temporary body.
  if (QZ_ENTITY_copy(curve, &copy) != 0 || !copy) return 0;
  QZ_INTERVAL_t interval{{start, end}};
  if (QZ_CURVE_make_wire_body(1, &copy, &interval, &wire) != 0 || !wire) {
    *leftover = copy;
    return 0;
  }
  *leftover = wire;
  return wire;
}

// Report part shared by both curve imprints, up to the interval line; false when the report
// did not open. The base body is transmitted in every case.
bool WriteImprintReport(const char *base, const char *reportSuffix, int baseBody, int curve, double start, double end,
                        const char *apiLine, int *leftover) {
  const std::string baseFile = TWReportPath(base, "basebody.BREP");
  TWTransmitReportBody(baseBody, baseFile);
  FILE *f = TWOpenReportFile(TWReportPath(base, reportSuffix), "w");
  *leftover = 0;
  // Leaves before any wire is made, so leftover is 0 and there is no temporary to delete.
  if (!f) return false;
  TWWriteProblemReportHeader(f);
  std::fputs(apiLine, f);
  std::fprintf(f, "Base Body is in %s\n\n", baseFile.c_str());
  const int wire = MakeCurveWire(curve, start, end, leftover);
  // A missing wire does not stop the report. The curve file is still named below, and this line
  // explains why no curve body was transmitted.
  if (!wire) std::fprintf(f, "FAILED TO CREATE A WIRE BODY OUT OF THE CURVE. INVESTIGATE. \n\n");
  const std::string curveFile = TWReportPath(base, "curvebody.BREP");
  if (wire) TWTransmitReportBody(wire, curveFile);
  std::fprintf(f, "Curve Body is in %s\n\n", curveFile.c_str());
  std::fprintf(f, "Interval %.16f %.16f\n\n", start, end);
  // Closed here rather than handed back, so a caller with more to say must reopen the file for
  // appending.
  std::fclose(f);
  return true;
}

// The first eighteen lines of both imprint scripts: base body and curve read back.
void WriteImprintScriptStart(FILE *s, const char *base) {
  // The names b0, c0, e0 and cv0 defined here are a contract with both callers, whose own script
  // lines use b0 and cv0.
  std::fprintf(s, "--- col : define the base body\n(redefine b0 body)\n\n--- col : receive the base body\n");
  std::fprintf(s, "(b0 receive \"%s\")\n", TWReportQuoted(TWReportPath(base, "basebody.BREP")).c_str());
  std::fprintf(s, "\n--- col : check the base body\n(b0 check)\n");
  std::fprintf(s, "--- col : define the curvebody\n(redefine c0 body)\n\n--- col : receive the curvebody\n");
  std::fprintf(s, "(c0 receive \"%s\")\n", TWReportQuoted(TWReportPath(base, "curvebody.BREP")).c_str());
  std::fprintf(s, "\n--- col : check the curvebody\n(c0 check)\n");
  // Only bodies are transmitted, so the curve has to be recovered from the wire. It was made from
  // a single curve, so its first edge leads to that curve.
  std::fprintf(s, "\n--- col : get the edge from the curvebody\n(redefine e0 edge)\n");
  std::fprintf(s, "(e0 tag (qz_body_ask_first_edge (c0 tag)))\n");
  std::fprintf(s, "\n--- col : get the curve from the edge\n(redefine cv0 curve)\n");
  std::fprintf(s, "(cv0 tag (qz_edge_ask_curve (e0 tag)))\n");
}

// Null for an unlisted value makes the caller leave the connect option out of both the report and
// the script.
const char *ConnectName(int connect) {
  switch (connect) {
    case kTWImprintConnectNone: return "QZ_imprint_connect_none_c";
    case kTWImprintConnectSide: return "QZ_imprint_connect_side_c";
    case kTWImprintConnectAll: return "QZ_imprint_connect_all_c";
    default: return nullptr;
  }
}

}  // namespace

// ---- curve imprints -------------------------------------------------------------------------

void TWWriteImprintCurveProblemReport(int baseBody, int curve, double intervalStart, double intervalEnd,
                                      const TWWideString *reportName, const TWWideString *apiName) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  // A given name changes only this line of the report; the script below calls
  // qz_body_imprint_curve in either case.
  const std::string apiLine = apiName ? "Corvex Api Name : " + TWReportNarrowName(apiName) + "\n"
                                      : std::string("Corvex Api Name : QZ_BODY_imprint_curve\n\n");
  int leftover = 0;
  const bool written =
      WriteImprintReport(base, "BODYIMPRINT.REP", baseBody, curve, intervalStart, intervalEnd, apiLine.c_str(), &leftover);
  // The script is written only if the report opened, but the deletion at the end is reached either
  // way, since a wire may have been made.
  if (written) {
    if (FILE *s = TWOpenReportFile(TWReportPath(base, "BODYIMPRINT.LSP"), "w")) {
      WriteImprintScriptStart(s, base);
      std::fprintf(s, "\n--- col : call the IMPRINT api\n");
      std::fprintf(s, "\n(qz_body_imprint_curve (b0 tag) (cv0 tag) '(%.16f %.16f))\n", intervalStart, intervalEnd);
      std::fprintf(s, "\n--- col : validate the body after imprint\n(b0 check)\n");
      std::fclose(s);
    }
  }
  TWReportDeleteTemporary(leftover);
}

void TWWriteImprintCurveProblemResult(int result, const TWWideString *reportName, const TWWideString *apiName) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  char generic[128];
  std::snprintf(generic, sizeof generic, "\t QZ_BODY_imprint_curve Api Result : %d\n", result);
  // With the name X and result 5 the line reads "X Api Name Result : 5"; without a name the
  // generic line is used.
  const std::string line =
      apiName ? TWReportNarrowName(apiName) + " Api Name Result : " + std::to_string(result) + "\n" : std::string(generic);
  // The generic line is also passed separately for a nonzero result, and null is passed for 0.
  TWAppendProblemResult(TWReportPath(base, "BODYIMPRINT.REP"), line, result != 0 ? generic : nullptr);
}

void TWWriteImprintCustomVectorProblemReport(int baseBody, int curve, const QZ_INTERVAL_t *interval, double tolerance,
                                             const QZ_VECTOR_t *direction, TWImprintCustomVectorOptions options,
                                             const TWWideString *reportName) {
  // The interval and direction are dereferenced below, so a null for either means no report at
  // all.
  if (!TWProblemReportsEnabled() || !interval || !direction) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  const double start = interval->value[0], end = interval->value[1];
  const double *v = direction->coord;
  const char *connect = ConnectName(options.connect);
  int leftover = 0;
  const bool written = WriteImprintReport(base, "BODYIMPRINTCUSVEC.REP", baseBody, curve, start, end,
                                          "Corvex Api Name : QZ_BODY_imprint_cus_vec\n\n", &leftover);
  if (written) {
    // Append mode keeps the part the shared helper has already written and closed; opening with
    // "w" would erase it.
    if (FILE *f = TWOpenReportFile(TWReportPath(base, "BODYIMPRINTCUSVEC.REP"), "a")) {
      std::fprintf(f, "Imprint tolerance %.16f\n\n", tolerance);
      std::fprintf(f, "Imprint direction vector %.16f %.16f %.16f\n\n", v[0], v[1], v[2]);
      if (connect) std::fprintf(f, "Option.connect = %s\n", connect);
      std::fclose(f);
    }
    if (FILE *s = TWOpenReportFile(TWReportPath(base, "BODYIMPRINTCUSVEC.LSP"), "w")) {
      WriteImprintScriptStart(s, base);
      // Curves and intervals are parallel lists matched by position, so each must have as many
      // entries as the other, here one.
      std::fprintf(s, "\n--- col : set up array of curves to imprint\n(setq curvesToImprint\n\t(list\n");
      std::fprintf(s, "\t\t(cv0 tag)\n\t)\n)\n\n");
      std::fprintf(s, "\n--- col : set up array of intervals of curves\n(setq curvesIntervals\n\t(list\n");
      std::fprintf(s, "\t\t'(%.16f %.16f)\n\t)\n)\n\n", start, end);
      std::fprintf(s, "\n\n--- col : Set up the options\n\t(setq options\n\t  (list\n");
      // Without a known connect value the options list is still defined but stays empty, because
      // the call below refers to it by name.
      if (connect) std::fprintf(s, "\t    '(connect . %s)\n", connect);
      std::fprintf(s, "\t  )\n\t)\n\n");
      std::fprintf(s, "\n--- col : call the IMPRINT api\n");
      // The variable names must match the setq lines above, and the argument order is that of the
      // replayed call: body, curves, intervals, tolerance, direction, options.
      std::fprintf(s, "\n(qz_body_imprint_cus_vec (b0 tag) curvesToImprint curvesIntervals %lf '(%.16f %.16f %.16f) options)\n",
                   tolerance, v[0], v[1], v[2]);
      std::fprintf(s, "\n--- col : validate the body after imprint\n(b0 check)\n");
      std::fclose(s);
    }
  }
  // Must come last, after the wire has been transmitted, and is reached whether or not the report
  // or script could be opened.
  TWReportDeleteTemporary(leftover);
}

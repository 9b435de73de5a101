/*
 * Two writers leave a record of one face pattern call: the first saves the base body and writes a
 * readable report and a replay script from the call's inputs, the second adds the call's outcome
 * to that report. Both derive their file names from the report name, so a caller must pass the
 * same name to each and run the input writer first, because it overwrites the report that the
 * other appends to. Transforms are read from the kernel once, and the report and the script print
 * the same numbers.
 */
#include "diagnostics/face_pattern_report.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/wide_string.h"
#include "diagnostics/report_files.h"
#include "os/os.h"
#include "taglist/tag_list.h"

namespace {

// The format must take exactly four doubles and end the line itself; the report passes one with
// commas, the script one with spaces.
void WriteMatrixRows(FILE *f, const QZ_TRANSF_sf_t &sf, const char *format) {
  for (int r = 0; r < 4; ++r) std::fprintf(f, format, sf.matrix[r][0], sf.matrix[r][1], sf.matrix[r][2], sf.matrix[r][3]);
}

}  // namespace

// ---- face pattern ---------------------------------------------------------------------------

void TWWriteFacePatternProblemReport(const int *baseBody, int faceCount, const int *faces, int transformCount,
                                     const int *transforms, const TWFacePatternOptions *options,
                                     const TWWideString *reportName) {
  // The options are read below without a further test, so a null pointer ends the report here. A
  // null body, face array or transform array only skips or zeroes its own part.
  if (!TWProblemReportsEnabled() || !options) return;
  char base[kTWReportPathSize];
  TWReportFolderBase(reportName, base);
  const std::string bodyFile = TWReportPath(base, "_basebody.brep");
  if (baseBody) TWTransmitReportBody(*baseBody, bodyFile);
  // A negative count becomes an empty vector. The vector's size drives the later loops, so with a
  // null transform array and a count of 2 the report still shows two matrices, both all zeros.
  std::vector<QZ_TRANSF_sf_t> matrices(transformCount > 0 ? transformCount : 0);
  for (std::size_t t = 0; t < matrices.size() && transforms; ++t) {
    // A transform the kernel cannot read is reported as all zeros.
    if (QZ_TRANSF_ask(transforms[t], &matrices[t]) != QZ_ERROR_no_errors) matrices[t] = QZ_TRANSF_sf_t{};
  }
  if (FILE *f = TWOpenReportFile(TWReportPath(base, "_FastPtrn.Rep"), "w")) {
    TWWriteInlineReportHeader(f);
    std::fprintf(f, "CORVEX BASE BODY FILE NAME : %s\n\n", bodyFile.c_str());
    std::fprintf(f, "FEATURE : FAST PATTERN\n\nFUNCTION NAME : QZ_FACE_pattern\n\n");
    std::fprintf(f, "No of faces to be patterned : %d\n", faceCount);
    std::fprintf(f, "Face ids to be patterned : \n");
    for (int i = 0; i < faceCount && faces; ++i) std::fprintf(f, " %d", TWReportEntityIdentifier(faces[i]));
    std::fprintf(f, "\n\n");
    std::fprintf(f, "Transformations : \n");
    for (std::size_t t = 0; t < matrices.size(); ++t) {
      // The report counts from 1 but the script names its variables from 0: matrices[0] is
      // Transform 1 here and t0 there.
      std::fprintf(f, "Transform %d : \n", static_cast<int>(t) + 1);
      WriteMatrixRows(f, matrices[t], "\t%.16lf, %.16lf, %.16lf, %.16lf\n");
      std::fprintf(f, "\n");
    }
    std::fprintf(f, "\n\nOptions : \n");
    std::fprintf(f, "options.o_t_version : %d,\n", options->o_t_version);
    std::fprintf(f, "options.check_loops : %d,\n", options->check_loops);
    std::fprintf(f, "options.check_fa_fa : %d,\n", options->check_fa_fa);
    std::fprintf(f, "options.same_face   : %d,\n", options->same_face);
    std::fprintf(f, "options.coi_face    : %d,\n", options->coi_face);
    std::fprintf(f, "\n\n");
    std::fclose(f);
  }
  FILE *s = TWOpenReportFile(TWReportPath(base, "_FastPtrn.Lsp"), "w");
  if (!s) return;
  // Only the script's copy of the path is quoted, since it stands inside a string literal; the
  // report prints the path as it is.
  std::fprintf(s, "--- Read in the base body\n\t((define basebody body) receive \"%s\")\n\n", TWReportQuoted(bodyFile).c_str());
  std::fprintf(s, "--- do a check on the base body\n\t(basebody check)\n\n");
  std::fprintf(s, "--- define the faces that are going to be patterned\n\t((define f0 face) pick_node '(");
  for (int i = 0; i < faceCount && faces; ++i) std::fprintf(s, " %d", TWReportEntityIdentifier(faces[i]));
  std::fprintf(s, ") 'basebody)\n\n");
  std::fprintf(s, "--- define the transformations\n");
  for (std::size_t t = 0; t < matrices.size(); ++t) {
    std::fprintf(s, "\t((define t%d transformation) tag\n\t (qz_transf_create '(\n", static_cast<int>(t));
    WriteMatrixRows(s, matrices[t], "\t\t%.16lf %.16lf %.16lf %.16lf\n");
    std::fprintf(s, "\t   )\n\t )\n\t)\n\n");
  }
  std::fprintf(s, "--- col : create a list for the transformations\n\t(setq transfslist\n\t  (list\n");
  // The names must repeat the t numbers defined in the loop above; both loops run over the same
  // vector, so they stay in step.
  for (std::size_t t = 0; t < matrices.size(); ++t) std::fprintf(s, "\t     (t%d tag)\n", static_cast<int>(t));
  std::fprintf(s, "\t  )\n\t)\n\n");
  // One two-way option as the script sets it: the value passed, the two values it is compared with
  // and the constant name to print for each.
  struct Flag {
    const char *comment, *variable;
    int value, first, second;
    const char *firstName, *secondName;
  };
  const Flag flags[] = {
      {"loop check", "loopcheck", options->check_loops, kTWPatternCheckLoopsNo, kTWPatternCheckLoopsYes,
       "QZ_pattern_check_loops_no_c", "QZ_pattern_check_loops_yes_c"},
      {"face-face check", "facefacecheck", options->check_fa_fa, kTWPatternCheckFaFaNo, kTWPatternCheckFaFaYes,
       "QZ_pattern_check_fa_fa_no_c", "QZ_pattern_check_fa_fa_yes_c"},
      {"same-face check", "samefacecheck", options->same_face, kTWPatternSameFaceNo, kTWPatternSameFaceYes,
       "QZ_pattern_same_face_no_c", "QZ_pattern_same_face_yes_c"},
      {"coi-face check", "coifacecheck", options->coi_face, kTWPatternCoiFaceUnknown, kTWPatternCoiFaceYes,
       "QZ_pattern_coi_face_unknown_c", "QZ_pattern_coi_face_yes_c"},
  };
  for (const Flag &flag : flags) {
    std::fprintf(s, "--- set the %s flag\n", flag.comment);
    // A value that matches neither constant gets no setq. With check_loops at 21311 the second
    // value matches, so loopcheck is set to 'QZ_pattern_check_loops_yes_c.
    if (flag.value == flag.first || flag.value == flag.second)
      std::fprintf(s, "\t(setq %s '%s)\n\n", flag.variable, flag.value == flag.first ? flag.firstName : flag.secondName);
  }
  std::fprintf(s, "--- set the options structure\n\t(setq options\n\t  (list\n");
  std::fprintf(s, "\t    (cons 'check_loops loopcheck)\n\t    (cons 'check_fa_fa facefacecheck)\n");
  std::fprintf(s, "\t    (cons 'same_face samefacecheck)\n\t    (cons 'coi_face coifacecheck)\n\t  )\n\t)\n\n");
  std::fprintf(s, "--- now the actual api call to do the bull work\n");
  std::fprintf(s, "\t(setq result (qz_face_pattern (f0 ltag) transfslist options))\n\n");
  std::fprintf(s, "--- do a check on the patterned base body\n\t(basebody check)\n\n");
  std::fprintf(s, "--- col : graphics\n\t(graphics ar)\n\t(graphics para_hatch '(0.2 0.2); hid '(basebody); ar)\n\n");
  std::fclose(s);
}

void TWWriteFacePatternProblemResult(int error, const TWFacePatternResults *results, const TWWideString *reportName) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWReportFolderBase(reportName, base);
  const std::string report = TWReportPath(base, "_FastPtrn.Rep");
  FILE *f = TWOpenReportFile(report, "a");
  if (!f) return;
  bool warned = false;
  if (error != 0) {
    std::fprintf(f, "QZ_FACE_pattern FAILED with ERROR code : %d\n\n", error);
    warned = true;
  }
  if (results) {
    if (results->result != kTWPatternResultOk && results->result != kTWPatternResultOkMerged) {
      std::fprintf(f, "pattern_results.result : %d\n\n", results->result);
      warned = true;
    }
    // Only patterns with a status other than OK are listed, counted from 1: a bad statuses[0] is
    // printed as patterns[1].
    for (int i = 1; i <= results->n_patterns && results->statuses; ++i) {
      if (results->statuses[i - 1] == kTWPatternStatusOk) continue;
      std::fprintf(f, "pattern_results.patterns[%d] : %d\n\n", i, results->statuses[i - 1]);
      warned = true;
    }
  }
  std::fclose(f);
  if (!warned) return;
  // The marker's name is the full report path plus _FAILED. It is opened for append, so a further
  // failing call under the same name adds another line.
  if (FILE *failed = TWOpenReportFile(report + "_FAILED", "a")) {
    std::fprintf(failed, "QZ_FACE_pattern either failed or returned a warning. Evaluate. \n");
    std::fclose(failed);
  }
}

/*
 * Writes a report, a Lisp replay script and a body file for one face-offset call, all named from
 * two integers given by the caller. The same path function serves writing and deleting, so the
 * files can be found again from those integers alone. Writing goes in two steps: the header step
 * saves the body and loads it in the script as b0, and the body step then picks faces from b0, so
 * their order matters. Either output file may be null, and its part is then skipped.
 */
#include "diagnostics/face_offset_report.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/wide_string.h"
#include "diagnostics/report_files.h"
#include "os/os.h"
#include "taglist/tag_list.h"

// ---- face offset ----------------------------------------------------------------------------

void TWGetFaceOffsetReportPaths(int first, int second, char *reportPath, char *scriptPath, char *bodyPath) {
  const char *folder = TWOsGetTempFolder();
  const char *const suffixes[] = {"Rep", "Lsp", "brep"};
  char *const out[] = {reportPath, scriptPath, bodyPath};
  for (int i = 0; i < 3; ++i) {
    if (!out[i]) continue;
    std::memset(out[i], 0, kTWReportPathSize);
    // Without a temporary folder the paths become empty strings, which the delete function
    // recognises and skips.
    const std::string path = folder ? TWReportPath(folder, "QZ_FACE_offset%d_%d.%s", first, second, suffixes[i]) : "";
    std::snprintf(out[i], kTWReportPathSize, "%s", path.c_str());
  }
}

void TWWriteFaceOffsetProblemReport(int first, int second, int body, int faceCount, const int *faces,
                                    const double *offsets, double tolerance, bool checkFaceFace) {
  if (!TWProblemReportsEnabled()) return;
  char report[kTWReportPathSize], script[kTWReportPathSize], bodyPath[kTWReportPathSize];
  TWGetFaceOffsetReportPaths(first, second, report, script, bodyPath);
  FILE *rep = TWOpenReportFile(report, "w");
  FILE *lsp = TWOpenReportFile(script, "w");
  TWWriteFaceOffsetReportHeader(rep, lsp, body, bodyPath);
  TWWriteFaceOffsetReportBody(rep, lsp, faceCount, faces, offsets, tolerance, checkFaceFace);
  if (rep) std::fclose(rep);
  if (lsp) std::fclose(lsp);
}

void TWWriteFaceOffsetReportHeader(FILE *report, FILE *script, int body, const char *bodyPath) {
  const std::string path = bodyPath ? bodyPath : "";
  // The body is saved even when neither text file could be opened.
  TWTransmitReportBody(body, path);
  // The script is run beside its body file, so both files name it without the folder.
  const char *name = TWReportFileNamePart(path);
  if (report) {
    TWWriteInlineReportHeader(report);
    std::fprintf(report, "CORVEX BODY FILE NAME : %s\n\n", name);
    std::fprintf(report, "FEATURE : THINWALL/OFFSET\n\n");
  }
  if (script) {
    std::fprintf(script, "--- Readin the body to be hollowed\n");
    // The name stands inside a quoted Lisp string, so it is escaped first; a raw quote in it would
    // end the string early.
    std::fprintf(script, "((redefine b0 body) receive \"%s\")\n", TWEscapeLispString(name).c_str());
    std::fprintf(script, "(b0 check)\n\n");
  }
}

void TWWriteFaceOffsetReportBody(FILE *report, FILE *script, int faceCount, const int *faces, const double *offsets,
                                 double tolerance, bool checkFaceFace) {
  // If either array is null no rows or list entries are written, though the report still shows the
  // count that was passed.
  const int n = faces && offsets ? faceCount : 0;
  if (report) {
    std::fprintf(report, "API being used : QZ_FACE_offset\n");
    std::fprintf(report, "Number of Faces : %d\n", faceCount);
    std::fprintf(report, "Faces to OffSet : \n    -----------------------\n    FaceId  |  Offset Value\n");
    std::fprintf(report, "    -----------------------\n");
    for (int i = 0; i < n; ++i) std::fprintf(report, "      %d    |    %.16f\n", TWReportEntityIdentifier(faces[i]), offsets[i]);
    std::fprintf(report, "    -----------------------\n");
    std::fprintf(report, "Tolerance : %.16f\n", tolerance);
    std::fprintf(report, checkFaceFace ? "Face Face Check : TRUE\n" : "Face Face Check : FALSE\n");
  }
  if (script) {
    std::fprintf(script, "--- make facelist ready for the call to QZ_FACE_offset\n");
    std::fprintf(script, "((redefine offsetfacelist face) pick_node '(");
    // The script pairs faces and offsets by position, so this loop and the one below must run over
    // the same n in the same order. Identifiers 7 and 9 with offsets 0.5 and -0.25 give the lists
    // (7 9) and (0.5 -0.25), the latter with 16 decimals.
    for (int i = 0; i < n; ++i) std::fprintf(script, "%d ", TWReportEntityIdentifier(faces[i]));
    std::fprintf(script, ") 'b0)\n\n");
    std::fprintf(script, "--- make offsetvaluelist ready for the call to QZ_FACE_offset\n(setq offsetvaluelist '(");
    for (int i = 0; i < n; ++i) std::fprintf(script, "%.16f ", offsets[i]);
    std::fprintf(script, "))\n\n");
    std::fprintf(script, "--- now make the call to QZ_FACE_offset\n");
    std::fprintf(script, "(setq result (qz_face_offset (offsetfacelist tag) offsetvaluelist %.16f nil))\n", tolerance);
    std::fprintf(script, "(b0 check)\n\n--- col : graphics\n(graphics ar)\n");
    std::fprintf(script, "(graphics para_hatch '(0.2 0.2); hid '(b0); ar)\n\n");
  }
}

// Does not look at the debug switch, so files written earlier are removed even after the switch
// was turned off. Both integers must be those given to the writer.
void TWDeleteFaceOffsetProblemReport(int first, int second) {
  char report[kTWReportPathSize], script[kTWReportPathSize], bodyPath[kTWReportPathSize];
  TWGetFaceOffsetReportPaths(first, second, report, script, bodyPath);
  for (const char *path : {report, script, bodyPath})
    if (path[0]) TWOsDeleteFile(path);
}

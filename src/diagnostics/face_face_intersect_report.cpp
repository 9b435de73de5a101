/*
 * Records one face-face intersection call: each face is copied into a sheet body of its own and
 * saved, and a text report then names the two files and lists the options. The sheet bodies exist
 * only for the saves and are deleted at the end. The result function adds the outcome to the same
 * report, so it follows the writer and uses the same report name.
 */
#include "diagnostics/face_face_intersect_report.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/wide_string.h"
#include "diagnostics/report_files.h"
#include "os/os.h"
#include "taglist/tag_list.h"

// ---- face-face intersection -----------------------------------------------------------------

void TWWriteFaceFaceIntersectProblemReport(int face1, int face2, const TWFaceFaceIntersectOptions *options,
                                           const TWWideString *reportName) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  const std::string file1 = TWReportPath(base, "FACE1BODY.BREP");
  const std::string file2 = TWReportPath(base, "FACE2BODY.BREP");
  // Zero stands for "no copy". A failed call sets its variable back to 0, so nothing it may have
  // left there is saved as a body.
  int sheet1 = 0, sheet2 = 0;
  // A face the kernel cannot copy out is left out of the report.
  if (QZ_FACE_make_sheet_body(1, &face1, &sheet1) != QZ_ERROR_no_errors) sheet1 = 0;
  if (QZ_FACE_make_sheet_body(1, &face2, &sheet2) != QZ_ERROR_no_errors) sheet2 = 0;
  if (sheet1) TWTransmitReportBody(sheet1, file1);
  if (sheet2) TWTransmitReportBody(sheet2, file2);
  if (FILE *f = TWOpenReportFile(TWReportPath(base, "FACEFACEINT.REP"), "w")) {
    TWWriteProblemReportHeader(f);
    std::fprintf(f, "Corvex Api Name : QZ_FACE_intersect_face\n\n");
    // Both paths are printed whether or not a copy was made, so a path in the report does not
    // prove that the file exists.
    std::fprintf(f, "Face 1 is in %s\n", file1.c_str());
    std::fprintf(f, "Face 2 is in %s\n", file2.c_str());
    std::fprintf(f, "Intersect Options :\n");
    // Null options are read as a zeroed record, so every box and vector prints as not given and
    // the code below needs no null tests.
    const TWFaceFaceIntersectOptions none{};
    const TWFaceFaceIntersectOptions &o = options ? *options : none;
    if (o.have_box) {
      const double *b = o.box.coord;
      std::fprintf(f, "\thave_box is QZ_LOGICAL_true. %.16f %.16f %.16f %.16f %.16f %.16f\n", b[0], b[1], b[2], b[3],
                   b[4], b[5]);
    } else {
      std::fprintf(f, "\thave_box is QZ_LOGICAL_false.\n");
    }
    const QZ_logical_t haveUv[2] = {o.have_uvbox_1, o.have_uvbox_2};
    const QZ_UVBOX_t *uv[2] = {&o.uvbox_1, &o.uvbox_2};
    for (int i = 0; i < 2; ++i) {
      // The box values are read only when their flag is set. The label is the index plus one, so
      // index 0 prints have_uvbox_1.
      if (haveUv[i])
        std::fprintf(f, "\thave_uvbox_%d is QZ_LOGICAL_true. %.16f %.16f %.16f %.16f\n", i + 1, uv[i]->param[0],
                     uv[i]->param[1], uv[i]->param[2], uv[i]->param[3]);
      else
        std::fprintf(f, "\thave_uvbox_%d is QZ_LOGICAL_false.\n", i + 1);
    }
    if (o.have_vector)
      std::fprintf(f, "\thave_vector is QZ_LOGICAL_true. %.16f %.16f %.16f\n", o.vector.coord[0], o.vector.coord[1],
                   o.vector.coord[2]);
    else
      std::fprintf(f, "\thave_vector is QZ_LOGICAL_false.\n");
    std::fclose(f);
  }
  // Outside the file block and with no return in between, so the copies are removed even when the
  // report could not be opened.
  TWReportDeleteTemporary(sheet1);
  TWReportDeleteTemporary(sheet2);
}

void TWWriteFaceFaceIntersectProblemResult(int result, const TWWideString *reportName) {
  TWAppendReportResult(reportName, "FACEFACEINT.REP", "\t QZ_FACE_intersect_face Api Result : %d\n", result);
}

/*
 * Writes text reports, Lisp replay scripts and body files that capture the inputs of kernel calls:
 * sewing, helix surfaces, face intersection, curve imprints, face patterns, sweeps and face
 * offsets. A problem-report writer stops at once when reports are switched off, else it derives a
 * base path, transmits the input bodies and then prints values and script commands that name those
 * body files. The result functions keep no handle from the writer: they derive the path again from
 * the same report name and append, so they belong after the writer and need the same name and
 * suffix. Face offset reports are named by two integers instead, so that they can be found again
 * and deleted. Bodies made only for a report are temporary and are deleted before the writer
 * returns.
 */
#include "diagnostics/problem_report_misc.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/wide_string.h"
#include "diagnostics/report_files.h"
#include "os/os.h"
#include "taglist/tag_list.h"

namespace {

// Any non-zero value prints as true, so the text does not show which non-zero value was held.
const char *LogicalName(QZ_logical_t value) { return value ? "QZ_LOGICAL_true" : "QZ_LOGICAL_false"; }

// For paths placed inside a Lisp string in a script. The surrounding double quotes come from the
// caller's format string; the plain reports print the same path unescaped.
std::string Quoted(const std::string &path) { return TWEscapeLispString(path.c_str()); }

// Deletes the entities a writer made for its report.
void DeleteTemporary(int entity) {
  // Zero means nothing was made, so callers can pass their handle without testing it first.
  if (entity) (void)QZ_ENTITY_delete(1, &entity);  // clean-up: a failure leaves only a stray entity
}

// A wire body of a copy of the curve over the interval, for the report only; 0 when none could
// be made. *leftover is what must be deleted afterwards (the wire, else the copy).
int MakeCurveWire(int curve, double start, double end, int *leftover) {
  // Both handles start at zero because the tests below treat a zero handle as a failure, even when
  // the kernel call returned 0.
  int copy = 0, wire = 0;
  *leftover = 0;
  // The wire is made from a copy, so the caller's own curve is never handed to the wire call. When
  // the copy fails, *leftover is still 0 and there is nothing to delete.
  if (QZ_ENTITY_copy(curve, &copy) != 0 || !copy) return 0;
  QZ_INTERVAL_t interval{{start, end}};
  // The copy exists by now. If the wire call fails, the copy has to go out through *leftover, or
  // nobody could delete it.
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
  // The names basebody.BREP and curvebody.BREP are built a second time in WriteImprintScriptStart
  // from the same base. Change them in both places, or the script will try to receive files that
  // do not exist.
  const std::string baseFile = TWReportPath(base, "basebody.BREP");
  TWTransmitReportBody(baseBody, baseFile);
  FILE *f = TWOpenReportFile(TWReportPath(base, reportSuffix), "w");
  *leftover = 0;
  // *leftover was set to 0 before this return, so the caller's clean-up does nothing. No curve
  // wire has been made at this point either.
  if (!f) return false;
  TWWriteProblemReportHeader(f);
  // The line goes out through fputs, not as a format, so a percent sign in a caller's API name is
  // printed as it stands. It must bring its own line ends.
  std::fputs(apiLine, f);
  std::fprintf(f, "Base Body is in %s\n\n", baseFile.c_str());
  // From here on *leftover may hold an entity even when wire is 0, so the caller must delete it
  // whatever this function returns.
  const int wire = MakeCurveWire(curve, start, end, leftover);
  // A missing wire is noted in the report but does not end it: the interval still follows and the
  // function still returns true.
  if (!wire) std::fprintf(f, "FAILED TO CREATE A WIRE BODY OUT OF THE CURVE. INVESTIGATE. \n\n");
  const std::string curveFile = TWReportPath(base, "curvebody.BREP");
  if (wire) TWTransmitReportBody(wire, curveFile);
  std::fprintf(f, "Curve Body is in %s\n\n", curveFile.c_str());
  std::fprintf(f, "Interval %.16f %.16f\n\n", start, end);
  // Closed here so that a caller can open the same file again in append mode and add its own lines
  // after the interval.
  std::fclose(f);
  return true;
}

// The first eighteen lines of both imprint scripts: base body and curve read back.
void WriteImprintScriptStart(FILE *s, const char *base) {
  // The symbols defined here are used by the rest of both scripts: b0 is the base body and cv0 the
  // curve. The curve is reached in steps, from the wire body c0 to its first edge e0 and from that
  // edge to its curve, because the curve was stored as a wire body.
  std::fprintf(s, "--- col : define the base body\n(redefine b0 body)\n\n--- col : receive the base body\n");
  std::fprintf(s, "(b0 receive \"%s\")\n", Quoted(TWReportPath(base, "basebody.BREP")).c_str());
  std::fprintf(s, "\n--- col : check the base body\n(b0 check)\n");
  std::fprintf(s, "--- col : define the curvebody\n(redefine c0 body)\n\n--- col : receive the curvebody\n");
  std::fprintf(s, "(c0 receive \"%s\")\n", Quoted(TWReportPath(base, "curvebody.BREP")).c_str());
  std::fprintf(s, "\n--- col : check the curvebody\n(c0 check)\n");
  std::fprintf(s, "\n--- col : get the edge from the curvebody\n(redefine e0 edge)\n");
  std::fprintf(s, "(e0 tag (qz_body_ask_first_edge (c0 tag)))\n");
  std::fprintf(s, "\n--- col : get the curve from the edge\n(redefine cv0 curve)\n");
  std::fprintf(s, "(cv0 tag (qz_edge_ask_curve (e0 tag)))\n");
}

// Turns the connect option into the symbol used by both the report and the script.
const char *ConnectName(int connect) {
  switch (connect) {
    case kTWImprintConnectNone: return "QZ_imprint_connect_none_c";
    case kTWImprintConnectSide: return "QZ_imprint_connect_side_c";
    case kTWImprintConnectAll: return "QZ_imprint_connect_all_c";
    // Null tells the caller to leave the connect line out, instead of printing a name the kernel
    // does not have.
    default: return nullptr;
  }
}

// A pattern or sweep base: the temporary folder and the report name, without the API name.
void FolderBase(const TWWideString *reportName, char *base) {
  // The buffer arrives as a plain pointer, so its size cannot be taken with sizeof here. Callers
  // must pass an array of kTWReportPathSize characters.
  TWGetReportFolderBasePath(TWReportNarrowName(reportName).c_str(), base, kTWReportPathSize);
}

// The format is used once per row and must take exactly four doubles. The report passes one with
// commas, the script one with blanks, as Lisp lists need.
void WriteMatrixRows(FILE *f, const QZ_TRANSF_sf_t &sf, const char *format) {
  for (int r = 0; r < 4; ++r) std::fprintf(f, format, sf.matrix[r][0], sf.matrix[r][1], sf.matrix[r][2], sf.matrix[r][3]);
}

// The name is found by position: type 8502 gives index 2, which is QZ_knot_uniform_c. The order of
// the table is therefore fixed, and a new entry also needs the upper bound raised. A type outside
// 8500 to 8505 gives an empty string, not null, so the result can go straight to a %s.
const char *KnotTypeName(int type) {
  static const char *const names[] = {"QZ_knot_unset_c",         "QZ_knot_non_uniform_c",
                                      "QZ_knot_uniform_c",       "QZ_knot_quasi_uniform_c",
                                      "QZ_knot_piecewise_bezier_c", "QZ_knot_bezier_ends_c"};
  return type >= 8500 && type <= 8505 ? names[type - 8500] : "";
}

// A sweep option written as a setq into the script and a line into the report.
void SweepOption(FILE *rep, FILE *lsp, const char *variable, const char *label, const char *name) {
  // A null name means the caller did not recognise the option value, and both files then say
  // UNKNOWN. The variable must be spelled as in the options list at the end of the sweep script:
  // topologyform is set here and later paired with the key topology_form.
  std::fprintf(lsp, "\t(setq %s '%s)\n", variable, name ? name : "UNKNOWN");
  std::fprintf(rep, "\t%s : %s\n", label, name ? name : "UNKNOWN");
}

}  // namespace

// ---- sewing ---------------------------------------------------------------------------------

void TWWriteSewBodiesProblemReport(int bodyCount, const int *bodies, double gapWidthBound,
                                   const QZ_BODY_sew_bodies_o_t *options, const TWWideString *reportName) {
  // This test comes before any path is built or body transmitted, so a switched-off report costs
  // no file access.
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  FILE *f = TWOpenReportFile(TWReportPath(base, "SEWBODIES.REP"), "w");
  if (!f) return;
  TWWriteInlineReportHeader(f);
  std::fprintf(f, "Corvex Api Name : QZ_BODY_sew_bodies\n\n");
  std::fprintf(f, "Body List : \n");
  // Counting starts at 1 so that the number in the text matches the file: three bodies give
  // SEWBODIES_1.BREP to SEWBODIES_3.BREP, read from bodies[0] to bodies[2]. A null array gives an
  // empty list.
  for (int k = 1; k <= bodyCount && bodies; ++k) {
    const std::string file = TWReportPath(base, "SEWBODIES_%d.BREP", k);
    std::fprintf(f, "\t Sew Body %d : %s\n\n", k, file.c_str());
    TWTransmitReportBody(bodies[k - 1], file);
  }
  std::fprintf(f, "gap_width_bound : %2.15f\n", gapWidthBound);
  std::fprintf(f, "Sew Options : \n");
  // Without options the heading above stays, with nothing beneath it.
  if (options) {
    std::fprintf(f, "\t o_t_version : %d\n", options->o_t_version);
    std::fprintf(f, "\t set_global_tolerance : %s\n", LogicalName(options->set_global_tolerance));
    std::fprintf(f, "\t allow_disjoint_result : %s\n", LogicalName(options->allow_disjoint_result));
    // The kernel's sewing has no manifold option: sheets are always sewn as manifold.
    std::fprintf(f, "\t treat_as_manifold : %s\n", LogicalName(QZ_LOGICAL_false));
    // Values outside the four known body types are printed as UNKNOWN, so a bad option shows up in
    // the report and does not stop it.
    const int type = options->prefered_body_type;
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
    // The bounds array must hold number_of_iterations entries: a count of 3 reads items 0 to 2 and
    // prints them as 1 to 3. A count of one or less takes the other branch without looking at the
    // pointer.
    if (options->number_of_iterations > 1 && options->iteration_bounds) {
      for (int i = 1; i <= options->number_of_iterations; ++i)
        std::fprintf(f, "\t\t iteration_bounds %d : %.15f\n", i, options->iteration_bounds[i - 1]);
    } else {
      std::fprintf(f, "\t\t iteration_bounds is NULL.\n");
    }
  }
  std::fclose(f);
}

// The suffix must stay the same as in the writer above, since the report name and this suffix are
// all that lead back to the report file.
void TWWriteSewBodiesProblemResult(int result, const TWWideString *reportName) {
  TWAppendReportResult(reportName, "SEWBODIES.REP", "\t Sew Bodies Result : %d\n", result);
}

// ---- helix ----------------------------------------------------------------------------------

void TWWriteHelixProblemReport(const int *sectionBody, TAG_LIST *edges, const QZ_AXIS1_sf_t *axis, int hand,
                               double turnsStart, double turnsEnd, double helicalPitch, double spiralPitch,
                               double tolerance, const TWWideString *reportName) {
  // The axis is read for both the report and the script, so there is nothing to write without it.
  if (!TWProblemReportsEnabled() || !axis) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  // The file name is needed even when no section body is given, because the report and the script
  // both print it.
  const std::string sectionFile = TWReportPath(base, "HELIX_SECTION.BREP");
  if (sectionBody) TWTransmitReportBody(*sectionBody, sectionFile);
  const double *loc = axis->location.coord, *dir = axis->axis.coord;
  // Worked out once, before either file is opened, because both print it.
  const char *handName = hand == kTWHandLeft ? "QZ_HAND_left_c" : hand == kTWHandRight ? "QZ_HAND_right_c" : "UNKNOWN";
  // Report and script are opened independently here: if the report cannot be opened, the script is
  // still written.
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
  std::fprintf(s, "\t (helixsection receive \"%s\")\n", Quoted(sectionFile).c_str());
  std::fprintf(s, "\n--- create the axis\n\t (setq helixaxis '((%1.5f %.15f %.15f) (%1.5f %.15f %.15f)))\n", loc[0],
               loc[1], loc[2], dir[0], dir[1], dir[2]);
  std::fprintf(s, "\n--- set the rotation direction\n\t (setq helixdirection '%s)\n", handName);
  std::fprintf(s, "\n--- set the turns\n\t (setq helixturns '(%.15f %.15f))\n", turnsStart, turnsEnd);
  std::fprintf(s, "\n --- set the helix pitch\n\t (setq linearpitch %.15f)\n", helicalPitch);
  std::fprintf(s, "\n --- set the spiral pitch\n\t (setq spiralpitch %.15f)\n", spiralPitch);
  std::fprintf(s, "\n--- set the tolerance\n\t (setq heltol %.15f)\n", tolerance);
  // The tags are taken out of the list once because they are walked twice, first to build the
  // surfaces and then to display them. Null edges give an empty list, and the script then holds
  // only the set-up and an empty display list.
  const std::vector<int> list = edges ? edges->to_vector() : std::vector<int>();
  // The arguments of the helix call that follow its first one, printed one to a line in this
  // order. The last entry carries two closing brackets, one for the call and one for the setq
  // around it, so a new argument has to go before it.
  static const char *const continuation[] = {"(element 4 edgegoem)", "helixaxis",   "helixdirection", "helixturns",
                                             "linearpitch",          "spiralpitch", "heltol))"};
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Script symbols are numbered from 1: the first edge in the list gets edge1, helsurf1 and
    // helbody1. The display line at the end counts in the same way.
    const int d = static_cast<int>(i) + 1;
    std::fprintf(s, "\t--- for the %d edge\n\t--- pick the edge\n", d);
    // The script finds the edge inside helixsection by the value of TWReportEntityIdentifier, not
    // by the number held in the list.
    std::fprintf(s, "\t\t ((redefine edge%d edge) pick_node %d helixsection)\n", d, TWReportEntityIdentifier(list[i]));
    std::fprintf(s, "\t--- get the edge information\n");
    // The variable edgegoem is set again for each edge, and the call below takes elements 1 and 4
    // from it, so this line must come before the call. The spelling is shared with the
    // continuation table.
    std::fprintf(s, "\t\t (setq edgegoem (qz_edge_ask_geometry (edge%d tag)))\n", d);
    std::fprintf(s, "\t--- call the helix api\n\t\t (print \"--- %d helix api start ---\")\n", d);
    std::fprintf(s, "\t\t (setq helsurf%d (qz_curve_make_helical_surf (element 1 edgegoem)\n", d);
    for (const char *text : continuation) std::fprintf(s, "\t\t%45s%s\n", "", text);
    std::fprintf(s, "\t\t (print \"--- %d helix api end ---\")\n", d);
    // The surface is turned into a sheet body over its own uv box, as the display line at the end
    // lists bodies and not surfaces.
    std::fprintf(s, "\t--- create a sheet body\n\t\t (setq uvbox (qz_surf_ask_uvbox helsurf%d))\n", d);
    std::fprintf(s, "\t\t ((redefine helbody%d body) tag (qz_surf_make_sheet_body helsurf%d uvbox))\n\n", d, d);
  }
  std::fprintf(s, "\n--- display all the helices\n\t(graphics ske '(");
  // This needs a second pass because the display command comes once, after the bodies for all the
  // edges have been defined.
  for (std::size_t i = 0; i < list.size(); ++i) std::fprintf(s, " helbody%d", static_cast<int>(i) + 1);
  std::fprintf(s, ");ar)\n");
  std::fclose(s);
}

// Takes HELIX.REP as its suffix, the report the writer opened; the script is left alone.
void TWWriteHelixProblemResult(int result, const TWWideString *reportName) {
  TWAppendReportResult(reportName, "HELIX.REP", "\t Helix Api Result : %d\n", result);
}

// ---- face-face intersection -----------------------------------------------------------------

void TWWriteFaceFaceIntersectProblemReport(int face1, int face2, const TWFaceFaceIntersectOptions *options,
                                           const TWWideString *reportName) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  const std::string file1 = TWReportPath(base, "FACE1BODY.BREP");
  const std::string file2 = TWReportPath(base, "FACE2BODY.BREP");
  // The transmit call takes a body, so each face is first turned into a sheet body of its own. A
  // handle that stays 0 means its file is not written and there is nothing to delete at the end.
  int sheet1 = 0, sheet2 = 0;
  (void)QZ_FACE_make_sheet_body(1, &face1, &sheet1);  // report input: a failure only thins the report
  (void)QZ_FACE_make_sheet_body(1, &face2, &sheet2);  // report input: a failure only thins the report
  if (sheet1) TWTransmitReportBody(sheet1, file1);
  if (sheet2) TWTransmitReportBody(sheet2, file2);
  // Only the text depends on this file. The face bodies have been transmitted already, and the
  // clean-up below runs whether or not it opens.
  if (FILE *f = TWOpenReportFile(TWReportPath(base, "FACEFACEINT.REP"), "w")) {
    TWWriteProblemReportHeader(f);
    std::fprintf(f, "Corvex Api Name : QZ_FACE_intersect_face\n\n");
    std::fprintf(f, "Face 1 is in %s\n", file1.c_str());
    std::fprintf(f, "Face 2 is in %s\n", file2.c_str());
    std::fprintf(f, "Intersect Options :\n");
    // Null options are replaced by a value-initialised structure, so the code below can read
    // through one reference without null tests. The structure has to stay in the same scope as
    // that reference.
    const TWFaceFaceIntersectOptions none{};
    const TWFaceFaceIntersectOptions &o = options ? *options : none;
    if (o.have_box) {
      const double *b = o.box.coord;
      std::fprintf(f, "\thave_box is QZ_LOGICAL_true. %.16f %.16f %.16f %.16f %.16f %.16f\n", b[0], b[1], b[2], b[3],
                   b[4], b[5]);
    } else {
      std::fprintf(f, "\thave_box is QZ_LOGICAL_false.\n");
    }
    // The flags and boxes of the two faces are put side by side so one loop can print both: index
    // 0 is reported as have_uvbox_1 and index 1 as have_uvbox_2. The box pointers refer into the
    // options and are followed only when the flag is set.
    const QZ_logical_t haveUv[2] = {o.have_uvbox_1, o.have_uvbox_2};
    const QZ_UVBOX_t *uv[2] = {&o.uvbox_1, &o.uvbox_2};
    for (int i = 0; i < 2; ++i) {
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
  // The sheets are deleted only now, after they have been transmitted. They exist only for this
  // report, and without this they would stay in the session.
  DeleteTemporary(sheet1);
  DeleteTemporary(sheet2);
}

// Goes to FACEFACEINT.REP, so it follows the options in the file when it is called after the
// writer.
void TWWriteFaceFaceIntersectProblemResult(int result, const TWWideString *reportName) {
  TWAppendReportResult(reportName, "FACEFACEINT.REP", "\t QZ_FACE_intersect_face Api Result : %d\n", result);
}

// ---- curve imprints -------------------------------------------------------------------------

void TWWriteImprintCurveProblemReport(int baseBody, int curve, double intervalStart, double intervalEnd,
                                      const TWWideString *reportName, const TWWideString *apiName) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  // A given API name changes only this line of the report. The script below calls
  // qz_body_imprint_curve in either case.
  const std::string apiLine = apiName ? "Corvex Api Name : " + TWReportNarrowName(apiName) + "\n"
                                      : std::string("Corvex Api Name : QZ_BODY_imprint_curve\n\n");
  // Receives the temporary wire, or the curve copy if no wire could be made. It must reach
  // DeleteTemporary on every path through the rest of the function.
  int leftover = 0;
  const bool written =
      WriteImprintReport(base, "BODYIMPRINT.REP", baseBody, curve, intervalStart, intervalEnd, apiLine.c_str(), &leftover);
  // If the report did not open, the curve body was never made, so a script that receives it would
  // have nothing to read.
  if (written) {
    if (FILE *s = TWOpenReportFile(TWReportPath(base, "BODYIMPRINT.LSP"), "w")) {
      WriteImprintScriptStart(s, base);
      std::fprintf(s, "\n--- col : call the IMPRINT api\n");
      std::fprintf(s, "\n(qz_body_imprint_curve (b0 tag) (cv0 tag) '(%.16f %.16f))\n", intervalStart, intervalEnd);
      std::fprintf(s, "\n--- col : validate the body after imprint\n(b0 check)\n");
      std::fclose(s);
    }
  }
  // Outside the test on purpose: it also covers the case where the script could not be opened, and
  // does nothing when leftover is 0.
  DeleteTemporary(leftover);
}

// Unlike the other result functions that hand over a report name, this one builds the path itself,
// because the text depends on apiName and a second line is passed for failures.
void TWWriteImprintCurveProblemResult(int result, const TWWideString *reportName, const TWWideString *apiName) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  char generic[128];
  std::snprintf(generic, sizeof generic, "\t QZ_BODY_imprint_curve Api Result : %d\n", result);
  // With an API name of ABC and a result of 5 the line reads "ABC Api Name Result : 5". Without a
  // name the generic line is used, which is built in any case since the call below may need it
  // too.
  const std::string line =
      apiName ? TWReportNarrowName(apiName) + " Api Name Result : " + std::to_string(result) + "\n" : std::string(generic);
  // The last argument is the generic line for a non-zero result and null for zero, so a success
  // passes no failure text.
  TWAppendProblemResult(TWReportPath(base, "BODYIMPRINT.REP"), line, result != 0 ? generic : nullptr);
}

// Reports an imprint along a given direction. The first part of the report and of the script is
// shared with the plain curve imprint; the tolerance, the direction and the connect option are
// then added by this function.
void TWWriteImprintCustomVectorProblemReport(int baseBody, int curve, const QZ_INTERVAL_t *interval, double tolerance,
                                             const QZ_VECTOR_t *direction, TWImprintCustomVectorOptions options,
                                             const TWWideString *reportName) {
  // Both the interval and the direction are read through their pointers below, so a report without
  // either of them is not started.
  if (!TWProblemReportsEnabled() || !interval || !direction) return;
  char base[kTWReportPathSize];
  TWGetProblemReportBasePath(reportName, base, sizeof base);
  const double start = interval->value[0], end = interval->value[1];
  const double *v = direction->coord;
  // Null for an unknown connect value; the report and the script then both leave the option out.
  const char *connect = ConnectName(options.connect);
  int leftover = 0;
  const bool written = WriteImprintReport(base, "BODYIMPRINTCUSVEC.REP", baseBody, curve, start, end,
                                          "Corvex Api Name : QZ_BODY_imprint_cus_vec\n\n", &leftover);
  if (written) {
    // Must be opened for appending: WriteImprintReport has already written and closed this file,
    // and mode "w" would wipe the header, the body names and the interval.
    if (FILE *f = TWOpenReportFile(TWReportPath(base, "BODYIMPRINTCUSVEC.REP"), "a")) {
      std::fprintf(f, "Imprint tolerance %.16f\n\n", tolerance);
      std::fprintf(f, "Imprint direction vector %.16f %.16f %.16f\n\n", v[0], v[1], v[2]);
      if (connect) std::fprintf(f, "Option.connect = %s\n", connect);
      std::fclose(f);
    }
    if (FILE *s = TWOpenReportFile(TWReportPath(base, "BODYIMPRINTCUSVEC.LSP"), "w")) {
      WriteImprintScriptStart(s, base);
      // This call takes lists of curves and intervals, so the single curve and its interval are
      // each wrapped in a list of one element, in matching positions.
      std::fprintf(s, "\n--- col : set up array of curves to imprint\n(setq curvesToImprint\n\t(list\n");
      std::fprintf(s, "\t\t(cv0 tag)\n\t)\n)\n\n");
      std::fprintf(s, "\n--- col : set up array of intervals of curves\n(setq curvesIntervals\n\t(list\n");
      std::fprintf(s, "\t\t'(%.16f %.16f)\n\t)\n)\n\n", start, end);
      std::fprintf(s, "\n\n--- col : Set up the options\n\t(setq options\n\t  (list\n");
      // Written as a quoted dotted pair, key first. When connect is null the options list stays
      // empty but is still passed to the call.
      if (connect) std::fprintf(s, "\t    '(connect . %s)\n", connect);
      std::fprintf(s, "\t  )\n\t)\n\n");
      std::fprintf(s, "\n--- col : call the IMPRINT api\n");
      std::fprintf(s, "\n(qz_body_imprint_cus_vec (b0 tag) curvesToImprint curvesIntervals %lf '(%.16f %.16f %.16f) options)\n",
                   tolerance, v[0], v[1], v[2]);
      std::fprintf(s, "\n--- col : validate the body after imprint\n(b0 check)\n");
      std::fclose(s);
    }
  }
  // Runs whether or not the report and the script were written, as the temporary entity may exist
  // in each of these cases.
  DeleteTemporary(leftover);
}

// ---- face pattern ---------------------------------------------------------------------------

void TWWriteFacePatternProblemReport(const int *baseBody, int faceCount, const int *faces, int transformCount,
                                     const int *transforms, const TWFacePatternOptions *options,
                                     const TWWideString *reportName) {
  // The options are read through the pointer for both files, so they are required; the base body,
  // faces and transforms may be null.
  if (!TWProblemReportsEnabled() || !options) return;
  char base[kTWReportPathSize];
  // The result function for patterns uses FolderBase as well. Both must keep to it, or the result
  // would go to another file than the report.
  FolderBase(reportName, base);
  const std::string bodyFile = TWReportPath(base, "_basebody.brep");
  if (baseBody) TWTransmitReportBody(*baseBody, bodyFile);
  // A negative count becomes 0; passed on unchanged it would turn into a huge unsigned size. The
  // vector starts its elements as zero matrices, so a null transforms array gives rows of zeros
  // and not random values.
  std::vector<QZ_TRANSF_sf_t> matrices(transformCount > 0 ? transformCount : 0);
  for (std::size_t t = 0; t < matrices.size() && transforms; ++t) {
    matrices[t] = QZ_TRANSF_sf_t{};
    (void)QZ_TRANSF_ask(transforms[t], &matrices[t]);  // report input: a failure only thins the report
  }
  // The report and the script are opened separately, so a failure here does not keep the script
  // from being written.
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
      // The report counts transforms from 1 while the script names them from 0, so Transform 1 in
      // the report is t0 in the script.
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
  std::fprintf(s, "--- Read in the base body\n\t((define basebody body) receive \"%s\")\n\n", Quoted(bodyFile).c_str());
  std::fprintf(s, "--- do a check on the base body\n\t(basebody check)\n\n");
  // One symbol, f0, stands for all the picked faces: the identifiers go into a single list, and
  // the call further down passes them together as (f0 ltag).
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
  // Lists the symbols defined in the loop above, with the same numbering and in the same order.
  for (std::size_t t = 0; t < matrices.size(); ++t) std::fprintf(s, "\t     (t%d tag)\n", static_cast<int>(t));
  std::fprintf(s, "\t  )\n\t)\n\n");
  // One row for each pattern option: the script variable, the value held, and the two values that
  // have a symbol. With a table, the four options share one loop.
  struct Flag {
    const char *comment, *variable;
    int value, first, second;
    const char *firstName, *secondName;
  };
  // The variable names must match the ones used in the options list below, for example loopcheck
  // for the key check_loops.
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
    // A check_loops value of kTWPatternCheckLoopsYes equals the second value and so writes the
    // symbol QZ_pattern_check_loops_yes_c. Values are matched by constant, never turned into a
    // symbol by their number.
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

// Adds only what went wrong: the error code, an unexpected overall result and the patterns that
// are not ok. Each of these also sets the flag that leads to the extra _FAILED file; a clean run
// adds no text.
void TWWriteFacePatternProblemResult(int error, const TWFacePatternResults *results, const TWWideString *reportName) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  FolderBase(reportName, base);
  const std::string report = TWReportPath(base, "_FastPtrn.Rep");
  FILE *f = TWOpenReportFile(report, "a");
  if (!f) return;
  bool warned = false;
  if (error != 0) {
    std::fprintf(f, "QZ_FACE_pattern FAILED with ERROR code : %d\n\n", error);
    warned = true;
  }
  if (results) {
    // Two results count as success, the plain one and the merged one. Anything else is written out
    // as a number.
    if (results->result != kTWPatternResultOk && results->result != kTWPatternResultOkMerged) {
      std::fprintf(f, "pattern_results.result : %d\n\n", results->result);
      warned = true;
    }
    // Patterns are reported from 1. With three statuses of which only the middle one is not ok, a
    // single line for patterns[2] is written. The statuses array must hold n_patterns entries.
    for (int i = 1; i <= results->n_patterns && results->statuses; ++i) {
      if (results->statuses[i - 1] == kTWPatternStatusOk) continue;
      std::fprintf(f, "pattern_results.patterns[%d] : %d\n\n", i, results->statuses[i - 1]);
      warned = true;
    }
  }
  std::fclose(f);
  if (!warned) return;
  // The marker has the full report name with _FAILED added, so it sits beside the report and
  // failures can be spotted from file names alone. Append mode keeps the lines of earlier failures
  // under the same name.
  if (FILE *failed = TWOpenReportFile(report + "_FAILED", "a")) {
    std::fprintf(failed, "QZ_FACE_pattern either failed or returned a warning. Evaluate. \n");
    std::fclose(failed);
  }
}

// ---- sweep ----------------------------------------------------------------------------------

void TWDumpSweepLaw(FILE *rep, FILE *lsp, bool twist, const TWSweepLaw *law) {
  // Both files are needed because a law is described in the report and set as data in the script
  // at the same time.
  if (!rep || !lsp || !law) return;
  // Also becomes part of the script symbol, data_Twist or data_Scale, which the options list of
  // the sweep script refers to by that spelling.
  const char *which = twist ? "Twist" : "Scale";
  // Leaves before anything goes to the script, so no data symbol is set. The sweep writer tests
  // the same condition and then leaves the law out of the options list.
  if (law->law_type == kTWSweepLawNone) {
    std::fprintf(rep, "\t\tlaw_type : QZ_BODY_sweep_law_none_c\n");
    return;
  }
  // The bracket opened here is closed by the last print of the function, so a branch in between
  // must not return early, or the script would be unbalanced.
  std::fprintf(lsp, "\n--- col : set the data for %s\n\t(setq data_%s\n", which, which);
  if (law->law_type == kTWSweepLawDiscrete) {
    std::fprintf(rep, "\t\tlaw_type : QZ_BODY_sweep_law_discrete_c\n\t\tlaw_set data : \n");
    std::fprintf(rep, "\t\t\t # of vertices : %d\n", law->n_vertices);
    // vertices and values run side by side: values[i] belongs to vertices[i]. Both must be present
    // and hold n_vertices entries, else no pairs are printed.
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
    // Each line shows a knot with its multiplicity, so both arrays are needed here. The script
    // writes them as two separate lists, and there each loop tests only its own array.
    for (int i = 0; i < c.n_knots && c.knot_mult && c.knots; ++i)
      std::fprintf(rep, "\t\t\t\t\t %d %.16f\n", c.knot_mult[i], c.knots[i]);
    std::fprintf(rep, "\t\t\t\t knot_type : %d\n\t\t\t\t is_periodic : %d\n", c.knot_type, c.is_periodic);
    std::fprintf(rep, "\t\t\t\t is_closed : %d\n", c.is_closed);
    // The inner list is read by position, not by key: degree, vertex dimension, rational flag,
    // vertices, multiplicities, knots, knot type, periodic and closed. The order of the prints
    // below must not change. The vertex and knot counts are not written as items of their own.
    std::fprintf(lsp, "\t\t(list\n\t\t\t'QZ_BODY_sweep_law_curve_c\n\t\t\tnil\n\t\t\t(list\n");
    std::fprintf(lsp, "\t\t\t\t%d\n\t\t\t\t%d\n", c.degree, c.vertex_dim);
    // Logical values go into the script as 1 or nil, while the report shows them as numbers.
    std::fprintf(lsp, c.is_rational ? "\t\t\t\t1\n" : "\t\t\t\tnil\n");
    std::fprintf(lsp, "\t\t\t\t'(");
    for (int i = 0; i < c.n_vertices && c.vertices; ++i) std::fprintf(lsp, "%.16f ", c.vertices[i]);
    std::fprintf(lsp, ")\n\t\t\t\t'(");
    for (int i = 0; i < c.n_knots && c.knot_mult; ++i) std::fprintf(lsp, "%d ", c.knot_mult[i]);
    std::fprintf(lsp, ")\n\t\t\t\t'(");
    for (int i = 0; i < c.n_knots && c.knots; ++i) std::fprintf(lsp, "%.16f ", c.knots[i]);
    std::fprintf(lsp, ")\n\t\t\t\t'%s\n", KnotTypeName(c.knot_type));
    std::fprintf(lsp, c.is_periodic ? "\t\t\t\t1\n" : "\t\t\t\tnil\n");
    std::fprintf(lsp, c.is_closed ? "\t\t\t\t1\n" : "\t\t\t\tnil\n");
    std::fprintf(lsp, "\t\t\t)\n\t\t)\n");
  } else {
    std::fprintf(rep, "\t\tlaw_type : UNKNOWN\n");
  }
  // Closes the setq opened before the branches.
  std::fprintf(lsp, "\t)\n\n");
}

void TWWriteSweepProblemReport(int profile, int path, int pathStartVertex, int firstPathEdge,
                               const TWSweepOptions *options, const TWWideString *reportName) {
  // The options are read throughout, so they are required along with the switch.
  if (!TWProblemReportsEnabled() || !options) return;
  char base[kTWReportPathSize];
  FolderBase(reportName, base);
  const std::string profileFile = TWReportPath(base, "profile.brep");
  const std::string pathFile = TWReportPath(base, "path.brep");
  // Profile and path are transmitted before the text files are opened, so the bodies are kept even
  // when the function gives up below.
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
  std::fprintf(lsp, "--- col : set the profile\n\t((redefine profile body) receive \"%s\")\n", Quoted(profileFile).c_str());
  std::fprintf(lsp, "\t(profile check)\n\n");
  std::fprintf(lsp, "--- col : set the path\n\t((redefine path body) receive \"%s\")\n", Quoted(pathFile).c_str());
  std::fprintf(lsp, "\t(path check)\n\n");
  // The vertex is looked up in path by its identifier, so this has to follow the command that
  // receives the path body.
  std::fprintf(lsp, "--- col : set the path start vertex\n\t((redefine path_start_vertex vertex) pick_node %d path)\n\n",
               TWReportEntityIdentifier(pathStartVertex));
  std::fprintf(lsp, "--- col : set the options\n");
  // Goes into the report only; the script does not use the first edge.
  std::fprintf(rep, "trace path is oriented using this edge as the first edge : %d\n", TWReportEntityIdentifier(firstPathEdge));
  std::fprintf(rep, "\nSweep Options :\n");
  // Each option goes through SweepOption, which writes it to both files; a value that matches no
  // constant is passed as null and shows as UNKNOWN.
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
  // The script needs the Lisp values t and nil, the report the kernel's names for the same flag.
  std::fprintf(lsp, "\t(setq mintolerance %s)\n", o.minimise_tolerance ? "t" : "nil");
  std::fprintf(rep, "\tmintolerance : %s\n", LogicalName(o.minimise_tolerance));
  std::fprintf(lsp, "\t(setq allowrationals %s)\n", o.allow_rationals ? "t" : "nil");
  std::fprintf(rep, "\tallow_rationals : %s\n", LogicalName(o.allow_rationals));
  std::fprintf(rep, "\tTwist Options : \n");
  // The laws are written before the options list because the script must set data_Twist and
  // data_Scale before the list refers to them.
  TWDumpSweepLaw(rep, lsp, true, &o.twist);
  std::fprintf(rep, "\tScale Options : \n");
  TWDumpSweepLaw(rep, lsp, false, &o.scale);
  // Collects the variables set above into pairs of option key and value. The keys are the kernel's
  // field names and differ from some of the variables, such as fair and fairoption.
  std::fprintf(lsp, "\n\t(setq options\n\t  (list\n");
  std::fprintf(lsp, "\t    (cons 'alignment      alignment)\n\t    (cons 'simplify       simplify)\n");
  std::fprintf(lsp, "\t    (cons 'topology_form  topologyform)\n\t    (cons 'fair           fairoption)\n");
  std::fprintf(lsp, "\t    (cons 'tolerance      sweeptolerance)\n\t    (cons 'minimise_tolerance mintolerance)\n");
  std::fprintf(lsp, "\t    (cons 'allow_rationals allowrationals)\n");
  // The condition matches the early return in TWDumpSweepLaw: without a law there is no data_Twist
  // symbol, and naming it here would make the script fail.
  if (o.twist.law_type != kTWSweepLawNone) std::fprintf(lsp, "\t    (cons 'twist          data_Twist)\n");
  if (o.scale.law_type != kTWSweepLawNone) std::fprintf(lsp, "\t    (cons 'scale          data_Scale)\n");
  std::fprintf(lsp, "\t  )\n\t)\n\n");
  // The clock is read directly before and after the sweep call, so receiving and checking the
  // bodies is not part of the time printed.
  std::fprintf(lsp, "--- col: do the sweep\n\t(setq start_time (ctime))\n");
  std::fprintf(lsp, "\t(setq result (qz_body_make_swept_body (profile tag) (path tag) (path_start_vertex tag) options))\n");
  std::fprintf(lsp, "\t(setq end_time (ctime))\n");
  std::fprintf(lsp, "--- col : calculate time taken\n\t(setq time_taken (difference end_time start_time))\n");
  std::fprintf(lsp, "\t(printc \"--- *** ---\")\n\t(printc \"Sweep took : \" time_taken \" ms\")\n");
  std::fprintf(lsp, "\t(printc \"--- *** ---\")\n\n");
  // The script first looks at the status at the head of the result. Only QZ_BODY_sweep_ok_c leads
  // to taking the second element as the swept body, checking it and drawing it; any other status
  // prints that the sweep failed.
  std::fprintf(lsp, "--- col : results\n\t(chcken (cadr result))\n\n\t(cond\n");
  std::fprintf(lsp, "\t     ((eq (caar result) 'QZ_BODY_sweep_ok_c)\n");
  std::fprintf(lsp, "\t           ((redefine sweptbody body) tag (element 2 result))\n");
  std::fprintf(lsp, "\t           (sweptbody check)\n");
  std::fprintf(lsp, "--- col : graphics\n\t           (graphics ar)\n");
  std::fprintf(lsp, "\t           (graphics para_hatch '(0.2 0.2); hid '(sweptbody); ar)\n\n");
  std::fprintf(lsp, "\t     )\n\t     (t\n\t      (printc \"--- *** ---\")\n\t      (printc \"sweep failed\")\n");
  std::fprintf(lsp, "\t      (printc \"--- *** ---\")\n\t     )\n\t)\n");
  std::fclose(rep);
  std::fclose(lsp);
}

// A sweep can fail in two ways, by the error code of the call or by the status it returned, and
// either is enough. With error 0 and a status other than ok the failure is still recorded.
// sweepStatus may be null, and then only the error counts.
void TWWriteSweepProblemResult(int error, const int *sweepStatus, const TWWideString *reportName) {
  if (!TWProblemReportsEnabled()) return;
  char base[kTWReportPathSize];
  FolderBase(reportName, base);
  // The same file the report was written to.
  const std::string report = TWReportPath(base, "sweep.rep");
  // Append mode keeps the options written earlier in the file.
  FILE *f = TWOpenReportFile(report, "a");
  if (!f) return;
  bool failed = false;
  if (error != 0) {
    std::fprintf(f, "QZ_BODY_make_swept_body FAILED with ERROR code : %d\n\n", error);
    failed = true;
  }
  if (sweepStatus && *sweepStatus != kTWSweepStatusOk) {
    std::fprintf(f, "QZ_BODY_make_swept_body FAILED with ERROR code : %d\n\n", *sweepStatus);
    failed = true;
  }
  std::fclose(f);
  if (!failed) return;
  // Written only after a failure, under the report's full name with _FAILED added, so sweep.rep
  // leads to sweep.rep_FAILED.
  if (FILE *marker = TWOpenReportFile(report + "_FAILED", "a")) {
    std::fprintf(marker, "QZ_BODY_make_swept_body failed.\n");
    std::fclose(marker);
  }
}

// ---- face offset ----------------------------------------------------------------------------

void TWGetFaceOffsetReportPaths(int first, int second, char *reportPath, char *scriptPath, char *bodyPath) {
  // The paths depend only on the temporary folder and the two numbers, so the writer and the
  // delete function arrive at the same files without passing names between them.
  const char *folder = TWOsGetTempFolder();
  // The suffixes and the output pointers are matched by index and must stay in the same order. For
  // 12 and 3 the names are QZ_FACE_offset12_3.Rep, QZ_FACE_offset12_3.Lsp and
  // QZ_FACE_offset12_3.brep.
  const char *const suffixes[] = {"Rep", "Lsp", "brep"};
  char *const out[] = {reportPath, scriptPath, bodyPath};
  for (int i = 0; i < 3; ++i) {
    // A caller that needs only some of the paths can pass null for the others.
    if (!out[i]) continue;
    // Each buffer given must have room for kTWReportPathSize characters, since the whole of it is
    // cleared.
    std::memset(out[i], 0, kTWReportPathSize);
    // Without a temporary folder the path is left empty, which the delete function takes as
    // nothing to delete. A path longer than the buffer is cut off by snprintf and still ends in a
    // zero.
    const std::string path = folder ? TWReportPath(folder, "QZ_FACE_offset%d_%d.%s", first, second, suffixes[i]) : "";
    std::snprintf(out[i], kTWReportPathSize, "%s", path.c_str());
  }
}

// Starts both offset files and transmits the body. The body is written first, whatever the two
// file handles are, and either handle may be null, in which case that part is skipped. The files
// stay open for the caller.
void TWWriteFaceOffsetReportHeader(FILE *report, FILE *script, int body, const char *bodyPath) {
  const std::string path = bodyPath ? bodyPath : "";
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
    // Defines b0, from which the commands written by TWWriteFaceOffsetReportBody pick the faces.
    // The header must therefore be written before the body part.
    std::fprintf(script, "((redefine b0 body) receive \"%s\")\n", TWEscapeLispString(name).c_str());
    std::fprintf(script, "(b0 check)\n\n");
  }
}

// Writes the faces, offsets and tolerance to the report and the replay call to the script, each
// only if its handle is given. It closes neither file.
void TWWriteFaceOffsetReportBody(FILE *report, FILE *script, int faceCount, const int *faces, const double *offsets,
                                 double tolerance, bool checkFaceFace) {
  // Faces and offsets are only of use as pairs, so if either array is missing no rows are written.
  // The report still gives the faceCount that was passed in. Both arrays must hold faceCount
  // entries.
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
    // The face list and the value list below are matched by position: the third offset belongs to
    // the third identifier. Both loops must therefore run over the same n faces in the same order.
    std::fprintf(script, "((redefine offsetfacelist face) pick_node '(");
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

// Writes a full offset report in one call: paths, header with the body, then faces and offsets.
// The two numbers name the files, so the same pair must be given to
// TWDeleteFaceOffsetProblemReport to remove them, and a second report with that pair replaces the
// first.
void TWWriteFaceOffsetProblemReport(int first, int second, int body, int faceCount, const int *faces,
                                    const double *offsets, double tolerance, bool checkFaceFace) {
  if (!TWProblemReportsEnabled()) return;
  char report[kTWReportPathSize], script[kTWReportPathSize], bodyPath[kTWReportPathSize];
  TWGetFaceOffsetReportPaths(first, second, report, script, bodyPath);
  // Neither handle is tested here, because the two functions below skip a null file; a report
  // without a script, or the reverse, is still written.
  FILE *rep = TWOpenReportFile(report, "w");
  FILE *lsp = TWOpenReportFile(script, "w");
  TWWriteFaceOffsetReportHeader(rep, lsp, body, bodyPath);
  TWWriteFaceOffsetReportBody(rep, lsp, faceCount, faces, offsets, tolerance, checkFaceFace);
  if (rep) std::fclose(rep);
  if (lsp) std::fclose(lsp);
}

// Removes the three files of one offset report by building their names again from the two numbers.
// It does not ask whether reports are enabled, so files written earlier can still be removed after
// reports were switched off.
void TWDeleteFaceOffsetProblemReport(int first, int second) {
  char report[kTWReportPathSize], script[kTWReportPathSize], bodyPath[kTWReportPathSize];
  TWGetFaceOffsetReportPaths(first, second, report, script, bodyPath);
  // Goes over all three paths; an empty one, as left when there is no temporary folder, is passed
  // over and never handed to the delete call.
  for (const char *path : {report, script, bodyPath})
    if (path[0]) TWOsDeleteFile(path);
}

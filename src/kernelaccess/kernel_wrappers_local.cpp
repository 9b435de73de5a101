/*
 * Runs local changes to faces and bodies, such as deleting, offsetting, tapering, replacing and
 * sectioning, along with intersections and sewing, through helpers that name and judge each kernel
 * call. Many wrappers only forward their arguments; several with a QZ_local_r_t record have its
 * status judged along with the code. TWDeleteSheetFaces and TWDeleteSheetFacesInPasses call the
 * kernel directly and add rules of their own for sheet bodies. FaceChangeCall prepares the options
 * for both change calls, and DumpReplacedSurfaces describes a replacement on disk before it is
 * made, when a debug switch asks for it.
 */
#include "kernelaccess/kernel_wrappers_local.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "base/debug_switches.h"
#include "base/kernel_array.h"
#include "diagnostics/kernel_call_names.h"
#include "diagnostics/problem_report.h"
#include "diagnostics/report_files.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_sweep.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "kernelaccess/version_options.h"

namespace {

// Describes a surface replacement for a kernel specialist. The body is written with the new
// surfaces as construction geometry, but through a copy of the body and copies of the
// surfaces: adding geometry to the live part would change the model that the call is about to
// work on (and leave construction geometry behind in the user's part).
void DumpReplacedSurfaces(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *surfs, const QZ_logical_t *senses,
                          double tolerance, const QZ_FACE_replace_surfs_o_t *options) {
  // One buffer serves both output files: the report is closed before path is overwritten with the
  // name for the body file.
  char path[260];
  // Both early returns come before anything is copied in the kernel, so they leave nothing to
  // clean up.
  if (!TWBuildTempPath("Replace_Face.REP", path, sizeof path)) return;
  FILE *file = std::fopen(path, "w");
  if (!file) return;
  TWWriteProblemReportHeader(file);

  QZ_tag_t body = 0, copy = 0;
  if (n_faces > 0 && faces) body = TWReportOwningBody(faces[0]);
  // An error sets copy back to 0, so that copy alone tells the code below whether a scratch body
  // exists. Without one the text report is still written, but no body file.
  if (body && QZ_ENTITY_copy(body, &copy) != 0) copy = 0;
  if (copy) {
    auto addCopyOf = [copy](QZ_tag_t geom) {
      // The chain reaches TWDeleteScratch only when the geometry was copied but could not be
      // attached. Attached copies are found again at the end by asking the scratch body for its
      // geometry.
      QZ_tag_t g = 0;
      // Clean-up: a failure leaves only a stray entity.
      if (geom && QZ_ENTITY_copy(geom, &g) == 0 && g && QZ_PART_add_geoms(copy, 1, &g) != 0) TWDeleteScratch(g);
    };
    for (int i = 0; surfs && i < n_faces; ++i) addCopyOf(surfs[i]);
    if (options && options->edge_data_curves)
      for (int i = 0; i < options->n_edge_data; ++i) addCopyOf(options->edge_data_curves[i]);
  }

  std::fprintf(file, "Identifiers of faces : ");
  // Identifiers are taken from the caller's faces and surfaces, not from the copies. Null surfs or
  // senses print as 0. The cast through unsigned char keeps a sense byte of 255 printing as 255
  // and not as -1 where char is signed.
  for (int i = 0; faces && i < n_faces; ++i)
    std::fprintf(file, "Face Id : %d Surf Id : %d Sense : %d", TWReportEntityIdentifier(faces[i]), surfs ? TWReportEntityIdentifier(surfs[i]) : 0,
                 senses ? static_cast<int>(static_cast<unsigned char>(senses[i])) : 0);
  std::fprintf(file, "\n");
  std::fprintf(file, "tolerance : %.16f", tolerance);
  std::fprintf(file, "Options : ");
  // Null options are reported as the value 0, and a value that matches neither constant prints as
  // UNKNOWN.
  const int check = options ? options->check_fa_fa : 0;
  std::fprintf(file, check == QZ_check_fa_fa_no_c    ? "\t QZ_check_fa_fa_no_c \n"
                     : check == QZ_check_fa_fa_yes_c ? "\t QZ_check_fa_fa_yes_c \n"
                                                     : "\t UNKNOWN \n");
  std::fprintf(file, "\t edge_data : ");
  // Each of the three arrays may be null by itself. Its values then print as 0, so the number of
  // entries still follows n_edge_data.
  for (int i = 0; options && i < options->n_edge_data; ++i)
    std::fprintf(file, "Face Id : %d Surf Id : %d Tol : %.16f",
                 options->edge_data_edges ? TWReportEntityIdentifier(options->edge_data_edges[i]) : 0,
                 options->edge_data_curves ? TWReportEntityIdentifier(options->edge_data_curves[i]) : 0,
                 options->edge_data_tolerances ? options->edge_data_tolerances[i] : 0.0);
  // Closing the report here means that a failure while writing the body file does not cost the
  // text.
  std::fclose(file);

  if (!copy) return;
  if (TWBuildTempPath("target.brep", path, sizeof path)) {
    const QZ_PART_transmit_o_t transmit{3, QZ_transmit_format_binary_c, QZ_LOGICAL_true, 0, QZ_LOGICAL_false, 0};
    (void)QZ_PART_transmit(1, &copy, path, &transmit);  // debug output never changes the result
  }
  // The scratch data is taken apart in reverse: detach the geometry, delete it, then delete the
  // body copy. The list comes from the copy itself, so addCopyOf need not remember the tags it
  // added.
  int n = 0;
  TWKernelArray<QZ_tag_t> geoms;
  if (QZ_PART_ask_geoms(copy, &n, geoms.out()) == 0 && n > 0) {
    // Geometry the copy keeps goes with the copy below.
    if (QZ_PART_remove_geoms(copy, n, geoms.get()) == QZ_ERROR_no_errors) TWDeleteScratch(n, geoms.get());
  }
  TWDeleteScratch(copy);
}

}  // namespace

// ---- no body check ------------------------------------------------------------------------------

int TW_QZ_FACE_delete(int n_faces, const QZ_tag_t *faces, int heal, QZ_logical_t allow_disjoint,
                      QZ_logical_t local_check, int *n_bodies, QZ_tag_t **bodies) {
  // This call goes under a name that differs from the kernel function's, so a search for
  // QZ_FACE_delete among call names will not find it.
  return TWUncheckedCall("vy_face_delete", [&] {
    return QZ_FACE_delete(n_faces, faces, heal, allow_disjoint, local_check, n_bodies, bodies);
  });
}

// Deletes faces of one sheet body without healing. With keepWhole the sheet must stay in one
// piece: removing the middle face of a strip of three leaves two shells, so the call returns
// QZ_ERROR_sheet_would_part and the strip is as before. Without keepWhole the same call returns 0
// and both pieces remain in the one body. Only the first face is used to find the body, so all
// faces must belong to the same sheet.
int TWDeleteSheetFaces(int n_faces, const QZ_tag_t *faces, bool keepWhole) {
  // An empty selection counts as success. The test has to come before faces[0] is read.
  if (n_faces <= 0) return 0;
  QZ_tag_t body = 0;
  int type = 0;
  // The body and its type are settled before anything changes, so these returns leave the model as
  // it was.
  if (const int err = QZ_FACE_ask_body(faces[0], &body)) return err;
  if (const int err = QZ_BODY_ask_type(body, &type)) return err;
  if (type != QZ_BODY_type_sheet_c) return QZ_ERROR_bad_body_type;
  // The mark is declared outside the condition so that it lives until the function returns: with
  // keepWhole, each return before Commit takes the deletion back, including one caused by a failed
  // delete. Without keepWhole no mark is set. An invalid mark stops the call before the delete,
  // because the change could not be undone then.
  CTWPartitionMark mark;
  if (keepWhole && !(mark = CTWPartitionMark::OnEntity(body)).Valid()) return QZ_ERROR_modelling_failure;
  // The pieces stay in the one body: no list of bodies is asked for.
  if (const int err = QZ_FACE_delete(n_faces, faces, QZ_FACE_heal_no_c, QZ_LOGICAL_false, QZ_LOGICAL_false, nullptr,
                                     nullptr))
    return err;
  if (!keepWhole) return 0;
  int shells = 0;
  // Only the count is needed, so null is passed for the list of shells. If the count cannot be
  // had, this return also comes before Commit and the deletion is undone.
  if (const int err = QZ_BODY_ask_shells(body, &shells, nullptr)) return err;
  if (shells > 1) return QZ_ERROR_sheet_would_part;  // the mark takes the sheet back
  (void)mark.Commit();
  return 0;
}

// Deletes faces one at a time and puts off those that would part the sheet, since removing others
// can free them. In a strip A, B, C with B and A to go, B is put off because it joins A to C; A is
// deleted; the second pass then deletes B from the end. Faces deleted before an error stay
// deleted, so a caller that wants all or nothing needs its own mark.
int TWDeleteSheetFacesInPasses(int n_faces, const QZ_tag_t *faces) {
  // A negative count is raised to 0, which gives an empty list and the result 0.
  std::vector<QZ_tag_t> left(faces, faces + std::max(n_faces, 0));
  while (!left.empty()) {
    std::vector<QZ_tag_t> later;
    for (QZ_tag_t f : left) {
      const int err = QZ_FACE_delete_from_sheet_body(f);
      // Only this one error means trying again; another error ends the work at once.
      if (err == QZ_ERROR_sheet_would_part) later.push_back(f);
      else if (err) return err;
    }
    // A pass that removed nothing would repeat for ever, so it ends with the error. Every other
    // pass shortens the list, so three faces take at most 3 + 2 + 1 = 6 delete calls.
    if (later.size() == left.size()) return QZ_ERROR_sheet_would_part;
    left = std::move(later);
  }
  return 0;
}

int TW_QZ_BODY_imprint_curve(QZ_tag_t body, QZ_tag_t curve, double start, double end, int *n_new_edges,
                             QZ_tag_t **new_edges, int *n_new_faces, QZ_tag_t **new_faces) {
  return TWUncheckedCall("QZ_BODY_imprint_curve", [&] {
    return QZ_BODY_imprint_curve(body, curve, start, end, n_new_edges, new_edges, n_new_faces, new_faces);
  });
}

int TW_QZ_FACE_imprint_curve(QZ_tag_t face, QZ_tag_t curve, double start, double end, int *n_new_edges,
                             QZ_tag_t **new_edges, int *n_new_faces, QZ_tag_t **new_faces) {
  return TWUncheckedCall("QZ_FACE_imprint_curve", [&] {
    return QZ_FACE_imprint_curve(face, curve, start, end, n_new_edges, new_edges, n_new_faces, new_faces);
  });
}

int TW_QZ_BODY_sew_bodies(int n_bodies, const QZ_tag_t *bodies, double gap_width_bound,
                          const QZ_BODY_sew_bodies_o_t *options, int *n_sewn, QZ_tag_t **sewn) {
  return TWUncheckedCall("QZ_BODY_sew_bodies", [&] {
    return QZ_BODY_sew_bodies(n_bodies, bodies, gap_width_bound, options, n_sewn, sewn);
  });
}

int TW_QZ_FACE_replace_surfs(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *surfs, double tolerance,
                             QZ_logical_t local_check, int *local_check_result) {
  // The outcome of the local check is handed over in local_check_result, which is not read here,
  // so the caller has to look at it besides the returned code.
  return TWUncheckedCall("QZ_FACE_replace_surfs", [&] {
    return QZ_FACE_replace_surfs(n_faces, faces, surfs, tolerance, local_check, local_check_result);
  });
}

int TW_QZ_BODY_section_with_surf(QZ_tag_t target, QZ_tag_t surf, const QZ_BODY_section_o_t *options,
                                 QZ_section_r_t *results) {
  return TWUncheckedCall("QZ_BODY_section_with_surf", [&] {
    return QZ_BODY_section_with_surf(target, surf, options, results);
  });
}

int TW_QZ_BODY_section_with_sheet(QZ_tag_t target, QZ_tag_t sheet, const QZ_BODY_section_o_t *options,
                                  QZ_section_r_t *results) {
  // The status in results is not looked at here; TW_QZ_BODY_section_with_sheet_2 does judge it.
  return TWUncheckedCall("QZ_BODY_section_with_sheet", [&] {
    return QZ_BODY_section_with_sheet(target, sheet, options, results);
  });
}

int TW_QZ_FACE_intersect_surf(QZ_tag_t face, QZ_tag_t surf, const QZ_intersect_o_t *options, int *n_curves,
                              QZ_tag_t **curves, QZ_INTERVAL_t **intervals, int **types) {
  return TWUncheckedCall("QZ_FACE_intersect_surf", [&] {
    return QZ_FACE_intersect_surf(face, surf, options, n_curves, curves, intervals, types);
  });
}

int TW_QZ_FACE_intersect_curve(QZ_tag_t face, QZ_tag_t curve, const QZ_INTERVAL_t *interval,
                               const QZ_intersect_o_t *options, int *n_points, QZ_VECTOR_t **points, QZ_UV_t **uvs,
                               double **params, int **types) {
  return TWUncheckedCall("QZ_FACE_intersect_curve", [&] {
    return QZ_FACE_intersect_curve(face, curve, interval, options, n_points, points, uvs, params, types);
  });
}

int TW_QZ_SURF_intersect_curve(QZ_tag_t surf, QZ_tag_t curve, const QZ_INTERVAL_t *interval,
                               const QZ_intersect_o_t *options, int *n_points, QZ_VECTOR_t **points, QZ_UV_t **uvs,
                               double **params, int **types) {
  return TWUncheckedCall("QZ_SURF_intersect_curve", [&] {
    return QZ_SURF_intersect_curve(surf, curve, interval, options, n_points, points, uvs, params, types);
  });
}

int TW_QZ_EDGE_attach_curves(int n_edges, const QZ_tag_t *edges, const QZ_tag_t *curves) {
  return TWUncheckedCall("QZ_EDGE_attach_curves", [&] { return QZ_EDGE_attach_curves(n_edges, edges, curves); });
}

int TW_QZ_BODY_offset(QZ_tag_t body, double offset, double tolerance, QZ_logical_t check_fa_fa) {
  return TWUncheckedCall("QZ_BODY_offset", [&] { return QZ_BODY_offset(body, offset, tolerance, check_fa_fa); });
}

int TW_QZ_FACE_offset(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                      QZ_logical_t check_fa_fa) {
  return TWUncheckedCall("QZ_FACE_offset", [&] {
    return QZ_FACE_offset(n_faces, faces, offsets, tolerance, check_fa_fa);
  });
}

int TW_QZ_FACE_offset_2(int n_faces, const QZ_tag_t *faces, const double *offsets, double tolerance,
                        const QZ_FACE_offset_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  // The helper sees only the returned code: results goes directly to the kernel and its status is
  // left for the caller to read. TW_QZ_BODY_offset_2 below has the status judged as well.
  return TWUncheckedCall("QZ_FACE_offset_2", [&] {
    return QZ_FACE_offset_2(n_faces, faces, offsets, tolerance, options, tracking, results);
  });
}

int TW_QZ_BODY_offset_2(QZ_tag_t body, double offset, double tolerance, const QZ_BODY_offset_o_t *options,
                        QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  // The kernel has to fill r, the record whose status the helper judges; passing results in its
  // place would bypass that.
  return TWLocalStatusCall("QZ_BODY_offset_2", results, [&](QZ_local_r_t *r) {
    return QZ_BODY_offset_2(body, offset, tolerance, options, tracking, r);
  });
}

int TW_QZ_FACE_transform_2(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *transfs, double tolerance,
                           const QZ_FACE_transform_o_t *options, QZ_TOPOL_track_r_t *tracking,
                           QZ_local_r_t *results) {
  return TWLocalStatusCall("QZ_FACE_transform_2", results, [&](QZ_local_r_t *r) {
    return QZ_FACE_transform_2(n_faces, faces, transfs, tolerance, options, tracking, r);
  });
}

int TW_QZ_BODY_transform_2(QZ_tag_t body, QZ_tag_t transf, double tolerance, const QZ_BODY_transform_o_t *options,
                           QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return TWLocalStatusCall("QZ_BODY_transform_2", results, [&](QZ_local_r_t *r) {
    return QZ_BODY_transform_2(body, transf, tolerance, options, tracking, r);
  });
}

int TW_QZ_BODY_extend(QZ_tag_t body, int n_edges, const QZ_tag_t *edges, const QZ_BODY_extend_o_t *options,
                      QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return TWLocalStatusCall("QZ_BODY_extend", results, [&](QZ_local_r_t *r) {
    return QZ_BODY_extend(body, n_edges, edges, options, tracking, r);
  });
}

// ---- checked after an ok local status ---------------------------------------------------------

int TW_QZ_FACE_taper(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *references, const QZ_VECTOR_t *direction,
                     double angle, double tolerance, const QZ_FACE_taper_o_t *options, QZ_TOPOL_track_r_t *tracking,
                     QZ_local_r_t *results) {
  // The call has no body argument, so the check reaches the body through the first face in the
  // list.
  return TWLocalStatusCall(
      "QZ_FACE_taper", results,
      [&](QZ_local_r_t *r) {
        return QZ_FACE_taper(n_faces, faces, references, direction, angle, tolerance, options, tracking, r);
      },
      [&](TWWrappedCall &call) { call.CheckFirstFaceBody(n_faces, faces); });
}

namespace {

// Both change calls: the version-dependent word sits at byte 76 of the full 116-byte option
// record; the copy is padded to that size so that the word always lands inside it, whatever this
// kernel's record holds.
template <class Call>
int FaceChangeCall(int n_faces, const QZ_tag_t *faces, const QZ_FACE_change_o_t *options, QZ_local_r_t *results,
                   Call call) {
  // The union gives the same storage two views: the typed record for copying and for the kernel,
  // and raw bytes for setting the word by its offset. A four-byte word at 76 ends at byte 79, well
  // within 116.
  union {
    QZ_FACE_change_o_t options;
    unsigned char bytes[116];
  } copy;
  // Zeroing the whole union first means that bytes beyond the kernel's own record hold 0 and not
  // leftover stack contents.
  std::memset(&copy, 0, sizeof copy);
  // This stays null when the caller gives no options, so the kernel also gets null and no version
  // word is applied.
  const QZ_FACE_change_o_t *passed = nullptr;
  if (options) {
    // The copy comes first and the version word second; in the other order the assignment could
    // overwrite the word. The caller's record is const and stays unchanged.
    copy.options = *options;
    TWApplyFaceChangeVersionOption(copy.bytes);
    passed = &copy.options;
  }
  // passed points into the local copy, so the kernel call has to happen before this function
  // returns, as it does inside the helper.
  return TWLocalStatusCall(
      "qz_face_change", results, [&](QZ_local_r_t *r) { return call(passed, r); },
      [&](TWWrappedCall &wrapped) { wrapped.CheckFirstFaceBody(n_faces, faces); });
}

}  // namespace

// The two overloads differ only in the type of changes, which selects the kernel function:
// QZ_FACE_change_t leads to QZ_FACE_change, QZ_FACE_change_2_t to QZ_FACE_change_2. Both go under
// the same call name.
int TW_QZ_FACE_change(int n_faces, const QZ_tag_t *faces, const int *change_index, int n_changes,
                      const QZ_FACE_change_t *changes, double tolerance, const QZ_FACE_change_o_t *options,
                      QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return FaceChangeCall(n_faces, faces, options, results, [&](const QZ_FACE_change_o_t *passed, QZ_local_r_t *r) {
    // The kernel must get passed and not options, or the version word set in FaceChangeCall would
    // be lost.
    return QZ_FACE_change(n_faces, faces, change_index, n_changes, changes, tolerance, passed, tracking, r);
  });
}

int TW_QZ_FACE_change(int n_faces, const QZ_tag_t *faces, const int *change_index, int n_changes,
                      const QZ_FACE_change_2_t *changes, double tolerance, const QZ_FACE_change_o_t *options,
                      QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  return FaceChangeCall(n_faces, faces, options, results, [&](const QZ_FACE_change_o_t *passed, QZ_local_r_t *r) {
    return QZ_FACE_change_2(n_faces, faces, change_index, n_changes, changes, tolerance, passed, tracking, r);
  });
}

int TW_QZ_FACE_replace_surfs_3(int n_faces, const QZ_tag_t *faces, const QZ_tag_t *surfs, const QZ_logical_t *senses,
                               double tolerance, const QZ_FACE_replace_surfs_o_t *options,
                               QZ_TOPOL_track_r_t *tracking, QZ_local_r_t *results) {
  // The dump describes the body before the call and keeps its own kernel calls out of the journal.
  if (TWGetDebugSwitchValue(5)) DumpReplacedSurfaces(n_faces, faces, surfs, senses, tolerance, options);

  // The check finds its bodies through tracking and not through faces, so it relies on the record
  // that the kernel call has just filled.
  return TWLocalStatusCall(
      "replace_surfs_3", results,
      [&](QZ_local_r_t *r) {
        return QZ_FACE_replace_surfs_3(n_faces, faces, surfs, senses, tolerance, options, tracking, r);
      },
      [&](TWWrappedCall &call) { call.CheckTracked(tracking); });
}

int TW_QZ_FACE_replace_with_sheet(int n_faces, const QZ_tag_t *faces, QZ_tag_t sheet,
                                  const QZ_FACE_replace_with_sheet_o_t *options, QZ_TOPOL_track_r_t *tracking,
                                  QZ_local_r_t *results) {
  return TWLocalStatusCall(
      "QZ_FACE_replace_with_sheet", results,
      [&](QZ_local_r_t *r) { return QZ_FACE_replace_with_sheet(n_faces, faces, sheet, options, tracking, r); },
      [&](TWWrappedCall &call) { call.CheckTracked(tracking); });
}

int TW_QZ_BODY_section_with_sheet_2(QZ_tag_t target, QZ_tag_t sheet, const QZ_BODY_section_o_t *options,
                                    QZ_TOPOL_track_r_t *tracking, QZ_section_r_t *results) {
  // The status sits in a QZ_section_r_t, not in the QZ_local_r_t that the wrappers above hand to
  // TWLocalStatusCall, so the steps are written out here.
  TWWrappedCall call("QZ_BODY_section_with_sheet_2");
  const int code = QZ_BODY_section_with_sheet_2(target, sheet, options, tracking, results);
  // Without a result record there is no status to contradict success.
  if (code == 0 && (!results || results->status != QZ_section_result_failed_c)) call.CheckTracked(tracking);
  else call.Fail();
  // Finish gets the kernel's code even after Fail. A section with code 0 but a failed status
  // therefore still passes 0 on, and the caller has to read results->status as well.
  return call.Finish(code);
}

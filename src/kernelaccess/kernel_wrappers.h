// Named wrappers of the heavy kernel calls. Each takes the kernel function's arguments in the
// kernel's order and returns its code unchanged (the swept-tool wrapper excepted), so it can
// stand in the place of the kernel call. Around the call a wrapper names it for the kernel's XML
// journal, journals it under switch 19 or 28, checks the bodies it made or changed under switch
// 20, and deletes the journal again when nothing failed (switch 28 keeps every journal).
#pragma once

#include <set>
#include <vector>

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include "base/wide_string.h"
#include "diagnostics/kernel_call_names.h"
#include "kernelaccess/scoped_kernel_state.h"

// ---- the frame every wrapper runs in ----------------------------------------------------------

enum class TWCallNaming {
  Own,     // set the own name when none is current, and clear it again
  None,    // journal under whatever names are current
  Always,  // set the given name (even an empty one) and clear it at the end in every case
};

class TWWrappedCall {
 public:
  TWWrappedCall(const char *ownName, TWCallNaming naming = TWCallNaming::Own);
  TWWrappedCall(const TWWideString &name, TWCallNaming naming);
  ~TWWrappedCall();  // an unfinished call (an exception) only stops its journal
  TWWrappedCall(const TWWrappedCall &) = delete;
  TWWrappedCall &operator=(const TWWrappedCall &) = delete;

  // Body checks under switch 20; a failed check makes the flag false.
  void CheckBodies(int count, const int *bodies);
  void CheckBody(int body) { CheckBodies(1, &body); }
  void CheckTracked(const QZ_TOPOL_track_r_t *tracking);
  void CheckOwning(int count, const int *entities);
  // The owning body of the first face; nothing to check without faces.
  void CheckFirstFaceBody(int n_faces, const QZ_tag_t *faces);
  void Fail() { ok_ = false; }
  [[nodiscard]] bool ok() const { return ok_; }
  // Deletes the journal when all went well (and switch 28 is off), stops it, clears a name this
  // call set; returns the code.
  [[nodiscard]] int Finish(int code);

 private:
  void Begin(const TWWideString *name, TWCallNaming naming, const char *ownName);
  TWQZDebugReport report_;
  bool setName_ = false;
  bool ok_ = true;
  bool finished_ = false;
};

// A local status that counts as success: ok, or ok with the kernel's own check skipped.
[[nodiscard]] bool TWLocalStatusOk(int status);

// Calls without a body check: the journal stays when the call returns an error.
template <class Kernel>
[[nodiscard]] int TWUncheckedCall(const char *name, Kernel kernel, TWCallNaming naming = TWCallNaming::Own) {
  TWWrappedCall call(name, naming);
  const int code = kernel();
  if (code) call.Fail();
  return call.Finish(code);
}

// Calls with a local status: `check(call)` runs only after success with a status that `ok`
// accepts; anything else keeps the journal. Without the caller's result record one of our own
// is passed, so that the status can always be read, and released after the call's journal ends.
template <class Kernel, class Check, class Ok = bool (*)(int)>
[[nodiscard]] int TWLocalStatusCall(const char *name, QZ_local_r_t *results, Kernel kernel, Check check,
                      Ok ok = TWLocalStatusOk) {
  TWWrappedCall call(name);
  // Without the caller's record the wrapper's own is filled and released on return.
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> own;
  QZ_local_r_t *r = results ? results : own.Out();
  const int code = kernel(r);
  if (code == 0 && ok(r->status)) check(call);
  else call.Fail();
  return call.Finish(code);
}

// A local-status call whose bodies are not checked.
template <class Kernel>
[[nodiscard]] int TWLocalStatusCall(const char *name, QZ_local_r_t *results, Kernel kernel) {
  return TWLocalStatusCall(name, results, kernel, [](TWWrappedCall &) {});
}

// ---- check and support functions -------------------------------------------------------------

void TWCheckBodiesAfterCall(int count, const int *bodies, bool *ok);
void TWCheckBodySet(const std::set<int> &bodies, bool *ok);
void TWCheckOwningBodies(int count, const int *entities, bool *ok);
void TWCheckTrackedBodies(const QZ_TOPOL_track_r_t *tracking, bool *ok);
// The body of a topological entity; 0 (and body 0) for a body or a non-topological entity.
[[nodiscard]] int TWGetOwningBody(int entity, int *body);
// Deletes the kernel groups of the part (its entities stay); a failed enquiry goes to the error
// hook and its code is returned.
[[nodiscard]] int TWDeleteVYGroups(int part);
// TWDeleteVYGroups on each body; 0.
[[nodiscard]] int TWDeleteVYGroupsOfBodies(int count, const int *bodies);
// Matched-region options of a body boolean: version 4, no regions, basic match style.
QZ_boolean_matched_region_t *TWInitBooleanMatchOptions(QZ_boolean_matched_region_t *options);

// ---- booleans ---------------------------------------------------------------------------------

// Merges a body's redundant edges and vertices between two steps. A body the kernel cannot tidy
// is still valid, and the next step works on it as it is.
inline void TWTidyRedundantTopology(QZ_tag_t body) { (void)QZ_TOPOL_delete_redundant(body); }

// The kernel's default body-boolean options (version 14 with its trailing tokens).
inline QZ_BODY_boolean_o_t TWDefaultBooleanOptions() {
  QZ_BODY_boolean_o_t options{};
  // It only fills a record the caller owns; the kernel's version has no failing path.
  (void)QZ_BODY_boolean_o_m(&options);
  return options;
}

[[nodiscard]] int TW_QZ_BODY_boolean(QZ_tag_t target, int n_tools, const QZ_tag_t *tools, const QZ_BODY_boolean_o_t *options,
                       int *n_bodies, QZ_tag_t **bodies);
[[nodiscard]] int TW_QZ_BODY_boolean_2(QZ_tag_t target, int n_tools, const QZ_tag_t *tools, const QZ_BODY_boolean_o_t *options,
                         QZ_TOPOL_track_r_t *tracking, QZ_boolean_r_t *results);

[[nodiscard]] int TW_QZ_FACE_boolean(int n_targets, const QZ_tag_t *targets, int n_tools, const QZ_tag_t *tools,
                       const QZ_FACE_boolean_o_t *options, int *n_bodies, QZ_tag_t **bodies);
[[nodiscard]] int TW_QZ_FACE_boolean_2(int n_targets, const QZ_tag_t *targets, int n_tools, const QZ_tag_t *tools,
                         const QZ_FACE_boolean_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_boolean_r_t *results);
[[nodiscard]] int TW_QZ_TOPOL_clash(int n_topols_1, const QZ_tag_t *topols_1, int n_topols_2, const QZ_tag_t *topols_2,
                      const QZ_TOPOL_clash_o_t *options, int *n_clashes, QZ_clash_t **clashes);
[[nodiscard]] int TW_QZ_BODY_identify_facesets(QZ_tag_t target, QZ_tag_t tool, int n_edges, const QZ_tag_t *target_edges,
                                 const QZ_tag_t *tool_edges, int n_vertices, const QZ_tag_t *target_vertices,
                                 const QZ_tag_t *tool_vertices, const QZ_BODY_identify_facesets_o_t *options,
                                 QZ_BODY_identify_facesets_r_t *results);

// ---- sheets, wires, transforms, enquiries -----------------------------------------------------

[[nodiscard]] int TW_QZ_FACE_make_sheet_body(int n_faces, const QZ_tag_t *faces, QZ_tag_t *body);
[[nodiscard]] int TW_QZ_FACE_make_sheet_bodies(const TWWideString &apiName, int n_faces, const QZ_tag_t *faces,
                                 const QZ_FACE_make_sheet_bodies_o_t *options, int *n_bodies, QZ_tag_t **bodies,
                                 bool deleteGroups);
[[nodiscard]] int TW_QZ_EDGE_make_wire_body(int n_edges, const QZ_tag_t *edges, const QZ_EDGE_make_wire_body_o_t *options,
                              QZ_tag_t *body, int *n_new_edges, QZ_tag_t **new_edges);
[[nodiscard]] int TW_QZ_CURVE_make_wire_body(int n_curves, const QZ_tag_t *curves, const QZ_INTERVAL_t *bounds, QZ_tag_t *body);
[[nodiscard]] int TW_QZ_CURVE_make_wire_body_2(int n_curves, const QZ_tag_t *curves, const QZ_INTERVAL_t *bounds,
                                 const QZ_CURVE_make_wire_body_o_t *options, QZ_tag_t *body, int *n_new_edges,
                                 QZ_tag_t **new_edges, int **edge_index);
[[nodiscard]] int TW_QZ_BODY_transform(QZ_tag_t body, QZ_tag_t transf, double tolerance);
[[nodiscard]] int TW_QZ_BODY_ask_vertices(QZ_tag_t body, int *n_vertices, QZ_tag_t **vertices);
[[nodiscard]] int TW_QZ_TOPOL_eval_mass_props(int n_topols, const QZ_tag_t *topols, double accuracy,
                                const QZ_TOPOL_eval_mass_props_o_t *options, double *amount, double *mass,
                                QZ_VECTOR_t *c_of_g, double m_of_i[9], double *periphery);
// The summed volume of the solids; false when the kernel cannot measure it.
[[nodiscard]] bool TWSolidsVolume(const std::vector<QZ_tag_t> &solids, double *volume);
[[nodiscard]] int TW_QZ_EDGE_find_deviation(QZ_tag_t edge_1, QZ_tag_t edge_2, const QZ_EDGE_find_deviation_o_t *options,
                              int *n_deviations, double **deviations, QZ_VECTOR_t **positions_1,
                              QZ_VECTOR_t **positions_2);

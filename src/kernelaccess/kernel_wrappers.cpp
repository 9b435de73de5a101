/*
 * Runs each kernel call inside a TWWrappedCall frame: the constructor sets the call name and
 * starts the journal, the kernel call follows, its outcome and the body checks settle one flag,
 * and Finish uses that flag to drop or keep the journal. The flag starts true and can only turn
 * false, so one failure anywhere is enough to keep the journal. The check functions reduce
 * entities to their owning bodies, collect these in a set and pass them on to
 * TWCheckBodiesAfterCall. A failed check never alters the code a wrapper returns; it shows only in
 * the journal left behind.
 */
#include "kernelaccess/kernel_wrappers.h"

#include <string>
#include <vector>

#include "base/debug_switches.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/module_values.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"

namespace {

// Copies the text into a string of its own; a null narrow text becomes an empty string, because
// building std::string from a null pointer is undefined.
std::string NarrowOf(TWWideString &s) {
  const char *text = TWWideString_narrow_c_str(&s);
  return text ? std::string(text) : std::string();
}

}  // namespace

// ---- frame ------------------------------------------------------------------------------------

TWWrappedCall::TWWrappedCall(const char *ownName, TWCallNaming naming) {
  // Begin gets the raw pointer as well as the wide copy, so that it can still tell a null name
  // from an empty one.
  TWWideString name(ownName ? ownName : "");
  Begin(&name, naming, ownName);
}

// Begin gets no own name here, so of the naming modes only Always sets a name through this
// constructor.
TWWrappedCall::TWWrappedCall(const TWWideString &name, TWCallNaming naming) { Begin(&name, naming, nullptr); }

void TWWrappedCall::Begin(const TWWideString *name, TWCallNaming naming, const char *ownName) {
  if (naming == TWCallNaming::Always) {
    // This replaces a name an outer caller may have set; Finish then clears it and does not bring
    // the earlier one back.
    TWSetCurrentApiName(*name);
    setName_ = true;
  } else if (naming == TWCallNaming::Own && ownName && TWWideString_length(&TWCurrentApiName) == 0) {
    // Only the outermost call names itself. A wrapper running inside another finds a name of
    // non-zero length, leaves setName_ false, and so its Finish does not clear the outer call's
    // name.
    TWSetCurrentApiName(*name);
    setName_ = true;
  }
  TWWideString reportName;
  TWGetDebugReportName(&reportName);
  // The pointer given to MakePath is valid only during that call: the temporary string is
  // destroyed at the end of the statement.
  report_.MakePath(NarrowOf(reportName).c_str());
  report_.StartQuietly();
}

// After Finish the flag finished_ is set, so the journal is not stopped a second time here.
TWWrappedCall::~TWWrappedCall() {
  if (!finished_) report_.StopQuietly();
}

void TWWrappedCall::CheckBodies(int count, const int *bodies) { TWCheckBodiesAfterCall(count, bodies, &ok_); }

void TWWrappedCall::CheckTracked(const QZ_TOPOL_track_r_t *tracking) { TWCheckTrackedBodies(tracking, &ok_); }

void TWWrappedCall::CheckOwning(int count, const int *entities) { TWCheckOwningBodies(count, entities, &ok_); }

// Finds the body through faces[0] alone; the other faces are taken to lie in the same body. A
// failed lookup or a zero body skips the check and leaves the flag as it was.
void TWWrappedCall::CheckFirstFaceBody(int n_faces, const QZ_tag_t *faces) {
  if (n_faces <= 0 || !faces) return;
  int body = 0;
  if (TWGetOwningBody(faces[0], &body) == 0 && body != 0) CheckBody(body);
}

// To be called once, after the kernel call and all checks, since the flag is read here. Example:
// the kernel returns 0 but a body check fails; ok_ is false, the journal stays, and the caller
// still gets 0.
int TWWrappedCall::Finish(int code) {
  // A journal left behind never changes the call.
  if (!TWGetDebugSwitchValue(kTWSwitchJournalAlways) && ok_) (void)report_.StopAndDelete();
  // Reached on both paths, whether or not the journal was deleted just before.
  report_.StopQuietly();
  if (setName_) TWClearCurrentApiName();
  finished_ = true;
  return code;
}

// With any other status TWLocalStatusCall, by default, skips its check and marks the call failed
// even though the kernel returned 0.
bool TWLocalStatusOk(int status) { return status == QZ_local_status_ok_c || status == QZ_local_status_nocheck_c; }

// ---- checks -----------------------------------------------------------------------------------

void TWCheckBodiesAfterCall(int count, const int *bodies, bool *ok) {
  // With the switch off or no array nothing is examined and *ok keeps its value, so a true flag
  // does not prove that a check ran.
  if (!TWGetDebugSwitchValue(kTWSwitchCheckAfterCall) || !bodies) return;
  QZ_BODY_check_o_t options;
  TWInitWrapperCheckOptions(&options);
  // A bad body does not end the loop, so every body is checked. The flag is only ever lowered,
  // which keeps an earlier failure; ok may be null.
  for (int i = 0; i < count; ++i)
    if (TWCheckBody(bodies[i], &options, nullptr, nullptr, 1) != 0 && ok) *ok = false;
}

// The set has removed duplicates, so each body is checked once however many of its entities were
// listed.
void TWCheckBodySet(const std::set<int> &bodies, bool *ok) {
  if (bodies.empty()) return;
  const std::vector<int> all(bodies.begin(), bodies.end());
  TWCheckBodiesAfterCall(static_cast<int>(all.size()), all.data(), ok);
}

void TWCheckOwningBodies(int count, const int *entities, bool *ok) {
  // The switch is tested here as well as in TWCheckBodiesAfterCall, to save the owner lookups when
  // no check will follow.
  if (!TWGetDebugSwitchValue(kTWSwitchCheckAfterCall) || !entities) return;
  std::set<int> bodies;
  // Five faces lying on two bodies lead to two checks. An entity that is itself a body yields body
  // 0 and is left out, so bodies belong in TWCheckBodiesAfterCall instead.
  for (int i = 0; i < count; ++i) {
    int body = 0;
    if (TWGetOwningBody(entities[i], &body) == 0 && body != 0) bodies.insert(body);
  }
  TWCheckBodySet(bodies, ok);
}

void TWCheckTrackedBodies(const QZ_TOPOL_track_r_t *tracking, bool *ok) {
  if (!TWGetDebugSwitchValue(kTWSwitchCheckAfterCall) || !tracking || tracking->n_track_records == 0) return;
  std::set<int> bodies;
  for (int i = 0; i < tracking->n_track_records; ++i) {
    const QZ_TOPOL_track_record_t &r = tracking->track_records[i];
    // Compares the track tokens by number: those from create to merge pass, the rest are skipped,
    // and so are records without products. The test depends on the order of the tokens in the
    // kernel's enumeration.
    if (r.track < QZ_TOPOL_track_create_c || r.track > QZ_TOPOL_track_merge_c || r.n_product_topols <= 0 ||
        !r.product_topols)
      continue;
    for (int k = 0; k < r.n_product_topols; ++k) {
      int body = 0;
      if (TWGetOwningBody(r.product_topols[k], &body) == 0 && body != 0) bodies.insert(body);
    }
  }
  TWCheckBodySet(bodies, ok);
}

// A return of 0 does not mean an owner was found, which is why the callers here also test for a
// body other than 0.
int TWGetOwningBody(int entity, int *body) {
  if (!body) return 0;
  *body = 0;
  QZ_logical_t topol = QZ_LOGICAL_false;
  // A failed enquiry here counts as not topological and returns 0, whereas a failed class enquiry
  // below returns its code.
  if (QZ_ENTITY_is_topol(entity, &topol) != 0 || !topol) return 0;
  QZ_class_t klass = 0;
  int err = QZ_ENTITY_ask_class(entity, &klass);
  if (err) return err;
  // A body passes the topology test but has no case, so it ends in the default with *body still 0.
  switch (klass) {
    case QZ_CLASS_vertex: return QZ_VERTEX_ask_body(entity, body);
    case QZ_CLASS_edge: return QZ_EDGE_ask_body(entity, body);
    case QZ_CLASS_loop: return QZ_LOOP_ask_body(entity, body);
    case QZ_CLASS_face: return QZ_FACE_ask_body(entity, body);
    case QZ_CLASS_shell: return QZ_SHELL_ask_body(entity, body);
    case QZ_CLASS_fin: return QZ_FIN_ask_body(entity, body);
    case QZ_CLASS_region: return QZ_REGION_ask_body(entity, body);
    default: return 0;
  }
}

int TWDeleteVYGroups(int part) {
  int n = 0;
  TWKernelArray<QZ_tag_t> groups;
  const int err = QZ_PART_ask_groups(part, &n, groups.out());
  if (err) {
    TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWDeleteVYGroups");
    return err;
  }
  // Null tags in the list are passed over, and the outcome of a single deletion does not reach the
  // returned code.
  for (int i = 0; i < n; ++i)
    if (groups[i]) TWDeleteScratch(groups[i]);
  return 0;
}

int TWDeleteVYGroupsOfBodies(int count, const int *bodies) {
  // Clean-up: groups left behind do not change the result.
  for (int i = 0; bodies && i < count; ++i) (void)TWDeleteVYGroups(bodies[i]);
  return 0;
}

// As filled here the record asks for no matching at all: no regions, and automatic matching off. A
// caller adding regions must set the count and the array together.
QZ_boolean_matched_region_t *TWInitBooleanMatchOptions(QZ_boolean_matched_region_t *options) {
  options->o_t_version = 4;
  options->n_match_regions = 0;
  options->match_regions = nullptr;
  options->auto_match = QZ_LOGICAL_false;
  options->auto_match_tol = 0.0;
  options->match_style = QZ_boolean_match_style_basic_c;
  return options;
}

// ---- booleans ---------------------------------------------------------------------------------

int TW_QZ_BODY_boolean(QZ_tag_t target, int n_tools, const QZ_tag_t *tools, const QZ_BODY_boolean_o_t *options,
                       int *n_bodies, QZ_tag_t **bodies) {
  // The frame has to exist before the kernel is called, or the call would run outside its journal.
  TWWrappedCall call("QZ_BODY_boolean");
  const int code = QZ_BODY_boolean(target, n_tools, tools, options, n_bodies, bodies);
  if (code) call.Fail();
  else call.CheckBody(target);
  return call.Finish(code);
}

int TW_QZ_BODY_boolean_2(QZ_tag_t target, int n_tools, const QZ_tag_t *tools, const QZ_BODY_boolean_o_t *options,
                         QZ_TOPOL_track_r_t *tracking, QZ_boolean_r_t *results) {
  TWWrappedCall call("QZ_BODY_boolean_2");
  const int code = QZ_BODY_boolean_2(target, n_tools, tools, options, tracking, results);
  // A failed result changed nothing worth checking and its journal is kept, whether the kernel
  // reports it with an error code or only through the status; any other outcome is checked,
  // even after an error.
  if (results && results->result == QZ_boolean_result_failed_c) {
    // Without a results record the status is unknown, so control takes the other branch and the
    // target is checked even when the code is an error.
    call.Fail();
  } else {
    // A kernel error keeps the journal too: it is the failure the journal is there for.
    if (code) call.Fail();
    call.CheckBody(target);
  }
  return call.Finish(code);
}

namespace {

// The frame of the wrappers whose journal is kept exactly when the call returns an error.
template <class Call>
int KeepJournalOnError(const char *name, Call &&call) {
  // The callable runs at once, between the frame's start and Finish, so lambdas capturing the
  // wrapper's arguments by reference stay valid.
  TWWrappedCall frame(name);
  const int code = call();
  if (code) frame.Fail();
  return frame.Finish(code);
}

}  // namespace

int TW_QZ_FACE_boolean(int n_targets, const QZ_tag_t *targets, int n_tools, const QZ_tag_t *tools,
                       const QZ_FACE_boolean_o_t *options, int *n_bodies, QZ_tag_t **bodies) {
  return KeepJournalOnError("QZ_FACE_boolean", [&] {
    return QZ_FACE_boolean(n_targets, targets, n_tools, tools, options, n_bodies, bodies);
  });
}

int TW_QZ_FACE_boolean_2(int n_targets, const QZ_tag_t *targets, int n_tools, const QZ_tag_t *tools,
                         const QZ_FACE_boolean_o_t *options, QZ_TOPOL_track_r_t *tracking, QZ_boolean_r_t *results) {
  TWWrappedCall call("QZ_FACE_boolean_2");
  const int code = QZ_FACE_boolean_2(n_targets, targets, n_tools, tools, options, tracking, results);
  // Unlike TW_QZ_BODY_boolean_2, any error skips the body check. A success without a results
  // record checks nothing and counts as a good call.
  if (code || (results && results->result == QZ_boolean_result_failed_c)) call.Fail();
  else if (results) call.CheckBodies(results->n_bodies, results->bodies);
  return call.Finish(code);
}

int TW_QZ_TOPOL_clash(int n_topols_1, const QZ_tag_t *topols_1, int n_topols_2, const QZ_tag_t *topols_2,
                      const QZ_TOPOL_clash_o_t *options, int *n_clashes, QZ_clash_t **clashes) {
  return KeepJournalOnError("qz_topol_clash", [&] {
    return QZ_TOPOL_clash(n_topols_1, topols_1, n_topols_2, topols_2, options, n_clashes, clashes);
  });
}

int TW_QZ_BODY_identify_facesets(QZ_tag_t target, QZ_tag_t tool, int n_edges, const QZ_tag_t *target_edges,
                                 const QZ_tag_t *tool_edges, int n_vertices, const QZ_tag_t *target_vertices,
                                 const QZ_tag_t *tool_vertices, const QZ_BODY_identify_facesets_o_t *options,
                                 QZ_BODY_identify_facesets_r_t *results) {
  return KeepJournalOnError("QZ_BODY_identify_facesets", [&] {
    return QZ_BODY_identify_facesets(target, tool, n_edges, target_edges, tool_edges, n_vertices, target_vertices,
                                     tool_vertices, options, results);
  });
}

// ---- sheets, wires, transforms, enquiries -----------------------------------------------------

int TW_QZ_FACE_make_sheet_body(int n_faces, const QZ_tag_t *faces, QZ_tag_t *body) {
  TWWrappedCall call("QZ_FACE_make_sheet_body");
  const int code = QZ_FACE_make_sheet_body(n_faces, faces, body);
  // The output tag is read only after success; a null output pointer merely skips the check.
  if (code) call.Fail();
  else if (body) call.CheckBody(*body);
  return call.Finish(code);
}

int TW_QZ_FACE_make_sheet_bodies(const TWWideString &apiName, int n_faces, const QZ_tag_t *faces,
                                 const QZ_FACE_make_sheet_bodies_o_t *options, int *n_bodies, QZ_tag_t **bodies,
                                 bool deleteGroups) {
  TWWrappedCall call(apiName, TWCallNaming::Always);
  const int code = QZ_FACE_make_sheet_bodies(n_faces, faces, options, n_bodies, bodies);
  if (code) {
    call.Fail();
  } else if (n_bodies && bodies) {
    // The bodies are checked before their groups are deleted, and both happen before Finish, while
    // the journal is still running.
    call.CheckBodies(*n_bodies, *bodies);
    // Clean-up: groups left behind do not change the result.
    if (deleteGroups) (void)TWDeleteVYGroupsOfBodies(*n_bodies, *bodies);
  }
  return call.Finish(code);
}

int TW_QZ_EDGE_make_wire_body(int n_edges, const QZ_tag_t *edges, const QZ_EDGE_make_wire_body_o_t *options,
                              QZ_tag_t *body, int *n_new_edges, QZ_tag_t **new_edges) {
  TWWrappedCall call("QZ_EDGE_make_wire_body");
  const int code = QZ_EDGE_make_wire_body(n_edges, edges, options, body, n_new_edges, new_edges);
  if (code) call.Fail();
  else if (body) call.CheckBody(*body);
  return call.Finish(code);
}

int TW_QZ_CURVE_make_wire_body(int n_curves, const QZ_tag_t *curves, const QZ_INTERVAL_t *bounds, QZ_tag_t *body) {
  TWWrappedCall call("QZ_CURVE_make_wire_body");
  const int code = QZ_CURVE_make_wire_body(n_curves, curves, bounds, body);
  if (code) call.Fail();
  else if (body) call.CheckBody(*body);
  return call.Finish(code);
}

int TW_QZ_CURVE_make_wire_body_2(int n_curves, const QZ_tag_t *curves, const QZ_INTERVAL_t *bounds,
                                 const QZ_CURVE_make_wire_body_o_t *options, QZ_tag_t *body, int *n_new_edges,
                                 QZ_tag_t **new_edges, int **edge_index) {
  // With naming None no name is set, so setName_ stays false and Finish leaves the current name
  // alone.
  TWWrappedCall call(nullptr, TWCallNaming::None);
  const int code = QZ_CURVE_make_wire_body_2(n_curves, curves, bounds, options, body, n_new_edges, new_edges, edge_index);
  if (code) call.Fail();
  else if (body) call.CheckBody(*body);
  return call.Finish(code);
}

// The tag passed in is also the one checked afterwards, as no new body is handed back.
int TW_QZ_BODY_transform(QZ_tag_t body, QZ_tag_t transf, double tolerance) {
  TWWrappedCall call(nullptr, TWCallNaming::None);
  const int code = QZ_BODY_transform(body, transf, tolerance);
  if (code) call.Fail();
  else call.CheckBody(body);
  return call.Finish(code);
}

int TW_QZ_BODY_ask_vertices(QZ_tag_t body, int *n_vertices, QZ_tag_t **vertices) {
  TWWrappedCall call("QZ_BODY_ask_vertices");
  const int code = QZ_BODY_ask_vertices(body, n_vertices, vertices);
  if (code) call.Fail();
  else if (body) call.CheckBody(body);
  return call.Finish(code);
}

int TW_QZ_TOPOL_eval_mass_props(int n_topols, const QZ_tag_t *topols, double accuracy,
                                const QZ_TOPOL_eval_mass_props_o_t *options, double *amount, double *mass,
                                QZ_VECTOR_t *c_of_g, double m_of_i[9], double *periphery) {
  return KeepJournalOnError("QZ_TOPOL_eval_mass_props", [&] {
    return QZ_TOPOL_eval_mass_props(n_topols, topols, accuracy, options, amount, mass, c_of_g, m_of_i, periphery);
  });
}

// Only the amount is requested; mass, centre, inertia and periphery are switched off in the
// options, which goes with the null pointers passed for them. An empty list is not caught here:
// the kernel is called with a count of 0 and its code decides. Use *volume only after true.
bool TWSolidsVolume(const std::vector<QZ_tag_t> &solids, double *volume) {
  const QZ_TOPOL_eval_mass_props_o_t options{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
  return TW_QZ_TOPOL_eval_mass_props(static_cast<int>(solids.size()), solids.data(), 1.0, &options, volume, nullptr,
                                     nullptr, nullptr, nullptr) == 0;
}

int TW_QZ_EDGE_find_deviation(QZ_tag_t edge_1, QZ_tag_t edge_2, const QZ_EDGE_find_deviation_o_t *options,
                              int *n_deviations, double **deviations, QZ_VECTOR_t **positions_1,
                              QZ_VECTOR_t **positions_2) {
  return KeepJournalOnError("QZ_EDGE_find_deviation", [&] {
    return QZ_EDGE_find_deviation(edge_1, edge_2, options, n_deviations, deviations, positions_1, positions_2);
  });
}

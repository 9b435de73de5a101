/*
 * Each wrapper opens a TWWrappedCall, runs one kernel call, reports the outcome to that object and
 * returns what Finish makes of the code. For the calls that build or change bodies, the outcome
 * selects either Fail or a check of the resulting bodies; the partition calls only report failure.
 * Some outputs that the caller may leave null are replaced by locals, because the wrapper itself
 * has to read them afterwards.
 */
#include "kernelaccess/kernel_wrappers_repair.h"

#include "base/kernel_array.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/version_options.h"

namespace {

// The caller's body array, or one of our own (released again) when none was given, so that
// the new bodies can always be checked.
class BodiesOut {
 public:
  explicit BodiesOut(QZ_tag_t **given) : given_(given) {}
  QZ_tag_t **get() { return given_ ? given_ : own_.out(); }
  // Call this only after the kernel call: the caller's pointer is read at this moment and holds
  // the new array only once the kernel has written it.
  const QZ_tag_t *bodies() const { return given_ ? *given_ : own_.get(); }

 private:
  QZ_tag_t **given_;
  TWKernelArray<QZ_tag_t> own_;
};

}  // namespace

int TW_QZ_BODY_fill_hole(QZ_tag_t body, int n_edges, const QZ_tag_t *edges, double tolerance,
                         const QZ_BODY_fill_hole_o_t *options, QZ_TOPOL_track_r_t *tracking, int *status,
                         int *n_faults, QZ_tag_t **faults) {
  TWWrappedCall call("QZ_BODY_fill_hole");
  QZ_BODY_fill_hole_o_t copy{};
  if (options) {
    copy = *options;
    TWApplyFillHoleVersionOption(&copy);
  }
  int ownStatus = 0;
  int *s = status ? status : &ownStatus;
  const int code =
      QZ_BODY_fill_hole(body, n_edges, edges, tolerance, options ? &copy : nullptr, tracking, s, n_faults, faults);
  // Status and code are judged apart. A nonzero code with an ok status still leads to the tracked
  // check, while a zero code with another status leads to Fail.
  if (*s == QZ_fill_hole_ok_c) call.CheckTracked(tracking);
  else call.Fail();
  return call.Finish(code);
}

int TW_QZ_FACE_make_solid_bodies(int n_faces, const QZ_tag_t *faces, int heal, QZ_logical_t local_check,
                                 int *n_bodies, QZ_tag_t **bodies, int **check_results, int) {
  TWWrappedCall call("QZ_FACE_make_solid_bodies");
  // Declared after the call object and alive until Finish has run, so an array of its own outlasts
  // the check.
  BodiesOut made(bodies);
  const int code = QZ_FACE_make_solid_bodies(n_faces, faces, heal, local_check, n_bodies, made.get(), check_results);
  // The count is read here without a null test, so the caller must supply n_bodies, though bodies
  // may be null.
  if (code) call.Fail();
  else call.CheckBodies(*n_bodies, made.bodies());
  return call.Finish(code);
}

int TW_QZ_FACE_remove_to_solid_bodies(int n_faces, const QZ_tag_t *faces, int heal_faces, int heal_rest,
                                      QZ_logical_t local_check, int *n_face_bodies, QZ_tag_t **face_bodies,
                                      int *n_rest_bodies, QZ_tag_t **rest_bodies) {
  TWWrappedCall call("QZ_FACE_remove_to_solid_bodies");
  int nFaceBodies = 0, nRestBodies = 0;
  // Both counts are needed for the checks below, so a null one is redirected to a local.
  int *nf = n_face_bodies ? n_face_bodies : &nFaceBodies;
  int *nr = n_rest_bodies ? n_rest_bodies : &nRestBodies;
  BodiesOut fromFaces(face_bodies), rest(rest_bodies);
  const int code = QZ_FACE_remove_to_solid_bodies(n_faces, faces, heal_faces, heal_rest, local_check, nf,
                                                  fromFaces.get(), nr, rest.get());
  if (code) {
    call.Fail();
  } else {
    call.CheckBodies(*nf, fromFaces.bodies());
    call.CheckBodies(*nr, rest.bodies());
  }
  return call.Finish(code);
}

int TW_QZ_PARTITION_merge(QZ_tag_t partition, QZ_tag_t other) {
  TWWrappedCall call("QZ_PARTITION_merge", TWCallNaming::Always);
  const int code = QZ_PARTITION_merge(partition, other);
  if (code) call.Fail();
  return call.Finish(code);
}

int TW_QZ_PARTITION_receive(const char *path, const QZ_PARTITION_receive_o_t *options, QZ_tag_t *partition) {
  TWWrappedCall call("QZ_PARTITION_receive");
  const int code = QZ_PARTITION_receive(path, options, partition);
  if (code) call.Fail();
  return call.Finish(code);
}

#include "diagnostics/body_check.h"

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/kernel_array.h"

namespace {

// A session setting around the check: the check runs, and its answer stands, whatever the kernel
// answers to setting it.
void SetSelfIntersectionCheck(QZ_logical_t on) { (void)QZ_SESSION_set_check_self_int(on); }

}  // namespace

QZ_BODY_check_o_t *TWInitCheckOptions(QZ_BODY_check_o_t *options) {
  options->o_t_version = 2;
  options->max_faults = 10;
  options->geom = 18284;
  options->bgeom = 18291;
  options->mesh = 18303;
  options->topology = 18311;
  options->size_box = 18321;
  options->fa_x = 18331;
  options->loops = 18341;
  options->fa_fa = 18351;
  options->sh = 18361;
  options->corrupt = 23651;
  options->nmnl_geom = 23661;
  return options;
}

QZ_BODY_check_o_t *TWInitWrapperCheckOptions(QZ_BODY_check_o_t *options) {
  TWInitCheckOptions(options);
  options->max_faults = 1;
  return options;
}

int TWCheckBody(int body, const QZ_BODY_check_o_t *options, int *faultCount, QZ_check_fault_t **faults, int force) {
  if (force == 0 && TWGetDebugSwitchValue(SWITCH_CHECK_BODY) != 1) return 0;
  QZ_BODY_check_o_t defaults;
  if (!options) options = TWInitCheckOptions(&defaults);
  int localCount = 0;
  TWKernelArray<QZ_check_fault_t> localFaults;
  int *count = faultCount ? faultCount : &localCount;
  QZ_check_fault_t **faultArray = faults ? faults : localFaults.out();

  // The check runs single-threaded and with self-intersection checking; both settings are
  // restored afterwards.
  QZ_SESSION_smp_t smp{QZ_smp_off, 0};
  bool smpChanged = false;
  if (QZ_SESSION_ask_smp(&smp) == 0 && smp.state != QZ_smp_off) {
    QZ_SESSION_smp_t off = smp;
    off.state = QZ_smp_off;
    smpChanged = QZ_SESSION_set_smp(&off) == 0;
  }
  QZ_logical_t selfInt = QZ_LOGICAL_false;
  const bool haveSelfInt = QZ_SESSION_ask_check_self_int(&selfInt) == 0;
  SetSelfIntersectionCheck(QZ_LOGICAL_true);

  int result = QZ_BODY_check(body, options, count, faultArray);

  if (haveSelfInt) SetSelfIntersectionCheck(selfInt);
  if (smpChanged) (void)QZ_SESSION_set_smp(&smp);  // a session setting: the call goes on whatever it answers
  if (result == 0 && !faultCount && *count != 0) result = TW_BODY_CHECK_FAULTS;
  return result;
}

int TWCheckBodyDefault(int body, int force) { return TWCheckBody(body, nullptr, nullptr, nullptr, force); }

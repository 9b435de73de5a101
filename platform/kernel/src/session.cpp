#include <qz/qz.h>

#include <Standard_Version.hxx>

extern "C" QZ_error_t QZ_SESSION_ask_kernel_version(int *major, int *minor, int *build) {
  if (!major || !minor || !build) return 3;
  *major = OCC_VERSION_MAJOR;
  *minor = OCC_VERSION_MINOR;
  *build = OCC_VERSION_MAINTENANCE;
  return 0;
}

extern "C" QZ_error_t QZ_SESSION_ask_smp(QZ_SESSION_smp_t *smp) {
  if (!smp) return 3;
  smp->state = QZ_smp_off;
  smp->n_threads = 1;
  return 0;
}

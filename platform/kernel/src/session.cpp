#include <qz/qz.h>

#include <Standard_Version.hxx>

extern "C" QZ_error_t QZ_SESSION_ask_kernel_version(int *major, int *minor, int *build) {
  if (!major || !minor || !build) return 3;
  *major = OCC_VERSION_MAJOR;
  *minor = OCC_VERSION_MINOR;
  *build = OCC_VERSION_MAINTENANCE;
  return 0;
}

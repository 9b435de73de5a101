// The body check: a fixed set of kernel checks run on a body while the session settings are left
// as they were found. Wrappers run it after a kernel call, reports run it on the bodies they write.
#pragma once

#include <qz/qz.h>

// Default options: version 2, at most 10 faults, the eleven check tokens.
QZ_BODY_check_o_t *TWInitCheckOptions(QZ_BODY_check_o_t *options);
// The options used after wrapped kernel calls: as the default but at most 1 fault.
QZ_BODY_check_o_t *TWInitWrapperCheckOptions(QZ_BODY_check_o_t *options);

// Checks the body when forced or when switch 1 reads exactly 1; 0 otherwise without a kernel
// call. Returns 0, the kernel's code, or 9999 when faults were found and the caller did not ask
// for the count. Faults handed to the caller are kernel memory for a TWKernelArray to own.
[[nodiscard]] int TWCheckBody(int body, const QZ_BODY_check_o_t *options, int *faultCount, QZ_check_fault_t **faults, int force);
[[nodiscard]] int TWCheckBodyDefault(int body, int force);

/* B-curve construction, enquiry and editing of the QZ_ kernel. */
#ifndef QZ_QZ_BCURVE_H
#define QZ_QZ_BCURVE_H
#include "qz_base.h"
#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif

/* Blends, hollowing, face patterns and embossing of the QZ_ kernel. */
#ifndef QZ_QZ_BLEND_H
#define QZ_QZ_BLEND_H
#include "qz_base.h"
#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif

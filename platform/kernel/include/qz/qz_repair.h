/* Hole filling, faces from wires, surface attachment and solids from faces of the QZ_ kernel. */
#ifndef QZ_QZ_REPAIR_H
#define QZ_QZ_REPAIR_H
#include "qz_base.h"
#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
#endif

/* The QZ_ modelling kernel: a C API over OpenCASCADE. No OpenCASCADE type appears here. */
#ifndef QZ_QZ_H
#define QZ_QZ_H
#include "qz_base.h"
#include "qz_topol.h"
#include "qz_geom.h"
#include "qz_attrib.h"
#include "qz_part.h"
#include "qz_sweep.h"
#include "qz_local.h"
#include "qz_boolean.h"
#include "qz_debug.h"
#include "qz_range.h"
#include "qz_assembly.h"
#include "qz_repair.h"
#include "qz_blend.h"
#include "qz_bcurve.h"
#include "qz_group.h"
#include "qz_render.h"
#endif

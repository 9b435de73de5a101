/* The QZ_ modelling kernel: a C API over OpenCASCADE. No OpenCASCADE type appears here. */
#ifndef QZ_QZ_H
#define QZ_QZ_H
#include "qz_base.h"
#include "qz_topol.h"
#include "qz_geom.h"
#include "qz_attrib.h"
#include "qz_part.h"
#endif

// The problem-report families of sewing, helices, face-face intersections, curve imprints, face
// patterns, sweeps and face offsets, one unit each.
#pragma once

#include "diagnostics/curve_imprint_report.h"
#include "diagnostics/face_face_intersect_report.h"
#include "diagnostics/face_offset_report.h"
#include "diagnostics/face_pattern_report.h"
#include "diagnostics/helix_report.h"
#include "diagnostics/sew_report.h"
#include "diagnostics/sweep_report.h"

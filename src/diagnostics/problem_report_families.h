// The problem-report families of the booleans, offsets, imprints, thicken and wire bodies, one
// unit each.
#pragma once

#include "diagnostics/body_offset_report.h"
#include "diagnostics/face_boolean_report.h"
#include "diagnostics/imprint_body_report.h"
#include "diagnostics/thicken_report.h"
#include "diagnostics/wire_body_report.h"

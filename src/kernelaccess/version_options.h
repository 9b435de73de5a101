// The module feature context (feature type code and compute version) and the options of the
// thicken, face-change, loft and fill-hole calls that depend on it, so that old models
// recompute as they were built. The context is (0, 0) unless a caller stores one, and type 0
// matches no rule, so options then reach the kernel exactly as the caller filled them.
#pragma once

#include <cstdint>

#include <qz/qz_repair.h>

void TWSetFeatureTypeAndComputeVersion(int type, int version);
void TWGetFeatureTypeAndComputeVersion(int *type, int *version);
[[nodiscard]] int TWResetFeatureTypeAndComputeVersion();

// Byte offsets of the overridden words within the kernel's option records.
inline constexpr int kTWThickenOptionOffset = 92;      // of a 112-byte record
inline constexpr int kTWFaceChangeOptionOffset = 76;   // of a 116-byte record
inline constexpr int kTWLoftOptionOffset = 268;        // of a 288-byte record

// Each takes the wrapper's copy of the caller's options record.
void TWApplyThickenVersionOption(void *options);
void TWApplyFaceChangeVersionOption(void *options);
void TWApplyLoftVersionOption(void *options);
// Sets the fill method, and for feature type 99 the boundary method.
void TWApplyFillHoleVersionOption(QZ_BODY_fill_hole_o_t *options);

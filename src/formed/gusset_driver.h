// The gusset request: the section line at the bend, one gusset, its strike lines, its copies along
// the bend and the face-on-bend marks of all its faces.
#pragma once

#include "formed/gusset.h"

// Forwards its first nine arguments to TWCreateTraditionalGusset.
[[nodiscard]] int TWCreateGusset(int body, int owner, int reserved1, int featureId, int reserved2,
                                 KrMGussetParams *params, int computeValue, int featureType, int *errorNumber,
                                 int ignored);
// 0 (or a step's non-negative value) on success; a negative status, 0x80004005 or 0x80070057 on
// failure, *errorNumber (may be null) naming the failed step for the host. A failure after the
// first gusset was made leaves it in the body: the export rolls the part back. Every entity the
// request made for itself (section wire, wire copies, transforms) is gone afterwards.
[[nodiscard]] int TWCreateTraditionalGusset(int body, int owner, int reserved1, int featureId, int reserved2,
                                            KrMGussetParams *params, int computeValue, int featureType,
                                            int *errorNumber);

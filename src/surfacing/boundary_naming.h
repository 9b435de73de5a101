// Names of a surface built from boundary curves: each edge lying on boundary entities, and each
// face, is named by the boundary entities' moniker-table values as bind data under
// "SurfByBoundaryTokenBndFunc"; a face away from the boundary takes its named neighbours' values.
#pragma once

#include <vector>

#include "loft/naming_tables.h"

class TAG_LIST;

inline constexpr const char *KrMBoundaryBindFunc = "SurfByBoundaryTokenBndFunc";

// The record {1; 2, -1 (edge) or -2 (face); 2, each value}.
[[nodiscard]] std::vector<unsigned char> KrMBoundaryBindBytes(const KrMIdList &values, bool isEdge);
// Files it on the entity: the registration's non-negative result, or 0x80004005 for an empty list
// (nothing filed) or a failed registration.
[[nodiscard]] int KrMPostBoundaryBindData(int feature, int entity, int featureId, const KrMIdList &values, bool isEdge);
// Names the body's edges and faces after the boundary entities; their moniker-table attributes
// come off the body's edges and faces on every exit. 0, or the failing step's code.
[[nodiscard]] int TW_BODY_CreateTokenBasedSurfaceBoundaryMonikerAttributes(int, int feature, int, int featureId,
                                                                           int body, const TAG_LIST *boundary);

// The break corner between a tab and a bend: the corner is treated in the flat. The bend is
// unbent with the tab held still, the corner edges found again in the flat are blended, each
// blend is made apart from the part and the corner filled at the tab up to it, and the bend is
// rebent. A bend lying unfolded already (a deformed bend) is treated where it is.
#pragma once

#include "taglist/tag_list.h"

// True when the edge is a concave corner between two side faces, one beside a sheet-metal face
// (the tab) and the other beside a bend, both on layer 1; or beside two unfolded deformed bends.
// *tab and *bend are written only when both are given.
[[nodiscard]] bool TWSMBreakCornerEdgeFindTabAndBend(int edge, int *tab, int *bend);
// Treats the deferred edge and, with it, every edge of `deferred` at the same bend. 0 when the
// edge is gone (an earlier call treated it); else 0 or a non-negative value on success, a
// negative code on failure (0x80070057, with *status 612, for a blend face that is no
// four-sided patch). A failure after the unbend leaves the part flat: the caller rolls back.
[[nodiscard]] int TWSMBreakCornerBetweenTabAndBend(int body, int edge, TAG_LIST *deferred, int namingOwner,
                                                   int namingContext, int featureType, unsigned version,
                                                   double value, int type, int *status);
// Fills the corner at the tab face with a tab shaped by the blend face: the region between the
// blend's edge on the tab face and the replaced corner edge (blendTopology, still on the part)
// swept through the thickness. 0, 0x80004005, or 0x80070057 when the blend face has not exactly
// four edges.
[[nodiscard]] int TWSMAddTabAtBlendEdge(int body, int tabFace, int blendFace, int blendTopology, int namingOwner,
                                        int namingContext);

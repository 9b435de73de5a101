// The sheet-metal attributes a contour flange leaves where it joins the part: the bend
// attributes of its new bend, and one face-and-bend attribute per base face where the join
// brought two.
#pragma once

#include "moniker/sm_id.h"
#include "math/tw_math.h"

// The bend attributes of the new bend (the faces marked 10011, 10012, 10020 and 10021): its
// angle pi minus the given bend angle (the sweep), the layer of the base face; a straight edge
// between the bend and a face it should not meet goes first. 0x80004005 when a face is missing or
// a query fails, else the attributes' status.
[[nodiscard]] int TWSMPlaceContourFlangeBendAttributes(double bendAngle, TWTmat *tmat, int foldBack,
                                                       double neutralFactor, int body);
// Keeps, of the entity's face-and-bend attributes, only those with the id: the kernel's status,
// or 919 without the attribute definition.
[[nodiscard]] int TWSMKeepFABAttributeWithId(int entity, TWSMID id);
// The faces marked 10011 keep only their own layer's attribute, their other layer's faces only
// theirs; 0 or 0x80004005.
[[nodiscard]] int TWSMKeepFABAttributesOnBaseFaces(int body, TWSMID layerId, TWSMID otherLayerId);
// The same faces lose repeated attributes (same id twice); 0 or 0x80004005.
[[nodiscard]] int TWSMDeleteMultipleFABAttributesOnBaseFaces(int body);

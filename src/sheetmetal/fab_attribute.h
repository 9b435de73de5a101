// Creation of the face-and-bend attribute in its five kinds, with the defaults of each kind.
// The field layout and accessors are the attribute services' ("moniker/fab_accessors.h").
#pragma once

#include "moniker/fab_accessors.h"
#include "base/part_outcome.h"

// The face-and-bend attribute as the library holds it: the kernel tag of the attribute, whose
// fields the accessors read and write through its address.
using TWSMFABAttribute = int;

// Each places a new attribute of its kind on the entity (a face, or an edge for the inner
// side of a sharp bend) and puts its tag in *attribute. Status 0; 0x80070057 for a null
// entity; 0x80004005 when the entity already has a face or bend attribute (kinds 1, 2, 4, 5),
// when the definition is missing, or when a kernel call or accessor fails. A failure after the
// attribute was made deletes it again, so the entity is left as it was and *attribute is 0.
[[nodiscard]] PartOutcome TWSMPlaceSMFaceAttribute(int entity, int *attribute);
[[nodiscard]] PartOutcome TWSMPlaceSMBendAttribute(int entity, int *attribute);
[[nodiscard]] PartOutcome TWSMPlaceSMDeformFaceAttribute(int entity, int *attribute);
[[nodiscard]] PartOutcome TWSMPlaceSMDeformBendAttribute(int entity, int *attribute);
[[nodiscard]] PartOutcome TWSMPlaceSMDeformWebAttribute(int entity, int *attribute);

// Defaults: Version 100, null Id, Props 0, Layer 1, identity Tmat, null OtherId, identity
// RefoldMat (the deform-face form: Layer 0 and no transforms). 0 or the first failing
// accessor's status.
[[nodiscard]] int TWSMSetFABFaceDefaults(int *attribute);
[[nodiscard]] int TWSMSetFABBendDefaults(int *attribute);
[[nodiscard]] int TWSMSetFABDeformBendDefaults(int *attribute);
[[nodiscard]] int TWSMSetFABDeformFaceDefaults(int *attribute);

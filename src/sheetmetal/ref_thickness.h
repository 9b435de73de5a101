// Reference-thickness face marker and the DRS-geometry marker of a general bend's neutral
// construction surface.
#pragma once

// 0, 919 when the definition is missing, else the kernel's code. Places one more marker even
// when the face has one.
[[nodiscard]] int TWSMPlaceRefThkFaceAttribute(int face);
// *has 1 when the entity carries the marker; 1 when the question could be asked, else 0.
[[nodiscard]] int TWSMHasRefThkFaceAttribute(int entity, int *has);
// *out 1 when one of the edge's two faces carries the marker; 1 when the test ran, 0 when the
// edge has not exactly two faces or a test failed.
[[nodiscard]] int TWSMIsEdgeOnRefThkFace(int edge, int *out);
// Deletes the entity's markers; 1, or 0 when the definition is missing or the kernel fails.
[[nodiscard]] int TWSMDeleteRefThkFaceAttribute(int entity);
// *has 1 and *value the marker's integer (0 unless field 0 holds exactly one); true when the
// question could be asked.
[[nodiscard]] int TWSMGetDRSGeomAttribute(int entity, int *has, int *value);
// Places the marker unless the entity has one (then 0 and nothing changes); 900 when the
// presence test fails, 919 when the definition is missing, else the kernel's code.
[[nodiscard]] int TWSMPutDRSGeomAttribute(int entity, int value);

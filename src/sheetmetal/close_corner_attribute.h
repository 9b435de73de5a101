// Writers of the close-corner attribute: integers {role, value, 0} and up to ten doubles.
#pragma once

// Each creates a new attribute on the entity; 0, 919 when the definition is missing, else the
// kernel's code (a half-made attribute is deleted again).
[[nodiscard]] int TWSMPutCloseCornerAttribute(int entity, int role);
[[nodiscard]] int TWSMPutCloseCornerAttributeWith4Doubles(int entity, int role, double d0, double d1, double d2, double d3);
[[nodiscard]] int TWSMPutCloseCornerAttributeWithVectors(int entity, int role, double d0, double d1, double d2, double d3,
                                           double d4, double d5);
[[nodiscard]] int TWSMPutCloseCornerAttributeExtended(int entity, int role, const double values[9]);
// Sets the integers of the entity's first close-corner attribute (made when it has none) to
// {role, value, 0}.
[[nodiscard]] int TWSMSetCloseCornerRoleAndValue(int entity, int role, int value);

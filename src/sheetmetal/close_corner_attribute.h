// Writers of the close-corner attribute: integers {role, value, 0} and up to ten doubles.
#pragma once

// Each creates a new attribute on the entity; 0, 919 when the definition is missing, else the
// kernel's code (a half-made attribute is deleted again).
int TWSMPutCloseCornerAttribute(int entity, int role);
int TWSMPutCloseCornerAttributeWith4Doubles(int entity, int role, double d0, double d1, double d2, double d3);
int TWSMPutCloseCornerAttributeWithVectors(int entity, int role, double d0, double d1, double d2, double d3,
                                           double d4, double d5);
int TWSMPutCloseCornerAttributeExtended(int entity, int role, const double values[9]);
// Sets the integers of the entity's first close-corner attribute (made when it has none) to
// {role, value, 0}.
int TWSMSetCloseCornerRoleAndValue(int entity, int role, int value);

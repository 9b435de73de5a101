// The mark an angle edit leaves on a bend: the new angle and radius, read back when the bend is
// developed so that it unfolds at the edited shape.
#pragma once

// Non-zero when the mark was placed (an earlier mark is replaced).
int TWSMBendSetEdited(int bend, double angle, double radius);
// Non-zero on success with *edited 1 and the values when the bend carries the mark, *edited 0
// when it does not; 0 when the bend cannot be read.
int TWSMBendGetEditedAngle(int bend, int *edited, double *angle, double *radius);

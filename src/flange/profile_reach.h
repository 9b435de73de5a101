// How far a flange profile runs along its edge, checked before the flange is built.
#pragma once

// *past = true when an end of the open profile wire lies beyond an end of the straight edge,
// measured along the edge, and the part turns into a bend at that end of the edge (a bend face
// meets the edge's vertex there). A profile past an end into free space, or on a curved edge, is
// not past. 0, or 0x80004005 when the profile has no two ends or a query fails.
[[nodiscard]] int TWSMProfileRunsPastABend(int profile, int edge, bool *past);

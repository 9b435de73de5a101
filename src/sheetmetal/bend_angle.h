// A bend's angle: the value its attribute holds, or, while that is still 0, the angle measured
// on its cylinder and stored for later calls.
#pragma once

// 0 with *angle, or 0x80004005 when a query fails (also for a face without a bend attribute
// and for a bend with no stored angle that is not a cylinder).
[[nodiscard]] int TWSMFindBendAngle(int bend, double *angle);

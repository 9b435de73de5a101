// Class test of a kernel entity.
#pragma once

// 1 when the kernel answers the entity's class and it is exactly klass; 0 otherwise, also for
// a tag the kernel does not know.
[[nodiscard]] int TWIsEntityOfClass(int entity, int klass);
// 1 while the kernel knows the tag, 0 after the entity was deleted (or for 0).
[[nodiscard]] int TWEntityExists(int tag);

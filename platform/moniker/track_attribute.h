// The generic tracking attribute: one integer a step puts on entities to find them again after
// kernel operations that may rename them.
#pragma once

// The definition, made on first use; 0 when it cannot be had.
int TWGetGenericTrackAttDef();

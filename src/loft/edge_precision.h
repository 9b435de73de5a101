// Edge precision after a modelling step that left an edge looser than its geometry needs.
#pragma once

// Resets the precision of the edge and, at a vertex looser than 1e-8, of the other edges there.
// 1 on success, 0 on failure (a flag, not a status).
int KrMResetEdgePrecision(int edge);

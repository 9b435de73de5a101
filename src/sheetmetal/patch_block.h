// The patch block: where a ripped corner leaves a corner face beside a bend, a piece of the bend's
// shell, T thick, that spans the corner along the flange's edge and is united with the part so
// that the bend runs on through the corner.
#pragma once

// Builds the block for bend face B beside flange L, face R (the corner's far face) and corner face
// C, and unites it with the part: 0 when united or not needed (no end of the L-C edge on B, no
// edge of C parallel to it against another flange, or a block that would cut into another bend,
// which is dropped), 0x80070057 when the parallel edge's ends cannot be had, 0x80004005. Callers
// take a failure as no block.
[[nodiscard]] int TWSMCreatePatchBlock(int owner, int featureId, int featureType, unsigned computeVersion, int body,
                                       int bend, int flange, int face, int cornerFace, double thickness);

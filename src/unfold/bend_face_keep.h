// Which edges of the unfolded pieces must survive the merge of coplanar faces when the pieces
// are joined.
#pragma once

// True when the edge bounds a layer face on a closed corner's face. Where two bends' pieces meet
// at a closed corner, such faces vanish into the join and the bends' layer faces become coplanar
// neighbours; merged, the bends' flat faces would be one face and no bend could refold alone.
[[nodiscard]] bool TWSMKeepLayerFaceEdgeAtClosedCorner(int edge);

struct TWSMID;
// The bend's face now: the face itself while it lives, else the body's face with the bend's id
// (refolding a neighbouring bend remakes the faces it meets at a closed corner); 0 if none.
[[nodiscard]] int TWSMCurrentBendFace(int body, int bend, const TWSMID &id);

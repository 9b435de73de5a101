// A bend's face found again after the faces round it were remade.
#pragma once

struct TWSMID;
// The bend's face now: the face itself while it lives, else the body's face with the bend's id
// (refolding a neighbouring bend remakes the faces it meets at a closed corner); 0 if none.
[[nodiscard]] int TWSMCurrentBendFace(int body, int bend, const TWSMID &id);

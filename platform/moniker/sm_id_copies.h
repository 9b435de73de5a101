// Sheet-metal ids of copied faces: a copy carries its source's ids until it is given its own.
#pragma once

class TAG_LIST;

// Gives the faces (copies of other faces) fresh sheet-metal ids of the body's: faces that shared
// an id share the new one, and an other-layer id that names a face of the list follows it. 0, or
// -1 when an id cannot be had or written.
int TWSMChangeTWSMIdAttribute(int body, const TAG_LIST &faces);

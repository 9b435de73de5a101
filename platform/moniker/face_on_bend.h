// Faces the host marked as lying on a bend without belonging to it (a feature placed across a
// bend); the unbend removes them before it develops the bend.
#pragma once

class TAG_LIST;

// Appends the body's marked faces; 0, 919 without the definition, else the kernel's code.
int KrGetFacesWithFaceOnBendAttributes(int body, TAG_LIST *faces);
// True when the face carries the marker.
int KrFaceHasFaceOnBendAttribute(int face);

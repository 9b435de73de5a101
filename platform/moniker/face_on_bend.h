// Faces the host marked as lying on a bend without belonging to it (a feature placed across a
// bend); the unbend removes them before it develops the bend.
#pragma once

class TAG_LIST;

// Appends the body's marked faces; 0, 919 without the definition, else the kernel's code.
int KrGetFacesWithFaceOnBendAttributes(int body, TAG_LIST *faces);
// True when the face carries the marker.
int KrFaceHasFaceOnBendAttribute(int face);
// Marks each face (once) and writes the words into its marker: 0, 919 without the definition,
// else the kernel's code of the first failure.
int KrFaceOnBendSetIntAttributes(const TAG_LIST &faces, const int words[4]);
// The words of the face's marker into words (4); 0, or -1 when it has none written.
int KrFaceOnBendGetIntAttributes(int face, int words[4]);

// What the naming services learn when a feature changes faces in place rather than making new
// ones: faces whose geometry changed or moved keep their names and get them refreshed, and a face
// absorbed into its neighbour is announced before it goes, so that references to it can follow
// the survivor.
#pragma once

#include <vector>

// Refreshes the names of the changed faces (a completion name for a face that has none). 0, or
// -1 when a face is not alive.
int KrMUpdateChangedFaceNames(int namingOwner, int count, const int *faces);
// Announces a face about to be absorbed into a neighbour; 0, or -1 for a null face. The stand-in
// records the face.
int KrMNoteAbsorbedFace(int face);
// The faces announced since the last call, oldest first; the record is emptied.
std::vector<int> KrMTakeAbsorbedFaces();

// Names given to faces by an index a feature counts out itself, where no profile or base entity
// can name them: the faces split off at bend lines are numbered along each bend.
#pragma once

// The kind of an indexed name (the first integer of the name; see monikers.h for the others).
inline constexpr int KrMMonikerIndexed = 6;

// Names the face {indexed, index, naming feature id}, replacing a name it had. The naming owner
// and body are accepted as the host passes them. 0, or -1 on failure.
int KrMNameFaceByIndex(int namingOwner, int face, int index, int namingFeatureId, int body);

// The unfold's and the rebend's calls for closed-corner bend plugs, in the form their callers
// pass the naming data; each hands on to the close-corner plug step.
#pragma once

struct TWTagPairArray;

// After a bend is developed into the piece: names the flat faces its plug outline made (0 when
// the bend has no plug). namingFlag is the naming owner; the second flag is not read.
[[nodiscard]] int TWSMUnfoldBendPlugs(int bendFace, int piece, int namingFlag, int namingFeatureId, int unused,
                                      unsigned computeVersion, TWTagPairArray *pairs);
// After the rebend's unite: names the plug faces the rebuilt corners of the body made.
[[nodiscard]] int TWSMPrepareBendPlugsForRefold(int body, int plugContext, int namingOwner, int namingFeatureId);
// Per face of a refold: rebuilds the plug of the flat face on its refolded piece (0 when no edge
// of the face is a plug edge).
[[nodiscard]] int TWSMRefoldBendPlugs(int face, int piece, int sheetFace, TWTagPairArray *pairs, int namingFeatureId,
                                      int featureType, unsigned computeVersion, int namingOwner, int plugContext);

// Names of a contour flange swept along its connect edge, and the chain of its deformed regions:
// caps and end faces named as on a straight run, each (sheet face, thickened face) pair named
// after the profile edge it grew from and given its deformed-region attributes, and the regions
// of each layer linked one to the next from the flange's start face.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

struct TWSMSweptFlangeNaming {
  int namingContext;
  int namingOwner;
  int capIndex;  // -1, or 0 under a naming context
  int partBody;
  int smLayer;  // the connect edge's layer face's layer: 1 puts the sheet faces on layer 1
  TWTmat layerTransform;
  int deformFlag;  // set: a web region at the start keeps its own attribute
};

struct TWSMSweptFlangeFaces {
  const TAG_LIST *startCaps;
  const TAG_LIST *endCaps;
  int startFace;  // holds the profile's start vertex (0: none)
  int endFace;
  int n;
  const int *thickFaces;  // thickFaces[i] grew from sheetFaces[i]
  const int *sheetFaces;
};

// Caps, start and end faces, then the pairs. With no caps and no start or end face, the body's
// two faces outside the pairs become the start and end faces. 0; 0x80004005 when a cap cannot be
// named or the connect edge has not two faces; a negative naming status.
[[nodiscard]] int TWSMNameAndAttributeSweptContourFlange(int body, int connectEdge, TWSMSweptFlangeFaces faces,
                                                         const TWSMSweptFlangeNaming &naming);
// Names and attributes every pair, then links the deformed regions of each layer into a chain
// starting at the face beside the start face. 0; 0x80004005 when a pair cannot be named or
// attributed; the status of a failed link.
[[nodiscard]] int TWSMNameAndAttributeFlangeFacePairs(int layerFace, const TWSMSweptFlangeFaces &faces,
                                                      const TWSMSweptFlangeNaming &naming);
// The bind data of a pair swept from a rounded profile corner: (1, 1, 201, a, b) on the sheet
// face and (1, 1, 202, a, b) on the thickened face, a and b the segment ids of the profile edges
// on either side of the corner edge. 0, or 0x80004005.
[[nodiscard]] int TWSMNameRoundedCornerFaces(const TWSMSweptFlangeNaming &naming, int sheetFace, int thickFace,
                                             const TAG_LIST &startCaps, int cornerEdge);

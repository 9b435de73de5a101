// Layer pairing of a thin body made elsewhere: the face opposite a face across the thickness by
// ray picks, face and bend attributes on both layers with cross-linked ids, sharp edges treated as
// bends of a given radius, side faces marked 10701, the unmarked neighbours of a face, and the
// ids made one when the recognition walk comes round a closed loop.
//
// Statuses: "nonzero success, 0 failure" unless told otherwise. Nothing here takes a partition
// mark: attributes written before a failure stay and the caller rolls back.
#pragma once

#include "sheetmetal/recognition_marks.h"
#include "taglist/tag_list.h"

// The strictly longest outer-loop edge of the face of the face's kind (linear for a plane,
// curved otherwise) in *edge, its mid point, the in-face direction n x t (t the edge's tangent
// as its fin on the face runs, so it points across the face) and the face normal n.
[[nodiscard]] int TWSMGetLongestOuterEdgeFrame(int *edge, double point[3], int face, double direction[3],
                                               double normal[3]);
// The face across the thickness from the face: the nearest face (of the plane class for a planar
// face) hit by a ray against the normal from halfway across the face. *opposite 0 and *distance
// 4294967295 when no face qualifies; 0 when the ray across the face finds no edge ahead.
[[nodiscard]] int TWSMFindOppositeFaceByPicking(int body, int face, int *opposite, double *distance);

// One pick hit: where it lies.
struct TWSMPickHit {
  int topol;
  double position[3];
};
// The hit nearest the origin that is not `skip`, at least 1e-8 away and not behind the origin
// along the unit direction; its index, or -1 when none qualifies.
[[nodiscard]] int TWSMNearestHitAhead(const TWSMPickHit *hits, int count, int skip, const double origin[3],
                                      const double direction[3], double *distance);

// Bend attributes on each pair (layer-1 face, layer-2 face): faces without attributes are given
// new ones with the thickness and NF, and every pair takes the id pair of the first (or of an
// attributed face of the pair). 1; 0 for lists of different length or a failure (changes before
// it stay). Empty lists: 1.
[[nodiscard]] int TWSMPlaceSMBendAttrsOnBothLayers(TAG_LIST *layer1Faces, TAG_LIST *layer2Faces, double thickness,
                                                   double nf);
// The same for the face and then for each neighbour found: the neighbours and the second
// neighbours, each once. Non-zero on success, 0 on failure.
[[nodiscard]] int TWSMGetUnmarkedSecondNeighbourFaces(int face, TAG_LIST *out);

// Makes the ids consistent after the walk entered an attributed face: bend paths are labelled
// with temporary index attributes breadth-first from the face, and every face reached over more
// than one bend gets one id pair along its paths. The caller removes the index attributes.
[[nodiscard]] int TWSMUnifyIdsAfterClosedWalk(int face);
[[nodiscard]] int TWSMLabelBendPathsWithIndexAttributes(TAG_LIST *faces);
// The faces of the face's part whose identifiers the face's index attributes hold.
[[nodiscard]] bool TWSMGetFacesNamedByIndexAttributes(int face, TAG_LIST *out);
[[nodiscard]] int TWSMUnifyIdsAlongLabelledPaths(int face, int startFace);

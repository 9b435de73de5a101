// Helpers of the thickness cut that work on sheets made from one layer of a sheet-metal part:
// thickness-edge tracking through the imprint and the thicken, sheets from layer faces, naming of
// imprinted edges and thickened faces, grouping of a layer sheet's face sets against the tool,
// the layer that faces the tool, and the ordering, pairing and preparation of the sheets.
#pragma once

#include <vector>

#include "base/tw_vectors.h"
#include "taglist/tag_list.h"

[[nodiscard]] int KrMTagThicknessEdgesNearTool(int faceCount, const int *faces, int tool);
[[nodiscard]] int KrMPutThickenTrack(int entity, int value);
[[nodiscard]] int KrMGetThickenTrackValue(int attribute, int *value);
// Face pairs {solid side face, part side face} of the solid's edges that carry a thicken-track
// attribute.
[[nodiscard]] int KrMCollectThickenTrackPairs(int solid, std::vector<int> *solidFaces, std::vector<int> *partFaces);
// Of the edge's two faces, the one without a sheet-metal face or bend attribute; 3 when the edge
// has not two faces, 5076 when both or neither carry one.
[[nodiscard]] int KrMGetNonSheetMetalFaceOfEdge(int edge, int *face);
void KrMCollectConnectedFaces(int face, TAG_LIST *remaining, TAG_LIST *group);
[[nodiscard]] int KrMMakeSheetsFromConnectedFaces(int *sheet, int faceCount, const int *faces);
// One sheet of the faces, or of their connected groups united when the kernel refuses them.
[[nodiscard]] int KrMMakeLayerSheet(const std::vector<int> &faces, int *sheet);
[[nodiscard]] int KrMNameImprintedEdges(const int *toolEdges, int count, const int *layerEdges, int namingId, int oid, int toolCopy);
[[nodiscard]] int KrMNameThickenedFace(int face, int edge, int namingId, int oid, int body);
[[nodiscard]] int KrMMoveMergeAttributesToFaces(int part);
[[nodiscard]] int KrMHasAttribute(int definition, int entity);
// *flag = 1 when an edge of the set's faces stands at some position of edgesA and a face of the
// edge at the same position of edgesB is in the list; 0.
[[nodiscard]] int KrMDoesFaceSetTouchList(int pairCount, const int *faces, int faceCount, const TAG_LIST &list,
                                          const int *edgesA, const int *edgesB, int *flag);
struct KrMImprintEdgePairs {
  const int *layerEdges;
  const int *toolEdges;
  int count;
};
// Face sets of the layer sheet that the cut takes out; 3 when there is none. nearestOnly tells
// that "through the next" left out sets farther from the profile.
[[nodiscard]] int KrMGroupLayerFaceSets(int layerSheet, int toolCopy, int extent, bool checkFlag, const KrMImprintEdgePairs &pairs,
                          std::vector<std::vector<int>> *sets, bool *nearestOnly);
[[nodiscard]] int KrMGroupLayerFaceSetsSimple(int layerSheet, int toolCopy, int extent, const KrMImprintEdgePairs &pairs,
                                std::vector<std::vector<int>> *sets);
// Whether the profile's plane (a point and the unit normal) runs inside the material of the sheet
// a layer sheet stands for: the plane lies between the layer's face nearest it, parallel to it,
// and the face the thickness behind, clear of both.
[[nodiscard]] bool KrMProfileLiesInSheet(int layerSheet, const TWPoint3 &origin, const TWVector3 &normal, double thickness);
[[nodiscard]] int KrMChooseLayerFacingTool(int body, int tool, int reference, int *layer);
// A sheet and its distance from the reference while the sheets are ordered.
struct KrMSheetDistance {
  int sheet;
  int layer;
  double distance;
};
// Sort order of the records: -1 when a lies farther than b (comes first), 1 when nearer, else 0.
[[nodiscard]] int KrMCompareDistanceDescending(const KrMSheetDistance &a, const KrMSheetDistance &b);
[[nodiscard]] int KrMOrderSheetsByDistance(int reference, double thickness, std::vector<int> *sheets);
// Keeps the layer sheets whose faces have the other layer's sheets behind them across the
// thickness; layers with as many sheets are left alone unless evenWhenMatched.
[[nodiscard]] int KrMPairLayerSheets(const std::vector<int> &layer1, const std::vector<int> &layer2, double thickness,
                       bool evenWhenMatched, std::vector<int> *sheets);
[[nodiscard]] int KrMAreSheetsCoincidentAfterShift(int second, double thickness, int *flag, int first);
[[nodiscard]] int KrMPrepareLayerSheetForThicken(int sheet, double thickness);
[[nodiscard]] int KrMDeleteInnerLoopsOfSheet(int flag, int sheet);

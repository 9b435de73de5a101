// Faces lying on a bend without belonging to it (the floor and walls of a feature placed across
// the bend) cannot be developed: before the unbend they are removed and the neighbouring tab
// faces heal over the gap, taking over the strike lines of the removed edges.
#pragma once

#include <map>
#include <set>

#include "moniker/strike_lines.h"
#include "taglist/tag_list.h"

// Where a removed face met a tab face: the tab face, a copy of the edge's curve and its interval.
struct TWSMImprintRecord {
  int tabFace = 0;
  int flag = 0;
  int curve = 0;
  double interval[2] = {0, 0};
};
using TWSMImprintRecords = std::map<int, TWSMImprintRecord>;
using TWSMStrikeLineCurves = std::map<KrStrikeLineInfo, std::set<int>, KrStrikeLineLess>;

// Removes the marked faces that touch the listed bends and heals the gap; the stationary face
// may be replaced by the tab face that took its place, and bends that died leave the list.
// 0, or 0x80004005.
[[nodiscard]] int TWSMHandleFacesOnBend(int namingFlag, int namingFeatureId, int body, int *stationaryFace, TAG_LIST *bends);
// Moves the face, and every face of the list joined to it across edges, from the list to out;
// always 0.
int TWSMMoveConnectedFacesFromList(int face, TAG_LIST *list, TAG_LIST *out);
[[nodiscard]] int TWGenerateImprintInfoForFaceOnBendFacesOntoTabFaces(int body, int, int namingFlag, int, const TAG_LIST &tabFaces,
                                                        const TAG_LIST &groupFaces, TWSMImprintRecords *records,
                                                        TWSMStrikeLineCurves *strikeLines);
[[nodiscard]] int AddMissingFacesToBeImprintedOn(const std::set<int> &group, TAG_LIST *tabFaces);
void PickUpInternalLoopFaces(TAG_LIST *faces);
[[nodiscard]] int KrMValidateImprintFaceOnBendData(const TAG_LIST &tabFaces, int *stationaryFace, TWSMImprintRecords *records);
[[nodiscard]] int KrMTransferStrikeLineAttributesToImprintedFacesOV(int body, const TWSMStrikeLineCurves &strikeLines,
                                                      const TWSMImprintRecords &records);
// The same from a map of curve copies to the edges made from them: the edges between one set of
// faces stand for one place, which the smallest of those faces (by area) takes; each strike line
// goes on the chosen faces of its curves' edges. 0, or the failing code (nothing is set when a
// face cannot be had or measured).
[[nodiscard]] int KrMTransferStrikeLineAttributesToImprintedFaces(int body, const TWSMStrikeLineCurves &strikeLines,
                                                                  const std::map<int, int> &edgeOfCurve);
// The edge's curve and interval; the kernel's code.
[[nodiscard]] int KrMGetEdgeCurveAndInterval(int edge, int *curve, double interval[2]);

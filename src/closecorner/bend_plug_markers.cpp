/*
 * Recognises the marks of bend plugs on edges, vertices and faces, and passes temporary edge
 * markers on to the faces that own the edges. A mark is either a map curve of a kind from 6 to 9
 * or an integer marker inside the plug band. The face test combines both forms, and the unfold
 * entry point uses it to turn away marked faces.
 */
#include "closecorner/bend_plug_markers.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/marker_attributes.h"

namespace {

constexpr int kPlugKindFirst = 6, kPlugKindLast = 9;

bool HasKindIn(int edge, int lo, int hi) {
  int kind = 0;
  return TWSMGetMapCurveAttribute(edge, nullptr) && TWSMGetMapCurveKind(edge, &kind) == 0 && kind >= lo &&
         kind <= hi;
}

bool CarriesPlugMarker(int entity) {
  int value = 0;
  return KrMSMGetAttribute(entity, &value) && value >= kTWSMPlugBandFirst && value <= kTWSMPlugBandLast;
}

}  // namespace

bool TWSMIsBendPlugMapCurve(int edge) { return HasKindIn(edge, kPlugKindFirst, 8); }

bool TWSMIsBendPlugMapCurveKind9(int edge) { return HasKindIn(edge, kPlugKindLast, kPlugKindLast); }

// A failed topology query answers true, so a face that cannot be read is treated as marked and the
// unfold entry point refuses it. Vertices are tested for the integer marker alone.
bool TWSMFaceHasBendPlugMarks(int face) {
  TAG_LIST edges, vertices;
  if (!query_topology(face, TWEdgeClass, &edges) || !query_topology(face, TWVertexClass, &vertices)) return true;
  for (int e : edges.to_vector())
    if (HasKindIn(e, kPlugKindFirst, kPlugKindLast) || CarriesPlugMarker(e)) return true;
  for (int v : vertices.to_vector())
    if (CarriesPlugMarker(v)) return true;
  return false;
}

// Faces are grouped first and marked afterwards, so a failed query returns before any face has
// been changed; a failed write leaves the earlier faces marked. A null skip list skips nothing.
int TWSMMarkFacesFromTemporaryEdgeMarkers(int body, TAG_LIST *skip) {
  static const int kEdgeMarkers[4] = {kTWSMPlugLineToFirstVertex, kTWSMPlugLineFromSecondVertex, kTWSMPlugArc,
                                      kTWSMPlugConnectingLine};
  // Runs parallel to kEdgeMarkers: the same index links an edge marker to its face marker.
  static const int kFaceMarkers[4] = {kTWSMPlugFaceOfLineToFirstVertex, kTWSMPlugFaceOfLineFromSecondVertex,
                                      kTWSMPlugFaceOfArc, kTWSMPlugFaceOfConnectingLine};
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  std::vector<int> groups[4];
  for (int f : faces.to_vector()) {
    if (skip && skip->find(f) >= 0) continue;
    TAG_LIST edges;
    if (!query_topology(f, TWEdgeClass, &edges)) return TW_E_FAIL;
    bool grouped = false;
    for (int e : edges.to_vector()) {
      int value = 0;
      if (!KrMSMGetAttribute(e, &value)) continue;
      // The first edge with one of the four markers decides the group. A face whose edges carry
      // kTWSMPlugArc and then kTWSMPlugConnectingLine is marked kTWSMPlugFaceOfArc; other marker
      // values do not end the search.
      for (int g = 0; g < 4 && !grouped; ++g)
        if (value == kEdgeMarkers[g]) {
          groups[g].push_back(f);
          grouped = true;
        }
      if (grouped) break;
    }
  }
  for (int g = 0; g < 4; ++g)
    for (int f : groups[g])
      if (KrMSMPutAttribute(f, kFaceMarkers[g])) return TW_E_FAIL;
  return TW_OK;
}

int TWSMUnfoldBendPlugs(int bendFace, int piece, int, int, int, unsigned, TWTagPairArray *) {
  if (TWSMFaceHasBendPlugMarks(bendFace)) return TW_E_FAIL;
  TAG_LIST faces;
  // With piece 0 the list stays empty and the bend face alone decides the result.
  if (piece && !query_topology(piece, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int f : faces.to_vector())
    if (TWSMFaceHasBendPlugMarks(f)) return TW_E_FAIL;
  return TW_OK;
}

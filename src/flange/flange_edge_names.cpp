#include "flange/flange_edge_names.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "moniker/monikers.h"

namespace {

// Edge places are compared on this grid: far finer than any two edges of a part lie apart, far
// coarser than the noise two boolean runs leave on the same edge.
constexpr double kPlaceGrid = 10 * tw::kLinearTolerance;

// A face's name and bind data as one comparable text; empty for a face with neither.
std::string FaceName(int face) {
  std::string key;
  KrMMonikerName name{};
  if (KrMGetMoniker(face, &name) == 0)
    key += "m" + std::to_string(name.kind) + "," + std::to_string(name.value) + "," + std::to_string(name.extra);
  std::vector<KrMBindDataRecord> records;
  if (KrMGetBindData(face, &records) == 0)
    for (const KrMBindDataRecord &r : records) {
      key += "|" + r.bindFunction;
      for (int w : r.words) key += "," + std::to_string(w);
    }
  return key;
}

struct EdgeKey {
  std::string low, high;         // the names of its faces, the lesser first
  std::vector<long long> place;  // its box on the grid
  int edge = 0;
  bool operator<(const EdgeKey &o) const { return std::tie(low, high, place) < std::tie(o.low, o.high, o.place); }
};

bool KeyOf(int edge, std::map<int, std::string> *faceNames, EdgeKey *key) {
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(edge, faces.count_out(), faces.out())) return false;
  std::vector<std::string> names;
  for (int i = 0; i < faces.count(); ++i) {
    auto it = faceNames->find(faces[i]);
    if (it == faceNames->end()) it = faceNames->emplace(faces[i], FaceName(faces[i])).first;
    names.push_back(it->second);
  }
  std::sort(names.begin(), names.end());
  QZ_BOX_t box{};
  if (QZ_TOPOL_find_box(edge, &box)) return false;
  key->low = names.empty() ? std::string() : names.front();
  key->high = names.size() < 2 ? std::string() : names.back();
  key->place.clear();
  for (double c : box.coord) key->place.push_back(std::llround(c / kPlaceGrid));
  key->edge = edge;
  return true;
}

}  // namespace

int TWSMNameUnnamedEdgesByFaces(int body) {
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(body, edges.count_out(), edges.out())) return -1;
  std::map<int, std::string> faceNames;
  std::vector<EdgeKey> unnamed;
  for (int i = 0; i < edges.count(); ++i) {
    if (KrMHasMoniker(edges[i])) continue;
    EdgeKey key;
    if (!KeyOf(edges[i], &faceNames, &key)) return -1;
    unnamed.push_back(key);
  }
  std::stable_sort(unnamed.begin(), unnamed.end());
  // The new-entity naming takes any topology: it hands out the completion's next serial.
  for (const EdgeKey &k : unnamed)
    if (KrMNameNewFace(k.edge, 0) != 0) return -1;
  return 0;
}

/*
 * Keeps a list of items on a face, each held as one kernel attribute with five integers in field 0
 * and two doubles in field 1. ReadItems turns a face's attributes into Item values and Write puts
 * one item's fields back, so the two must agree on field numbers and counts. The getter and the
 * updater start from ReadItems, the setter and the updater end in Write, and the copy is a getter
 * call followed by one setter call per item. Nothing is cached here between calls: the attributes
 * on the face hold the state.
 */
#include "moniker/added_geometry.h"

#include <qz/qz.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "math/status_codes.h"
#include "moniker/sm_attribute_defs.h"

namespace {

// Field 0 {source entity, input face, stored geometry, layer, has interval}, field 1 the
// interval.
enum { kSource, kInputFace, kStored, kLayer, kHasInterval, kIntCount };

// One attribute unpacked into memory. The tag stays with the values so that an update can write
// back to the same attribute instead of making a new one.
struct Item {
  int attribute;
  int ints[kIntCount];
  double interval[2];
};

// Appends the items in the order the kernel lists the attributes and stops at the first failure.
// On an error the vector may already hold earlier items, so callers must check the code before
// using it.
int ReadItems(int face, std::vector<Item> *items) {
  const int def = KrMGetAddedGeometryAttributeDef();
  if (!def) return TW_E_FAIL;
  int n = 0;
  QZ_tag_t *attributes = nullptr;
  int err = QZ_ENTITY_ask_attribs(face, def, &n, &attributes);
  for (int i = 0; i < n && !err; ++i) {
    Item item{attributes[i], {}, {0, 0}};
    int ni = 0, nd = 0;
    int *ints = nullptr;
    double *doubles = nullptr;
    err = QZ_ATTRIB_ask_ints(item.attribute, 0, &ni, &ints);
    if (!err) err = QZ_ATTRIB_ask_doubles(item.attribute, 1, &nd, &doubles);
    // The counts are checked before the copies because memcpy takes a fixed number of bytes from
    // the kernel's arrays.
    if (!err && ni == kIntCount && nd == 2) {
      std::memcpy(item.ints, ints, sizeof item.ints);
      std::memcpy(item.interval, doubles, sizeof item.interval);
      items->push_back(item);
    } else if (!err) {
      // One attribute of another shape fails the whole read, so a caller does not mistake a
      // partial list for the full record.
      err = TW_E_FAIL;
    }
    // Both arrays are released in every pass, also in the one that fails, because the loop
    // condition is tested only afterwards.
    QZ_MEMORY_free(ints);
    QZ_MEMORY_free(doubles);
  }
  QZ_MEMORY_free(attributes);
  return err;
}

int Write(int attribute, const int ints[kIntCount], const double interval[2]) {
  const int err = QZ_ATTRIB_set_ints(attribute, 0, kIntCount, ints);
  return err ? err : QZ_ATTRIB_set_doubles(attribute, 1, 2, interval);
}

// The getter's arrays must come from malloc, since its callers release them with free().
template <typename T>
T *Malloced(std::size_t n) {
  return static_cast<T *>(std::malloc(sizeof(T) * n));
}

}  // namespace

int KrMSetAddedGeometry(int carrierFace, int sourceEntity, int inputFace, int storedGeometry, const double *interval,
                        int layer) {
  if (!carrierFace) return TW_E_INVALIDARG;
  const int def = KrMGetAddedGeometryAttributeDef();
  if (!def) return TW_E_FAIL;
  const int ints[kIntCount] = {sourceEntity, inputFace, storedGeometry, layer, interval ? 1 : 0};
  const double none[2] = {0, 0};
  QZ_tag_t attribute = 0;
  int err = QZ_ATTRIB_create_empty(carrierFace, def, &attribute);
  if (!err) err = Write(attribute, ints, interval ? interval : none);
  // An attribute left without its values would fail the count check in ReadItems and make every
  // later read of this face fail.
  if (err && attribute) QZ_ENTITY_delete(1, &attribute);
  return err;
}

int KrMGetAddedGeometry(int face, int **sourceEntities, int **inputFaces, int **storedGeometries, double **intervals,
                        int **layers, int *count) {
  if (!sourceEntities || !inputFaces || !storedGeometries || !intervals || !layers || !count) return TW_E_INVALIDARG;
  *sourceEntities = *inputFaces = *storedGeometries = *layers = nullptr;
  *intervals = nullptr;
  *count = 0;
  // The outputs are already null and zero here, so each early return below leaves the caller
  // nothing to release.
  std::vector<Item> items;
  const int err = ReadItems(face, &items);
  if (err) return err;
  if (items.empty()) return TW_OK;
  const std::size_t n = items.size();
  int *source = Malloced<int>(n), *input = Malloced<int>(n), *stored = Malloced<int>(n), *layer = Malloced<int>(n);
  double *pieces = Malloced<double>(2 * n);
  // Either all five arrays are handed over or none is. free() accepts null, so the loop needs no
  // test for the ones that failed.
  if (!source || !input || !stored || !layer || !pieces) {
    for (void *p : {static_cast<void *>(source), static_cast<void *>(input), static_cast<void *>(stored),
                    static_cast<void *>(layer), static_cast<void *>(pieces)})
      std::free(p);
    return TW_E_OUTOFMEMORY;
  }
  for (std::size_t i = 0; i < n; ++i) {
    source[i] = items[i].ints[kSource];
    input[i] = items[i].ints[kInputFace];
    stored[i] = items[i].ints[kStored];
    layer[i] = items[i].ints[kLayer];
    // Pairs lie flat, two doubles per item: item 3 has its interval at indexes 6 and 7.
    pieces[2 * i] = items[i].interval[0];
    pieces[2 * i + 1] = items[i].interval[1];
  }
  *sourceEntities = source;
  *inputFaces = input;
  *storedGeometries = stored;
  *layers = layer;
  *intervals = pieces;
  *count = static_cast<int>(n);
  return TW_OK;
}

// Applies the pairs in order to one list read at the start. Each changed item is written at once,
// and the list in memory changes with it, so a later pair is matched against geometries that
// earlier pairs have stored.
int KrMUpdateAddedGeometry(int face, int count, const int *oldGeometries, const int *newGeometries,
                           const double *intervals) {
  if (count > 0 && (!oldGeometries || !newGeometries)) return TW_E_INVALIDARG;
  std::vector<Item> items;
  int err = ReadItems(face, &items);
  if (err) return err;
  for (int i = 0; i < count; ++i) {
    Item *item = nullptr;
    for (Item &candidate : items)
      if (candidate.ints[kStored] == oldGeometries[i]) {
        // When several items store the same geometry, only the first in the list is taken for this
        // pair.
        item = &candidate;
        break;
      }
    if (!item) return TW_E_FAIL;
    item->ints[kStored] = newGeometries[i];
    if (intervals) {
      item->interval[0] = intervals[2 * i];
      item->interval[1] = intervals[2 * i + 1];
    }
    // Both fields are written even when no intervals are given; the interval then goes back as it
    // was read.
    err = Write(item->attribute, item->ints, item->interval);
    if (err) return err;
  }
  return TW_OK;
}

int KrMDeleteAddedGeometry(int face) {
  const int def = KrMGetAddedGeometryAttributeDef();
  if (!def) return TW_E_FAIL;
  int deleted = 0;
  return QZ_ENTITY_delete_attribs(face, def, &deleted);
}

int TWSMCopyAddedGeometryAttributes(int oldFace, int newFace) {
  int *sources = nullptr, *inputs = nullptr, *stored = nullptr, *layers = nullptr, count = 0;
  double *intervals = nullptr;
  int err = KrMGetAddedGeometry(oldFace, &sources, &inputs, &stored, &intervals, &layers, &count);
  // The items were copied into arrays first, so adding attributes to the new face cannot disturb
  // the loop. A failure ends it, and the items already placed stay on the new face.
  for (int i = 0; !err && i < count; ++i)
    err = KrMSetAddedGeometry(newFace, sources[i], inputs[i], stored[i], intervals + 2 * i, layers[i]);
  std::free(sources);
  std::free(inputs);
  std::free(stored);
  std::free(intervals);
  std::free(layers);
  return err;
}

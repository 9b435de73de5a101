// Entity-table operations shared by the areas of the kernel: deletion with attributes, and
// the lookups from a tag to its place in a body's topology view.
#pragma once

#include "kernel_internal.h"
#include "small_list.h"
#include "topo_view.h"

namespace qzk {

// Deletes the owner's attributes (the owner stays).
void erase_attribs_of(Session &s, QZ_tag_t owner);
// Deletes an entity with its attributes.
void erase_entity(Session &s, QZ_tag_t tag);
// Deletes a body with all its topology, attached and construction geometry and attributes.
void erase_body(Session &s, QZ_tag_t body);
// Deletes one attribute and takes it off its owner's list.
void detach_attrib(Session &s, QZ_tag_t attrib);

// The groups of a part (a body or an assembly), in the order they were made; and their
// deletion, which leaves the members.
std::vector<QZ_tag_t> groups_of(const Session &s, QZ_tag_t part);
void erase_groups_of(Session &s, QZ_tag_t part);
// Deletes an assembly with its instances and groups; the parts they place stay.
void erase_assembly(Session &s, QZ_tag_t assembly);

// Deletes a partition mark and its snapshot.
void delete_pmark(Session &s, QZ_tag_t pmark);

// A topological entity, or attached geometry, found in its body.
struct TopoRef {
  QZ_tag_t body = 0;
  const BodyData *bd = nullptr;
  const TopoView *v = nullptr;
  int index = -1;
  int cls = 0;
};
// cls 0 accepts any topology class.
QZ_error_t resolve(const Session &s, QZ_tag_t tag, int cls, TopoRef *ref);

// Tags of view indices of one class of the body.
std::vector<QZ_tag_t> tags_of(const std::vector<QZ_tag_t> &table, const int *indices, size_t n);
inline std::vector<QZ_tag_t> tags_of(const std::vector<QZ_tag_t> &table, const std::vector<int> &indices) {
  return tags_of(table, indices.data(), indices.size());
}
template <size_t N>
std::vector<QZ_tag_t> tags_of(const std::vector<QZ_tag_t> &table, const SmallList<int, N> &indices) {
  return tags_of(table, indices.data(), indices.size());
}

}  // namespace qzk

// Strike-line attributes: the lines along which a formed feature (a gusset) meets the sheet,
// kept on the entities that carry them so that the flat pattern can draw them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "taglist/tag_list.h"

// The strike-line record: the line's feature type, feature id and occurrence, its kind (3 on a
// gusset's own faces), its two points and three further words; 76 bytes.
#pragma pack(push, 4)
struct KrStrikeLineInfo {
  int32_t featureType = 0;
  int32_t featureId = 0;
  int32_t occurrence = 0;
  int32_t kind = 0;
  double point1[3];
  double point2[3];
  int32_t tail[3] = {0, 0, 0};

  // Points not set: the largest double in every coordinate.
  KrStrikeLineInfo();
  KrStrikeLineInfo(const KrStrikeLineInfo &other);
  KrStrikeLineInfo &operator=(const KrStrikeLineInfo &other) { return CopyFrom(other); }
  // Word for word; returns the copy.
  KrStrikeLineInfo &CopyFrom(const KrStrikeLineInfo &other);
};
#pragma pack(pop)
static_assert(sizeof(KrStrikeLineInfo) == 76, "the strike-line record is 19 words");

// Records in the order of their words, kind, points and last words.
struct KrStrikeLineLess {
  bool operator()(const KrStrikeLineInfo &a, const KrStrikeLineInfo &b) const;
};
// The entities that carry one strike line.
struct KrStrikeLineGroup {
  KrStrikeLineInfo info;
  std::set<int> entities;
};
using KrStrikeLineGroups = std::map<KrStrikeLineInfo, KrStrikeLineGroup, KrStrikeLineLess>;

// Puts one strike-line attribute with the record on each face; 0, 919 without definition, else
// the kernel's code of the first failure.
int KrSetStrikeLineAttributesOnFaces(const TAG_LIST &faces, const KrStrikeLineInfo &info);
// The same on edges (or any entities).
int KrSetStrikeLineAttributesOnEdges(const TAG_LIST &edges, const KrStrikeLineInfo &info);
// True when the entity carries a strike line.
bool KrEntityHasStrikeLineAttribute(int entity);
// Removes every strike line from the entity; 0, 919 without definition, else the kernel's code.
int KrDeleteStrikeLineAttributes(int entity);
// Sets integer word `field` (0 type, 1 id, 2 occurrence, 3 kind) of every strike line on the
// entity to value; 0, 919 without definition, else the kernel's code.
int KrChangeIntFieldInStrikeLineAttributes(int entity, int field, int value);
// The strike lines on the entity, in the kernel's order; 0 or the kernel's code.
int KrGetStrikeLineAttributes(int entity, std::vector<KrStrikeLineInfo> *lines);
// The body's strike lines grouped by record (groups emptied first); 0, 919 without definition,
// else the kernel's code.
int KrGetStrikeLineAttributesFromBodyInGroups(int body, KrStrikeLineGroups *groups);
// Where strike-line points went: a point as stored, word for word, to its new place.
using KrStrikePointMoves = std::map<std::array<double, 3>, std::array<double, 3>>;
// Gives every strike line of the body the new place of each of its points that moves lists; 0,
// 919 without definition, else the kernel's code.
int KrMoveStrikeLinePointsOfBody(int body, const KrStrikePointMoves &moves);

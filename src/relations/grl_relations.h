// Relations of the toolkit: geometric constraints between references to kernel entities, and
// the readers that turn created and found relations back into entities. Every call answers the
// toolkit's result; the first failing toolkit call ends a reader, what it added stays.
#pragma once

#include <map>
#include <vector>

#include "relations/grl_frame.h"
#include "taglist/tag_list.h"

// What a found relation says about one of its entities.
struct TWGRLInstanceRecord {
  int instance = 0;
  int reference = 0;
  int body = 0;
  double transform[4][4] = {};
};

// A reference per entity (no instance), the relation of the type between them, and, with a
// subtype, that subtype (flag false) on every reference.
[[nodiscard]] int TW_GRL_create_relation(int count, const int *entities, int interaction, GRL::RelationType type,
                                         const GRL::RelationSubtype *subtype, int *relation);
// Every relation the interaction holds: its entities by relation type, every entity once, and
// the relations in order. Each output is optional.
[[nodiscard]] int TW_GRL_get_entities_from_create_relation(int interaction, std::map<int, TWGRLTagSet> *byType,
                                                           TAG_LIST *entities, TAG_LIST *relations);
// The found relations' entities, each filed with its first record; a reference without instance
// takes the default instance.
[[nodiscard]] int TW_GRL_get_entities_from_found_relation(int interaction, int defaultInstance,
                                                          std::map<int, TWGRLInstanceRecord> *records,
                                                          TAG_LIST *relations);
// The found relations' entities (every one once) and, by relation type, each relation's set.
[[nodiscard]] int TW_GRL_get_entities_from_found_relation(int interaction, TAG_LIST *entities, TAG_LIST *relations,
                                                          std::map<int, std::vector<TWGRLTagSet>> *byType);
// Body -> instance for every instance of the interaction (a body placed twice keeps the last).
[[nodiscard]] int TW_GRL_get_grl_instances(int interaction, std::map<int, int> *instances);

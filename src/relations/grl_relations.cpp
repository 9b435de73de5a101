/*
 * Creates relations in an interaction and reads created and found ones back as the entities they
 * tie together. The readers walk the relations by index or from the found list, and
 * ReferencedEntities follows each relation through its references to the entities. Output pointers
 * are optional, and the containers are filled as the walk goes, so a failure half-way leaves in
 * them what was read before it.
 */
#include "relations/grl_relations.h"

#include <utility>

namespace {

// The (reference, entity) pairs of a relation, in reference order; the first failure is
// reported and answered.
int ReferencedEntities(int interaction, int relation, std::vector<std::pair<int, int>> *pairs) {
  GRL::ResultType r = GRL::kResultOk;
  const int n = GRL::RelationGetReferenceCount(interaction, relation, &r);
  if (r) return TW_GRL_CHECKED(r);
  // References are asked by index, and both tags are kept because the instance reader needs the
  // reference as well as the entity.
  for (int k = 0; k < n; ++k) {
    const int reference = GRL::RelationGetReference(interaction, relation, k, &r);
    if (r) return TW_GRL_CHECKED(r);
    const int entity = GRL::ReferenceGetEntity(interaction, reference, &r);
    if (r) return TW_GRL_CHECKED(r);
    pairs->emplace_back(reference, entity);
  }
  return 0;
}

int FoundRelations(int interaction, GRL::Array<int> *found) {
  GRL::ResultType r = GRL::kResultOk;
  GRL::GetFoundRelations(interaction, *found, &r);
  return TW_GRL_CHECKED(r);
}

}  // namespace

// Builds one reference per entity, in the order given, then the relation over them, and last the
// subtype. All the references must exist before the relation, which takes them as one list.
int TW_GRL_create_relation(int count, const int *entities, int interaction, GRL::RelationType type,
                           const GRL::RelationSubtype *subtype, int *relation) {
  if (relation) *relation = 0;
  if (!count || !entities || !interaction) return TW_GRL_MISSING();
  GRL::Array<int> references;
  GRL::ResultType r = GRL::kResultOk;
  for (int i = 0; i < count; ++i) {
    const int reference = GRL::CreateReference(interaction, entities[i], 0, &r);
    if (r) return TW_GRL_CHECKED(r);
    references.Add(reference);
  }
  const int made = GRL::CreateRelation(interaction, type, references, &r);
  if (r) return TW_GRL_CHECKED(r);
  // Handed out before the subtypes are set, so if one of those fails the caller still has the tag
  // of the relation that was made.
  if (relation) *relation = made;
  if (subtype)
    for (int i = 0; i < references.GetSize(); ++i) {
      // A subtype is set per reference, so the same value is applied to each of them in turn.
      GRL::RelationSetSubtype(interaction, made, references[i], *subtype, false, &r);
      if (r) return TW_GRL_CHECKED(r);
    }
  return 0;
}

// Entities are merged by relation type: two relations of type 5 over {11, 12} and {12, 13} give
// one set {11, 12, 13} under 5.
int TW_GRL_get_entities_from_create_relation(int interaction, std::map<int, TWGRLTagSet> *byType, TAG_LIST *entities,
                                             TAG_LIST *relations) {
  GRL::ResultType r = GRL::kResultOk;
  const int count = GRL::GetRelationCount(interaction, &r);
  if (r) return TW_GRL_CHECKED(r);
  for (int i = 0; i < count; ++i) {
    const int relation = GRL::GetRelation(interaction, i, &r);
    if (r) return TW_GRL_CHECKED(r);
    const int type = GRL::RelationGetType(interaction, relation, &r);
    if (r) return TW_GRL_CHECKED(r);
    if (relations) relations->add(relation);
    std::vector<std::pair<int, int>> pairs;
    if (int e = ReferencedEntities(interaction, relation, &pairs)) return e;
    for (const auto &[reference, entity] : pairs) {
      if (entities) entities->add(entity);
      if (byType) (*byType)[type].insert(entity);
    }
  }
  return 0;
}

// Describes each entity of the found relations by its reference, instance, body and transform. An
// entity met again in a later relation is read again, but its record is not replaced.
int TW_GRL_get_entities_from_found_relation(int interaction, int defaultInstance,
                                            std::map<int, TWGRLInstanceRecord> *records, TAG_LIST *relations) {
  GRL::Array<int> found;
  if (int e = FoundRelations(interaction, &found)) return e;
  GRL::ResultType r = GRL::kResultOk;
  for (int i = 0; i < found.GetSize(); ++i) {
    if (relations) relations->add(found[i]);
    std::vector<std::pair<int, int>> pairs;
    if (int e = ReferencedEntities(interaction, found[i], &pairs)) return e;
    for (const auto &[reference, entity] : pairs) {
      TWGRLInstanceRecord record;
      record.reference = reference;
      record.instance = GRL::ReferenceGetInstance(interaction, reference, &r);
      if (r) return TW_GRL_CHECKED(r);
      // A reference without an instance takes the caller's default. If that is 0 too, body and
      // transform keep the record's initial values.
      if (!record.instance) record.instance = defaultInstance;
      if (record.instance) {
        record.body = GRL::InstanceGetBody(interaction, record.instance, &r);
        if (r) return TW_GRL_CHECKED(r);
        double t[16] = {};
        GRL::InstanceGetTransform(interaction, record.instance, t, &r);
        if (r) return TW_GRL_CHECKED(r);
        // The library fills 16 numbers in a row, and four consecutive ones make a row of the
        // record: t[7] goes to transform[1][3].
        for (int row = 0; row < 4; ++row)
          for (int col = 0; col < 4; ++col) record.transform[row][col] = t[row * 4 + col];
      }
      if (records) records->emplace(entity, record);  // the first record of an entity stays
    }
  }
  return 0;
}

// Keeps the relations apart, unlike the reader of created relations: two of type 5 over {11, 12}
// and {12, 13} give two sets under 5.
int TW_GRL_get_entities_from_found_relation(int interaction, TAG_LIST *entities, TAG_LIST *relations,
                                            std::map<int, std::vector<TWGRLTagSet>> *byType) {
  GRL::Array<int> found;
  if (int e = FoundRelations(interaction, &found)) return e;
  GRL::ResultType r = GRL::kResultOk;
  for (int i = 0; i < found.GetSize(); ++i) {
    if (relations) relations->add(found[i]);
    const int type = GRL::RelationGetType(interaction, found[i], &r);
    if (r) return TW_GRL_CHECKED(r);
    std::vector<std::pair<int, int>> pairs;
    if (int e = ReferencedEntities(interaction, found[i], &pairs)) return e;
    TWGRLTagSet set;
    for (const auto &[reference, entity] : pairs) {
      set.insert(entity);
      if (entities) entities->add(entity);
    }
    // One set is added per relation, even an empty one when the relation has no references, so the
    // sets of a type follow the order of the found list.
    if (byType) (*byType)[type].push_back(set);
  }
  return 0;
}

int TW_GRL_get_grl_instances(int interaction, std::map<int, int> *instances) {
  GRL::ResultType r = GRL::kResultOk;
  const int count = GRL::GetInstanceCount(interaction, &r);
  if (r) return TW_GRL_CHECKED(r);
  for (int i = 0; i < count; ++i) {
    const int instance = GRL::GetInstance(interaction, i, &r);
    if (r) return TW_GRL_CHECKED(r);
    const int body = GRL::InstanceGetBody(interaction, instance, &r);
    if (r) return TW_GRL_CHECKED(r);
    // The body is the key, so of several instances of one body the last stays: instances 21 and
    // then 22 of body 7 leave 7 with 22.
    if (instances) (*instances)[body] = instance;
  }
  return 0;
}

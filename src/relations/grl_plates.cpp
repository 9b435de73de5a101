/*
 * Wraps the library's plate calls, turning their result parameter into a return value and adding
 * their arrays to the caller's sets. Functions that can do without an interaction open a
 * TWGRLFrame and from then on leave through frame.Close; the others work directly in the caller's
 * interaction. A lookup by identifier runs through BodyPlates, after which
 * TW_GRL_get_plate_data_from_tag reads the faces. TW_GRL_make_plate uses that lookup to see
 * whether the identifier is taken, and the merge gathers faces, deletes the old plates and ends in
 * TW_GRL_make_plate.
 */
#include "relations/grl_plates.h"

#include <qz/qz.h>

#include <vector>

#include "base/kernel_array.h"

namespace {

// A range test on class codes: it relies on the kernel numbering the curve classes together from
// line to trcurve, as the next test does for surfaces.
bool IsCurveClass(QZ_class_t c) { return c >= QZ_CLASS_line && c <= QZ_CLASS_trcurve; }
bool IsSurfaceClass(QZ_class_t c) { return c >= QZ_CLASS_plane && c <= QZ_CLASS_fsurf; }

// The body among the partition's bodies whose construction geometry holds the geometry.
int BodyHoldingGeometry(int geometry) {
  QZ_tag_t partition = 0;
  TWKernelArray<QZ_tag_t> bodies;
  // The bodies are asked for only once the partition is known, since || stops at the first error
  // code. Either failure answers 0, the same as no body found.
  if (QZ_ENTITY_ask_partition(geometry, &partition) ||
      QZ_PARTITION_ask_bodies(partition, bodies.count_out(), bodies.out()))
    return 0;
  for (QZ_tag_t body : bodies) {
    TWKernelArray<QZ_tag_t> geoms;
    // A body whose geometry cannot be listed is passed over, and the search goes on with the next
    // one.
    if (QZ_PART_ask_geoms(body, geoms.count_out(), geoms.out())) continue;
    for (QZ_tag_t g : geoms)
      if (g == geometry) return body;
  }
  return 0;
}

}  // namespace

// Topology is answered by the one kernel call for its class. Geometry needs the walk of
// BodyHoldingGeometry through the bodies of its partition, which takes longer the more bodies and
// geometry there are.
int TW_GRL_get_body_of_entity(int entity) {
  QZ_class_t c = 0;
  if (QZ_ENTITY_ask_class(entity, &c)) return 0;
  QZ_tag_t body = 0;
  QZ_error_t e = QZ_ERROR_no_errors;
  switch (c) {
    case QZ_CLASS_body: return entity;
    case QZ_CLASS_vertex: e = QZ_VERTEX_ask_body(entity, &body); break;
    case QZ_CLASS_edge: e = QZ_EDGE_ask_body(entity, &body); break;
    case QZ_CLASS_loop: e = QZ_LOOP_ask_body(entity, &body); break;
    case QZ_CLASS_face: e = QZ_FACE_ask_body(entity, &body); break;
    case QZ_CLASS_shell: e = QZ_SHELL_ask_body(entity, &body); break;
    case QZ_CLASS_fin: e = QZ_FIN_ask_body(entity, &body); break;
    case QZ_CLASS_region: e = QZ_REGION_ask_body(entity, &body); break;
    default:
      if (IsCurveClass(c) || IsSurfaceClass(c) || c == QZ_CLASS_point) return BodyHoldingGeometry(entity);
      return 0;
  }
  // A failed ask gives 0 whatever the kernel left in body.
  return e ? 0 : body;
}

// Goes in two steps, from the face to its plate and from the plate to its identifier. A face in no
// plate is a success with identifier 0, so only the result tells it from a failure.
int TW_GRL_face_get_plate_identifier(int face, int *identifier, int interaction) {
  if (identifier) *identifier = 0;
  if (!face) return TW_GRL_MISSING();
  TWGRLFrame frame(__FILE__, __func__);
  // Open gets the address of the local interaction and may fill it in, so the calls below must use
  // the variable as it stands after this line.
  if (int r = frame.Open(&interaction, __LINE__)) return frame.Close(r);
  if (int r = frame.TakeMark(__LINE__)) return frame.Close(r);
  GRL::ResultType r = GRL::kResultOk;
  const int plate = GRL::FaceGetPlate(interaction, face, &r);
  if (r) return frame.Close(r);  // passed back without a report
  if (plate) {
    const int id = GRL::PlateGetIdentifier(interaction, plate, &r);
    if (r) {
      TW_GRL_REPORT(r);
      return frame.Close(r);
    }
    if (identifier) *identifier = id;
  }
  return frame.Close(0);
}

int TW_GRL_plate_add_thickness_faces(int plate, int count, const int *faces, int interaction) {
  // An empty list counts as a missing argument, not as a request with nothing to do: a count of 0
  // is refused before the frame is opened.
  if (!plate || !count || !faces) return TW_GRL_MISSING();
  TWGRLFrame frame(__FILE__, __func__);
  if (int r = frame.Open(&interaction, __LINE__)) return frame.Close(r);
  if (int r = frame.TakeMark(__LINE__)) return frame.Close(r);
  GRL::ResultType r = GRL::kResultOk;
  GRL::PlateAddThicknessFaces(interaction, plate, TWGRLArrayOf(faces, count), &r);
  if (r) TW_GRL_REPORT(r);
  return frame.Close(r);
}

// There is no frame here, so no interaction is made for a 0. The output is zeroed first and still
// reads 0 after a failure.
int TW_GRL_plate_get_identifier(int plate, int *identifier, int interaction) {
  if (identifier) *identifier = 0;
  GRL::ResultType r = GRL::kResultOk;
  const int id = GRL::PlateGetIdentifier(interaction, plate, &r);
  if (r) {
    TW_GRL_REPORT(r);
    return r;
  }
  if (identifier) *identifier = id;
  return 0;
}

// The plate is not named: the library gets only the faces to take out.
int TW_GRL_plate_remove_faces(int count, const int *faces, int interaction) {
  if (!count || !faces) return TW_GRL_MISSING();
  TWGRLFrame frame(__FILE__, __func__);
  if (int r = frame.Open(&interaction, __LINE__)) return frame.Close(r);
  GRL::ResultType r = GRL::kResultOk;
  GRL::FaceRemoveFromPlate(interaction, TWGRLArrayOf(faces, count), &r);
  if (r) TW_GRL_REPORT(r);
  return frame.Close(r);
}

// The reader shared by the identifier lookup, the emptiness test and the merge. Each part is read
// only when its output is given, and faces are added to what the sets already hold; the merge
// counts on this to gather several plates in the same three sets. A failure in a later part leaves
// the faces of the earlier ones in the sets.
int TW_GRL_get_plate_data_from_tag(int body, int plate, int interaction, int *identifier, TWGRLTagSet *layer1,
                                   TWGRLTagSet *layer2, TWGRLTagSet *thickness) {
  if (identifier) *identifier = 0;
  if (!body || !plate || !interaction) return TW_GRL_MISSING();
  if (identifier)
    if (int r = TW_GRL_plate_get_identifier(plate, identifier, interaction)) return r;
  GRL::ResultType r = GRL::kResultOk;
  // The library hands out both layers in one call, so asking for one reads both and the other is
  // dropped.
  if (layer1 || layer2) {
    GRL::Array<int> one, two;
    GRL::PlateGetLayerFaces(interaction, plate, one, two, &r);
    if (r) {
      TW_GRL_REPORT(r);
      return r;
    }
    if (layer1) TWGRLAddToSet(one, layer1);
    if (layer2) TWGRLAddToSet(two, layer2);
  }
  if (thickness) {
    GRL::Array<int> faces;
    GRL::PlateGetThicknessFaces(interaction, plate, faces, &r);
    if (r) {
      TW_GRL_REPORT(r);
      return r;
    }
    TWGRLAddToSet(faces, thickness);
  }
  return 0;
}

// Takes no mark of its own: a caller that must be able to go back takes one first, as the merge
// does.
int TW_GRL_plate_delete(int plate, int interaction) {
  if (!plate || !interaction) return TW_GRL_MISSING();
  GRL::ResultType r = GRL::kResultOk;
  GRL::PlateDelete(interaction, plate, &r);
  if (r) TW_GRL_REPORT(r);
  return r;
}

int TW_GRL_plate_get_thickness(int plate, int interaction, double *thickness) {
  // After a refusal or a failure the output reads 0.0, so the result has to be checked before the
  // value is used.
  if (thickness) *thickness = 0.0;
  if (!plate || !interaction) return TW_GRL_MISSING();
  GRL::ResultType r = GRL::kResultOk;
  const double t = GRL::PlateGetThickness(interaction, plate, &r);
  if (r) {
    TW_GRL_REPORT(r);
    return r;
  }
  if (thickness) *thickness = t;
  return 0;
}

namespace {

// The plates of the body with the identifier (all for 0), read inside the frame's interaction.
int BodyPlates(int body, int identifier, int interaction, GRL::Array<int> *plates, const char *function, int line) {
  GRL::ResultType r = GRL::kResultOk;
  GRL::BodyGetPlates(interaction, body, identifier, *plates, &r);
  // Function and line come from the caller, so the report points at the call that failed and not
  // at this helper.
  if (r) TWGRLReport(r, __FILE__, line, function);
  return r;
}

}  // namespace

int TW_GRL_get_plates_from_id(int body, TWGRLTagSet *plates, int identifier, int interaction) {
  if (!body) return TW_GRL_MISSING();
  TWGRLFrame frame(__FILE__, __func__);
  if (int r = frame.Open(&interaction, __LINE__)) return frame.Close(r);
  // The plates are gathered in a local array, so a failed read leaves the caller's set as it was.
  GRL::Array<int> found;
  if (int r = BodyPlates(body, identifier, interaction, &found, __func__, __LINE__)) return frame.Close(r);
  if (plates) TWGRLAddToSet(found, plates);
  return frame.Close(0);
}

int TW_GRL_plate_get_connectors(int plate, int interaction, TWGRLTagSet *connectors) {
  if (!plate || !interaction) return TW_GRL_MISSING();
  GRL::Array<int> found;
  GRL::ResultType r = GRL::kResultOk;
  GRL::PlateGetConnectors(interaction, plate, found, &r);
  if (r) {
    TW_GRL_REPORT(r);
    return r;
  }
  if (connectors) TWGRLAddToSet(found, connectors);
  return 0;
}

// The first half of TW_GRL_face_get_plate_identifier, but a failed lookup is reported here. Plate
// 0 with result 0 means that the face is in no plate.
int TW_GRL_face_get_plate_tag(int face, int *plate, int interaction) {
  if (plate) *plate = 0;
  if (!face) return TW_GRL_MISSING();
  TWGRLFrame frame(__FILE__, __func__);
  if (int r = frame.Open(&interaction, __LINE__)) return frame.Close(r);
  GRL::ResultType r = GRL::kResultOk;
  const int found = GRL::FaceGetPlate(interaction, face, &r);
  if (r) {
    TW_GRL_REPORT(r);
    return frame.Close(r);
  }
  if (plate) *plate = found;
  return frame.Close(0);
}

// The two lists are read independently, each only when asked for. The plates are in their set
// before the connectors are read, so a failure there leaves them added.
int TW_GRL_get_plates_connectors(int body, TWGRLTagSet *plates, TWGRLTagSet *connectors, int interaction) {
  if (!body) return TW_GRL_MISSING();
  TWGRLFrame frame(__FILE__, __func__);
  if (int r = frame.Open(&interaction, __LINE__)) return frame.Close(r);
  if (plates) {
    GRL::Array<int> found;
    if (int r = BodyPlates(body, 0, interaction, &found, __func__, __LINE__)) return frame.Close(r);
    TWGRLAddToSet(found, plates);
  }
  if (connectors) {
    GRL::Array<int> found;
    GRL::ResultType r = GRL::kResultOk;
    GRL::BodyGetConnectors(interaction, body, 0, found, &r);
    if (r) {
      TW_GRL_REPORT(r);
      return frame.Close(r);
    }
    TWGRLAddToSet(found, connectors);
  }
  return frame.Close(0);
}

int TW_GRL_get_plate_data_from_id(int body, int identifier, bool *found, int interaction, int *plate,
                                  TWGRLTagSet *layer1, TWGRLTagSet *layer2, TWGRLTagSet *thickness) {
  if (found) *found = false;
  if (plate) *plate = 0;
  if (!body || !identifier) return TW_GRL_MISSING();
  TWGRLFrame frame(__FILE__, __func__);
  if (int r = frame.Open(&interaction, __LINE__)) return frame.Close(r);
  GRL::Array<int> plates;
  if (int r = BodyPlates(body, identifier, interaction, &plates, __func__, __LINE__)) return frame.Close(r);
  // found and plate are set before the faces are read, so a failed read answers its code with
  // found already true.
  if (plates.GetSize() == 1) {
    if (found) *found = true;
    if (plate) *plate = plates[0];
    // The identifier is passed as null because the caller already has it. The inner call refuses
    // an interaction of 0, so it must get the one the frame opened.
    return frame.Close(TW_GRL_get_plate_data_from_tag(body, plates[0], interaction, nullptr, layer1, layer2, thickness));
  }
  // No plate is a success with found still false. TW_GRL_make_plate depends on this to tell a free
  // identifier from a failed lookup.
  if (plates.GetSize() == 0) return frame.Close(0);
  // Several plates under one identifier: each is read (a read failure is the answer), then the
  // ambiguity is reported and the caller's outputs stay empty.
  for (int i = 0; i < plates.GetSize(); ++i) {
    TWGRLTagSet one, two, side;
    if (int r = TW_GRL_get_plate_data_from_tag(body, plates[i], interaction, nullptr, &one, &two, &side)) {
      TW_GRL_REPORT(r);
      return frame.Close(r);
    }
  }
  return frame.Close(TW_GRL_MISSING());
}

// Thickness faces do not count: a plate with no layer faces and 4 thickness faces is empty, one
// with a single face in layer 1 is not. They are read all the same, so a failure to read them also
// gives true.
int TW_GRL_plate_is_empty(int body, int plate, int interaction, bool *empty) {
  TWGRLTagSet one, two, side;
  const int r = TW_GRL_get_plate_data_from_tag(body, plate, interaction, nullptr, &one, &two, &side);
  if (empty) *empty = r != 0 || (one.empty() && two.empty());
  return 0;
}

int TW_GRL_make_plate(int identifier, int layer1Count, const int *layer1, int layer2Count, const int *layer2,
                      int thicknessCount, const int *thicknessFaces, double thickness, int *plate, int interaction,
                      bool replace) {
  if (plate) *plate = 0;
  if (!identifier || !layer1Count || !layer1 || !layer2Count || !layer2) return TW_GRL_MISSING();
  const GRL::Array<int> one = TWGRLArrayOf(layer1, layer1Count);
  const GRL::Array<int> two = TWGRLArrayOf(layer2, layer2Count);
  // Thickness faces are optional: a null pointer or a count of 0 becomes an empty array, where the
  // same for a layer has already been refused.
  const GRL::Array<int> side = thicknessFaces && thicknessCount ? TWGRLArrayOf(thicknessFaces, thicknessCount)
                                                                 : GRL::Array<int>();
  TWGRLFrame frame(__FILE__, __func__);
  if (int r = frame.Open(&interaction, __LINE__)) return frame.Close(r);
  // The first face of layer 1 decides in which body the identifier is looked up. If it has no
  // body, the 0 makes the lookup below answer a missing argument.
  const int body = TW_GRL_get_body_of_entity(layer1[0]);
  bool taken = false;
  int old = 0;
  // The null sets skip the reading of faces when there is one plate, as only its tag is needed.
  // Several plates under the identifier make the lookup fail, so the call ends here even with
  // replace set.
  if (int r = TW_GRL_get_plate_data_from_id(body, identifier, &taken, interaction, &old, nullptr, nullptr, nullptr)) {
    TW_GRL_REPORT(r);
    return frame.Close(r);
  }
  if (taken) {
    if (!replace) return frame.Close(TW_GRL_MISSING());
    if (int r = TW_GRL_plate_delete(old, interaction)) return frame.Close(r);
  }
  GRL::ResultType r = GRL::kResultOk;
  const int options = GRL::CreatePlateOptions(interaction, &r);
  if (r) {
    TW_GRL_REPORT(r);
    return frame.Close(r);
  }
  const int made = GRL::MakePlate(interaction, identifier, one, two, thickness, side, options, &r);
  if (r) {
    TW_GRL_REPORT(r);
    return frame.Close(r);
  }
  if (plate) *plate = made;
  return frame.Close(0);
}

int TW_GRL_get_plate_tags_from_identifier(int body, int identifier, bool *found, int interaction,
                                          GRL::Array<int> *plates, bool merge) {
  if (found) *found = false;
  if (!body || !identifier) return TW_GRL_MISSING();
  TWGRLFrame frame(__FILE__, __func__);
  if (int r = frame.Open(&interaction, __LINE__)) return frame.Close(r);
  GRL::Array<int> all;
  if (int r = BodyPlates(body, identifier, interaction, &all, __func__, __LINE__)) return frame.Close(r);
  if (all.GetSize() == 0) return frame.Close(0);
  // Without merge, three plates append three tags. With merge, a single plate has nothing to be
  // joined with and keeps its tag.
  if (all.GetSize() == 1 || !merge) {
    for (int i = 0; i < all.GetSize(); ++i)
      if (plates) plates->Add(all[i]);
    if (found) *found = true;
    return frame.Close(0);
  }
  // The merge deletes plates before it makes the new one: under a mark, so that a failure
  // half-way brings the deleted plates back.
  if (int r = frame.TakeMark(__LINE__)) return frame.Close(r);
  // Declared outside the loop so that they collect over all the plates: first layers of {11, 12}
  // and {12, 13} give {11, 12, 13}, the shared face once.
  TWGRLTagSet one, two, side;
  double thickness = 0.0;
  for (int i = 0; i < all.GetSize(); ++i) {
    // Each step runs only if the one before it worked. Faces and thickness must be read before the
    // delete, since the plate is gone afterwards.
    int r = TW_GRL_get_plate_data_from_tag(body, all[i], interaction, nullptr, &one, &two, &side);
    if (!r) r = TW_GRL_plate_get_thickness(all[i], interaction, &thickness);
    if (!r) r = TW_GRL_plate_delete(all[i], interaction);
    if (r) {
      TW_GRL_REPORT(r);
      return frame.Close(r);
    }
  }
  // TW_GRL_make_plate takes pointers and counts, so the sets are copied into contiguous lists. If
  // the plates had no face at all in one layer, its count is 0, the call below is refused and the
  // merge fails.
  const std::vector<int> oneList(one.begin(), one.end()), twoList(two.begin(), two.end()),
      sideList(side.begin(), side.end());
  int made = 0;
  // The old plates are deleted by now, so the lookup inside finds the identifier free and makes
  // the plate without replacing one.
  if (int r = TW_GRL_make_plate(identifier, static_cast<int>(oneList.size()), oneList.data(),
                                static_cast<int>(twoList.size()), twoList.data(), static_cast<int>(sideList.size()),
                                sideList.data(), thickness, &made, interaction, true)) {
    TW_GRL_REPORT(r);
    return frame.Close(r);
  }
  if (plates) plates->Add(made);
  if (found) *found = true;
  return frame.Close(0);
}

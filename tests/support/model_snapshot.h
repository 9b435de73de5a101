// What a failed export must leave as it was, in a form that can be compared: the part's volume,
// the tags of its topology and every attribute on it, and the entities alive in the session.
// Free of test-framework calls, so the export fuzz program uses it too.
#pragma once

#include <qz/qz.h>

#include <map>
#include <string>
#include <vector>

namespace snap {

// The answer of a list enquiry (faces of a body, edges of a face, ...); empty when it fails.
std::vector<QZ_tag_t> Listed(QZ_error_t (*enquiry)(QZ_tag_t, int *, QZ_tag_t **), QZ_tag_t entity);

struct Part {
  QZ_tag_t body = 0;
  bool alive = false;
  double volume = 0.0;
  std::vector<QZ_tag_t> faces, edges, vertices;
  // One line per attribute of the body and its topology: owner, definition and every field.
  std::vector<std::string> attributes;
};

Part Take(QZ_tag_t body);
// The entity's attributes, each as its definition and fields without tags, sorted: what two
// models made apart can be compared by.
std::vector<std::string> AttributesOf(QZ_tag_t owner);
// The first difference, in words; empty when the two are the same.
std::string Diff(const Part &before, const Part &after);

// Every face of the body keyed by where it lies (its box to 1e-6), with its own and its edges'
// attributes as two models made apart can share them (the definition, and a persistent name's
// kind): two builds that make the same faces leave the same map.
std::map<std::vector<long>, std::vector<std::string>> FacesByPlace(QZ_tag_t body);

// The highest tag handed out so far: a point is made and deleted to learn it.
QZ_tag_t HighestTag();
// Entities made after `since` that are still alive, attribute definitions left out (they belong
// to the session, not the model, and are never rolled back).
std::vector<QZ_tag_t> AliveSince(QZ_tag_t since);

// A tab made through the export: a w by d profile in z = 0 swept up by the thickness.
QZ_tag_t MakeTab(double w = 20, double d = 10, double thickness = 2);

}  // namespace snap

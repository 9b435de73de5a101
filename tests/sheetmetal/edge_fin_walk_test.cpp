#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "kernel_fixtures.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"

namespace edge_fin_walk_test {

namespace {

// The answers the edge's face list gives: the first face other than the face, 0 when the face
// is not on the edge.
int OtherFromList(int edge, int face) {
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_EDGE_ask_faces, edge);
  if (std::find(faces.begin(), faces.end(), face) == faces.end()) return 0;
  for (QZ_tag_t f : faces)
    if (f != face) return f;
  return 0;
}

// Every edge against every face of bodies with holes, seams and a lone face: the answers are the
// face list's.
TEST(EdgeFaces, AnswersAsTheEdgesFaceListForEveryEdgeAndFace) {
  const std::vector<QZ_tag_t> bodies = {kfix::MakePlateWithHoleGrid(2), kfix::MakeCylinder(),
                                        kbt::SheetZ(4, 3, 0, 0, 0)};
  int across = 0;
  for (QZ_tag_t body : bodies) {
    const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, body);
    for (QZ_tag_t edge : kfix::Ask(QZ_BODY_ask_edges, body))
      for (QZ_tag_t face : faces) {
        const int expected = OtherFromList(edge, face);
        const std::vector<QZ_tag_t> list = kfix::Ask(QZ_EDGE_ask_faces, edge);
        const bool on = std::find(list.begin(), list.end(), face) != list.end();
        EXPECT_EQ(TWSMGetOtherFaceOfEdge(edge, face), expected) << edge << " " << face;
        EXPECT_EQ(TWSMIsFaceOfEdge(edge, face), on ? 1 : 0) << edge << " " << face;
        across += expected != 0;
      }
  }
  EXPECT_GT(across, 40);
}

// A wire edge has no faces: the answers are those of an empty face list.
TEST(EdgeFaces, AWireEdgeOrATagThatIsNoEdgeHasNoFaces) {
  const QZ_tag_t wire = kbt::LineEdge(0, 0, 0, 1, 0, 0);
  const QZ_tag_t body = kfix::MakeBox();
  const QZ_tag_t face = kfix::Ask(QZ_BODY_ask_faces, body).front();
  for (int edge : {static_cast<int>(wire), static_cast<int>(face), 0}) {
    EXPECT_EQ(TWSMGetOtherFaceOfEdge(edge, face), 0) << edge;
    EXPECT_EQ(TWSMIsFaceOfEdge(edge, face), 0) << edge;
  }
}

}  // namespace

}  // namespace edge_fin_walk_test

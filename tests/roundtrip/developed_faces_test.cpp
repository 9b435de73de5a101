// A developed piece's free-form faces that lie in a plane go onto it before the unbend unites the
// pieces (TWLibraryShortcut::DevelopedFacesAsPlanes): the developed ends of helical corner patches
// are flat, and intersected as free-form surfaces they cost the union minutes. The faces keep
// their tags and attributes and the body its volume; a face that is not flat is left alone. (The
// patched trays' round trips that take it are the corner grid's treatment-44 rows.)
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "kernel_fixtures.h"
#include "kernelaccess/library_shortcuts.h"
#include "unfold/piece_union.h"

namespace developed_faces_test {

namespace {

struct ShortcutsBackOn {
  ~ShortcutsBackOn() { TWSetLibraryShortcuts(true); }
};

long Taken() { return TWLibraryShortcutsTaken(TWLibraryShortcut::DevelopedFacesAsPlanes); }

QZ_class_t SurfaceClass(QZ_tag_t face) {
  QZ_tag_t surface = 0;
  QZ_class_t klass = 0;
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surface), 0);
  EXPECT_EQ(QZ_ENTITY_ask_class(surface, &klass), 0);
  return klass;
}

// The block 10 x 20 x 30 (x -5..5, y -10..10, z 0..30) whose face x = 5 lies on a flat B-surface.
QZ_tag_t BlockWithFlatBSurface(QZ_tag_t *face) {
  const QZ_tag_t block = kfix::MakeBox();
  *face = kbt::FaceAt(block, 0, 5);
  const QZ_tag_t patch = kbt::BezierPatch(1, 1, 3, {5, -20, -10, 5, 20, -10, 5, -20, 40, 5, 20, 40});
  int check = 0;
  EXPECT_EQ(QZ_FACE_replace_surfs(1, face, &patch, 1e-6, QZ_LOGICAL_false, &check), 0);
  return block;
}

}  // namespace

// Both ways on a block with a flat B-surface face and on a plate whose bulged end is a curved one.
TEST(DevelopedFacesAsPlanes, FlatFreeFormFacesGoOntoTheirPlanesAlone) {
  const QZ_tag_t def = kbt::Def("developed_faces_test");
  const struct {
    const char *name;
    QZ_tag_t (*make)(QZ_tag_t *face);
    bool flat;
  } rows[] = {
      {"flat B-surface face", BlockWithFlatBSurface, true},
      {"bulged B-surface end", [](QZ_tag_t *face) {
         QZ_tag_t flat = 0;
         return kbt::BSurfaceEndPlate(face, &flat);
       },
       false},
  };
  ShortcutsBackOn backOn;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    QZ_tag_t face = 0;
    const QZ_tag_t body = row.make(&face);
    ASSERT_EQ(SurfaceClass(face), QZ_CLASS_bsurf);
    kbt::Put(face, def, 7);
    const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, body), edges = kfix::Ask(QZ_BODY_ask_edges, body);
    const double volume = kfix::Volume(body);

    TWSetLibraryShortcuts(false);
    long taken = Taken();
    EXPECT_EQ(TWSMPlanarFreeFormFacesToPlanes(body), 0) << "switched off";
    EXPECT_EQ(Taken(), taken);
    EXPECT_EQ(SurfaceClass(face), QZ_CLASS_bsurf);

    TWSetLibraryShortcuts(true);
    taken = Taken();
    const int changed = TWSMPlanarFreeFormFacesToPlanes(body);
    EXPECT_EQ(changed > 0, row.flat);
    EXPECT_EQ(Taken() - taken, row.flat ? 1 : 0);
    EXPECT_EQ(SurfaceClass(face), row.flat ? QZ_CLASS_plane : QZ_CLASS_bsurf);
    EXPECT_NEAR(kfix::Volume(body), volume, 1e-9 * volume);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body), faces) << "every face keeps its tag";
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, body), edges) << "every edge keeps its tag";
    EXPECT_EQ(kbt::Values(face, def), std::vector<int>{7});
    kfix::ExpectValid(body);
    QZ_tag_t doomed = body;
    EXPECT_EQ(QZ_ENTITY_delete(1, &doomed), 0);
  }
}

}  // namespace developed_faces_test

// The thin wall's working state on the kernel entities: which faces are walls (offset mark), how
// far each face moves (offset), which base-body face an entity came from (track), which faces
// open the cavity (gap) and which close it (cap face). The attributes follow the faces into every
// sheet and solid copied from them and are deleted from the base body when the thin wall ends.
// This unit holds their accessors and the face and edge queries built on them.
//
// Results are kernel codes (0 success) unless a function says otherwise.
#pragma once

#include <qz/qz.h>

#include <vector>

#include "taglist/tag_list.h"

// A read of an offset or track value that finds no attribute, or a field of other than one value.
inline constexpr int KrMThinfeatValueMissing = 3;

// ---- setters ------------------------------------------------------------------------------------
[[nodiscard]] int KrMSetThinfeatOffset(int entity, double value);
[[nodiscard]] int KrMSetThinfeatTrack(int entity, int tag);
[[nodiscard]] int KrMSetThinfeatOffsetMark(int entity);
[[nodiscard]] int KrMSetThinfeatGap(int entity);
[[nodiscard]] int KrMSetThinfeatCapFace(int entity);

// ---- readers and tests ----------------------------------------------------------------------------
[[nodiscard]] int KrMGetThinfeatOffset(int entity, double *value);
// The first track attribute's tag.
[[nodiscard]] int KrMGetThinfeatTrack(int entity, int *tag);
// Adds the tag of every track attribute of the entity (the list is not emptied first).
[[nodiscard]] int KrMCollectThinfeatTracks(int entity, TAG_LIST *out);
// 1 when the entity carries an attribute of the definition, else 0 (also on a kernel error).
int KrMHasThinfeatOffsetMark(int entity);
int KrMHasThinfeatGap(int entity);
int KrMHasThinfeatCapFace(int entity);

// The owners of all attributes of the definition in the part. The array (kernel memory, the
// caller releases it) is made only when asked for and when there is an attribute; owners whose
// query fails are skipped.
[[nodiscard]] int KrMGetAttributeOwners(int definition, int **owners, int *count, int part);
[[nodiscard]] int KrMGetThinfeatGapFaces(int part, int *count, int **owners);
[[nodiscard]] int KrMGetCapFaceOwners(int part, int *count, int **owners);
// The owners of the definition's attributes that also carry a readable offset, with the offsets,
// in attribute order (kernel memory, either array may be left out).
[[nodiscard]] int KrMGetThinfeatOwnersWithOffsets(int part, int definition, int *count, int **owners,
                                                  double **offsets);
[[nodiscard]] int KrMGetOffsetMarkedFaces(int part, int *count, int **faces, double **offsets);
[[nodiscard]] int KrMGetCapFaces(int part, int *count, int **faces, double **offsets);
// Offset-marked faces whose offset is below 1e-8 in size, each once; with a null array the count.
[[nodiscard]] int KrMGetZeroOffsetFaces(int body, int *count, int **faces);

// The same reads as vectors, for the steps that only walk them.
[[nodiscard]] int KrMReadMarkedFacesWithOffsets(int part, bool caps, std::vector<int> *faces,
                                                std::vector<double> *offsets);

// ---- deletion and copying -------------------------------------------------------------------------
// Every attribute of the five thin-feature definitions and of the mark, keep and delete
// definitions in the part; 0.
int KrMDeleteThinFeatureAttributes(int part);
int KrMDeleteThinfeatAttributesOfEntity(int entity);
int KrMDeleteThinfeatOffsetAttributes(int entity);
int KrMDeleteThinfeatGapAttributes(int entity);
// The target gets the source's first track, its offset, and the marks the source carries.
[[nodiscard]] int KrMCopyThinfeatAttributes(int target, int source);
// Faces of the body without a track take the attributes of the first wall, else gap, face whose
// surface they coincide with, among the source faces no tracked face already stands for.
[[nodiscard]] int KrMTransferThinfeatAttributesByGeometry(int body, TAG_LIST *wallFaces, TAG_LIST *gapFaces);

// A sheet of copies of the connected faces (the named kernel call "_QZ_FACE_make_sheet_body");
// a copy the kernel left without the thin-feature attributes takes those of the face it copies.
[[nodiscard]] int KrMMakeThinSheet(const std::vector<int> &faces, int *sheet);

// ---- topology queries on attributed faces -----------------------------------------------------------
int KrMIsEdgeBetweenOffsetFaces(int edge);
int KrMIsVertexBetweenOffsetFaces(int vertex);
int KrMIsOpenOffsetEdge(int edge);
int KrMAreFacesCoincident(int a, int b);
[[nodiscard]] int KrMFindCoincidentFace(int face, int *out, const int *faces, int count);
// Empties the list and adds every other face on each of the face's edges, duplicates kept.
[[nodiscard]] int KrMGetAdjacentFaces(int face, TAG_LIST *out);
[[nodiscard]] int KrMCollectNeighbourFaces(TAG_LIST *faces, TAG_LIST *out);
[[nodiscard]] int KrMCollectCommonEdges(TAG_LIST *a, TAG_LIST *b, TAG_LIST *out);
// The common edges of the body's offset-marked faces with its gap faces; without gap faces, the
// body's laminar edges.
[[nodiscard]] int KrMGetOpenBoundaryEdges(int body, TAG_LIST *out);
int KrMHasSmoothOpenBoundaryEdge(int body);
// The tracks of the gap faces that meet a wall at a concave open boundary edge.
[[nodiscard]] int KrMFindConcaveGapFaces(int body, TAG_LIST *out);
// Drops gap faces that meet a wall smoothly; resets the precision of the other such edges.
[[nodiscard]] int KrMPruneSmoothGapFaces(TAG_LIST *gapFaces);
[[nodiscard]] int KrMDeleteUnmarkedSheetFaces(int sheet);
// Entries (source face, thin-body face, overlap, 1e-8) for every track of the thin body's
// zero-offset faces, no more than the base body's offset-marked and cap faces; the record then
// points into the entries with the relaxed match style. Without a zero-offset face the record is
// left as it was.
[[nodiscard]] int KrMCollectThinBodyMatches(int baseBody, int thinBody, QZ_boolean_matched_region_t *record,
                                            std::vector<QZ_boolean_match_region_t> *entries);

// 1 when the edge's two faces meet smoothly within the angle (radians), 0 when not; -1 when the
// edge has not two faces or the normals cannot be had.
int KrMIsEdgeSmoothWithin(int edge, double angle);

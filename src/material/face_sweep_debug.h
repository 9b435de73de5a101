// Diagnosis of the profile-face sweep: under debug switch 3 a text file that lets a failing
// surface replacement be replayed, with a sheet saved for each replacement surface that has no
// identifier of its own.
#pragma once

#include <qz/qz.h>

// Writes "replace_surfs.txt" in the temporary folder, after saving the first face's body as
// "rep_surf_body". 0 when switch 3 is off or the file was written; 39 without faces, when a save
// fails or the file cannot be opened; a kernel code when an enquiry fails. The model is left as
// it was.
[[nodiscard]] int KrMWriteReplaceSurfsInput(int faceCount, const QZ_tag_t *surfaces, double tolerance, int localCheck,
                                            const QZ_tag_t *faces);

// Creates the text file at the path with the header of a feature report (reference number,
// kernel version, body file name, feature text); nothing when the file cannot be opened.
void KrMWriteFeatureReportHeader(const char *path, const char *feature);

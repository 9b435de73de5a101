/* What the host guide's examples share: kernel look-ups a host writes once (faces by plane,
 * the edge two faces share, a named wire profile) and the figures they print. Plain C99 over the
 * public headers. */
#ifndef TINSMITH_GUIDE_UTIL_H
#define TINSMITH_GUIDE_UTIL_H

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <qz/qz.h>
#include <tinsmith/zb_api.h>
#include <tinsmith/zb_platform.h>

static const double kPi = 3.14159265358979323846;

/* Ends the example when a call fails: the call and its status on standard error. */
static inline void Check(int status, const char *call) {
    if (status != 0) {
        fprintf(stderr, "%s answered %d\n", call, status);
        exit(1);
    }
}

/* The planar face of the body lying in coordinate[axis] = value, 0 when none. */
static inline QZ_tag_t PlaneFace(QZ_tag_t body, int axis, double value) {
    int n = 0, i;
    QZ_tag_t *faces = NULL, found = 0;
    QZ_BODY_ask_faces(body, &n, &faces);
    for (i = 0; i < n && !found; ++i) {
        QZ_tag_t surf = 0;
        QZ_class_t klass = 0;
        QZ_BOX_t box;
        if (QZ_FACE_ask_surf(faces[i], &surf) == 0 && QZ_ENTITY_ask_class(surf, &klass) == 0 &&
            klass == QZ_CLASS_plane && QZ_TOPOL_find_box(faces[i], &box) == 0 &&
            fabs(box.coord[axis] - value) < 1e-7 && fabs(box.coord[axis + 3] - value) < 1e-7)
            found = faces[i];
    }
    QZ_MEMORY_free(faces);
    return found;
}

/* The edge the two faces share, 0 when none. */
static inline QZ_tag_t CommonEdge(QZ_tag_t a, QZ_tag_t b) {
    int n = 0, m = 0, i, j;
    QZ_tag_t *ea = NULL, *eb = NULL, found = 0;
    QZ_FACE_ask_edges(a, &n, &ea);
    QZ_FACE_ask_edges(b, &m, &eb);
    for (i = 0; i < n; ++i)
        for (j = 0; j < m; ++j)
            if (ea[i] == eb[j]) found = ea[i];
    QZ_MEMORY_free(ea);
    QZ_MEMORY_free(eb);
    return found;
}

/* An open wire through the points, each edge named 1, 2, ... with ZB_SetSegmentId. */
static inline QZ_tag_t NamedWire(int count, const double (*p)[3]) {
    QZ_tag_t lines[16], wire = 0, *edges = NULL;
    QZ_INTERVAL_t bounds[16];
    int i, k, n = 0;
    for (i = 0; i + 1 < count; ++i) {
        QZ_LINE_sf_t line;
        double len = 0;
        for (k = 0; k < 3; ++k) len += (p[i + 1][k] - p[i][k]) * (p[i + 1][k] - p[i][k]);
        len = sqrt(len);
        for (k = 0; k < 3; ++k) {
            line.basis_set.location.coord[k] = p[i][k];
            line.basis_set.axis.coord[k] = (p[i + 1][k] - p[i][k]) / len;
        }
        bounds[i].value[0] = 0;
        bounds[i].value[1] = len;
        Check(QZ_LINE_create(&line, &lines[i]), "QZ_LINE_create");
    }
    Check(QZ_CURVE_make_wire_body(count - 1, lines, bounds, &wire), "QZ_CURVE_make_wire_body");
    QZ_BODY_ask_edges(wire, &n, &edges);
    for (i = 0; i < n; ++i) Check(ZB_SetSegmentId(edges[i], i + 1, 0), "ZB_SetSegmentId");
    QZ_MEMORY_free(edges);
    return wire;
}

/* A tab w x d x t on z = 0, its corner at the origin: the first feature of a part. */
static inline QZ_tag_t MakeTab(double w, double d, double t) {
    const QZ_AXIS2_sf_t basis = {{{w / 2, d / 2, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    QZ_tag_t sheet = 0;
    Check(QZ_BODY_create_sheet_rectangle(w, d, &basis, &sheet), "QZ_BODY_create_sheet_rectangle");
    Check(ZB_api_create_tab(sheet, 0, 0, 1, t, 1), "ZB_api_create_tab");
    return sheet;
}

static inline double Volume(QZ_tag_t body) {
    double volume = 0;
    QZ_TOPOL_eval_mass_props(1, &body, 1.0, NULL, &volume, NULL, NULL, NULL, NULL);
    return volume;
}

/* A figure as printed: the kernel's boxes carry a margin of 1e-7, which must not print as -0.000. */
static inline double Tidy(double v) { return fabs(v) < 5e-4 ? 0.0 : v; }

/* The body's volume and box, as every example prints them. */
static inline void PrintPart(const char *what, QZ_tag_t body) {
    QZ_BOX_t b;
    QZ_TOPOL_find_box(body, &b);
    printf("%s: volume %.3f, box x %.3f..%.3f y %.3f..%.3f z %.3f..%.3f\n", what, Volume(body),
           Tidy(b.coord[0]), Tidy(b.coord[3]), Tidy(b.coord[1]), Tidy(b.coord[4]), Tidy(b.coord[2]),
           Tidy(b.coord[5]));
}

/* Every bend face of the body (both layers), through ZB_api_TWSMGetAllBends; *count faces in a
 * C-runtime array the caller frees with ZB_api_FreeTWMemory. */
static inline int32_t *AllBends(QZ_tag_t body, int32_t *count) {
    int32_t *bends = NULL;
    Check(ZB_api_TWSMGetAllBends(body, &bends, count), "ZB_api_TWSMGetAllBends");
    return bends;
}

/* The included angle of each bend face with props 0x4 (the outer faces), in degrees. */
static inline void PrintBendAngles(const char *what, QZ_tag_t body) {
    int32_t count = 0, i;
    int32_t *bends = AllBends(body, &count);
    printf("%s:", what);
    for (i = 0; i < count; ++i) {
        double radius = 0, k = 0, angle = 0;
        int32_t props = 0;
        Check(ZB_api_GetBendParms(bends[i], &radius, &k, &angle, &props, NULL), "ZB_api_GetBendParms");
        if (props & 0x4) printf(" outer R %.3f at %.3f deg", radius, angle * 180 / kPi);
    }
    printf("\n");
    ZB_api_FreeTWMemory((void **)&bends);
}

/* The flange profile up the tab's edge in the side face's plane: from the bottom face's plane
 * up to H high, along the edge and down again, each edge named. */
static inline QZ_tag_t SideProfile(int axis, double at, double from, double to, double H) {
    double p[4][3];
    int i;
    for (i = 0; i < 4; ++i) {
        p[i][axis] = at;
        p[i][1 - axis] = i < 2 ? from : to;
        p[i][2] = i == 0 || i == 3 ? 0 : H;
    }
    return NamedWire(4, (const double(*)[3])p);
}

/* A 90 degree flange of inner radius R up the tab's top edge on the side face
 * coordinate[axis] = at, standing outside the outline (position code 9): thickness T, inner radius R, neutral
 * factor K, profile H high. */
static inline void Flange(QZ_tag_t part, int axis, double at, double from, double to, double T, double R,
                          double K, double H) {
    TWSMFlangeParams params = {0};
    params.body = part;
    params.profile = SideProfile(axis, at, from, to, H);
    params.sideFace = PlaneFace(part, axis, at);
    params.edge = CommonEdge(params.sideFace, PlaneFace(part, 2, T));
    params.thickness = T;
    params.positionCode = 9;
    params.bendRadius = R;       /* the inner radius */
    params.neutralFactor = K;
    params.bendAngle = kPi / 2;  /* the included angle: a right angle */
    params.reliefType = 51;
    params.extentCode = 13;
    params.offsetCode = 44;
    params.computeVersion = 7;
    Check(ZB_api_create_flange(params), "ZB_api_create_flange");
    QZ_ENTITY_delete(1, &params.profile);
}

#endif /* TINSMITH_GUIDE_UTIL_H */

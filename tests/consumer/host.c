/* A host written against the installed headers alone, in C: a tab 200 x 150 x T from a sheet
 * rectangle, a flange H high up its x = 100 edge at the demo's settings (position code 9, inner
 * radius R, neutral factor K, 90 degrees, compute version 7), then the part unbent about its
 * bottom face. The flat's length along x must be the tab, the leg and the bend's neutral arc:
 * 200 + (H - R - T) + (R + K * T) * pi / 2. Exit status 0 when every step and figure holds. */
#include <math.h>
#include <stdio.h>

#include <qz/qz.h>
#include <tinsmith/zb_api.h>
#include <tinsmith/zb_platform.h>

static const double kPi = 3.14159265358979323846;
static const double T = 2.0, R = 2.0, K = 0.5, H = 40.0;

static int Fail(const char *what, int code) {
    fprintf(stderr, "consumer_host: %s failed with %d\n", what, code);
    return 1;
}

/* The planar face of the body lying in coordinate[axis] = value, 0 when none. */
static QZ_tag_t PlaneFace(QZ_tag_t body, int axis, double value) {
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
static QZ_tag_t CommonEdge(QZ_tag_t a, QZ_tag_t b) {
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

/* The flange's profile in the plane x = 100: up from the bottom face's plane at y = -75, across
 * at z = H and down again at y = 75; each edge named by a segment id of its own. */
static int MakeProfile(QZ_tag_t *profile) {
    const double p[4][3] = {{100, -75, 0}, {100, -75, H}, {100, 75, H}, {100, 75, 0}};
    QZ_tag_t lines[3], *edges = NULL;
    QZ_INTERVAL_t bounds[3];
    int i, k, n = 0, status = 0;
    for (i = 0; i < 3; ++i) {
        QZ_LINE_sf_t line = {0};
        double len = 0;
        for (k = 0; k < 3; ++k) len += (p[i + 1][k] - p[i][k]) * (p[i + 1][k] - p[i][k]);
        len = sqrt(len);
        for (k = 0; k < 3; ++k) {
            line.basis_set.location.coord[k] = p[i][k];
            line.basis_set.axis.coord[k] = (p[i + 1][k] - p[i][k]) / len;
        }
        bounds[i].value[0] = 0;
        bounds[i].value[1] = len;
        if ((status = QZ_LINE_create(&line, &lines[i])) != 0) return Fail("QZ_LINE_create", status);
    }
    if ((status = QZ_CURVE_make_wire_body(3, lines, bounds, profile)) != 0)
        return Fail("QZ_CURVE_make_wire_body", status);
    QZ_BODY_ask_edges(*profile, &n, &edges);
    for (i = 0; i < n && !status; ++i) status = ZB_SetSegmentId(edges[i], i + 1, 0);
    QZ_MEMORY_free(edges);
    return status ? Fail("ZB_SetSegmentId", status) : 0;
}

int main(void) {
    const QZ_AXIS2_sf_t basis = {{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    QZ_tag_t body = 0, profile = 0, *faces = NULL, bend = 0, bottom;
    TWSMFlangeParams params = {0};
    QZ_BOX_t box;
    int status, n = 0, i;
    double length, expected;

    if ((status = QZ_SESSION_start()) != 0) return Fail("QZ_SESSION_start", status);
    if ((status = QZ_BODY_create_sheet_rectangle(200, 150, &basis, &body)) != 0)
        return Fail("QZ_BODY_create_sheet_rectangle", status);
    if ((status = ZB_api_create_tab(body, 0, 0, 1, T, 1)) != 0) return Fail("ZB_api_create_tab", status);
    if (MakeProfile(&profile)) return 1;

    params.body = body;
    params.profile = profile;
    params.sideFace = PlaneFace(body, 0, 100);
    params.edge = CommonEdge(params.sideFace, PlaneFace(body, 2, T));
    params.thickness = T;
    params.positionCode = 9;
    params.bendRadius = R;
    params.neutralFactor = K;
    params.bendAngle = kPi / 2;
    params.reliefType = 51;
    params.extentCode = 13;
    params.offsetCode = 44;
    params.computeVersion = 7;
    if ((status = ZB_api_create_flange(params)) != 0) return Fail("ZB_api_create_flange", status);

    /* The bend's outer face (radius R + T) is the one the unbend is given. */
    QZ_BODY_ask_faces(body, &n, &faces);
    for (i = 0; i < n; ++i) {
        QZ_tag_t surf = 0;
        QZ_class_t klass = 0;
        QZ_CYL_sf_t cyl;
        if (QZ_FACE_ask_surf(faces[i], &surf) == 0 && QZ_ENTITY_ask_class(surf, &klass) == 0 &&
            klass == QZ_CLASS_cyl && QZ_CYL_ask(surf, &cyl) == 0 && fabs(cyl.radius - (R + T)) < 1e-7)
            bend = faces[i];
    }
    QZ_MEMORY_free(faces);
    bottom = PlaneFace(body, 2, 0);
    if (!bend || !bottom) return Fail("finding the bend and the bottom face", 1);
    if ((status = ZB_api_unbend(body, bottom, T, &bend, 1, 4, 1, 0, 0)) != 0) return Fail("ZB_api_unbend", status);

    if ((status = QZ_TOPOL_find_box(body, &box)) != 0) return Fail("QZ_TOPOL_find_box", status);
    length = box.coord[3] - box.coord[0];
    expected = 200 + (H - R - T) + (R + K * T) * kPi / 2;
    printf("consumer_host: flat length %.6f (expected %.6f), thickness %.6f\n", length, expected,
           box.coord[5] - box.coord[2]);
    if (fabs(length - expected) > 1e-5 || fabs(box.coord[5] - box.coord[2] - T) > 1e-9)
        return Fail("the flat's length", 1);
    return 0;
}

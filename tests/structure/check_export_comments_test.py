#!/usr/bin/env python3
"""The export-comment check must fail when an export's comment stops naming its arguments."""
import os
import shutil
import unittest

from tree_check import REPO, TreeCheckCase

HEADER = os.path.join('include', 'tinsmith', 'zb_api.h')


class ExportCommentCheck(TreeCheckCase):
    CHECK = 'check_export_comments.py'
    COPIED = ('include',)

    def fresh(self):
        shutil.rmtree(os.path.join(self.root, 'include'), ignore_errors=True)
        shutil.copytree(os.path.join(REPO, 'include'), os.path.join(self.root, 'include'))

    def edit(self, old, new):
        super().edit(HEADER, old, new)

    def test_headers_as_committed_pass(self):
        r = self.run_check()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_cases(self):
        # (what is broken, the edit, the complaint expected)
        cases = [
            ('a parameter renamed to a code name',
             'int32_t ZB_api_DirectAngleEdit(int32_t body, int32_t stationaryEntity,',
             'int32_t ZB_api_DirectAngleEdit(int32_t body, int32_t i1,',
             'the comment of ZB_api_DirectAngleEdit does not name its parameter i1'),
            ('a comment dropped: the export falls to the comment above',
             '/* *isLinear: 1 when the edge\'s curve is a straight line, else 0. 900 for edge 0. */\n', '',
             'the comment of ZB_api_IsLinearEdge does not name its parameter isLinear'),
            ('a parameter left without a name',
             'int32_t ZB_api_FindEdgeConvexity(int32_t edge, int32_t *convexity);',
             'int32_t ZB_api_FindEdgeConvexity(int32_t edge, int32_t *);',
             'ZB_api_FindEdgeConvexity leaves a parameter without a name'),
            ('a blank line cuts a family off its comment',
             'int32_t ZB_api_FABAttrGetProps(int32_t entity, int32_t *props);\n',
             '\nint32_t ZB_api_FABAttrGetProps(int32_t entity, int32_t *props);\n',
             'ZB_api_FABAttrGetProps has no comment'),
            ('an unused argument not called so',
             ' * unused: not read. The part changes in place;',
             ' * The part changes in place;',
             'the comment of ZB_api_CreateBendFromTab does not name its parameter unused'),
        ]
        for what, old, new, complaint in cases:
            with self.subTest(what):
                self.fresh()
                self.edit(old, new)
                r = self.run_check()
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn(complaint, r.stdout)


if __name__ == '__main__':
    unittest.main()

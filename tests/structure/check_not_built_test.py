#!/usr/bin/env python3
"""The not-built check must fail when the lists and the placeholders part ways."""
import os
import subprocess
import sys
import unittest

from tree_check import REPO, TreeCheckCase


class NotBuiltCheck(TreeCheckCase):
    CHECK = 'check_not_built.py'
    COPIED = ('src', 'platform', 'include', 'README.md')
    IGNORED = ('*.o', 'build*')

    def setUp(self):
        super().setUp()
        # Every export is built today: the copy gets one that is not, the gusset ending in a
        # placeholder of the formed folder again, listed and marked as the rules ask.
        with open(os.path.join(self.root, 'src', 'formed', 'pending.cpp'), 'a', encoding='utf-8') as f:
            f.write('\nint TWCreateGusset(int, const void *, int) { return TW_E_FAIL; }\n')
        self.edit('README.md', '## Not built yet\n', '## Not built yet\n\n- `ZB_api_CreateGusset`: gussets\n')
        self.edit('include/tinsmith/zb_api.h', 'int32_t ZB_api_CreateGusset(',
                  '/* Not built yet: gussets. */\nint32_t ZB_api_CreateGusset(')

    def test_tree_as_committed_passes(self):
        env = dict(os.environ, TINSMITH_ROOT=REPO)
        r = subprocess.run([sys.executable, os.path.join(REPO, 'scripts', self.CHECK)], env=env,
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_listed_placeholder_passes(self):
        r = self.run_check()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_export_left_off_the_readme_fails(self):
        self.edit('README.md', '- `ZB_api_CreateGusset`: gussets\n', '')
        r = self.run_check()
        self.assertEqual(r.returncode, 1)
        self.assertIn('ZB_api_CreateGusset ends in a placeholder (TWCreateGusset) but README.md does not list it', r.stdout)

    def test_export_left_unmarked_in_the_header_fails(self):
        self.edit('include/tinsmith/zb_api.h', '/* Not built yet: gussets. */\nint32_t ZB_api_CreateGusset(',
                  'int32_t ZB_api_CreateGusset(')
        r = self.run_check()
        self.assertEqual(r.returncode, 1)
        self.assertIn('ZB_api_CreateGusset ends in a placeholder (TWCreateGusset) but zb_api.h does not mark it', r.stdout)

    def test_export_that_starts_working_must_leave_the_lists(self):
        # The gusset built: its placeholder leaves the folder's pending.cpp.
        path = os.path.join(self.root, 'src', 'formed', 'pending.cpp')
        lines = open(path, encoding='utf-8').read().split('\n')
        open(path, 'w', encoding='utf-8').write('\n'.join(l for l in lines if 'TWCreateGusset(' not in l))
        r = self.run_check()
        self.assertEqual(r.returncode, 1)
        self.assertIn('ZB_api_CreateGusset is listed as not built yet but reaches no placeholder', r.stdout)

    def test_features_named_differently_fail(self):
        self.edit('README.md', '- `ZB_api_CreateGusset`: gussets\n', '- `ZB_api_CreateGusset`: hems\n')
        r = self.run_check()
        self.assertEqual(r.returncode, 1)
        self.assertIn('ZB_api_CreateGusset: README.md says "hems", zb_api.h says "gussets"', r.stdout)

    def test_placeholder_reached_through_a_helper_is_found(self):
        # The angle edits hand their driver to a helper of the export file: a placeholder handed
        # that way, and not listed, must be found.
        self.edit('src/api/zb_feature_exports.cpp', 'AngleEdit(TWSMChangeBendAngle,', 'AngleEdit(TWSMChangeBendAngleStub,')
        with open(os.path.join(self.root, 'src', 'unfold', 'pending.cpp'), 'a', encoding='utf-8') as f:
            f.write('\nPartOutcome TWSMChangeBendAngleStub(PartOutcome *, const TWSMBendAngleEditArgs &) '
                    '{ return KrMSetOutcome(TW_E_FAIL); }\n')
        r = self.run_check()
        self.assertEqual(r.returncode, 1)
        self.assertIn('ZB_api_ChangeBendAngle ends in a placeholder (TWSMChangeBendAngleStub)', r.stdout)


if __name__ == '__main__':
    unittest.main()

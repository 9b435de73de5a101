#!/usr/bin/env python3
"""The include check must fail on the breaks it exists to catch, not only pass on the tree."""
import os
import unittest

from tree_check import TreeCheckCase


class IncludeCheck(TreeCheckCase):
    CHECK = 'check_includes.py'
    COPIED = ('src', 'platform', 'docs', 'include', 'examples')
    IGNORED = ('*.o', 'build*')

    def add_include(self, rel, header):
        with open(os.path.join(self.root, rel), 'a', encoding='utf-8') as f:
            f.write(f'\n#include "{header}"\n')

    def edit_graph(self, old, new):
        self.edit(os.path.join('docs', 'architecture.md'), old, new, -1)

    def test_tree_as_committed_passes(self):
        r = self.run_check()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_upward_include_of_internal_header_fails(self):
        # unfold may reach closecorner, but only through its pending.h.
        self.add_include('src/unfold/unbend_driver.cpp', 'closecorner/corner_vectors.h')
        r = self.run_check()
        self.assertEqual(r.returncode, 1)
        self.assertIn('allowed only through closecorner/pending.h', r.stdout)

    def test_upward_edge_missing_from_graph_fails(self):
        self.add_include('src/sheetmetal/bend_record.cpp', 'unfold/pending.h')
        r = self.run_check()
        self.assertEqual(r.returncode, 1)
        self.assertIn('sheetmetal -> unfold is not an edge of the include graph', r.stdout)

    def test_internal_include_in_examples_fails(self):
        # The demo is a host: what it needs must come through the installed headers.
        self.add_include('examples/sm_parts.h', 'moniker/material_services.h')
        r = self.run_check()
        self.assertEqual(r.returncode, 1)
        self.assertIn('examples/sm_parts.h', r.stdout)
        self.assertIn('public headers only', r.stdout)

    def test_public_includes_in_examples_pass(self):
        self.add_include('examples/demo_host.cpp', 'tinsmith/zb_platform.h')
        self.add_include('examples/demo_host.cpp', 'qz/qz.h')
        r = self.run_check()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_graph_naming_an_internal_header_upward_is_refused(self):
        self.edit_graph('via closecorner/pending.h :', 'via closecorner/pending.h closecorner/corner_vectors.h :')
        r = self.run_check()
        self.assertNotEqual(r.returncode, 0)
        self.assertIn('may name only pending.h or services.h', r.stdout + r.stderr)


if __name__ == '__main__':
    unittest.main()

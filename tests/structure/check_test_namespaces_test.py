#!/usr/bin/env python3
"""The test-namespace check must fail when a test file's code leaves the namespace named after it."""
import os
import unittest

from tree_check import TreeCheckCase

FILE = os.path.join('tests', 'unfold', 'bend_cut_test.cpp')


class TestNamespaceCheck(TreeCheckCase):
    CHECK = 'check_test_namespaces.py'
    # One folder is enough: the check runs on the whole tree in the suite.
    COPIED = (os.path.join('tests', 'unfold'),)

    def test_tree_as_committed_passes(self):
        r = self.run_check()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_new_file_with_file_scope_helpers_fails(self):
        path = os.path.join(self.root, 'tests', 'unfold', 'new_case_test.cpp')
        open(path, 'w', encoding='utf-8').write(
            '#include <gtest/gtest.h>\n\nnamespace {\nconstexpr double kPi = 3.141592653589793;\n'
            'TEST(NewCase, Pi) { EXPECT_GT(kPi, 3); }\n}  // namespace\n')
        r = self.run_check()
        self.assertEqual(r.returncode, 1)
        self.assertIn('tests/unfold/new_case_test.cpp: does not open `namespace new_case_test {`', r.stdout)

    def test_case_appended_after_the_closing_line_fails(self):
        path = os.path.join(self.root, FILE)
        open(path, 'a', encoding='utf-8').write('\nTEST(BendCut, Appended) {}\n')
        r = self.run_check()
        self.assertEqual(r.returncode, 1)
        self.assertIn('bend_cut_test.cpp: the last line is not `}  // namespace bend_cut_test`', r.stdout)

    def test_helper_left_before_the_opening_fails(self):
        self.edit(FILE, 'namespace bend_cut_test {\n',
                  'namespace {\nconstexpr double kStray = 1;\n}  // namespace\n\nnamespace bend_cut_test {\n')
        r = self.run_check()
        self.assertEqual(r.returncode, 1)
        self.assertIn('stands before `namespace bend_cut_test {`: namespace {', r.stdout)


if __name__ == '__main__':
    unittest.main()

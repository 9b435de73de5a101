#!/usr/bin/env python3
"""The vocabulary check must refuse the habits it exists to stop, and let the list only shrink."""
import os
import pathlib
import unittest

from tree_check import REPO, TreeCheckCase

BASELINE = os.path.join('scripts', 'vocabulary_baseline.txt')


class VocabularyCheck(TreeCheckCase):
    CHECK = 'check_vocabulary.py'
    COPIED = ('src', BASELINE)

    def append(self, rel, text):
        with open(os.path.join(self.root, rel), 'a', encoding='utf-8') as f:
            f.write('\n' + text + '\n')

    def check_probe(self, rel, text):
        """The check's answer with a new file of the text in the tree."""
        path = os.path.join(self.root, rel)
        pathlib.Path(path).write_text(encoding='utf-8', data=text + '\n')
        try:
            return self.run_check()
        finally:
            os.remove(path)

    def baseline(self):
        return pathlib.Path(os.path.join(self.root, BASELINE)).read_text(encoding='utf-8')

    def test_tree_as_committed_passes(self):
        r = self.run_check()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_new_array_parameter_in_a_header_fails(self):
        cases = [
            ('int TWSMProbeA(int face, const double point[3]);', 'TWSMProbeA(point)'),
            ('void TWSMProbeB(double (&out)[3]);', 'TWSMProbeB(out)'),
            ('struct TWSMProbeC { int Run(int a, double normal[3]) const; };', 'Run(normal)'),
            # The same habit spelt otherwise: an array of points, const after the type, spaces in
            # the bound, the standard library's array.
            ('int TWSMProbeE(int n, const double (*points)[3]);', 'TWSMProbeE(points)'),
            ('void TWSMProbeF(double const normal[3]);', 'TWSMProbeF(normal)'),
            ('void TWSMProbeG(double at[ 3 ]);', 'TWSMProbeG(at)'),
            ('bool TWSMProbeH(const std::array<double, 3> &direction);', 'TWSMProbeH(direction)'),
            ('int TWSMProbeI(const std::vector<std::array<double, 3>> &corners);', 'TWSMProbeI(corners)'),
        ]
        for declaration, reported in cases:
            with self.subTest(declaration=declaration):
                r = self.check_probe('src/sheetmetal/probe.h', declaration)
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn('src/sheetmetal/probe.h: ' + reported + ' takes a double[3]', r.stdout)

    def test_arrays_that_are_not_parameters_pass(self):
        # Record fields and locals keep their arrays; a kernel record is one.
        self.append('src/sheetmetal/bend_angle.h', 'struct TWSMProbeRecord { double origin[3]; int n; };')
        self.append('src/sheetmetal/bend_angle.h', 'inline void TWSMProbe(TWPoint3 p) { double xyz[3] = {p.x, p.y, p.z}; (void)xyz; }')
        self.append('src/sheetmetal/bend_angle.h', 'struct TWSMProbeList { double (*points)[3]; std::array<double, 3> at; };')
        self.append('src/sheetmetal/bend_angle.h', 'std::array<double, 3> TWSMProbeCentre(int face);')
        r = self.run_check()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_bare_codes_fail(self):
        cases = [
            ('static int P(int f) { return KrMSMPutAttribute(f, 10021); }', 'bare marker code 10021'),
            ('static bool P(int closureCode) { return closureCode == 104; }', 'bare closure code 104'),
            ('static bool P(const R &r) { return 107 != r.TreatmentCode; }', 'bare treatment code 107'),
            ('static int P(int hemType) { switch (hemType) { case 211: return 1; } return 0; }', 'bare hem code 211'),
            ('static bool P(int endExtensionCode) { return endExtensionCode == 29; }', 'bare endextension code 29'),
            ('constexpr int kNoTreatmentHere = 44;', 'bare none code 44'),
        ]
        for code, reported in cases:
            with self.subTest(code=code):
                r = self.check_probe('src/sheetmetal/probe.cpp', code)
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn('src/sheetmetal/probe.cpp: ' + reported, r.stdout)

    def test_same_numbers_with_other_meanings_pass(self):
        # The small codes mean other things beside other names: a count, a side-face mark.
        r = self.check_probe('src/sheetmetal/probe.cpp',
                             'static bool P(int count, int side) { return count == 104 || side == 105 || count > 44; }')
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_update_only_shrinks_the_list(self):
        # A listed parameter that went away is dropped; a new one is refused, not listed.
        listed = next(l for l in self.baseline().splitlines() if l.startswith('array '))
        _, header, function, parameter, _ = listed.split()
        path = os.path.join(self.root, header)
        text = pathlib.Path(path).read_text(encoding='utf-8')
        self.assertIn(parameter + '[3]', text)
        pathlib.Path(path).write_text(encoding='utf-8', data=text.replace(parameter + '[3]', parameter + '_moved', 1))
        r = self.run_check()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn('no longer match', r.stdout)
        self.append('src/sheetmetal/bend_angle.h', 'int TWSMProbeD(const double at[3]);')
        r = self.run_check('--update')
        self.assertEqual(r.returncode, 1)
        after = self.baseline()
        self.assertEqual(after.count(listed + '\n'), self.baseline_count(listed) - 1)
        self.assertNotIn('TWSMProbeD', after)

    def baseline_count(self, line):
        return pathlib.Path(os.path.join(REPO, BASELINE)).read_text(encoding='utf-8').count(line + '\n')


if __name__ == '__main__':
    unittest.main()

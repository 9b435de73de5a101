"""The structure tests' common ground: a check script of scripts/ run on a copy of part of the tree."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class TreeCheckCase(unittest.TestCase):
    """Copies COPIED (folders and files of the repository) into a fresh folder for each case, and runs
    the script CHECK of scripts/ on that copy."""
    CHECK = None
    COPIED = ()
    IGNORED = ()

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='tree-check-')
        for rel in self.COPIED:
            source, copy = os.path.join(REPO, rel), os.path.join(self.root, rel)
            if os.path.isdir(source):
                shutil.copytree(source, copy, ignore=shutil.ignore_patterns(*self.IGNORED))
            else:
                os.makedirs(os.path.dirname(copy), exist_ok=True)
                shutil.copy(source, copy)

    def tearDown(self):
        shutil.rmtree(self.root)

    def run_check(self, *args):
        env = dict(os.environ, TINSMITH_ROOT=self.root)
        return subprocess.run([sys.executable, os.path.join(REPO, 'scripts', self.CHECK), *args], env=env,
                              capture_output=True, text=True)

    def edit(self, rel, old, new, count=1):
        path = os.path.join(self.root, rel)
        text = open(path, encoding='utf-8').read()
        self.assertIn(old, text)
        open(path, 'w', encoding='utf-8').write(text.replace(old, new, count))

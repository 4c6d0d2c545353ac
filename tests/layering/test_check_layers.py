#!/usr/bin/env python3
"""The layering check on tiny trees: it passes includes that point down or
sideways and fails, naming file and line, on one that points up."""
import io
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep tools/ free of caches
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import check_layers  # noqa: E402


def make_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


# A sound tree: every include points down or stays in its room; widgets
# (gui/ folders) sit above the model whatever subsystem holds them.
SOUND = {
    "platform/Translate.h": "#pragma once\n",
    "foundation/MavaBase.h": '#pragma once\n#include "platform/Translate.h"\n#include <vector>\n',
    "drawing/MavaViewportServices.h": '#pragma once\n#include "foundation/MavaBase.h"\n',
    "geometry/MavaEntity.h": '#pragma once\n#include "drawing/MavaViewportServices.h"\n',
    "surface/MavaSubdivisionSurface.h": '#pragma once\n#include "geometry/MavaEntity.h"\n',
    "model/MavaProject.h": '#pragma once\n#include "surface/MavaSubdivisionSurface.h"\n',
    "model/MavaProject.cpp": '#include "MavaProject.h"\n',
    "hydrostatics/MavaCalculation.h": '#pragma once\n#include "model/MavaProject.h"\n#include "tanks/MavaTank.h"\n',
    "tanks/MavaTank.h": '#pragma once\n#include "hydrostatics/MavaCalculation.h"\n',
    "model/gui/MavaProjectDialog.h": '#pragma once\n#include "viewports/gui/MavaViewport.h"\n',
    "viewports/gui/MavaViewport.h": '#pragma once\n#include "hydrostatics/MavaCalculation.h"\n',
    "app/MavaShell.h": '#pragma once\n#include "app/gui/MavaMainWindow.h"\n',
    "app/gui/MavaMainWindow.h": '#pragma once\n#include "model/gui/MavaProjectDialog.h"\n',
}


class LayeringCheck(unittest.TestCase):
    def run_check(self, files):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, files)
            out = io.StringIO()
            code = check_layers.check(root, out)
            return code, out.getvalue()

    def test_a_tree_whose_includes_point_down_or_sideways_passes(self):
        self.assertEqual(self.run_check(SOUND), (0, ""))

    def test_an_upward_include_fails_naming_file_line_and_rooms(self):
        cases = [
            # (file, text, the line number reported, the header named)
            ("foundation/MavaClipBox.cpp", '#include <cmath>\n\n#include "drawing/MavaViewportServices.h"\n',
             3, "drawing/MavaViewportServices.h"),
            ("drawing/MavaButtonBar.h", '#pragma once\n#include "model/MavaProject.h"\n', 2, "model/MavaProject.h"),
            ("model/MavaSettings.h", '#pragma once\n  #  include "hydrostatics/MavaCalculation.h"\n', 2,
             "hydrostatics/MavaCalculation.h"),
            ("surface/MavaDraw.cpp", '#include "viewports/gui/MavaViewport.h"\n', 1, "viewports/gui/MavaViewport.h"),
            # Core code never reaches into a widget folder, even of its own subsystem.
            ("model/MavaEdit.cpp", '#include "gui/MavaProjectDialog.h"\n', 1, "model/gui/MavaProjectDialog.h"),
            ("viewports/gui/MavaPanel.h", '#pragma once\n#include "app/MavaShell.h"\n', 2, "app/MavaShell.h"),
        ]
        for rel, text, line, header in cases:
            with self.subTest(rel):
                code, out = self.run_check({**SOUND, rel: text})
                self.assertEqual(code, 1)
                self.assertEqual(out.count("\n"), 1, out)
                self.assertTrue(out.startswith(f"src/{rel}:{line}: includes {header} "), out)

    def test_every_upward_include_is_named(self):
        code, out = self.run_check({**SOUND, "geometry/MavaCurve.h": '#include "surface/MavaSubdivisionSurface.h"\n'
                                    '#include "foundation/MavaBase.h"\n#include "model/MavaProject.h"\n'})
        self.assertEqual(code, 1)
        self.assertIn("src/geometry/MavaCurve.h:1:", out)
        self.assertIn("src/geometry/MavaCurve.h:3:", out)
        self.assertNotIn("MavaCurve.h:2:", out)

    def test_a_folder_of_no_room_fails_until_it_is_placed(self):
        code, out = self.run_check({**SOUND, "gadgets/MavaGadget.h": "#pragma once\n"})
        self.assertEqual(code, 2)
        self.assertIn("src/gadgets: belongs to no room", out)

    def test_the_script_exits_non_zero_on_an_upward_include(self):
        script = os.path.join(HERE, "..", "..", "tools", "check_layers.py")
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, SOUND)
            sound = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
            self.assertEqual(sound.returncode, 0, sound.stdout)
            make_tree(root, {"geometry/MavaEntity.h": '#pragma once\n#include "model/MavaProject.h"\n'})
            upward = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
            self.assertEqual(upward.returncode, 1)
            self.assertIn("src/geometry/MavaEntity.h:2: includes model/MavaProject.h", upward.stdout)

    def test_headers_outside_src_are_not_judged(self):
        files = {**SOUND, "foundation/MavaQt.h": '#include <QImage>\n#include "support/RecordingViewports.h"\n'}
        self.assertEqual(self.run_check(files), (0, ""))


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The layer check on copies of src/ and tools/layers.txt with one planted fault each: it must fail
naming the fault, and pass on the untouched copy.

  python3 tests/tools/check_layers_test.py SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../.."))


def append(path, text):
    with open(path, "a", encoding="utf-8") as f:
        f.write(text)


def replace(path, old, new):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    assert old in text, f"{path} has no {old!r}"
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new, 1))


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        shutil.copytree(os.path.join(SOURCE, "src"), os.path.join(self.root, "src"))
        os.makedirs(os.path.join(self.root, "tools"))
        shutil.copy(os.path.join(SOURCE, "tools", "layers.txt"), os.path.join(self.root, "tools"))

    def path(self, rel):
        return os.path.join(self.root, rel)

    def check(self):
        run = subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "check_layers.py"), self.root],
                             capture_output=True, text=True)
        return run.returncode, run.stdout + run.stderr

    def assertRefused(self, *words):
        status, output = self.check()
        self.assertEqual(status, 1, output)
        for w in words:
            self.assertIn(w, output)

    def test_the_untouched_tree_passes(self):
        status, output = self.check()
        self.assertEqual(status, 0, output)

    def test_an_upward_include_fails(self):
        append(self.path("src/level/level_timer.cpp"), '#include "menu/main_menu.h"\n')
        self.assertRefused("level/level_timer.cpp includes menu/main_menu.h", "level may not include menu")

    def test_the_renderer_including_a_game_header_fails(self):
        append(self.path("src/render/painter.h"), '#include "level/game_manager.h"\n')
        self.assertRefused("render/painter.h includes level/game_manager.h", "render may not include level")

    def test_an_undeclared_link_in_deps_fails(self):
        replace(self.path("src/level/CMakeLists.txt"), "DEPS truck_engine", "DEPS truck_menu truck_engine")
        self.assertRefused("truck_level links truck_menu", "level may not link menu")

    def test_an_undeclared_link_in_target_link_libraries_fails(self):
        append(self.path("src/core/CMakeLists.txt"), "target_link_libraries(truck_core PRIVATE truck_ads)\n")
        self.assertRefused("truck_core links truck_ads", "core may not link ads")

    def test_an_include_the_library_does_not_link_fails(self):
        replace(self.path("src/menu/CMakeLists.txt"), "truck_services ", "")
        self.assertRefused("menu includes services", "does not link it")

    def test_a_link_nothing_includes_fails(self):
        replace(self.path("tools/layers.txt"), "core: platform/device", "core: platform/math platform/device")
        replace(self.path("src/core/CMakeLists.txt"), "DEPS truck_engine", "DEPS truck_math truck_engine")
        self.assertRefused("truck_core links truck_math, but no file of core includes platform/math")

    def test_a_table_line_naming_a_later_folder_fails(self):
        replace(self.path("tools/layers.txt"), "level: ads", "level: menu ads")
        self.assertRefused("level names menu, which is not on an earlier line")

    def test_a_folder_without_a_line_fails(self):
        os.makedirs(self.path("src/extra"))
        with open(self.path("src/extra/extra.cpp"), "w") as f:
            f.write('#include "core/keys.h"\n')
        self.assertRefused("src/extra has no line in tools/layers.txt")


if __name__ == "__main__":
    unittest.main(verbosity=2)

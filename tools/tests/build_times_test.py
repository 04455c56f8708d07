"""The build-time report: kinds of steps, each step once, and malformed logs refused.

usage: build_times_test.py (run by ctest)
"""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))

import build_times  # noqa: E402


def log(*rows):
    return ["# ninja log v5\n"] + [
        f"{start}\t{end}\t0\t{output}\t{digest}\n" for start, end, output, digest in rows]


class KindTest(unittest.TestCase):
    def test_each_output_has_its_kind(self):
        cases = [
            ("game/CMakeFiles/game_worldmap_run_tests.dir/tests/worldmap_run_test.cc.o",
             "host tests"),
            ("qel-core/commands/CMakeFiles/qel_core_commands_tests.dir/tests/debug_test.cc.o",
             "host tests"),
            ("game/CMakeFiles/dispatch_test.dir/tests/dispatch_test.cc.o", "host tests"),
            ("qel-testkit/CMakeFiles/qel_testkit.dir/src/fibers.cc.o", "host tests"),
            ("qel-core/session/CMakeFiles/bench_replay.dir/bench/replay_bench.cc.o", "host tests"),
            ("game/CMakeFiles/game_hud_tests.dir/cmake_pch.hxx.gch", "host tests"),
            ("qel-ui/CMakeFiles/qel_ui_tests.dir/Unity/unity_0_cxx.cxx.o", "host tests"),
            ("qel-ui/CMakeFiles/qel_ui.dir/Unity/unity_0_cxx.cxx.o", "host code"),
            ("qel-core/json/CMakeFiles/qel_core_json.dir/src/write.cc.o", "host code"),
            ("qel-testkit/CMakeFiles/qel_wasm_rt.dir/qel-game/module/trap.c.o", "host code"),
            ("game-objects/0b7b5ac01e1e6585/game_gte_arithmetic_cc_1a2b3c4d.o", "wasm objects"),
            ("/b/game-objects/0b7b5ac01e1e6585/game_gte_arithmetic_cc_1a2b3c4d.o",
             "wasm objects"),
            ("game/qel_test_module_hud.module/game_gte_arithmetic_cc.o", "wasm objects"),
            ("game/qel_test_module_hud.module/linked.wasm", "module translation"),
            ("game/qel_test_module_hud.module/split/game_part_0.c", "module translation"),
            ("game/qel_test_module_hud.module/content_id.c", "module translation"),
            ("game/CMakeFiles/qel_test_module_hud.dir/qel_test_module_hud.module/split/"
             "game_part_0.c.o", "translated C"),
            ("game/CMakeFiles/qel_test_module_hud.dir/qel_test_module_hud.module/content_id.c.o",
             "translated C"),
            ("game/libqel_test_module_hud.a", "links"),
            ("qel-headless/qel-headless-test", "links"),
            ("game/stubs.txt", "other"),
        ]
        for output, kind in cases:
            with self.subTest(output=output):
                self.assertEqual(build_times.kind_of(output), kind)


class ReadTest(unittest.TestCase):
    def test_a_step_with_several_outputs_counts_once(self):
        steps = build_times.read_log(log(
            (0, 4000, "m.module/game.c", "aa"), (0, 4000, "m.module/game.h", "aa"),
            (0, 4000, "/abs/m.module/game.c", "aa"), (100, 1100, "m.module/linked.wasm", "bb")))
        totals = build_times.summarise(steps)
        self.assertEqual(totals["module translation"][:2], (2, 5000))

    def test_an_output_built_again_counts_its_last_build(self):
        steps = build_times.read_log(log(
            (0, 9000, "a/CMakeFiles/x.dir/src/a.cc.o", "aa"),
            (0, 2000, "a/CMakeFiles/x.dir/src/a.cc.o", "cc")))
        self.assertEqual(build_times.summarise(steps)["host code"][:2], (1, 2000))

    def test_malformed_logs_are_refused(self):
        cases = [
            ["# ninja log v4\n"],
            [],
            log()[:1] + ["12\t34\n"],
            log()[:1] + ["x\t34\t0\tout\taa\n"],
            log((50, 40, "out", "aa")),
            log()[:1] + ["1\t2\t0\t" + "o" * build_times.MAX_LINE + "\taa\n"],
        ]
        for lines in cases:
            with self.subTest(lines=[line[:30] for line in lines]):
                with self.assertRaises(build_times.LogError):
                    build_times.read_log(lines)

    def test_the_report_gives_each_kind_its_share(self):
        steps = build_times.read_log(log(
            (0, 3000, "a/CMakeFiles/x_tests.dir/t.cc.o", "aa"),
            (0, 1000, "a/CMakeFiles/x.dir/s.cc.o", "bb")))
        text = build_times.report(build_times.summarise(steps), top=1)
        self.assertRegex(text, r"host tests\s+1\s+0\.1\s+75\.0%\s+3\.00")
        self.assertRegex(text, r"host code\s+1\s+0\.0\s+25\.0%\s+1\.00")
        self.assertRegex(text, r"all\s+2\s+0\.1")


if __name__ == "__main__":
    unittest.main()

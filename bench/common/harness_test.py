#!/usr/bin/env python3
"""The harness's own judges: the store's rules of the monkey and what the
kill -9 harness accepts of a killed road, on states made for the test."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "crash"))
import crash  # noqa: E402
import offroad_store  # noqa: E402


class StoreRules(unittest.TestCase):
    def test_snapshot(self):
        for keys, bad in [
            ({}, False),
            ({"coins": 0, "LevelNumber": 36, "LockNumber": 36, "onlyone": 2, "quad5": 1}, False),
            ({"coins": -1}, True),
            ({"LevelNumber": 37}, True),
            ({"LockNumber": -1}, True),
            ({"onlyone": 3}, True),
            ({"quad2": 2}, True),
            ({"coins": "12"}, True),
        ]:
            self.assertEqual(bool(offroad_store.check(keys)), bad, keys)

    def test_step(self):
        for before, after, bad in [
            ({"coins": 6000}, {"coins": 1000, "quad2": 1}, False),  # paid
            ({"coins": 6000}, {"coins": 6000, "quad2": 1}, True),  # free vehicle
            ({"coins": 6000}, {"coins": 3500, "quad2": 1}, False),  # paid, a reward in the same step
            ({"coins": 20000}, {"coins": 10000, "quad2": 1, "quad3": 1}, True),  # two for one price
            ({"onlyone": 2}, {"onlyone": 1}, True),
            ({"quad3": 1}, {"quad3": 0}, True),
            ({"coins": 10}, {"coins": 510, "LevelNumber": 2}, False),
        ]:
            self.assertEqual(bool(offroad_store.check_step(before, after)), bad, (before, after))


class KilledRoad(unittest.TestCase):
    record_a = {f"JName{i}": "" for i in range(4)}
    snaps = [
        {},
        {"coins": 10000},
        {"coins": 10000, "JName0": "a", "JName1": "b", "Jlink0": "x", "Jlink1": "y"},
        {"coins": 5000, "quad2": 1, "JName0": "a", "JName1": "b", "Jlink0": "x", "Jlink1": "y"},
        {"coins": 5500, "quad2": 1, "LevelNumber": 2, "LockNumber": 2, "JName0": "a", "JName1": "b",
         "Jlink0": "x", "Jlink1": "y"},
    ]

    def test_states(self):
        full = self.snaps[2]
        for state, bad in [
            (self.snaps[0], False),
            (self.snaps[3], False),
            ({**self.snaps[1], "JName0": "a"}, True),  # half of the record
            ({**full, "quad2": 1}, True),  # vehicle owned, price not taken
            ({**full, "coins": 5000}, True),  # price taken, vehicle not owned
            # the win's coins with its level, the level screen's raise of
            # LockNumber still to come: a mix across separate writes
            ({**self.snaps[4], "LockNumber": 0}, False),
            ({**self.snaps[3], "LevelNumber": 2}, True),  # level without its coins
            ({"coins": 123}, True),  # a value the road never has
        ]:
            self.assertEqual(bool(crash.judge(state, self.snaps)), bad, state)


if __name__ == "__main__":
    unittest.main()

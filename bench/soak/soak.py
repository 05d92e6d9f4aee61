#!/usr/bin/env python3
"""Bot play that loops all 35 levels in one game process until the game
clock passes the hours asked for: each level chosen on the level screen,
driven by the driving bot, its result screen left by MENU. At the end of the
first loop and at the end it reads the process's resident memory and open
descriptors and the sizes of the log and analytics files, and checks that
they stay flat (the start's figures are printed too: the first loop
fills caches once).

  soak.py --binary build/release/offroad [--hours 10]
"""

import argparse
import glob
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
sys.path.insert(0, os.path.join(HERE, "..", "monkey"))
import monkey  # noqa: E402

# What "flat" allows between the end of the first loop and the end: memory
# may settle (allocator pools, caches filled once), nothing may climb.
RSS_SLACK = 1.15
RSS_SLACK_KB = 16 * 1024
FD_SLACK = 2
FILE_CAP = 4 * 1024 * 1024  # the log (with its rotated files) and the analytics events


class SoakPlan:
    windowed = False
    setup = []

    def __init__(self):
        self.options = ["--frame-dt", "0.02", "--seed", "3", "--scene", "Menu", "--autopilot"]


def figures(pid, data):
    status = open(f"/proc/{pid}/status").read()
    rss = int(next(l.split()[1] for l in status.splitlines() if l.startswith("VmRSS:")))
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    log = sum(os.path.getsize(p) for p in glob.glob(os.path.join(data, "offroad.log*")))
    analytics = sum(os.path.getsize(p) for p in glob.glob(os.path.join(data, "analytics.jsonl*")))
    return {"rss_kb": rss, "fds": fds, "log_bytes": log, "analytics_bytes": analytics}


def level_lines(n):
    return ["set coins 0",  # the coin offers and the garage never stand in the way
            f"call LevelScreen.levelNumber {n}",
            "until scene extra within 5",
            "until scene Ending within 200",
            "run 5.1",
            "tap MenuBtn",
            "until scene Menu within 5",
            "run 1.5",  # the rating dialog after level 1 closes itself
            "tap PlayBtn"]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", required=True)
    ap.add_argument("--hours", type=float, default=10)
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="soak-")
    try:
        data = os.path.join(work, "data")
        os.makedirs(data)
        game = monkey.Game(args.binary, SoakPlan(), data, os.path.join(work, "soak.log"))
        start = time.monotonic()
        # A fresh install's first menu pages, then the level screen.
        for line in ["set gameplaystart 1", "frames 2", "tap AcceptPrivacy", "tap CloseLanguage", "tap CloseSettings",
                     "tap PlayBtn"]:
            game.send(line)
        game.buttons()
        at_start = figures(game.proc.pid, data)
        first = None
        levels = 0
        game_seconds = 0.0
        while game_seconds < args.hours * 3600:
            for n in range(1, 36):
                for line in level_lines(n):
                    game.send(line)
                answer = game.buttons()
                if answer is None or answer == "hang":
                    game.kill() if answer == "hang" else game.finish()
                    tail = open(os.path.join(work, "soak.log"), errors="replace").read().splitlines()[-5:]
                    print("soak: the game stopped at level", n, "\n" + "\n".join(tail))
                    return 1
                levels += 1
                game_seconds = game.game_time
            if first is None:
                first = figures(game.proc.pid, data)
                first["game_s"] = game_seconds
        last = figures(game.proc.pid, data)
        status = game.finish()
        wall = time.monotonic() - start
        print(f"{levels} levels, {game_seconds / 3600:.2f} game hours in {wall:.0f} wall seconds "
              f"({game_seconds / wall:.0f} game s per wall s), exit status {status}")
        for key in ("rss_kb", "fds", "log_bytes", "analytics_bytes"):
            print(f"{key}: {at_start[key]} at the start, {first[key]} after the first loop ({first['game_s'] / 3600:.2f} game hours), "
                  f"{last[key]} at the end")
        bad = []
        if last["rss_kb"] > first["rss_kb"] * RSS_SLACK + RSS_SLACK_KB:
            bad.append("memory climbed")
        if last["fds"] > first["fds"] + FD_SLACK:
            bad.append("descriptors climbed")
        if last["log_bytes"] > FILE_CAP:
            bad.append("the log grew past %d bytes" % FILE_CAP)
        if last["analytics_bytes"] > FILE_CAP:
            bad.append("the analytics events grew past %d bytes" % FILE_CAP)
        if status != 0:
            bad.append(f"exit status {status}")
        print("soak: " + ("flat" if not bad else "NOT flat: " + ", ".join(bad)))
        return 1 if bad else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

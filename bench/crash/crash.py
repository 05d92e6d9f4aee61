#!/usr/bin/env python3
"""Kills the game (kill -9) at random moments of a whole road of play
(bench/crash/road.txt: wins, a video reward, a coin unlock, a purchase, a
skip, the promotion record downloaded from a local file) and checks what it
leaves: the store's rules, a state that an unkilled road passes through (no
write of one step torn in two), and a clean next start that keeps it.

  crash.py --binary build/release/offroad TRIALS [--jobs N] [--seed S]
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
sys.path.insert(0, os.path.join(HERE, "..", "monkey"))
import monkey  # noqa: E402
import offroad_store  # noqa: E402

ROAD = os.path.join(HERE, "road.txt")
RECORD = os.path.join(HERE, "..", "..", "tests", "scenarios", "data", "promo.json")
NEXT_START_TIMEOUT = 60
RECORD_KEY = re.compile(r"^J(Name|link)\d+$")


def road_commands():
    lines = []
    for line in open(ROAD):
        line = line.strip()
        if line and not line.startswith("#"):
            lines.append(line)
    return lines


def options(record):
    return ["--frame-dt", "0.02", "--seed", "7", "--promo-url", "file://" + record]


class RoadPlan:
    windowed = False

    def __init__(self, record):
        self.options = options(record)
        self.setup = []


def reference(binary, record, work):
    """The road unkilled, the store read after every command: the snapshots
    and the wall time it takes."""
    data = os.path.join(work, "data")
    os.makedirs(data)
    plan = RoadPlan(record)
    start = time.monotonic()
    game = monkey.Game(binary, plan, data, os.path.join(work, "reference.log"))
    snaps = [{}]
    for line in road_commands():
        if not game.send(line):
            break
        answer = game.buttons()
        if answer is None or answer == "hang":
            break
        snap = offroad_store.read(data)
        if isinstance(snap, dict) and snap != snaps[-1]:
            snaps.append(snap)
    status = game.finish()
    del start
    log = open(os.path.join(work, "reference.log"), errors="replace").read()
    if status != 0 or "FAIL line" in log or "ERROR line" in log:
        tail = [l for l in log.splitlines() if l.startswith(("FAIL", "ERROR"))]
        sys.exit(f"crash: the unkilled road does not pass ({status}): {tail[-1] if tail else log[-500:]}")
    # The road's wall time as the trials play it: from its script file.
    data2 = os.path.join(work, "data2")
    os.makedirs(data2)
    start = time.monotonic()
    subprocess.run([binary, "--headless"] + options(record) + ["--script", ROAD, "--data-dir", data2],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return snaps, time.monotonic() - start


def value(keys, key):
    return keys.get(key, 0 if not RECORD_KEY.match(key) else "")


def judge(kill_state, snaps):
    """What is wrong with the store a kill left, as a list of texts."""
    bad = offroad_store.check(kill_state)
    if bad:
        return bad
    keys = set(kill_state)
    for s in snaps:
        keys |= set(s)
    if kill_state in snaps:
        return []
    # Between two consecutive snapshots: each key as before or after the step,
    # and no write of the step split (coins with what they paid for or came
    # with, the record's 64 keys together).
    why = "matches no step of the road"
    for a, b in zip(snaps, snaps[1:]):
        side = {}
        for k in keys:
            v = value(kill_state, k)
            if v == value(a, k) == value(b, k):
                continue
            if v == value(a, k):
                side[k] = "before"
            elif v == value(b, k):
                side[k] = "after"
            else:
                break
        else:
            groups = []
            changed = {k for k in keys if value(a, k) != value(b, k)}
            if "coins" in changed:
                if "LevelNumber" in changed:
                    groups.append(("coins", "LevelNumber"))
                elif "LockNumber" in changed:
                    groups.append(("coins", "LockNumber"))
                for q in offroad_store.PRICES:
                    if q in changed:
                        groups.append(("coins", q))
            record = tuple(sorted(k for k in changed if RECORD_KEY.match(k)))
            if record:
                groups.append(record)
            split = [g for g in groups if len({side.get(k) for k in g}) > 1]
            if not split:
                return []
            g = split[0]
            before = [k for k in g if side.get(k) == "before"]
            after = [k for k in g if side.get(k) == "after"]
            why = (f"a write torn in two: {', '.join(after[:4])}{' ...' if len(after) > 4 else ''} written, "
                   f"{', '.join(before[:4])}{' ...' if len(before) > 4 else ''} not")
    return [why]


def trial(binary, record, snaps, road_wall, index, seed, out_dir):
    rng = random.Random(seed * 7919 + index)
    work = tempfile.mkdtemp(prefix=f"crash-{index}-")
    data = os.path.join(work, "data")
    try:
        os.makedirs(data)
        at = rng.uniform(0, road_wall * 1.05)
        proc = subprocess.Popen([binary, "--headless"] + options(record) + ["--script", ROAD, "--data-dir", data],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        time.sleep(at)
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
        killed = offroad_store.read(data)
        problems = []
        if isinstance(killed, str):
            killed = None  # the next start must mend it
        else:
            problems = judge(killed, snaps)
        # The next start: the menu for two seconds, the store as the kill left it.
        with open(os.path.join(work, "next.txt"), "w") as f:
            f.write("run 2\n")
        bad_start = None
        try:
            nxt = subprocess.run([binary, "--headless", "--scene", "Menu", "--script", os.path.join(work, "next.txt"),
                                  "--data-dir", data], capture_output=True, text=True, errors="replace",
                                 timeout=NEXT_START_TIMEOUT)
            errors = [l for l in nxt.stdout.splitlines() if " E settings store" in l]
            if nxt.returncode != 0:
                bad_start = f"exit status {nxt.returncode}: {(nxt.stdout + nxt.stderr).strip()[-300:]}"
            elif errors:
                bad_start = errors[0]
        except subprocess.TimeoutExpired:
            bad_start = f"no exit within {NEXT_START_TIMEOUT} s"
        after = offroad_store.read(data)
        if bad_start is None:
            if isinstance(after, str):
                bad_start = after
            elif killed is not None:
                lost = [k for k in ("coins", "LevelNumber", "quad2", "onlyone")
                        if offroad_store.num(after, k) < offroad_store.num(killed, k)]
                if lost:
                    bad_start = "lost " + ", ".join(f"{k} {killed.get(k)} -> {after.get(k)}" for k in lost)
        if problems or bad_start:
            os.makedirs(out_dir, exist_ok=True)
            shutil.copytree(data, os.path.join(out_dir, f"trial-{seed}-{index}"), dirs_exist_ok=True)
        return index, at, problems, bad_start
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("trials", type=int)
    ap.add_argument("--binary", required=True)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--out", default="build/crash")
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="crash-ref-")
    try:
        record = os.path.join(work, "record.json")
        shutil.copy(RECORD, record)
        snaps, road_wall = reference(args.binary, record, os.path.join(work, "ref"))
        print(f"the road unkilled: {road_wall:.2f} s wall, {len(snaps)} states of the store", flush=True)
        violations = bad_starts = 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(4, args.jobs))) as pool:
            futures = [pool.submit(trial, args.binary, record, snaps, road_wall, i, args.seed, args.out)
                       for i in range(args.trials)]
            for fut in concurrent.futures.as_completed(futures):
                index, at, problems, bad_start = fut.result()
                if problems:
                    violations += 1
                    print(f"trial {index} (killed at {at:.3f} s): {'; '.join(problems)}", flush=True)
                if bad_start:
                    bad_starts += 1
                    print(f"trial {index} (killed at {at:.3f} s): bad next start: {bad_start}", flush=True)
        print(f"{args.trials} trials, {violations} violations, {bad_starts} bad next starts")
        return 1 if violations or bad_starts else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

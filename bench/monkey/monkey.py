#!/usr/bin/env python3
"""Random play over every scene: each run starts the game on a scene of its
choice with a script read from a pipe, sends it at most 60 random commands
(taps on the buttons the scene shows, found with the script's `buttons`
command; keys, the back key among them; drags, the wheel, the autopilot, ad
settings, waits), and reads the store after each one. A run that crashes,
brings a sanitizer report, hangs or breaks a rule of the store is kept as a
script, shrunk to the fewest commands that still fail the same way.

  monkey.py --binary build/asan/offroad RUNS [SEED] [--jobs N] [--out DIR]
"""

import argparse
import concurrent.futures
import json
import os
import queue
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import offroad_store  # noqa: E402

MAX_COMMANDS = 60
# Within both the 1280 x 720 headless screen and the 1024 x 768 that the
# offscreen video driver gives a window.
SCREEN = (1024, 720)
SCENES = ["Boot", "Menu", "Menu", "extra", "extra", "Ending", "course", "proving"]
KEYS = ["Escape", "Escape", "Escape", "W", "A", "S", "D", "Space", "H", "T", "E", "P", "Return",
        "Up", "Down", "Left", "Right", "PageDown", "PageUp"]
HELD_KEYS = ["W", "A", "S", "D", "Space"]
ADS = ["fill=no", "fill=null", "fill=yes", "latency=0", "latency=0.3", "latency=4", "show=fail", "show=ok",
       "close=0.5", "close=8", "reward=10:coins", "reward=0:coins"]
SLOTS = ["", "interstitial-high:", "interstitial-low:", "rewarded-high:", "rewarded-low:"]
WAITS = ["0.1", "0.1", "0.3", "0.5", "1", "1", "2", "5", "10"]
COIN_STARTS = [0, 100, 2499, 2500, 4999, 5001, 10001, 20001, 60000]

# Wall seconds one command may take before the run counts as hung (the
# longest wait is 20 s of frames, some 1,200 frames under the sanitizers),
# and the wait for the game to exit after its script ends.
COMMAND_TIMEOUT = 240
EXIT_TIMEOUT = 120
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "ERROR: UndefinedBehaviorSanitizer", "WARNING: AddressSanitizer")


class Plan:
    """The options and the first commands of a run, drawn from its seed."""

    def __init__(self, rng, run_index, max_commands=MAX_COMMANDS):
        self.max_commands = max_commands
        self.windowed = run_index % 10 == 9
        self.scene = rng.choice(SCENES)
        self.options = ["--seed", str(rng.randrange(1, 1 << 30)), "--scene", self.scene]
        if rng.random() < 0.5:
            self.options += ["--level", str(rng.randint(1, 35))]
        if rng.random() < 0.2:
            self.options.append("--autopilot")
        if rng.random() < 0.3:
            self.options += ["--frame-dt", rng.choice(["0.02", "0.05", "0.1"])]
        setup = []
        if rng.random() < 0.8:
            setup.append(f"set coins {rng.choice(COIN_STARTS)}")
        if rng.random() < 0.5:
            setup.append(f"set LevelNumber {rng.randint(0, 36)}")
        if rng.random() < 0.5:
            setup.append(f"set LockNumber {rng.randint(0, 36)}")
        if rng.random() < 0.3:
            setup.append(f"set onlyone {rng.randint(0, 2)}")
        for key in offroad_store.PRICES:
            if rng.random() < 0.15:
                setup.append(f"set {key} 1")
        if rng.random() < 0.2:
            setup.append(f"set player {rng.randint(0, 4)}")
        self.setup = setup


def random_command(rng, buttons, held, game):
    """One command for the game's state: the buttons it shows, the keys the
    run holds down, its scene and whether an ad is on screen."""
    r = rng.random()
    if buttons and r < 0.42:
        return f'tap "{rng.choice(buttons)}"'
    if r < 0.58:
        return f"key {rng.choice(KEYS)}"
    if r < 0.62:
        if held and rng.random() < 0.6:
            return held.pop()
        k = rng.choice(HELD_KEYS)
        held.append(f"up {k}")
        return f"down {k}"
    if r < 0.64 and buttons:
        return f'touch "{rng.choice(buttons)}" {rng.choice(["0.2", "1", "3"])}'
    if r < 0.67:
        x0, y0 = rng.randrange(SCREEN[0]), rng.randrange(SCREEN[1])
        x1, y1 = rng.randrange(SCREEN[0]), rng.randrange(SCREEN[1])
        return f"drag {x0} {y0} {x1} {y1} {rng.choice(['0', '0.1', '0.5', '1'])}"
    if r < 0.69:
        return f"wheel {rng.choice([-5, -1, 1, 3, 10])}"
    if r < 0.70:
        return f"pointer {rng.randrange(SCREEN[0])} {rng.randrange(SCREEN[1])}"
    if r < 0.75 and game.scene == "extra":
        return f"autopilot {rng.choice(['on', 'off'])}"
    if r < 0.80:
        if game.ad_shown and rng.random() < 0.5:
            return "ads close"
        return "ads " + " ".join(rng.choice(SLOTS) + rng.choice(ADS) for _ in range(rng.randint(1, 2)))
    return f"run {rng.choice(WAITS)}"


class Game:
    """One game process fed its script through a pipe."""

    def __init__(self, binary, plan, data_dir, log_path):
        args = [binary] + ([] if plan.windowed else ["--headless"]) + plan.options + [
            "--script", "/dev/stdin", "--data-dir", data_dir]
        env = dict(os.environ)
        if plan.windowed:
            env["SDL_VIDEODRIVER"] = "offscreen"
            env.setdefault("LP_NUM_THREADS", "2")
            # As for the tests that draw: LeakSanitizer's thread tracer crashes
            # (signal 11, no leak found) beside Mesa's renderer threads.
            env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1"
        env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
        self.args = args
        self.log = open(log_path, "w")
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, env=env, text=True, bufsize=1,
                                     errors="replace", start_new_session=True)
        self.lines = queue.Queue()
        # Told by the platform log lines: the current scene, an ad on screen.
        self.scene = None
        self.ad_shown = False
        self.game_time = 0.0  # of the last log line
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self.log.write(line)
            words = line.split()
            if len(words) >= 2 and words[1] in ("I", "E", "P"):
                try:
                    self.game_time = float(words[0])
                except ValueError:
                    pass
            if len(words) >= 3 and words[1] == "P":
                if words[2] == "scene" and len(words) == 4:
                    self.scene = words[3]
                elif words[2] == "ad" and len(words) > 3:
                    self.ad_shown = words[3] == "shown"
            if line.startswith("buttons ["):
                self.lines.put(line)
        self.lines.put(None)

    def send(self, line):
        try:
            self.proc.stdin.write(line + "\n")
            self.proc.stdin.flush()
            return True
        except (BrokenPipeError, OSError):
            return False

    def buttons(self):
        """The buttons the game shows, once every command sent before has
        run: None when the game has ended, "hang" when it does not answer."""
        if not self.send("buttons"):
            return None
        try:
            line = self.lines.get(timeout=COMMAND_TIMEOUT)
        except queue.Empty:
            return "hang"
        if line is None:
            return None
        return json.loads(line[len("buttons "):])

    def finish(self):
        """Ends the script and waits for the exit: the status, or "hang"."""
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            status = self.proc.wait(timeout=EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.kill()
            status = "hang"
        self.reader.join(timeout=30)
        self.log.close()
        return status

    def kill(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()


def play(binary, plan, commands, rng, work, log_path):
    """Plays one run: `commands` as given (a replay), or drawn from rng as it
    goes. Returns (kind, detail, script lines played); kind is None for a
    clean run, else "crash", "sanitizer", "hang", "violation" or "refused"
    (a command the game did not take)."""
    data_dir = os.path.join(work, "data")
    shutil.rmtree(data_dir, ignore_errors=True)
    os.makedirs(data_dir)
    game = Game(binary, plan, data_dir, log_path)
    played = []
    violations = []
    held = []
    hung = False
    for line in plan.setup:
        game.send(line)
        played.append(line)
    buttons = game.buttons()
    before = offroad_store.read(data_dir)
    steps = commands if commands is not None else [None] * plan.max_commands
    for step in steps:
        if buttons is None:
            break
        if buttons == "hang":
            hung = True
            break
        line = step if step is not None else random_command(rng, buttons, held, game)
        if not game.send(line):
            break
        played.append(line)
        buttons = game.buttons()
        if buttons == "hang":
            hung = True
            break
        after = offroad_store.read(data_dir)
        if isinstance(after, str):
            violations.append(f"after `{line}`: {after}")
            break
        problems = offroad_store.check(after)
        if isinstance(before, dict):
            problems += offroad_store.check_step(before, after)
        if problems:
            violations.append(f"after `{line}`: " + "; ".join(problems))
            break
        before = after
    if hung:
        game.kill()
        game.log.close()
        status = "hang"
    else:
        status = game.finish()
    with open(log_path, errors="replace") as f:
        output = f.read()
    final = offroad_store.read(data_dir)
    if status == "hang":
        return "hang", f"no answer after `{played[-1] if played else '(start)'}`", played
    if any(mark in output for mark in SANITIZER_MARKS):
        first = next(l for l in output.splitlines() if any(m in l for m in SANITIZER_MARKS))
        return "sanitizer", first.strip(), played
    if status < 0:
        return "crash", f"killed by signal {-status}", played
    if status not in (0, 1, 2):
        return "crash", f"exit status {status}", played
    if violations:
        return "violation", violations[0], played
    if isinstance(final, str) or offroad_store.check(final):
        return "violation", f"at exit: {final if isinstance(final, str) else offroad_store.check(final)}", played
    if status in (1, 2):
        last = [l for l in output.splitlines() if l.startswith(("FAIL line", "ERROR line"))]
        return "refused", last[-1] if last else f"exit status {status}", played
    return None, "", played


def shrink(binary, plan, script, kind, work, budget):
    """The shortest script (by removing chunks, then single lines) that still
    fails with `kind`, within `budget` replays."""
    setup_len = len(plan.setup)
    body = script[setup_len:]
    chunk = max(1, len(body) // 2)
    tries = 0
    while chunk >= 1 and tries < budget:
        i = 0
        removed = False
        while i < len(body) and tries < budget:
            candidate = body[:i] + body[i + chunk:]
            tries += 1
            got, _, _ = play(binary, plan, candidate, None, work, os.path.join(work, "shrink.log"))
            if got == kind:
                body = candidate
                removed = True
            else:
                i += chunk
        if not removed:
            chunk //= 2
    # The setup lines, one at a time.
    setup = list(plan.setup)
    for line in list(setup):
        if tries >= budget:
            break
        trial = Plan.__new__(Plan)
        trial.__dict__.update(plan.__dict__)
        trial.setup = [l for l in setup if l != line]
        tries += 1
        got, _, _ = play(binary, trial, body, None, work, os.path.join(work, "shrink.log"))
        if got == kind:
            setup = trial.setup
    return setup + body, tries


def one_run(binary, seed, index, out_dir, shrink_budget, max_commands=MAX_COMMANDS):
    rng = random.Random(seed * 1_000_003 + index)
    plan = Plan(rng, index, max_commands)
    work = tempfile.mkdtemp(prefix=f"monkey-{index}-")
    try:
        start = time.monotonic()
        kind, detail, played = play(binary, plan, None, rng, work, os.path.join(work, "run.log"))
        took = time.monotonic() - start
        kept = None
        if kind in ("crash", "sanitizer", "hang", "violation"):
            os.makedirs(out_dir, exist_ok=True)
            shutil.copy(os.path.join(work, "run.log"), os.path.join(out_dir, f"run-{seed}-{index}.log"))
            shrunk, tries = shrink(binary, plan, played, kind, work, shrink_budget)
            kept = os.path.join(out_dir, f"run-{seed}-{index}.txt")
            env = "SDL_VIDEODRIVER=offscreen " if plan.windowed else ""
            headless = "" if plan.windowed else "--headless "
            with open(kept, "w") as f:
                f.write(f"# options: {' '.join(plan.options)}\n")
                f.write(f"# {kind}: {detail}\n")
                f.write(f"# found by bench/monkey/run.sh (seed {seed}, run {index}); "
                        f"{len(played)} commands shrunk to {len(shrunk)} in {tries} replays\n")
                f.write(f"# replay: {env}build/asan/offroad {headless}{' '.join(plan.options)} "
                        f"--data-dir /tmp/replay --script THIS_FILE\n")
                f.write("\n".join(shrunk) + "\n")
        return index, kind, detail, took, plan.windowed, kept
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("runs", type=int)
    ap.add_argument("seed", type=int, nargs="?", default=1)
    ap.add_argument("--binary", required=True)
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--out", default="build/monkey")
    ap.add_argument("--shrink-budget", type=int, default=40)
    ap.add_argument("--max-commands", type=int, default=MAX_COMMANDS)
    ap.add_argument("--max-wall", type=float, default=0,
                    help="start no run after this many wall seconds (0: no limit)")
    args = ap.parse_args()
    counts = {"crash": 0, "sanitizer": 0, "hang": 0, "violation": 0, "refused": 0}
    windowed = 0
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(4, args.jobs))) as pool:
        def guarded(i):
            if args.max_wall and time.monotonic() - started > args.max_wall:
                return None
            return one_run(args.binary, args.seed, i, args.out, args.shrink_budget, min(args.max_commands, MAX_COMMANDS))

        futures = [pool.submit(guarded, i) for i in range(args.runs)]
        done = 0
        for fut in concurrent.futures.as_completed(futures):
            if fut.result() is None:
                continue
            done += 1
            index, kind, detail, took, was_windowed, kept = fut.result()
            windowed += was_windowed
            if kind:
                counts[kind] += 1
                print(f"run {index}: {kind}: {detail}" + (f" (kept as {kept})" if kept else ""), flush=True)
    print(f"{windowed} runs in an offscreen window; {counts['refused']} runs ended by a command the game "
          f"refused; {time.monotonic() - started:.0f} s wall")
    print(f"{done} runs, {counts['crash']} crashes, {counts['sanitizer']} sanitizer reports, "
          f"{counts['hang']} hangs, {counts['violation']} invariant violations")
    return 1 if counts["crash"] + counts["sanitizer"] + counts["hang"] + counts["violation"] else 0


if __name__ == "__main__":
    sys.exit(main())

"""Reads the game's settings store from outside the game and checks what must
hold of it at every moment of play: the shared part of the monkey and the
kill -9 harness."""

import os
import sqlite3

PRICES = {"quad2": 5000, "quad3": 10000, "quad4": 15000, "quad5": 20000}
# The most coins one step of play can bring besides a purchase in it: a win
# (500) and a video reward (2500).
INCOME_SLACK = 3000


def read(data_dir):
    """The store's keys as a dict ({} when there is no store yet), or a text
    saying why it cannot be read."""
    path = os.path.join(data_dir, "settings.db")
    if not os.path.exists(path):
        return {}
    try:
        # Read-only, through the write-ahead log like the game's own reads.
        db = sqlite3.connect("file:" + path + "?mode=ro", uri=True, timeout=10)
        try:
            return dict(db.execute("SELECT key, value FROM settings").fetchall())
        finally:
            db.close()
    except sqlite3.Error as e:
        return "settings.db: " + str(e)


def num(keys, key):
    v = keys.get(key, 0)
    return v if isinstance(v, int) else 0


def check(keys):
    """What is wrong with one snapshot of the store, as a list of texts."""
    bad = []
    for key, v in keys.items():
        if key in ("coins", "LevelNumber", "LockNumber", "onlyone") or key in PRICES:
            if not isinstance(v, int):
                bad.append(f"{key} holds {v!r}, not an integer")
    if num(keys, "coins") < 0:
        bad.append(f"coins {num(keys, 'coins')} is negative")
    for key in ("LevelNumber", "LockNumber"):
        if not 0 <= num(keys, key) <= 36:
            bad.append(f"{key} {num(keys, key)} is outside 0 ... 36")
    if not 0 <= num(keys, "onlyone") <= 2:
        bad.append(f"onlyone {num(keys, 'onlyone')} is outside 0 ... 2")
    for key in PRICES:
        if num(keys, key) not in (0, 1):
            bad.append(f"{key} {num(keys, key)} is not 0 or 1")
    return bad


def check_step(before, after, slack=INCOME_SLACK):
    """What is wrong with the change from one snapshot to the next: "onlyone"
    and a vehicle owned never fall, and a vehicle that becomes owned takes
    its price (less what the same step could have earned)."""
    bad = []
    if num(after, "onlyone") < num(before, "onlyone"):
        bad.append(f"onlyone fell from {num(before, 'onlyone')} to {num(after, 'onlyone')}")
    bought = 0
    for key, price in PRICES.items():
        if num(after, key) < num(before, key):
            bad.append(f"{key} fell from {num(before, key)} to {num(after, key)}")
        elif num(after, key) > num(before, key):
            bought += price
    if bought:
        change = num(after, "coins") - num(before, "coins")
        if change > -bought + slack:
            owned = [k for k in PRICES if num(after, k) > num(before, k)]
            bad.append(f"{', '.join(owned)} owned for {bought} coins, but coins went "
                       f"{num(before, 'coins')} -> {num(after, 'coins')}")
    return bad

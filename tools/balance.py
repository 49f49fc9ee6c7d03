#!/usr/bin/env python3
"""Balance calculator for Fernwick's design tables (a developer tool; no test runs it).

Reads data/tables/{puff_info,shop_info,adventure_level}.csv, checks them against the rules the game
reads them by, and prints the figures quoted in docs/balance.md: early-game timings, the long-run
progression of two player profiles, gold rates and the adventure's difficulty curve.

    python3 tools/balance.py [--data DIR] [--check-only]

The progression model works in expected values, with stated assumptions (see PROFILES):
- the basket is kept fully merged, so it holds the binary digits of its total "mass" counted in
  level-1 Puffs (a level-n Puff is 2^(n-1) of them; level 30 is the top and never merges);
- gold drops only while the basket scene is shown; the tree grows while the player is elsewhere,
  up to its capacity, and the player harvests what has grown;
- on each return after an absence the game credits the tree (capacity-capped) and every working
  Puff's gold for min(away, OUT_TIME + POOPOFFTIME minutes);
- gold buys the cheapest affordable upgrade; leaves buy the next "MoreLeaf" level when affordable,
  otherwise they are saved for the magic box (the best Puff mass per leaf);
- box contents and adventure pickups count at their expected values.
"""
import argparse
import os
import sys

PUFF_COLS = ["INDEX", "ID", "NAME", "DESC", "IN_TIME", "IN_COIN", "OUT_TIME", "OUT_COIN", "HP",
             "RECOVER_TIME"]
SHOP_COLS = ["KEY", "LEVEL", "VALUE", "UNIT", "PRICE"]
ADV_COLS = ["LEVEL", "SPEED", "RANGE", "B_EASY", "B_MIDDLE", "B_HARD", "B_DAMAGE", "CE_DISTANCE",
            "CE_EASY", "CE_MIDDLE", "CE_HARD", "CE_DAMAGE", "LE_TIME", "LE_CHANCE", "LE_SPEED",
            "LE_DAMAGE", "P_HEART", "P_LEAF", "LEVELUP_DISTANCE"]
PUFF_FLOATS = {"IN_TIME", "OUT_TIME", "RECOVER_TIME"}
PUFF_TEXTS = {"ID", "NAME", "DESC"}
ADV_FLOATS = {"SPEED", "LE_TIME", "LE_SPEED"}
SHOP_KEYS = ["MAKEPUFF", "AUTOMERGE", "TREELEVEL", "BASKETCAP", "POOPSPEED", "POOPOFFTIME",
             "HEARTPROBABILITY", "LEAFPROBABILITY", "REDUCEBLOCKDAMAGE", "REDUCEPLANEDAMAGE",
             "REDUCEBIRDDAMAGE", "PLUSHEART"]
TREE_CELLS = 13        # cells on the tree; capacity above this cannot show
TREE_BRANCH_LEVELS = 11  # the tree picture changes up to level 11
HEART_FRACTION = 0.14  # a heart restores 14 % of base HP

# Box contents: (percent, level) by the game's thresholds on a roll of 1..100.
PAPER_PUFF = [(19, 4), (35, 3), (46, 2)]
FABRIC = [(9, 8), (15, 7), (20, 6), (45, 5), (11, 4)]
WOODEN = [(2, 14), (5, 13), (7, 12), (15, 11), (20, 10), (40, 9), (11, 8)]
MAGIC = [(2, 21), (5, 20), (7, 19), (15, 18), (20, 17), (40, 16), (11, 15)]


class TableError(Exception):
    pass


def read_table(path, columns, floats, texts):
    with open(path, "rb") as f:
        raw = f.read()
    if b"\r" in raw:
        raise TableError("%s: use Unix line ends" % path)
    lines = raw.decode("utf-8").split("\n")
    if lines[-1] == "":
        lines.pop()
    if lines[0].split(",") != columns:
        raise TableError("%s: header must be %s" % (path, ",".join(columns)))
    rows = []
    for no, line in enumerate(lines[1:], start=2):
        if '"' in line or "\\" in line:
            raise TableError("%s:%d: quotes and backslashes are not used" % (path, no))
        fields = line.split(",")
        if len(fields) != len(columns) or fields[0] == "":
            raise TableError("%s:%d: expected %d fields" % (path, no, len(columns)))
        row = {}
        for name, text in zip(columns, fields):
            if name in texts:
                row[name] = text
            elif name in floats:
                try:
                    row[name] = float(text)
                except ValueError:
                    raise TableError("%s:%d: %s=%r is not a number" % (path, no, name, text))
            else:
                if not text.isdigit():
                    raise TableError("%s:%d: %s=%r is not plain decimal digits" % (path, no, name,
                                                                                   text))
                row[name] = int(text)
        rows.append(row)
    return rows


def load(data_dir):
    t = os.path.join(data_dir, "tables")
    puffs = read_table(os.path.join(t, "puff_info.csv"), PUFF_COLS, PUFF_FLOATS, PUFF_TEXTS)
    shop_rows = read_table(os.path.join(t, "shop_info.csv"), SHOP_COLS, {"VALUE"}, {"KEY", "UNIT"})
    adv = read_table(os.path.join(t, "adventure_level.csv"), ADV_COLS, ADV_FLOATS, set())
    shop = {}
    for r in shop_rows:
        shop.setdefault(r["KEY"], []).append(r)
    return puffs, shop, adv


def check(puffs, shop, adv):
    """Every rule the game relies on; returns a list of problems (empty when all hold)."""
    bad = []
    if [p["INDEX"] for p in puffs] != list(range(1, 31)):
        bad.append("puff_info: INDEX must run 1..30 in order")
    if len({p["ID"] for p in puffs}) != len(puffs):
        bad.append("puff_info: IDs must be unique")
    for a, b in zip(puffs, puffs[1:]):
        ra, rb = a["IN_COIN"] / a["IN_TIME"], b["IN_COIN"] / b["IN_TIME"]
        if rb <= 2 * ra:
            bad.append("puff_info: level %d earns less than two level %d" % (b["INDEX"], a["INDEX"]))
        for col in ("HP", "RECOVER_TIME", "OUT_TIME"):
            if b[col] <= a[col]:
                bad.append("puff_info: %s must grow at level %d" % (col, b["INDEX"]))
    for key in SHOP_KEYS:
        rows = shop.get(key)
        if not rows:
            bad.append("shop_info: no rows for %s" % key)
            continue
        if [r["LEVEL"] for r in rows] != list(range(1, len(rows) + 1)):
            bad.append("shop_info: %s levels must run 1..N in order" % key)
        if rows[0]["PRICE"] != 0:
            bad.append("shop_info: %s level 1 is the start level (price 0)" % key)
        prices = [r["PRICE"] for r in rows[1:]]
        if prices != sorted(prices) or len(set(prices)) != len(prices):
            bad.append("shop_info: %s prices must rise" % key)
        if len({r["UNIT"] for r in rows[1:]}) > 1:
            bad.append("shop_info: %s mixes currencies" % key)
        vals = [r["VALUE"] for r in rows]
        want = sorted(vals, reverse=(key == "MAKEPUFF"))
        if vals != want:
            bad.append("shop_info: %s effect must improve with every level" % key)
        if key in ("POOPSPEED", "REDUCEBLOCKDAMAGE", "REDUCEPLANEDAMAGE", "REDUCEBIRDDAMAGE"):
            if not all(0 <= v < 1 for v in vals):
                bad.append("shop_info: %s is a fraction below 1" % key)
        if max(p for p in prices or [0]) >= 2 ** 63:
            bad.append("shop_info: %s price beyond 64 bits" % key)
    extra = set(shop) - set(SHOP_KEYS)
    if extra:
        bad.append("shop_info: unknown keys %s" % sorted(extra))
    tree = shop.get("TREELEVEL", [])
    if len(tree) > TREE_BRANCH_LEVELS or any(r["VALUE"] > TREE_CELLS for r in tree):
        bad.append("shop_info: TREELEVEL beyond the tree's %d levels or %d cells"
                   % (TREE_BRANCH_LEVELS, TREE_CELLS))
    if tree and tree[0]["VALUE"] != 3:
        bad.append("shop_info: TREELEVEL 1 must hold the 3 Puffs a new player starts with")
    if [a["LEVEL"] for a in adv] != list(range(1, len(adv) + 1)) or len(adv) < 10:
        bad.append("adventure_level: LEVEL must run 1..N (N >= 10)")
    hmax = shop["HEARTPROBABILITY"][-1]["VALUE"] if "HEARTPROBABILITY" in shop else 0
    lmax = shop["LEAFPROBABILITY"][-1]["VALUE"] if "LEAFPROBABILITY" in shop else 0
    for a, b in zip(adv, adv[1:]):
        if b["LEVELUP_DISTANCE"] <= a["LEVELUP_DISTANCE"] or b["SPEED"] < a["SPEED"]:
            bad.append("adventure_level: distance and speed must grow at level %d" % b["LEVEL"])
    for a in adv:
        n = a["LEVEL"]
        if not 1 <= a["RANGE"] <= 4:
            bad.append("adventure_level %d: RANGE must be 1..4" % n)
        if not 0 <= a["B_HARD"] <= a["B_MIDDLE"] <= 100:
            bad.append("adventure_level %d: B_HARD <= B_MIDDLE <= 100" % n)
        if a["CE_DISTANCE"] > 0 and not 0 <= a["CE_HARD"] <= a["CE_MIDDLE"] <= 100:
            bad.append("adventure_level %d: CE_HARD <= CE_MIDDLE <= 100" % n)
        if a["CE_DISTANCE"] > 0 and a["CE_EASY"] + a["CE_MIDDLE"] + a["CE_HARD"] == 0:
            bad.append("adventure_level %d: planes scheduled but all CE_* are 0" % n)
        if a["LE_TIME"] > 0 and (a["LE_SPEED"] <= a["SPEED"] or a["LE_CHANCE"] == 0):
            bad.append("adventure_level %d: crows must outfly the course and have a chance" % n)
        top = int(a["P_LEAF"] * (1 + lmax)) + int(a["P_HEART"] * (1 + hmax))
        if top > 100:
            bad.append("adventure_level %d: leaf + heart chance above 100 at full upgrades" % n)
    return bad


# ------------------------------------------------------------------------------------------------
class Game:
    def __init__(self, puffs, shop, adv):
        self.puffs, self.shop, self.adv = puffs, shop, adv
        self.levels = {k: 1 for k in SHOP_KEYS}

    def value(self, key):
        return self.shop[key][self.levels[key] - 1]["VALUE"]

    def next_row(self, key):
        rows = self.shop[key]
        lvl = self.levels[key]
        return rows[lvl] if lvl < len(rows) else None

    def interval(self, level):
        p = self.puffs[level - 1]
        return p["IN_TIME"] - p["IN_TIME"] * self.value("POOPSPEED")

    def rate(self, level):
        return self.puffs[level - 1]["IN_COIN"] / self.interval(level)

    def basket(self, mass):
        """Fully merged basket of `mass` level-1 Puffs: list of (level, count)."""
        m = int(mass)
        top = len(self.puffs)
        out = []
        n_top, m = divmod(m, 2 ** (top - 1))
        if n_top:
            out.append((top, n_top))
        for k in range(top - 2, -1, -1):
            if m >> k & 1:
                out.append((k + 1, 1))
        return out

    def income(self, mass):
        return sum(c * self.rate(lv) for lv, c in self.basket(mass))

    def away_gold(self, mass, away):
        if away < 40:
            return 0
        total = 0
        for lv, c in self.basket(mass):
            window = min(self.puffs[lv - 1]["OUT_TIME"] + self.value("POOPOFFTIME") * 60, away)
            total += c * self.puffs[lv - 1]["IN_COIN"] * int(window / self.interval(lv))
        return total

    def top_level(self, mass):
        b = self.basket(mass)
        return b[0][0] if b else 0


def box_mass(table, count):
    return count * sum(pct / 100 * 2 ** (lv - 1) for pct, lv in table)


# ------------------------------------------------------------------------------------------------
def adventure_schedule(adv):
    """Per level: (row, start m, end m, seconds at the level, seconds into the run at its end).

    Counted distance starts 10 s after the scene (the 5.5 s countdown is part of the lead-in);
    the last level has no end, its row shows the time to fly its LEVELUP_DISTANCE."""
    out, start = [], 0.0
    t = 10.0  # the uncounted lead-in of 10 x SPEED takes 10 s (5.5 s of it in the countdown)
    for a in adv:
        end = float(a["LEVELUP_DISTANCE"])
        secs = (end - start) / a["SPEED"]
        t += secs
        out.append((a, start, end, secs, t))
        start = end
    return out


def run_model(adv, game, hp, skill, pickup):
    """Expected course of one run of a Puff with `hp` base HP flown by a player of `skill`.

    Per distance unit (one brick column): the player clips a column with chance
    skill x hardness (hardness grows with narrow openings, a wide RANGE and speed), is hit by a
    plane or crow on its path with chance 3 x skill or 4 x skill, loses 1 HP per 2 s, and heals
    14 % of base HP per heart picked up (a `pickup` share of what is offered). The run ends when
    the health is gone. Returns distance (counted m), end level, seconds, leaves, hearts, coins.
    """
    lmul = 1 + game.value("LEAFPROBABILITY")
    hmul = 1 + game.value("HEARTPROBABILITY")
    rb = game.value("REDUCEBLOCKDAMAGE")
    rp = game.value("REDUCEPLANEDAMAGE")
    rc = game.value("REDUCEBIRDDAMAGE")
    health, dist, secs = float(hp), -10 * adv[0]["SPEED"], 10.0
    leaves = hearts = coins = 0.0
    level = 0
    while health > 0 and dist < 5000:
        a = adv[level]
        lp, hpc = int(a["P_LEAF"] * lmul), int(a["P_HEART"] * hmul)
        shares = (a["B_HARD"], a["B_MIDDLE"] - a["B_HARD"], 100 - a["B_MIDDLE"])
        hardness = (shares[0] * 1.0 + shares[1] * 0.6 + shares[2] * 0.35) / 100
        hardness *= (1 + 0.15 * (a["RANGE"] - 1)) * a["SPEED"] / adv[0]["SPEED"]
        step_s = 1 / a["SPEED"]
        dmg = skill * hardness * (a["B_DAMAGE"] - int(a["B_DAMAGE"] * rb))
        if a["CE_DISTANCE"] > 0:
            dmg += 3 * skill / a["CE_DISTANCE"] * (a["CE_DAMAGE"] - int(a["CE_DAMAGE"] * rp))
        if a["LE_TIME"] > 0:
            crows = step_s / a["LE_TIME"] * a["LE_CHANCE"] / 100
            dmg += 4 * skill * crows * (a["LE_DAMAGE"] - int(a["LE_DAMAGE"] * rc))
        dmg += 0.5 * step_s
        slot = 0.9 * pickup  # one slot in ten carries the bonus Puff instead
        got_l = slot * (lp / 100 + hpc / 100 * lp / 100)
        got_h = slot * (lp / 100 * max(hpc - 1, 0) / 100 + hpc / 100 * (1 + hpc / 100))
        health = min(hp, health - dmg + got_h * HEART_FRACTION * hp)
        leaves, hearts, coins = leaves + got_l, hearts + got_h, coins + 16 * pickup
        dist += 1
        secs += step_s
        if dist >= a["LEVELUP_DISTANCE"] and level + 1 < len(adv):
            level += 1
    return max(dist, 0), level + 1, secs, leaves, hearts, coins


# ------------------------------------------------------------------------------------------------
# Player profiles. Sessions start at the given hours every day; free rewards (the shop's leaf, the
# paper box, the fabric box) are taken at a session's start when their cool-downs allow; runs are
# flown with the basket's best Puff, spread over the sessions.
PROFILES = {
    "casual": dict(sessions=[8, 13, 20], minutes=10, fabric_sessions=1, runs=2, skill=0.15,
                   pickup=0.6),
    "dedicated": dict(sessions=[8, 10, 12, 14, 16, 18, 20, 22], minutes=15, fabric_sessions=8,
                      runs=8, skill=0.10, pickup=0.7),
}
BASKET_SHARE = 0.85  # share of active play spent in the basket, where gold drops
HARVEST_SHARE = 0.9  # share of the tree's growth that is harvested during active play
STEP = 5.0           # seconds per simulation step


def buy_gold_upgrades(g, gold, log, t):
    while True:
        offers = [(g.next_row(k)["PRICE"], k) for k in SHOP_KEYS
                  if g.next_row(k) and g.next_row(k)["UNIT"] == "GOLD"]
        if not offers:
            return gold
        price, key = min(offers)
        if price > gold:
            return gold
        gold -= price
        g.levels[key] += 1
        log.append((t, key, g.levels[key]))


def spend_leaves(g, leaves):
    mass = 0.0
    while True:
        nxt = g.next_row("LEAFPROBABILITY")
        if nxt and leaves >= nxt["PRICE"]:
            leaves -= nxt["PRICE"]
            g.levels["LEAFPROBABILITY"] += 1
        elif leaves >= 90:
            leaves -= 90
            mass += box_mass(MAGIC, 5)
        else:
            return leaves, mass


def simulate(puffs, shop, adv, profile, days):
    p = PROFILES[profile]
    g = Game(puffs, shop, adv)
    mass, gold, leaves, tree = 0.0, 0.0, 0.0, 3
    log, reached, daily, maxed = [], {}, {}, None
    last_end = None
    for day in range(days):
        paper_today = 0
        for i, hour in enumerate(p["sessions"]):
            start = day * 86400 + hour * 3600
            if last_end is not None:
                away = start - last_end
                gold += g.away_gold(mass, away)
                if away >= 40:
                    tree = min(int(g.value("TREELEVEL")), tree + int(away / g.value("MAKEPUFF")))
            leaves += 1
            if paper_today < 10:
                paper_today += 1
                leaves += 0.19
                gold += 0.40 * 2000
                mass += 0.41 * box_mass(PAPER_PUFF, 1)
            if i < p["fabric_sessions"]:
                mass += box_mass(FABRIC, 3)
            mass += tree
            tree = 0
            t = 0.0
            while t < p["minutes"] * 60:
                gold += g.income(mass) * STEP * BASKET_SHARE
                mass += STEP / g.value("MAKEPUFF") * HARVEST_SHARE
                gold = buy_gold_upgrades(g, gold, log, start + t)
                t += STEP
            n = len(p["sessions"])
            for _ in range(p["runs"] // n + (1 if i < p["runs"] % n else 0)):
                hp = puffs[max(g.top_level(mass), 1) - 1]["HP"]
                _, _, _, lv, _, coins = run_model(adv, g, hp, p["skill"], p["pickup"])
                leaves += lv
                gold += coins
            leaves, boxed = spend_leaves(g, leaves)
            mass += boxed
            gold = buy_gold_upgrades(g, gold, log, start + t)
            last_end = start + t
            top = g.top_level(mass)
            for m in range(1, top + 1):
                reached.setdefault(m, day + 1)
            if maxed is None and all(g.next_row(k) is None or g.next_row(k)["UNIT"] != "GOLD"
                                     for k in SHOP_KEYS):
                maxed = day + 1
        daily[day + 1] = (g.income(mass) * 60, g.top_level(mass), leaves)
    return reached, daily, log, maxed, g


def early_game(puffs, shop, adv, minutes=60):
    """Second by second from a new player's first tap: active play, no boxes or adverts."""
    g = Game(puffs, shop, adv)
    mass, gold, log, gpm = 3.0, 0.0, [], {}  # the three waiting Puffs, harvested in ~10 s
    for t in range(1, minutes * 60 + 1):
        gold += g.income(mass) * BASKET_SHARE
        mass += HARVEST_SHARE / g.value("MAKEPUFF")
        gold = buy_gold_upgrades(g, gold, log, t)
        if t in (60, 300, 600, 1800, 3600):
            gpm[t] = (g.income(mass) * 60, g.top_level(mass))
    return log, gpm


def fmt_time(sec):
    if sec < 120:
        return "%d s" % sec
    if sec < 7200:
        return "%.1f min" % (sec / 60)
    return "%.1f h" % (sec / 3600)


def fmt_num(x):
    for div, suf in ((1e15, "P"), (1e12, "T"), (1e9, "G"), (1e6, "M"), (1e3, "k")):
        if x >= div:
            return "%.3g%s" % (x / div, suf)
    return "%.3g" % x


def report(puffs, shop, adv, days):
    print("\n## Puffs (one Puff, no upgrades)")
    for p in puffs:
        if p["INDEX"] in (1, 2, 3, 5, 10, 15, 20, 25, 30):
            print("level %2d: %s gold/min, HP %d, rest %s, away window %s" % (
                p["INDEX"], fmt_num(p["IN_COIN"] / p["IN_TIME"] * 60), p["HP"],
                fmt_time(p["RECOVER_TIME"]), fmt_time(p["OUT_TIME"])))
    print("expected box contents in level-1 Puffs: paper %.1f, fabric %.0f, wooden %.0f, "
          "magic %.0f" % (box_mass(PAPER_PUFF, 1), box_mass(FABRIC, 3), box_mass(WOODEN, 5),
                          box_mass(MAGIC, 5)))

    print("\n## Upgrades")
    for k in SHOP_KEYS:
        rows = shop[k]
        unit = rows[-1]["UNIT"] if len(rows) > 1 else "-"
        print("%-18s %2d levels, %g -> %g, level 2 costs %s, all cost %s %s" % (
            k, len(rows), rows[0]["VALUE"], rows[-1]["VALUE"],
            fmt_num(rows[1]["PRICE"]) if len(rows) > 1 else "-",
            fmt_num(sum(r["PRICE"] for r in rows)), unit))

    log, gpm = early_game(puffs, shop, adv)
    print("\n## Early game (active play from the first tap, no boxes, no adverts)")
    print("first merge: about 20 s (three Puffs wait on the tree; the hint shows the merge)")
    for t, k, lv in log[:6]:
        print("  %s: %s level %d" % (fmt_time(t), k, lv))
    for t, (v, top) in sorted(gpm.items()):
        print("  after %s: %s gold/min, best Puff level %d" % (fmt_time(t), fmt_num(v), top))

    for prof in PROFILES:
        reached, daily, log, maxed, g = simulate(puffs, shop, adv, prof, days)
        pr = PROFILES[prof]
        print("\n## Profile %s: %d sessions of %d min a day, %d runs a day, fabric box in %d "
              "sessions, skill %.2f, pickup %.0f%%" % (
                  prof, len(pr["sessions"]), pr["minutes"], pr["runs"], pr["fabric_sessions"],
                  pr["skill"], pr["pickup"] * 100))
        print("  best Puff level reached on day: " + ", ".join(
            "%d: %d" % (m, reached[m]) for m in (5, 10, 15, 20, 22, 24, 26, 28, 30)
            if m in reached))
        for d in (1, 3, 7, 14, 30, 60, 90, 120, 180):
            if d in daily:
                v, top, _ = daily[d]
                print("  end of day %3d: %s gold/min in the basket, best level %d" % (
                    d, fmt_num(v), top))
        last = {}
        for t, k, lv in log:
            last[k] = (t, lv)
        for k, (t, lv) in sorted(last.items(), key=lambda kv: kv[1][0]):
            print("  %-18s reaches its last level (%d) on day %.1f" % (k, lv, t / 86400))
        print("  all gold upgrades bought: %s" % ("day %d" % maxed if maxed else "not yet"))
        for lv in (5, 10, 20, 30):
            hp = puffs[lv - 1]["HP"]
            d, end, secs, leaves, hearts, _ = run_model(adv, g, hp, PROFILES[prof]["skill"],
                                                        PROFILES[prof]["pickup"])
            print("  run with a level-%d Puff at final upgrades: %.0f m (level %d, %s), "
                  "%.1f leaves" % (lv, d, end, fmt_time(secs), leaves))

    print("\n## Adventure levels")
    for a, s, e, secs, t in adventure_schedule(adv):
        last = a is adv[-1]
        span = "%3d m onwards" % s if last else "%3d-%3d m     " % (s, e)
        here = "open-ended" if last else "%3.0f s here (%4.0f s into the run)" % (secs, t)
        print("level %2d: %s, speed %.2f, %s, "
              "openings 3/4/5 %d/%d/%d%%, range %d, bricks %d, planes %s, crows %s, "
              "heart %d%%, leaf %d%%" % (
                  a["LEVEL"], span, a["SPEED"], here, a["B_HARD"], a["B_MIDDLE"] - a["B_HARD"],
                  100 - a["B_MIDDLE"], a["RANGE"], a["B_DAMAGE"],
                  ("every %d m (%d)" % (a["CE_DISTANCE"], a["CE_DAMAGE"])
                   if a["CE_DISTANCE"] > 0 else "none"),
                  ("%.1f s x %d%% (%d)" % (a["LE_TIME"], a["LE_CHANCE"], a["LE_DAMAGE"])
                   if a["LE_TIME"] > 0 else "none"),
                  a["P_HEART"], a["P_LEAF"]))
    g0 = Game(puffs, shop, adv)
    for prof in PROFILES:
        outs = []
        for lv in (1, 5, 10, 20, 30):
            d, end, secs, leaves, _, _ = run_model(adv, g0, puffs[lv - 1]["HP"],
                                                   PROFILES[prof]["skill"],
                                                   PROFILES[prof]["pickup"])
            outs.append("L%d %.0f m (lvl %d, %.1f leaves)" % (lv, d, end, leaves))
        print("  %s, no upgrades: %s" % (prof, "; ".join(outs)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--data", default=os.path.join(here, "..", "data"))
    ap.add_argument("--check-only", action="store_true")
    ap.add_argument("--days", type=int, default=180)
    args = ap.parse_args()
    try:
        puffs, shop, adv = load(args.data)
    except (OSError, TableError) as e:
        print("error:", e, file=sys.stderr)
        return 1
    problems = check(puffs, shop, adv)
    for pr in problems:
        print("problem:", pr)
    if problems:
        return 1
    print("tables: %d Puff levels, %d shop rows, %d adventure levels; all checks hold"
          % (len(puffs), sum(len(v) for v in shop.values()), len(adv)))
    if not args.check_only:
        report(puffs, shop, adv, args.days)
    return 0


if __name__ == "__main__":
    sys.exit(main())

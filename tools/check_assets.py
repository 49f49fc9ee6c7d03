#!/usr/bin/env python3
"""Checks that the sprites, sounds and texts the game asks for by name are present and readable.

- assets/sprites: every fixed sprite name exists as NAME.svg, every Puff level of
  data/tables/puff_info.csv has "N" and "N@256", and every SVG is well-formed XML with whole-pixel
  width and height; assets/sprites/README.md lists exactly the SVG files that exist.
- assets/sounds: every sound id exists as ID.ogg or ID.wav.
- data/localization.csv: read with the game's CSV rules (a comma splits only outside quotes,
  leading and trailing quotes are stripped, backslashes removed); the header is
  key,Korean,English,Thai,Japanese; every row has the five columns, no key repeats, no text is
  empty, every required key is there, and every language uses the same format arguments ({0}...).
  Every brace opens a placeholder the game fills: {N}, or the count choice {N|one|other} with
  exactly two forms; an English count is never followed by a bare plural ("{0} leaves" must be
  "{0} {0|leaf|leaves}").

Usage: tools/check_assets.py [repository root]. Prints each problem and a closing
"N passed, N failed" line; exits 1 when a check failed.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

FIXED_SPRITES = [
    "puff1_", "_event_christmas_pot_doll", "gold@256", "leaf@256", "nutrient_gauge",
    "nutrient_gauge_1", "shop_icon_gold_1", "shop_icon_leaf_10", "icon_puff",
    "option_toggle_on", "option_toggle_off", "icon_connect_google", "icon_upload",
    "icon_download", "icon_refresh", "icon_checked", "app_icon",
] + ["tree_branch_%d" % i for i in range(11)]

SOUNDS = [
    "se_base_btn", "se_btn_basic", "se_btn_error", "se_chest_open", "se_upgrade",
    "se_puff_farming", "se_puff_basket_goal", "se_puff_basket_nogoal", "se_puff_compose",
    "se_gold_farming", "se_leaf", "se_heart", "se_damage", "se_hp_burn", "se_continue",
    "se_crow_alert", "se_crow_appear", "se_adventure_countdown", "se_adventure_start",
    "se_adventure_result", "bgm_main", "bgm_explore",
]

TEXT_KEYS = (["S00092"] + ["S%05d" % n for n in range(137, 143)] +
             ["S%05d" % n for n in range(147, 171)] +
             ["S00172", "S00176", "S00181", "S00182", "S00190", "S00191", "S00192", "S00193",
              "S00195"] + ["S%05d" % n for n in range(197, 205)] +
             ["UI_NOT_ENOUGH_LEAVES", "UI_ACCOUNT_CHECK_FAILED"])

# Format arguments a key must carry (from the way the game fills it).
ARGS = {
    "S00092": {0}, "S00137": {0, 1}, "S00138": {0, 1}, "S00139": {0, 1}, "S00140": {0, 1},
    "S00141": {0}, "S00142": {0}, "S00147": {0}, "S00148": {0}, "S00149": {0}, "S00150": {0},
    "S00172": {0, 1}, "S00176": {0, 1}, "S00204": {0},
}

LANGUAGES = ["Korean", "English", "Thai", "Japanese"]

# A placeholder: {N} or {N|one|other}, the forms without braces or bars.
PLACEHOLDER = re.compile(r"\{[0-9]{1,2}(\|[^{}|]*\|[^{}|]*)?\}")
# An English count followed by a plural noun that does not follow the count.
BARE_PLURAL = re.compile(r"\{[0-9]+\} (leaves|seconds|minutes|hours|days|Puffs|coins|hearts|boxes)\b")


def placeholder_problems(value):
    """The braces of a text that do not open a placeholder the game fills."""
    rest = PLACEHOLDER.sub("", value)
    return [m.start() for m in re.finditer(r"[{}]", rest)]


class Report:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print("FAIL: " + what)
        return ok


def split_fields(line):
    """The game's rule: a comma splits only when an even number of quotes follows it."""
    fields, start = [], 0
    quotes_after = [0] * (len(line) + 1)
    for i in range(len(line) - 1, -1, -1):
        quotes_after[i] = quotes_after[i + 1] + (line[i] == '"')
    for i, ch in enumerate(line):
        if ch == "," and quotes_after[i + 1] % 2 == 0:
            fields.append(line[start:i])
            start = i + 1
    fields.append(line[start:])
    return fields


def clean(field):
    return field.strip('"').replace("\\", "")


def read_table(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    lines = re.split(r"\r\n|\n\r|\n|\r", text)
    header = [f for f in split_fields(lines[0])]
    rows = []
    for number, line in enumerate(lines[1:], 2):
        fields = split_fields(line)
        if fields[0] == "":
            continue
        rows.append((number, [clean(f) for f in fields], line))
    return text, header, rows


def check_sprites(root, rep, puff_levels):
    folder = os.path.join(root, "assets", "sprites")
    names = {f[:-4] for f in os.listdir(folder) if f.endswith(".svg")}
    wanted = list(FIXED_SPRITES)
    for level in puff_levels:
        wanted += [str(level), "%s@256" % level]
    for name in wanted:
        rep.check(name in names, "sprite %s.svg is missing" % name)
    for name in sorted(names):
        path = os.path.join(folder, name + ".svg")
        try:
            svg = ET.parse(path).getroot()
        except ET.ParseError as e:
            rep.check(False, "%s.svg is not well-formed: %s" % (name, e))
            continue
        ok = (svg.tag.endswith("svg") and
              re.fullmatch(r"[1-9][0-9]*", svg.get("width", "")) is not None and
              re.fullmatch(r"[1-9][0-9]*", svg.get("height", "")) is not None)
        rep.check(ok, "%s.svg needs whole-pixel width and height attributes" % name)
    readme = os.path.join(folder, "README.md")
    if rep.check(os.path.exists(readme), "assets/sprites/README.md is missing"):
        with open(readme, encoding="utf-8") as f:
            listed = set(re.findall(r"`([^`]+)`", f.read()))
        for name in sorted(names - listed):
            rep.check(False, "sprite %s is not listed in assets/sprites/README.md" % name)
        for name in sorted(n for n in listed - names if not n.endswith((".py", ".svg", ".png"))
                           and "/" not in n and "{" not in n and " " not in n):
            rep.check(False, "README.md lists %s but there is no %s.svg" % (name, name))


def check_sounds(root, rep):
    folder = os.path.join(root, "assets", "sounds")
    files = set(os.listdir(folder)) if os.path.isdir(folder) else set()
    for sound in SOUNDS:
        rep.check(sound + ".ogg" in files or sound + ".wav" in files,
                  "sound %s (.ogg or .wav) is missing" % sound)


def check_texts(root, rep, puff_keys):
    path = os.path.join(root, "data", "localization.csv")
    text, header, rows = read_table(path)
    rep.check(not text.startswith("\ufeff"), "localization.csv starts with a byte-order mark")
    rep.check(header == ["key"] + LANGUAGES,
              "localization.csv header is %s, not key,Korean,English,Thai,Japanese" % header)
    seen = {}
    for number, fields, line in rows:
        key = fields[0]
        if not rep.check(len(fields) == 5, "line %d (%s) has %d fields, not 5"
                         % (number, key, len(fields))):
            continue
        rep.check(key not in seen, "key %s repeats on lines %s and %d"
                  % (key, seen.get(key), number))
        seen[key] = number
        rep.check("\\" not in line, "line %d (%s) has a backslash, which the reader drops"
                  % (number, key))
        for lang, value in zip(LANGUAGES, fields[1:]):
            rep.check(value != "", "%s has no %s text" % (key, lang))
            rep.check('""' not in value, "%s %s text has a doubled quote" % (key, lang))
            rep.check(not placeholder_problems(value),
                      "%s %s text has a brace that is no placeholder {N} or {N|one|other}: %s"
                      % (key, lang, value))
        rep.check(BARE_PLURAL.search(fields[2]) is None,
                  "%s English text needs a count choice {N|one|other} after its count: %s"
                  % (key, fields[2]))
        args = [set(int(n) for n in re.findall(r"\{(\d+)[^}]*\}", v)) for v in fields[1:]]
        rep.check(all(a == args[0] for a in args),
                  "%s: the languages use different format arguments %s" % (key, args))
        if key in ARGS:
            rep.check(args[0] == ARGS[key], "%s must use the format arguments %s, not %s"
                      % (key, sorted(ARGS[key]), sorted(args[0])))
    for key in TEXT_KEYS + puff_keys:
        rep.check(key in seen, "localization key %s is missing" % key)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    rep = Report()
    _, header, rows = read_table(os.path.join(root, "data", "tables", "puff_info.csv"))
    col = {name: i for i, name in enumerate(header)}
    levels = [r[1][col["INDEX"]] for r in rows]
    puff_keys = [r[1][col["NAME"]] for r in rows] + [r[1][col["DESC"]] for r in rows]
    check_sprites(root, rep, levels)
    check_sounds(root, rep)
    check_texts(root, rep, puff_keys)
    print("%d passed, %d failed" % (rep.passed, rep.failed))
    return 1 if rep.failed else 0


if __name__ == "__main__":
    sys.exit(main())

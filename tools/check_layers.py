#!/usr/bin/env python3
"""Holds the sources to the layer table (src/layers.txt).

Reads every #include "..." of src/, server/ and tests/ and fails on one that reaches a layer the
including file's layer does not use (directly or through the layers it uses), printing file:line and
the rule. Also checks that the picture in docs/layers.md is the one drawn from the table.

  check_layers.py [--root DIR]          check (quiet when all is well; exit 1 on a broken rule)
  check_layers.py --picture             print the picture drawn from the table
  check_layers.py --write-doc           rewrite the picture in docs/layers.md
"""
import argparse
import os
import re
import sys

TABLE = "src/layers.txt"
DOC = "docs/layers.md"
PICTURE_BEGIN = "<!-- layer picture: drawn by tools/check_layers.py from src/layers.txt -->"
PICTURE_END = "<!-- end of the layer picture -->"
SCANNED = ("src", "server", "tests")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
# Headers generated at build time, by the layer that owns their source.
GENERATED = {"puff.pb.h": "proto"}
# Test helpers every test folder may use.
TEST_SUPPORT = "tests/support/"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class Layers:
    def __init__(self, root):
        self.names = []  # lowest first
        self.paths = {}  # path prefix -> layer
        self.uses = {}  # layer -> layers it uses directly
        self.also = []  # (path prefix, layers) a test may use besides its folder's layer
        table = os.path.join(root, TABLE)
        with open(table, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                line = line.split("#", 1)[0].strip()
                if not line:
                    continue
                fields = line.split()
                if fields[0] == "also" and len(fields) >= 3:
                    for u in fields[2:]:
                        if u not in self.uses:
                            sys.exit(f"{TABLE}:{number}: {u} is not a layer")
                    self.also += [(p.rstrip("/"), fields[2:]) for p in fields[1].split(",")]
                    continue
                if len(fields) < 3:
                    sys.exit(f"{TABLE}:{number}: a layer line needs a name, its paths and its uses")
                name, paths, uses = fields[0], fields[1].split(","), [u for u in fields[2:] if u != "-"]
                if name in self.uses:
                    sys.exit(f"{TABLE}:{number}: layer {name} is named twice")
                for u in uses:
                    if u not in self.uses:
                        sys.exit(f"{TABLE}:{number}: {name} uses {u}, which is not a layer below it")
                self.names.append(name)
                self.uses[name] = uses
                for p in paths:
                    self.paths[p.rstrip("/")] = name
        self.below = {n: self._closure(n) for n in self.names}

    def _closure(self, name):
        seen, todo = set(), list(self.uses[name])
        while todo:
            u = todo.pop()
            if u not in seen:
                seen.add(u)
                todo.extend(self.uses[u])
        return seen

    def layer_of(self, rel):
        """The layer of a repository-relative path, by its longest matching prefix; None outside."""
        if rel.startswith("tests/"):
            rest = rel[len("tests/"):]
            if rel.startswith(TEST_SUPPORT):
                return self.names[-1]
            rel = "src/" + rest if not rest.startswith("server/") else rest
        best = None
        for p, name in self.paths.items():
            if (rel == p or rel.startswith(p + "/") or (rel.startswith(p + ".") and "/" not in rel[len(p):])) and (
                    best is None or len(p) > len(best[0])):
                best = (p, name)
        return best[1] if best else None

    def allowed(self, rel, own):
        """The layers a file may include: its own layer's, and for a test what the table adds."""
        allowed = {own} | self.below[own]
        for p, extra in self.also:
            if rel == p or rel.startswith(p + "/"):
                for e in extra:
                    allowed |= {e} | self.below[e]
        return allowed

    def level(self, name):
        return 0 if not self.uses[name] else 1 + max(self.level(u) for u in self.uses[name])


def resolve(root, including, target):
    """The repository-relative path an include names, or None when no file of ours matches."""
    here = os.path.dirname(including)
    candidates = [os.path.join(here, target)]
    if "/" in target:
        candidates += [os.path.join("src", target), target]
        if including.startswith("tests/"):
            candidates.append(os.path.join("tests", target))
    for c in candidates:
        c = os.path.normpath(c)
        if os.path.isfile(os.path.join(root, c)):
            return c
    return None


def check(root, layers):
    problems = []
    for top in SCANNED:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file in sorted(files):
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                rel = os.path.relpath(os.path.join(folder, file), root)
                own = layers.layer_of(rel)
                if own is None:
                    problems.append(f"{rel}:1: this file is in no layer of {TABLE}")
                    continue
                with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        found = resolve(root, rel, target)
                        if found is None:
                            other = GENERATED.get(os.path.basename(target))
                            if other is None:
                                problems.append(f"{rel}:{number}: #include \"{target}\" names no file of ours")
                                continue
                        else:
                            if rel.startswith("tests/") and found.startswith(TEST_SUPPORT):
                                continue
                            other = layers.layer_of(found)
                        if other is None or other in layers.allowed(rel, own):
                            continue
                        uses = ", ".join(layers.uses[own]) or "nothing"
                        way = "up" if own in layers.below.get(other, ()) else "sideways"
                        problems.append(
                            f"{rel}:{number}: #include \"{target}\" goes {way} from layer {own} to layer "
                            f"{other}: {own} may use only {uses} and what those use in turn ({TABLE})")
    return problems


def picture(layers):
    """The layer graph as text: one row a level, highest first, each layer with what it uses."""
    by_level = {}
    for n in layers.names:
        by_level.setdefault(layers.level(n), []).append(n)
    width = max(len(n) for n in layers.names)
    lines = ["```"]
    for lvl in sorted(by_level, reverse=True):
        row = by_level[lvl]
        cells = []
        for n in row:
            uses = layers.uses[n]
            cells.append(f"{n:<{width}}  → {' '.join(uses)}" if uses else n)
        lines.append(f"{lvl:>2}  " + "\n    ".join(cells))
        if lvl:
            lines.append("     │")
    lines.append("```")
    return "\n".join(lines)


def doc_text(root):
    path = os.path.join(root, DOC)
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError:
        return None


def with_picture(text, drawn):
    start, end = text.find(PICTURE_BEGIN), text.find(PICTURE_END)
    if start < 0 or end < start:
        return None
    return text[:start + len(PICTURE_BEGIN)] + "\n" + drawn + "\n" + text[end:]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--picture", action="store_true")
    parser.add_argument("--write-doc", action="store_true")
    args = parser.parse_args()
    layers = Layers(args.root)
    drawn = picture(layers)
    if args.picture:
        print(drawn)
        return 0
    text = doc_text(args.root)
    if args.write_doc:
        new = with_picture(text or "", drawn)
        if new is None:
            sys.exit(f"{DOC} has no picture markers")
        with open(os.path.join(args.root, DOC), "w", encoding="utf-8") as f:
            f.write(new)
        return 0

    problems = check(args.root, layers)
    if text is None or with_picture(text, drawn) != text:
        problems.append(f"{DOC}:1: the layer picture is not the one drawn from {TABLE}; "
                        f"run tools/check_layers.py --write-doc")
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"layer check: {len(problems)} broken rule(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

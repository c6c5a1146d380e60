#!/usr/bin/env python3
"""Names that two source files of one target define in an unnamed namespace
or as file-scope `static` helpers.

The build compiles each target's sources in batches, one file including the
next: two helpers of one name in unnamed namespaces (or declared `static` at
namespace scope) of two files then meet in one translation unit. Of one signature they fail to compile; of different
parameters they merge silently into one overload set, and a call may bind to
the other file's helper. Either way the name is to be used once per target.

  unnamed-names.py LIST                 exit 1 and one line per clash
  unnamed-names.py --expect FILE LIST   exit 0 when the report is FILE's text

LIST holds "target<TAB>source" lines (sources relative to the list's folder,
or absolute). A report line is "target name: file, file" (paths as listed).
"""
import os
import re
import sys

TOKEN = re.compile(
    r"""(?P<skip>//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')"""
    r"""|(?P<raw>R"(?P<delim>[^()\\\s]{0,16})\()"""
    r"""|(?P<id>[A-Za-z_]\w*)|(?P<num>\d[\w.']*)|(?P<op>::|->|\[\[|\]\]|[^\s\w])""",
    re.S)
KEYWORDS = {"static_assert", "namespace", "using", "typedef", "template", "struct",
            "class", "union", "enum", "operator", "extern", "friend", "requires"}
MACRO = re.compile(r"^[A-Z][A-Z0-9_]*$")


def tokens(text):
    # preprocessor lines (with their continuations) say nothing about names
    text = re.sub(r"^[ \t]*(?:#|%:)(?:[^\n]*\\\n)*[^\n]*", "", text, flags=re.M)
    pos = 0
    while True:
        m = TOKEN.search(text, pos)
        if not m:
            return
        pos = m.end()
        if m.group("skip"):
            continue
        if m.group("raw"):
            end = text.find(")" + m.group("delim") + '"', pos)
            pos = len(text) if end < 0 else end + len(m.group("delim")) + 2
            continue
        yield m.group(0)


def drop_brackets(stmt, start):
    """Index after the bracket group that opens at stmt[start] ('<' or '[[')."""
    pairs = {"<": ">", "[[": "]]", "(": ")"}
    close, depth, i = pairs[stmt[start]], 0, start
    while i < len(stmt):
        if stmt[i] == stmt[start]:
            depth += 1
        elif stmt[i] == close:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def declared_name(stmt):
    """The name a namespace-level declaration introduces, or None."""
    i = 0
    while i < len(stmt):  # leading template heads and attributes
        if stmt[i] == "template" and i + 1 < len(stmt) and stmt[i + 1] == "<":
            i = drop_brackets(stmt, i + 1)
        elif stmt[i] == "[[":
            i = drop_brackets(stmt, i)
        else:
            break
    stmt = stmt[i:]
    if not stmt:
        return None
    # an alias may be declared again for the same type: its key holds the type
    if stmt[0] == "using":
        if len(stmt) > 2 and stmt[2] == "=":
            return stmt[1] + " = " + " ".join(stmt[3:-1])
        return None
    if stmt[0] == "typedef":
        names = [t for t in stmt[:-1] if re.match(r"[A-Za-z_]", t)]
        return names[-1] + " = " + " ".join(stmt[1:-1]) if names else None
    if stmt[0] in ("static_assert", "extern", "namespace"):
        return None
    angle = 0
    for j, t in enumerate(stmt):
        if t in ("struct", "class", "union", "enum") and angle == 0:
            k = j + 1
            while k < len(stmt) and (stmt[k] in ("class", "struct") or stmt[k] == "[["):
                k = drop_brackets(stmt, k) if stmt[k] == "[[" else k + 1
            # "struct X" declares X; "struct X* p" is a variable of that type
            rest = stmt[k + 1:]
            if k < len(stmt) and (not rest or rest[0] in (":", "final", "{")):
                return stmt[k]
            continue
        if t == "<" and j > 0 and re.match(r"\w", stmt[j - 1]):
            angle += 1
        elif t == ">" and angle:
            angle -= 1
        elif t == ">>" and angle:
            angle = max(0, angle - 2)
        elif angle == 0 and t in ("(", "=", "[", "{", ";"):
            if j == 0 or not re.match(r"[A-Za-z_]", stmt[j - 1]):
                return None
            name = stmt[j - 1]
            if name in KEYWORDS or (j >= 2 and stmt[j - 2] in ("::", "operator", "~")):
                return None
            if t == "(" and MACRO.match(name):
                return None  # a macro's call
            return name
    return None


def file_static(stmt):
    """True when a namespace-level declaration is a `static` one."""
    for t in stmt:
        if t == "static":
            return True
        if t in ("(", "=", "{", "[", ";"):
            return False
    return False


def unnamed_names(text):
    """Names defined directly in an unnamed namespace, or `static` at namespace
    scope, as "ns::name" keys (an unnamed namespace adds no part)."""
    found = set()
    scopes = []  # per open brace: the namespace's name, "" unnamed, None other
    stmt = []
    for t in tokens(text):
        in_ns = all(s is not None for s in scopes)
        if t == "{":
            kind = None
            if in_ns and stmt and stmt[-1] != "=" and "namespace" in stmt:
                k = stmt.index("namespace")
                kind = "".join(stmt[k + 1:])
            elif in_ns and ("" in scopes or file_static(stmt)):
                name = declared_name(stmt + ["{"])
                if name:
                    found.add("::".join(s for s in scopes if s) + ("::" if any(scopes) else "") + name)
            scopes.append(kind)
            stmt = []
        elif t == "}":
            if scopes:
                scopes.pop()
            stmt = []
        elif t == ";":
            if in_ns and ("" in scopes or file_static(stmt)):
                name = declared_name(stmt + [";"])
                if name:
                    found.add("::".join(s for s in scopes if s) + ("::" if any(scopes) else "") + name)
            stmt = []
        elif in_ns:
            stmt.append(t)
    return found


def report(list_file):
    base = os.path.dirname(os.path.abspath(list_file))
    targets = {}
    with open(list_file, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip():
                continue
            target, _, source = line.partition("\t")
            targets.setdefault(target, []).append(source)
    lines = []
    for target in sorted(targets):
        where = {}
        for source in targets[target]:
            path = source if os.path.isabs(source) else os.path.join(base, source)
            with open(path, encoding="utf-8", errors="replace") as f:
                for name in unnamed_names(f.read()):
                    where.setdefault(name, []).append(source)
        by_name = {}
        for key, files in where.items():
            by_name.setdefault(key.partition(" = ")[0], {})[key] = files
        for name in sorted(by_name):
            keys = by_name[name]
            files = sorted({f for fs in keys.values() for f in fs})
            same_alias = len(keys) == 1 and " = " in next(iter(keys))
            if len(files) > 1 and not same_alias:
                lines.append("%s %s: %s" % (target, name, ", ".join(files)))
    return lines


def main(argv):
    if len(argv) == 2:
        lines = report(argv[1])
        for line in lines:
            print(line)
        if lines:
            print("unnamed-names: helpers of one name in unnamed namespaces or static in two"
                  " files of one target (they meet in one batch of the build): rename one",
                  file=sys.stderr)
        return 1 if lines else 0
    if len(argv) == 4 and argv[1] == "--expect":
        with open(argv[2], encoding="utf-8") as f:
            want = [l.rstrip("\n") for l in f if l.strip()]
        got = report(argv[3])
        if got == want:
            return 0
        print("unnamed-names: expected\n  " + "\n  ".join(want) + "\ngot\n  " + "\n  ".join(got),
              file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

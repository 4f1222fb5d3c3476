"""The library's subsystems stand in layers, and no layer includes a higher one.

From the bottom: core; platform and security, side by side (neither includes
the other); fonts; pdf; layout; component. A source or header of a subsystem
(foliumrt/<subsystem>/ or foliumrt/include/folium/<subsystem>/) includes the
headers of its own subsystem and of the layers below it, and nothing else of
the library. folium/export.h belongs to core; the umbrella folium/folium.h,
which includes everything, stands above component.

usage: check_layers.py FOLIUMRT_DIR
       check_layers.py --self-test   (plants bad includes in a scratch tree)
"""
import pathlib
import re
import sys
import tempfile

LAYERS = [["core"], ["platform", "security"], ["fonts"], ["pdf"], ["layout"], ["component"]]
LEVEL = {name: level for level, names in enumerate(LAYERS) for name in names}
UMBRELLA = len(LAYERS)  # folium/folium.h

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def subsystem_of_file(root, path):
    """The subsystem a file of the library belongs to, or None for an unknown folder."""
    parts = path.relative_to(root).parts
    if parts[:2] == ("include", "folium"):
        parts = parts[2:]
        if parts == ("export.h",):
            return "core"
        if parts == ("folium.h",):
            return "folium.h"
    return parts[0] if len(parts) > 1 else None


def included_subsystem(root, path, bracket, name):
    """The subsystem an include names; "" for anything outside the library."""
    parts = name.split("/")
    if bracket == "<":
        if parts[0] != "folium":
            return ""  # the standard library and the libraries the library uses
        if parts[1:] == ["export.h"]:
            return "core"
        if parts[1:] == ["folium.h"]:
            return "folium.h"
        return parts[1]
    if len(parts) > 1 and (root / parts[0]).is_dir():
        return parts[0]  # an internal header, "fonts/truetype.h"
    if (path.parent / name).exists():
        return subsystem_of_file(root, path.parent / name)  # beside the file
    return None


def level_of(subsystem):
    return UMBRELLA if subsystem == "folium.h" else LEVEL.get(subsystem)


def check(root):
    """The layer violations under root, one line each, and the number of includes seen."""
    problems = []
    seen = 0
    files = sorted(p for p in root.rglob("*") if p.suffix in (".h", ".cpp") and p.is_file())
    if not files:
        return ["no sources under %s" % root], 0
    for path in files:
        own = subsystem_of_file(root, path)
        own_level = level_of(own)
        where = path.relative_to(root)
        if own_level is None:
            problems.append("%s: folder %r is not in the layer order of check_layers.py" % (where, own))
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), start=1):
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, name = match.groups()
            target = included_subsystem(root, path, bracket, name)
            if target == "":
                continue
            seen += 1
            target_level = level_of(target)
            if target_level is None:
                problems.append("%s:%d: includes %s of no known subsystem" % (where, number, name))
            elif target != own and target_level >= own_level:
                what = "the umbrella header" if target_level == UMBRELLA else "a header of " + target
                problems.append("%s:%d: %s includes %s, %s, %s" % (
                    where, number, own, name, what,
                    "a layer beside it" if target_level == own_level else "a higher layer"))
    return problems, seen


def self_test():
    """Plants bad includes beside good ones and expects exactly the bad ones."""
    files = {
        "core/a.cpp": ['<folium/core/x.h>', '<folium/export.h>', '<vector>', '<folium/platform/font.h>'],
        "include/folium/core/x.h": ['<cstdint>', '<folium/export.h>'],
        "platform/font.cpp": ['<folium/platform/font.h>', '"platform/emf.h"', '<folium/fonts/font_manager.h>'],
        "platform/emf.h": ['"core/byte_reader.h"', '"security/md5.h"'],
        "include/folium/platform/font.h": ['<folium/core/x.h>'],
        "security/md5.h": ['<folium/core/x.h>'],
        "fonts/font_manager.cpp": ['"platform/emf.h"', '<folium/pdf/page.h>', '"local.h"'],
        "fonts/local.h": [],
        "pdf/links.cpp": ['<folium/layout/atom.h>', '<folium/fonts/font_manager.h>', '"security/md5.h"'],
        "layout/atom.cpp": ['<folium/folium.h>', '<folium/pdf/page.h>'],
        "component/folium.cpp": ['<folium/layout/atom.h>', '"security/md5.h"', '<folium/mystery/x.h>'],
        "include/folium/folium.h": ['<folium/component/folium.h>'],
        "extra/new.cpp": ['<folium/core/x.h>'],
    }
    expected = [
        "component/folium.cpp:3: includes folium/mystery/x.h of no known subsystem",
        "core/a.cpp:4: core includes folium/platform/font.h, a header of platform, a higher layer",
        "extra/new.cpp: folder 'extra' is not in the layer order of check_layers.py",
        "fonts/font_manager.cpp:2: fonts includes folium/pdf/page.h, a header of pdf, a higher layer",
        "layout/atom.cpp:1: layout includes folium/folium.h, the umbrella header, a higher layer",
        "pdf/links.cpp:1: pdf includes folium/layout/atom.h, a header of layout, a higher layer",
        "platform/emf.h:2: platform includes security/md5.h, a header of security, a layer beside it",
        "platform/font.cpp:3: platform includes folium/fonts/font_manager.h, a header of fonts, a higher layer",
    ]
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        for name, includes in files.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text("".join('#include %s\n' % include for include in includes) + "int x;\n")
        (root / "core" / "byte_reader.h").write_text("#pragma once\n")
        problems, _ = check(root)
    if problems != expected:
        print("self-test: found\n  %s\nexpected\n  %s" % ("\n  ".join(problems), "\n  ".join(expected)))
        return 1
    print("self-test: the %d planted bad includes and no others were found" % len(expected))
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    root = pathlib.Path(argv[1])
    problems, seen = check(root)
    if problems:
        print("includes across the layers (%s):" % " < ".join("/".join(names) for names in LAYERS))
        print("\n".join(problems))
        return 1
    print("%d includes of the library's own headers, none from a lower layer into a higher one" % seen)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

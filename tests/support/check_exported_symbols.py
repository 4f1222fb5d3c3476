"""The shared library exports the public interface and nothing else.

Every symbol libfoliumrt.so exports that names something of namespace folium
(a function, a member, a class's vtable or typeinfo, or a template argument of
a standard-library instantiation) must name a class or function that a public
header declares with FOLIUM_API. Internal classes (the table reader, metafile
records, the security handlers) stay hidden, so changing them breaks no user.

usage: check_exported_symbols.py LIBFOLIUMRT.so PUBLIC_INCLUDE_DIR
"""
import pathlib
import re
import subprocess
import sys

library, include_dir = sys.argv[1:]

# Names a public header marks for export: classes and structs, free functions
# and operators (a declaration may run over several lines).
public = set()
for header in pathlib.Path(include_dir, "folium").rglob("*.h"):
    text = header.read_text()
    public.update(re.findall(r"\b(?:class|struct) FOLIUM_API (\w+)", text))
    # Enumerations and aliases the interface's functions take.
    public.update(re.findall(r"^enum (?:class )?(\w+)", text, re.M))
    public.update(re.findall(r"^using (\w+) =", text, re.M))
    for declaration in re.findall(r"^FOLIUM_API ([^;{]*?)\(", text, re.M):
        match = re.search(r"(operator\S+|\w+)\s*$", declaration)
        if match:
            public.add(match.group(1))
if len(public) < 50:
    sys.exit("only %d public names found under %s: is FOLIUM_API still in use?" % (len(public), include_dir))

symbols = subprocess.run(["nm", "-D", "--defined-only", "-C", library], check=True, capture_output=True,
                         text=True).stdout.splitlines()
symbols = [line.split(" ", 2)[2] for line in symbols if line.count(" ") >= 2]
ours = [s for s in symbols if "folium::" in s]

# A name after folium:: (and detail::), or an anonymous namespace, which never belongs to the interface.
named = re.compile(r"folium::(?:detail::)?(\(anonymous namespace\)|operator[^\s(]+|\w+)")
stray = {}
for symbol in ours:
    for name in named.findall(symbol):
        if name not in public:
            stray.setdefault(name, symbol)

print("%d exported symbols, %d of them name folium's classes and functions; %d public names"
      % (len(symbols), len(ours), len(public)))
# The interface itself is there: a check that finds nothing exported proves nothing.
for needed in ["folium::TFolium::GenerateToFile()", "typeinfo for folium::EFolium",
               "folium::TPdfContext::Generate(bool)", "folium::FontManager()"]:
    if needed not in symbols:
        sys.exit("%s is not exported" % needed)
if stray:
    for name, symbol in sorted(stray.items()):
        print("not public: %s, in %s" % (name, symbol))
    sys.exit("%d internal names are exported" % len(stray))

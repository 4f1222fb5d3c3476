"""Every error the library raises says what kind it is.

An EFolium made in foliumrt/ names its TErrorCode: EFolium(TErrorCode::k...,
message), or a value passed on from another error (e.Code()). EFolium(message)
gives kGeneral, which is for code outside the library. The subclasses carry
their own codes (EFormatError is malformed input unless it names another).

usage: check_error_codes.py FOLIUMRT_DIR
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
# A construction of EFolium, as a throw or a base initialiser: the first
# argument must be a code.
made = re.compile(r"\bEFolium\s*\(\s*(?!\))")
coded = re.compile(r"\s*(TErrorCode::|[\w.]+\.Code\(\)|\w+ \? TErrorCode::|TErrorCode code|code,)")
# The declaration of the constructor that gives kGeneral, for callers outside.
general = re.compile(r"\s*const std::string& message\) : EFolium\(TErrorCode::kGeneral,")
problems = []
checked = 0
for path in sorted(list(root.rglob("*.cpp")) + list(root.rglob("*.h"))):
    text = path.read_text()
    for match in made.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        source = text[text.rfind("\n", 0, match.start()) + 1:text.find("\n", match.end())]
        if source.lstrip().startswith("//"):
            continue
        checked += 1
        if not coded.match(text, match.end()) and not general.match(text, match.end()):
            problems.append("%s:%d: %s" % (path.relative_to(root), line, source.strip()))
if checked < 50:
    sys.exit("only %d constructions of EFolium found under %s" % (checked, root))
print("%d constructions of EFolium checked" % checked)
if problems:
    print("\n".join(problems))
    sys.exit("%d errors are raised without a code" % len(problems))

"""Validates JSON files against a JSON Schema: validate.py SCHEMA FILE...

Prints every error with the file and the JSON pointer; exits 1 if any. Uses
Debian's python3-jsonschema.
"""
import json
import sys

import jsonschema

schema = json.load(open(sys.argv[1]))
jsonschema.validators.validator_for(schema).check_schema(schema)
validator = jsonschema.validators.validator_for(schema)(schema)
failed = False
for path in sys.argv[2:]:
    for error in validator.iter_errors(json.load(open(path))):
        pointer = "".join("/" + str(p) for p in error.absolute_path)
        print("%s: %s: %s" % (path, pointer or "(root)", error.message))
        failed = True
sys.exit(1 if failed else 0)

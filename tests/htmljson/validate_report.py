#!/usr/bin/python3
# Validates a JSON report against its schema with an independent parser and validator,
# then prints every value as "path=json" (ASCII, one per line) for the test to compare.
# Exit status 0 when valid; 1 with the reason on standard error otherwise.
import json
import sys

import jsonschema


def refuse_duplicates(pairs):
    keys = [key for key, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("duplicate key in object: %r" % keys)
    return dict(pairs)


def refuse_constant(name):
    raise ValueError("not JSON: %s" % name)


def flatten(value, path, out):
    if isinstance(value, dict):
        for key, item in value.items():
            flatten(item, path + [key], out)
    elif isinstance(value, list):
        out.append("%s#=%d" % (".".join(path), len(value)))
        for index, item in enumerate(value):
            flatten(item, path + [str(index)], out)
    else:
        out.append("%s=%s" % (".".join(path), json.dumps(value)))


def main():
    schema_path, report_path = sys.argv[1], sys.argv[2]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    with open(report_path, "rb") as f:
        raw = f.read()
    try:
        text = raw.decode("utf-8", errors="strict")
        report = json.loads(text, object_pairs_hook=refuse_duplicates,
                            parse_constant=refuse_constant)
        jsonschema.Draft202012Validator.check_schema(schema)
        jsonschema.Draft202012Validator(schema).validate(report)
    except Exception as error:  # any failure is the test's finding
        print("invalid report: %s" % error, file=sys.stderr)
        return 1
    out = []
    flatten(report, [], out)
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Writes the tracked demo course: the demo course of examples/demo, signed
in against a course server whose address is given, with chapters named as
the server's questionnaires expect. Usage: tracked-course.py BASE_URL OUT.json"""
import json
import os
import sys

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "demo")
base_url, out = sys.argv[1], sys.argv[2]
with open(os.path.join(here, "course.json"), encoding="utf-8") as f:
    course = json.load(f)


def absolute(value):
    # the paths of the description are relative to its folder
    if isinstance(value, dict):
        return {k: (os.path.abspath(os.path.join(here, v)) if k in ("File", "Lesson") and isinstance(v, str)
                    else absolute(v)) for k, v in value.items()}
    if isinstance(value, list):
        return [absolute(v) for v in value]
    return value


course = absolute(course)
course.update({"UsesServer": True, "ServerTracking": True, "BaseUrl": base_url,
               "Title": course["Title"] + " (con seguimiento)"})
for record in course["Records"]:
    if record.get("Kind") == 9:
        # "Capítulo 1: Primeros pasos" -> "Capítulo 1 - Primeros pasos"
        record["Title"] = record["Title"].replace(": ", " - ", 1)
with open(out, "w", encoding="utf-8") as f:
    json.dump(course, f, ensure_ascii=False, indent=2)

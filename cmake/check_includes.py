#!/usr/bin/env python3
"""Fails when a quoted include of the kit is not written from the repository root.

Usage: check_includes.py REPO

Every `#include "a/b.h"` names a file of the tree by its path from the root,
so that no two headers can be confused. The client headers of the SDK
include each other by bare name (C clients build them with -I flags), and so
does the example client.
"""
import os
import re
import sys

SDK = {'logical_microscope/qz_kyr.h', 'logical_microscope/kyr_event_server.h',
       'UTILS/QZ_UTILS/qz_utils.h', 'platform/qzdefs.h'}
SDK_NAMES = {os.path.basename(p) for p in SDK}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCE = re.compile(r'\.(h|hpp|c|cc|cpp|inc)$')


def sources(repo):
    """The kit's source files, build trees (any folder with a CMakeCache.txt) left out."""
    for root, dirs, files in os.walk(repo):
        dirs[:] = [d for d in dirs if not d.startswith('.') and d != 'examples'
                   and not os.path.exists(os.path.join(root, d, 'CMakeCache.txt'))]
        for f in files:
            if SOURCE.search(f):
                yield os.path.relpath(os.path.join(root, f), repo)


def bad_includes(repo, rel):
    text = open(os.path.join(repo, rel), encoding='utf-8', errors='replace').read()
    for line, name in ((text.count('\n', 0, m.start()) + 1, m.group(1)) for m in INCLUDE.finditer(text)):
        if rel in SDK and name in SDK_NAMES:
            continue
        if not os.path.isfile(os.path.join(repo, name)):
            yield line, name


def main():
    repo = sys.argv[1]
    found = [(rel, line, name) for rel in sources(repo) for line, name in bad_includes(repo, rel)]
    for rel, line, name in found:
        print(f'{rel}:{line}: "{name}" is not a path from the repository root')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Compares the duplicate finder's groups with jdupes's.
   comparegroups.py ENGINE-GROUPS JDUPES-GROUPS DRIVE-ROOT HOST-ROOT
   Both files: one path per line, an empty line after each group. The engine's paths start with
   DRIVE-ROOT (e.g. U:\\) standing for HOST-ROOT. Every path is replaced by its file's identity
   (device, inode), so hard links count as one file; groups of fewer than two files are left
   out. Prints the group counts and the number of groups found by one side only."""
import os, sys

def read(path, drive=None, host=None):
    groups, cur = [], []
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        for line in f.read().split("\n") + [""]:
            line = line.rstrip("\r")
            if not line:
                if cur:
                    groups.append(cur)
                cur = []
                continue
            if drive and line.upper().startswith(drive.upper()):
                line = os.path.join(host, line[len(drive):].replace("\\", "/"))
            cur.append(line)
    out = set()
    for g in groups:
        ids = frozenset((os.stat(p).st_dev, os.stat(p).st_ino) for p in g)
        if len(ids) >= 2:
            out.add(ids)
    return out

engine = read(sys.argv[1], sys.argv[3], sys.argv[4])
jdupes = read(sys.argv[2])
diff = len(engine ^ jdupes)
print("groups: engine %d, jdupes %d" % (len(engine), len(jdupes)))
print("GROUPDIFF dupes %d" % diff)

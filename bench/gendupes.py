#!/usr/bin/env python3
"""Writes the duplicate-finder benchmark tree from a seed.
   gendupes.py ROOT FILES SEED [--sparse]
   Normal: about FILES files in nested folders: unique files of many sizes, groups of 2 to 5
   identical files, equal-size pairs that differ in the first 512 bytes or only near the end,
   a few files of 20-100 MB, zero-length files and hard links.
   --sparse: FILES empty-content (sparse) files of distinct sizes, for the memory measure: every
   file is collected, none has to be read."""
import os, random, sys

root, nfiles, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
sparse = "--sparse" in sys.argv[4:]
rng = random.Random(seed)
os.makedirs(root, exist_ok=True)

# Nested folders, about 20 files each.
nfolders = max(1, nfiles // 20)
folders = [root]
for i in range(1, nfolders):
    parent = folders[rng.randrange(len(folders))] if rng.random() < 0.7 else folders[rng.randrange(min(len(folders), 50))]
    path = os.path.join(parent, "d%05d" % i)
    os.mkdir(path)
    folders.append(path)

counter = [0]
def place(ext=".dat"):
    counter[0] += 1
    return os.path.join(folders[rng.randrange(len(folders))], "f%07d%s" % (counter[0], ext))

if sparse:
    for i in range(nfiles):
        with open(place(), "wb") as f:
            f.truncate(i + 1)          # a distinct size each: nothing to compare
    print("tree: %d sparse files of distinct sizes in %d folders, seed %d" % (nfiles, nfolders, seed))
    sys.exit(0)

def size():
    # Log-uniform between 1 byte and 48 KB: many sizes, and many files sharing one.
    return max(1, int(2 ** rng.uniform(0, 15.6)))

def write(path, data):
    with open(path, "wb") as f:
        f.write(data)

big = [(40 << 20, "same"), (40 << 20, "same"), (60 << 20, "end"), (60 << 20, "end"), (20 << 20, "one"), (100 << 20, "one")]
ngroups = nfiles // 12                      # groups of 2..5: about 29% of the files
npairs_head = nfiles // 50                  # pairs that differ in the first 512 bytes
npairs_end = nfiles // 50                   # pairs that differ only near the end
nzero = nfiles // 200
nlinks = nfiles // 100
written = []
made = 0
for _ in range(ngroups):
    data = rng.randbytes(size())
    for _ in range(rng.randint(2, 5)):
        p = place(".bin")
        write(p, data)
        written.append(p)
        made += 1
for _ in range(npairs_head):
    n = max(600, size())
    data = bytearray(rng.randbytes(n))
    write(place(".hd"), data)
    data[rng.randrange(0, 512)] ^= 0x55
    write(place(".hd"), data)
    made += 2
for _ in range(npairs_end):
    n = max(8192, size())
    data = bytearray(rng.randbytes(n))
    write(place(".ed"), data)
    data[n - 1 - rng.randrange(0, 16)] ^= 0x55
    write(place(".ed"), data)
    made += 2
for _ in range(nzero):
    write(place(".zero"), b"")
    made += 1
for n, kind in big:
    p = place(".big")
    block = random.Random(n).randbytes(1 << 20)
    with open(p, "wb") as f:
        for k in range(n >> 20):
            if kind == "end" and k == (n >> 20) - 1:
                f.write(block[:-1] + bytes([len(written) & 0xFF]))
            else:
                f.write(block)
    written.append(p)
    made += 1
while made < nfiles - nlinks:
    p = place(".u")
    write(p, rng.randbytes(size()))
    written.append(p)
    made += 1
for _ in range(nlinks):
    target = written[rng.randrange(len(written))]
    os.link(target, place(".lnk"))
    made += 1
print("tree: %d files in %d folders (%d groups, %d head pairs, %d end pairs, %d zero, %d links), seed %d"
      % (made, nfolders, ngroups, npairs_head, npairs_end, nzero, nlinks, seed))

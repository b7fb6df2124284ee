#!/usr/bin/env python3
"""Writes the boundary regression inputs of the stream and snapshot-file
harnesses (tests/fuzz/regressions/{stream,snapfile}/bounds-*) from their seeds.

Each input puts one bounds check of the reader at its limit: an element whose
data ends exactly at the end of the buffer (limit), one byte short of it and
one byte past it, an element header cut inside its eight bytes, and a snapshot
one byte larger than the buffer that holds the one before it. The harnesses
copy every input into a heap block of exactly its length, so with any of those
checks removed the sanitizer build's replay reads or writes past it and fails.

    python3 tests/fuzz/make_bounds_regressions.py   # from the repository root
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = 8  # an element header: size (u32), type (u16), element id (u16)
GROUP = 1


def elements(b, begin, end, parents, out):
    """(offset, size, type, ancestors) of every element whose header lies in b[begin:end]."""
    p = begin
    while p + HEADER <= end:
        size, typ, _ = struct.unpack_from('<IHH', b, p)
        out.append((p, size, typ, parents))
        if size > end - p - HEADER:
            return
        if typ == GROUP:
            elements(b, p + HEADER, p + HEADER + size, parents + (p,), out)
        p += HEADER + size


def resized(b, offsets, delta):
    """b with the size words at `offsets` changed by delta."""
    b = bytearray(b)
    for o in offsets:
        (size,) = struct.unpack_from('<I', b, o)
        struct.pack_into('<I', b, o, size + delta)
    return bytes(b)


def write(harness, name, data):
    d = os.path.join(HERE, 'regressions', harness)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)


def stream_inputs():
    with open(os.path.join(HERE, 'corpus', 'stream', 'record-type-5-with-every-field'), 'rb') as f:
        s = f.read()[1:]
    all_ = []
    elements(s, 0, len(s), (), all_)
    leaf, size, _, parents = all_[-1]
    assert leaf + HEADER + size == len(s), 'the seed ends with a whole element'
    inputs = {
        # The last element's data one byte past the buffer; its groups agree.
        'data-past-end-by-1': resized(s, parents + (leaf,), 1),
        # The buffer one byte short of the last element's data.
        'data-short-by-1': s[:-1],
        # The last element's header cut one byte short, and after one byte.
        'header-short-by-1': s[:leaf + HEADER - 1],
        'header-after-1-byte': s[:leaf + 1],
        # Nothing after the last element but its header: an element of size 0 at the end.
        'empty-element-at-end': resized(s, parents, HEADER) + struct.pack('<IHH', 0, 5, 1),
        # An empty element claiming one byte it does not have.
        'empty-element-past-end-by-1': resized(s, parents, HEADER + 1) + struct.pack('<IHH', 1, 5, 1),
        # A group whose first child's header is cut one byte short, and one
        # whose first child is whole (an empty element): nothing vouches for
        # the child but the check of the group's first element.
        'first-child-header-short-by-1': struct.pack('<IHH', 100, GROUP, 20) + bytes(7),
        'first-child-at-end': struct.pack('<IHH', 8, GROUP, 20) + struct.pack('<IHH', 0, 5, 1),
    }
    # Case bytes: each record buffer (roomy, tight, small), DEL and not, and
    # the full trace (its own walk through the checked reads).
    for name, data in inputs.items():
        for case in (0x00, 0x01, 0x02, 0x03):
            write('stream', 'bounds-%s-case-%02x' % (name, case), bytes([case]) + data)


def snapfile_inputs():
    # A first snapshot of at least 1,024 bytes, the smallest buffer there is.
    with open(os.path.join(HERE, 'corpus', 'snapfile', 'instance-snapshot'), 'rb') as f:
        s = f.read()[1:]
    (size,) = struct.unpack_from('<I', s, 0)
    first = s[:HEADER + size]
    all_ = []
    elements(first, 0, len(first), (), all_)
    leaf, _, _, parents = all_[-1]
    inputs = {
        # The second snapshot one byte larger than the first, one byte
        # smaller, and as large: the buffer is exactly as long as the first.
        'second-larger-by-1': first + resized(first, parents + (leaf,), 1) + b'\0',
        'second-smaller-by-1': first + resized(first, parents + (leaf,), -1)[:-1],
        'second-as-large': first + first,
    }
    # 0x40: the snapshot buffer exactly as long as the first snapshot; 0x60:
    # read from a pipe; 0x43: with the full trace.
    for name, data in inputs.items():
        for case in (0x40, 0x41, 0x43, 0x60):
            write('snapfile', 'bounds-%s-case-%02x' % (name, case), bytes([case]) + data)


if __name__ == '__main__':
    stream_inputs()
    snapfile_inputs()

#!/usr/bin/env python3
"""Writes a JSON-RPC reply of about SIZE_MB megabytes in one of the shapes
that cost a reader memory or time, to standard output:

    bench/gen_shapes.py SHAPE [SIZE_MB]

numbers        result [0,0,...]
empty_arrays   result [[],[],...]
empty_objects  result [{},{},...]
short_strings  result ["ab","ab",...]
deep           126 nested arrays (127 levels with the envelope) around
               texts of 1 KiB
unsorted_keys  result [{"k9":...,"k8":...,...,"k0":...},...], keys in
               descending order with a nested object each
error_data     an error member whose data is [0,0,...]

The same SHAPE and SIZE_MB give the same bytes. Message records come from
bench/gen_messages.py.
"""
import sys

shape = sys.argv[1]
size = int(float(sys.argv[2]) * 1_000_000) if len(sys.argv) > 2 else 50_000_000
out = sys.stdout

ok = '{"jsonrpc":"2.0","id":1,"result":'


def repeat(head, piece, last, tail):
    """head, then piece repeated until about `size` bytes, then last and tail."""
    count = max(0, (size - len(head) - len(last) - len(tail)) // len(piece))
    out.write(head)
    block = piece * 10000
    for _ in range(count // 10000):
        out.write(block)
    out.write(piece * (count % 10000))
    out.write(last + tail)


def unsorted_object(i):
    members = ",".join('"k%d":%d' % (k, i + k) for k in range(9, 0, -1))
    return '{%s,"k0":{"b":"%d","a":null}}' % (members, i)


if shape == "numbers":
    repeat(ok + "[", "0,", "0]", "}")
elif shape == "empty_arrays":
    repeat(ok + "[", "[],", "[]]", "}")
elif shape == "empty_objects":
    repeat(ok + "[", "{},", "{}]", "}")
elif shape == "short_strings":
    repeat(ok + "[", '"ab",', '"ab"]', "}")
elif shape == "deep":
    leaf = '"' + "x" * 1024 + '"'
    repeat(ok + "[" * 126, leaf + ",", leaf, "]" * 126 + "}")
elif shape == "unsorted_keys":
    out.write(ok + "[")
    written, i = 0, 0
    while written < size:
        element = ("," if i else "") + unsorted_object(i)
        out.write(element)
        written += len(element)
        i += 1
    out.write("]}")
elif shape == "error_data":
    repeat('{"jsonrpc":"2.0","id":1,"error":{"code":-5,"message":"m","data":[', "0,", "0]", "}}")
else:
    sys.exit("unknown shape " + shape)

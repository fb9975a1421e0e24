#!/usr/bin/env python3
"""Writes a JSON-RPC reply to "message.list" of about SIZE_MB megabytes to
standard output: one envelope whose result is an array of Message records.

    bench/gen_messages.py [SIZE_MB] [SEED]

The texts are chosen to exercise the reader and writer the way real ones do:
mostly plain ASCII, some escapes (\\n, \\t, \\", \\\\, \\u00e9, a surrogate
pair), raw UTF-8 of two, three and four bytes, and nullable fields that are
null, present or left out. The same SIZE_MB and SEED give the same bytes.
"""
import random
import sys

size_mb = float(sys.argv[1]) if len(sys.argv) > 1 else 100
seed = int(sys.argv[2]) if len(sys.argv) > 2 else 1
rng = random.Random(seed)

# JSON string bodies (already escaped), mixed into each content text.
words = ("the build is green again", "please look at ticket", "deploy finished", "rollback", "LGTM",
         "can you check the logs", "latency went up after", "the customer says", "fixed in", "thanks")
escaped = (r"line one\nline two", r"a \"quoted\" word", r"path C:\\temp\\x", r"col1\tcol2",
           r"caf\u00e9", r"smile \ud83d\ude00", r"\/slash")
raw_utf8 = ("café", "Grüße", "日本語のテキスト", "emoji 🎉", "naïve façade", "Привет")


def content():
    parts = []
    for _ in range(rng.randint(3, 12)):
        r = rng.random()
        if r < 0.75:
            parts.append(rng.choice(words))
        elif r < 0.88:
            parts.append(rng.choice(escaped))
        else:
            parts.append(rng.choice(raw_utf8))
    return " ".join(parts)


def timestamp(t):
    day, rest = divmod(t, 86400)
    h, rest = divmod(rest, 3600)
    m, s = divmod(rest, 60)
    return '"2026-%02d-%02dT%02d:%02d:%02d.%06dZ"' % (1 + day // 28 % 12, 1 + day % 28, h, m, s, rng.randrange(10**6))


target = int(size_mb * 1_000_000)
out = sys.stdout
head = '{"jsonrpc":"2.0","id":1,"result":['
out.write(head)
written = len(head)
i = 0
t = 1_760_000_000 % (86400 * 300)
while written < target:
    i += 1
    t += rng.randint(1, 600)
    fields = [
        '"channel_id":1',
        '"content":"%s"' % content(),
        '"created_at":%s' % timestamp(t),
        '"deleted_at":null',
        '"edited_at":%s' % (timestamp(t + 60) if rng.random() < 0.3 else "null"),
        '"id":%d' % i,
        '"thread_id":%s' % (str(rng.randint(1, i)) if rng.random() < 0.2 else "null"),
        '"updated_at":%s' % timestamp(t + 60),
        '"user_id":%d' % rng.randint(1, 5000),
    ]
    if rng.random() < 0.1:
        fields.remove('"deleted_at":null')  # left out rather than null
    record = "{" + ",".join(fields) + "}"
    if i > 1:
        record = "," + record
    out.write(record)
    written += len(record.encode())
out.write("]}\n")

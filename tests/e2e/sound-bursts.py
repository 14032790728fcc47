#!/usr/bin/env python3
"""Reads a recording of a sound server's monitor (raw signed 16-bit mono,
44100 Hz) and finds the sounds in it: stretches of sound between silences of
at least a tenth of a second.

  sound-bursts.py RECORDING                 prints "start length peak" per sound
  sound-bursts.py RECORDING WAV...          checks that the recording holds
                                            these sounds in this order, each of
                                            its own length and most like its
                                            own file
"""
import struct
import sys
import wave

RATE = 44100
# Quieter than any of our sounds, louder than the silence of a null sink.
LOUD = 200
SILENCE = RATE // 10
LENGTH_SLACK = 0.03


def samples(data):
    return struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])


def bursts(s):
    found, start, last = [], None, None
    for i, v in enumerate(s):
        if abs(v) >= LOUD:
            if start is None or i - last > SILENCE:
                if start is not None:
                    found.append((start, last + 1))
                start = i
            last = i
    if start is not None:
        found.append((start, last + 1))
    return found


def wav(path):
    w = wave.open(path)
    if w.getframerate() != RATE or w.getnchannels() != 1 or w.getsampwidth() != 2:
        sys.exit("%s: not 16-bit mono at %d Hz" % (path, RATE))
    return samples(w.readframes(w.getnframes()))


def from_first_loud(s):
    for i, v in enumerate(s):
        if abs(v) >= LOUD:
            return s[i:]
    return s


def likeness(a, b):
    """Normalised correlation of two sample runs, both from their first loud
    sample, at their best alignment within half a millisecond."""
    best = 0.0
    b = from_first_loud(b)
    for shift in range(-20, 21):
        pairs = [(a[i], b[i + shift]) for i in range(max(0, -shift), min(len(a), len(b) - shift))]
        if not pairs:
            continue
        dot = sum(x * y for x, y in pairs)
        na = sum(x * x for x, _ in pairs) ** 0.5
        nb = sum(y * y for _, y in pairs) ** 0.5
        if na and nb:
            best = max(best, dot / (na * nb))
    return best


def main():
    recording = samples(open(sys.argv[1], "rb").read())
    found = bursts(recording)
    if len(sys.argv) == 2:
        for start, end in found:
            print("%.3f %.3f %d" % (start / RATE, (end - start) / RATE, max(abs(v) for v in recording[start:end])))
        return 0
    expected = [wav(p) for p in sys.argv[2:]]
    if len(found) != len(expected):
        print("%d sounds arrived, %d expected" % (len(found), len(expected)))
        return 1
    status = 0
    heard = [recording[s:e] for s, e in found]
    for i, (got, want) in enumerate(zip(heard, expected)):
        # Where the file itself is loud, as the recording measures it.
        want_loud = [j for j, v in enumerate(want) if abs(v) >= LOUD]
        want_length = (want_loud[-1] - want_loud[0] + 1) / RATE
        length = len(got) / RATE
        scores = [likeness(got, w) for w in expected]
        print("sound %d: %.3f s (file %.3f s), likeness to each file %s" % (
            i + 1, length, want_length, " ".join("%.2f" % x for x in scores)))
        if abs(length - want_length) > LENGTH_SLACK:
            print("  its length differs from its file's")
            status = 1
        if max(range(len(scores)), key=scores.__getitem__) != i or scores[i] < 0.8:
            print("  it is not most like its own file")
            status = 1
    return status


sys.exit(main())

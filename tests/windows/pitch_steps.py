#!/usr/bin/env python3
"""Finds the steady pitches of a recorded square-wave voice and checks that an
expected sequence of (frequency, duration) steps occurs in it, in order and on
time.

  pitch_steps.py RECORDING.wav --expect 439:0.5,659:0.5,0:0.5,...
  pitch_steps.py RECORDING.wav --contains 988:0.066,1975:0.066 --within 0.2
  pitch_steps.py RECORDING.wav --silent --between 7.5 8.5

--expect: the steps follow one another without gaps from the first one's
onset; each step's onset and length must match within --tolerance seconds
(a dropout shorter than that inside a step is reported and passed over).
A frequency of 0 is silence. --contains: each step must appear (for short
effects laid over a tune: a step may be a single period of the square wave),
in the order given, at least --min-fraction of its length long, and with
--within all of them inside that many seconds from the first. --silent: no
tone at all. --between START END looks only at that part of the recording
(times printed stay those of the whole recording).
Exit codes: 0 match, 1 mismatch, 2 usage or unreadable input.
"""
import argparse
import struct
import sys
import wave

HOP = 0.005       # seconds between analysis frames
WINDOW = 0.015    # seconds of signal in each frame


def read_mono(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            raise ValueError("expected 16-bit samples")
        rate, channels, frames = w.getframerate(), w.getnchannels(), w.readframes(w.getnframes())
    values = struct.unpack("<%dh" % (len(frames) // 2), frames)
    if channels > 1:
        values = [sum(values[i:i + channels]) / channels for i in range(0, len(values), channels)]
    return rate, values


def rising_crossings(samples, rate):
    """Times of the rising mid-level crossings, with hysteresis against noise."""
    peak = max((abs(v) for v in samples), default=0)
    threshold = max(peak * 0.2, 200)
    times, below = [], False
    for i in range(1, len(samples)):
        if samples[i] < -threshold:
            below = True
        elif below and samples[i] > threshold:
            # Interpolate the zero crossing inside the rising edge.
            j = i
            while j > 0 and samples[j - 1] > 0:
                j -= 1
            a, b = samples[j - 1] if j > 0 else 0, samples[j]
            fraction = 0.0 if b == a else -a / (b - a)
            times.append((j - 1 + fraction) / rate)
            below = False
    return times, threshold


def frames(rate, samples):
    """(time, frequency) per frame; frequency 0 where no steady tone is found."""
    crossings, _ = rising_crossings(samples, rate)
    result, k = [], 0
    duration = len(samples) / rate
    t = 0.0
    while t + WINDOW <= duration:
        while k < len(crossings) and crossings[k] < t:
            k += 1
        m = k
        while m < len(crossings) and crossings[m] < t + WINDOW:
            m += 1
        inside = crossings[k:m]
        frequency = 0.0
        if len(inside) >= 2:
            periods = [b - a for a, b in zip(inside, inside[1:])]
            mean = sum(periods) / len(periods)
            # A gap longer than a period means silence set in or ended here.
            if max(periods) < mean * 1.3 and t + WINDOW - inside[-1] < mean * 1.5 and inside[0] - t < mean * 1.5:
                frequency = 1.0 / mean
        result.append((t + WINDOW / 2, frequency))
        t += HOP
    return result


def runs(frame_list):
    """Joins frames of the same pitch (within 3 %) into (start, length, frequency)."""
    out = []
    for time, frequency in frame_list:
        if out and ((frequency == 0 and out[-1][2] == 0) or
                    (frequency and out[-1][2] and abs(frequency - out[-1][2]) < 0.03 * out[-1][2])):
            start, _, mean, count = out[-1]
            out[-1] = [start, time, (mean * count + frequency) / (count + 1), count + 1]
        else:
            out.append([time, time, frequency, 1])
    # A frame's window must lie wholly inside a step to see it, so a run of
    # frames spans the step less one window; give that back, half each side.
    return [(start - (WINDOW - HOP) / 2, end - start + WINDOW, mean) for start, end, mean, _ in out]


def period_segments(rate, samples):
    """Runs of consecutive square-wave periods of one length, as (start,
    length, frequency): short enough to see a single tick of a tone."""
    crossings, threshold = rising_crossings(samples, rate)
    segments, current = [], None
    for a, b in zip(crossings, crossings[1:]):
        period = b - a
        first, last = int(a * rate) + 1, int(b * rate)
        quiet = sum(1 for v in samples[first:last + 1] if abs(v) < threshold)
        if last < first or quiet > 0.15 * (last - first + 1):
            current = None  # silence inside: not a period of a tone
            continue
        if current and abs(period - current[2] / current[3]) <= 0.12 * current[2] / current[3]:
            current[1] = b
            current[2] += period
            current[3] += 1
        else:
            current = [a, b, period, 1]
            segments.append(current)
    return [(start, end - start, count / total) for start, end, total, count in segments]


def heal_dropouts(found, tolerance):
    """Joins a step that a dropout shorter than the tolerance cut in two (the
    sound server under load, not the voice): pitch A, a flicker, pitch A."""
    healed = list(found)
    i = 0
    while i + 2 < len(healed):
        (a_start, _, a_pitch), (x_start, x_length, _), (b_start, b_length, b_pitch) = healed[i:i + 3]
        if a_pitch and b_pitch and abs(a_pitch - b_pitch) < 0.03 * a_pitch and x_length < tolerance:
            print("note: a %.0f ms dropout at %.3f s inside a step" % (x_length * 1000, x_start))
            healed[i:i + 3] = [(a_start, b_start + b_length - a_start, a_pitch)]
        else:
            i += 1
    return healed


def same_pitch(expected, found):
    if expected == 0:
        return found == 0
    return found != 0 and abs(found - expected) <= max(2.0, 0.015 * expected)


def parse_steps(text):
    steps = []
    for item in text.split(","):
        frequency, length = item.split(":")
        steps.append((float(frequency), float(length)))
    return steps


def check_sequence(found, steps, tolerance):
    """The steps back to back from the first step's onset."""
    for index, (start, _, frequency) in enumerate(found):
        if not same_pitch(steps[0][0], frequency):
            continue
        onset, ok, position = start, True, index
        for frequency_expected, length in steps:
            # Skip flickers shorter than the tolerance at a boundary.
            while position < len(found) and found[position][1] < tolerance and \
                    not same_pitch(frequency_expected, found[position][2]):
                position += 1
            if position >= len(found) or not same_pitch(frequency_expected, found[position][2]):
                ok = False
                break
            step_start, step_length, _ = found[position]
            if abs(step_start - onset) > tolerance or abs(step_length - length) > 2 * tolerance:
                ok = False
                break
            onset += length
            position += 1
        if ok:
            return True, start
    return False, None


def close_pitch(expected, found):
    # Single periods of an 8-bit square wave are whole samples long.
    return abs(found - expected) <= 0.05 * expected


def check_contains(found, steps, min_fraction, within):
    """Onset of the first place where the steps occur in order, or None."""
    def matches(index, step):
        frequency, length = step
        return close_pitch(frequency, found[index][2]) and found[index][1] >= length * min_fraction

    for first in range(len(found)):
        if not matches(first, steps[0]):
            continue
        onset, position = found[first][0], first + 1
        for step in steps[1:]:
            while position < len(found) and not matches(position, step):
                position += 1
            if position >= len(found) or (within and found[position][0] - onset > within):
                break
            position += 1
        else:
            return onset
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("recording")
    parser.add_argument("--expect", help="steps FREQ:SECONDS,... back to back")
    parser.add_argument("--contains", help="steps FREQ:SECONDS,... in order, anywhere")
    parser.add_argument("--tolerance", type=float, default=0.04, help="seconds (default 0.04)")
    parser.add_argument("--min-fraction", type=float, default=0.5)
    parser.add_argument("--within", type=float, default=0.0, help="seconds from the first step to the last")
    parser.add_argument("--silent", action="store_true", help="no tone at all")
    parser.add_argument("--between", type=float, nargs=2, metavar=("START", "END"), help="seconds")
    args = parser.parse_args()
    if [bool(args.expect), bool(args.contains), args.silent].count(True) != 1:
        parser.error("give one of --expect, --contains and --silent")
    try:
        rate, samples = read_mono(args.recording)
        steps = parse_steps(args.expect or args.contains) if not args.silent else []
    except (OSError, ValueError, wave.Error, EOFError) as error:
        print("pitch_steps: %s" % error, file=sys.stderr)
        return 2
    offset = 0.0
    if args.between:
        start, end = args.between
        if not 0 <= start < end or end * rate > len(samples):
            print("pitch_steps: --between %g %g lies outside the %.2f s recording" % (start, end, len(samples) / rate),
                  file=sys.stderr)
            return 2
        offset, samples = start, samples[int(start * rate):int(end * rate)]
    if args.silent:
        tones = [(a + offset, l, f) for a, l, f in period_segments(rate, samples) if l >= 0.005]
        for start, length, frequency in tones[:10]:
            print("%8.3f s  %6.4f s  %7.1f Hz" % (start, length, frequency))
        print("silence" if not tones else "NOT silent")
        return 0 if not tones else 1
    if args.expect:
        found = runs(frames(rate, samples))
        for start, length, frequency in found:
            if length >= 0.02:
                print("%8.3f s  %6.3f s  %7.1f Hz" % (start + offset, length, frequency))
        ok, onset = check_sequence(heal_dropouts(found, args.tolerance), steps, args.tolerance)
    else:
        found = period_segments(rate, samples)
        onset = check_contains(found, steps, args.min_fraction, args.within)
        ok = onset is not None
        if ok:
            for start, length, frequency in found:
                if onset - 0.02 <= start <= onset + max(args.within, 0.3):
                    print("%8.3f s  %6.4f s  %7.1f Hz" % (start + offset, length, frequency))
    print("steps %s" % ("found at %.3f s" % (onset + offset) if ok else "NOT found"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

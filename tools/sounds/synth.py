#!/usr/bin/python3
"""Renders the game's sounds from their text sources.

    synth.py SOURCE_DIR OUT_DIR [NAME ...]

Every NAME.sfx (a sound effect) and NAME.song (a music loop) in SOURCE_DIR becomes
OUT_DIR/NAME.raw: mono, 16-bit little-endian PCM at 44100 Hz, ready for the encoder.
With NAMEs, only those. The sources' format is described in docs/sounds.md.

Everything is deterministic: the noise comes from a fixed shift register, not a random
generator, so the same source gives the same samples on every run.
"""

import math
import os
import re
import sys

import numpy as np

RATE = 44100

# Loudness targets, in dBFS. Effects are matched on their loudest 50 ms, which is what
# the ear takes from a short sound; music sits a few decibels under them so the effects
# read clearly over it. Nothing may come closer than CEILING to full scale, so the
# encoder's small overshoots never clip.
EFFECT_TARGET = -15.0
MUSIC_TARGET = -22.0
CEILING = -1.0
WINDOW = 0.050


class SourceError(Exception):
    pass


# ---------------------------------------------------------------- pitches and noise

NOTE_STEPS = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


def note_hz(name):
    """C5, F#4, Bb2 ... in equal temperament with A4 at 440 Hz."""
    letter = name[0].upper()
    if letter not in NOTE_STEPS:
        raise SourceError(f"not a note: {name}")
    rest = name[1:]
    step = NOTE_STEPS[letter]
    while rest and rest[0] in "#b":
        step += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    try:
        octave = int(rest)
    except ValueError:
        raise SourceError(f"not a note: {name}") from None
    return 440.0 * 2.0 ** ((step + 12 * (octave - 4)) / 12.0)


def _shift_register(short):
    """One period of the 15-bit noise register of the old consoles; the short mode
    taps bit 6 and repeats after 93 steps, which gives a metallic buzz."""
    tap = 6 if short else 1
    state = 1
    values = []
    for _ in range(93 if short else 32767):
        bit = (state ^ (state >> tap)) & 1
        state = (state >> 1) | (bit << 14)
        values.append(1.0 if state & 1 else -1.0)
    # Read from the middle of the period: from the seed the register gives a long run of
    # zeros, which would be heard as a thump.
    table = np.roll(np.array(values), -len(values) // 2)
    return table - table.mean()


NOISE = {"noise": _shift_register(False), "buzz": _shift_register(True)}


# ---------------------------------------------------------------- waveforms


def _blep(t, dt):
    """PolyBLEP correction: rounds off the steps of square and saw waves so that their
    harmonics above the Nyquist frequency do not fold back as noise."""
    out = np.zeros_like(t)
    low = t < dt
    x = t[low] / dt[low]
    out[low] = x + x - x * x - 1.0
    high = t > 1.0 - dt
    x = (t[high] - 1.0) / dt[high]
    out[high] = x * x + x + x + 1.0
    return out


def oscillator(wave, duty, freq):
    dt = np.minimum(freq / RATE, 0.5)
    phase = np.cumsum(dt) - dt[0] if len(dt) else dt
    if wave in NOISE:
        # The register is clocked at `freq` steps per second.
        table = NOISE[wave]
        return table[(np.cumsum(freq / RATE) - freq[0] / RATE).astype(np.int64) % len(table)]
    t = phase % 1.0
    if wave == "sine":
        return np.sin(2.0 * math.pi * t)
    if wave == "triangle":
        return 1.0 - 4.0 * np.abs(t - 0.5)
    if wave == "saw":
        return 2.0 * t - 1.0 - _blep(t, dt)
    if wave in ("square", "pulse"):
        square = np.where(t < duty, 1.0, -1.0)
        square += _blep(t, dt) - _blep((t - duty) % 1.0, dt)
        # A narrow pulse carries a large DC part; take it out.
        return square - (2.0 * duty - 1.0)
    raise SourceError(f"unknown wave {wave}")


def _fir(signal, cutoff, high):
    """A windowed-sinc filter, so that no recursion is needed in Python."""
    taps = 255
    n = np.arange(taps) - (taps - 1) / 2
    kernel = np.sinc(2.0 * cutoff / RATE * n) * np.blackman(taps)
    kernel /= kernel.sum()
    low = np.convolve(signal, kernel, mode="same")
    return signal - low if high else low


def envelope(n, attack, decay, sustain, release, gate):
    """Linear attack to 1, exponential-looking decay to the sustain level, held to the
    end of the gate, then a linear release to 0, all in seconds."""
    t = np.arange(n) / RATE
    env = np.full(n, float(sustain))
    if decay > 0:
        fall = np.clip((t - attack) / decay, 0.0, 1.0)
        env = sustain + (1.0 - sustain) * (1.0 - fall) ** 2
    if attack > 0:
        env = np.where(t < attack, t / attack, env)
    level_at_gate = np.interp(gate, t, env) if n else 0.0
    if release > 0:
        after = np.clip((t - gate) / release, 0.0, 1.0)
        env = np.where(t > gate, level_at_gate * (1.0 - after), env)
    else:
        env = np.where(t > gate, 0.0, env)
    return env


# ---------------------------------------------------------------- one voice


DEFAULTS = {
    "wave": ("square", 0.5),
    "at": 0.0,
    "length": None,
    "pitch": [(0.0, 440.0)],
    "notes": None,
    "adsr": (0.002, 0.0, 1.0, 0.02),
    "gain": 1.0,
    "vibrato": (0.0, 0.0, 0.0),
    "tremolo": (0.0, 0.0),
    "lowpass": None,
    "highpass": None,
    "gate": 1.0,
}


def pitch_curve(points, n):
    """Breakpoints (time, Hz), joined evenly in pitch (exponentially in Hz)."""
    t = np.arange(n) / RATE
    times = [p[0] for p in points]
    logs = [math.log2(p[1]) for p in points]
    return 2.0 ** np.interp(t, times, logs)


def render_voice(params, freq, n, gate):
    """n samples of one voice following `freq` (Hz per sample), its envelope gated at
    `gate` seconds."""
    wave, duty = params["wave"]
    rate, depth, delay = params["vibrato"]
    t = np.arange(n) / RATE
    if depth:
        # The vibrato comes in after `delay`, as a singer's would.
        amount = np.clip((t - delay) / 0.08, 0.0, 1.0) * depth
        freq = freq * 2.0 ** (amount * np.sin(2.0 * math.pi * rate * t) / 12.0)
    signal = oscillator(wave, duty, freq)
    attack, decay, sustain, release = params["adsr"]
    signal = signal * envelope(n, attack, decay, sustain, release, gate)
    trem_rate, trem_depth = params["tremolo"]
    if trem_depth:
        signal = signal * (1.0 - trem_depth * 0.5 * (1.0 - np.cos(2.0 * math.pi * trem_rate * t)))
    if params["lowpass"]:
        signal = _fir(signal, params["lowpass"], high=False)
    if params["highpass"]:
        signal = _fir(signal, params["highpass"], high=True)
    return signal * params["gain"]


def note_events(tokens, step):
    """Tokens of one step each: a note starts, '-' holds the note before, '.' rests.
    Gives (start, duration, Hz) in seconds."""
    events = []
    for i, token in enumerate(tokens):
        if token == ".":
            continue
        if token == "-":
            if not events:
                raise SourceError("a hold '-' with no note before it")
            start, length, hz = events[-1]
            if start + length < i * step - 1e-9:
                raise SourceError("a hold '-' after a rest")
            events[-1] = (start, length + step, hz)
            continue
        events.append((i * step, step, note_hz(token)))
    return events


def render_layer(params):
    """One layer of an effect: either a pitch curve over its length, or a run of notes,
    each with its own envelope."""
    if params["notes"] is not None:
        step, tokens = params["notes"]
        out_len = 0.0
        pieces = []
        for start, length, hz in note_events(tokens, step):
            gate = length * params["gate"]
            n = int(round((gate + params["adsr"][3]) * RATE))
            pieces.append((start, render_voice(params, np.full(n, hz), n, gate)))
            out_len = max(out_len, start + n / RATE)
        out = np.zeros(int(round(out_len * RATE)) + 1)
        for start, piece in pieces:
            i = int(round(start * RATE))
            out[i:i + len(piece)] += piece[: len(out) - i]
        return out
    if params["length"] is None:
        raise SourceError("a layer without notes needs a length")
    n = int(round(params["length"] * RATE))
    gate = params["length"] - params["adsr"][3]
    return render_voice(params, pitch_curve(params["pitch"], n), n, gate)


# ---------------------------------------------------------------- the source format


def _numbers(words, count, key):
    if len(words) != count:
        raise SourceError(f"{key} takes {count} numbers")
    try:
        return tuple(float(w) for w in words)
    except ValueError:
        raise SourceError(f"{key} takes numbers: {' '.join(words)}") from None


def set_param(params, key, words):
    if key == "wave":
        if not words:
            raise SourceError("wave needs a name")
        duty = float(words[1]) if len(words) > 1 else 0.5
        params["wave"] = (words[0], duty)
        oscillator(words[0], duty, np.full(1, 440.0))  # rejects unknown waves at once
    elif key == "pitch":
        points = []
        for i, word in enumerate(words):
            if ":" in word:
                when, hz = word.split(":", 1)
                points.append((float(when), note_hz(hz) if hz[0].isalpha() else float(hz)))
            else:
                points.append((float(i), note_hz(word) if word[0].isalpha() else float(word)))
        if not points:
            raise SourceError("pitch needs a value")
        params["pitch"] = points
    elif key == "notes":
        if len(words) < 2:
            raise SourceError("notes takes a step length and notes")
        params["notes"] = (float(words[0]), [w for w in words[1:] if w != "|"])
    elif key == "adsr":
        params["adsr"] = _numbers(words, 4, key)
    elif key == "vibrato":
        values = _numbers(words, len(words), key)
        if len(values) not in (2, 3):
            raise SourceError("vibrato takes a rate, a depth in semitones and an optional delay")
        params["vibrato"] = values + (0.0,) * (3 - len(values))
    elif key == "tremolo":
        params["tremolo"] = _numbers(words, 2, key)
    elif key in ("at", "length", "gain", "lowpass", "highpass", "gate"):
        params[key] = _numbers(words, 1, key)[0]
    else:
        raise SourceError(f"unknown setting {key}")


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            # A comment starts with a "#" of its own, so that sharps (F#4) stay notes.
            words = re.sub(r"(^|\s)#.*", "", line).split()
            if words:
                yield number, words


def parse_effect(path):
    """An effect: settings for the whole (`echo`), then `layer` blocks of settings."""
    effect = {"layers": [], "echo": None}
    current = None
    for number, words in read_lines(path):
        key, rest = words[0], words[1:]
        try:
            if key == "layer":
                current = dict(DEFAULTS)
                effect["layers"].append(current)
            elif key == "echo":
                effect["echo"] = _numbers(rest, 3, key)
            elif current is None:
                raise SourceError(f"{key} before the first layer")
            else:
                set_param(current, key, rest)
        except (SourceError, ValueError) as error:
            raise SourceError(f"{path}:{number}: {error}") from None
    if not effect["layers"]:
        raise SourceError(f"{path}: no layer")
    return effect


def parse_song(path):
    """A loop: `tempo`, `steps_per_beat`, `order`, `instrument NAME` and `drum NAME`
    blocks (a drum is made of `layer` blocks), and `pattern NAME` blocks whose lines give
    one voice's steps."""
    song = {"tempo": None, "steps_per_beat": 4, "order": [], "instruments": {}, "drums": {},
            "patterns": {}}
    current = None
    drum = None
    pattern = None
    for number, words in read_lines(path):
        key, rest = words[0], words[1:]
        try:
            if key == "tempo":
                song["tempo"] = _numbers(rest, 1, key)[0]
            elif key == "steps_per_beat":
                song["steps_per_beat"] = int(_numbers(rest, 1, key)[0])
            elif key == "order":
                song["order"] = rest
            elif key == "instrument":
                current = dict(DEFAULTS)
                song["instruments"][rest[0]] = current
                drum = pattern = None
            elif key == "drum":
                drum = []
                song["drums"][rest[0]] = drum
                current = pattern = None
            elif key == "layer":
                if drum is None:
                    raise SourceError("a layer belongs to a drum")
                current = dict(DEFAULTS)
                drum.append(current)
            elif key == "pattern":
                pattern = {}
                song["patterns"][rest[0]] = pattern
                current = drum = None
            elif pattern is not None:
                pattern.setdefault(key, []).extend(w for w in rest if w != "|")
            elif current is not None:
                set_param(current, key, rest)
            else:
                raise SourceError(f"{key} outside a block")
        except (SourceError, ValueError, IndexError) as error:
            raise SourceError(f"{path}:{number}: {error}") from None
    if not song["tempo"] or not song["order"]:
        raise SourceError(f"{path}: a song needs a tempo and an order")
    for name in song["order"]:
        if name not in song["patterns"]:
            raise SourceError(f"{path}: the order names an unknown pattern {name}")
    for name, pattern in song["patterns"].items():
        lengths = {len(tokens) for tokens in pattern.values()}
        if len(lengths) != 1:
            raise SourceError(f"{path}: pattern {name} has voices of different lengths {sorted(lengths)}")
        for voice in pattern:
            if voice != "drums" and voice not in song["instruments"]:
                raise SourceError(f"{path}: pattern {name} plays an unknown instrument {voice}")
    return song


# ---------------------------------------------------------------- whole sounds


def mix_at(out, piece, start):
    i = int(round(start * RATE))
    end = min(len(out), i + len(piece))
    out[i:end] += piece[: end - i]


def render_effect(effect):
    layers = [(layer["at"], render_layer(layer)) for layer in effect["layers"]]
    length = max(at + len(piece) / RATE for at, piece in layers)
    echo = effect["echo"]
    if echo:
        delay, feedback, count = echo
        length += delay * count
    out = np.zeros(int(math.ceil(length * RATE)))
    for at, piece in layers:
        mix_at(out, piece, at)
    if echo:
        dry = out.copy()
        for k in range(1, int(count) + 1):
            mix_at(out, dry * feedback ** k, delay * k)
    # A 3 ms fade at the very end, so that a cut tail never clicks.
    fade = min(len(out), int(0.003 * RATE))
    out[len(out) - fade:] *= np.linspace(1.0, 0.0, fade)
    return out


def render_song(song):
    step = 60.0 / song["tempo"] / song["steps_per_beat"]
    events = []  # (start, rendered piece)
    position = 0
    for name in song["order"]:
        pattern = song["patterns"][name]
        steps = len(next(iter(pattern.values())))
        for voice, tokens in pattern.items():
            offset = position * step
            if voice == "drums":
                for i, token in enumerate(tokens):
                    if token == ".":
                        continue
                    for hit in token.split("+"):
                        if hit not in song["drums"]:
                            raise SourceError(f"unknown drum {hit}")
                        events.append((offset + i * step, render_effect({"layers": song["drums"][hit], "echo": None})))
                continue
            params = song["instruments"][voice]
            for start, length, hz in note_events(tokens, step):
                gate = length * params["gate"]
                n = int(round((gate + params["adsr"][3]) * RATE))
                events.append((offset + start, render_voice(params, np.full(n, hz), n, gate)))
        position += steps
    loop = int(round(position * step * RATE))
    tail = max(int(round(start * RATE)) + len(piece) for start, piece in events)
    out = np.zeros(max(loop, tail))
    for start, piece in events:
        mix_at(out, piece, start)
    # What rings past the loop's end folds back onto its start, so the loop plays on
    # seamlessly, as if the song had always been going round.
    wrapped = out[:loop].copy()
    rest = out[loop:]
    while len(rest):
        wrapped[: min(loop, len(rest))] += rest[:loop]
        rest = rest[loop:]
    return wrapped


def loudest_window(signal):
    n = int(WINDOW * RATE)
    if len(signal) <= n:
        return float(np.sqrt(np.mean(signal ** 2)))
    power = np.convolve(signal ** 2, np.ones(n) / n, mode="valid")
    return float(np.sqrt(power.max()))


def db(value):
    return 20.0 * math.log10(max(value, 1e-12))


def normalise(signal, music):
    if music:
        level = float(np.sqrt(np.mean(signal ** 2)))
        target = MUSIC_TARGET
    else:
        level = loudest_window(signal)
        target = EFFECT_TARGET
    signal = signal * 10.0 ** ((target - db(level)) / 20.0)
    peak = float(np.abs(signal).max())
    ceiling = 10.0 ** (CEILING / 20.0)
    if peak > ceiling:
        # Too spiky to reach the target under the ceiling: it stays a little quieter
        # rather than clipping; the measurement table shows it.
        signal *= ceiling / peak
    return signal


def to_pcm(signal):
    return np.clip(np.round(signal * 32767.0), -32768, 32767).astype("<i2").tobytes()


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source_dir, out_dir, wanted = argv[1], argv[2], set(argv[3:])
    sources = sorted(f for f in os.listdir(source_dir) if f.endswith((".sfx", ".song")))
    done = set()
    for file in sources:
        name, kind = os.path.splitext(file)
        if wanted and name not in wanted:
            continue
        path = os.path.join(source_dir, file)
        try:
            if kind == ".sfx":
                signal = render_effect(parse_effect(path))
            else:
                signal = render_song(parse_song(path))
        except SourceError as error:
            print(f"synth: {error}", file=sys.stderr)
            return 1
        signal = normalise(signal, music=(kind == ".song"))
        with open(os.path.join(out_dir, name + ".raw"), "wb") as out:
            out.write(to_pcm(signal))
        done.add(name)
    missing = wanted - done
    if missing:
        print(f"synth: no source for {' '.join(sorted(missing))}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

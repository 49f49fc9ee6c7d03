#!/usr/bin/env python3
"""Synthesizes Fernwick's sound effects and its two music loops into assets/sounds/.

Everything is made from sine-based tones, soft plucks, bells and filtered noise with smooth
envelopes, so nothing is harsh. Each sound is rendered as 16-bit mono WAV with the standard
library and then compressed to Ogg Vorbis with oggenc (Debian: vorbis-tools). Without oggenc the
WAV files are kept instead; the game's mixer reads both.

The music loops are rendered circularly: a note that rings past the end of the loop continues at
its start, so the last sample flows into the first and the loop has no click and no gap.

Deterministic: the noise comes from a fixed-seed random source, so a second run writes the same
audio.  Usage: tools/make_sounds.py [output folder]
"""
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44100
TAU = 2 * math.pi


def midi(n):
    return 440.0 * 2 ** ((n - 69) / 12.0)


NOTE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note(name):
    """'C5', 'F#4', 'Bb3' -> frequency in Hz."""
    base = NOTE[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        base += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        base -= 1
        rest = rest[1:]
    return midi(12 * (int(rest) + 1) + base)


class Track:
    """A buffer of float samples; `loop` makes writes wrap around the end."""

    def __init__(self, seconds, loop=False):
        self.n = int(round(seconds * RATE))
        self.buf = [0.0] * self.n
        self.loop = loop

    def add(self, start, samples, gain=1.0):
        i0 = int(round(start * RATE))
        buf, n = self.buf, self.n
        if self.loop:
            for k, v in enumerate(samples):
                buf[(i0 + k) % n] += v * gain
        else:
            for k, v in enumerate(samples):
                j = i0 + k
                if j >= n:
                    break
                buf[j] += v * gain


# ---- voices --------------------------------------------------------------------------------

def env_adsr(k, n, a, d, s, r):
    """Sample k of n: attack a s, decay d s to level s, release r s at the end."""
    t = k / RATE
    total = n / RATE
    if t < a:
        e = t / a if a > 0 else 1.0
    elif t < a + d:
        e = 1.0 - (1.0 - s) * (t - a) / d
    else:
        e = s
    left = total - t
    if left < r:
        e *= max(0.0, left / r)
    return e


def sine_tone(freq, dur, a=0.005, d=0.05, s=0.7, r=0.05, partials=((1, 1.0),), slide=0.0,
              vibrato=0.0):
    n = int(dur * RATE)
    out = []
    ph = [0.0] * len(partials)
    for k in range(n):
        t = k / RATE
        f = freq * (1.0 + slide * t / dur)
        if vibrato:
            f *= 1.0 + vibrato * math.sin(TAU * 5.5 * t)
        v = 0.0
        for i, (mult, amp) in enumerate(partials):
            ph[i] += TAU * f * mult / RATE
            v += amp * math.sin(ph[i])
        out.append(v * env_adsr(k, n, a, d, s, r))
    return out


def bell(freq, dur, bright=1.0):
    """A soft music-box bell: a few inharmonic partials with exponential decays."""
    n = int(dur * RATE)
    parts = ((1.0, 1.0, 2.2), (2.0, 0.35 * bright, 3.5), (3.01, 0.12 * bright, 5.0),
             (4.2, 0.05 * bright, 7.0))
    out = []
    for k in range(n):
        t = k / RATE
        v = 0.0
        for mult, amp, decay in parts:
            v += amp * math.exp(-decay * t) * math.sin(TAU * freq * mult * t)
        attack = min(1.0, t / 0.003)
        tail = min(1.0, (n - k) / (0.02 * RATE))
        out.append(v * attack * tail)
    return out


def pluck(freq, dur, decay=6.0, warmth=0.3):
    """A soft plucked tone (marimba or pizzicato)."""
    n = int(dur * RATE)
    out = []
    for k in range(n):
        t = k / RATE
        v = (math.sin(TAU * freq * t) + warmth * math.sin(TAU * freq * 2 * t) * math.exp(-12 * t)
             + 0.08 * math.sin(TAU * freq * 4 * t) * math.exp(-25 * t))
        env = math.exp(-decay * t) * min(1.0, t / 0.002) * min(1.0, (n - k) / (0.01 * RATE))
        out.append(v * env)
    return out


def pad(freqs, dur, attack=0.6, release=0.8, detune=0.003):
    """A warm chord pad: detuned sine pairs with slow swells."""
    n = int(dur * RATE)
    out = [0.0] * n
    for f in freqs:
        for dt in (-detune, detune):
            ff = f * (1 + dt)
            w = TAU * ff / RATE
            for k in range(n):
                out[k] += math.sin(w * k) + 0.15 * math.sin(2 * w * k)
    scale = 1.0 / (2 * len(freqs))
    for k in range(n):
        t = k / RATE
        e = min(1.0, t / attack) * min(1.0, (n - k) / (release * RATE))
        out[k] *= e * scale
    return out


def noise(dur, rng, lowpass=0.2, a=0.002, decay=20.0):
    """Filtered noise burst (a one-pole low-pass; smaller `lowpass` is darker)."""
    n = int(dur * RATE)
    out = []
    y = 0.0
    for k in range(n):
        t = k / RATE
        y += lowpass * (rng.uniform(-1, 1) - y)
        out.append(y * min(1.0, t / a) * math.exp(-decay * t) * min(1.0, (n - k) / (0.01 * RATE)))
    return out


def mix_into(dst, src, start=0.0, gain=1.0):
    i0 = int(start * RATE)
    need = i0 + len(src)
    if len(dst) < need:
        dst.extend([0.0] * (need - len(dst)))
    for k, v in enumerate(src):
        dst[i0 + k] += v * gain


# ---- effects -------------------------------------------------------------------------------

def sfx_definitions(rng):
    s = {}

    def make(*layers):
        out = []
        for start, samples, gain in layers:
            mix_into(out, samples, start, gain)
        return out

    # buttons
    s["se_base_btn"] = make((0, sine_tone(880, 0.09, 0.002, 0.03, 0.3, 0.04, ((1, 1), (2, 0.2)),
                                          slide=-0.35), 0.8),
                            (0, noise(0.02, rng, 0.3, 0.001, 80), 0.15))
    s["se_btn_basic"] = make((0, sine_tone(1320, 0.06, 0.002, 0.02, 0.3, 0.03, ((1, 1), (2, 0.1)),
                                           slide=-0.2), 0.6))
    s["se_btn_error"] = make((0, sine_tone(330, 0.12, 0.004, 0.04, 0.6, 0.05,
                                           ((1, 1), (3, 0.12))), 0.7),
                             (0.13, sine_tone(262, 0.16, 0.004, 0.05, 0.6, 0.08,
                                              ((1, 1), (3, 0.12))), 0.7))
    # tree and basket
    s["se_puff_farming"] = make((0, sine_tone(420, 0.14, 0.003, 0.05, 0.5, 0.06,
                                              ((1, 1), (2, 0.25)), slide=1.2), 0.7),
                                (0.05, bell(note("E6"), 0.25), 0.18))
    s["se_puff_basket_goal"] = make((0, sine_tone(300, 0.09, 0.002, 0.04, 0.3, 0.04,
                                                  ((1, 1),), slide=-0.5), 0.7),
                                    (0.05, noise(0.06, rng, 0.08, 0.002, 40), 0.35),
                                    (0.08, bell(note("G5"), 0.3), 0.25),
                                    (0.14, bell(note("C6"), 0.35), 0.2))
    s["se_puff_basket_nogoal"] = make((0, sine_tone(520, 0.32, 0.003, 0.1, 0.6, 0.12,
                                                    ((1, 1), (2, 0.15)), slide=-0.6,
                                                    vibrato=0.03), 0.6))
    s["se_puff_compose"] = make((0, noise(0.35, rng, 0.05, 0.12, 6), 0.35),
                                *[(0.08 + i * 0.06, bell(note(n), 0.6), 0.28)
                                  for i, n in enumerate(("C5", "E5", "G5", "C6", "E6"))])
    s["se_gold_farming"] = make((0, bell(note("B6"), 0.18, 0.6), 0.28),
                                (0.045, bell(note("E7"), 0.16, 0.4), 0.2))
    s["se_chest_open"] = make((0, noise(0.18, rng, 0.04, 0.03, 9), 0.5),
                              (0.02, sine_tone(140, 0.16, 0.01, 0.05, 0.5, 0.06, ((1, 1),),
                                               slide=0.3), 0.35),
                              *[(0.16 + i * 0.07, bell(note(n), 0.6), 0.26)
                                for i, n in enumerate(("G5", "C6", "E6", "G6"))])
    s["se_upgrade"] = make(*[(i * 0.09, bell(note(n), 0.55), 0.3)
                             for i, n in enumerate(("C5", "E5", "G5"))],
                           (0.27, bell(note("C6"), 0.7), 0.32),
                           (0.27, sine_tone(note("C5"), 0.5, 0.02, 0.1, 0.5, 0.3,
                                            ((1, 1), (2, 0.2))), 0.12))
    # adventure
    s["se_adventure_countdown"] = make((0, pluck(note("A5"), 0.14, 30, 0.1), 0.5),
                                       (0, noise(0.015, rng, 0.5, 0.001, 120), 0.08))
    s["se_adventure_start"] = make((0, noise(0.4, rng, 0.03, 0.15, 5), 0.35),
                                   *[(0.1 + i * 0.06, bell(note(n), 0.55), 0.26)
                                     for i, n in enumerate(("C5", "G5", "C6"))],
                                   (0.28, sine_tone(note("E5"), 0.4, 0.01, 0.1, 0.6, 0.2,
                                                    ((1, 1), (2, 0.3))), 0.18))
    s["se_adventure_result"] = make(*[(t, bell(note(n), d), 0.3) for t, n, d in
                                      ((0.0, "C5", 0.5), (0.14, "E5", 0.5), (0.28, "G5", 0.5),
                                       (0.46, "C6", 1.0), (0.46, "E6", 1.0))],
                                    (0.46, sine_tone(note("C4"), 0.9, 0.02, 0.2, 0.6, 0.5,
                                                     ((1, 1), (2, 0.25))), 0.18),
                                    (0.46, sine_tone(note("G4"), 0.9, 0.02, 0.2, 0.6, 0.5,
                                                     ((1, 1),)), 0.12))
    s["se_leaf"] = make((0, noise(0.12, rng, 0.35, 0.01, 25), 0.22),
                        (0.03, bell(note("A6"), 0.3, 0.5), 0.22),
                        (0.09, bell(note("E7"), 0.25, 0.3), 0.14))
    s["se_heart"] = make((0, sine_tone(note("E5"), 0.16, 0.01, 0.05, 0.6, 0.06,
                                       ((1, 1), (2, 0.2))), 0.4),
                         (0.12, sine_tone(note("A5"), 0.26, 0.01, 0.08, 0.6, 0.15,
                                          ((1, 1), (2, 0.2))), 0.4))
    s["se_damage"] = make((0, sine_tone(180, 0.18, 0.002, 0.06, 0.4, 0.08, ((1, 1), (2, 0.2)),
                                        slide=-0.5), 0.7),
                          (0, noise(0.1, rng, 0.06, 0.002, 30), 0.45))
    s["se_hp_burn"] = make((0, sine_tone(440, 0.6, 0.01, 0.2, 0.6, 0.25, ((1, 1), (2, 0.15)),
                                         slide=-0.55, vibrato=0.02), 0.45),
                           (0, noise(0.5, rng, 0.03, 0.05, 4), 0.25))
    s["se_continue"] = make(*[(i * 0.07, bell(note(n), 0.5), 0.26)
                              for i, n in enumerate(("G4", "C5", "E5", "G5", "C6"))],
                            (0.0, sine_tone(300, 0.5, 0.05, 0.1, 0.6, 0.2, ((1, 1),), slide=1.0),
                             0.15))
    s["se_crow_alert"] = make((0, bell(note("E6"), 0.2), 0.35), (0.16, bell(note("E6"), 0.25),
                                                                    0.35))
    # a soft, rounded caw: a buzzy tone through a gentle low-pass, gliding down
    caw = sine_tone(620, 0.22, 0.01, 0.05, 0.7, 0.08,
                    ((1, 1), (2, 0.5), (3, 0.3), (4, 0.15)), slide=-0.3, vibrato=0.04)
    s["se_crow_appear"] = make((0, caw, 0.35), (0.26, sine_tone(560, 0.18, 0.01, 0.05, 0.7, 0.07,
                                                                ((1, 1), (2, 0.5), (3, 0.3)),
                                                                slide=-0.3), 0.28))
    return s


# ---- music ---------------------------------------------------------------------------------

def bgm_main():
    """A calm garden tune: 88 bpm, 16 bars of 4/4 over I-vi-IV-V (C major)."""
    bpm = 88.0
    beat = 60.0 / bpm
    bars = 16
    tr = Track(bars * 4 * beat, loop=True)
    chords = [("C4", "E4", "G4"), ("A3", "C4", "E4"), ("F3", "A3", "C4"), ("G3", "B3", "D4")]
    bass = ["C3", "A2", "F2", "G2"]
    for bar in range(bars):
        ci = bar % 4
        t0 = bar * 4 * beat
        tr.add(t0, pad([note(n) for n in chords[ci]], 4 * beat + 0.9, 0.7, 0.9), 0.16)
        tr.add(t0, sine_tone(note(bass[ci]), 2 * beat, 0.02, 0.2, 0.6, 0.3, ((1, 1), (2, 0.2))),
               0.22)
        tr.add(t0 + 2 * beat, sine_tone(note(bass[ci]) * 1.5, 1.8 * beat, 0.02, 0.2, 0.5, 0.3,
                                        ((1, 1),)), 0.14)
        # gentle plucked arpeggio on the off-beats
        arp = list(chords[ci]) + [chords[ci][1]]
        for k in range(4):
            f = note(arp[k][:-1] + str(int(arp[k][-1]) + 1))
            tr.add(t0 + (k + 0.5) * beat, pluck(f, 0.9, 5.0, 0.2), 0.07)
    # music-box melody over two 8-bar phrases (None = rest); durations in beats
    phrase_a = [("E5", 1), ("G5", 1), ("C6", 1.5), ("B5", 0.5), ("A5", 2), ("E5", 1), ("C5", 1),
                ("F5", 1), ("A5", 1), ("C6", 1), ("A5", 1), ("G5", 3), (None, 1),
                ("E5", 1), ("G5", 1), ("C6", 1), ("D6", 1), ("C6", 1), ("A5", 1), ("E5", 2),
                ("F5", 1.5), ("E5", 0.5), ("D5", 1), ("B4", 1), ("C5", 3), (None, 1)]
    phrase_b = [("G5", 0.5), ("A5", 0.5), ("G5", 1), ("E5", 1), ("C5", 1), ("A4", 1), ("C5", 1),
                ("E5", 2), ("F5", 1), ("A5", 1), ("G5", 1), ("F5", 1), ("D5", 3), (None, 1),
                ("E5", 1), ("F5", 1), ("G5", 1), ("C6", 1), ("A5", 2), ("G5", 1), ("E5", 1),
                ("D5", 1), ("E5", 1), ("F5", 1), ("D5", 1), ("C5", 2), (None, 2)]
    t = 0.0
    for name, beats in phrase_a + phrase_b:
        if name:
            tr.add(t, bell(note(name), max(1.2, beats * beat + 0.8)), 0.2)
        t += beats * beat
    # a soft shaker every other off-beat
    rng = random.Random(5)
    for k in range(bars * 4):
        tr.add((k + 0.5) * beat, noise(0.08, rng, 0.6, 0.005, 50), 0.025)
    return tr


def bgm_explore():
    """A bouncy flight tune: 116 bpm, 16 bars of 4/4 over IV-V-iii-vi (C major)."""
    bpm = 116.0
    beat = 60.0 / bpm
    bars = 16
    tr = Track(bars * 4 * beat, loop=True)
    chords = [("F3", "A3", "C4"), ("G3", "B3", "D4"), ("E3", "G3", "B3"), ("A3", "C4", "E4")]
    bass = ["F2", "G2", "E2", "A2"]
    rng = random.Random(9)
    for bar in range(bars):
        ci = bar % 4
        t0 = bar * 4 * beat
        tr.add(t0, pad([note(n) for n in chords[ci]], 4 * beat + 0.5, 0.3, 0.6), 0.11)
        for k, off in enumerate((0, 1.5, 2, 3)):
            f = note(bass[ci]) * (1.5 if k == 2 else 1.0)
            tr.add(t0 + off * beat, pluck(f, 0.6, 7.0, 0.5), 0.3)
        # pizzicato eighths
        arp = [chords[ci][0], chords[ci][1], chords[ci][2], chords[ci][1]] * 2
        for k in range(8):
            n = arp[k]
            f = note(n[:-1] + str(int(n[-1]) + 1))
            tr.add(t0 + k * 0.5 * beat, pluck(f, 0.35, 12.0, 0.3), 0.06)
        for k in range(8):
            tr.add(t0 + k * 0.5 * beat, noise(0.05, rng, 0.7, 0.002, 70),
                   0.03 if k % 2 else 0.015)
        tr.add(t0, noise(0.12, rng, 0.05, 0.002, 30), 0.12)
        tr.add(t0 + 2 * beat, noise(0.12, rng, 0.05, 0.002, 30), 0.08)
    melody = [("C5", 0.5), ("F5", 0.5), ("A5", 1), ("G5", 0.5), ("F5", 0.5), ("G5", 1),
              ("B5", 0.5), ("D6", 0.5), ("C6", 1), ("B5", 1), ("G5", 1), ("E5", 1), ("G5", 0.5),
              ("A5", 0.5), ("B5", 1), ("A5", 1), ("E5", 1), ("C5", 1), ("E5", 1),
              ("F5", 0.5), ("A5", 0.5), ("C6", 1), ("A5", 0.5), ("G5", 0.5), ("A5", 1),
              ("B5", 0.5), ("G5", 0.5), ("D5", 1), ("G5", 2), ("E5", 0.5), ("G5", 0.5),
              ("B5", 1), ("G5", 1), ("E5", 1), ("A5", 2), (None, 2)]
    total = sum(b for _, b in melody)
    t = 0.0
    for rep in range(int(bars * 4 // total)):
        for name, beats in melody:
            if name:
                f = note(name)
                tr.add(t, pluck(f, 0.7, 4.5, 0.25), 0.13)
                tr.add(t, bell(f * 2, 0.6, 0.5), 0.04)
            t += beats * beat
    return tr


# ---- output --------------------------------------------------------------------------------

def normalize(samples, peak):
    m = max(1e-9, max(abs(v) for v in samples))
    g = peak / m
    return [v * g for v in samples]


def fade_edges(samples, ms=4):
    n = int(RATE * ms / 1000)
    for k in range(min(n, len(samples))):
        samples[k] *= k / n
        samples[-1 - k] *= k / n
    return samples


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767))
                               for v in samples))


def serial(name):
    """A fixed Ogg stream serial number per sound, so reruns give identical files."""
    return sum((i + 1) * ord(ch) for i, ch in enumerate(name)) % 2147483647


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "sounds")
    os.makedirs(out_dir, exist_ok=True)
    oggenc = shutil.which("oggenc")
    if not oggenc:
        print("make_sounds: oggenc not found (Debian: vorbis-tools); writing WAV files")
    rng = random.Random(1234)
    sounds = {}
    # sounds that repeat often or carry a buzz sit lower than the rest
    quieter = {"se_gold_farming": 0.35, "se_btn_error": 0.45, "se_puff_basket_nogoal": 0.45,
               "se_hp_burn": 0.45, "se_crow_appear": 0.4, "se_damage": 0.5}
    for name, samples in sfx_definitions(rng).items():
        # edges faded, peaks kept gentle
        sounds[name] = (fade_edges(normalize(samples, quieter.get(name, 0.6))), False)
    sounds["bgm_main"] = (normalize(bgm_main().buf, 0.7), True)
    sounds["bgm_explore"] = (normalize(bgm_explore().buf, 0.7), True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, (samples, is_music) in sorted(sounds.items()):
            wav = os.path.join(tmp, name + ".wav")
            write_wav(wav, samples)
            for ext in (".ogg", ".wav"):  # drop an older file of the other format
                old = os.path.join(out_dir, name + ext)
                if os.path.exists(old):
                    os.remove(old)
            if oggenc:
                dst = os.path.join(out_dir, name + ".ogg")
                subprocess.run([oggenc, "-Q", "-q", "3" if is_music else "4", "-s", str(serial(name)),
                                "-o", dst + ".tmp",
                                wav], check=True)
                os.replace(dst + ".tmp", dst)
            else:
                shutil.copyfile(wav, os.path.join(out_dir, name + ".wav"))
            print("make_sounds: %-24s %6.2f s" % (name, len(samples) / RATE))


if __name__ == "__main__":
    main()

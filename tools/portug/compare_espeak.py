#!/usr/bin/env python3
"""Accuracy of the Portuguese voice's rules against espeak-ng (issue 14).

Every word of a word list (default: the wbrazilian list, /usr/share/dict/brazilian) is
transcribed by our word tool (portug_words) and by `espeak-ng -v pt-br -x`; espeak's phoneme
symbols are mapped to our inventory with the table below, and the script reports:

  identical   share of words whose phoneme strings are identical (stress marks left out)
  PER         phoneme error rate: edit distance / length of espeak's string, over all words
  stress      share of words whose stressed vowel (counted in syllables) agrees

Usage: compare_espeak.py --tool build/bin/portug_words [--data data/portug] [--words FILE]
       [--espeak-cache FILE] [--limit N] [--mismatches FILE]

The espeak output is cached (one line per word, in the word list's order) because espeak takes
minutes for the whole list; delete the cache after changing espeak-ng.

Mapping of espeak-ng's pt-br symbols to ours (documented table; context rules marked *):

  espeak  ours       espeak  ours       espeak  ours
  a       a          p b t d k g f v    same    tS dZ   tS dZ
  &       @          s z m n l          same    n^      J
  E O     E O        S Z     S Z                lj, l^  L
  e i o u same       x       r2 (strong r)      R       r   (tap in clusters: prato)
  I       y * / i    *       r  (tap)           r       r2  (coda r: mar)
  U       w * / u    *@-     r2 (coda r before a consonant: porta)
  y       y * / i    j       y                  w       w
  V~      nasal vowel: &~ an, e~ en, i~ in, o~ on, u~ un
  VN      nasal vowel (the N is dropped): iN in, oN on, u~N un, &~N an
  Vm Vn   before a consonant: nasal vowel, the m or n dropped (impar: in p a r2) *
  eIN     en, and "en yn" at the end of a word *; eIm eIn before a consonant: en *
  m n N   after a nasal vowel and before a consonant or the end: dropped *
  U~ I~ y~, and any glide after a nasal vowel: wn, yn (&U~ = an wn, &~y = an yn) *
  s z     at the end of the word: s2 *
  j       y, and yn after a nasal vowel (limões: l i m on yn s2) *
  @ @- i; ; ' , = #  epenthetic vowels, the palatal mark, stress and syllable marks: dropped
  lj      espeak writes lh and l + glide alike: both sides compare L as "l y"

  * I, U, y after a syllabic vowel are the glides y, w; elsewhere the vowels i, u; a final U
    (or Us) after i is the vowel u when the word is spelt with -io, -ios (frio: f r i u).
"""
import argparse
import os
import subprocess
import sys

VOWELS = {"a", "@", "e", "E", "i", "o", "O", "u", "an", "en", "in", "on", "un"}
NASALISED = {"a": "an", "@": "an", "e": "en", "E": "en", "i": "in", "o": "on", "O": "on", "u": "un"}
NASAL_VOWELS = {"an", "en", "in", "on", "un"}
GLIDES = {"y", "w", "yn", "wn"}
SIMPLE = {"a": "a", "&": "@", "E": "E", "O": "O", "e": "e", "i": "i", "o": "o", "u": "u",
          "p": "p", "b": "b", "t": "t", "d": "d", "k": "k", "g": "g", "f": "f", "v": "v",
          "s": "s", "z": "z", "m": "m", "n": "n", "l": "l", "S": "S", "Z": "Z", "x": "r2",
          "R": "r", "*": "r", "r": "r2", "w": "w", "j": "y", "tS": "tS", "dZ": "dZ",
          "n^": "J", "l^": "L", "lj": "L", "h": "r2", "N": "n"}
MULTI = ["tS", "dZ", "n^", "l^", "lj", "@-"]
ESPEAK_VOWELS = set("a&eEioOuUIy")
FULL_VOWELS = set("a&eEioOu")


def tokenize(espeak):
    """espeak -x text -> list of [symbol, nasal, stressed]."""
    out, stress, i = [], False, 0
    while i < len(espeak):
        c = espeak[i]
        if c == "'":
            stress = True
            i += 1
            continue
        if c in ",=;-_ #":
            i += 1
            continue
        sym = next((m for m in MULTI if espeak.startswith(m, i)), c)
        i += len(sym)
        nasal = False
        if i < len(espeak) and espeak[i] == "~":
            nasal = True
            i += 1
        if sym in ("@", "@-"):
            continue
        marked = stress and sym in ESPEAK_VOWELS
        if marked:
            stress = False
        out.append([sym, nasal, marked])
    return out


def map_espeak(espeak, word=""):
    """Our phoneme list (names) and the index of the stressed phoneme (or None)."""
    toks = tokenize(espeak)
    res = []  # [name, stressed]
    n = len(toks)
    i = 0
    while i < n:
        sym, nasal, stressed = toks[i]
        nxt = toks[i + 1][0] if i + 1 < n else None
        prev_syllabic = bool(res) and res[-1][0] in VOWELS and i > 0 and toks[i - 1][0] in FULL_VOWELS
        if sym in ESPEAK_VOWELS:
            # a final U (or Us) after i, spelt o, is the vowel u: espeak writes frio "fR'iU"
            final_u = sym == "U" and toks[i - 1][0] == "i" and (i + 1 == n or (i + 2 == n and nxt == "s")) \
                and word.lower().rstrip("s").endswith("io")
            glide = sym in "IUy" and prev_syllabic and not final_u
            if glide:
                name = "y" if sym in "Iy" else "w"
                if nasal and res:
                    res[-1][0] = NASALISED.get(res[-1][0], res[-1][0])
                if res and res[-1][0] in NASAL_VOWELS:
                    name += "n"
                res.append([name, stressed])
                i += 1
                continue
            # e I N / e I m+C: the nasal e
            if sym == "e" and nxt == "I" and i + 2 < n and toks[i + 2][0] in ("N", "m", "n"):
                after = toks[i + 3][0] if i + 3 < n else None
                if toks[i + 2][0] == "N" or after is None or after not in ESPEAK_VOWELS:
                    res.append(["en", stressed])
                    final_s = after in ("s", "z") and i + 4 == n
                    if (after is None or final_s) and toks[i + 2][0] == "N":
                        res.append(["yn", False])
                    i += 3
                    continue
            base = {"I": "i", "U": "u", "y": "i"}.get(sym, sym)
            name = SIMPLE.get(base, base)
            after = toks[i + 2][0] if i + 2 < n else None
            before_consonant = nxt in ("m", "n") and (after is None or after not in ESPEAK_VOWELS | {"j", "w"})
            if nasal or nxt == "N" or before_consonant:
                name = NASALISED[name]
            res.append([name, stressed])
            i += 1
            continue
        if sym in ("N", "m", "n") and res and res[-1][0] in NASAL_VOWELS:
            after = nxt
            if sym == "N" or after is None or after not in ESPEAK_VOWELS | {"j", "w"}:
                i += 1
                continue
        name = SIMPLE.get(sym, sym)
        if sym == "j" and res and res[-1][0] in NASAL_VOWELS:
            name = "yn"
        res.append([name, False])
        i += 1
    # coda tap before a consonant (espeak "*@-t") and word-final s, z
    for k, (name, _) in enumerate(res):
        if name == "r" and k + 1 < len(res) and res[k + 1][0] not in VOWELS | GLIDES \
                and k > 0 and res[k - 1][0] in VOWELS | GLIDES:
            res[k][0] = "r2"
    if res and res[-1][0] in ("s", "z"):
        res[-1][0] = "s2"
    names = [r[0] for r in res]
    stress = next((k for k, r in enumerate(res) if r[1]), None)
    return split_lh(names, stress)


def split_lh(names, stress):
    """espeak writes lh and l + glide alike ("lj"): both sides compare L as "l y"."""
    out, new_stress = [], None
    for k, name in enumerate(names):
        if k == stress:
            new_stress = len(out)
        out.extend(["l", "y"] if name == "L" else [name])
    return out, new_stress


def parse_ours(text):
    names, stress = [], None
    for p in text.split():
        if p.startswith("'"):
            stress = len(names)
            p = p[1:]
        names.append(p)
    return split_lh(names, stress)


def stressed_syllable(names, index):
    """Syllable number (1-based, counted in syllabic vowels) of the stressed phoneme."""
    if index is None:
        return None
    syll = sum(1 for n in names[: index + 1] if n in VOWELS)
    if names[index] not in VOWELS:  # a glide or a consonant: the syllable of the vowel before
        if syll == 0:
            syll = 1
    return syll


def edit_distance(a, b):
    prev = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        cur = [i]
        for j, y in enumerate(b, 1):
            cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (x != y)))
        prev = cur
    return prev[-1]


def run_espeak(words, cache):
    if cache and os.path.exists(cache):
        with open(cache, encoding="utf-8") as f:
            lines = f.read().split("\n")
        if len(lines) >= len(words):
            return [l.strip() for l in lines[: len(words)]]
    text = "".join(w + ".\n" for w in words)
    out = subprocess.run(["espeak-ng", "-v", "pt-br", "-x", "-q"], input=text, capture_output=True,
                         text=True, check=True).stdout.split("\n")
    out = [l.strip() for l in out[: len(words)]]
    if cache:
        with open(cache, "w", encoding="utf-8") as f:
            f.write("\n".join(out) + "\n")
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--data", default=None)
    ap.add_argument("--words", default="/usr/share/dict/brazilian")
    ap.add_argument("--espeak-cache", default=None)
    ap.add_argument("--limit", type=int, default=0)
    ap.add_argument("--mismatches", default=None)
    args = ap.parse_args()

    with open(args.words, encoding="utf-8") as f:
        words = [w.strip() for w in f if w.strip()]
    if args.limit:
        words = words[: args.limit]
    ref = run_espeak(words, args.espeak_cache)
    cmd = [args.tool] + (["--data", args.data] if args.data else [])
    ours_out = subprocess.run(cmd, input="\n".join(words) + "\n", capture_output=True, text=True,
                              check=True).stdout.split("\n")
    ours = {}
    for line in ours_out:
        if "\t" in line:
            w, p = line.split("\t", 1)
            ours[w] = p

    identical = stress_ok = errors = ref_len = total = 0
    bad = []
    for word, esp in zip(words, ref):
        if not esp:
            continue
        total += 1
        e_names, e_stress = map_espeak(esp, word)
        o_names, o_stress = parse_ours(ours.get(word, ""))
        d = edit_distance(o_names, e_names)
        errors += d
        ref_len += len(e_names)
        same = o_names == e_names
        identical += same
        es = stressed_syllable(e_names, e_stress)
        os_ = stressed_syllable(o_names, o_stress)
        nv = sum(1 for n in e_names if n in VOWELS)
        s_ok = es == os_ or (nv <= 1 and (es in (None, 1)) and (os_ in (None, 1)))
        stress_ok += s_ok
        if not same or not s_ok:
            bad.append(f"{word}\t{esp}\t{' '.join(e_names)}\t{ours.get(word, '')}")
    print(f"words: {total}")
    print(f"identical phoneme strings: {100.0 * identical / total:.2f} %")
    print(f"phoneme error rate: {100.0 * errors / max(ref_len, 1):.2f} %")
    print(f"stressed vowel agrees: {100.0 * stress_ok / total:.2f} %")
    if args.mismatches:
        with open(args.mismatches, "w", encoding="utf-8") as f:
            f.write("word\tespeak\tespeak mapped\tours\n")
            f.write("\n".join(bad) + "\n")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Word and phoneme error rates of both voices' letter-to-phoneme stages on the hand-written
pronunciation sample (tests/pronunciation/sample.tsv), beside espeak-ng's on the same words.

  pronunciation_check.py --tool build/bin/portug_words [--source .] [--no-espeak]
                         [--limits FILE] [--errors FILE] [--heldout FILE [--heldout-errors FILE]]

--heldout FILE measures a second sample of the same form (tests/pronunciation/heldout.tsv, never
tuned on) and prints its figures apart; the limits apply to the first sample only.

Doral is read with data/portug/, the built-in diphone voice with data/regras.rgr and
data/portug.exc (both through portug_words). --limits FILE holds lines "name max_word_error_%"
(doral, builtin): the script exits 1 when a voice does worse than its limit. --errors writes
every wrong word with the reference and each system's reading.

Everything is compared in one alphabet, the sample's IPA, after the same normalisation
(normalise() below). A word is right when its phonemes are identical and the stress falls on
the same vowel; the phoneme error rate is the edit distance over the reference's length.

Mapping of the inventories to the IPA of the sample:

  Doral (portug.nrl)        built-in (regras.rgr)       IPA
  a                         a   A                       a
  @                         a^                          ɐ
  e   E                     e^  e                       e   ɛ
  o   O                     o^  o                       o   ɔ
  i i2, u u2                i, u (^ ignored)            i, u
  eI  aI  iU                (written as e^ y, a y, i w) ej  aj  iw
  an en in on un            a~ e~ i~ o~ u~              ɐ̃  ẽ  ĩ  õ  ũ
  y w                       y w                         j  w
  yn wn                     y w after a nasal vowel     j̃  w̃
  tS dZ S Z                 tch dj x j                  tʃ dʒ ʃ ʒ
  J  L                      nh ly                       ɲ  ʎ
  r  R (tap)                r                           ɾ
  rr r2 (strong, coda)      rr                          ʁ
  s2                        s                           s
  (k s)                     ks, kw, gw                  k s, k w, ɡ w
  p b t d k g f v s z m n l the same letters            the same (g is ɡ)
  "_" letters without a rule                            kept as an unknown symbol (an error)

espeak-ng (`espeak-ng -v pt-br -x`) is first mapped to Doral's names by compare_espeak.py's
documented table (map_espeak), then through the Doral column above.

Normalisation, applied alike to the reference and every system, so that only what changes a
word's sound for a listener counts:
  - ɐ is a (the reduced a is an allophone);
  - ʎ is l j (espeak writes lh and l + glide alike);
  - j̃ after ẽ is dropped (the nasal e glides to i by itself);
  - a nasal vowel directly before m, n, ɲ is oral (nasalised there anyway);
  - an r (ɾ or ʁ) after a vowel and not before a vowel is the coda r, ʁ;
  - glides are their vowels (j = i, w = u, j̃ = ĩ, w̃ = ũ): syllable boundaries are not scored.
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_espeak  # noqa: E402

IPA_VOWELS = {"a", "ɐ", "e", "ɛ", "i", "o", "ɔ", "u", "ɐ̃", "ẽ", "ĩ", "õ", "ũ"}
GLIDES = {"j", "w", "j̃", "w̃"}
NASAL = {"ɐ̃": "a", "ẽ": "e", "ĩ": "i", "õ": "o", "ũ": "u"}
IPA_MULTI = ["tʃ", "dʒ"]

DORAL = {"a": ["a"], "@": ["ɐ"], "e": ["e"], "E": ["ɛ"], "o": ["o"], "O": ["ɔ"], "i": ["i"],
         "i2": ["i"], "u": ["u"], "u2": ["u"], "eI": ["e", "j"], "aI": ["a", "j"],
         "iU": ["i", "w"], "an": ["ɐ̃"], "en": ["ẽ"], "in": ["ĩ"], "on": ["õ"], "un": ["ũ"],
         "y": ["j"], "w": ["w"], "yn": ["j̃"], "wn": ["w̃"], "tS": ["tʃ"], "dZ": ["dʒ"],
         "S": ["ʃ"], "Z": ["ʒ"], "J": ["ɲ"], "L": ["ʎ"], "r": ["ɾ"], "R": ["ɾ"], "rr": ["ʁ"],
         "r2": ["ʁ"], "s2": ["s"], "g": ["ɡ"]}

BUILTIN_VOWELS = {"a": "a", "a^": "ɐ", "e": "ɛ", "e^": "e", "o": "ɔ", "o^": "o", "i": "i",
                  "i^": "i", "u": "u", "u^": "u", "a~": "ɐ̃", "e~": "ẽ", "i~": "ĩ", "o~": "õ",
                  "u~": "ũ"}
BUILTIN_CONSONANTS = {"tch": ["tʃ"], "dj": ["dʒ"], "nh": ["ɲ"], "ly": ["ʎ"], "rr": ["ʁ"],
                      "ks": ["k", "s"], "kw": ["k", "w"], "gw": ["ɡ", "w"], "x": ["ʃ"],
                      "j": ["ʒ"], "r": ["ɾ"], "g": ["ɡ"], "y": ["j"], "w": ["w"]}


def ipa_tokens(ipa):
    """The sample's IPA -> list of [symbol, stressed]."""
    out, stress, i = [], False, 0
    while i < len(ipa):
        c = ipa[i]
        if c == "ˈ":
            stress = True
            i += 1
            continue
        if c in ". ":
            i += 1
            continue
        sym = next((m for m in IPA_MULTI if ipa.startswith(m, i)), c)
        i += len(sym)
        if i < len(ipa) and ipa[i] == "\u0303":
            sym += "\u0303"
            i += 1
        marked = stress and sym in IPA_VOWELS
        if marked:
            stress = False
        out.append([sym, marked])
    return out


def doral_tokens(text):
    out = []
    for p in text.split():
        marked = p.startswith("'")
        p = p.lstrip("'")
        for k, sym in enumerate(DORAL.get(p, [p])):
            out.append([sym, marked and k == 0])
    return out


def builtin_tokens(text):
    """A bracketed transcription "[k/A/z/a]" -> tokens; upper case marks the stressed vowel."""
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c in "[]/ ":
            i += 1
            continue
        if c == "_":  # a letter without a rule, said by name
            out.append(["?" + text[i + 1 : i + 2], False])
            i += 2
            continue
        low = c.lower()
        if low in "aeiou":
            mark = text[i + 1] if i + 1 < len(text) and text[i + 1] in "^~" else ""
            sym = BUILTIN_VOWELS[low + mark]
            out.append([sym, c.isupper()])
            i += 1 + len(mark)
            continue
        sym = next((m for m in ("tch", "dj", "nh", "ly", "rr", "ks", "kw", "gw") if text.startswith(m, i)), low)
        i += len(sym)
        names = BUILTIN_CONSONANTS.get(sym, [sym])
        if sym in ("y", "w") and out and out[-1][0] in NASAL:
            names = [names[0] + "\u0303"]
        out.extend([n, False] for n in names)
    return out


def espeak_tokens(espeak, word):
    names, stress = compare_espeak.map_espeak(espeak, word)
    out = []
    for k, name in enumerate(names):
        for j, sym in enumerate(DORAL.get(name, [name])):
            out.append([sym, k == stress and j == 0])
    return out


def normalise(tokens):
    """The comparison form: (symbols, index of the stressed symbol or None)."""
    toks = [list(t) for t in tokens]
    res = []
    for k, (sym, marked) in enumerate(toks):
        nxt = toks[k + 1][0] if k + 1 < len(toks) else None
        prev = res[-1][0] if res else None
        if sym == "ɐ":
            sym = "a"
        if sym == "ʎ":
            res.append(["l", marked])
            res.append(["j", False])
            continue
        if sym == "j̃" and prev == "ẽ":
            continue
        if sym in NASAL and nxt in ("m", "n", "ɲ"):
            sym = NASAL[sym]
        if sym in ("ɾ", "ʁ") and prev in IPA_VOWELS | GLIDES and (nxt is None or nxt not in IPA_VOWELS | GLIDES):
            sym = "ʁ"
        res.append([sym, marked])
    glides = {"j": "i", "w": "u", "j̃": "ĩ", "w̃": "ũ"}
    symbols = [glides.get(s, s) for s, _ in res]
    stress = next((k for k, (_, m) in enumerate(res) if m), None)
    return symbols, stress


def tool_lines(tool, args, words):
    out = subprocess.run([tool] + args, input="\n".join(words) + "\n", capture_output=True,
                         text=True, check=True).stdout
    result = {}
    for line in out.split("\n"):
        if "\t" in line:
            w, p = line.split("\t", 1)
            result[w] = p
    return result


def score(sample, readings):
    """(word error %, phoneme error %, wrong words) of one system's readings."""
    wrong_words, errors, length, wrong = 0, 0, 0, []
    for word, ref, vowels in sample:
        hyp = readings.get(word)
        ref_syms, ref_stress = ref
        if hyp is None:
            hyp_syms, hyp_stress = [], None
        else:
            hyp_syms, hyp_stress = hyp
        d = compare_espeak.edit_distance(hyp_syms, ref_syms)
        errors += d
        length += len(ref_syms)
        ok = d == 0 and (vowels <= 1 or hyp_stress == ref_stress)
        if not ok:
            wrong_words += 1
            wrong.append(word)
    return 100.0 * wrong_words / len(sample), 100.0 * errors / max(length, 1), wrong


def show(symbols, stress):
    return " ".join(("ˈ" if k == stress else "") + s for k, s in enumerate(symbols))


def read_sample(path):
    """[(word, normalised reference, vowel count)] of a sample file."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            word, ipa, _ = line.rstrip("\n").split("\t")
            tokens = ipa_tokens(ipa)
            rows.append((word, normalise(tokens), sum(t[0] in IPA_VOWELS for t in tokens)))
    return rows


def readings(tool, source, words, espeak):
    """{system: {word: normalised reading}} of both voices and, if asked, espeak-ng."""
    systems = {}
    doral = tool_lines(tool, ["--data", os.path.join(source, "data", "portug")], words)
    systems["doral"] = {w: normalise(doral_tokens(p)) for w, p in doral.items()}
    builtin = tool_lines(tool, ["--diphone", os.path.join(source, "data")], words)
    systems["builtin"] = {w: normalise(builtin_tokens(p)) for w, p in builtin.items()}
    if espeak:
        esp = compare_espeak.run_espeak(words, None)
        systems["espeak-ng"] = {w: normalise(espeak_tokens(e, w)) for w, e in zip(words, esp)}
    return systems


def report(title, sample, systems, errors_path):
    """Prints one sample's figures; writes its wrong words if asked. {system: (wer, per, wrong)}."""
    words = [w for w, _, _ in sample]
    print(f"{title}: {len(sample)} words")
    results = {}
    for name, read in systems.items():
        wer, per, wrong = score(sample, read)
        results[name] = (wer, per, wrong)
        print(f"{name:10s} word errors {wer:6.2f} %  (accuracy {100 - wer:6.2f} %)  phoneme errors {per:5.2f} %")
    if errors_path:
        refs = {w: ref for w, ref, _ in sample}
        with open(errors_path, "w", encoding="utf-8") as f:
            f.write("word\treference\t" + "\t".join(systems) + "\n")
            bad = sorted({w for r in results.values() for w in r[2]}, key=words.index)
            for w in bad:
                cells = [show(*systems[n][w]) if w in systems[n] else "" for n in systems]
                marks = ["" if w not in results[n][2] else "*" for n in systems]
                f.write(f"{w}\t{show(*refs[w])}\t" + "\t".join(m + c for m, c in zip(marks, cells)) + "\n")
    return results


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--source", default=os.path.dirname(os.path.dirname(here)))
    ap.add_argument("--no-espeak", action="store_true")
    ap.add_argument("--limits", default=None)
    ap.add_argument("--errors", default=None)
    ap.add_argument("--heldout", default=None)
    ap.add_argument("--heldout-errors", default=None)
    args = ap.parse_args()

    sample = read_sample(os.path.join(args.source, "tests", "pronunciation", "sample.tsv"))
    samples = [("sample", sample, args.errors)]
    if args.heldout:
        samples.append(("held-out", read_sample(args.heldout), args.heldout_errors))
    words = list(dict.fromkeys(w for _, rows, _ in samples for w, _, _ in rows))
    systems = readings(args.tool, args.source, words, not args.no_espeak)
    results = [report(title, rows, systems, errors) for title, rows, errors in samples][0]

    failed = False
    if args.limits:
        with open(args.limits, encoding="utf-8") as f:
            for line in f:
                parts = line.split("#")[0].split()
                if len(parts) != 2:
                    continue
                name, limit = parts[0], float(parts[1])
                if results[name][0] > limit:
                    print(f"{name}: word errors {results[name][0]:.2f} % exceed the limit {limit:.2f} %")
                    failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

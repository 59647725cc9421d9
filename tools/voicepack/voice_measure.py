#!/usr/bin/python3
"""Measures how connected a voice sounds, side by side with espeak-ng pt-br on the same sentences.

Each sentence is rendered by our voice and by espeak-ng, the latter converted to our voice's
format (rate, sample size, mono; no dither) and, for the built-in voice, given the names of the
punctuation marks that voice reads aloud. Both renderings are measured alike:

  span      speech span: from the first to the last 10 ms frame within 40 dB of the loudest one.
  runs      voiced runs: runs of two or more consecutive voiced frames of a pitch tracker that
            takes the normalised autocorrelation of a 40 ms window every 10 ms over the lags of
            70-400 Hz; a frame within 35 dB of the loudest is voiced when that peak reaches 0.5,
            its pitch the shortest lag whose peak comes within 10 % of the best (not a multiple).
  restarts  pitch restarts: voiced runs starting at least 1.5 semitones above where the previous
            run ended, after a gap of at most 120 ms (each end the median of its first or last
            three frames).
  bursts    bursts above 3 kHz at joins: 20 ms frames (5 ms hop) whose energy above 3 kHz stands
            10 dB above both frames 20 ms away while both of these are voiced: a click where units
            join inside connected voicing, not a fricative or a plosive's release. Averaged over
            ten placements of the frames 1 ms apart, so that the count does not depend on where
            the sound starts.
  MCD       mel-cepstral distortion (dB) between ours and espeak-ng's, over their speech frames
            (25 ms window, 10 ms hop, 24 mel bands, cepstra 1-12) aligned by dynamic time warping,
            averaged along the path. The reference line gives espeak-ng against itself at speed 200.

Totals: spans, runs, restarts and bursts summed over the sentences (ratio ours / espeak-ng), MCD
averaged over them.

Without sentences, two fixed sets are measured, each in its own table: the tuning set, on which
the voice data is tuned, and a held-out set of other ordinary sentences that is never tuned on,
so that the figures are seen to hold on any sentences (--set picks one of them).

Usage: voice_measure.py [--build DIR] [--out DIR] [--voice builtin|doral] [--set tuning|held-out|both]
                        [sentence (UTF-8)]...
  builtin  the built-in diphone voice, through build/bin/voicecheck (11025 Hz unsigned 8-bit)
  doral    the Portuguese voice "Doral", through build/bin/doralcheck (16000 Hz 16-bit)
"""

import argparse
import os
import subprocess
import sys
import wave

import numpy as np

SENTENCES = [
    "Não sei se o pão chegou, mas a mãe já saiu.",
    "Você tem três mensagens novas na caixa de entrada.",
    "A igreja fica na praça, perto da escola.",
    "O trem das 7 e 15 chegou com 20 minutos de atraso.",
    "Meu irmão mandou um abraço e pediu notícias.",
    "Quantas pessoas vêm ao almoço de domingo?",
    "Por favor, leia a mensagem outra vez, bem devagar.",
    "O leite custa 4 reais e 50 centavos no mercado.",
    "Fiquei muito contente com a sua visita, obrigado!",
    "Amanhã vamos viajar cedo para o interior de Minas Gerais.",
]

# Ordinary sentences of other words, never tuned on: the figures must hold on them too.
HELD_OUT_SENTENCES = [
    "Os alunos trouxeram flores para a professora.",
    "Ontem choveu muito e as ruas ficaram alagadas.",
    "Quando ele voltar, diga que eu liguei às 9 horas.",
    "A reunião foi adiada para terça-feira, dia 12.",
    "Minha filha gosta de bolo de chocolate com morangos.",
    "Será que o ônibus passa por aqui depois das seis?",
    "Comprei dois quilos de feijão e um pacote de arroz.",
    "O médico pediu que ela descansasse bastante.",
    "Nossa, que frio! Vou vestir o casaco azul.",
    "O endereço novo é Rua das Flores, número 230.",
    "Eles nunca conseguiram encontrar o caminho de volta.",
    "Pedro e Joana vão se casar em dezembro, na praia.",
]

# Program that renders, the sox format of its output, and whether it names punctuation.
VOICES = {
    "builtin": ("voicecheck", ["-r", "11025", "-b", "8", "-e", "unsigned-integer", "-c", "1"], True),
    "doral": ("doralcheck", ["-r", "16000", "-b", "16", "-e", "signed-integer", "-c", "1"], False),
}

# The built-in voice reads a text's punctuation by name (the recorded signs), then pauses:
# espeak-ng is given the same words, so that both say the same thing.
PUNCTUATION_NAMES = {",": "vírgula", ".": "ponto", ";": "ponto e vírgula", ":": "dois pontos",
                     "?": "interrogação", "!": "exclamação", "(": "abre parênteses", ")": "fecha parênteses"}


def with_punctuation_named(sentence):
    said = ""
    for i, c in enumerate(sentence):
        name = PUNCTUATION_NAMES.get(c)
        if name is None:
            said += c
        elif sentence[i - 1 : i].isdigit() and sentence[i + 1 : i + 2].isdigit():
            said += f" {name} "
        else:
            said += f" {name}{c}"
    return said


def read_wav(path):
    """Returns (samples in -1..1, rate)."""
    with wave.open(path, "rb") as w:
        width, rate, channels = w.getsampwidth(), w.getframerate(), w.getnchannels()
        data = w.readframes(w.getnframes())
    if width == 1:
        x = (np.frombuffer(data, np.uint8).astype(np.float64) - 128) / 128
    elif width == 2:
        x = np.frombuffer(data, "<i2").astype(np.float64) / 32768
    else:
        sys.exit(f"voice_measure: {path}: {8 * width}-bit samples are not measured")
    return x.reshape(-1, channels)[:, 0], rate


def frames(x, length, hop):
    if len(x) < length:
        x = np.concatenate([x, np.zeros(length - len(x))])
    count = 1 + (len(x) - length) // hop
    index = np.arange(length)[None, :] + hop * np.arange(count)[:, None]
    return x[index]


def db(power):
    return 10 * np.log10(np.maximum(power, 1e-12))


def speech_span(x, rate):
    level = db(np.mean(frames(x, rate // 100, rate // 100) ** 2, axis=1))
    loud = np.nonzero(level > level.max() - 40)[0]
    return (loud[-1] - loud[0] + 1) / 100 if len(loud) else 0.0


def pitch_track(x, rate):
    """Pitch in Hz of each 10 ms hop (0 where unvoiced)."""
    length, hop = int(0.040 * rate), rate // 100
    f = frames(x, length, hop)
    f = f - f.mean(axis=1, keepdims=True)
    power = np.mean(f**2, axis=1)
    spectrum = np.fft.rfft(f, 2 * length, axis=1)
    r = np.fft.irfft(np.abs(spectrum) ** 2, axis=1)[:, :length]
    # Energies of the overlapping parts: x[i]^2 summed over i < N - lag, and over i >= lag.
    energy = np.cumsum(f**2, axis=1)
    total = energy[:, -1:]
    first = energy[:, ::-1]
    last = np.concatenate([total, total - energy[:, :-1]], axis=1)
    normalised = r / np.sqrt(np.maximum(first * last, 1e-20))
    low, high = int(rate / 400), int(rate / 70)
    pitch = np.zeros(len(f))
    loud = db(power) > db(power.max()) - 35
    for i in np.nonzero(loud)[0]:
        n = normalised[i]
        best = n[low : high + 1].max()
        if best < 0.5:
            continue
        for lag in range(low, high + 1):
            if n[lag] >= 0.9 * best and n[lag] >= n[lag - 1] and n[lag] >= n[lag + 1]:
                pitch[i] = rate / lag
                break
    return pitch


def voiced_runs(pitch):
    """(start, end) hop indices of runs of two or more voiced frames, end exclusive."""
    runs, start = [], None
    for i, p in enumerate(np.append(pitch, 0)):
        if p > 0 and start is None:
            start = i
        elif p == 0 and start is not None:
            if i - start >= 2:
                runs.append((start, i))
            start = None
    return runs


def pitch_restarts(pitch, runs):
    restarts = 0
    for (_, end), (start, _) in zip(runs, runs[1:]):
        gap = (start - end) * 0.010
        ended = np.median(pitch[max(end - 3, 0) : end])
        begins = np.median(pitch[start : start + 3])
        if gap <= 0.120 and 12 * np.log2(begins / ended) >= 1.5:
            restarts += 1
    return restarts


def high_bursts_aligned(x, rate):
    """Clicks inside connected voicing, where units join: 20 ms frames (5 ms hop) whose energy
    above 3 kHz stands 10 dB above both frames 20 ms away, which are both voiced."""
    pitch = pitch_track(x, rate)
    length, hop, size = rate // 50, rate // 200, 512
    f = frames(x, length, hop) * np.hanning(length)
    spectrum = np.abs(np.fft.rfft(f, size, axis=1)) ** 2
    high = db(spectrum[:, np.fft.rfftfreq(size, 1 / rate) >= 3000].sum(axis=1))

    def voiced(i):  # the pitch track's frame centred nearest this frame's centre
        k = round((i * hop + length / 2 - 0.020 * rate) / (rate // 100))
        return 0 <= k < len(pitch) and pitch[k] > 0

    bursts, i = 0, 4
    while i < len(high) - 4:
        if high[i] >= max(high[i - 4], high[i + 4]) + 10 and voiced(i - 4) and voiced(i + 4):
            bursts += 1
            i += 4  # one click, however many frames it spans
        else:
            i += 1
    return bursts


def high_bursts(x, rate):
    """The count averaged over ten placements of the frames, 1 ms apart: a single placement
    finds or misses a burst by where the sound happens to start."""
    shifts = [np.concatenate([np.zeros(rate * ms // 1000), x]) for ms in range(10)]
    return float(np.mean([high_bursts_aligned(shifted, rate) for shifted in shifts]))


def mel_cepstra(x, rate):
    length, hop, size, bands = int(0.025 * rate), rate // 100, 1024, 24
    f = frames(x, length, hop) * np.hamming(length)
    power = np.abs(np.fft.rfft(f, size, axis=1)) ** 2
    mel = lambda hz: 2595 * np.log10(1 + hz / 700)
    edges = np.linspace(0, mel(rate / 2), bands + 2)
    m = mel(np.fft.rfftfreq(size, 1 / rate))
    weights = np.clip(np.minimum((m - edges[:-2, None]) / (edges[1:-1, None] - edges[:-2, None]),
                                 (edges[2:, None] - m) / (edges[2:, None] - edges[1:-1, None])), 0, None)
    logs = 0.5 * np.log(power @ weights.T + 1e-10)  # log amplitude per band
    n = np.arange(13)[:, None]
    dct = np.cos(np.pi * n * (np.arange(bands)[None, :] + 0.5) / bands) * np.sqrt(2 / bands)
    cepstra = logs @ dct.T
    energy = db(np.sum(f**2, axis=1))
    return cepstra[energy > energy.max() - 40, 1:]


def distortion(a, b):
    """Mean mel-cepstral distortion in dB along the dynamic-time-warping path."""
    d = 10 / np.log(10) * np.sqrt(2 * ((a[:, None, :] - b[None, :, :]) ** 2).sum(axis=2))
    n, m = d.shape
    cost = np.full((n + 1, m + 1), np.inf)
    steps = np.zeros((n + 1, m + 1))
    cost[0, 0] = 0
    for i in range(1, n + 1):
        row, above, diagonal = d[i - 1], cost[i - 1, 1:], cost[i - 1, :-1]
        above_steps, diagonal_steps = steps[i - 1, 1:], steps[i - 1, :-1]
        here, count = cost[i], steps[i]
        for j in range(1, m + 1):
            best, taken = diagonal[j - 1], diagonal_steps[j - 1]
            if above[j - 1] < best:
                best, taken = above[j - 1], above_steps[j - 1]
            if here[j - 1] < best:
                best, taken = here[j - 1], count[j - 1]
            here[j] = best + row[j - 1]
            count[j] = taken + 1
    return cost[n, m] / steps[n, m]


def measure(path):
    x, rate = read_wav(path)
    pitch = pitch_track(x, rate)
    runs = voiced_runs(pitch)
    return {"span": speech_span(x, rate), "runs": len(runs), "restarts": pitch_restarts(pitch, runs),
            "bursts": high_bursts(x, rate), "cepstra": mel_cepstra(x, rate)}


def espeak(sentence, path, sox_format, speed=None):
    wide = path + ".22k.wav"
    subprocess.run(["espeak-ng", "-v", "pt-br", *(["-s", str(speed)] if speed else []), "-w", wide, sentence],
                   check=True)
    subprocess.run(["sox", "-D", wide, *sox_format, path], check=True)
    os.remove(wide)


def render(voice, build, folder, sentences):
    program = os.path.join(build, "bin", VOICES[voice][0])
    out = subprocess.run([program, folder, *sentences], check=True, capture_output=True, text=True).stdout
    return [line.split("\t")[0] for line in out.splitlines() if "\t" in line]


def measure_set(title, voice, build, folder, sentences):
    """Renders and measures one sentence set, prints its table and totals."""
    ours_folder, peer_folder = os.path.join(folder, voice), os.path.join(folder, "espeak-" + voice)
    os.makedirs(peer_folder, exist_ok=True)
    ours_files = render(voice, build, ours_folder, sentences)
    if len(ours_files) != len(sentences):
        sys.exit(f"voice_measure: {VOICES[voice][0]} rendered {len(ours_files)} of {len(sentences)} sentences")
    _, sox_format, names_punctuation = VOICES[voice]

    print(f"{title}: voice {voice} against espeak-ng pt-br, both at {' '.join(sox_format)}")
    print(f"{'':3}{'span s':>14}{'voiced runs':>14}{'restarts':>12}{'bursts':>12}{'MCD':>7}")
    print(f"{'':3}{'ours  espeak':>14}{'ours espeak':>14}{'ours espeak':>12}{'ours espeak':>12}{'dB':>7}  sentence")
    totals = {key: [0.0, 0.0] for key in ("span", "runs", "restarts", "bursts")}
    distortions, reference = [], []
    for number, (sentence, ours_file) in enumerate(zip(sentences, ours_files), 1):
        peer_file = os.path.join(peer_folder, f"frase{number}.wav")
        peer_text = with_punctuation_named(sentence) if names_punctuation else sentence
        espeak(peer_text, peer_file, sox_format)
        ours, peer = measure(ours_file), measure(peer_file)
        mcd = distortion(ours["cepstra"], peer["cepstra"])
        distortions.append(mcd)
        fast_file = os.path.join(peer_folder, f"frase{number}.fast.wav")
        espeak(peer_text, fast_file, sox_format, speed=200)
        reference.append(distortion(measure(fast_file)["cepstra"], peer["cepstra"]))
        for key in totals:
            totals[key][0] += ours[key]
            totals[key][1] += peer[key]
        print(f"{number:2} {ours['span']:6.2f} {peer['span']:6.2f} {ours['runs']:6} {peer['runs']:6} "
              f"{ours['restarts']:5} {peer['restarts']:5} {ours['bursts']:5.1f} {peer['bursts']:5.1f} {mcd:6.1f}  {sentence}")

    def ratio(key):
        ours, peer = totals[key]
        return f"{ours / peer:.2f}" if peer else "-" if not ours else "inf"

    span, runs, restarts, bursts = (totals[k] for k in ("span", "runs", "restarts", "bursts"))
    print(f"speech span   {span[0]:7.2f} s  espeak-ng {span[1]:7.2f} s  ratio {ratio('span')}")
    print(f"voiced runs   {runs[0]:7.0f}    espeak-ng {runs[1]:7.0f}    ratio {ratio('runs')}")
    print(f"restarts      {restarts[0]:7.0f}    espeak-ng {restarts[1]:7.0f}    ratio {ratio('restarts')}")
    print(f"bursts >3kHz  {bursts[0]:7.1f}    espeak-ng {bursts[1]:7.1f}    excess {bursts[0] - bursts[1]:+.1f}")
    print(f"mean MCD      {np.mean(distortions):7.2f} dB (espeak-ng against itself at speed 200: "
          f"{np.mean(reference):.2f} dB)")
    print(f"renderings in {ours_folder} and {peer_folder}")


def main():
    parser = argparse.ArgumentParser(description="Measures a voice against espeak-ng pt-br.")
    parser.add_argument("--build", default="build", help="build folder holding bin/voicecheck, bin/doralcheck")
    parser.add_argument("--out", help="folder for the renderings (default BUILD/voicemeasure)")
    parser.add_argument("--voice", choices=sorted(VOICES), default="builtin")
    parser.add_argument("--set", choices=["tuning", "held-out", "both"], default="both",
                        help="which fixed sentence set to measure when no sentences are given")
    parser.add_argument("sentences", nargs="*")
    args = parser.parse_args()
    folder = args.out or os.path.join(args.build, "voicemeasure")
    if args.sentences:
        return measure_set("Sentences given", args.voice, args.build, folder, args.sentences)
    # The tuning set's renderings stay where a single set's always were; the held-out set's go below.
    sets = [("Tuning set", "tuning", SENTENCES, folder),
            ("Held-out set", "held-out", HELD_OUT_SENTENCES, os.path.join(folder, "held-out"))]
    for number, (title, _, sentences, place) in enumerate(s for s in sets if args.set in ("both", s[1])):
        if number:
            print()
        measure_set(title, args.voice, args.build, place, sentences)


if __name__ == "__main__":
    main()

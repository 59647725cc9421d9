#!/usr/bin/python3
"""Number words of the Portuguese voice cross-checked against num2words (lang pt_BR).

Usage: number_words_check.py PORTUG_WORDS_TOOL [DATA_FOLDER]

Every number from 0 to 1 000 000 in steps of 7, every number up to 2 000 and the round ones,
goes through the voice's text pre-processing (portug_words --text) and through num2words. Two
differences are the voice's own choices and are expected:
  - "cinqüenta" keeps the diaeresis (num2words writes "cinquenta");
  - fourteen is "quatorze" (num2words writes the other accepted form, "catorze");
  - the last group is always joined with "e": 1230 is "mil e duzentos e trinta" where num2words
    writes "mil, duzentos e trinta".
So num2words' text is compared after ", " becomes " e " and "catorze" "quatorze", and ours after
"ü" becomes "u". Each number is followed by a blank: a text of one character is read as that
character's name ("5" alone is "cinco", but "0" alone is "zéro"), not as a number.
Anything else is reported and fails the check (exit status 1).
"""
import subprocess
import sys

from num2words import num2words


def main():
    tool = sys.argv[1]
    args = [tool, "--text"] + (["--data", sys.argv[2]] if len(sys.argv) > 2 else [])
    numbers = sorted(set(range(0, 1_000_001, 7)) | set(range(0, 2001)) |
                     {k * 10 ** e for k in range(1, 10) for e in range(7) if k * 10 ** e <= 10 ** 6})
    out = subprocess.run(args, input="".join(f"{n} \n" for n in numbers), capture_output=True,
                         text=True, check=True).stdout.split("\n")
    failures = 0
    expected_differences = 0
    for n, ours in zip(numbers, out):
        theirs = num2words(n, lang="pt_BR")
        mine = ours.replace("ü", "u")
        normalised = theirs.replace(", ", " e ").replace("catorze", "quatorze")
        if mine != normalised:
            failures += 1
            if failures <= 20:
                print(f"{n}: ours '{ours}' num2words '{theirs}'")
        elif ours != theirs:
            expected_differences += 1
    print(f"{len(numbers)} numbers, {expected_differences} with the expected differences only, "
          f"{failures} different")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

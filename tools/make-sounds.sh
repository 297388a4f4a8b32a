#!/usr/bin/env bash
# Synthesises the game's nine slogan cues, assets/audio/0.mp3 to 8.mp3: short, soft and distinct
# (clicks, paper rustles, small bells), made with SoX from Debian's packages sox and
# libsox-fmt-mp3 (apt-get install sox libsox-fmt-mp3). Run by hand from the project's top folder,
# then rewrite the manifest (cmake --build build --target manifest) if files were added.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v sox >/dev/null || { echo "make-sounds: sox is missing (apt-get install sox libsox-fmt-mp3)" >&2; exit 1; }
out=assets/audio
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# -R: SoX's repeatable mode, so the noise (and so each file) is the same on every run.
tone() { sox -R -n -r 22050 -c 1 -b 16 "$@"; }

# 0: a soft wooden click.
tone "$work/0.wav" synth 0.22 pluck C6 fade q 0.002 0.22 0.2 gain -8
# 1: a sheet of paper rustled.
tone "$work/1.wav" synth 0.42 pinknoise band 3200 1800 tremolo 22 70 fade q 0.04 0.42 0.25 gain -9
# 2: a small bell.
tone "$work/2a.wav" synth 0.6 sine 1318.5 fade l 0.003 0.6 0.58
tone "$work/2b.wav" synth 0.6 sine 3297 fade l 0.003 0.6 0.5 gain -12
sox -m "$work/2a.wav" "$work/2b.wav" "$work/2.wav" gain -n -8
# 3: two rising plucked notes.
tone "$work/3a.wav" synth 0.14 pluck C6 fade q 0.002 0.14 0.04
tone "$work/3b.wav" synth 0.3 pluck G6 fade q 0.002 0.3 0.25
sox "$work/3a.wav" "$work/3b.wav" "$work/3.wav" gain -n -8
# 4: a knock on a table.
tone "$work/4a.wav" synth 0.2 sine 180:110 fade l 0.001 0.2 0.19
tone "$work/4b.wav" synth 0.2 brownnoise lowpass 900 fade l 0.001 0.2 0.19 gain -6
sox -m "$work/4a.wav" "$work/4b.wav" "$work/4.wav" gain -n -6
# 5: a soft pop, falling in pitch.
tone "$work/5.wav" synth 0.2 sine 900:260 fade l 0.003 0.2 0.17 gain -n -8
# 6: a ballot slipped into an envelope: two swells of paper.
tone "$work/6a.wav" synth 0.22 pinknoise band 2400 1400 fade h 0.06 0.22 0.14
tone "$work/6b.wav" synth 0.3 pinknoise band 4200 2000 fade h 0.05 0.3 0.24
sox "$work/6a.wav" "$work/6b.wav" "$work/6.wav" gain -n -10
# 7: a low bell.
tone "$work/7a.wav" synth 0.55 sine 659.3 fade l 0.004 0.55 0.52
tone "$work/7b.wav" synth 0.55 sine 1648 fade l 0.004 0.55 0.4 gain -10
sox -m "$work/7a.wav" "$work/7b.wav" "$work/7.wav" gain -n -8
# 8: ding-dong, falling.
tone "$work/8a.wav" synth 0.22 pluck E6 fade q 0.002 0.22 0.08
tone "$work/8b.wav" synth 0.34 pluck C6 fade q 0.002 0.34 0.3
sox "$work/8a.wav" "$work/8b.wav" "$work/8.wav" gain -n -8

for n in 0 1 2 3 4 5 6 7 8; do
  # Mono, 22 kHz, 48 kbit/s: a few kilobytes each.
  sox "$work/$n.wav" -C 48 "$work/$n.mp3"
  mv "$work/$n.mp3" "$out/$n.mp3"
done
echo "make-sounds: wrote $out/0.mp3 to $out/8.mp3"

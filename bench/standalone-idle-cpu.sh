#!/usr/bin/env bash
# The whole standalone program's CPU use with its editor open, no audio flowing and nothing moving:
# starts it on a 1280 x 720 virtual screen with a fresh user folder, lets it settle, and reads the
# process's user and system time over a stretch of wall-clock time from /proc.
# Usage: bench/standalone-idle-cpu.sh [standalone program] [seconds]   (prints percent of one core)
# With IDLE_ART=off in the environment the program starts with its background art switched off (its
# saved state says so), to measure everything else on its own.
set -euo pipefail
program=${1:-build/release/vellicor2_artefacts/Release/Standalone/vellicor2}
seconds=${2:-20}

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$program" "$seconds"
fi

home=$(mktemp -d)

if [ "${IDLE_ART:-on}" = off ]; then
    mkdir -p "$home/.config"
    python3 "$(dirname "$0")/../tests/desktop/standalone-settings.py" "$home/.config/vellicor2.settings" \
        '<Settings parameterArtEnabled="0"/>'
fi
HOME=$home XDG_CONFIG_HOME=$home/.config "$program" > "$home/output.txt" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; rm -rf "$home"' EXIT

for _ in $(seq 1 600); do
    xwininfo -root -tree | grep -q '"vellicor2": ("vellicor2"' && break
    sleep 0.1
done
sleep 5   # the tab contents are built and the first paints are done

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
start=$(date +%s.%N)
sleep "$seconds"
after=$(ticks)
end=$(date +%s.%N)

awk -v t=$((after - before)) -v hz="$hz" -v s="$start" -v e="$end" \
    'BEGIN { printf "standalone idle with the editor open (art '"${IDLE_ART:-on}"'): %.2f %% of one core over %.1f s\n", 100 * t / hz / (e - s), e - s }'

#!/usr/bin/env bash
# Says whether pivra_app can open its X display, before `make run` spends a long first build on a
# program that cannot start. Exits 0 when the display answers, 1 with the reason when it does not.
# xset or xdpyinfo ask the display itself when installed; without them the display's socket (or,
# for host:N, its TCP port) is tried.
set -uo pipefail

say() { printf 'pivra: %s\n' "$*" >&2; }

if [[ -z "${DISPLAY:-}" ]]; then
  if [[ -n "${WAYLAND_DISPLAY:-}" ]]; then
    say "no X display: Pivra is an X11 program and needs XWayland in a Wayland session (DISPLAY is not set)."
  else
    say "no display: DISPLAY is not set. Pivra needs an X11 desktop session; start 'make run' in a terminal of that session."
  fi
  exit 1
fi

answers() {
  if command -v xset >/dev/null 2>&1; then timeout 10 xset q >/dev/null 2>&1; return; fi
  if command -v xdpyinfo >/dev/null 2>&1; then timeout 10 xdpyinfo >/dev/null 2>&1; return; fi
  local host="${DISPLAY%%:*}" rest="${DISPLAY#*:}"
  local number="${rest%%.*}"
  [[ "$number" =~ ^[0-9]+$ ]] || return 1
  if [[ -z "$host" || "$host" == unix ]]; then
    [[ -S "/tmp/.X11-unix/X$number" ]]
  else
    timeout 10 bash -c "exec 3<>/dev/tcp/$host/$((6000 + number))" 2>/dev/null
  fi
}

if ! answers; then
  say "the X display '$DISPLAY' does not answer. Pivra needs an X11 desktop session; start 'make run' in a terminal of that session."
  exit 1
fi

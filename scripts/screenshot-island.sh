#!/usr/bin/env bash
# Pictures of pivra_app as a new user sees it, for a person to look at: on a
# virtual display with openbox and trayer (a tray host), at 1920×1080 and
# 1366×768, each without and with a compositing manager (xcompmgr). For each
# of the four desktops:
#   1-rest       the island at rest (the idle pill)
#   2-peek       a new card peeking
#   3-expanded   five cards (two with buttons) with the pointer on the island
#   4-shrunk     the compact island after the pointer left: nothing of the
#                larger island may stay around it
#   4a-nine-top  nine cards, the island open at the top of its list;
#   4b-nine-wheel after two wheel notches, 4c-nine-more after "+N more",
#   4d-nine-end  at the end of the list
#   5-tour       the tour's first step, 6-tour-tabs its Tabs step
#   7-settings   the settings window, opened by a second start
#   8-tray       the tray panel, opened by a right click on the tray icon
# Each is the whole screen (NAME.png) and, for the island, its top centre
# (NAME-island.png).
#
#   scripts/screenshot-island.sh [OUTPUT_DIR]   (default: build/island-shots)
#
# Uses fresh data folders. PIVRA_BUILD names the build folder (default: build).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${PIVRA_BUILD:-$root/build}")"

if [[ "${1:-}" != "--one" ]]; then
  out="$(realpath -m "${1:-$build/island-shots}")"
  mkdir -p "$out"
  if [[ ! -x "$build/app/pivra_app" || ! -x "$build/cli/pivra" ]]; then
    cmake -S "$root" -B "$build" -G Ninja >/dev/null
    cmake --build "$build" --target pivra_app pivra
  fi
  for screen in 1920x1080 1366x768; do
    for compositor in none xcompmgr; do
      bash "$0" --one "$screen" "$compositor" "$out"
    done
  done
  ls "$out"
  exit 0
fi

screen="$2"
compositor="$3"
out="$4"
width="${screen%x*}"
tag="$screen-$([[ "$compositor" == none ]] && echo plain || echo composited)"
export DESKTOP_SCREEN="$screen"
# shellcheck source=desktop-session.sh
source "$root/scripts/desktop-session.sh"

start_desktop
# A desktop colour that a black box or a stale copy of the island stands out on (a compositing
# manager paints it too).
xsetroot -solid '#3a6ea5'
if [[ "$compositor" == xcompmgr ]]; then
  start_in_group "$work/xcompmgr.log" xcompmgr
  wait_for "/usr/bin/python3 -c \"import gi; gi.require_version('Gdk', '3.0'); from gi.repository import Gdk; \
assert Gdk.Screen.get_default().is_composited()\""
fi
start_in_group "$work/trayer.log" trayer --edge bottom --align right --widthtype request --height 30 \
  --SetDockType true --SetPartialStrut true --transparent false --tint 0x303030
wait_for "xdotool search --class trayer"

# Not a first start: the tour comes when asked for.
mkdir -p "$work/data"
printf '{"tour_done": true}\n' >"$work/data/settings.json"
mkfifo "$work/page-scripts"
exec 4<>"$work/page-scripts"
export PIVRA_DATA_DIR="$work/data" XDG_RUNTIME_DIR="$work/runtime" PIVRA_TRACE=1 PIVRA_TEST_PAGE_SCRIPTS=1
app_log="$work/app.log"
exec 5<&0 0<&4
start_in_group "$app_log" "$build/app/pivra_app"
exec 0<&5
app_ready() { grep -qF "$1" "$app_log"; }
wait_for "app_ready '[pivra] command list_activities from island: replied'"
wait_for "app_ready '[pivra] local API listening on'"

shoot() {
  sleep "${2:-1.2}"
  import -window root "$out/$tag-$1.png"
  convert "$out/$tag-$1.png" -crop "800x380+$(((width - 800) / 2))+0" +repage "$out/$tag-$1-island.png"
}
point() { xdotool mousemove "$1" "$2"; }
push() { "$build/cli/pivra" push "$@" >/dev/null; }
# Runs a script in a window's page.
page() { printf '%s %s\n' "$1" "$2" >&4; }

point $((width / 2)) 600
shoot 1-rest 2
push "Building pivra" --id build --subtitle "Compiling 128 of 240" --progress 53%
shoot 2-peek 1
push "Allow Bash?" --id perm --subtitle "rm -rf build/" -a Allow -a Deny
push "Tea" --id tea --subtitle "Green, 3 minutes"
push "Deploy finished" --id deploy --subtitle "All checks passed" -a "Open site" -a Dismiss
push "Backup" --id backup --subtitle "Nightly, 2.1 GB"
sleep 6
point $((width / 2)) 24
shoot 3-expanded 2
point $((width / 2)) 600
shoot 4-shrunk 2

# Nine cards: the open island scrolled by the wheel (the pointer where it opened the island), by "+N more", to the end.
push "Disk almost full" --id disk --state warning --subtitle "/home has 2 GB left" -a "Open Disks"
push "Design review" --id meet --subtitle "In 5 minutes"
push "npm install" --id npm --state success --subtitle "Finished in 48s"
push "Uploading" --id upload --progress 70% --subtitle "holiday-photos.zip"
sleep 6
point $((width / 2)) 24
shoot 4a-nine-top 2
xdotool click 5
xdotool click 5
shoot 4b-nine-wheel 1.5
page island "[...document.querySelectorAll('.more-button')].find((b) => b.textContent.endsWith('more'))?.click()"
shoot 4c-nine-more 1.5
page island "document.dispatchEvent(new KeyboardEvent('keydown', {key: 'End'}))"
shoot 4d-nine-end 1.5
point $((width / 2)) 600
for id in disk meet npm upload; do "$build/cli/pivra" rm "$id" >/dev/null; done
sleep 2

page island "window.__PIVRA__.invoke('show_tour')"
sleep 1
point $((width / 2)) 24
shoot 5-tour 2
page island "document.querySelector('.tour-next').click()"
sleep 0.6
page island "document.querySelector('.tour-next').click()"
shoot 6-tour-tabs 1.5
page island "document.querySelector('.tour-skip').click()"
point $((width / 2)) 600

"$build/app/pivra_app" >/dev/null 2>&1 # a second start shows the settings window
wait_for "app_ready '[pivra] second start'"
shoot 7-settings 2
wmctrl -c "Pivra Settings" || true

# The tray icon sits in trayer, at the bottom right.
eval "$(xdotool search --onlyvisible --class trayer | tail -n1 | xargs xdotool getwindowgeometry --shell)"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
shoot 8-tray 1.5

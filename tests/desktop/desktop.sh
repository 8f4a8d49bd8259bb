#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: desktop.sh OSTRIMO SOURCE_DIR PICTURES_DIR windows|quit|connection|strip
#        [expected|known-failure]
# Ostrimo on a real X display (Xvfb) under a real window manager (openbox), started as a user
# starts it, on the built-in simulated controller, driven by real key presses (xdotool).
#   windows: on a 1280x1024 screen the first sensor window fills most of the main window's area
#            and its main graph is at least 250 pixels high; the title names the program once;
#            on an 800x600 screen and at scale factor 2 the main graph keeps 150 pixels; three
#            windows opened with Ctrl+N, tiled and cascaded from the Window menu, each keep it.
#   quit:    Ctrl+Q, the question whether to save answered No, ends the program. With
#            known-failure a program that does not end is reported and the test is skipped
#            (exit 77) instead of failed.
#   connection: a configuration naming a missing port shows "Not connected: PORT does not exist"
#            in the sensor window; the pseudo-terminal of a running ostrimo-sim (OSTRIMO_SIM in
#            the environment), typed into the communications page's port box and applied,
#            connects and the window shows "Connected to PORT, firmware OK".
#   strip:   Start Recording on the status strip without a data file leaves the strip not
#            recording and a message box gives the reason; with the operating page made invalid
#            (20 eV typed as the electron energy) the strip's filament OFF still reaches the
#            simulated controller, whose filament the strip then shows off.
# Sizes come from the program's geometry report (OSTRIMO_GEOMETRY_REPORT=1: the places of the
# main window, its window area, the sensor windows and their graphs on standard error); the main
# window's report is checked against the X server's own geometry of the window (xwininfo).
# The state lines of the same report ("ostrimo-state: window1 record=... filament=... off=...
# recordButton=... connection=TEXT") give what the status strip shows.
# Pictures of the screen (import -window root) go to PICTURES_DIR.
set -euo pipefail
ostrimo=$(realpath "$1")
source=$(realpath "$2")
pictures=$3
mode=$4
quit_check=${5:-expected}
mkdir -p "$pictures"
pictures=$(realpath "$pictures")

for tool in Xvfb openbox xdotool xwininfo xprop import; do
  command -v "$tool" >/dev/null ||
    { echo "desktop: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done

scratch=$(mktemp -d)
server_pid="" wm_pid="" app_pid="" sim_pid=""
# What ostrimo is started with (in its home folder, where the example configuration is).
ostrimo_args=(--simulate mass-sweep.cfg)
cleanup() {
  for pid in "$app_pid" "$sim_pid" "$wm_pid" "$server_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "desktop: $*" >&2
  [ -f "$scratch/app.err" ] && grep -v '^ostrimo-geometry' "$scratch/app.err" | head -30 >&2
  shot "failure-$mode" || true
  exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit=$(($1 * 10))
  shift
  for ((i = 0; i < limit; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# An X server of the given size with openbox managing it; sets DISPLAY.
start_desktop() {
  stop_desktop
  rm -f "$scratch/display"
  Xvfb -displayfd 5 -screen 0 "$1" -nolisten tcp 5>"$scratch/display" 2>"$scratch/xvfb.err" &
  server_pid=$!
  wait_for 10 test -s "$scratch/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -1 "$scratch/display")"
  openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
  wm_pid=$!
  wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    fail "openbox did not start"
}

stop_desktop() {
  for pid in "$app_pid" "$wm_pid" "$server_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  app_pid="" wm_pid="" server_pid=""
}

# Starts ostrimo as a user would, with its own empty settings; extra environment first.
start_ostrimo() {
  rm -rf "$scratch/home" && mkdir -p "$scratch/home/config" "$scratch/home/run"
  chmod 700 "$scratch/home/run"
  cp "$source/examples/mass-sweep.cfg" "$scratch/home/"
  if declare -F start_ostrimo_hook >/dev/null; then start_ostrimo_hook; fi
  # The keyboard library of the X platform duplicates a counted, unterminated string with strndup,
  # which the sanitizers' strict string checks take for an overflow.
  local asan="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}strict_string_checks=0"
  (cd "$scratch/home" &&
    exec env HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/config" \
      XDG_RUNTIME_DIR="$scratch/home/run" QT_QPA_PLATFORM=xcb OSTRIMO_GEOMETRY_REPORT=1 \
      ASAN_OPTIONS="$asan" "$@" \
      "$ostrimo" "${ostrimo_args[@]}" >"$scratch/app.out" 2>"$scratch/app.err") &
  app_pid=$!
  main_window=""
  for ((i = 0; i < 300; i++)); do
    [ -z "$main_window" ] || break
    kill -0 "$app_pid" 2>/dev/null || fail "ostrimo ended before it showed a window"
    sleep 0.1
    main_window=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Ostrimo' \
      2>/dev/null | head -1 || true)
  done
  [ -n "$main_window" ] || fail "no main window within 30 s"
  settle
}

# The last geometry report, once it has not changed for a second and a half (at most 30 s).
settle() {
  local last="" now="" still=0
  for ((i = 0; i < 300 && still < 15; i++)); do
    sleep 0.1
    now=$(grep '^ostrimo-geometry' "$scratch/app.err" | tail -1 || true)
    if [ -n "$now" ] && [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
    last=$now
  done
  [ "$still" -ge 15 ] || fail "the windows did not settle: $now"
  report=$now
}

# A field of the report: "graph1" gives "X,Y,WxH" or "hidden"; w and h its size.
field() { tr ' ' '\n' <<<"$report" | sed -n "s/^$1=//p"; }
width() { field "$1" | sed -E 's/^[^,]*,[^,]*,([0-9]+)x.*/\1/'; }
height() { field "$1" | sed -E 's/^[^,]*,[^,]*,[0-9]+x([0-9]+).*/\1/'; }

shot() {
  [ -n "${DISPLAY:-}" ] || return 0
  import -window root "$pictures/$1.png" 2>/dev/null
}

# The report's main window agrees with the X server's (physical pixels = logical x dpr).
check_report_against_x() {
  local dpr info xw xh
  dpr=$(field dpr)
  info=$(xwininfo -id "$main_window")
  xw=$(sed -n 's/^ *Width: //p' <<<"$info")
  xh=$(sed -n 's/^ *Height: //p' <<<"$info")
  awk -v w="$(width main)" -v h="$(height main)" -v d="$dpr" -v xw="$xw" -v xh="$xh" \
    'BEGIN { exit !((w * d - xw) ^ 2 <= 4 && (h * d - xh) ^ 2 <= 4) }' ||
    fail "the report's main window $(field main) x $dpr is not the X window ${xw}x${xh}"
}

# Each graphN of the first n windows is shown and at least min pixels high.
check_graphs() {
  local n=$1 min=$2
  for ((k = 1; k <= n; k++)); do
    [ "$(field "graph$k")" != hidden ] || fail "graph $k is hidden: $report"
    [ "$(height "graph$k")" -ge "$min" ] ||
      fail "graph $k is $(height "graph$k") pixels high, below $min: $report"
  done
}

# The first sensor window's state line, a field of it, and its connection line's text.
state() { grep '^ostrimo-state: window1 ' "$scratch/app.err" | tail -1 || true; }
state_field() { state | tr ' ' '\n' | sed -n "s/^$1=//p"; }
connection() { state | sed -n 's/^.* connection=//p'; }

# Waits up to $1 seconds for the connection line to read $2.
wait_connection() {
  local limit=$(($1 * 10))
  for ((i = 0; i < limit; i++)); do
    [ "$(connection)" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# A left click in the middle of a place "X,Y,WxH" of the report.
click_place() {
  local x y w h
  IFS=',x' read -r x y w h <<<"$1"
  [ -n "$h" ] || fail "no place to click: \"$1\""
  xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click 1
}

key() {
  xdotool windowactivate --sync "$main_window" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers "$@"
}

# The program's other windows: its message boxes (titled with the program's name alone).
dialogs() { xdotool search --all --onlyvisible --pid "$app_pid" --name '^Ostrimo$' 2>/dev/null || true; }

# A new sensor window without a configuration says so; OK, as a user would, until the report
# shows window n.
new_window() {
  local n=$1
  key ctrl+n
  for ((i = 0; i < 200; i++)); do
    for d in $(dialogs); do
      xdotool windowactivate --sync "$d" >/dev/null 2>&1 || true
      xdotool key --clearmodifiers Return
    done
    grep '^ostrimo-geometry' "$scratch/app.err" | tail -1 | grep -q "graph$n=" && return 0
    sleep 0.1
  done
  fail "Ctrl+N opened no window $n"
}

run_windows() {
  # A 1280x1024 screen: the first window as a user first sees it.
  start_desktop 1280x1024x24
  start_ostrimo
  check_report_against_x
  local share
  share=$(awk -v ww="$(width window1)" -v wh="$(height window1)" -v aw="$(width area)" \
    -v ah="$(height area)" 'BEGIN { printf "%d", 100 * ww * wh / (aw * ah) }')
  [ "$share" -ge 60 ] || fail "the first window covers $share % of the area: $report"
  check_graphs 1 250
  local title
  title=$(xdotool getwindowname "$main_window")
  case "$title" in
    Ostrimo*Ostrimo*) fail "the title names the program twice: $title" ;;
    Ostrimo*) ;;
    *) fail "the title does not start with the program's name: $title" ;;
  esac
  # The main frame by its full title (a dialog of the program may also be called "Ostrimo"); the
  # window manager may set the icon property a moment after the window shows.
  local iconed=""
  for ((i = 0; i < 50; i++)); do
    for w in $(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Ostrimo - ' 2>/dev/null); do
      xprop -id "$w" _NET_WM_ICON 2>/dev/null | grep -q '=' && iconed=1
    done
    [ -n "$iconed" ] && break
    sleep 0.1
  done
  [ -n "$iconed" ] || fail "the main window has no icon"
  echo "1280x1024: main $(field main), area $(field area), window1 $(field window1) ($share %)," \
    "graph1 $(field graph1), pressure1 $(field pressure1); title \"$title\""
  # For the picture: the firmware download's progress window gone, and a sweep drawn.
  wait_for 40 sh -c "[ -z \"\$(xdotool search --all --onlyvisible --pid $app_pid --name . |
    grep -vx $main_window)\" ]" || true
  sleep 3
  shot first-window

  # Two more sensor windows (File > New), then Window > Tile and Window > Cascade.
  new_window 2
  new_window 3
  settle
  key alt+w t
  settle
  check_graphs 3 150
  echo "tiled: $(for k in 1 2 3; do printf 'window%s %s graph%s %s; ' $k "$(field window$k)" $k "$(field graph$k)"; done)"
  shot tiled
  key alt+w c
  settle
  check_graphs 3 150
  echo "cascaded: $(for k in 1 2 3; do printf 'window%s %s graph%s %s; ' $k "$(field window$k)" $k "$(field graph$k)"; done)"
  shot cascaded
  stop_desktop

  # A small screen, and a large scale factor.
  start_desktop 800x600x24
  start_ostrimo
  check_report_against_x
  check_graphs 1 150
  echo "800x600: main $(field main), window1 $(field window1), graph1 $(field graph1), pressure1 $(field pressure1)"
  shot small-screen
  stop_desktop

  start_desktop 1280x1024x24
  start_ostrimo QT_SCALE_FACTOR=2
  check_report_against_x
  check_graphs 1 150
  echo "scale 2 (sizes in logical pixels): main $(field main), window1 $(field window1)," \
    "graph1 $(field graph1), pressure1 $(field pressure1)"
  shot scale-factor-2
  stop_desktop
}

run_quit() {
  start_desktop 1280x1024x24
  start_ostrimo
  key ctrl+q
  # The question whether to save the configuration: a second window of the program.
  local question=""
  for ((i = 0; i < 100; i++)); do
    question=$(dialogs | head -1)
    [ -n "$question" ] && break
    sleep 0.1
  done
  # A window the user did not change (the serial number the controller reported is not a change
  # of theirs) quits without a question; a changed one asks once, and No ends the program.
  if [ -n "$question" ]; then
    echo "question: \"$(xdotool getwindowname "$question")\""
    shot quit-question
    xdotool windowactivate --sync "$question" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers n
    sleep 1
    [ -z "$(dialogs | head -1)" ] || fail "Ctrl+Q asked a second time"
  else
    echo "quit: no question for a window the user did not change"
  fi
  local status=""
  if wait_for 15 sh -c "! kill -0 $app_pid"; then
    wait "$app_pid" && status=0 || status=$?
    app_pid=""
  fi
  if [ "$status" = 0 ]; then
    echo "quit: Ctrl+Q and No ended the program with status 0"
    [ "$quit_check" = known-failure ] &&
      echo "UNEXPECTED PASS: the quit check passes; register it as expected" >&2
    return 0
  fi
  shot quit-after-no
  local why="after Ctrl+Q and No the program ended with status $status"
  [ -n "$status" ] || why="after Ctrl+Q and No the program is still running, its windows: $(xdotool search --all --onlyvisible \
    --pid "$app_pid" --name . 2>/dev/null | while read -r w; do printf '"%s" ' "$(xdotool getwindowname "$w")"; done)"
  if [ "$quit_check" = known-failure ]; then
    echo "KNOWN FAILURE: $why"
    exit 77
  fi
  fail "$why"
}

run_connection() {
  local sim=${OSTRIMO_SIM:-}
  [ -x "$sim" ] || fail "OSTRIMO_SIM does not name the ostrimo-sim program: \"$sim\""
  start_desktop 1280x1024x24
  # The example configuration with its port replaced by one that is not there.
  local gone="$scratch/home/ttyGONE"
  sed "s|Port=\"/dev/ttyUSB0\"|Port=\"$gone\"|" "$source/examples/mass-sweep.cfg" \
    >"$scratch/missing-port.cfg"
  grep -q "Port=\"$gone\"" "$scratch/missing-port.cfg" || fail "the example names no /dev/ttyUSB0"
  start_ostrimo_with_file "$scratch/missing-port.cfg"
  wait_connection 20 "Not connected: $gone does not exist" ||
    fail "the window does not say the port is missing; its connection line: \"$(connection)\""
  echo "missing port: \"$(connection)\""
  shot not-connected

  # A simulated controller on a pseudo-terminal, typed into the port box and applied.
  "$sim" >"$scratch/sim.out" 2>"$scratch/sim.err" &
  sim_pid=$!
  wait_for 10 test -s "$scratch/sim.out" || fail "ostrimo-sim printed no device"
  local pts
  pts=$(head -1 "$scratch/sim.out")
  [ -c "$pts" ] || fail "ostrimo-sim's device \"$pts\" is not a character device"
  key alt+v p c  # View > Setup Pages > Communications Parameters
  sleep 1
  key alt+p      # the port box
  key ctrl+a
  xdotool type --delay 30 "$pts"
  # The page checks what was typed before it enables Apply; a user looks before pressing it.
  sleep 1
  key alt+a      # Apply
  wait_connection 45 "Connected to $pts, firmware OK" ||
    fail "the typed port $pts did not connect; the connection line: \"$(connection)\""
  echo "typed port: \"$(connection)\""
  shot connected-typed-port
}

run_strip() {
  start_desktop 1280x1024x24
  start_ostrimo
  wait_for 40 sh -c "grep '^ostrimo-state: window1 ' '$scratch/app.err' | tail -1 |
    grep -q ' filament=3 '" || fail "the simulated filament never showed on: $(state)"
  # No data file in the example: the record button stays "not recording" and a box says why.
  [ "$(state_field record)" = off ] || fail "recording before it was asked for: $(state)"
  click_place "$(state_field recordButton)"
  local box=""
  for ((i = 0; i < 50; i++)); do
    box=$(dialogs | head -1)
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "Start Recording without a data file showed no reason"
  sleep 0.5
  [ "$(state_field record)" = off ] || fail "the strip shows recording without a data file: $(state)"
  echo "record without a file: a message box, the strip \"record=$(state_field record)\""
  shot record-without-file
  xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers Return
  wait_for 5 sh -c "[ -z \"\$(xdotool search --all --onlyvisible --pid $app_pid --name '^Ostrimo\$')\" ]" ||
    fail "the message box did not close"

  # The operating page refuses 20 eV at the example's emission; the strip's OFF still goes out.
  key alt+v p o  # View > Setup Pages > Operating Parameters
  sleep 1
  key alt+e      # the electron energy
  key ctrl+a
  xdotool type --delay 30 "20.0"
  sleep 0.5
  shot operating-invalid
  click_place "$(state_field off)"
  wait_for 30 sh -c "grep '^ostrimo-state: window1 ' '$scratch/app.err' | tail -1 |
    grep -q ' filament=0 '" || fail "the filament did not go off: $(state)"
  echo "filament OFF with the operating page invalid: $(state_field filament)"
  shot filament-off
}

# Starts ostrimo on a configuration file of the scratch folder (copied into its home).
start_ostrimo_with_file() {
  local file=$1
  local name
  name=$(basename "$file")
  ostrimo_args=("$name")
  start_ostrimo_hook() { cp "$file" "$scratch/home/"; }
  start_ostrimo
}

case "$mode" in
  windows) run_windows ;;
  quit) run_quit ;;
  connection) run_connection ;;
  strip) run_strip ;;
  *) echo "usage: $0 OSTRIMO SOURCE_DIR PICTURES_DIR windows|quit|connection|strip [expected|known-failure]" >&2; exit 2 ;;
esac

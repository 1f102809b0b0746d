# Helpers for driving the real program in a virtual X display.
# Sourced by the window tests; each test gets a display of its own.

set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "-- $*"; }

# Starts Xvfb on a free display number and exports DISPLAY. XVFB_ARGS adds
# options (-noreset, for tests whose clients all leave now and then).
start_display() {
  local fd_file
  fd_file=$(mktemp)
  # shellcheck disable=SC2086
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp ${XVFB_ARGS:-} 3>"$fd_file" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 300); do  # 30 s: a loaded machine starts it slowly
    [ -s "$fd_file" ] && break
    sleep 0.1
  done
  [ -s "$fd_file" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$fd_file")"
  rm -f "$fd_file"
}

APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  pkill -P $$ xclip 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# Waits until `check` succeeds, trying for up to $1 seconds.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# Starts the program; waits for its window and its first drawn frame, and
# sets WIN. The limits are wide: they only bound a hang, and a loaded machine
# (or a sanitized build building its fonts and shaders) is slow to get there.
# Its URL opener finds a stand-in xdg-open first, so no click (the monkey's
# included) ever starts the machine's browser (Chromium registers itself as
# x-www-browser); a scenario that sets PATH in APP_ENV chooses its own.
start_app() {
  mkdir -p "$WORK/no-browser"
  cat >"$WORK/no-browser/xdg-open" <<STUB
#!/bin/sh
printf '%s\n' "\$@" >>"$WORK/opened-elsewhere"
STUB
  chmod +x "$WORK/no-browser/xdg-open"
  env PATH="$WORK/no-browser:$PATH" ${APP_ENV:-} "$BRINDOVA" >"$WORK/stdout" 2>"$WORK/stderr" &
  APP_PID=$!
  WIN=$(timeout 60 xdotool search --sync --name '^Brindova' | head -n1) || fail "no window appeared"
  first_frame() { [ "$(pixel 5 5)" = "10,10,10" ]; }
  wait_until 60 first_frame || fail "the window was never drawn"
}

# Ends the program started by start_app.
stop_app() {
  kill "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=""
}

main_shown() { [ "$(pixel 60 $ENCODE_Y)" = "53,94,74" ]; }

# The splash's clock starts before its first frame is drawn, by as long as
# the window and its shaders take, which under load is seconds. So the splash
# is timed by what it draws: each text appears at a fixed time. Rows of the
# screen, in a 640 x 560 window:
SPLASH_EARLY_ROWS="224 236"   # "not all layers are visible.", from 2.0 s
SPLASH_PROMPT_ROWS="322 334"  # "press any key", from the skip time 3.4 s on

# Whether anything brighter than the background is drawn in a band of rows
# ($1 to $2) of the screen, across the content column.
lit() {
  local max
  if [ -n "${X11_PROBE:-}" ]; then
    max=$("$X11_PROBE" max 100 "$1" 440 $(($2 - $1 + 1)))
  else
    import -window root "$WORK/shot.png"
    max=$(convert "$WORK/shot.png" -crop "440x$(($2 - $1 + 1))+100+$1" +repage \
      -format '%[fx:int(255*maxima)]' info:)
  fi
  [ "$max" -gt 16 ]
}

# Whether the splash shows its prompt, the sign that the skip time is past.
prompt_shown() { lit $SPLASH_PROMPT_ROWS; }

# Ends the splash: waits until it shows its prompt (or has ended by itself)
# and presses Enter until the main screen is there.
skip_splash() {
  prompt_or_main() { prompt_shown || main_shown; }
  wait_until 60 prompt_or_main || fail "the splash never reached its skip time"
  xdotool mousemove 320 300
  for _ in $(seq 10); do
    main_shown && return 0
    xdotool key Return
    wait_until 1 main_shown && return 0
  done
  fail "the splash did not end"
}

# "r,g,b" of one pixel of the screen. X11_PROBE reads it in milliseconds;
# ImageMagick, the fallback, takes seconds on a loaded machine.
pixel() {
  if [ -n "${X11_PROBE:-}" ]; then
    "$X11_PROBE" pixel "$1" "$2"
    return
  fi
  import -window root "$WORK/shot.png"
  convert "$WORK/shot.png" -format '%[fx:int(255*p{'"$1,$2"'}.r)],%[fx:int(255*p{'"$1,$2"'}.g)],%[fx:int(255*p{'"$1,$2"'}.b)]' info:
}

click_at() {
  xdotool mousemove "$1" "$2"
  sleep 0.05
  xdotool click 1
  sleep 0.2
}

# Clicks at x y until `check` succeeds, at most three times: under load a
# click can land while the program is still busy with the last one. Only a
# click that changed nothing in 3 seconds is repeated.
click_until() {
  local x=$1 y=$2
  shift 2
  for _ in 1 2 3; do
    click_at "$x" "$y"
    if wait_until 3 "$@"; then return 0; fi
  done
  return 1
}

# Positions of the main screen's widgets in a 640 x 560 window.
INPUT_X=320 INPUT_Y=130
KEY_X=320 KEY_Y=233
ENCODE_X=100 ENCODE_Y=279
DECODE_X=228 DECODE_Y=279
AUTO_X=77 AUTO_Y=208

# Puts a text on the clipboard from outside (xclip keeps serving it).
# xclip claims the selection from a child process of its own, so wait until
# the text is really served.
set_clipboard() {
  printf '%s' "$1" | xclip -selection clipboard -i
  for _ in $(seq 50); do
    [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "xclip did not take the clipboard"
}
get_clipboard() { xclip -selection clipboard -o 2>/dev/null; }

# In the focused box: select all, delete, paste, sent back to back as a
# macro would, so the program must keep each chord's keys together.
clear_and_paste() {
  xdotool key ctrl+a Delete ctrl+v
}

# A region of the screen ($2..$5: x y w h) saved to $1, and whether it now
# differs from such a shot.
region_shot() { import -window root -crop "$4x$5+$2+$3" "$1" 2>/dev/null; }
region_differs_from() {
  region_shot "$WORK/region-now.png" "${@:2}"
  [ "$(compare -metric AE "$1" "$WORK/region-now.png" null: 2>&1 || true)" != 0 ]
}
INPUT_BOX="44 100 552 70"  # the input box's first rows
KEY_BOX="50 226 540 14"

# Pastes into the box at x y whose region is $3 (x y w h) and waits until the
# box shows the change; a text equal to the one there changes nothing, and
# the wait ends after 5 s. Later steps check what the paste led to.
paste_into_box() {
  local x=$1 y=$2 region=$3
  # shellcheck disable=SC2086
  region_shot "$WORK/box-before.png" $region
  click_at "$x" "$y"
  clear_and_paste
  # shellcheck disable=SC2086
  wait_until 5 region_differs_from "$WORK/box-before.png" $region ||
    note "the box looks the same after the paste"
}

# Replaces the input box's text by pasting it.
paste_into_input() {
  set_clipboard "$1"
  paste_into_box $INPUT_X $INPUT_Y "$INPUT_BOX"
}

# Presses COPY and prints what it put on the clipboard. The button sits below
# an output box whose height follows the text, so the column under the
# window's centre is tried from the top of the output section down.
copy_output() {
  local before
  before=$(get_clipboard || true)
  for _ in 1 2 3; do  # a slow machine may still be finishing the run
    for y in $(seq 390 6 540); do
      click_at 320 "$y"
      local now
      now=$(get_clipboard || true)
      if [ -n "$now" ] && [ "$now" != "$before" ]; then
        printf '%s' "$now"
        return 0
      fi
    done
  done
  import -window root /tmp/copy-fail.png 2>/dev/null || true
  fail "COPY did not put a new text on the clipboard"
}

# Replaces the key box's text by pasting it (xdotool's typing can drop
# characters on a loaded machine; the clipboard cannot).
# The key box keeps its distance to the action row, which a grown input box
# moves down: the box is found from where that row is now.
paste_into_key() {
  set_clipboard "$1"
  local shift=$(($(actions_bottom) - ACTIONS_BOTTOM))
  # shellcheck disable=SC2086
  set -- $KEY_BOX
  paste_into_box $KEY_X $((KEY_Y + shift)) "$1 $(($2 + shift)) $3 $4"
}

# True while a run shows its progress strip, or once its output box is there:
# RUN_Y is the strip's row, 45 pixels under the action row.
RUN_Y=340
run_visible() { [ "$(pixel 41 $RUN_Y)" != "10,10,10" ]; }

# The row just under ENCODE: the input box above it grows with a long text,
# wrapped at the box's width, and moves the rows below down.
ACTIONS_BOTTOM=294  # with an input box of four rows or fewer
actions_bottom() {
  local y=$ENCODE_Y
  while [ "$(pixel 60 $y)" != "53,94,74" ] && [ $y -lt 420 ]; do y=$((y + 1)); done
  while [ "$(pixel 60 $y)" = "53,94,74" ] && [ $y -lt 460 ]; do y=$((y + 1)); done
  echo $y
}
# The main screen's ENCODE is gone: a room (or the splash) shows.
room_shown() { [ "$(pixel 60 $ENCODE_Y)" = "10,10,10" ]; }

# Presses ENCODE or DECODE (x position $1, name $2) and prints what COPY puts
# on the clipboard once the run has ended (copy_output waits for that).
run_and_copy() {
  local bottom
  bottom=$(actions_bottom)
  RUN_Y=$((bottom + 45))
  click_until "$1" $((bottom - 16)) run_visible || fail "$2 started no run"
  copy_output
}

# Encodes $1 with key $2, copies the result, pastes it back, decodes, copies.
round_trip() {
  local text=$1 key=$2
  paste_into_input "$text"
  paste_into_key "$key"
  local armoured
  armoured=$(run_and_copy $ENCODE_X ENCODE)
  [ -n "$armoured" ] || fail "no output for '$text'"
  note "encoded ${#text} characters to ${#armoured}"
  paste_into_input "$armoured"
  local back
  back=$(run_and_copy $DECODE_X DECODE)
  [ "$back" = "$text" ] || fail "decoded '$back', expected '$text'"
}

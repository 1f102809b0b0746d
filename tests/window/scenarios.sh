# The window test scenarios; each runs against a fresh program.

scenario_window() {
  start_app
  # The splash first: its first frame shows no main screen.
  [ "$(pixel $ENCODE_X $ENCODE_Y)" = "10,10,10" ] || fail "splash: ENCODE should not be drawn yet"
  local name
  name=$(xdotool getwindowname "$WIN")
  [ "$name" = "Brindova — Ostmere Research" ] || fail "title is '$name'"
  local geometry
  geometry=$(xwininfo -id "$WIN")
  grep -q 'Width: 640' <<<"$geometry" || fail "width: $geometry"
  grep -q 'Height: 560' <<<"$geometry" || fail "height: $geometry"
  xprop -id "$WIN" WM_NORMAL_HINTS | grep -q 'minimum size: 480 by 420' || fail "minimum size"
  xprop -id "$WIN" -f _NET_WM_ICON 32c ' = $0, $1\n' _NET_WM_ICON | grep -q '= 256, 256' ||
    fail "no 256 x 256 icon"
  # Then the main screen on its own, with no input, after 6 seconds.
  wait_until 60 main_shown || fail "main screen did not follow the splash"
  stop_app
}

scenario_no_display() {
  local rc=0
  env -u DISPLAY "$BRINDOVA" 2>"$WORK/err" || rc=$?
  [ "$rc" = 1 ] || fail "exit status $rc"
  grep -q '^Error: ' "$WORK/err" || fail "stderr: $(cat "$WORK/err")"
}

scenario_encode_decode() {
  start_app
  skip_splash
  round_trip "Hello from the window test." "plain key"
  round_trip "Crème brûlée à l'œuvre, naïve façade." "clé"
  round_trip "Съешь же ещё этих мягких французских булок." "ключ"
  round_trip "family 👩‍👩‍👧 and flags 🇫🇷🇯🇵 ok" "emoji"
}

scenario_long_message() {
  start_app
  skip_splash
  # 250 characters that barely compress: the message is far longer than 250
  # and must survive being pasted back whole.
  local text
  text=$(set +o pipefail; head -c 4000 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9 ,.;:!?()+-' | head -c 250)
  [ ${#text} = 250 ] || fail "could not make a 250-character text"
  round_trip "$text" "long"
}

scenario_screenshot() {
  start_app
  skip_splash
  paste_into_input "Meet at the old mill at seven. Bring the blue notebook."
  paste_into_key "lantern"
  click_at $ENCODE_X $ENCODE_Y
  sleep 1.9
  xdotool mousemove 600 150
  sleep 0.3
  mkdir -p "$SHOTS"
  import -window "$WIN" "$SHOTS/screenshot.png"
}

# One try at the splash's clicks; $1 is "early" to click before the skip
# time too. Returns 2 when the machine was too slow to tell (the splash was
# past 2 s when first seen, or the click could not follow the look at once,
# or the splash ended by itself before the late click), so that a loaded
# machine tries again instead of failing.
splash_clicks() {
  start_app
  xdotool mousemove 320 300
  local early=no
  if [ "$1" = early ]; then
    local looked=${EPOCHREALTIME/./}  # microseconds
    lit $SPLASH_EARLY_ROWS && return 2
    xdotool click 1
    # Seen before 2 s and clicked within half a second of looking: the click
    # lands long before the skip time, even counting a frame or two of lag.
    ((${EPOCHREALTIME/./} - looked < 500000)) || return 2
    early=yes
  fi
  # The early click is ignored and not remembered: the prompt comes, and stays.
  prompt_or_main() { prompt_shown || main_shown; }
  wait_until 60 prompt_or_main || fail "the splash never reached its skip time"
  if [ $early = yes ]; then
    main_shown && fail "a click before 3.4 s ended the splash"
    sleep 0.5
    main_shown && fail "a click before 3.4 s ended the splash at the skip time"
  fi
  prompt_shown || return 2
  click_until 320 300 main_shown || fail "a click after 3.4 s did not end the splash"
}

scenario_splash_click() {
  local rc
  for _ in 1 2 3; do
    rc=0
    splash_clicks early || rc=$?
    [ $rc = 0 ] && return 0
    note "could not time an early click (splash seen after 2 s, or too slow to follow); starting again"
    stop_app
  done
  # The machine is too loaded to show the splash's first seconds in time; the
  # early click's timing is covered headless (Screens tests). The late click
  # still has to work here.
  note "no early click on this machine now: the splash never showed before 2 s in time"
  for _ in 1 2 3; do
    rc=0
    splash_clicks late || rc=$?
    [ $rc = 0 ] && return 0
    stop_app
  done
  fail "the splash ended by itself before a click after 3.4 s could be tried, three times"
}

# A stand-in for xdg-open, first on PATH, records what it was asked to open.
scenario_footer_link() {
  mkdir -p "$WORK/bin"
  cat >"$WORK/bin/xdg-open" <<STUB
#!/bin/sh
printf '%s\n' "\$@" >>"$WORK/opened"
STUB
  chmod +x "$WORK/bin/xdg-open"
  APP_ENV="PATH=$WORK/bin:$PATH" start_app
  skip_splash
  opened_lines() { [ "$(wc -l <"$WORK/opened" 2>/dev/null || echo 0)" -ge "$1" ]; }
  click_until 618 550 opened_lines 1 || fail "gh opened nothing"  # 12 points from the right edge
  click_until 598 550 opened_lines 2 || fail "wb opened nothing"
  local opened
  opened=$(cat "$WORK/opened" 2>/dev/null || true)
  [ "$opened" = "$(printf 'https://github.com/ostmere-research\nhttps://ostmere.org')" ] ||
    fail "opened: '$opened'"
  # No zombie is left behind.
  ! ps -o stat= --ppid "$APP_PID" | grep -q Z || fail "a zombie xdg-open"
}

scenario_room() {
  start_app
  skip_splash
  paste_into_input "one ripe peach"
  paste_into_key "ostmere"
  room_shown() { [ "$(pixel 60 $ENCODE_Y)" = "10,10,10" ]; }
  click_until $ENCODE_X $ENCODE_Y room_shown || fail "the room did not open"
  if [ -n "${SHOTS:-}" ]; then import -window "$WIN" "$SHOTS/room.png"; fi
  click_until 320 183 main_shown || fail "go back did not lead to the main screen"
}

scenario_splash_shot() {
  start_app
  sleep 3.5
  mkdir -p "$SHOTS"
  import -window "$WIN" "$SHOTS/splash.png"
}

# Closes the window as a window manager would and expects exit status 0.
close_and_expect_success() {
  "$X11_CLOSE" "$WIN"
  local rc=0
  timeout 10 tail --pid="$APP_PID" -f /dev/null || fail "still running after close"
  wait "$APP_PID" || rc=$?
  APP_PID=""
  [ "$rc" = 0 ] || fail "exit status $rc after close ($1)"
  ! grep -q . "$WORK/stderr" || fail "wrote to stderr: $(cat "$WORK/stderr")"
}

scenario_close() {
  start_app
  sleep 1
  close_and_expect_success "during the splash"

  start_app
  skip_splash
  paste_into_input "closing during a run"
  paste_into_key "k"
  click_at $ENCODE_X $ENCODE_Y
  close_and_expect_success "during a run"

  start_app
  skip_splash
  paste_into_input "#355e4a"
  paste_into_key "ostmere"
  click_at $ENCODE_X $ENCODE_Y
  sleep 0.3
  close_and_expect_success "in a room"
}

# No URL handler at all: clicking a link changes nothing and breaks nothing.
scenario_no_url_handler() {
  APP_ENV=PATH=/nonexistent start_app
  skip_splash
  click_at 618 550
  click_at 598 550
  sleep 0.3
  kill -0 "$APP_PID" || fail "the program died"
  main_shown || fail "the main screen changed"
}

# Random clicks, keys, typing and pastes (huge, control characters, invalid
# UTF-8) for a bounded time; the program must stay alive and responsive.
scenario_monkey() {
  local seconds=${MONKEY_SECONDS:-20}
  RANDOM=${MONKEY_SEED:-$$}
  note "monkey seed ${MONKEY_SEED:-$$}, $seconds s"
  local big="$WORK/big"
  head -c 1048576 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9 !#$%&()*+-;<=>?@^_`{|}~' >"$big" || true
  start_app
  local keys=(Return space Tab shift+Tab BackSpace Delete Home End Left Right Up Down Escape
              ctrl+a ctrl+c ctrl+v ctrl+x ctrl+z ctrl+y a Z 7)
  local end=$((SECONDS + seconds))
  while [ $SECONDS -lt $end ]; do
    case $((RANDOM % 8)) in
      0 | 1) click_at $((RANDOM % 640)) $((RANDOM % 560)) ;;
      2) click_at $((RANDOM % 2 ? ENCODE_X : DECODE_X)) $ENCODE_Y ;;
      3) xdotool key --delay 30 "${keys[RANDOM % ${#keys[@]}]}" ;;
      4) xdotool type --delay 5 "monkey $RANDOM text" ;;
      5) xclip -selection clipboard -i <"$big"; xdotool key --delay 30 ctrl+v ;;
      6) printf 'bad \xff\xfe\xc3 utf8 \x01\x02\x1b ctl \xf0\x9f\x98' | xclip -selection clipboard -i
         xdotool key --delay 30 ctrl+v ;;
      7) printf '👩‍👩‍👧 Ωмега\n\ttab' | xclip -selection clipboard -i; xdotool key --delay 30 ctrl+v ;;
    esac
    kill -0 "$APP_PID" 2>/dev/null || fail "the program died: $(tail -n 20 "$WORK/stderr")"
  done
  sleep 1
  kill -0 "$APP_PID" || fail "the program died"
  timeout 30 xdotool getwindowname "$WIN" >/dev/null || fail "the window does not answer"
  close_and_expect_success "after the monkey"
}

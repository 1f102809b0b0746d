# The window test scenarios; each runs against a fresh program.

scenario_window() {
  start_app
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
  # The splash first, then the main screen on its own after 6 seconds.
  sleep 1
  [ "$(pixel $ENCODE_X $ENCODE_Y)" = "10,10,10" ] || fail "splash: ENCODE should not be drawn yet"
  sleep 5.5
  main_shown || fail "main screen did not follow the splash"
  kill "$APP_PID"
  wait "$APP_PID" || true
  APP_PID=""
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

scenario_splash_click() {
  start_app
  # The splash's clock starts a little before the first painted frame (by the
  # time its shaders take to build, long in a sanitized build): keep clear of 3.4 s.
  sleep 2
  click_at 320 300  # before the skip time: ignored
  [ "$(pixel 60 $ENCODE_Y)" = "10,10,10" ] || fail "a click before 3.4 s ended the splash"
  sleep 1.7
  click_at 320 300
  sleep 0.2
  main_shown || fail "a click after 3.4 s did not end the splash"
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
  timeout 5 xdotool getwindowname "$WIN" >/dev/null || fail "the window does not answer"
  close_and_expect_success "after the monkey"
}

# A question mark and then an emoji, a CJK ideograph, a Hangul syllable and a
# Hebrew, a Devanagari and a Thai letter: each must be drawn as itself, not as
# the "?" that stands for a missing glyph, in the input box and, after a round
# trip, in the output box.
scenario_scripts() {
  source "$(dirname "${BASH_SOURCE[0]}")/cells.sh"
  local text='?  🎉  你  안  ש  न  ส'
  start_app
  skip_splash
  # Cell rows of the first line of the input and of the output box.
  local input_line="44 108 552 22" output_line="44 338 552 22"
  check_line() {  # check_line WHERE: the cells in $WORK/cells
    local n
    n=$(wc -l <"$WORK/cells")
    [ "$n" = 7 ] || { note "$1: $n cells"; return 1; }
    local question cell
    question=$(sed -n 1p "$WORK/cells")
    while read -r cell; do
      if same_glyph "$question" "$cell"; then note "$1: a character is drawn as \"?\""; return 1; fi
    done < <(sed 1d "$WORK/cells")
    local colourful
    colourful=$(awk 'NR == 2 {print $3}' "$WORK/cells")
    [ "$colourful" -gt 20 ] || { note "$1: the emoji has $colourful coloured pixels"; return 1; }
  }
  # Waits for the frame after the paste, in which the new glyphs are baked.
  wait_line() {  # wait_line WHERE X Y W H
    local where=$1
    shift
    for _ in $(seq 30); do
      import -window root "$WORK/shot.png"
      cells "$WORK/shot.png" "$@" >"$WORK/cells"
      check_line "$where" >/dev/null && return 0
      sleep 0.2
    done
    check_line "$where" || true
    fail "$where: not every character is visible"
  }
  paste_into_input "$text"
  click_at 320 20  # away from the box, so no text cursor stands next to the last letter
  wait_line input $input_line
  [ -n "${SHOTS:-}" ] && { mkdir -p "$SHOTS"; import -window "$WIN" "$SHOTS/scripts-input.png"; }
  round_trip "$text" "key"
  xdotool mousemove 600 150
  wait_line output $output_line
  [ -n "${SHOTS:-}" ] && import -window "$WIN" "$SHOTS/scripts-output.png"
  return 0
}

# With no fonts for fontconfig to find, the program still runs, and a
# character the built-in font lacks is drawn as "?".
scenario_no_fallback_fonts() {
  source "$(dirname "${BASH_SOURCE[0]}")/cells.sh"
  printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$WORK/fonts.conf"
  APP_ENV="FONTCONFIG_FILE=$WORK/fonts.conf" start_app
  skip_splash
  paste_into_input '?  你  é'
  click_at 320 20
  for _ in $(seq 10); do
    import -window root "$WORK/shot.png"
    cells "$WORK/shot.png" 44 108 552 22 >"$WORK/cells"
    [ "$(wc -l <"$WORK/cells")" = 3 ] && break
    sleep 0.2
  done
  [ "$(wc -l <"$WORK/cells")" = 3 ] || fail "expected 3 cells, got $(wc -l <"$WORK/cells")"
  same_glyph "$(sed -n 1p "$WORK/cells")" "$(sed -n 2p "$WORK/cells")" ||
    fail "the ideograph is not drawn as \"?\""
  ! same_glyph "$(sed -n 1p "$WORK/cells")" "$(sed -n 3p "$WORK/cells")" ||
    fail "a built-in letter is drawn as \"?\""
  kill -0 "$APP_PID" || fail "the program died"
}

# Decoded messages in scripts the toolkit cannot lay out: each comes back
# exact; right-to-left text sits against the output box's right edge, Latin
# against its left, and shaped Arabic joins its letters, so its ink forms
# fewer pieces than the same letters in the input box, which draws them apart.
scenario_shaped_output() {
  start_app
  skip_splash
  local shots=${SHOTS:-$WORK}
  mkdir -p "$shots"
  local -a names=(arabic hebrew hindi-thai-emoji latin)
  local -a texts=("سلام عليكم" "שלום 123 abc עולם" "नमस्ते क्षमा สวัสดีครับ 🇺🇦 👨‍👩‍👧 👍🏽"
                  "Meet at the old mill at seven.")
  local i
  for i in "${!names[@]}"; do
    local name=${names[$i]} text=${texts[$i]}
    paste_into_input "$text"
    paste_into_key "shaped"
    import -window root "$shots/shaped-$name-input.png"
    local armoured back
    armoured=$(run_and_copy $ENCODE_X ENCODE)
    paste_into_input "$armoured"
    back=$(run_and_copy $DECODE_X DECODE)
    [ "$back" = "$text" ] || fail "$name: decoded '$back', expected '$text'"
    xdotool mousemove 600 150
    sleep 0.3
    import -window root "$shots/shaped-$name.png"
    read -r box_l box_r ink_l ink_r pieces < <("$(dirname "${BASH_SOURCE[0]}")/ink.py" "$shots/shaped-$name.png" -1)
    note "$name: box $box_l..$box_r, ink $ink_l..$ink_r, $pieces pieces"
    case $name in
      arabic)
        [ $((box_r - ink_r)) -le 8 ] || fail "arabic ink ends at $ink_r, box at $box_r"
        [ $((ink_l - box_l)) -gt 100 ] || fail "arabic ink starts at $ink_l, near the left edge"
        read -r _ _ _ _ unshaped < <("$(dirname "${BASH_SOURCE[0]}")/ink.py" "$shots/shaped-$name-input.png" 0)
        note "arabic unshaped in the input box: $unshaped pieces"
        [ "$pieces" -lt "$unshaped" ] || fail "shaped arabic in $pieces pieces, unshaped $unshaped"
        ;;
      latin)
        [ $((ink_l - box_l)) -le 8 ] || fail "latin ink starts at $ink_l, box at $box_l"
        [ $((box_r - ink_r)) -gt 100 ] || fail "latin ink ends at $ink_r, near the right edge"
        ;;
    esac
  done
}

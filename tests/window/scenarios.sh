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

# A program installed without its text engine shows the splash, then stops
# as a failing shell does, instead of drawing boxes it cannot lay out.
scenario_no_text_engine() {
  local rc=0
  mkdir -p "$WORK/alone/bin"
  cp "$BRINDOVA" "$WORK/alone/bin/brindova"
  timeout 60 "$WORK/alone/bin/brindova" 2>"$WORK/err" || rc=$?
  [ "$rc" = 1 ] || fail "exit status $rc"
  grep -q '^Error: .*brindova-text.so' "$WORK/err" || fail "stderr: $(cat "$WORK/err")"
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
  # and must survive being pasted back whole. Five lines: the input box grows
  # and moves the key box and the buttons down.
  local text line
  text=$(set +o pipefail; head -c 4000 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9 ,.;:!?()+-' | head -c 246)
  [ ${#text} = 246 ] || fail "could not make a 246-character text"
  text=$(for line in 0 1 2 3 4; do printf '%s\n' "${text:line*50:50}"; done)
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
  main_shown && fail "the splash was over before it could be closed"
  close_and_expect_success "during the splash"

  start_app
  skip_splash
  paste_into_input "closing during a run"
  paste_into_key "k"
  click_until $ENCODE_X $ENCODE_Y run_visible || fail "ENCODE started no run"
  close_and_expect_success "during a run"

  start_app
  skip_splash
  paste_into_input "#355e4a"
  paste_into_key "ostmere"
  click_until $ENCODE_X $ENCODE_Y room_shown || fail "the room did not open"
  close_and_expect_success "in a room"
}

# No URL handler at all: clicking a link changes nothing and breaks nothing.
scenario_no_url_handler() {
  APP_ENV=PATH=/nonexistent start_app
  skip_splash
  click_at 618 550
  click_at 598 550
  # Events are handled in order: once AUTO's key shows, both clicks have been.
  key_box_shot "$WORK/key-empty.png"
  click_until $AUTO_X $AUTO_Y key_box_differs_from "$WORK/key-empty.png" ||
    fail "the program stopped answering after the links"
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

# The key row: SHOW, COPY KEY and the masking on focus loss.
SHOW_X=112 COPY_KEY_X=157  # on the key row, at AUTO_Y
KEY_PATTERN='^[a-hjkmnp-zA-HJKMNP-Z2-9]{16}$'

# The key box's pixels, to tell a masked key from a shown one.
key_box_shot() {
  import -window root -crop 540x14+50+226 "$1" 2>/dev/null
}
key_box_differs_from() {
  key_box_shot "$WORK/key-now.png"
  [ "$(compare -metric AE "$1" "$WORK/key-now.png" null: 2>&1 || true)" != 0 ]
}
clipboard_is() { [ "$(get_clipboard || true)" = "$1" ]; }
clipboard_holds_a_key() { [[ "$(get_clipboard || true)" =~ $KEY_PATTERN ]]; }

# Select all in the key box and copy, as a person would.
copy_out_of_key_box() {
  click_at $KEY_X $KEY_Y
  xdotool key ctrl+a ctrl+c
  sleep 0.3
}

key_box_is() { ! key_box_differs_from "$1"; }

scenario_key_row() {
  start_app
  skip_splash
  set_clipboard "before"
  key_box_shot "$WORK/key-empty.png"
  click_until $AUTO_X $AUTO_Y key_box_differs_from "$WORK/key-empty.png" || fail "AUTO made no key"
  key_box_shot "$WORK/key-masked.png"
  copy_out_of_key_box

  # SHOW: the key box shows the text (once that is on screen, the copy
  # above has been handled too), and it copies like any text.
  click_until $SHOW_X $AUTO_Y key_box_differs_from "$WORK/key-masked.png" || fail "SHOW showed nothing"
  clipboard_is "before" || fail "a masked key was copied: '$(get_clipboard)'"
  if [ -n "${SHOTS:-}" ]; then import -window "$WIN" "$SHOTS/key-shown.png"; fi
  for _ in 1 2 3; do
    copy_out_of_key_box
    clipboard_holds_a_key && break
  done
  clipboard_holds_a_key || fail "the shown key copied as '$(get_clipboard)'"
  local key
  key=$(get_clipboard)
  note "the shown key is $key"

  # HIDE, then COPY KEY: exactly the key, and the box stays masked.
  click_until $SHOW_X $AUTO_Y key_box_is "$WORK/key-masked.png" || fail "HIDE did not mask the key"
  set_clipboard "before"
  click_until $COPY_KEY_X $AUTO_Y clipboard_is "$key" || fail "COPY KEY gave '$(get_clipboard)'"
  key_box_is "$WORK/key-masked.png" || fail "COPY KEY changed the key box"

  # Shown, then another window takes the focus: the key is masked again.
  click_until $SHOW_X $AUTO_Y key_box_differs_from "$WORK/key-masked.png" || fail "SHOW showed nothing"
  xmessage -geometry +700+600 "elsewhere" &
  local other=$!
  local other_win
  other_win=$(timeout 10 xdotool search --sync --class Xmessage | head -n1) || fail "no other window"
  xdotool windowfocus --sync "$other_win"
  for _ in $(seq 20); do
    key_box_is "$WORK/key-masked.png" && break
    sleep 0.2
  done
  key_box_is "$WORK/key-masked.png" || fail "losing focus left the key shown"
  kill $other

  # Closing with the key on the clipboard takes it back (unseen without a
  # clipboard manager) and still ends cleanly.
  set_clipboard "before"
  click_until $COPY_KEY_X $AUTO_Y clipboard_is "$key" || fail "COPY KEY gave '$(get_clipboard)'"
  close_and_expect_success "with the key on the clipboard"
}

# Presses COPY until the clipboard holds $1.
copy_output_until() { press_copy_until clipboard_is "$1" || fail "COPY did not put '$1' on the clipboard"; }

# What the clipboard offers: its targets, one line each; nothing without an owner.
clipboard_targets() { xclip -o -selection clipboard -t TARGETS 2>/dev/null; }
clipboard_has_owner() { xclip -o -selection clipboard -t TARGETS >/dev/null 2>&1; }
clipboard_hint() { xclip -o -selection clipboard -t x-kde-passwordManagerHint 2>/dev/null; }
# Byte for byte, U+0000 included (the shell's own strings end at one).
clipboard_equals_file() { xclip -o -selection clipboard 2>/dev/null | cmp -s - "$1"; }

# Presses COPY until `check` succeeds (the button sits below an output box
# whose height follows the text).
press_copy_until() {
  for _ in 1 2 3; do
    for y in $(seq 390 6 540); do
      click_at 320 "$y"
      "$@" && return 0
    done
  done
  return 1
}

# Waits a whole interval and a little more, failing as soon as `check` fails.
holds_for_the_interval() {
  local what=$1 since=$SECONDS
  shift
  while [ $((SECONDS - since)) -lt 47 ]; do
    "$@" || fail "$what after $((SECONDS - since)) s"
    sleep 2
  done
}

# A decoded text copied carries the password managers' hint and is the exact
# text, U+0000 included; after 45 seconds the clipboard has no owner, rather
# than an empty text. An encoded message copied has no hint and stays. A text
# another program copied in the meantime stays. Waits the interval three
# times, for real.
scenario_secret_clipboard() {
  [ -n "$CODEC_TOOL" ] || fail "needs the codec tool"
  start_app
  skip_splash
  printf 'the mill\0at seven' >"$WORK/secret"
  local message
  message=$("$CODEC_TOOL" encode lantern <"$WORK/secret")
  paste_into_input "$message"
  paste_into_key "lantern"
  click_until $DECODE_X $ENCODE_Y run_visible || fail "DECODE started no run"
  press_copy_until clipboard_equals_file "$WORK/secret" ||
    fail "COPY did not put the decoded text on the clipboard whole: $(get_clipboard | od -c | head -3)"
  local copied_at=$SECONDS
  clipboard_targets | grep -qx x-kde-passwordManagerHint ||
    fail "no hint among the targets: $(clipboard_targets | tr '\n' ' ')"
  [ "$(clipboard_hint)" = secret ] || fail "the hint reads '$(clipboard_hint)'"
  ! clipboard_targets | grep -qx SAVE_TARGETS || fail "SAVE_TARGETS offered"
  note "decoded text copied with its hint; waiting for it to go"
  while clipboard_has_owner; do
    [ $((SECONDS - copied_at)) -lt 60 ] || fail "the decoded text was still there after 60 s"
    sleep 0.5
  done
  local gone_after=$((SECONDS - copied_at))
  note "gone after $gone_after s"
  [ "$gone_after" -ge 44 ] || fail "the decoded text went after $gone_after s, before the interval"
  ! xclip -o -selection clipboard >/dev/null 2>&1 || fail "the clipboard still gives a text"

  # An encoded message: no hint, and it stays.
  local text="the mill at seven"
  paste_into_input "$text"
  local armoured
  armoured=$(run_and_copy $ENCODE_X ENCODE)
  ! clipboard_targets | grep -qx x-kde-passwordManagerHint || fail "a message offered with the hint"
  note "message copied; waiting past the interval"
  holds_for_the_interval "the message left the clipboard" clipboard_is "$armoured"

  # The message is still on the clipboard: paste it back and decode; then
  # another program copies over the decoded text, and its copy stays.
  paste_into_box $INPUT_X $INPUT_Y "$INPUT_BOX"
  click_until $DECODE_X $ENCODE_Y run_visible || fail "DECODE started no run"
  copy_output_until "$text"
  set_clipboard "copied elsewhere"
  note "another program copied over the decoded text; waiting past the interval"
  holds_for_the_interval "the other program's text was taken" clipboard_is "copied elsewhere"
  kill -0 "$APP_PID" || fail "the program died"
}

# Another program owns the clipboard and never answers: a paste gives up on
# it and the window keeps drawing; closing still ends cleanly.
scenario_silent_clipboard_owner() {
  [ -n "$X11_SILENT_OWNER" ] || fail "needs x11_silent_owner"
  start_app
  skip_splash
  "$X11_SILENT_OWNER" >"$WORK/silent" &
  local silent=$!
  owner_ready() { grep -q owner "$WORK/silent"; }
  wait_until 10 owner_ready || fail "the silent owner did not take the clipboard"
  click_at $INPUT_X $INPUT_Y
  input_box_shot() { import -window root -crop 540x40+50+100 "$1" 2>/dev/null; }
  input_box_changed() {
    input_box_shot "$WORK/input-now.png"
    [ "$(compare -metric AE "$WORK/input-before.png" "$WORK/input-now.png" null: 2>&1 || true)" != 0 ]
  }
  input_box_shot "$WORK/input-before.png"
  xdotool key ctrl+v
  # Typed after the paste: drawn only if the window came back from it.
  xdotool type --delay 50 "still here"
  wait_until 10 input_box_changed || { kill $silent; fail "the window froze on the paste"; }
  # Again, a few times: each paste costs at most the read limit.
  for _ in 1 2 3; do xdotool key ctrl+v; done
  key_box_shot "$WORK/key-empty.png"
  click_until $AUTO_X $AUTO_Y key_box_differs_from "$WORK/key-empty.png" ||
    { kill $silent; fail "AUTO did nothing after the pastes"; }
  kill $silent
  close_and_expect_success "after pastes from a silent owner"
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

# With no fonts for fontconfig to find, the program still runs on its own
# face, and a character no face has is drawn as Pango's box with its code:
# neither left out nor mistaken for another character.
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
  local question ideograph letter
  question=$(sed -n 1p "$WORK/cells")
  ideograph=$(sed -n 2p "$WORK/cells")
  letter=$(sed -n 3p "$WORK/cells")
  ! same_glyph "$question" "$ideograph" || fail "the ideograph is drawn as \"?\""
  ! same_glyph "$letter" "$ideograph" || fail "the ideograph is drawn as the letter"
  [ "$(echo "$ideograph" | awk '{print $2}')" -gt "$(echo "$letter" | awk '{print $2}')" ] ||
    fail "the ideograph's box is no wider than a letter"
  kill -0 "$APP_PID" || fail "the program died"
}

# Messages in many scripts through both boxes: each comes back exact;
# right-to-left text sits against the box's right edge, Latin against its
# left, in the input box as in the output box; Arabic is joined in both, so
# its ink forms as few pieces where it is typed as where it is read.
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
    # The output as drawn once the pointer has left COPY, looked at until it
    # passes or for 10 s: the output's layout may take a frame more.
    local tries=0
    until shaped_output_ok "$name" "$shots"; do
      tries=$((tries + 1))
      [ $tries -lt 50 ] || fail "$SHAPED_FAULT"
      sleep 0.2
    done
  done
}

# The output box's ink for one text of scenario_shaped_output; sets
# SHAPED_FAULT and fails while it does not sit and join as it should.
shaped_output_ok() {
  local name=$1 shots=$2 ink box_l box_r ink_l ink_r pieces
  ink="$(dirname "${BASH_SOURCE[0]}")/ink.py"
  import -window root "$shots/shaped-$name.png"
  read -r box_l box_r ink_l ink_r pieces < <("$ink" "$shots/shaped-$name.png" -1)
  SHAPED_FAULT="$name: box $box_l..$box_r, ink $ink_l..$ink_r, $pieces pieces"
  case $name in
    arabic)
      # As typed into the input box, the same text sits and joins the same way.
      local in_l in_r in_ink_l in_ink_r in_pieces
      read -r in_l in_r in_ink_l in_ink_r in_pieces < <("$ink" "$shots/shaped-$name-input.png" 0)
      if [ $((box_r - ink_r)) -gt 8 ]; then
        SHAPED_FAULT="arabic ink ends at $ink_r, box at $box_r"
      elif [ $((ink_l - box_l)) -le 100 ]; then
        SHAPED_FAULT="arabic ink starts at $ink_l, near the left edge"
      elif [ $((in_r - in_ink_r)) -gt 8 ]; then
        SHAPED_FAULT="arabic typed ends at $in_ink_r, box at $in_r"
      elif [ $((in_ink_l - in_l)) -le 100 ]; then
        SHAPED_FAULT="arabic typed starts at $in_ink_l, near the left edge"
      elif [ "$in_pieces" != "$pieces" ]; then
        SHAPED_FAULT="arabic typed in $in_pieces pieces, read in $pieces"
      else
        SHAPED_FAULT=""
      fi
      ;;
    latin)
      if [ $((ink_l - box_l)) -gt 8 ]; then
        SHAPED_FAULT="latin ink starts at $ink_l, box at $box_l"
      elif [ $((box_r - ink_r)) -le 100 ]; then
        SHAPED_FAULT="latin ink ends at $ink_r, near the right edge"
      else
        SHAPED_FAULT=""
      fi
      ;;
    *) SHAPED_FAULT="" ;;
  esac
  [ -z "$SHAPED_FAULT" ] && note "$name: box $box_l..$box_r, ink $ink_l..$ink_r, $pieces pieces"
  [ -z "$SHAPED_FAULT" ]
}

# Editing as a person would: one Backspace takes a whole family, a click in
# a word puts the caret there, Tab and Shift+Tab move between the boxes, and
# the masked key box draws one bullet per cluster. Each is read back through
# the clipboard (select all, copy) or the pixels.
scenario_text_editing() {
  source "$(dirname "${BASH_SOURCE[0]}")/cells.sh"
  start_app
  skip_splash
  copy_input() {
    set_clipboard "none"
    click_at 560 "$INPUT_Y"  # the box's empty right side: the caret goes to the end
    xdotool key ctrl+a ctrl+c
  }

  paste_into_input $'\U0001F469\u200d\U0001F469\u200d\U0001F467'
  xdotool key BackSpace
  xdotool type x
  copy_input
  wait_until 5 clipboard_is "x" || fail "one Backspace and x left '$(get_clipboard)'"

  # Presses of one key arriving together, as from a fast typist on a slow
  # frame: each counts. The program is stopped while they are sent, so all
  # three wait for the same frame; 30 ms apart, so none looks like the
  # server's own key repeat.
  paste_into_input "abcdef"
  kill -STOP "$APP_PID"
  xdotool key --delay 30 BackSpace BackSpace BackSpace
  kill -CONT "$APP_PID"
  copy_input
  wait_until 5 clipboard_is "abc" || fail "three Backspaces at once left '$(get_clipboard)'"

  # Ten letters; a click 4.3 cells in is inside the fifth, nearer its left edge.
  paste_into_input "abcdefghij"
  click_at 320 20
  import -window root "$WORK/letters.png"
  local box_l box_r ink_l ink_r pieces
  read -r box_l box_r ink_l ink_r pieces < <("$(dirname "${BASH_SOURCE[0]}")/ink.py" "$WORK/letters.png" 0)
  local x
  x=$(awk -v l="$ink_l" -v r="$ink_r" 'BEGIN { printf "%d", l + (r - l) * 4.3 / 10 }')
  note "letters' ink $ink_l..$ink_r; clicking at $x"
  click_at "$x" 116
  xdotool type X
  copy_input
  wait_until 5 clipboard_is "abcdXefghij" || fail "a click in the word put X at: '$(get_clipboard)'"

  # Tab to the key box and Shift+Tab back, typing in each.
  paste_into_input "a"
  xdotool key End Tab
  xdotool type b
  xdotool key shift+Tab
  xdotool type c
  copy_input
  wait_until 5 clipboard_is "ac" || fail "the input box holds '$(get_clipboard)'"
  set_clipboard "none"
  click_until $COPY_KEY_X $AUTO_Y clipboard_is "b" || fail "the key box holds '$(get_clipboard)'"

  # One bullet per cluster: two letters, a family, a flag.
  paste_into_key $'ab\U0001F469\u200d\U0001F469\u200d\U0001F467\U0001F1EB\U0001F1F7'
  click_at 320 20
  local n=0
  for _ in $(seq 20); do
    import -window root "$WORK/key.png"
    CELL_GAP=2 cells "$WORK/key.png" 44 226 540 14 >"$WORK/cells"
    n=$(wc -l <"$WORK/cells")
    [ "$n" = 4 ] && break
    sleep 0.2
  done
  [ "$n" = 4 ] || fail "the key box shows $n marks for 4 clusters"
  local first cell
  first=$(sed -n 1p "$WORK/cells")
  while read -r cell; do
    same_glyph "$first" "$cell" || fail "the masks differ"
  done < <(sed 1d "$WORK/cells")
}

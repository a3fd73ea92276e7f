# Starting an X server for a script's test (sourced).
#   start_xvfb SIZE LOG   starts Xvfb with one screen of SIZE (e.g. 640x480x24) on a free display,
#                         its output in LOG; sets xvfb_pid and display (the number, without ":").
#                         Returns 1 when it did not start.
start_xvfb() {
  local display_fd
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 "$1" -nolisten tcp -noreset > "$2" 2>&1 &
  xvfb_pid=$!
  display=
  for _ in $(seq 100); do
    read -r -t 0.1 -u "$display_fd" display && break
  done
  exec {display_fd}<&-
  [ -n "$display" ]
}

#!/usr/bin/env bash
# Runs a command under an X server of its own, for the GL test suites that
# CTest starts side by side. The server picks a free display itself
# (-displayfd) and writes its number once it accepts connections, so two
# runs never share one: picking a free number first and starting the server
# after (as xvfb-run -a does) can hand two runs the same number, and one of
# them then meets the other's server with the wrong cookie ("could not
# connect to display").
set -u
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$number_file" 2> /dev/null &
server=$!
display=
# A busy machine can take a while to start the server: wait up to a minute.
for _ in $(seq 1 1200); do
  if IFS= read -r display < "$number_file" && [ -n "$display" ]; then
    break
  fi
  display=
  kill -0 "$server" 2> /dev/null || break
  sleep 0.05
done
rm -f "$number_file"
if [ -z "$display" ]; then
  echo "The X server for this test did not start." >&2
  kill "$server" 2> /dev/null
  exit 1
fi
DISPLAY=":$display" "$@"
status=$?
kill "$server" 2> /dev/null
wait "$server" 2> /dev/null
exit $status

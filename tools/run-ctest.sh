# Sourced by the scripts that run the suite. `run_ctest COMMAND...` runs the command (ctest, with
# what goes before it) in a session of its own, so that a quit signal reaches the suite only through
# this script: each of SIGINT, SIGTERM and SIGHUP that the script was not started ignoring is passed
# on to the suite's whole process group, as a terminal sends it; one that it ignores (SIGHUP under
# nohup) never reaches ctest or its entries. ctest starts each entry with every signal at its
# default, so a hang-up sent to its group at the moment it starts one would end that entry whatever
# ctest ignores. Once the suite has ended on a signal passed on, the script ends on it too.
run_ctest() {
  # bash starts a command put in the background with SIGINT and SIGQUIT ignored, when they were not
  # ignored before: they go back to what the script started with.
  (
    trap - INT QUIT
    exec setsid "$@"
  ) &
  local suite=$! status=0 signal
  received=
  for signal in INT TERM HUP; do
    # bash sets no trap for a signal ignored at the script's start: it stays ignored.
    trap "received=$signal; kill -$signal -- -$suite 2>/dev/null" "$signal"
  done
  # A trapped signal ends the wait early: wait again until the suite itself has ended.
  while :; do
    status=0
    wait "$suite" || status=$?
    kill -0 "$suite" 2>/dev/null || break
  done
  trap - INT TERM HUP
  if [[ -n "$received" ]]; then
    kill -"$received" $$
  fi
  return "$status"
}

# Sourced by the scripts that build and run the suite. `in_own_session COMMAND...` runs the command
# in a session of its own, so that a quit signal reaches it only through this script: each of
# SIGINT, SIGTERM and SIGHUP that the script was not started ignoring is passed on to the command's
# whole process group, as a terminal sends it; one that the script ignores (SIGHUP under nohup)
# never reaches the command or what it starts. Neither ninja nor ctest keeps what it was started
# ignoring: ninja handles SIGHUP as an interrupt, and ctest starts each entry with every signal at
# its default, so that a hang-up sent to its group at the moment it starts one would end that entry.
# Once the command has ended on a signal passed on, the script ends on it too.
in_own_session() {
  # bash starts a command put in the background with SIGINT and SIGQUIT ignored, when they were not
  # ignored before: they go back to what the script started with.
  (
    trap - INT QUIT
    exec setsid "$@"
  ) &
  local command=$! status=0 signal
  received=
  for signal in INT TERM HUP; do
    # bash sets no trap for a signal ignored at the script's start: it stays ignored.
    trap "received=$signal; kill -$signal -- -$command 2>/dev/null" "$signal"
  done
  # A trapped signal ends the wait early: wait again until the command itself has ended.
  while :; do
    status=0
    wait "$command" || status=$?
    kill -0 "$command" 2>/dev/null || break
  done
  trap - INT TERM HUP
  if [[ -n "$received" ]]; then
    kill -"$received" $$
  fi
  return "$status"
}

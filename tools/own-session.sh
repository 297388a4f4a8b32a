# Sourced by the scripts that build and run the suite. `in_own_session COMMAND...` runs the command
# in a session of its own, led by tools/session-leader.sh, and returns its status. docs/TESTING.md
# ("Quit signals") says why, and what reaches the command in each way a run can be ended.
in_own_session() {
  pass_signals_on_to_the_session
  start_the_session "$@"
  wait_for_the_session
  stop_passing_signals_on
  end_as_the_session_ended
}

# The leader makes the session and runs the command in it, and it ends the whole session should this
# script die without a word (SIGKILL): the parent-death signal (setpriv) tells it so. bash starts a
# command put in the background with SIGINT and SIGQUIT ignored: they go back to what the script
# started with before the exec.
start_the_session() {
  local leader
  leader=$(dirname "${BASH_SOURCE[0]}")/session-leader.sh
  (
    trap - INT QUIT
    exec setsid setpriv --pdeathsig USR1 -- bash "$leader" "$$" "$@"
  ) &
  session=$!
  # A signal that came before the session had a leader is passed on now.
  if [[ -n "$received" ]]; then
    pass_on "$received"
  fi
}

# Each quit signal the script was not started ignoring goes on to the command's process group, as a
# terminal sends it (bash sets no trap for a signal ignored at the script's start, so SIGHUP under
# nohup never reaches the command). Ctrl-Z pauses the whole session with the script.
pass_signals_on_to_the_session() {
  local signal
  session= received=
  for signal in INT TERM HUP; do
    trap "pass_on $signal" "$signal"
  done
  trap pause_with_the_session TSTP
}

# In the moment before setsid there is no group yet: the signal goes to the leader-to-be alone. Once
# the leader has ended there is neither: the script still ends by the signal.
pass_on() {
  received=$1
  [[ -n "$session" ]] || return 0
  kill -"$1" -- -"$session" 2>/dev/null || kill -"$1" "$session" 2>/dev/null || :
}

# The leader itself is left running, so that the script's death while paused still ends the session.
pause_with_the_session() {
  [[ -z "$session" ]] || signal_the_session STOP
  kill -STOP $$
  [[ -z "$session" ]] || signal_the_session CONT
}

signal_the_session() {
  local pid
  for pid in $(pgrep -s "$session"); do
    [[ "$pid" == "$session" ]] || kill -"$1" "$pid" 2>/dev/null || :
  done
}

# A trapped signal ends the wait early: wait again until the leader itself has ended.
wait_for_the_session() {
  while :; do
    status=0
    wait "$session" || status=$?
    kill -0 "$session" 2>/dev/null || break
  done
}

stop_passing_signals_on() {
  trap - INT TERM HUP TSTP
}

end_as_the_session_ended() {
  if [[ -n "$received" ]]; then
    kill -"$received" $$
  fi
  return "$status"
}

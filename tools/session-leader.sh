#!/usr/bin/env bash
# session-leader.sh SCRIPT_PID COMMAND...: the first process of a session that tools/own-session.sh
# makes. It runs the command, and it is the one left to end everything in the session when the
# script that started it dies without a word (a SIGKILL of it or of its group): setpriv asked the
# kernel for SIGUSR1 at that death. What the command leaves running when it ends goes too, so that a
# run leaves nothing behind.
#
# Must come first: a death between setpriv's request and this trap ends the leader by SIGUSR1's
# default, before it has started anything.
trap 'end_the_session; exit 1' USR1
script=$1
shift

# Every live process of the session but this leader and the subshell that lists them (when called
# in a $(...)). pgrep never lists itself; an ended process not yet reaped (state Z) is left out.
others_in_the_session() {
  local pid stat
  for pid in $(pgrep -s $$); do
    [[ "$pid" == $$ || "$pid" == "$BASHPID" ]] && continue
    { stat=$(<"/proc/$pid/stat"); } 2>/dev/null || continue
    stat=${stat##*) }
    [[ "${stat%% *}" == Z ]] || echo "$pid"
  done
}

# The command first, so that it starts nothing new while the others go; SIGKILL, since whoever
# killed the script wanted the run gone.
end_the_session() {
  kill -KILL "$command" 2>/dev/null || :
  kill -KILL $(others_in_the_session) 2>/dev/null || :
}

# The script died before setpriv asked for the signal: no one is there to wait for the command.
[[ "$PPID" == "$script" ]] || exit 1

# The quit signals the script passes on reach the whole group, this leader too: it waits on, and the
# command handles them. A signal ignored at the script's start stays ignored here and in the command.
trap : INT TERM HUP
(
  trap - INT QUIT
  exec "$@"
) &
command=$!

# A trapped signal ends the wait early: wait again until the command itself has ended.
while :; do
  status=0
  wait "$command" || status=$?
  kill -0 "$command" 2>/dev/null || break
done

# What the command's own processes end as they go (a test's display server, on its parent's death)
# may take a moment.
left=$(others_in_the_session)
if [[ -n "$left" ]]; then
  sleep 1
  left=$(others_in_the_session)
fi
if [[ -n "$left" ]]; then
  echo "$(basename "$1") ended leaving processes of its own running (PIDs" $left"): they are ended" >&2
  end_the_session
fi
exit "$status"

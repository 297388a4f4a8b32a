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

# The command first and at once, so that it starts nothing new while the others go. The others get
# SIGTERM (and SIGCONT, should they be paused) and a moment to end as they do: an X server a test
# started removes its socket file then, which a SIGKILL would leave behind, holding its display
# number until /tmp is cleaned. What is still there after it is killed.
end_the_session() {
  local left waited
  [[ -z "${command:-}" ]] || kill -KILL "$command" 2>/dev/null || :
  left=$(others_in_the_session)
  [[ -n "$left" ]] || return 0
  kill -TERM $left 2>/dev/null || :
  kill -CONT $left 2>/dev/null || :
  for ((waited = 0; waited < 20; ++waited)); do
    sleep 0.1
    left=$(others_in_the_session)
    [[ -n "$left" ]] || return 0
  done
  kill -KILL $left 2>/dev/null || :
}

# The program a step runs, past the wrappers that start it: sudo (tools/as-caller.sh ends its
# options with --) and env with its variables.
name_of_the_command() {
  local first=$1
  while (($#)); do
    case ${1##*/} in
      sudo)
        while (($#)) && [[ "$1" != -- ]]; do shift; done
        (($#)) && shift
        ;;
      env)
        shift
        while (($#)) && [[ "$1" == -* || "$1" == *=* ]]; do shift; done
        ;;
      *)
        echo "${1##*/}"
        return
        ;;
    esac
  done
  echo "${first##*/}"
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
  echo "$(name_of_the_command "$@") ended leaving processes of its own running (PIDs" $left"): they are ended" >&2
  end_the_session
fi
exit "$status"

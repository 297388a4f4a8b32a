#!/usr/bin/env bash
# Rewrites a dependency file so that the paths under the build folder and under the source folder are
# relative to the build folder, where ninja runs. ninja 1.11 ends a path in a dependency file at any
# character it does not know (a quote, &, *, ?, ...) and reads no escape for them: a clone whose path
# holds one would depend on files that do not exist, and every build would compile everything again.
# The path from the build folder to the sources (../ for a build folder inside the clone) holds none.
# tools/ClonePath.cmake sets it up, only for such paths:
#   relative-deps.sh --build=BUILD --source=SOURCE --source-from-build=PATH COMPILER ARGUMENT...
#     runs the compiler (its output and its exit status pass through untouched), then rewrites the
#     dependency file that follows its -MF;
#   relative-deps.sh --build=BUILD --source=SOURCE --source-from-build=PATH --depfile FILE
#     rewrites FILE (a custom command's, written as the compiler writes them).
# The folders come after an option's name because ninja runs the command through the shell, and
# CMake quotes neither ? nor brackets: a bare "/home/me/clone?" would be a pattern that also matches
# a folder "clones" beside it, and split into two words. No file's name starts with "--build=".
set -u
build=${1#--build=} source=${2#--source=} source_from_build=${3#--source-from-build=}
shift 3

# A path as gcc writes it in a dependency file: a space or a tab after a backslash, # after a
# backslash, $ doubled. (A clone's path holds no backslash: CMake cannot use one.)
escaped() {
  local path=$1
  path=${path//'$'/'$$'}
  path=${path//'#'/'\#'}
  path=${path//' '/'\ '}
  path=${path//$'\t'/$'\\\t'}
  printf '%s' "$path"
}

# Every path in the file starts a line or follows a space. The build folder goes first: it may lie
# inside the source folder. Byte by byte: bash's substitutions in a UTF-8 locale cost ten times more
# once the text holds a letter outside ASCII (the é of "Projets d'été"), and paths are bytes anyway.
# Only here: the compiler keeps the caller's locale for its messages.
rewrite() {
  local LC_ALL=C
  local file=$1 text=
  [[ -f "$file" ]] || return 0
  IFS= read -r -d '' text <"$file"
  local from to
  text=" ${text//$'\n'/$'\n' }"
  from=$(escaped "$build/") to=
  text=${text//" $from"/" $to"}
  from=$(escaped "$source/") to=$(escaped "${source_from_build:+$source_from_build/}")
  text=${text//" $from"/" $to"}
  text=${text//$'\n' /$'\n'}
  printf '%s' "${text# }" >"$file"
}

if [[ "${1:-}" == --depfile ]]; then
  rewrite "$2"
  exit
fi

depfile=
previous=
for argument in "$@"; do
  if [[ "$previous" == -MF ]]; then
    depfile=$argument
  elif [[ "$argument" == -MF?* ]]; then
    depfile=${argument#-MF}
  fi
  previous=$argument
done
status=0
"$@" || status=$?
if ((status == 0)) && [[ -n "$depfile" ]]; then
  rewrite "$depfile"
fi
exit "$status"

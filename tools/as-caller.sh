# Sourced by the scripts that install packages and then build. Under sudo it sets as_caller to the
# prefix that runs a command as the user who called sudo, keeping the variables a window needs, so
# that only apt-get runs as root and the build folders stay the caller's; otherwise as_caller is
# empty and commands run as they are. Other variables a command needs go through `env` after it.
as_caller=()
if ((EUID == 0)) && [[ -n "${SUDO_USER:-}" && "${SUDO_USER}" != root ]]; then
  as_caller=(sudo -u "$SUDO_USER" --preserve-env=DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR --)
fi

# A build folder an earlier run left to another user (root, before the scripts ran the build as the
# caller) would stop the build with "permission denied" halfway. Under sudo it is handed back to the
# caller; without sudo, the script stops at once and says how to mend it. A build folder configured
# at another path is started over.
claim_build_folder() {
  local folder=$1
  [[ -e "$folder" ]] || return 0
  if ((${#as_caller[@]})); then
    if [[ -n "$(find "$folder" ! -user "$SUDO_USER" -print -quit)" ]]; then
      echo "$folder: handing it back to $SUDO_USER (an earlier run left files of another user in it)" >&2
      chown -R "$SUDO_USER:$(id -gn "$SUDO_USER")" "$folder"
    fi
  elif ((EUID != 0)) && [[ -n "$(find "$folder" ! -user "$(id -un)" -print -quit)" ]]; then
    echo "$folder holds files of another user (left by an earlier run as root): run this script under sudo once, or remove $folder" >&2
    exit 1
  fi
  # A tree configured at another path (the clone renamed since, as the refusal of a path asks, or
  # moved) would stop CMake at once: it is started over.
  local made
  made=$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' "$folder/CMakeCache.txt" 2>/dev/null) || :
  if [[ -n "$made" && ! "$made" -ef "$folder" ]]; then
    echo "$folder was made by a configure at $made: starting it over" >&2
    rm -rf -- "$folder"
  fi
}

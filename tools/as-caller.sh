# Sourced by the scripts that install packages and then build. Under sudo it sets as_caller to the
# prefix that runs a command as the user who called sudo, keeping the variables a window needs, so
# that only apt-get runs as root and the build folders stay the caller's; otherwise as_caller is
# empty and commands run as they are. Other variables a command needs go through `env` after it.
as_caller=()
if ((EUID == 0)) && [[ -n "${SUDO_USER:-}" && "${SUDO_USER}" != root ]]; then
  as_caller=(sudo -u "$SUDO_USER" --preserve-env=DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR --)
fi

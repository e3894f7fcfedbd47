# Sourced by the set-up scripts: makes sure Debian packages are installed.
#   ensure_packages WHO "APT FLAGS" PACKAGE...
# As root it installs only the missing ones, after an apt-get update; anyone else is told
# which are missing and how to install them, and the calling script stops.
ensure_packages() {
  local who=$1 flags=$2
  shift 2
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "$who: dpkg-query not found; this set-up needs Debian 12 with these packages:" >&2
    echo "  $*" >&2
    exit 1
  fi
  local missing=() p
  for p in "$@"; do
    if [[ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)" != "installed" ]]; then
      missing+=("$p")
    fi
  done
  ((${#missing[@]} > 0)) || return 0
  if [[ "$(id -u)" == 0 ]]; then
    echo "$who: installing ${missing[*]}"
    apt-get update
    # shellcheck disable=SC2086 # the flags are words on purpose
    DEBIAN_FRONTEND=noninteractive apt-get install -y $flags "${missing[@]}"
  else
    echo "$who: these packages are missing: ${missing[*]}" >&2
    echo "$who: install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

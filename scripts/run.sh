#!/usr/bin/env bash
# Builds the program and starts it. With --demo it first starts the fake
# back end on 127.0.0.1 with sample data and points the program at it.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build="$root/build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREVANT_TESTS=OFF -DBREVANT_BENCH=OFF >/dev/null
cmake --build "$build" --target brevant fake_backend

demo=0
args=()
for arg in "$@"; do
  if [ "$arg" = "--demo" ]; then demo=1; else args+=("$arg"); fi
done

if [ "$demo" = 1 ]; then
  url_file="$(mktemp)"
  "$build/tools/fake_backend/fake_backend" --data "$root/tools/fake_backend/demo_data.json" >"$url_file" &
  backend=$!
  trap 'kill "$backend" 2>/dev/null || true; rm -f "$url_file"' EXIT
  for _ in $(seq 1 100); do
    [ -s "$url_file" ] && break
    sleep 0.1
  done
  url="$(head -n 1 "$url_file")"
  [ -n "$url" ] || { echo "run: the fake back end did not start" >&2; exit 1; }
  echo "run: fake back end at $url"
  args+=(--server "$url")
fi

# Saved sign-ins live in the desktop's Secret Service. Where none answers
# (a bare session, a remote shell), the program runs on a private session
# bus with a keyring of its own: a throwaway one for the demonstration, else
# the user's keyring, unlocked with the password typed here.
secret_service_ready() {
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] &&
    dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
      org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1
}

program=("$build/src/brevant" "${args[@]+"${args[@]}"}")
if secret_service_ready; then
  "${program[@]}"
  exit $?
fi

keyring_password=""
if [ "$demo" = 1 ]; then
  keyring_home="$(mktemp -d)"
  trap 'kill "$backend" 2>/dev/null || true; rm -f "$url_file"; rm -rf "$keyring_home"' EXIT
  export XDG_DATA_HOME="$keyring_home"
  keyring_password="$(head -c 24 /dev/urandom | base64)"
elif [ -t 0 ]; then
  echo "run: no Secret Service is running; starting a private one for the saved sign-ins."
  read -rsp "Keyring password: " keyring_password
  echo
fi
printf '%s' "$keyring_password" | dbus-run-session -- sh -c \
  'gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$@" </dev/null' _ "${program[@]}"

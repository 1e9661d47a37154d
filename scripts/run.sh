#!/usr/bin/env bash
# Builds the program and starts it. With --demo it first starts the fake
# back end over HTTPS on 127.0.0.1, with sample data, the virtual receipt
# printer and a local SMTP server, and starts the program with device
# settings of its own that name that server and that printer, and with a
# virtual camera showing codes; the fake back end names the SMTP server for
# document e-mails.
set -euo pipefail
source "$(dirname "$0")/common.sh"

demo=0
for arg in "$@"; do
  case "$arg" in
    --demo) demo=1 ;;
    *) echo "run: unknown option $arg (the only one is --demo)" >&2; exit 2 ;;
  esac
done

build="$root/build"
options=(-DBREVANT_TESTS=OFF -DBREVANT_BENCH=OFF)
if [ "$demo" = 1 ]; then
  # The demonstration build's built-in server is the local fake back end, so
  # the "Teste" sign-in reaches it too.
  port="${BREVANT_DEMO_PORT:-47300}"
  build="$root/build-demo"
  # The EU VAT check too: the fake back end answers it from its register.
  options+=(-DBREVANT_DEFAULT_SERVER="127.0.0.1:$port" -DBREVANT_VIES_HOST="127.0.0.1:$port")
  # The assistant and its answer ratings too.
  options+=(-DBREVANT_AI_HOST="127.0.0.1:$port" -DBREVANT_AI_FEEDBACK_HOST="127.0.0.1:$port")
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${options[@]}" >/dev/null
targets=(brevant fake_backend virtual_printer)
# The demo's camera: pictures of the demo articles' codes, drawn by the build.
if [ "$demo" = 1 ]; then targets+=(demo_camera_frames); fi
cmake --build "$build" --target "${targets[@]}"

cleanup=()
trap 'for c in "${cleanup[@]+"${cleanup[@]}"}"; do eval "$c"; done' EXIT

# Waits until a helper started in the background has written its address
# line into a file; fails when the helper ends first.
wait_for_address() { # file pid what
  for _ in $(seq 1 100); do
    [ -s "$1" ] && return 0
    kill -0 "$2" 2>/dev/null || { echo "run: $3 did not start" >&2; exit 1; }
    sleep 0.1
  done
}

if [ "$demo" = 1 ]; then
  home="$(mktemp -d)"
  cleanup+=("rm -rf '$home'")
  # Settings, saved sign-ins, keyring and article image cache of the
  # demonstration only: pictures cached from another server never stand in
  # for the demo's articles of the same code.
  export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$home/tls"
  (
    cd "$home/tls"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=BrevantDemoCA \
      -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1 2>/dev/null
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' >ext.cnf
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 \
      -extfile ext.cnf 2>/dev/null
  )
  # The program trusts the demonstration authority through its one
  # mechanism for extra authorities; certificates are still checked.
  export BREVANT_EXTRA_CA_FILE="$home/tls/ca.pem"
  echo "run: demo certificate authority in $BREVANT_EXTRA_CA_FILE (while the demo runs)"
  # Receipts print on the virtual printer: each ticket as text and PNG here.
  printed="${BREVANT_DEMO_PRINTS:-$build/printed-receipts}"
  "$build/tools/virtual_printer/virtual_printer" --port "${BREVANT_DEMO_PRINTER_PORT:-47301}" --paper 80 \
    --out "$printed" --address-file "$home/printer" >/dev/null &
  printer=$!
  cleanup+=("kill $printer 2>/dev/null || true")
  wait_for_address "$home/printer" "$printer" "the virtual printer (port busy?)"
  echo "run: virtual printer at $(head -n 1 "$home/printer"), tickets in $printed"
  # The camera pages read from a virtual camera that shows the drawn codes
  # one after the other, a second each.
  export BREVANT_VIRTUAL_CAMERA="${BREVANT_VIRTUAL_CAMERA:-$build/demo-camera}"
  # The map's web engine will not start as root with its sandbox on; the
  # demo, run as root, shows the embedded map without it.
  if [ "$(id -u)" -eq 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
  fi
  echo "run: virtual camera showing $BREVANT_VIRTUAL_CAMERA"
  # E-mail: a local SMTP server with STARTTLS, under the demo authority's
  # certificate and a login made now; each message lands here as .eml.
  sent_mail="${BREVANT_DEMO_MAIL:-$build/sent-mail}"
  mkdir -p "$sent_mail"
  smtp_password="$(head -c 18 /dev/urandom | base64)"
  SMTP_SERVER_PASSWORD="$smtp_password" /usr/bin/python3 "$root/tests/support/smtp_server.py" --out "$sent_mail" \
    --tls starttls --cert "$home/tls/server.pem" --key "$home/tls/server.key" --user demo \
    --port "${BREVANT_DEMO_SMTP_PORT:-47302}" --eml-only --until-killed >"$home/smtp" </dev/null &
  smtp=$!
  cleanup+=("kill $smtp 2>/dev/null || true")
  wait_for_address "$home/smtp" "$smtp" "the SMTP server (python3-aiosmtpd installed? port busy?)"
  smtp_address="127.0.0.1:$(sed -n 's/^PORT //p' "$home/smtp")"
  echo "run: SMTP server at $smtp_address, e-mails in $sent_mail"
  FAKE_BACKEND_SMTP_PASSWORD="$smtp_password" \
    "$build/tools/fake_backend/fake_backend" --port "$port" --data "$root/tools/fake_backend/demo_data.json" \
    --data "$root/tools/fake_backend/demo_entities.json" --smtp "$smtp_address" --smtp-user demo \
    --tls-cert "$home/tls/server.pem" --tls-key "$home/tls/server.key" --write-device-settings \
    --printer "$(head -n 1 "$home/printer")" --printer-paper 80 >"$home/url" &
  backend=$!
  cleanup+=("kill $backend 2>/dev/null || true")
  wait_for_address "$home/url" "$backend" "the fake back end (port $port busy?)"
  echo "run: fake back end at $(head -n 1 "$home/url") (sign in as demo / demo, or press Teste)"
fi

# Saved sign-ins live in the desktop's Secret Service. The demonstration
# always runs on a private session bus with a throwaway keyring of its own,
# so it never asks the desktop for a keyring password. Otherwise, where no
# Secret Service answers (a bare session, a remote shell), the program runs
# on a private bus with the user's keyring, unlocked with the password typed
# here; with no terminal to type it, the keyring stays locked and the program
# signs in without remembering (it gives up on a silent keyring in seconds).
secret_service_ready() {
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] &&
    dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
      org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1
}

program="$build/src/brevant"
if [ "$demo" = 0 ] && secret_service_ready; then
  "$program"
  exit $?
fi
keyring_password=""
unlock=--unlock
if [ "$demo" = 1 ]; then
  keyring_password="$(head -c 24 /dev/urandom | base64)"
elif [ -t 0 ]; then
  echo "run: no Secret Service is running; starting a private one for the saved sign-ins."
  read -rsp "Keyring password: " keyring_password
  echo
else
  echo "run: no Secret Service and no terminal to unlock one: sign-ins will not be remembered."
  unlock=""
fi
printf '%s' "$keyring_password" | dbus-run-session -- sh -c \
  'gnome-keyring-daemon $0 --components=secrets >/dev/null; exec "$@" </dev/null' "$unlock" "$program"

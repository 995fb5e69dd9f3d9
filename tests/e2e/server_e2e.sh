#!/usr/bin/env bash
# A shop's own database server, the way docs/terminals.md sets one up, and the real
# executables against it over TCP with TLS (sslmode=verify-full):
#   - a test authority made here signs the server's certificate; the terminal's login
#     is a server role of its own whose password sits in a PGPASSFILE, never in
#     database.conf;
#   - quillmora-admin --database URI init / demo / sessions, a ledger moved there from a
#     data.mdb with copy;
#   - certificates that do not match (another host name, another authority) and a
#     connection without TLS are refused;
#   - a terminal pointed at the server by database.conf logs in (screenshot), and the
#     session row is on the server;
#   - start-up against a server that cannot be reached, refuses the login or lacks the
#     tables, or with a password in database.conf: the error box with the client
#     library's message, exit status 1, no main window.
# The server listens on 127.0.0.1 on a free port and on a socket in its own folder; it
# is stopped and the folder removed at the end.
set -euo pipefail
bin="${QUILLMORA_BIN_DIR:?}"
artifacts="${QUILLMORA_ARTIFACTS:-}"
for tool in openssl xdotool openbox import python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup installs it)"; exit 1; }
done
pgbin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)"
[ -x "$pgbin/initdb" ] || { echo "FAIL: no PostgreSQL server (scripts/setup installs it)"; exit 1; }

work="$(mktemp -d /tmp/quillmora-e2e-server.XXXXXX)"
chmod 755 "$work"
source "$(dirname "${BASH_SOURCE[0]}")/display.sh"
server="$work/server"
as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
cleanup() {
  stop_started
  if [ -d "$server/data" ]; then as_server "$pgbin/pg_ctl" -D "$server/data" -m immediate -w stop >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
fail() { echo "FAIL: $*"; [ -f "$server/server.log" ] && tail -n 5 "$server/server.log" | sed 's/^/  server: /'; exit 1; }
ok() { echo "ok: $*"; passed=$((passed + 1)); }

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# --- a test authority and the server's certificate (for localhost only)
mkdir -p "$work/tls" "$server"
cd "$work/tls"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Quillmora test authority" \
  -keyout ca.key -out ca.crt 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Another authority" \
  -keyout other-ca.key -out other-ca.crt 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr 2>/dev/null
printf 'subjectAltName=DNS:localhost\n' > san.ext
openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile san.ext \
  -out server.crt 2>/dev/null
cp server.crt server.key "$server/"
chmod 600 "$server/server.key"
[ "$(id -u)" -eq 0 ] && chown -R postgres:postgres "$server"

# --- the server: TLS with a password on TCP, nothing else; a local socket for setting up
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
as_server "$pgbin/initdb" -D "$server/data" -U postgres --auth-local=trust --auth-host=scram-sha-256 -E UTF8 \
  --locale=C.UTF-8 --no-sync >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log"; fail "initdb"; }
as_server sh -c "printf 'local all all trust\nhostssl all all 127.0.0.1/32 scram-sha-256\n' > '$server/data/pg_hba.conf'"
as_server "$pgbin/pg_ctl" -D "$server/data" -l "$server/server.log" -w -t 60 -o "-c listen_addresses=127.0.0.1 -c port=$port \
  -c unix_socket_directories='$server' -c ssl=on -c ssl_cert_file='$server/server.crt' -c ssl_key_file='$server/server.key' \
  -c fsync=off" start >/dev/null || fail "the server did not start"
psql_admin() { as_server "$pgbin/psql" -h "$server" -p "$port" -U postgres -v ON_ERROR_STOP=1 -qAt "$@"; }
# The terminal's own login, apart from the shop's users, and its database; one more
# database that holds no ledger.
psql_admin -d postgres -c "create role till1 login password 'till-secret'" -c "create database shop owner till1" \
  -c "create database empty owner till1" >/dev/null

export PGPASSFILE="$work/pgpass"
printf 'localhost:%s:*:till1:till-secret\nshopserver.invalid:%s:*:till1:till-secret\n' "$port" "$port" > "$PGPASSFILE"
chmod 600 "$PGPASSFILE"
url="postgresql://till1@localhost:$port/shop?sslmode=verify-full&sslrootcert=$work/tls/ca.crt"
admin() { "$bin/quillmora-admin" "$@" 2>&1; }

# --- quillmora-admin on the server
mkdir -p "$work/backoffice" && cd "$work/backoffice"
out="$(admin --database "$url" init)" || fail "init: $out"
[[ "$out" == *"超级管理员"* ]] || fail "init said: $out"
[[ "$out" != *till-secret* ]] || fail "init printed the password"
out="$(admin --database "$url" init)" && fail "a second init was not refused: $out"
[[ "$out" == *"exists already"* ]] || fail "a second init said: $out"
out="$(admin --database "$url" demo 25)" || fail "demo: $out"
[ "$(psql_admin -d shop -c 'select count(*) from data')" = 25 ] || fail "demo did not add 25 sales"
ok "init, a refused second init and demo over verify-full"

# A shop's data.mdb moved to a second database of the server with copy, and back.
"$bin/quillmora-admin" init >/dev/null
"$bin/quillmora-admin" demo 40 >/dev/null
psql_admin -d postgres -c "create database moved owner till1" >/dev/null
moved="postgresql://till1@localhost:$port/moved?sslmode=verify-full&sslrootcert=$work/tls/ca.crt"
out="$(admin copy --from data.mdb --to "$moved")" || fail "copy to the server: $out"
[[ "$out" == *"copied 40 sales"* ]] || fail "copy said: $out"
out="$(admin copy --from "$moved" --to back.mdb)" || fail "copy back: $out"
[ "$(psql_admin -d moved -c 'select count(*) from data')" = 40 ] || fail "the moved ledger lacks sales"
[ "$(admin --database "$moved" sessions | wc -l)" -eq 0 ] || fail "sessions appeared in the moved ledger"
out="$(admin copy --from back.mdb --to "$moved")" && fail "a copy onto the moved ledger was not refused: $out"
[[ "$out" == *"exists already"* ]] || fail "a copy onto the moved ledger said: $out"
ok "copy of a data.mdb to the server and back; a second copy onto it refused"

# --- certificates and connections that must be refused
refused() {
  local name="$1" address="$2" expected="$3" output
  output="$(admin --database "$address" sessions)" && fail "$name: connected: $output"
  [[ "$output" == *"$expected"* ]] || fail "$name: said '$output', not '$expected'"
  ok "$name refused: $(echo "$output" | head -n1)"
}
refused "another host name" \
  "postgresql://till1@shopserver.invalid:$port/shop?hostaddr=127.0.0.1&sslmode=verify-full&sslrootcert=$work/tls/ca.crt" \
  'does not match host name "shopserver.invalid"'
refused "another authority" \
  "postgresql://till1@localhost:$port/shop?sslmode=verify-full&sslrootcert=$work/tls/other-ca.crt" \
  "certificate verify failed"
refused "no TLS" "postgresql://till1@localhost:$port/shop?sslmode=disable" "no encryption"
# Refused before anything connects: a server over the network without its certificate
# checked, and a password on the command line.
refused "a network host without verify-full" "postgresql://till1@shopserver.invalid:$port/shop?sslmode=require" \
  "postgresql://till1@shopserver.invalid:$port/shop?sslmode=verify-full"
out="$(admin --database "postgresql://till1:till-secret@localhost:$port/shop?sslmode=verify-full&sslrootcert=$work/tls/ca.crt" sessions)" \
  && fail "a password in --database was taken: $out"
[[ "$out" == *"~/.pgpass"* && "$out" != *till-secret* ]] || fail "a password in --database said: $out"
ok "a password in --database refused without showing it"

# --- a terminal pointed at the server by database.conf logs in
start_display with-wm
mkdir -p "$work/till" && cd "$work/till"
printf '[database]\nurl=%s\n' "$url" > database.conf
"$bin/quillmora" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
login="$(timeout 30 xdotool search --sync --onlyvisible --name '^用户登录$' | head -n1)" \
  || fail "the login window did not appear: $(cat "$work/app.log")"
[ ! -e data.mdb ] || fail "the terminal made a data.mdb"
xdotool windowactivate --sync "$login"
sleep 0.5
xdotool key --clearmodifiers Return
xdotool type --delay 60 947
xdotool key --clearmodifiers Return
main="$(timeout 30 xdotool search --sync --onlyvisible --name '^Quillmora V3' | head -n1)" || fail "the main window did not appear"
pass_password_reminder
sleep 1
[ -n "$artifacts" ] && mkdir -p "$artifacts" && import -window "$main" "$artifacts/server-e2e-main.png"
sessions="$(admin sessions)" || fail "sessions: $sessions"
[ "$(echo "$sessions" | wc -l)" -eq 1 ] && [[ "$sessions" == *"超级管理员"* ]] || fail "session rows on the server: $sessions"
[ "$(psql_admin -d shop -c "select count(*) from pg_stat_ssl s join pg_stat_activity a using (pid) where a.application_name like 'quillmora terminal %' and s.ssl")" -ge 1 ] \
  || fail "the terminal's connection does not use TLS"
xdotool windowactivate --sync "$main"
sleep 0.3
xdotool key --clearmodifiers alt+F4
gone() { ! kill -0 "$app" 2>/dev/null; }
wait_for 20 gone || fail "the terminal is still running after Alt+F4"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "the terminal ended with status $status"
[[ "$(admin sessions)" =~ $'\t'[0-9-]+\ [0-9:]+$ ]] || fail "no logout time on the server: $(admin sessions)"
ok "a terminal on the server through database.conf: login, session row over TLS, logout"

# --- start-up faults end like a bad data.mdb
startup_fails() {
  local name="$1" expected="$2" folder="$work/fault-$1"
  mkdir -p "$folder"
  printf '[database]\nurl=%s\n' "$3" > "$folder/database.conf"
  (cd "$folder" && exec env PGPASSFILE="${4:-$PGPASSFILE}" "$bin/quillmora" 2>"$folder/stderr") &
  local pid=$!
  local box=""
  for _ in $(seq 1 150); do
    box="$(xdotool search --onlyvisible --name '^Quillmora$' 2>/dev/null | head -n1 || true)"
    [ -n "$box" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  [ -n "$box" ] || { kill "$pid" 2>/dev/null || true; fail "$name: no error box (stderr: $(cat "$folder/stderr"))"; }
  xdotool search --onlyvisible --name 'V3.5.1' >/dev/null 2>&1 && { kill "$pid"; fail "$name: the main window was shown"; }
  grep -qF "$expected" "$folder/stderr" || { kill "$pid"; fail "$name: stderr lacks '$expected': $(cat "$folder/stderr")"; }
  [ -n "$artifacts" ] && import -window root "$artifacts/server-e2e-$name.png"
  xdotool windowfocus --sync "$box" >/dev/null 2>&1 || true
  xdotool key Return
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "$name: still running after the box was closed"; }
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 1 ] || fail "$name: exit status $status"
  [ ! -e "$folder/data.mdb" ] || fail "$name: a data.mdb was made"
  ok "$name: error box, exit 1 ($(head -n1 "$folder/stderr"))"
}
closed="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
startup_fails unreachable "Connection refused" \
  "postgresql://till1@localhost:$closed/shop?sslmode=verify-full&sslrootcert=$work/tls/ca.crt"
printf 'localhost:%s:*:till1:wrong\n' "$port" > "$work/wrongpass" && chmod 600 "$work/wrongpass"
startup_fails login-refused 'password authentication failed for user "till1"' "$url" "$work/wrongpass"
startup_fails no-tables 'relation "data" does not exist' \
  "postgresql://till1@localhost:$port/empty?sslmode=verify-full&sslrootcert=$work/tls/ca.crt"
startup_fails password-in-conf "holds a password" \
  "postgresql://till1:till-secret@localhost:$port/shop?sslmode=verify-full&sslrootcert=$work/tls/ca.crt"
[[ "$(cat "$work/fault-password-in-conf/stderr")" != *till-secret* ]] || fail "the password was written to standard error"
startup_fails network-without-verify "sslmode=verify-full" "postgresql://till1@shopserver.invalid:$port/shop"

echo "$passed passed, 0 failed"

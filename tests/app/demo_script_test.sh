#!/usr/bin/env bash
# The newcomer's first command: scripts/demo, short of starting the client,
# builds the client and seeds the demo databases, and does so again on a
# second run (nothing to build, databases already there). Runs on its own
# cluster and port, with the build kept in the test's build folder.
#   demo_script_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build=$2

# A port of its own range, picked at random: the build takes minutes before
# the cluster takes the port, and other worktrees may run this test as well.
port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for attempt in $(seq 50); do
  port=$((56800 + RANDOM % 100))
  port_is_free "$port" && break
  ((attempt < 50)) || { echo "no free port in 56800-56899" >&2; exit 1; }
done

cluster=$(mktemp -d /tmp/wtalvor-demo-test.XXXXXX)
chmod 0755 "$cluster"
cleanup() {
  "$source_dir/scripts/pg-cluster" stop "$cluster" || true
  rm -rf "$cluster"
}
trap cleanup EXIT

fail() { echo "FAILED: $*" >&2; exit 1; }

for run in first second; do
  WTALVOR_DEMO_DIR=$cluster WTALVOR_DEMO_PORT=$port WTALVOR_DEMO_BUILD=$build \
    "$source_dir/scripts/demo" --no-start >"$cluster/demo.out" 2>&1 ||
    { cat "$cluster/demo.out"; fail "scripts/demo --no-start failed on its $run run"; }
done
cat "$cluster/demo.out"

[[ -x $build/wTalvor ]] || fail "no client in $build"
# The login the script tells of exists: its company in the directory,
# pointing at this cluster, and its user and password in that company.
hint=$(grep -o 'company "[^"]*", user "[^"]*", password "[^"]*"' "$cluster/demo.out") ||
  fail "the script does not say how to log in"
IFS='"' read -r _ company _ user _ password _ <<<"$hint"
sql() { psql -X -At -h "$cluster" -p "$port" -U postgres "$@"; }
database=$(sql -d vek_mob -v company="$company" \
  <<<"select db_name from m_firma where nume_firma = :'company' and ip = '127.0.0.1' and port = $port")
[[ -n $database ]] || fail "the directory has no company '$company' on port $port"
users=$(sql -d "$database" -v user="$user" -v password="$password" \
  <<<"select count(*) from emitent where emitent = :'user' and operator_parola = :'password'")
[[ $users == 1 ]] || fail "'$database' has no user '$user' with password '$password'"
echo "demo script: built, seeded and rerun on port $port"

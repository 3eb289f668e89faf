#!/bin/sh
# shellcheck disable=SC2015 # every "A && B || fail" here fails when A or B does
# The converge playbook against the sandbox: a first run in check mode that
# changes nothing, a run in diff mode that converges, then three runs that
# change nothing, in normal, check and diff modes. ansible/tests/run makes
# the sandbox and names it in integration_config.yml.
set -eu
config=../../integration_config.yml
sandbox=$(sed -n 's/^orv_sandbox: *"\(.*\)"$/\1/p' "$config")
. "$sandbox/env"
out=${OUTPUT_DIR:-.}

fail() {
  echo "orv_converge: $*" >&2
  exit 1
}
run() {
  log=$1
  shift
  ansible-playbook -i "$INVENTORY_PATH" -e "@$config" converge.yml "$@" >"$out/$log" 2>&1 ||
    { cat "$out/$log"; fail "ansible-playbook $* failed (above)"; }
}
# The number of changed tasks in a run's recap.
changed() { sed -n 's/^testhost *: .* changed=\([0-9]*\) .*/\1/p' "$out/$1"; }
expect_changed() {
  n=$(changed "$1")
  if [ "$2" = some ]; then [ "${n:-0}" -gt 0 ]; else [ "$n" = "$2" ]; fi ||
    { cat "$out/$1"; fail "$1: expected $2 changed tasks, the recap says ${n:-nothing}"; }
}
live_state() { orv live status -E; }
pids() {
  orv process status --json db cache web |
    python3 -c 'import json,sys; print(" ".join(str(o["pid"]) for o in json.load(sys.stdin)))'
}

# From the state setup_orv makes: every service down, every daemon kept up.
rm -f "$sandbox/web.conf" "$ORV_TB_DIR/tuvo.fail"
orv live stop mount-fs
orv process start --permanent --wait db cache web

before_live=$(live_state) before_pids=$(pids)
run check.log --check --diff
expect_changed check.log some
[ "$(live_state)" = "$before_live" ] || fail "check mode changed the live state"
[ "$(pids)" = "$before_pids" ] || fail "check mode changed the supervised processes"
grep -q '^+web/up' "$out/check.log" || { cat "$out/check.log"; fail "check mode's diff lacks +web/up"; }

run converge.log --diff
expect_changed converge.log some
grep -q '^-web/down' "$out/converge.log" && grep -q '^+web/up' "$out/converge.log" ||
  { cat "$out/converge.log"; fail "the diff lacks web's before and after"; }
grep -q '^+mount-fs/up' "$out/converge.log" ||
  { cat "$out/converge.log"; fail "the diff lacks mount-fs, which came up with web"; }
grep -q 'got HUP' "$sandbox/logs/db.log" || fail "the handler's HUP did not reach db's daemon"

run again.log
expect_changed again.log 0
run again-check.log --check
expect_changed again-check.log 0
run again-diff.log --check --diff
expect_changed again-diff.log 0

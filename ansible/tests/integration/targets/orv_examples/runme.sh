#!/bin/sh
# shellcheck disable=SC2015 # every "A && B || fail" here fails when A or B does
# The collection's examples (examples/inventory and examples/playbook.yml),
# run as they are shipped against the sandbox, as ansible/README.md says:
# from a shell where the sandbox's env file set PATH and orv's variables.
# First in check mode with diff, which changes nothing, then for real.
set -eu
sandbox=$(sed -n 's/^orv_sandbox: *"\(.*\)"$/\1/p' ../../integration_config.yml)
. "$sandbox/env"
examples="${ANSIBLE_COLLECTIONS_PATH%%:*}/ansible_collections/orv/orv/examples"
out=${OUTPUT_DIR:-.}
# ansible-test's settings that a user's shell does not have.
unset ANSIBLE_INVENTORY ANSIBLE_PYTHON_INTERPRETER

fail() {
  echo "orv_examples: $*" >&2
  exit 1
}
run() {
  log=$1
  shift
  ansible-playbook -i "$examples/inventory" "$examples/playbook.yml" "$@" >"$out/$log" 2>&1 ||
    { cat "$out/$log"; fail "ansible-playbook $* failed (above)"; }
}

orv live stop mount-fs
before=$(orv live status -E)
run check.log --check --diff
[ "$(orv live status -E)" = "$before" ] || fail "check mode changed the live state"
grep -q 'failed=0' "$out/check.log" || { cat "$out/check.log"; fail "check mode failed"; }
grep -q '^+web/up' "$out/check.log" || { cat "$out/check.log"; fail "check mode's diff lacks +web/up"; }

run run.log --diff
grep -q 'failed=0' "$out/run.log" || { cat "$out/run.log"; fail "the playbook failed"; }
# Stopping db took web down with it, and the diff says so.
grep -q '^-web/up' "$out/run.log" && grep -q '^+web/down' "$out/run.log" ||
  { cat "$out/run.log"; fail "the diff of the stop lacks web"; }
grep -q '"would stop web"' "$out/run.log" ||
  { cat "$out/run.log"; fail "the dry run's lines are not shown"; }
[ "$(orv live status default)" = "web/up" ] || fail "the bundle is not up at the end"

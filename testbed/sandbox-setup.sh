# shellcheck shell=sh
# The throw-away system that testbed/sandbox tours and ansible/tests/run runs
# the Ansible collection against, set up in one place. Sourced (POSIX sh):
#
#   . testbed/sandbox-setup.sh
#   sandbox_up DIR BUILD   # DIR: a new, empty folder; BUILD: a build of the "test" preset
#   ...
#   sandbox_down           # ends the supervisors; call it from the EXIT trap
#
# sandbox_up makes, under DIR: a compiled service database (compiled), a live
# directory (live) with the services of the description below all down, a
# scan directory (service) where a real supervisor (tb-supervise) runs a
# daemon for each longrun (tb-daemon, which logs every signal it receives in
# logs/SERVICE.log), a logger directory service/web/log that no supervisor
# runs, an empty repository (repository), and the testbed's control folder
# (testbed, ORV_TB_DIR). It exports PATH (BUILD's orv first, then the
# stand-ins), ORV_TB_DIR and the six of orv's variables that name its files,
# so that a bare "orv" works on the sandbox, and writes the same settings to
# DIR/env for another shell (". DIR/env"). The supervisors end with
# sandbox_down; whoever sourced this keeps DIR or removes it.
# Failures print one line and exit 111.

sandbox_supervisors=""

sandbox_fail() {
  echo "sandbox: fatal: $*" >&2
  exit 111
}

# A value quoted for the shell: 'it'\''s'.
sandbox_quote() {
  printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"
}

sandbox_up() {
  sandbox_dir=$1
  sandbox_build=$(cd "$2" 2>/dev/null && pwd) || sandbox_fail "no folder $2"
  if [ ! -x "$sandbox_build/bin/orv" ] || [ ! -x "$sandbox_build/testbed/bin/tuvo" ]; then
    sandbox_fail "no orv and testbed in $sandbox_build: build the \"test\" preset first"
  fi
  sandbox_logs="$sandbox_dir/logs"
  PATH="$sandbox_build/bin:$sandbox_build/testbed/bin:$PATH"
  ORV_TB_DIR="$sandbox_dir/testbed"
  scandir="$sandbox_dir/service" livedir="$sandbox_dir/live" repodir="$sandbox_dir/repository"
  bootdb="$sandbox_dir/compiled" stmpdir="$sandbox_dir/tmp" storelist="$sandbox_dir/sources"
  export PATH ORV_TB_DIR scandir livedir repodir bootdb stmpdir storelist
  mkdir -p "$ORV_TB_DIR" "$scandir" "$repodir/sets" "$stmpdir" "$storelist" "$sandbox_logs" ||
    sandbox_fail "unable to make the sandbox's folders in $sandbox_dir"

  cat >"$sandbox_dir/services" <<'DESC'
# The sandbox's services: two command services that prepare the machine,
# three supervised daemons, and the bundle started at boot.
oneshot mount-fs
oneshot setup-net deps mount-fs
longrun db deps mount-fs
longrun cache deps setup-net
longrun web deps db cache
bundle default web
essential mount-fs
DESC
  tb-tuvo-compile "$sandbox_dir/services" "$bootdb" || sandbox_fail "tb-tuvo-compile failed"
  tuvo-init -l "$livedir" -c "$bootdb" -- "$scandir" || sandbox_fail "tuvo-init failed"

  # A supervisor for each daemon; the daemons log what they receive.
  for svc in db cache web; do
    tb-supervise "$scandir/$svc" tb-daemon "$sandbox_logs/$svc.log" </dev/null >/dev/null \
      2>>"$sandbox_logs/supervise.log" &
    sandbox_supervisors="$sandbox_supervisors $!"
  done
  tb-svdir "$scandir" web/log down age 42 || sandbox_fail "tb-svdir failed"
  # Each supervisor writes its record once its daemon runs.
  for svc in db cache web; do
    n=0
    until [ -f "$scandir/$svc/supervise/status" ] || [ $n -ge 50 ]; do sleep 0.1; n=$((n + 1)); done
    [ -f "$scandir/$svc/supervise/status" ] ||
      sandbox_fail "the supervisor of $svc did not start: see $sandbox_logs/supervise.log"
  done
  : >"$ORV_TB_DIR/log"

  sandbox_env=$(sandbox_quote "$sandbox_dir/env")
  {
    echo "# The orv sandbox's settings, for a shell: . $sandbox_env"
    echo "PATH=$(sandbox_quote "$sandbox_build/bin:$sandbox_build/testbed/bin")\":\$PATH\""
    for v in ORV_TB_DIR scandir livedir repodir bootdb stmpdir storelist; do
      eval "echo \"$v=\$(sandbox_quote \"\$$v\")\""
    done
    echo "export PATH ORV_TB_DIR scandir livedir repodir bootdb stmpdir storelist"
  } >"$sandbox_dir/env" || sandbox_fail "unable to write $sandbox_dir/env"
}

sandbox_down() {
  for pid in $sandbox_supervisors; do kill "$pid" 2>/dev/null || :; done
  for pid in $sandbox_supervisors; do wait "$pid" 2>/dev/null || :; done
  sandbox_supervisors=""
}

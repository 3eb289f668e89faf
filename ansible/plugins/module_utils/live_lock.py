# -*- coding: utf-8 -*-
# Copyright (c) 2026 The orv developers
# BSD 2-Clause License (see LICENSE or https://opensource.org/licenses/BSD-2-Clause)
# SPDX-License-Identifier: BSD-2-Clause

"""A bound on the wait of `orv live start/stop/restart` for the service
manager's locks.

orv takes the live directory's lock (LIVEDIR/lock) exclusively, then the
compiled database's lock (LIVEDIR/compiled/lock) shared, waiting for each as
long as another process holds it, and holds both until it exits. Its
--timeout bounds the change, not that wait, and nothing may end orv once the
change runs. So orv runs in a process group of its own, and the module
watches the two lock files with F_GETLK, which names the process that holds
a lock:

- our group holds the live lock and a shared lock on the database: orv is
  through, the change runs, and it is left to end by itself;
- another process holds the live lock, or the database's lock exclusively:
  orv waits. Once the bound has passed, the group is stopped (SIGSTOP), the
  locks are looked at again, and if orv still waits the group is killed. A
  stopped orv runs none of its own code, so between that look and the kill it
  cannot go on from a lock it is granted to the change: it has done nothing
  yet. Otherwise the group is continued.

Record locks do not tell a waiter from a bystander, and a lock file gives no
other trace of who waits: this is why the check is made from the holder's
side. Where the system's record layout is not known here, who holds a lock
cannot be told, and the wait is not bounded.
"""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import errno
import fcntl
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time

from ansible.module_utils.common.text.converters import to_native

# The lock's state as the watch sees it.
FREE = 'free'          # nobody holds the live lock: orv has not taken it yet
HOLDING = 'holding'    # our group holds the live lock; the database's lock is not known to be ours
THROUGH = 'through'    # our group holds both: the change runs
BLOCKED = 'blocked'    # another process holds a lock orv waits for
UNKNOWN = 'unknown'    # who holds the locks cannot be told here

# struct flock, field by field, as each system lays it out (native sizes and
# alignment).
LAYOUTS = (
    ('linux', 'hhqqi', ('type', 'whence', 'start', 'len', 'pid')),
    ('freebsd', 'qqihhi', ('start', 'len', 'pid', 'type', 'whence', 'sysid')),
    ('dragonfly', 'qqihh', ('start', 'len', 'pid', 'type', 'whence')),
    ('darwin', 'qqihh', ('start', 'len', 'pid', 'type', 'whence')),
    ('netbsd', 'qqihh', ('start', 'len', 'pid', 'type', 'whence')),
    ('openbsd', 'qqihh', ('start', 'len', 'pid', 'type', 'whence')),
)


def host_layout(platform=None):
    """The record layout of this system, or None when it is not known."""
    platform = platform or sys.platform
    for name, fmt, fields in LAYOUTS:
        if platform.startswith(name):
            return fmt, fields
    return None


def lock_holder(path, layout):
    """Who holds a record lock on the whole of path that an exclusive lock
    would conflict with: ('free', 0), ('shared', pid) or ('exclusive', pid);
    None when it cannot be told. A missing file is free. pid is 0 for a
    holder that this host does not show."""
    if layout is None:
        return None
    fmt, fields = layout
    flags = os.O_RDONLY | os.O_NONBLOCK
    for name in ('O_NOCTTY', 'O_CLOEXEC', 'O_NOFOLLOW'):
        flags |= getattr(os, name, 0)
    try:
        fd = os.open(path, flags)
    except OSError as e:
        return ('free', 0) if e.errno == errno.ENOENT else None
    try:
        asked = dict.fromkeys(fields, 0)
        asked.update(type=fcntl.F_WRLCK, whence=os.SEEK_SET)
        raw = fcntl.fcntl(fd, fcntl.F_GETLK, struct.pack(fmt, *[asked[f] for f in fields]))
        got = dict(zip(fields, struct.unpack(fmt, raw)))
    except (IOError, OSError, struct.error):
        return None
    finally:
        os.close(fd)
    kinds = {fcntl.F_UNLCK: 'free', fcntl.F_RDLCK: 'shared', fcntl.F_WRLCK: 'exclusive'}
    kind = kinds.get(got['type'])
    if kind is None:
        return None
    return kind, (got['pid'] if kind != 'free' else 0)


def layout_works(layout, scratch):
    """Whether F_GETLK through layout says that a file nobody locks is free."""
    path = os.path.join(scratch, 'lock-probe')
    with open(path, 'w'):
        pass
    try:
        return lock_holder(path, layout) == ('free', 0)
    finally:
        os.unlink(path)


def group_of(pid):
    try:
        return os.getpgid(pid)
    except OSError:
        return None


def lock_state(livedir, group, holder, group_of=group_of):
    """The state of orv's locks for orv running in process group group.

    holder(path): lock_holder bound to a layout. Returns (state, (pid,
    path)) with the holder that blocks orv, or (state, None).
    """
    def ours(pid):
        return pid > 0 and group_of(pid) == group

    live = os.path.join(livedir, 'lock')
    got = holder(live)
    if got is None:
        return UNKNOWN, None
    kind, pid = got
    if kind == 'free':
        return FREE, None
    if not ours(pid):
        return BLOCKED, (pid, live)
    compiled = os.path.join(livedir, 'compiled', 'lock')
    got = holder(compiled)
    if got is None:
        return UNKNOWN, None
    kind, pid = got
    if kind == 'exclusive' and not ours(pid):
        return BLOCKED, (pid, compiled)
    if kind == 'shared' and ours(pid):
        return THROUGH, None
    return HOLDING, None


def stop_and_end(state, signal_group, endable=(BLOCKED,)):
    """Stops the group, looks at the locks again and kills the group when
    their state is one of endable; otherwise continues it. Returns the new
    state and holder, and whether the group was killed."""
    signal_group(signal.SIGSTOP)
    ended = False
    try:
        kind, holder = state()
        if kind in endable:
            signal_group(signal.SIGKILL)
            ended = True
    finally:
        if not ended:
            signal_group(signal.SIGCONT)
    return kind, holder, ended


def watch(running, state, signal_group, clock, sleep, bound):
    """Watches orv until it is through its locks, ends by itself, or waits
    past bound seconds for a lock that another process holds.

    running(): whether orv still runs; state(): (state, holder) as
    lock_state gives them; signal_group(sig): signals orv's group.
    Returns (THROUGH, None) once orv is through, (UNKNOWN, None) when the
    locks cannot be told, (BLOCKED, holder) when orv was ended for the
    holder, or (None, None) when orv ended by itself.
    """
    deadline = clock() + bound
    pause = 0.005
    while running():
        kind, holder = state()
        if kind in (THROUGH, UNKNOWN):
            return kind, None
        if kind == BLOCKED and clock() >= deadline:
            kind, holder, ended = stop_and_end(state, signal_group)
            if ended:
                return BLOCKED, holder
            if kind in (THROUGH, UNKNOWN):
                return kind, None
        sleep(pause)
        pause = min(pause * 2, 0.1)
    return None, None


class _Interrupted(Exception):
    def __init__(self, signum):
        super(_Interrupted, self).__init__(signum)
        self.signum = signum


def _raise_interrupted(signum, frame):
    raise _Interrupted(signum)


def _new_group():
    os.setpgid(0, 0)


def run_bounded(module, cmd, livedir, bound):
    """Runs orv's live change cmd with its wait for the locks bounded.

    Returns (rc, stdout, stderr, verdict): verdict is None, or (pid, path)
    of the lock's holder when orv was ended before it took the locks (rc is
    then the kill's). Warns when the wait cannot be bounded here.
    """
    layout = host_layout()
    if layout is not None and not layout_works(layout, module.tmpdir):
        layout = None

    def holder(path):
        return lock_holder(path, layout)

    env = os.environ.copy()
    env.update(module.run_command_environ_update or {})
    out = tempfile.TemporaryFile(dir=module.tmpdir)
    err = tempfile.TemporaryFile(dir=module.tmpdir)
    try:
        devnull = open(os.devnull, 'rb')
        try:
            proc = subprocess.Popen(cmd, stdin=devnull, stdout=out, stderr=err, env=env,
                                    close_fds=True, preexec_fn=_new_group)
        finally:
            devnull.close()
    except (IOError, OSError) as e:
        module.fail_json(msg='unable to run %s: %s' % (cmd[0], to_native(e)), cmd=cmd,
                         rc=e.errno or 1, changed=False)
    group = proc.pid

    def state():
        return lock_state(livedir, group, holder)

    def signal_group(sig):
        try:
            os.killpg(group, sig)
        except OSError:
            pass

    handled = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
    previous = dict((s, signal.signal(s, _raise_interrupted)) for s in handled)
    verdict = None
    try:
        clock = getattr(time, 'monotonic', time.time)
        kind, verdict = watch(lambda: proc.poll() is None, state, signal_group, clock, time.sleep,
                              bound)
        if kind == UNKNOWN:
            module.warn('who holds the locks in %s cannot be told on this host: the wait for '
                        'them was not bounded' % livedir)
    except _Interrupted as e:
        # The task is ending: an orv that has not taken the live lock, or
        # waits for the database's, goes too; one that may be changing
        # things is left to finish.
        if proc.poll() is None:
            stop_and_end(state, signal_group, endable=(FREE, BLOCKED))
        for s, h in previous.items():
            signal.signal(s, h)
        os.kill(os.getpid(), e.signum)
        raise
    finally:
        for s, h in previous.items():
            signal.signal(s, h)
    rc = proc.wait()
    out.seek(0)
    err.seek(0)
    texts = [to_native(f.read(), errors='surrogate_or_strict') for f in (out, err)]
    out.close()
    err.close()
    return rc, texts[0], texts[1], verdict

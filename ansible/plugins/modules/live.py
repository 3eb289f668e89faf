#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (c) 2026 The orv developers
# BSD 2-Clause License (see LICENSE or https://opensource.org/licenses/BSD-2-Clause)
# SPDX-License-Identifier: BSD-2-Clause

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: live
short_description: Start, stop and restart services of the tuvo service manager through orv
version_added: 0.0.1
description:
  - Brings services of the live service set up or down with C(orv live start), C(orv live stop)
    and C(orv live restart), dependencies included, as orv does.
  - Reads the current state with C(orv live status --with-essentials --json) first, so that
    C(started) and C(stopped) change nothing when every atomic service that the names stand for is
    already up, or already down.
  - Outside check mode, reads the state of every service before and after a change, so that the
    returned C(services) and the diff show every atomic service whose state changed, named or not;
    stopping a service takes down what depends on it, starting one brings up what it needs.
  - Runs C(orv), found on the managed host's search path or given by C(orv), never the service
    manager's tools directly and never a shell.
author:
  - The orv developers (!UNKNOWN)
options:
  name:
    description:
      - The services, as C(orv live) takes them; a bundle stands for the atomic services it holds.
    type: list
    elements: str
    required: true
    aliases: [ service ]
  state:
    description:
      - C(started) and C(stopped) are idempotent; C(restarted) always stops and starts the services.
    type: str
    required: true
    choices: [ started, stopped, restarted ]
  timeout:
    description:
      - Bounds the change itself, once orv holds the service manager's locks, in milliseconds
        (orv's C(--timeout)); C(0) for no limit. The service manager aborts a change that is not done
        in time; nothing else ever cuts a change short.
      - It does not cover the wait for the locks; C(lock_timeout) does.
    type: int
    default: 0
  lock_timeout:
    description:
      - Bounds the wait for the service manager's locks, in seconds, before anything changes.
      - orv takes the live directory's lock, then the compiled database's, and waits as long as another
        process holds either (another orv, or the service manager's own tools). When another process
        still holds one after this many seconds, orv is ended before it has done anything and the task
        fails, not changed, saying that the live lock was held. C(0) fails at once when a lock is held.
      - Once orv holds both locks, the change runs to its end, bounded only by C(timeout).
      - The module tells orv's wait from the change by asking the system which process holds each
        lock; on a system whose lock records it does not know (other than Linux and the BSDs) the wait
        is not bounded, and the module warns.
    type: int
    default: 60
extends_documentation_fragment:
  - ansible.builtin.action_common_attributes
  - orv.orv.orv
attributes:
  check_mode:
    support: full
    details:
      - When a change is due, runs orv's dry run (C(--dry-run)), whose lines are in C(stdout_lines).
      - The service manager decides what a change pulls in with the named services, and the dry run
        says it in its own words, so in check mode C(services) and the diff cover the named services
        only, and C(msg) says so. The dry run's lines show the rest.
      - A dry run that fails makes the task fail, not changed.
  diff_mode:
    support: full
    details:
      - One line per atomic service, its name and C(/up) or C(/down), before and after.
      - Outside check mode, every atomic service whose state changed, named or not; in check mode, the
        named services only.
  platform:
    platforms: posix
notes:
  - Essential services are included in the state that is compared when they are named, or held by a named bundle.
  - When a change fails, the task fails with orv's exit code in C(rc); orv's report of the services that
    changed all the same is in C(msg) and C(stdout), the service manager's own message in C(stderr). The task
    counts as changed when any service's state changed.
  - C(changed) is true when a service's state changed; after C(restarted), always.
requirements:
  - orv on the managed host.
seealso:
  - module: orv.orv.process
  - module: orv.orv.status_info
'''

EXAMPLES = r'''
- name: Bring web up, with what it depends on
  orv.orv.live:
    name: web
    state: started

- name: Take the default bundle down, giving the change ten seconds and the locks two minutes
  orv.orv.live:
    name: [ default ]
    state: stopped
    timeout: 10000
    lock_timeout: 120

- name: Restart db and cache in a sandbox's live directory
  orv.orv.live:
    name: [ db, cache ]
    state: restarted
    livedir: /tmp/sandbox/live
    orv: /opt/orv/bin/orv
'''

RETURN = r'''
services:
  description:
    - The atomic services that the names stand for, then every other atomic service whose state the run
      changed, each with its state after the run (what C(orv live status --json) gives).
    - In check mode, the named services only, with the state the run would give them.
  returned: success, and failure of the change
  type: list
  elements: dict
  contains:
    name:
      description: The service's name (an array of byte values for a name that is not valid UTF-8).
      type: raw
      sample: web
    up:
      description: Whether the service is up.
      type: bool
      sample: true
  sample: [ { name: mount-fs, up: false }, { name: db, up: false }, { name: web, up: false } ]
msg:
  description: In check mode, when a change is due, what C(services) and the diff cover.
  returned: check mode, when a change is due
  type: str
cmd:
  description: The orv command that changed the state, or that check mode ran as a dry run.
  returned: when a change ran or would run
  type: list
  elements: str
  sample: [ /usr/bin/orv, --verbosity=1, --color=no, live, start, --, web ]
rc:
  description: orv's exit code.
  returned: when a change ran or would run
  type: int
  sample: 1
stdout:
  description:
    - What orv printed on standard output; after a failed change, its report of the services that changed;
      in check mode, the dry run's lines.
  returned: when a change ran or would run
  type: str
  sample: "would stop web\n"
stderr:
  description: What orv printed on standard error.
  returned: when a change ran or would run
  type: str
  sample: "tuvo: fatal: unable to start web\n"
lock:
  description: The lock file that another process held past C(lock_timeout).
  returned: failure, when the live lock was held
  type: str
  sample: /run/orvctl/lock
lock_holder:
  description: The process id of the lock's holder (0 for one that the host does not show).
  returned: failure, when the live lock was held
  type: int
  sample: 4242
'''

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.orv.orv.plugins.module_utils.orv import (
    COMMON_ARGS, base_command, check_timeout, fail_run, live_changes, live_moved, live_plan,
    state_lines, status_array)
from ansible_collections.orv.orv.plugins.module_utils.live_lock import run_bounded

CHECK_MODE_NOTE = ('check mode: services and the diff cover the named services only; what the '
                   'service manager would change with them is in the dry run, stdout_lines')


def status(module, base, names):
    """The status of the atomic services of names, essential ones
    included; of every service when names is empty."""
    cmd = base + ['live', 'status', '--with-essentials', '--json']
    if names:
        cmd += ['--'] + names
    return status_array(module, cmd, 'orv live status', 'live')


def live_dir(module):
    """The live directory orv works on: the option, else orv's environment
    variable, else orv's default."""
    return module.params['livedir'] or os.environ.get('livedir') or '/run/orvctl'


def main():
    module = AnsibleModule(
        argument_spec=dict(
            name=dict(type='list', elements='str', required=True, aliases=['service']),
            state=dict(type='str', required=True, choices=['started', 'stopped', 'restarted']),
            timeout=dict(type='int', default=0),
            lock_timeout=dict(type='int', default=60),
            **COMMON_ARGS
        ),
        supports_check_mode=True,
    )
    p = module.params
    names = p['name']
    if not names:
        module.fail_json(msg='name: at least one service is needed')
    check_timeout(module)
    if p['lock_timeout'] < 0:
        module.fail_json(msg='lock_timeout: seconds, 0 or more')
    base = base_command(module)
    named = status(module, base, names)
    sub, expected = live_plan(named, p['state'])
    if sub is None:
        module.exit_json(changed=False, services=named)

    cmd = base + ['live', sub]
    if p['timeout']:
        cmd.append('--timeout=%d' % p['timeout'])
    if module.check_mode:
        cmd.append('--dry-run')
    cmd += ['--'] + names
    everything = None if module.check_mode else status(module, base, [])
    rc, out, err, held = run_bounded(module, cmd, live_dir(module), p['lock_timeout'])
    if held:
        pid, lock = held
        by = 'process %d' % pid if pid else 'a process this host does not show'
        module.fail_json(msg='the live lock was held: %s was held by %s for more than %d s; orv was '
                         'ended before it changed anything' % (lock, by, p['lock_timeout']),
                         changed=False, services=named, cmd=cmd, lock=lock, lock_holder=pid)

    if module.check_mode:
        before, after = named, expected
        result = dict(changed=rc == 0, services=expected, msg=CHECK_MODE_NOTE)
    else:
        now = status(module, base, [])
        before, after = live_changes(named, everything, now)
        result = dict(changed=(sub == 'restart' and rc == 0) or live_moved(everything, now),
                      services=after)
    if module._diff and not (module.check_mode and rc != 0):
        result['diff'] = dict(before=state_lines(before), after=state_lines(after))
    if rc != 0:
        if module.check_mode:
            result = dict(changed=False, services=named)
        # A change that failed part-way may still have changed something.
        fail_run(module, 'orv live %s' % sub, cmd, rc, out, err, **result)
    module.exit_json(cmd=cmd, rc=rc, stdout=out, stderr=err, **result)


if __name__ == '__main__':
    main()

# -*- coding: utf-8 -*-
# Copyright (c) 2026 The orv developers
# BSD 2-Clause License (see LICENSE or https://opensource.org/licenses/BSD-2-Clause)
# SPDX-License-Identifier: BSD-2-Clause
"""orv.orv.live against a fake orv: what it runs, what it reports as
changed, the services and diff it returns, and its bound on the wait for
the service manager's locks."""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import os
import signal
import subprocess
import sys
import time

import pytest

from ansible_collections.orv.orv.plugins.module_utils import live_lock
from ansible_collections.orv.orv.plugins.modules import live

NAMED = 'live status --with-essentials --json -- '
ALL = 'live status --with-essentials --json'


def js(*pairs):
    return {'out': json.dumps([dict(name=n, up=u) for n, u in pairs]) + '\n'}


def short(value):
    """A test id for an answer of orv, however long."""
    text = repr(value)
    return text if len(text) <= 40 else '%s...(%d)' % (text[:30], len(text))


SERVICES = ('mount-fs', 'setup-net', 'db', 'cache', 'web')


def every(up, **but):
    return js(*[(n, but.get(n.replace('-', '_'), up)) for n in SERVICES])


@pytest.fixture
def livedir(tmp_path):
    (tmp_path / 'live' / 'compiled').mkdir(parents=True)
    (tmp_path / 'live' / 'compiled' / 'lock').touch()
    return str(tmp_path / 'live')


@pytest.fixture
def run_live(fake_orv, run_module, livedir):
    def run(answers, check=False, diff=True, **args):
        fake_orv.answer(answers)
        args = dict(dict(orv=fake_orv.path, livedir=livedir), **args)
        return run_module(live.main, args, check=check, diff=diff)
    return run


def lines(*pairs):
    return ''.join('%s/%s\n' % (n, 'up' if u else 'down') for n, u in pairs)


def test_stop_reports_what_went_down_with_it(run_live, fake_orv):
    r = run_live({
        NAMED + 'mount-fs': js(('mount-fs', True)),
        ALL: [every(True), every(False)],
        'live stop -- mount-fs': {},
    }, name=['mount-fs'], state='stopped')
    assert fake_orv.calls() == [NAMED + 'mount-fs', ALL, 'live stop -- mount-fs', ALL]
    assert r['changed'] and not r.get('failed')
    assert [s['name'] for s in r['services']] == ['mount-fs', 'setup-net', 'db', 'cache', 'web']
    assert not any(s['up'] for s in r['services'])
    assert r['diff']['before'] == lines(*[(n, True) for n in r_names(r)])
    assert r['diff']['after'] == lines(*[(n, False) for n in r_names(r)])


def r_names(r):
    return [s['name'] for s in r['services']]


def test_failure_part_way_reports_what_came_up(run_live):
    r = run_live({
        NAMED + 'default': js(('web', False)),
        ALL: [every(False), every(True, web=False)],
        'live start --timeout=5000 -- default': {
            'rc': 1, 'err': 'tuvo: fatal: unable to start web\n',
            'out': 'orvctl: info: the following atomic services have been brought up:\ndb\n'},
    }, name=['default'], state='started', timeout=5000)
    assert r['failed'] and r['changed'] and r['rc'] == 1
    assert 'unable to start web' in r['msg'] and 'brought up' in r['msg']
    assert r['services'] == [dict(name='web', up=False)] + [
        dict(name=n, up=True) for n in ('mount-fs', 'setup-net', 'db', 'cache')]
    assert r['diff']['after'] == lines(('web', False), ('mount-fs', True), ('setup-net', True),
                                       ('db', True), ('cache', True))


# answers of the change, the status after, changed, failed
@pytest.mark.parametrize('state,run,after,changed,failed', [
    ('started', {}, every(True), True, False),
    # A failure that moved nothing, and a refusal, change nothing.
    ('started', {'rc': 1, 'err': 'tuvo: fatal: no\n'}, every(False), False, True),
    ('started', {'rc': 100, 'err': 'orvctl: fatal: timeout must be an integer\n'}, every(False),
     False, True),
    # A restart is a change even when every service ends as it was.
    ('restarted', {}, every(False), True, False),
    ('restarted', {'rc': 1}, every(False), False, True),
])
def test_changed_is_what_moved(run_live, state, run, after, changed, failed):
    sub = {'started': 'start', 'restarted': 'restart'}[state]
    r = run_live({NAMED + 'web': js(('web', False)), ALL: [every(False), after],
                  'live %s -- web' % sub: run}, name=['web'], state=state)
    assert r['changed'] == changed
    assert bool(r.get('failed')) == failed


def test_nothing_to_do_runs_nothing(run_live, fake_orv):
    r = run_live({NAMED + 'db cache': js(('db', True), ('cache', True))},
                 name=['db', 'cache'], state='started')
    assert not r['changed'] and not r.get('failed')
    assert fake_orv.calls() == [NAMED + 'db cache']


def test_check_mode_runs_the_dry_run(run_live, fake_orv):
    r = run_live({
        NAMED + 'mount-fs': js(('mount-fs', True)),
        'live stop --dry-run -- mount-fs': {'out': 'would stop web\nwould stop mount-fs\n'},
    }, check=True, name=['mount-fs'], state='stopped')
    assert fake_orv.calls() == [NAMED + 'mount-fs', 'live stop --dry-run -- mount-fs']
    assert r['changed'] and not r.get('failed')
    assert r['stdout'] == 'would stop web\nwould stop mount-fs\n'
    # The named services only, and the result says so.
    assert r['services'] == [dict(name='mount-fs', up=False)]
    assert r['diff'] == dict(before='mount-fs/up\n', after='mount-fs/down\n')
    assert 'named services only' in r['msg'] and 'stdout_lines' in r['msg']


def test_check_mode_failed_dry_run(run_live):
    r = run_live({
        NAMED + 'web': js(('web', False)),
        'live start --dry-run -- web': {'rc': 1, 'err': 'tuvo: fatal: cannot\n'},
    }, check=True, name=['web'], state='started')
    assert r['failed'] and not r['changed']
    assert r['rc'] == 1 and 'cannot' in r['msg']
    assert 'diff' not in r


# options, what the failure says; nothing runs
@pytest.mark.parametrize('args,says', [
    (dict(timeout=-1), 'timeout: milliseconds'),
    (dict(timeout=4294967296), 'timeout: milliseconds, from 0 to 4294967295'),
    (dict(lock_timeout=-1), 'lock_timeout: seconds'),
    (dict(name=[]), 'at least one service'),
])
def test_refused_options(run_live, fake_orv, args, says):
    r = run_live({}, **dict(dict(name=['web'], state='started'), **args))
    assert r['failed'] and not r['changed'] and says in r['msg']
    assert fake_orv.calls() == []


def test_unknown_name(run_live, fake_orv):
    r = run_live({NAMED + 'web nosuch': {'rc': 1, 'err': 'tuvo: fatal: unknown service name: nosuch\n'}},
                 name=['web', 'nosuch'], state='started')
    assert r['failed'] and not r['changed'] and r['rc'] == 1
    assert 'unknown service name: nosuch' in r['msg']
    assert fake_orv.calls() == [NAMED + 'web nosuch']


# The answers of orv's live status that the modules refuse; each must end
# the task failed and not changed, naming what was expected.
BAD_OUTPUTS = [
    '', 'garbage\n', '[1,2]', '{}', '"web"', 'null', '[{"name":"web"}]', '[{"up":true}]',
    '[{"name":5,"up":true}]', '[{"name":[300],"up":true}]', '[{"name":[],"up":false}]',
    '[{"name":"web","up":1}]', '[{"name":"web","up":"false"}]', '[NaN]', 'NaN', '[' * 50000,
    '{"a":' * 50000, '[{"name":"w\udcffb","up":true}]', '[{"name":"web","up":true}] trailing',
    '[{"name":"web","up":true},{}]',
]


@pytest.mark.parametrize('out', BAD_OUTPUTS, ids=short)
@pytest.mark.parametrize('which', ['named', 'all'])
def test_unexpected_status(run_live, out, which):
    answers = {NAMED + 'web': js(('web', False)), ALL: every(False)}
    answers[NAMED + 'web' if which == 'named' else ALL] = {'out': out}
    answers['live start -- web'] = {}
    r = run_live(answers, name=['web'], state='started')
    assert r['failed'] and not r['changed']
    assert 'orv live status gave an answer of an unexpected shape' in r['msg']
    assert '"name" (a string or an array of byte values) and "up" (true or false)' in r['msg']


def test_failed_status_with_garbage(run_live):
    r = run_live({NAMED + 'web': {'rc': 111, 'out': '[{"na', 'err': 'orvctl: fatal: oops\n'}},
                 name=['web'], state='started')
    assert r['failed'] and not r['changed'] and r['rc'] == 111 and 'oops' in r['msg']


@pytest.fixture
def held(livedir, lock_holder):
    """Holds the live lock, or the database's, from another process."""
    def hold(which='lock', **kwargs):
        return lock_holder(os.path.join(livedir, which), 'exclusive', **kwargs)
    return hold


LOCKING = {'lock': True}


@pytest.mark.parametrize('check', [False, True])
@pytest.mark.parametrize('which', ['lock', 'compiled/lock'])
def test_lock_held_elsewhere(run_live, fake_orv, held, livedir, which, check):
    holder = held(which)
    sub = 'live start --dry-run -- web' if check else 'live start -- web'
    r = run_live({NAMED + 'web': js(('web', False)), ALL: every(False), sub: LOCKING},
                 check=check, name=['web'], state='started', lock_timeout=0)
    assert r['failed'] and not r['changed']
    path = os.path.join(livedir, which)
    assert r['msg'].startswith('the live lock was held: %s was held by process %d for more than 0 s'
                               % (path, holder.pid))
    assert r['lock'] == path and r['lock_holder'] == holder.pid
    # orv may be ended before it even started; it never took the locks,
    # and the state was not read again.
    assert not fake_orv.marked('took')
    assert r['cmd'][-len(sub.split()):] == sub.split()
    assert [c for c in fake_orv.calls() if c != sub] == [NAMED + 'web'] + ([] if check else [ALL])


def test_lock_let_go_within_the_bound(run_live, fake_orv, held):
    # The holder lets go once orv waits for the lock.
    held(until=os.path.join(fake_orv.folder, 'waiting'))
    r = run_live({NAMED + 'web': js(('web', False)), ALL: [every(False), every(True)],
                  'live start -- web': LOCKING},
                 name=['web'], state='started', lock_timeout=600)
    assert r['changed'] and not r.get('failed')
    assert fake_orv.marked('took')


def test_a_change_that_holds_the_locks_is_never_ended(run_live, fake_orv, monkeypatch):
    # orv holds both locks past the bound; it lets go only once the module
    # has seen that, so the module looks while the change runs.
    seen = []

    def spy(*args, **kwargs):
        got = real(*args, **kwargs)
        seen.append(got[0])
        if got[0] == live_lock.THROUGH:
            open(os.path.join(fake_orv.folder, 'release'), 'w').close()
        return got
    real = live_lock.lock_state
    monkeypatch.setattr(live_lock, 'lock_state', spy)
    r = run_live({NAMED + 'web': js(('web', False)), ALL: [every(False), every(True)],
                  'live start -- web': dict(LOCKING, hold=True)},
                 name=['web'], state='started', lock_timeout=0)
    assert r['changed'] and not r.get('failed'), r
    assert seen[-1] == live_lock.THROUGH


def test_live_dir_follows_orv(monkeypatch):
    class M(object):
        params = dict(livedir=None)
    monkeypatch.delenv('livedir', raising=False)
    assert live.live_dir(M) == '/run/orvctl'
    monkeypatch.setenv('livedir', '')
    assert live.live_dir(M) == '/run/orvctl'
    monkeypatch.setenv('livedir', '/sandbox/live')
    assert live.live_dir(M) == '/sandbox/live'
    M.params = dict(livedir='/given')
    assert live.live_dir(M) == '/given'


def runs(pid):
    try:
        os.kill(pid, 0)
    except OSError:
        return False
    try:
        with open('/proc/%d/stat' % pid) as f:
            return f.read().rsplit(')', 1)[1].split()[0] != 'Z'
    except (IOError, OSError):
        return True


@pytest.mark.parametrize('sig', [signal.SIGTERM, signal.SIGINT, signal.SIGHUP])
def test_an_ended_task_takes_its_waiting_orv_along(fake_orv, held, livedir, tmp_path, sig):
    # The task ends (Ctrl-C, an async timeout) while orv waits for the lock:
    # orv must not wait on and change things once nobody reports them.
    holder = held()
    fake_orv.answer({NAMED + 'web': js(('web', False)), ALL: every(False),
                     'live start -- web': LOCKING})
    args = tmp_path / 'args.json'
    args.write_text(json.dumps({'ANSIBLE_MODULE_ARGS': dict(
        name=['web'], state='started', orv=fake_orv.path, livedir=livedir, lock_timeout=600,
        _ansible_tmpdir=str(tmp_path), _ansible_remote_tmp=str(tmp_path))}))
    code = 'from ansible_collections.orv.orv.plugins.modules import live; live.main()'
    module = subprocess.Popen([sys.executable, '-c', code, str(args)],
                              env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    waiting = os.path.join(fake_orv.folder, 'waiting')
    while not os.path.exists(waiting) and module.poll() is None:
        time.sleep(0.01)
    assert module.poll() is None, module.communicate()
    with open(waiting) as f:
        orv_pid = int(f.read())
    module.send_signal(sig)
    module.communicate()
    assert module.returncode == -sig
    # orv is gone (or a zombie nobody reaps): the lock, let go now, stays
    # untaken.
    for _ in range(1000):
        if not runs(orv_pid):
            break
        time.sleep(0.01)
    else:
        pytest.fail('orv %d still runs after its task ended' % orv_pid)
    holder.release()
    assert not fake_orv.marked('took')

# -*- coding: utf-8 -*-
# Copyright (c) 2026 The orv developers
# BSD 2-Clause License (see LICENSE or https://opensource.org/licenses/BSD-2-Clause)
# SPDX-License-Identifier: BSD-2-Clause
"""orv.orv.process against a fake orv: commands orv refuses fail before
anything runs and change nothing, in check mode too; a signal that reaches
nothing is no change; odd answers of orv fail cleanly."""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import os

import pytest

from ansible_collections.orv.orv.plugins.modules import process

STATUS = 'process status --json -- '
PROBE = process.PROBE_NAME
SCANDIR_FILE = 'probe-scandir'


def rec(name, pid, flags=0):
    return dict(service=name, dir='/run/service/' + name, logger=False, up=pid > 0, pid=pid,
                stamp1='@400000006b1c045435c4a99a', stamp2='@400000006b1c045435c4a99a',
                wstat=0, flags=flags)


def js(*records):
    return {'out': json.dumps(list(records)) + '\n'}


def short(value):
    """A test id for an answer of orv, however long."""
    text = repr(value)
    return text if len(text) <= 40 else '%s...(%d)' % (text[:30], len(text))


ACCEPTED = {'rc': 111, 'err': 'orvctl: fatal: unable to stat x/probe: Not a directory\n'}
REFUSED_SIGNAL = {'rc': 100,
                  'err': 'orvctl: fatal: --signal= argument must be the name or number of a signal\n'}


@pytest.fixture
def run_process(fake_orv, run_module, tmp_path):
    def run(answers, check=False, diff=True, **args):
        fake_orv.answer(answers)
        args = dict(dict(orv=fake_orv.path, scandir=str(tmp_path / 'service')), **args)
        return run_module(process.main, args, check=check, diff=diff)
    return run


# state and options, status before (pids, flags), the probe's and the run's
# words, the answers, then: the calls after the status, changed, failed, msg
UP2 = js(rec('db', 10), rec('web', 11))
MIXED = js(rec('db', 10), rec('web', 0))
DOWN2 = js(rec('db', 0), rec('web', 0))
ROWS = [
    # orv refuses the signal: nothing runs.
    ('refused signal', dict(state='signalled', signal='BOGUS'), UP2,
     {'process kill --signal=BOGUS -- ' + PROBE: REFUSED_SIGNAL},
     ['process kill --signal=BOGUS -- ' + PROBE], False, True, '--signal= argument must be'),
    ('refused number', dict(state='signalled', signal='4294967296'), UP2,
     {'process kill --signal=4294967296 -- ' + PROBE: REFUSED_SIGNAL},
     ['process kill --signal=4294967296 -- ' + PROBE], False, True, '--signal= argument'),
    # Refused although it would reach nothing.
    ('refused, nothing up', dict(state='signalled', signal='BOGUS'), DOWN2,
     {'process kill --signal=BOGUS -- ' + PROBE: REFUSED_SIGNAL},
     ['process kill --signal=BOGUS -- ' + PROBE], False, True, '--signal= argument'),
    # orv refuses an option (here a timeout it does not take).
    ('refused option', dict(state='stopped', timeout=5), UP2,
     {'process stop --wait --timeout=5 -- ' + PROBE: {'rc': 100, 'err': 'orvctl: fatal: no\n'}},
     ['process stop --wait --timeout=5 -- ' + PROBE], False, True, 'orvctl: fatal: no'),
    # Signals that reach nothing.
    ('signal 0', dict(state='signalled', signal='0'), UP2,
     {'process kill --signal=0 -- ' + PROBE: ACCEPTED},
     ['process kill --signal=0 -- ' + PROBE], False, False, 'signal 0 sends nothing'),
    ('SIG0', dict(state='signalled', signal='sig0'), UP2,
     {'process kill --signal=sig0 -- ' + PROBE: ACCEPTED},
     ['process kill --signal=sig0 -- ' + PROBE], False, False, 'signal 0 sends nothing'),
    ('no process up', dict(state='signalled', signal='HUP'), DOWN2,
     {'process kill --signal=HUP -- ' + PROBE: ACCEPTED},
     ['process kill --signal=HUP -- ' + PROBE], False, False, 'no process to signal'),
    ('unknown number', dict(state='signalled', signal=99999), UP2,
     {'process kill --signal=99999 -- ' + PROBE: ACCEPTED},
     ['process kill --signal=99999 -- ' + PROBE], False, False, 'not a signal of this host'),
    ('flagged record', dict(state='signalled', signal='TSTP'), js(rec('db', 10, 2), rec('web', 0)),
     {'process kill --signal=TSTP -- ' + PROBE: ACCEPTED},
     ['process kill --signal=TSTP -- ' + PROBE], False, False, 'no process to signal'),
    # A signal goes to the processes that run, and is a change.
    ('one up', dict(state='signalled', signal='HUP'), MIXED,
     {'process kill --signal=HUP -- ' + PROBE: ACCEPTED, 'process kill --signal=HUP -- db': {}},
     ['process kill --signal=HUP -- ' + PROBE, 'process kill --signal=HUP -- db', STATUS + 'db web'],
     True, False, None),
    # A run that fails and visibly moves nothing is no change.
    ('failed kill', dict(state='signalled', signal='HUP'), UP2,
     {'process kill --signal=HUP -- ' + PROBE: ACCEPTED,
      'process kill --signal=HUP -- db web': {'rc': 111, 'err': 'orv-send: fatal: no supervisor\n'}},
     ['process kill --signal=HUP -- ' + PROBE, 'process kill --signal=HUP -- db web', STATUS + 'db web'],
     False, True, 'no supervisor'),
    ('started', dict(state='started'), MIXED,
     {'process start --wait -- ' + PROBE: ACCEPTED, 'process start --wait -- web': {}},
     ['process start --wait -- ' + PROBE, 'process start --wait -- web', STATUS + 'db web'],
     True, False, None),
    ('nothing to start', dict(state='started'), UP2, {}, [], False, False, None),
    ('restarted', dict(state='restarted', wait=False), UP2,
     {'process restart -- ' + PROBE: ACCEPTED, 'process restart -- db web': {}},
     ['process restart -- ' + PROBE, 'process restart -- db web', STATUS + 'db web'], True, False, None),
]


@pytest.mark.parametrize('row', ROWS, ids=[r[0] for r in ROWS])
def test_process(run_process, fake_orv, row):
    label, args, before, answers, calls, changed, failed, msg = row
    r = run_process(dict(answers, **{STATUS + 'db web': before}), name=['db', 'web'], **args)
    assert fake_orv.calls() == [STATUS + 'db web'] + calls
    assert r['changed'] == changed
    assert bool(r.get('failed')) == failed
    if msg:
        assert msg in r['msg']
    # The probe sees a scan directory that is a file, where nothing can run.
    for words, opts in fake_orv.calls(opts=True):
        if words.endswith(' ' + PROBE):
            assert os.path.isfile(opts['scandir'])
            assert os.path.basename(opts['scandir']) == SCANDIR_FILE


@pytest.mark.parametrize('row', [r for r in ROWS if r[3]], ids=[r[0] for r in ROWS if r[3]])
def test_process_check_mode(run_process, fake_orv, row):
    # Check mode runs the probe and nothing else, and predicts the same.
    label, args, before, answers, calls, changed, failed, msg = row
    r = run_process(dict(answers, **{STATUS + 'db web': before}), check=True,
                    name=['db', 'web'], **args)
    assert fake_orv.calls() == [STATUS + 'db web'] + [c for c in calls if c.endswith(' ' + PROBE)]
    if label != 'failed kill':
        assert r['changed'] == changed
        assert bool(r.get('failed')) == failed
    else:
        assert r['changed'] and not r.get('failed')


def test_failed_run_that_moved_something(run_process):
    r = run_process({STATUS + 'db web': [UP2, js(rec('db', 12), rec('web', 11))],
                     'process restart --wait -- ' + PROBE: ACCEPTED,
                     'process restart --wait -- db web': {'rc': 1}},
                    name=['db', 'web'], state='restarted')
    assert r['failed'] and r['changed']
    assert [p['pid'] for p in r['processes']] == [12, 11]


def test_unsupervised(run_process, fake_orv):
    r = run_process({STATUS + 'nosuch': {
        'rc': 100, 'err': 'orvctl: fatal: nosuch is not registered as a supervised service in /s\n'}},
        name=['nosuch'], state='started')
    assert r['failed'] and not r['changed'] and r['rc'] == 100
    assert 'not registered' in r['msg'] and r['processes'] == []
    assert fake_orv.calls() == [STATUS + 'nosuch']


def test_timeout_out_of_range(run_process, fake_orv):
    r = run_process({}, name=['db'], state='started', timeout=4294967296)
    assert r['failed'] and not r['changed'] and 'timeout' in r['msg']
    assert fake_orv.calls() == []


def test_diff_uses_the_names_given(run_process):
    r = run_process({STATUS + 'db web': js(dict(rec('db', 0), service=[100, 255]), rec('web', 0)),
                     'process start --wait -- ' + PROBE: ACCEPTED},
                    check=True, name=['db', 'web'], state='started')
    assert r['diff'] == dict(before='db/down\nweb/down\n', after='db/up\nweb/up\n')


BAD_OUTPUTS = [
    '', 'garbage', '[1]', '{}', '[]', '[{"service":"db","up":true,"pid":1,"flags":0}]',
    '[{"up":true,"pid":1,"flags":0},{"up":true,"pid":1,"flags":0}]',
    '[{"service":"db","up":true},{"service":"web","up":true}]',
    '[{"service":"db","up":true,"pid":"1","flags":0},{"service":"web","up":true,"pid":1,"flags":0}]',
    '[{"service":"db","up":1,"pid":1,"flags":0},{"service":"web","up":true,"pid":1,"flags":0}]',
    '[{"service":5,"up":true,"pid":1,"flags":0},{"service":"web","up":true,"pid":1,"flags":0}]',
    '[{"service":"db","up":true,"pid":-3,"flags":0},{"service":"web","up":true,"pid":1,"flags":0}]',
    '[{"service":"db","up":true,"pid":1},{"service":"web","up":true,"pid":1,"flags":0}]',
    '[NaN, 1]', '[' * 50000,
]


@pytest.mark.parametrize('out', BAD_OUTPUTS, ids=short)
@pytest.mark.parametrize('rc', [0, 1])
def test_unexpected_status(run_process, out, rc):
    r = run_process({STATUS + 'db web': {'out': out, 'rc': rc}}, name=['db', 'web'],
                    state='signalled', signal='HUP')
    assert r['failed'] and not r['changed']
    if rc == 0:
        assert 'orv process status gave an answer of an unexpected shape' in r['msg']
        assert 'an array of objects, one per name' in r['msg']
    else:
        assert r['rc'] == 1

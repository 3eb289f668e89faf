# -*- coding: utf-8 -*-
# Copyright (c) 2026 The orv developers
# BSD 2-Clause License (see LICENSE or https://opensource.org/licenses/BSD-2-Clause)
# SPDX-License-Identifier: BSD-2-Clause
"""What the modules decide from orv's JSON: what to run for each current
and wanted state, which answers of orv they take, which services a change
concerns, and whether a signal reaches anything."""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import os
import signal

import pytest

from ansible_collections.orv.orv.plugins.module_utils import orv

HERE = os.path.dirname(os.path.abspath(__file__))


def fixture(name):
    with open(os.path.join(HERE, 'fixtures', name + '.json')) as f:
        return json.load(f)


def names_of(objects):
    return [o['service'] for o in objects]


# fixture, state, subcommand (None: nothing runs), up after each service
@pytest.mark.parametrize('name,state,sub,ups', [
    ('live-up', 'started', None, [True, True]),
    ('live-up', 'stopped', 'stop', [False, False]),
    ('live-up', 'restarted', 'restart', [True, True]),
    ('live-down', 'started', 'start', [True, True]),
    ('live-down', 'stopped', None, [False, False]),
    ('live-down', 'restarted', 'restart', [True, True]),
    # A bundle with one service up and one down: both directions change.
    ('live-mixed', 'started', 'start', [True, True]),
    ('live-mixed', 'stopped', 'stop', [False, False]),
])
def test_live_plan(name, state, sub, ups):
    status = fixture(name)
    got, after = orv.live_plan(status, state)
    assert got == sub
    assert [e['up'] for e in after] == ups
    assert [e['name'] for e in after] == [e['name'] for e in status]


def test_live_plan_without_services():
    # A bundle that stands for no atomic service is in every state.
    for state in ('started', 'stopped'):
        assert orv.live_plan([], state) == (None, [])
    assert orv.live_plan([], 'restarted')[0] == 'restart'


def live(*pairs):
    return [dict(name=n, up=u) for n, u in pairs]


# named before, everything before, everything after, (before, after) the
# module returns and diffs
@pytest.mark.parametrize('named,was,now,before,after', [
    # Stopping mount-fs takes down what depends on it.
    (live(('mount-fs', True)),
     live(('db', True), ('web', True), ('mount-fs', True), ('setup-net', False)),
     live(('setup-net', False), ('db', False), ('web', False), ('mount-fs', False)),
     live(('mount-fs', True), ('db', True), ('web', True)),
     live(('mount-fs', False), ('db', False), ('web', False))),
    # A start of web that failed part-way: what came up, web still down.
    (live(('web', False)),
     live(('db', False), ('cache', False), ('web', False)),
     live(('db', True), ('cache', True), ('web', False)),
     live(('web', False), ('db', False), ('cache', False)),
     live(('web', False), ('db', True), ('cache', True))),
    # Nothing moved.
    (live(('web', True)), live(('web', True), ('db', True)), live(('db', True), ('web', True)),
     live(('web', True)), live(('web', True))),
    # Names that are not UTF-8 are byte lists; a service the database lost or
    # gained meanwhile is on one side only.
    (live(([102, 255], True)),
     live(([102, 255], True), ('old', True)),
     live(([102, 255], False), ('new', True)),
     live(([102, 255], True), ('old', True)),
     live(([102, 255], False), ('new', True))),
])
def test_live_changes(named, was, now, before, after):
    assert orv.live_changes(named, was, now) == (before, after)
    assert orv.live_moved(was, now) == (before != after)


def test_state_lines():
    assert orv.state_lines(fixture('live-bytes')) == 'web/up\nfo\\xff/down\n'
    objects = fixture('process-mixed')
    assert (orv.state_lines(orv.process_entries(objects, names_of(objects))) ==
            'db/up\nweb/down\n')
    assert orv.state_lines([]) == ''


def test_process_errors():
    assert (orv.process_errors(fixture('process-error')) ==
            '/run/service/web: No such file or directory\n')
    assert orv.process_errors(fixture('process-up')) == ''
    assert orv.process_errors(None) == ''


# fixture, state, options, orv process arguments (None: nothing runs), up
# after, why nothing runs
@pytest.mark.parametrize('name,state,opts,args,ups,why', [
    ('process-up', 'started', {}, None, [True, True], None),
    # Only the process that is down is started, with --wait by default.
    ('process-mixed', 'started', {}, ['start', '--wait', '--', 'web'], [True, True], None),
    ('process-mixed', 'started', {'wait': False}, ['start', '--', 'web'], [True, True], None),
    ('process-mixed', 'stopped', {'permanent': True, 'timeout': 500},
     ['stop', '--permanent', '--wait', '--timeout=500', '--', 'db'], [False, False], None),
    ('process-up', 'stopped', {}, ['stop', '--wait', '--', 'db', 'web'], [False, False], None),
    ('process-mixed', 'restarted', {}, ['restart', '--wait', '--', 'db', 'web'], [True, True], None),
    ('process-up', 'restarted', {'wait': False, 'permanent': True},
     ['restart', '--', 'db', 'web'], [True, True], None),
    # A signal waits only when asked: waiting means waiting for the end.
    ('process-up', 'signalled', {'signal': 'HUP'},
     ['kill', '--signal=HUP', '--', 'db', 'web'], [True, True], None),
    # A signal goes only to the processes that run.
    ('process-mixed', 'signalled', {'signal': '15', 'wait': True, 'timeout': 300},
     ['kill', '--signal=15', '--wait', '--timeout=300', '--', 'db'], [True, False], None),
    ('process-mixed', 'signalled', {'signal': 'sig0'}, None, [True, False],
     'signal 0 sends nothing'),
])
def test_process_plan(name, state, opts, args, ups, why):
    objects = fixture(name)
    got, after, reason = orv.process_plan(objects, names_of(objects), state, **opts)
    assert got == args
    assert [e['up'] for e in after] == ups
    assert reason == why


# What orv takes as a signal, and its number on this host; None: orv
# refuses it, or the host has no such name.
@pytest.mark.parametrize('text,number', [
    ('HUP', signal.SIGHUP), ('hup', signal.SIGHUP), ('SIGHUP', signal.SIGHUP),
    ('sigHup', signal.SIGHUP), ('Usr1', signal.SIGUSR1), ('SIGTSTP', signal.SIGTSTP),
    ('1', 1), ('007', 7), ('SIG15', 15), ('0', 0), ('SIG0', 0), ('sig000', 0),
    ('4294967295', 4294967295),
    ('4294967296', None), ('', None), ('SIG', None), ('SIGSIGHUP', None), ('+1', None),
    (' 1', None), ('1 ', None), ('-9', None), ('WINCH', None), ('SIGRTMIN', None),
    (u'\uff11', None), ('BOGUS', None),
])
def test_signal_number(text, number):
    assert orv.signal_number(text) == number


def proc(up, flags=0):
    return dict(service='x', up=up, pid=42 if up else 0, flags=flags)


KNOWN = set(range(1, 65))


# objects, signal number, names reached, why none is
@pytest.mark.parametrize('objects,number,names,why', [
    ([proc(True), proc(False)], signal.SIGHUP, ['a'], None),
    ([proc(False), proc(False)], signal.SIGHUP, [], 'no process to signal'),
    ([proc(True)], 0, [], 'signal 0 sends nothing'),
    ([proc(True)], 99999, [], 'signal 99999 is not a signal of this host: orv would send nothing'),
    ([proc(True)], 65, [], 'signal 65 is not a signal of this host: orv would send nothing'),
    # orv sends a signal the supervisor has no letter for itself, and not to
    # a record with flag 0x02; the supervisor's own signals go to every one.
    ([proc(True, flags=2), proc(True)], signal.SIGTSTP, ['b'], None),
    ([proc(True, flags=2)], signal.SIGTSTP, [], 'no process to signal'),
    ([proc(True, flags=2)], signal.SIGTERM, ['a'], None),
    ([proc(True, flags=2)], signal.SIGWINCH, ['a'], None),
    # A number whose kind is unknown reaches every process that runs.
    ([proc(True, flags=2), proc(False)], None, ['a'], None),
])
def test_signal_targets(objects, number, names, why):
    assert orv.signal_targets(objects, ['a', 'b'][:len(objects)], number, KNOWN) == (names, why)


GOOD_LIVE = [
    [],
    [{'name': 'web', 'up': True}],
    [{'name': [102, 255], 'up': False, 'more': 1}],
]
BAD_LIVE = [
    None, {}, [1, 2], [None], ['web'], [{}],
    [{'name': 'web'}], [{'up': True}],
    [{'name': 5, 'up': True}], [{'name': None, 'up': True}], [{'name': '', 'up': True}],
    [{'name': [], 'up': True}], [{'name': [256], 'up': True}], [{'name': [-1], 'up': True}],
    [{'name': [True], 'up': True}], [{'name': [1.5], 'up': True}], [{'name': {}, 'up': True}],
    [{'name': u'w\udcffb', 'up': True}],
    [{'name': 'web', 'up': 1}], [{'name': 'web', 'up': 'true'}], [{'name': 'web', 'up': None}],
    [{'name': 'web', 'up': True}, 3],
]


@pytest.mark.parametrize('data', GOOD_LIVE)
def test_live_shape_taken(data):
    assert orv.live_shape_ok(data)


@pytest.mark.parametrize('data', BAD_LIVE)
def test_live_shape_refused(data):
    assert not orv.live_shape_ok(data)


GOOD_PROCESS = [
    fixture('process-up'), fixture('process-error'),
    [{'service': [119, 255], 'up': False, 'pid': None, 'flags': 0, 'error': 'damaged'}],
    [{'service': 'web', 'up': False, 'pid': None, 'flags': 0}],
]
BAD_PROCESS = [
    None, {}, [1], [[]],
    [{'up': True, 'pid': 1, 'flags': 0}],
    [{'service': 'web', 'pid': 1, 'flags': 0}],
    [{'service': 'web', 'up': True}],
    [{'service': 'web', 'up': True, 'pid': 1}],
    [{'service': 'web', 'up': True, 'flags': 0}],
    [{'service': 'web', 'up': True, 'pid': '1', 'flags': 0}],
    [{'service': 'web', 'up': True, 'pid': -1, 'flags': 0}],
    [{'service': 'web', 'up': True, 'pid': True, 'flags': 0}],
    [{'service': 'web', 'up': True, 'pid': 1, 'flags': '0'}],
    [{'service': 'web', 'up': True, 'pid': 1, 'flags': None}],
    [{'service': 7, 'up': True, 'pid': 1, 'flags': 0}],
    [{'service': 'web', 'up': 'no', 'error': 'x'}],
]


@pytest.mark.parametrize('data', GOOD_PROCESS)
def test_process_shape_taken(data):
    assert orv.process_shape_ok(data)
    assert orv.process_shape_ok(data, len(data))


@pytest.mark.parametrize('data', BAD_PROCESS)
def test_process_shape_refused(data):
    assert not orv.process_shape_ok(data)


def test_process_shape_counts_the_names():
    assert not orv.process_shape_ok(fixture('process-up'), 1)
    assert not orv.process_shape_ok([], 1)


@pytest.mark.parametrize('text,value', [
    ('[]', []), ('[1]\n', [1]), ('  {"a": 1}  ', {'a': 1}),
    ('', None), ('\n', None), ('[', None), ('[] []', None), ('NaN', None), ('[Infinity]', None),
    ('[-Infinity]', None), ('nul', None), ('[' * 100000 + ']' * 100000, None),
    ('{"a": ' * 100000 + '1' + '}' * 100000, None),
], ids=lambda v: repr(v)[:30])
def test_parse_json(text, value):
    assert orv.parse_json(text) == value

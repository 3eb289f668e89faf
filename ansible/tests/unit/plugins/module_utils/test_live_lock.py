# -*- coding: utf-8 -*-
# Copyright (c) 2026 The orv developers
# BSD 2-Clause License (see LICENSE or https://opensource.org/licenses/BSD-2-Clause)
# SPDX-License-Identifier: BSD-2-Clause
"""The bound on orv's wait for the service manager's locks: who holds a
lock as F_GETLK tells it, what state orv's locks are in for its process
group, and when the watch ends orv, with which signals."""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import os
import signal
import sys

import pytest

from ansible_collections.orv.orv.plugins.module_utils import live_lock as ll

LAYOUT = ll.host_layout()
needs_layout = pytest.mark.skipif(LAYOUT is None, reason='no record layout for this system')


@needs_layout
def test_lock_holder(tmp_path, lock_holder):
    path = str(tmp_path / 'lock')
    assert ll.lock_holder(path, LAYOUT) == ('free', 0)  # missing
    open(path, 'w').close()
    assert ll.lock_holder(path, LAYOUT) == ('free', 0)
    h = lock_holder(path, 'exclusive')
    assert ll.lock_holder(path, LAYOUT) == ('exclusive', h.pid)
    h.release()
    assert ll.lock_holder(path, LAYOUT) == ('free', 0)
    h = lock_holder(path, 'shared')
    assert ll.lock_holder(path, LAYOUT) == ('shared', h.pid)
    assert ll.lock_holder(path, None) is None


@needs_layout
def test_lock_holder_refuses_a_link(tmp_path, lock_holder):
    target = str(tmp_path / 'elsewhere')
    lock_holder(target, 'exclusive')
    os.symlink(target, str(tmp_path / 'lock'))
    assert ll.lock_holder(str(tmp_path / 'lock'), LAYOUT) is None


@needs_layout
def test_layout_check(tmp_path):
    assert ll.layout_works(LAYOUT, str(tmp_path))
    others = [(fmt, fields) for name, fmt, fields in ll.LAYOUTS if (fmt, fields) != LAYOUT]
    for layout in others:
        assert not ll.layout_works(layout, str(tmp_path)), layout
    assert ll.host_layout('plan9') is None
    assert ll.host_layout('linux2') == ll.host_layout('linux')
    assert ll.host_layout('freebsd14') is not None


@pytest.fixture
def livedir(tmp_path):
    (tmp_path / 'live' / 'compiled').mkdir(parents=True)
    return str(tmp_path / 'live')


def state_of(livedir, group):
    return ll.lock_state(livedir, group, lambda path: ll.lock_holder(path, LAYOUT))


@needs_layout
def test_lock_state(livedir, lock_holder):
    live = os.path.join(livedir, 'lock')
    compiled = os.path.join(livedir, 'compiled', 'lock')
    ours = lock_holder(live, 'exclusive', group='new')
    group = ours.pid
    assert state_of(livedir, group) == (ll.HOLDING, None)
    # Somebody else is not our group, even in the group of the test.
    assert state_of(livedir, os.getpgid(0)) == (ll.BLOCKED, (ours.pid, live))
    other = lock_holder(compiled, 'shared')
    assert state_of(livedir, group) == (ll.HOLDING, None)
    other.release()
    lock_holder(compiled, 'shared', group=group)
    assert state_of(livedir, group) == (ll.THROUGH, None)
    ours.release()
    assert state_of(livedir, group) == (ll.FREE, None)


@needs_layout
def test_lock_state_database_held(livedir, lock_holder):
    compiled = os.path.join(livedir, 'compiled', 'lock')
    ours = lock_holder(os.path.join(livedir, 'lock'), 'exclusive', group='new')
    other = lock_holder(compiled, 'exclusive')
    assert state_of(livedir, ours.pid) == (ll.BLOCKED, (other.pid, compiled))


def test_lock_state_unknown(livedir):
    assert ll.lock_state(livedir, 1, lambda path: None) == (ll.UNKNOWN, None)


def test_lock_state_holder_gone(livedir):
    # A holder that ended between the look and the question about its group
    # is not ours.
    answers = {os.path.join(livedir, 'lock'): ('exclusive', 4242)}
    assert (ll.lock_state(livedir, 4242, answers.get, group_of=lambda pid: None) ==
            (ll.BLOCKED, (4242, os.path.join(livedir, 'lock'))))


class Scene(object):
    """orv's lock states in turn, one per look, on a clock that moves only
    when the watch sleeps."""

    def __init__(self, states, ends_after=None):
        self.states = list(states)
        self.looks = 0
        self.ends_after = ends_after
        self.now = 0.0
        self.signals = []

    def running(self):
        return self.ends_after is None or self.looks < self.ends_after

    def state(self):
        s = self.states[min(self.looks, len(self.states) - 1)]
        self.looks += 1
        return s

    def sleep(self, seconds):
        self.now += seconds

    def watch(self, bound):
        return ll.watch(self.running, self.state, self.signals.append, lambda: self.now,
                        self.sleep, bound)


H = (4242, '/run/orvctl/lock')
BLOCKED = (ll.BLOCKED, H)
FREE = (ll.FREE, None)
HOLDING = (ll.HOLDING, None)
THROUGH = (ll.THROUGH, None)
UNKNOWN = (ll.UNKNOWN, None)
STOP, CONT, KILL = signal.SIGSTOP, signal.SIGCONT, signal.SIGKILL


# states in turn, bound, when orv ends by itself (looks), verdict, signals
@pytest.mark.parametrize('states,bound,ends,verdict,signals', [
    # orv takes the locks: left alone, however long it holds them.
    ([FREE, HOLDING, THROUGH], 0, None, ll.THROUGH, []),
    # Held elsewhere past the bound: stopped, looked at again, killed.
    ([BLOCKED], 0, None, ll.BLOCKED, [STOP, KILL]),
    ([FREE, BLOCKED], 0, None, ll.BLOCKED, [STOP, KILL]),
    # Held elsewhere within the bound, then taken: nothing sent.
    ([BLOCKED, BLOCKED, BLOCKED, THROUGH], 60, None, ll.THROUGH, []),
    # Granted between the look and the stop: continued, and left alone.
    ([BLOCKED, THROUGH], 0, None, ll.THROUGH, [STOP, CONT]),
    # Let go between the look and the stop: continued, watched on.
    ([BLOCKED, FREE, HOLDING, THROUGH], 0, None, ll.THROUGH, [STOP, CONT]),
    ([BLOCKED, FREE, BLOCKED, BLOCKED], 0, None, ll.BLOCKED, [STOP, CONT, STOP, KILL]),
    # Ours holds the live lock but not yet the database's: never ended.
    ([HOLDING], 0, 50, None, []),
    # Locks that cannot be told: not bounded.
    ([UNKNOWN], 0, None, ll.UNKNOWN, []),
    # orv ended by itself (a refusal, a missing tool).
    ([FREE], 0, 3, None, []),
    ([BLOCKED], 60, 0, None, []),
])
def test_watch(states, bound, ends, verdict, signals):
    scene = Scene(states, ends)
    kind, holder = scene.watch(bound)
    assert kind == verdict
    assert holder == (H if verdict == ll.BLOCKED else None)
    assert scene.signals == signals


def test_watch_waits_out_the_bound():
    scene = Scene([BLOCKED])
    assert scene.watch(30) == (ll.BLOCKED, H)
    assert scene.now >= 30
    assert scene.signals == [STOP, KILL]


def test_a_failed_look_continues_the_group():
    sent = []

    def state():
        raise OSError('gone')
    with pytest.raises(OSError):
        ll.stop_and_end(state, sent.append)
    assert sent == [STOP, CONT]


def test_interrupted_watch_ends_only_a_waiting_orv():
    for state, sent in ((FREE, [STOP, KILL]), (BLOCKED, [STOP, KILL]), (HOLDING, [STOP, CONT]),
                        (THROUGH, [STOP, CONT])):
        signals = []
        ll.stop_and_end(lambda: state, signals.append, endable=(ll.FREE, ll.BLOCKED))
        assert signals == sent, state


def test_layouts_cover_the_first_targets():
    for platform in ('linux', 'freebsd13', 'darwin', 'netbsd10', 'openbsd7', 'dragonfly6'):
        assert ll.host_layout(platform) is not None, platform
    assert sys.platform.startswith(tuple(name for name, fmt, fields in ll.LAYOUTS)) or LAYOUT is None

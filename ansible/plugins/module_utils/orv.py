# -*- coding: utf-8 -*-
# Copyright (c) 2026 The orv developers
# BSD 2-Clause License (see LICENSE or https://opensource.org/licenses/BSD-2-Clause)
# SPDX-License-Identifier: BSD-2-Clause

"""Shared code of the orv.orv modules: how orv is run, what its JSON status
must look like, and what to run for a wanted state.

The functions that decide take orv's JSON status (already parsed and
checked) and the requested state and return plain data, so that they can be
tested without Ansible or orv.
"""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import re
import signal as _signal

from ansible.module_utils.six import integer_types, string_types

# Options every module that runs orv takes, documented once in the
# documentation fragment orv.orv.orv (plugins/doc_fragments/orv.py).
COMMON_ARGS = dict(
    orv=dict(type='path'),
    livedir=dict(type='path'),
    scandir=dict(type='path'),
)

# orv's milliseconds are unsigned 32-bit numbers; it refuses larger ones.
TIMEOUT_MAX = 4294967295


def base_command(module, **override):
    """orv and its global options, as a list for run_command.

    override: global options to use in place of the module's (the probes
    point orv at a place where nothing can run).
    The verbosity is set to 1 so that a failed change is always followed by
    orv's report, whatever the environment of the managed host says.
    """
    p = dict(module.params, **override)
    orv = p.get('orv') or module.get_bin_path('orv', required=True)
    cmd = [orv, '--verbosity=1', '--color=no']
    for key in ('scandir', 'livedir'):
        if p.get(key):
            cmd.append('--%s=%s' % (key, p[key]))
    return cmd


def check_timeout(module, key='timeout'):
    """Fails the task unless the option is milliseconds that orv takes."""
    value = module.params[key]
    if not 0 <= value <= TIMEOUT_MAX:
        module.fail_json(msg='%s: milliseconds, from 0 to %d' % (key, TIMEOUT_MAX))


def _no_constant(text):
    raise ValueError('%s is not JSON' % text)


def parse_json(text):
    """The value of a JSON text, or None when it is empty, not JSON (NaN and
    Infinity included), or nested too deeply to read."""
    if not text.strip():
        return None
    try:
        return json.loads(text, parse_constant=_no_constant)
    except (ValueError, RuntimeError):  # RuntimeError: RecursionError
        return None


def fail_run(module, what, cmd, rc, out, err, **extra):
    """Fails the task with orv's exit code and its own words."""
    text = '\n'.join(s for s in (err.strip(), out.strip()) if s)
    msg = '%s failed (orv exit %d)' % (what, rc)
    if text:
        msg += ': ' + text
    extra.setdefault('changed', False)
    module.fail_json(msg=msg, rc=rc, cmd=cmd, stdout=out, stderr=err, **extra)


def _is_int(v):
    return isinstance(v, integer_types) and not isinstance(v, bool)


def _is_name(v):
    """A name as orv's JSON gives it: a string, or the byte values of a name
    that is not valid UTF-8."""
    if isinstance(v, list):
        return bool(v) and all(_is_int(b) and 0 <= b <= 255 for b in v)
    if not isinstance(v, string_types) or v == '':
        return False
    try:
        v.encode('utf-8')  # a lone surrogate: not text
    except UnicodeError:
        return False
    return True


LIVE_SHAPE = ('an array of objects, each with "name" (a string or an array of byte values) '
              'and "up" (true or false)')
PROCESS_SHAPE = ('an array of objects, one per name, each with "service" (a string or an array of '
                 'byte values), "up" (true or false) and, unless it has "error", "pid" (a number '
                 'or null) and "flags" (a number)')


def live_shape_ok(data):
    """Whether data is what `orv live status --json` prints."""
    return isinstance(data, list) and all(
        isinstance(e, dict) and _is_name(e.get('name')) and isinstance(e.get('up'), bool)
        for e in data)


def _process_object_ok(o):
    if not (isinstance(o, dict) and _is_name(o.get('service')) and isinstance(o.get('up'), bool)):
        return False
    if 'error' in o:
        return True
    pid = o.get('pid', -1)
    return (pid is None or (_is_int(pid) and pid >= 0)) and _is_int(o.get('flags'))


def process_shape_ok(data, count=None):
    """Whether data is what `orv process status --json` prints; count: the
    number of objects it must hold (one per name), when known."""
    return (isinstance(data, list) and all(_process_object_ok(o) for o in data) and
            (count is None or len(data) == count))


def excerpt(text, size=300):
    text = text.strip()
    return text if len(text) <= size else text[:size] + '...'


def status_array(module, cmd, what, shape, returned=None, **extra):
    """Runs a --json status query and returns its array.

    shape: 'live', or 'process' with the number of names as ('process', n).
    Fails the task with orv's exit code and words when orv fails, and names
    what was expected when the answer has another shape. returned: the key
    under which a failed task returns what orv gave (an empty list for
    nothing).
    """
    rc, out, err = module.run_command(cmd)
    data = parse_json(out)
    if shape == 'live':
        ok, expected = live_shape_ok(data), LIVE_SHAPE
    else:
        ok, expected = process_shape_ok(data, shape[1]), PROCESS_SHAPE
    if rc != 0:
        if returned:
            extra[returned] = data if ok else []
        fail_run(module, what, cmd, rc, (process_errors(data) if ok else '') or out, err, **extra)
    if not ok:
        module.fail_json(msg='%s gave an answer of an unexpected shape: expected %s; got: %s'
                         % (what, expected, excerpt(out) or 'nothing'),
                         cmd=cmd, rc=rc, stdout=out, stderr=err, changed=False, **extra)
    return data


def process_errors(objects):
    """The errors that `orv process status --json` gave, one line per
    directory, or an empty text."""
    if not isinstance(objects, list):
        return ''
    return ''.join('%s: %s\n' % (name_text(o.get('dir')), o['error'])
                   for o in objects if isinstance(o, dict) and o.get('error'))


def name_text(name):
    """A name from orv's JSON: a string, or the byte values of a name that
    is not valid UTF-8."""
    if isinstance(name, list):
        return bytes(bytearray(name)).decode('utf-8', 'backslashreplace')
    return name


def name_key(name):
    """A name from orv's JSON in a form that can be a dictionary key."""
    return tuple(name) if isinstance(name, list) else name


def state_lines(entries):
    """The diff text: one line per service, its name and /up or /down, as
    the text form of orv's status prints it."""
    return ''.join('%s/%s\n' % (name_text(e['name']), 'up' if e['up'] else 'down')
                   for e in entries)


def live_plan(status, state):
    """What orv.orv.live runs for the current status of the named services.

    status: the array of `orv live status --json NAMES`.
    Returns (subcommand or None, the expected status after it).
    """
    if state == 'restarted':
        return 'restart', [dict(e, up=True) for e in status]
    want_up = state == 'started'
    if all(bool(e['up']) == want_up for e in status):
        return None, status
    return ('start' if want_up else 'stop'), [dict(e, up=want_up) for e in status]


def live_changes(named, before_all, after_all):
    """The services a change run concerns, before and after it.

    named: the status of the named services (their atomic services) before
    the run; before_all, after_all: the status of every service before and
    after it. Returns (before, after): the named services, then every other
    service whose state changed (or that one of the two lacks), in the
    order of after_all, each as {name, up} (a service missing on one side
    is missing from that side's list).
    """
    was = dict((name_key(e['name']), e['up']) for e in before_all)
    now = dict((name_key(e['name']), e['up']) for e in after_all)
    keys = [name_key(e['name']) for e in named]
    seen = set(keys)
    for e in after_all + before_all:
        k = name_key(e['name'])
        if k not in seen and was.get(k) != now.get(k):
            keys.append(k)
            seen.add(k)
    names = dict((name_key(e['name']), e['name']) for e in before_all + named + after_all)
    before = [dict(name=names[k], up=was[k]) for k in keys if k in was]
    after = [dict(name=names[k], up=now[k]) for k in keys if k in now]
    return before, after


def live_moved(before_all, after_all):
    """Whether any service's state differs between the two statuses."""
    was = dict((name_key(e['name']), e['up']) for e in before_all)
    now = dict((name_key(e['name']), e['up']) for e in after_all)
    return was != now


def process_entries(objects, names):
    """The process status objects as name/up entries for the diff, under
    the names given to orv."""
    return [dict(name=n, up=o['up']) for n, o in zip(names, objects)]


def process_moved(before, after):
    """Whether a process came up, went down or was replaced."""
    def key(objects):
        return [(o['up'], o.get('pid'), o.get('stamp1')) for o in objects]
    return key(before) != key(after)


# The signals orv passes to the supervisor; orv sends any other signal
# itself, to the processes whose record has a pid and lacks flag 0x02.
NATIVE_SIGNALS = ('HUP', 'INT', 'QUIT', 'ABRT', 'KILL', 'ALRM', 'TERM', 'STOP', 'CONT', 'WINCH',
                  'USR1', 'USR2')
# The signal names orv takes, with or without SIG, in any case.
SIGNAL_NAMES = ('ABRT', 'ALRM', 'BUS', 'CHLD', 'CONT', 'FPE', 'HUP', 'ILL', 'INT', 'KILL', 'PIPE',
                'PROF', 'QUIT', 'SEGV', 'STOP', 'SYS', 'TERM', 'TRAP', 'TSTP', 'TTIN', 'TTOU', 'URG',
                'USR1', 'USR2', 'VTALRM', 'XCPU', 'XFSZ')


def _name_or_number(text):
    if text.upper() in SIGNAL_NAMES:
        return getattr(_signal, 'SIG' + text.upper(), None)
    if re.match(r'^[0-9]+\Z', text) and int(text) <= TIMEOUT_MAX:
        return int(text)
    return None


def signal_number(text):
    """The signal number on this host of a signal as orv takes it (a name
    with or without SIG, in any case, or a decimal number), or None when it
    cannot be told."""
    n = _name_or_number(text)
    if n is None and text[:3].lower() == 'sig':
        n = _name_or_number(text[3:])
    return n


def host_signals():
    """The signal numbers this host knows."""
    try:
        return set(_signal.valid_signals())
    except AttributeError:
        return set(range(1, _signal.NSIG))


def native_signal(number):
    return any(getattr(_signal, 'SIG' + n, None) == number for n in NATIVE_SIGNALS)


def signal_targets(objects, names, number, known=None):
    """The names whose processes a signal reaches, and why none does.

    number: the signal's number on this host, or None when unknown (then
    every process with a pid counts). known: the host's signal numbers.
    Returns (names, reason): reason is None when names is not empty.
    """
    if number == 0:
        return [], 'signal 0 sends nothing'
    if number is not None and number not in (known or host_signals()):
        return [], 'signal %d is not a signal of this host: orv would send nothing' % number
    native = number is None or native_signal(number)
    todo = [n for n, o in zip(names, objects)
            if o['up'] and (native or not (o.get('flags', 0) & 0x02))]
    if not todo:
        return [], 'no process to signal'
    return todo, None


def process_plan(objects, names, state, signal=None, permanent=False, wait=None, timeout=0,
                 known_signals=None):
    """What orv.orv.process runs for the current status of the named
    processes.

    objects: the array of `orv process status --json NAMES`, one per name.
    Returns (orv process arguments or None, the expected entries after,
    why nothing runs or None). Only the processes not yet in the wanted
    state, or that a signal reaches, are passed to orv, so that a standing
    state given by --permanent is not set on the others.
    """
    entries = process_entries(objects, names)
    # Waiting on a signal means waiting for the daemon's end, which a signal
    # such as HUP never brings: only when asked for.
    if wait is None:
        wait = state != 'signalled'
    opts = []
    if wait:
        opts.append('--wait')
    if timeout:
        opts.append('--timeout=%d' % timeout)
    if state == 'restarted':
        return ['restart'] + opts + ['--'] + names, [dict(e, up=True) for e in entries], None
    if state == 'signalled':
        todo, why = signal_targets(objects, names, signal_number(signal), known_signals)
        if not todo:
            return None, entries, why
        return ['kill', '--signal=%s' % signal] + opts + ['--'] + todo, entries, None
    want_up = state == 'started'
    todo = [n for n, o in zip(names, objects) if bool(o['up']) != want_up]
    if not todo:
        return None, entries, None
    if permanent:
        opts.insert(0, '--permanent')
    args = ['start' if want_up else 'stop'] + opts + ['--'] + todo
    return args, [dict(e, up=want_up) for e in entries], None

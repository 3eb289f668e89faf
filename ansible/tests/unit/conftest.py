# -*- coding: utf-8 -*-
# Copyright (c) 2026 The orv developers
# BSD 2-Clause License (see LICENSE or https://opensource.org/licenses/BSD-2-Clause)
# SPDX-License-Identifier: BSD-2-Clause
"""What the unit tests share: a fake orv that answers from a table and
logs its calls, a process that holds a record lock, and a way to run a
module's main() and get its result or its failure."""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import os
import subprocess
import sys

import pytest

from ansible.module_utils import basic
from ansible.module_utils.common.text.converters import to_bytes

# The fake orv. Leading global options (--NAME=VALUE) are taken off; the
# rest of the words, joined by spaces, look up the answers: a list, used in
# turn, the last one repeated. An answer is {rc, out, err}; out may carry
# bytes that are not UTF-8 as surrogate escapes. With "lock", the fake first
# takes orv's locks in --livedir as orv does (writing "waiting", then "took"
# beside itself, each holding its pid), and with "hold" it keeps them until
# "release" appears.
FAKE_ORV = r'''
import fcntl, json, os, sys, time
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, 'answers.json')) as f:
    answers = json.load(f)
words = sys.argv[1:]
opts = {}
while words and words[0].startswith('--') and '=' in words[0]:
    k, v = words.pop(0)[2:].split('=', 1)
    opts[k] = v
key = ' '.join(words)
with open(os.path.join(here, 'calls'), 'a') as f:
    f.write(json.dumps(dict(opts=opts, words=key)) + '\n')
if key not in answers:
    sys.stderr.write('fake orv: no answer for: %s\n' % key)
    sys.exit(99)
counts_path = os.path.join(here, 'counts.json')
counts = {}
if os.path.exists(counts_path):
    with open(counts_path) as f:
        counts = json.load(f)
n = counts.get(key, 0)
counts[key] = n + 1
with open(counts_path, 'w') as f:
    json.dump(counts, f)
answer = answers[key][min(n, len(answers[key]) - 1)]
def mark(name):
    with open(os.path.join(here, name + '.tmp'), 'w') as f:
        f.write('%d\n' % os.getpid())
    os.rename(os.path.join(here, name + '.tmp'), os.path.join(here, name))
if answer.get('lock'):
    live = os.open(os.path.join(opts['livedir'], 'lock'), os.O_RDWR | os.O_CREAT, 0o644)
    mark('waiting')
    fcntl.lockf(live, fcntl.LOCK_EX)
    compiled = os.open(os.path.join(opts['livedir'], 'compiled', 'lock'), os.O_RDONLY)
    fcntl.lockf(compiled, fcntl.LOCK_SH)
    mark('took')
    # A module that never lets the fake go must not hang the tests.
    for _ in range(6000 if answer.get('hold') else 0):
        if os.path.exists(os.path.join(here, 'release')):
            break
        time.sleep(0.01)
    else:
        if answer.get('hold'):
            sys.stderr.write('fake orv: never released\n')
            sys.exit(3)
sys.stdout.buffer.write(answer.get('out', '').encode('utf-8', 'surrogateescape'))
sys.stderr.buffer.write(answer.get('err', '').encode('utf-8', 'surrogateescape'))
sys.exit(answer.get('rc', 0))
'''


class FakeOrv(object):
    def __init__(self, folder):
        self.folder = folder
        self.path = os.path.join(folder, 'orv')
        with open(self.path, 'w') as f:
            f.write('#!%s\n%s' % (sys.executable, FAKE_ORV))
        os.chmod(self.path, 0o755)
        self.answer({})

    def answer(self, answers):
        """answers: {words: answer or [answers...]}."""
        table = dict((k, v if isinstance(v, list) else [v]) for k, v in answers.items())
        with open(os.path.join(self.folder, 'answers.json'), 'w') as f:
            json.dump(table, f)

    def calls(self, opts=False):
        """The words of every call, global options taken off, in order;
        with opts, (words, {option: value}) pairs."""
        path = os.path.join(self.folder, 'calls')
        if not os.path.exists(path):
            return []
        with open(path) as f:
            calls = [json.loads(line) for line in f]
        return [(c['words'], c['opts']) if opts else c['words'] for c in calls]

    def marked(self, name):
        return os.path.exists(os.path.join(self.folder, name))


@pytest.fixture
def fake_orv(tmp_path):
    folder = tmp_path / 'fake'
    folder.mkdir()
    return FakeOrv(str(folder))


# A process holding a record lock: "exclusive" or "shared" on path, in a
# process group of its own ("new"), in a given one (its number) or in ours
# ("same"); it prints "ready" once it holds the lock and lets go when its
# standard input closes, or once the file named by its third argument
# exists.
HOLDER = r'''
import fcntl, os, sys, time
if sys.argv[4] == 'new':
    os.setpgid(0, 0)
elif sys.argv[4] != 'same':
    os.setpgid(0, int(sys.argv[4]))
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o644)
fcntl.lockf(fd, fcntl.LOCK_EX if sys.argv[2] == 'exclusive' else fcntl.LOCK_SH)
print('ready')
sys.stdout.flush()
if sys.argv[3] != '-':
    while not os.path.exists(sys.argv[3]):
        time.sleep(0.01)
else:
    sys.stdin.read()
'''


class Holder(object):
    def __init__(self, path, kind='exclusive', until='-', group='same'):
        self.proc = subprocess.Popen([sys.executable, '-c', HOLDER, path, kind, until, str(group)],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        assert self.proc.stdout.readline().strip() == b'ready'
        self.pid = self.proc.pid

    def release(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
        self.proc.wait()
        self.proc.stdout.close()


@pytest.fixture
def lock_holder():
    holders = []

    def hold(*args, **kwargs):
        h = Holder(*args, **kwargs)
        holders.append(h)
        return h
    yield hold
    for h in holders:
        h.release()


class Ended(Exception):
    def __init__(self, failed, result):
        super(Ended, self).__init__(failed, result)
        self.failed = failed
        self.result = result


def _end(failed):
    def end(module, **kwargs):
        # What the module returns must reach the controller as JSON.
        result = json.loads(module.jsonify(kwargs))
        result.setdefault('changed', False)
        if failed:
            result['failed'] = True
        raise Ended(failed, result)
    return end


@pytest.fixture
def run_module(tmp_path, monkeypatch):
    """run_module(main, args, check=False, diff=False) -> the result, with
    failed=True when the module failed. Any other way out, an exception
    above all, fails the test."""
    tmpdir = tmp_path / 'module-tmp'
    tmpdir.mkdir()
    monkeypatch.setattr(basic.AnsibleModule, 'exit_json', _end(False))
    monkeypatch.setattr(basic.AnsibleModule, 'fail_json', _end(True))

    def run(main, args, check=False, diff=False):
        args = dict(args, _ansible_check_mode=check, _ansible_diff=diff,
                    _ansible_tmpdir=str(tmpdir), _ansible_remote_tmp=str(tmpdir),
                    _ansible_keep_remote_files=True)
        monkeypatch.setattr(basic, '_ANSIBLE_ARGS',
                            to_bytes(json.dumps({'ANSIBLE_MODULE_ARGS': args})))
        try:
            main()
        except Ended as e:
            return e.result
        raise AssertionError('the module returned without exit_json or fail_json')
    return run

# -*- coding: utf-8 -*-
# Copyright (c) 2026 The orv developers
# BSD 2-Clause License (see LICENSE or https://opensource.org/licenses/BSD-2-Clause)
# SPDX-License-Identifier: BSD-2-Clause
"""orv.orv.status_info against a fake orv: what it asks, what it returns,
and a clean failure for every answer of an unexpected shape."""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import pytest

from ansible_collections.orv.orv.plugins.modules import status_info

from .test_live import BAD_OUTPUTS as BAD_LIVE, short
from .test_process import BAD_OUTPUTS as BAD_PROCESS, js, rec

LIVE = 'live status --json'
LIVE_OUT = {'out': '[{"name":"db","up":true},{"name":[102,255],"up":false}]\n'}


@pytest.fixture
def run_info(fake_orv, run_module):
    def run(answers, **args):
        fake_orv.answer(answers)
        return run_module(status_info.main, dict(dict(orv=fake_orv.path), **args), check=True)
    return run


def test_reads_both(run_info, fake_orv):
    r = run_info({LIVE + ' --with-essentials': LIVE_OUT,
                  'process status --json --with-logs -- web': js(rec('web', 4), rec('web', 0))},
                 essentials=True, processes=['web'], logs=True)
    assert not r['changed'] and not r.get('failed')
    assert r['live'] == [dict(name='db', up=True), dict(name=[102, 255], up=False)]
    assert [p['pid'] for p in r['processes']] == [4, 0]
    assert fake_orv.calls() == [LIVE + ' --with-essentials',
                                'process status --json --with-logs -- web']


def test_live_only(run_info, fake_orv):
    r = run_info({LIVE: LIVE_OUT})
    assert r['processes'] == [] and len(r['live']) == 2
    assert fake_orv.calls() == [LIVE]


@pytest.mark.parametrize('out', BAD_LIVE, ids=short)
def test_unexpected_live_status(run_info, out):
    r = run_info({LIVE: {'out': out}})
    assert r['failed'] and not r['changed']
    assert 'orv live status gave an answer of an unexpected shape' in r['msg']


@pytest.mark.parametrize('out', BAD_PROCESS, ids=short)
def test_unexpected_process_status(run_info, out):
    r = run_info({LIVE: LIVE_OUT, 'process status --json -- db web': {'out': out}},
                 processes=['db', 'web'])
    assert r['failed'] and not r['changed']
    assert 'orv process status gave an answer of an unexpected shape' in r['msg']

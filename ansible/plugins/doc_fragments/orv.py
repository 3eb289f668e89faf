# -*- coding: utf-8 -*-
# Copyright (c) 2026 The orv developers
# BSD 2-Clause License (see LICENSE or https://opensource.org/licenses/BSD-2-Clause)
# SPDX-License-Identifier: BSD-2-Clause

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):
    # The options of every module that runs orv (COMMON_ARGS in module_utils/orv.py).
    DOCUMENTATION = r'''
options:
  orv:
    description:
      - Path of the C(orv) program; by default it is looked up on the search path.
    type: path
  livedir:
    description:
      - The service manager's live directory (orv's C(--livedir)); when unset, orv's own choice, the
        C(livedir) environment variable of the module's environment, else C(/run/orvctl).
    type: path
  scandir:
    description:
      - The supervision tree's scan directory (orv's C(--scandir)); when unset, orv's own choice, the
        C(scandir) environment variable of the module's environment, else C(/run/service).
    type: path
'''

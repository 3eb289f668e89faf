# Holds a record lock on a file, as another orv or the service manager's own
# tools would: hold_lock.py PATH READY RELEASE takes PATH exclusively, writes
# its pid to READY, and lets go once RELEASE exists (or after ten minutes,
# so that a failed test leaves nothing behind).
import fcntl
import os
import sys
import time

path, ready, release = sys.argv[1:4]
fd = os.open(path, os.O_RDWR | os.O_CREAT, 0o644)
fcntl.lockf(fd, fcntl.LOCK_EX)
with open(ready + '.tmp', 'w') as f:
    f.write('%d\n' % os.getpid())
os.rename(ready + '.tmp', ready)
for _ in range(60000):
    if os.path.exists(release):
        break
    time.sleep(0.01)

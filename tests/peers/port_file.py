"""Tells the test which port a peer listens on.

A peer binds port 0 itself and the kernel picks a free port, so no other process can take the
port between its choice and the bind. The socket is bound without SO_REUSEADDR: with it, a
server that sets it too could bind the same port until the peer listens. The number is written under a temporary name and renamed,
so the test never reads half of it.
"""

import os


def write_port_file(path, port):
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="ascii") as file:
        file.write(str(port))
    os.rename(temporary, path)

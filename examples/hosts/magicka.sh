#!/bin/sh
# doorman under MagickaBBS. The host runs a door as "COMMAND NODE SOCKET"
# and writes door32.sys into <BBS path>/node<NODE>/ before each run; this
# script turns the node number into that directory. Set the two paths
# below for your board (or in the host's environment).
MAGICKA_DIR=${MAGICKA_DIR:-/home/bbs/magicka}
DISPLAYDIR=${DISPLAYDIR:-/srv/bbs/display}
export DOORMAN_DROPFILE=DOOR32.SYS
# stdio = true: the caller is on this script's terminal, which the host
# relays; the socket door32.sys names is the host's own and stays unused.
# stdio = false: standard input is /dev/null and door32.sys names the
# caller's raw telnet socket, which the door then uses itself.
if [ -t 0 ]; then
  export DOORMAN_COM1=stdio
fi
exec doorman "$MAGICKA_DIR/node$1" "$DISPLAYDIR"

#!/bin/sh
# doorman under Envy. The host runs a door as "SCRIPT NODE" in the board's
# directory, on a raw terminal it relays (doubling every 0xFF itself), and
# writes door32.sys into tmp/<NODE>/ before each run. Set DISPLAYDIR for
# your board (or in the host's environment). The door must be exec'd: the
# host's hang-up reaches only the process on the terminal.
DISPLAYDIR=${DISPLAYDIR:-/srv/bbs/display}
export DOORMAN_COM1=stdio DOORMAN_DROPFILE=DOOR32.SYS
exec doorman "tmp/$1" "$DISPLAYDIR"

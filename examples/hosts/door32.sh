#!/bin/sh
# doorman under a host whose door entry can fill in arguments but cannot
# set the door's environment (Synchronet, ENiGMA½ with io: socket):
#
#   door32.sh LINE SYSTEMDIR DISPLAYDIR
#
# LINE is the value of DOORMAN_COM1, the caller's line: stdio,
# stdio,telnet, fd:N or tcp:HOST:PORT. SYSTEMDIR is the directory the host
# writes door32.sys into (any case), DISPLAYDIR the display screens.
export DOORMAN_COM1="$1" DOORMAN_DROPFILE=DOOR32.SYS
exec doorman "$2" "$3"

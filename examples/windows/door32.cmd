@echo off
rem doorman under a Windows host whose door entry can fill in arguments but
rem cannot set the door's environment:
rem
rem   door32.cmd LINE SYSTEMDIR DISPLAYDIR
rem
rem LINE is the value of DOORMAN_COM1, the caller's line: fd:N (the handle
rem the host hands the door), tcp:HOST:PORT or COMn. A value with a comma
rem in it (fd:N,telnet) must be in double quotes, "fd:N,telnet": to this
rem command a comma, like a blank, separates arguments. SYSTEMDIR is the
rem folder the host writes DOOR32.SYS into (any case), DISPLAYDIR the
rem display screens. The door is the doorman.exe beside this file.
setlocal
set "DOORMAN_COM1=%~1"
set "DOORMAN_DROPFILE=DOOR32.SYS"
"%~dp0doorman.exe" %2 %3

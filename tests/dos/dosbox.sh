# SPDX-License-Identifier: GPL-2.0-or-later
# Shared by the DOSBox scripts: a configuration that runs RUN.BAT from a folder mounted as C:
# and quits, with sound off and, unless told otherwise, the plain VGA of a PC of the early
# nineties.

# write_dosbox_conf FOLDER CYCLES [MACHINE]: FOLDER/dosbox.conf.
write_dosbox_conf() {
  cat >"$1/dosbox.conf" <<CONF
[sdl]
fullscreen=false
output=surface
autolock=false
waitonerror=false
[dosbox]
machine=${3:-vgaonly}
memsize=16
[render]
frameskip=0
aspect=false
scaler=none
[cpu]
core=normal
cputype=386
cycles=$2
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[dos]
xms=false
ems=false
umb=false
keyboardlayout=none
[autoexec]
mount c "$1"
c:
call RUN.BAT
exit
CONF
}

# The batch lines that record the errorlevel of the program just run in EL.TXT.
errorlevel_lines() {
  printf '%s\r\n' 'IF ERRORLEVEL 1 GOTO failed' 'ECHO 0>EL.TXT' 'GOTO done' ':failed' \
    'ECHO not 0>EL.TXT' ':done'
}

# run_dosbox FOLDER SECONDS: DOSBox's own exit status says nothing, so the files written in
# FOLDER are the result; a run that outlives SECONDS is stopped.
run_dosbox() {
  HOME="$1" SDL_AUDIODRIVER=dummy timeout -k 5 "$2" dosbox -conf "$1/dosbox.conf" \
    >"$1/dosbox.log" 2>&1 || true
}

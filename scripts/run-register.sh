#!/bin/sh
# Builds the enrolment console and runs it against the simulated camera
# module. The module's album and settings live in build/register-sim.rom, so
# enrolments made permanent with settings entry 12 survive between runs.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh" >&2
cmake --preset default >&2
cmake --build --preset default --target m7x220580_register >&2
OVO_SIM_ROM=${OVO_SIM_ROM:-$root/build/register-sim.rom}
export OVO_SIM_ROM
exec "$root/build/default/register/m7x220580_register"

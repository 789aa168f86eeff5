#!/bin/sh
# The README's test command: installs what is missing, then builds and runs
# every test of the default preset. Arguments go to the workflow (--fresh).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
exec cmake --workflow --preset test "$@"

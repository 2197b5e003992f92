#!/usr/bin/env bash
# The build that the first `make run` does, on a clean clone of one commit pinned to two cores, as a
# person's small machine does it: `make build` timed (wall, user and system CPU) with the machine's
# load average before and after, its count of steps and the size of the build folder; the program
# is not started. The compiler cache is off.
#
#   scripts/measure-run-2core.sh [COMMIT] [--cores 0,1] [--keep]
exec "$(dirname "$0")/measure-test-2core.sh" --build-only "$@"

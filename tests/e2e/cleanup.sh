#!/usr/bin/env bash
# Ends the run's Wine processes and Xvfb and removes its temporary folder.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_cleanup

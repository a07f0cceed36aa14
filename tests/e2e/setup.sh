#!/usr/bin/env bash
# Fixture of the end-to-end tests: one Xvfb and one fresh Wine prefix for the whole run.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_setup

#!/usr/bin/env bash
# Sets up and builds the game, then plays it; every argument goes to the game.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
# Run from where the player stands, so that paths given as arguments mean what they say.
exec "$root/build/truckload" "$@"

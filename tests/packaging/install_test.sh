#!/usr/bin/env bash
# Installs the build into a temporary prefix as a user would and checks the result.
# Usage: install_test.sh BUILD_DIR [CMAKE]
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"${2:-cmake}" --install "$1" --prefix "$prefix" >/dev/null
"$(dirname "$0")/check_install.sh" "$prefix"

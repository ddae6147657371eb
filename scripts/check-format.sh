#!/usr/bin/env bash
# Fails when a source file differs from .clang-format (what `cmake --build build --target format` fixes).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | grep -zE '^(core|app|engine|devicetable|pages|platform|devicelibs|tools|tests|bench|fuzz)/' |
  xargs -0 clang-format --dry-run -Werror

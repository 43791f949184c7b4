#!/usr/bin/env bash
# check-exports.sh MODULE...: each module must export exactly mexFunction and
# mexVersion as its global symbols, both under the version node MEX.
set -euo pipefail
status=0
for module in "$@"; do
  symbols=$(objdump -T "$module" | awk '$2 == "g" && $4 != "*UND*" {print $(NF-1), $NF}' | sort)
  expected=$'MEX MEX\nMEX mexFunction\nMEX mexVersion'
  if [[ "$symbols" != "$expected" ]]; then
    echo "$module exports:"; echo "$symbols"; status=1
  fi
done
exit $status

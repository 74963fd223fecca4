#!/usr/bin/env bash
# Checks the floors of the libraries: a file of a folder of src/ includes headers of its own
# folder and of the folders its qv_subsystem line in CMakeLists.txt names, never of a higher
# one. Prints each include that breaks the rule and fails when there is one.
set -euo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
lines=$(grep -E '^[[:space:]]*qv_subsystem\(' "$top/CMakeLists.txt" | sed -E 's/^[[:space:]]*qv_subsystem\(([^)]*)\).*/\1/')
[ -n "$lines" ] || { echo "no qv_subsystem lines in $top/CMakeLists.txt" >&2; exit 2; }
folders=" $(echo "$lines" | awk '{printf "%s ", $1}')"
bad=0
while read -r folder allowed; do
  [ -d "$top/src/$folder" ] || continue
  while IFS=: read -r file line text; do
    [[ $text =~ \"([^\"/]+)/ ]] || continue
    inc=${BASH_REMATCH[1]}
    [ "$inc" = "$folder" ] && continue
    # Only the folders of the libraries count; other quoted includes are not ours to judge.
    [[ $folders == *" $inc "* ]] || continue
    if [[ " $allowed " != *" $inc "* ]]; then
      echo "${file#"$top"/}:$line: $folder includes the higher or unrelated $inc"
      bad=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$top/src/$folder" \
             --include='*.h' --include='*.cpp' --include='*.inc' || true)
done <<< "$lines"
exit $bad

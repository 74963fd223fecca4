#!/usr/bin/env bash
# Checks the floors of the libraries: a file of a library's folder of src/ includes headers of its
# own library and of the libraries its qv_subsystem line in CMakeLists.txt names, never of a
# higher one. A sub-folder that is a library of its own (fmx/windows) is judged apart from its
# parent folder; an include belongs to the library of the longest folder that holds it. Prints
# each include that breaks the rule and fails when there is one.
set -euo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
# One line per library: its folder, then the libraries it may use (a call may span lines).
lines=$(tr '\n' ' ' < "$top/CMakeLists.txt" | grep -oE 'qv_subsystem\([^)]*\)' | sed -E 's/^qv_subsystem\(([^)]*)\)$/\1/; s/[[:space:]]+/ /g')
[ -n "$lines" ] || { echo "no qv_subsystem lines in $top/CMakeLists.txt" >&2; exit 2; }
folders=$(echo "$lines" | awk '{print $1}')
# The library of a header path ("fmx/windows/forms.h" -> "fmx/windows"), empty when none.
library_of() {
  local path=$1 best="" f
  for f in $folders; do
    if [[ $path == "$f"/* ]] && [ ${#f} -gt ${#best} ]; then best=$f; fi
  done
  echo "$best"
}
bad=0
while read -r folder allowed; do
  [ -d "$top/src/$folder" ] || continue
  while IFS= read -r file; do
    while IFS=: read -r line text; do
      [[ $text =~ \"([^\"]+)\" ]] || continue
      inc=$(library_of "${BASH_REMATCH[1]}")
      # Only the folders of the libraries count; other quoted includes are not ours to judge.
      [ -n "$inc" ] || continue
      [ "$inc" = "$folder" ] && continue
      if [[ " $allowed " != *" $inc "* ]]; then
        echo "${file#"$top"/}:$line: $folder includes the higher or unrelated $inc"
        bad=1
      fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/' "$file" || true)
  done < <(find "$top/src/$folder" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \))
done <<< "$lines"
exit $bad

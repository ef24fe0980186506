#!/usr/bin/env bash
# Checks that every include and every link of the program's folders runs downwards through
# the layers, top to bottom:
#
#   shell/main.cpp
#   pages/status, pages/config, logs
#   pages/common
#   shell
#   commands
#   commlib, halcrest
#   controls
#   database
#   platform
#
# A folder uses its own files and any lower layer; folders on one level use nothing of each
# other. Includes are read from every .cpp and .h of the folders, links from the
# target_link_libraries calls of the top CMakeLists.txt and the folders' CMakeLists.txt.
# Each reference that runs against the layers is listed, and the exit status is 1.
#
# Usage: scripts/check-layers.sh [source folder]   (default: the folder above scripts/)
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
root=${root%/}

declare -A level=(
  [main]=9
  [pages/status]=8 [pages/config]=8 [logs]=8
  [pages/common]=7
  [shell]=6
  [commands]=5
  [commlib]=4 [halcrest]=4
  [controls]=3
  [database]=2
  [platform]=1
)
# The targets the folders build, by folder.
declare -A target_folder=(
  [Korrin]=main
  [korrin_pages_status]=pages/status [korrin_pages_config]=pages/config [korrin_logs]=logs
  [korrin_pages_common]=pages/common
  [korrin_shell]=shell
  [korrin_commands]=commands
  [Lintrel]=commlib [Halcrest]=halcrest
  [Pendrix]=controls
  [korrin_database]=database
  [platform]=platform
)

against=0
report() {
  echo "$1"
  against=$((against + 1))
}

# May code of folder $1 use folder $2?
allowed() {
  [[ $1 == "$2" ]] || (( ${level[$2]:-99} < ${level[$1]} ))
}

# The folder an include names: pages/<x> for the page folders, else its first component.
folder_of_include() {
  local path=$1
  if [[ $path == pages/*/* ]]; then
    path=${path#pages/}
    included=pages/${path%%/*}
  else
    included=${path%%/*}
  fi
}

for folder in "${!level[@]}"; do
  [[ $folder == main ]] && continue
  [[ -d $root/$folder ]] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    path=${rest#*\"}
    path=${path%%\"*}
    [[ $path == */* ]] || continue          # a file beside the includer
    rel=${file#"$root"/}
    user=$folder
    [[ $rel == shell/main.cpp ]] && user=main
    folder_of_include "$path"
    if ! allowed "$user" "$included"; then
      report "$rel:$line: includes \"$path\": $included is not below $user"
    fi
  done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
             "$root/$folder"/*.cpp "$root/$folder"/*.h 2>/dev/null || true)
done

for cmakefile in "$root/CMakeLists.txt" "$root"/{platform,database,controls,commlib,halcrest,commands,shell,pages/common,pages/status,pages/config,logs}/CMakeLists.txt; do
  [[ -f $cmakefile ]] || continue
  rel=${cmakefile#"$root"/}
  # One call per line, comments dropped, so calls spread over several lines read whole.
  while IFS= read -r call; do
    args=${call#*(}
    args=${args%)}
    read -r -a words <<<"$args"
    target=${words[0]:-}
    user=${target_folder[$target]:-}
    [[ -n $user ]] || continue
    for lib in "${words[@]:1}"; do
      used=${target_folder[$lib]:-}
      [[ -n $used ]] || continue
      if ! allowed "$user" "$used"; then
        report "$rel: $target links $lib: $used is not below $user"
      fi
    done
  done < <(sed 's/#.*//' "$cmakefile" | tr '\n' ' ' |
           grep -oE 'target_link_libraries[[:space:]]*\([^)]*\)' || true)
done

if (( against > 0 )); then
  echo "layers: $against references run against the layers"
  exit 1
fi
echo "layers: every include and link runs downwards"

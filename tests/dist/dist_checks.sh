#!/usr/bin/env bash
# Checks of what cmake --install puts in place, and of the README's pictures, run by CTest:
#   dist_checks.sh install BUILD PREFIX   installs the build tree into PREFIX, afresh
#   dist_checks.sh files PREFIX DEMO      every file is there; icons have their sizes; the demo is the one built
#   dist_checks.sh man PREFIX VERSION     the manual pages format without a warning, name the installed demo and carry the version
#   dist_checks.sh desktop PREFIX         the desktop entry validates and its demo action names the installed demo
#   dist_checks.sh run PREFIX             the installed programs run the installed demo
#   dist_checks.sh pictures PROGRAM DEMO  the screenshot program still makes every picture of the README
#   dist_checks.sh python PREFIX PYTHON DIR  the installed module imports from PREFIX/DIR and runs the installed demo
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Width and height of a PNG, from its IHDR chunk.
png_size() {
  local bytes
  read -r -a bytes < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(( (bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3] ))x$(( (bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7] ))"
}

# The value of KEY in [GROUP] of a desktop entry, as written.
entry_value() {
  local file=$1 group=$2 key=$3
  awk -v group="[$group]" -v key="$key" '
    /^\[/ { inside = ($0 == group) }
    inside && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
  ' "$file"
}

# The arguments of an Exec value, NUL-separated: the entry's string escapes are undone
# first, then double-quoted arguments and their backslash escapes, then %% becomes %.
exec_arguments() {
  local value=$1 text="" argument="" quoted=0 have=0 i c
  for ((i = 0; i < ${#value}; i++)); do
    c=${value:i:1}
    if [[ $c == '\' ]]; then
      ((++i))
      c=${value:i:1}
      case $c in s) c=' ' ;; n) c=$'\n' ;; t) c=$'\t' ;; r) c=$'\r' ;; esac
    fi
    text+=$c
  done
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    if ((quoted)); then
      if [[ $c == '\' ]]; then
        ((++i))
        argument+=${text:i:1}
      elif [[ $c == '"' ]]; then
        quoted=0
      else
        argument+=$c
      fi
    elif [[ $c == '"' ]]; then
      quoted=1
      have=1
    elif [[ $c == ' ' ]]; then
      ((have)) && printf '%s\0' "${argument//%%/%}"
      argument=""
      have=0
    else
      argument+=$c
      have=1
    fi
  done
  ((quoted)) && fail "unterminated quote in Exec=$value"
  ((have)) && printf '%s\0' "${argument//%%/%}"
  return 0
}

mode=${1:-}
case $mode in
install)
  build=$2 prefix=$3
  rm -rf "$prefix"
  # cmake --install records what it installed in the build tree's install manifest, which
  # removes a real installation: keep the one there was, whatever happens here.
  manifest=$build/install_manifest.txt
  kept=$(mktemp)
  if [[ -f $manifest ]]; then
    cp -p "$manifest" "$kept"
    trap 'mv -f "$kept" "$manifest"' EXIT
  else
    trap 'rm -f "$kept" "$manifest"' EXIT
  fi
  cmake --install "$build" --prefix "$prefix" >/dev/null
  ;;

files)
  prefix=$2 demo=$3
  for program in marlin marlin-headless; do
    [[ -x $prefix/bin/$program ]] || fail "bin/$program is missing or not executable"
  done
  cmp -s "$demo" "$prefix/share/marlin/demo.gb" || fail "share/marlin/demo.gb is not the demo ROM that was built"
  [[ -f $prefix/share/applications/marlin.desktop ]] || fail "share/applications/marlin.desktop is missing"
  [[ -f $prefix/share/icons/hicolor/scalable/apps/marlin.svg ]] || fail "the scalable icon is missing"
  for size in 16 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/marlin.png
    [[ -f $icon ]] || fail "the ${size}x${size} icon is missing"
    [[ $(png_size "$icon") == "${size}x${size}" ]] || fail "the ${size}x${size} icon is $(png_size "$icon")"
  done
  for page in marlin.1 marlin-headless.1; do
    [[ -f $prefix/share/man/man1/$page ]] || fail "share/man/man1/$page is missing"
  done
  ;;

man)
  prefix=$2 version=$3
  demo=$prefix/share/marlin/demo.gb
  for page in "$prefix"/share/man/man1/marlin.1 "$prefix"/share/man/man1/marlin-headless.1; do
    warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
    [[ -z $warnings ]] || fail "$page: $warnings"
    # Lines long enough that no path is broken, and plain text.
    text=$(groff -man -Tutf8 -rLL=1000n -P-cbou "$page")
    grep -qF -- "$demo" <<<"$text" || fail "$page does not name the installed demo $demo"
    # The header's source, printed at the foot of the page, carries the version.
    [[ $(tail -n 1 <<<"$text") == "Marlin $version "* ]] || fail "$page is not for Marlin $version: $(tail -n 1 <<<"$text")"
  done
  # The command that runs the demo, as the page prints it, runs the installed demo.
  command=$(groff -man -Tutf8 -rLL=1000n -P-cbou "$prefix/share/man/man1/marlin.1" |
    sed -n 's/.*The demo ROM: \(marlin .*\) runs it.*/\1/p')
  eval "arguments=($command)"
  [[ ${#arguments[@]} -eq 2 && ${arguments[1]} == "$demo" ]] ||
    fail "marlin.1 runs the demo with '$command', which does not name $demo"
  ;;

desktop)
  prefix=$2
  entry=$prefix/share/applications/marlin.desktop
  desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
  [[ $(entry_value "$entry" "Desktop Entry" Exec) == "marlin %f" ]] || fail "the entry does not run marlin %f"
  [[ $(entry_value "$entry" "Desktop Entry" Icon) == "marlin" ]] || fail "the entry's icon is not marlin"
  mapfile -d '' arguments < <(exec_arguments "$(entry_value "$entry" "Desktop Action demo" Exec)")
  [[ ${#arguments[@]} -eq 2 && ${arguments[0]} == marlin ]] || fail "the demo action is not marlin with one argument: ${arguments[*]}"
  [[ ${arguments[1]} == "$prefix/share/marlin/demo.gb" ]] || fail "the demo action runs '${arguments[1]}', not the installed demo"
  ;;

run)
  prefix=$2
  demo=$prefix/share/marlin/demo.gb
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$prefix/bin/marlin-headless" --quiet --frames 30 --screenshot "$work/demo.png" "$demo" ||
    fail "marlin-headless did not run the installed demo"
  [[ $(png_size "$work/demo.png") == 160x144 ]] || fail "marlin-headless wrote no 160x144 picture"
  # The desktop program runs a ROM until it is closed: still running after a few
  # seconds means it started and did not stop on the demo.
  status=0
  QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/marlin" "$demo" >"$work/marlin.out" 2>&1 || status=$?
  [[ $status -eq 124 ]] || fail "marlin ended with status $status instead of running the demo: $(cat "$work/marlin.out")"
  ;;

pictures)
  program=$2 demo=$3
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 "$program" "$demo" "$work" >/dev/null 2>"$work/errors" ||
    fail "the screenshot program failed: $(cat "$work/errors")"
  for picture in main-window console cpu-registers memory tile-view; do
    [[ -f $work/$picture.png ]] || fail "no $picture.png"
    # Twice the window's size at a display scale of 2: at least the 160x144 picture or the 128x192 tiles.
    IFS=x read -r width height <<<"$(png_size "$work/$picture.png")"
    ((width >= 256 && height >= 288)) || fail "$picture.png is only ${width}x${height}"
  done
  ;;

python)
  prefix=$(cd "$2" && pwd) python=$3 folder=$4
  modules=("$prefix/$folder"/marlin.*.so)
  [[ -f ${modules[0]} ]] || fail "no Python module in $folder"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # From another folder, so that nothing but PYTHONPATH can lead to the module.
  (cd "$work" && PYTHONPATH="$prefix/$folder" "$python" - "$prefix" "$folder" "$work/demo.png") <<'PYTHON' ||
import os, sys
import marlin
prefix, folder, picture = sys.argv[1:]
assert os.path.dirname(marlin.__file__) == os.path.join(prefix, folder), marlin.__file__
# Debian's interpreter looks in this folder under /usr/local without being told.
if sys.prefix == "/usr":
    assert os.path.join("/usr/local", folder) in sys.path, f"/usr/local/{folder} is not on {sys.executable}'s path"
m = marlin.Machine()
m.load(os.path.join(prefix, "share/marlin/demo.gb"))
assert m.run(frames=30) == marlin.Stop.LIMIT
m.save_png(picture)
PYTHON
    fail "the installed Python module did not run the installed demo"
  [[ $(png_size "$work/demo.png") == 160x144 ]] || fail "the installed module wrote no 160x144 picture"
  ;;

*)
  fail "unknown check '$mode'"
  ;;
esac

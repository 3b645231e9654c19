#!/bin/sh
# One whole run on the bundled sample board, then everything the run left.
#
# Usage: sh run-demo.sh [PROGRAM-DIRECTORY [RUN-DIRECTORY]]
#
# PROGRAM-DIRECTORY holds quorvane and qvcmd: the build directory, or /usr/bin
# for the installed package (default: the source tree's build directory when
# this script lies in a source tree, else the directory of quorvane on the
# PATH). The sample (sample/ beside this script: drive C: in c/, drive D: in
# d/) is copied into RUN-DIRECTORY (default quorvane-demo in the current
# directory) every time; the bundled sample and the program directory are
# never written. An earlier demo run there is replaced; anything else there
# is left alone and the script ends with status 1.
# Quorvane starts in C:\WC\TIC, with qvcmd as its command interpreter and
# Info-ZIP zip as its packer. TOMCAT and WCFILE are small stand-ins in C:\WC
# that print what the batch job called them with; TOMCAT takes the reply
# packet out of C:\WC\QWK\ into C:\WC\QWK\TAKEN\, as the BBS's mail program
# takes it.
set -u

demo=$(cd "$(dirname "$0")" && pwd)
# In a source tree the programs are built by make; elsewhere they are
# installed ones.
if [ -f "$demo/../CMakeLists.txt" ] && [ -f "$demo/../Makefile" ]; then
  tree=$(cd "$demo/.." && pwd)
  default_programs="$tree/build"
  build_hint="; run 'make demo' in $tree"
else
  found=$(command -v quorvane 2>/dev/null) || found=
  default_programs=$(dirname "${found:-/usr/bin/quorvane}")
  build_hint="; name the directory that holds quorvane and qvcmd (/usr/bin for the package)"
fi
given=${1:-"$default_programs"}
build=$(cd "$given" 2>/dev/null && pwd) || {
  echo "run-demo: no program directory $given$build_hint" >&2
  exit 1
}
for program in quorvane qvcmd; do
  if [ ! -x "$build/$program" ]; then
    echo "run-demo: no program $build/$program$build_hint" >&2
    exit 1
  fi
done

run=${2:-quorvane-demo}
case $run in /*) ;; *) run="$(pwd)/$run" ;; esac
c="$run/c"
d="$run/d"
# Only an earlier demo run is replaced, never a directory of anything else;
# an empty directory is filled as it is.
if [ -d "$run" ] && [ ! -L "$run" ] && [ -f "$run/.quorvane-demo" ]; then
  rm -rf "$run"
elif [ -e "$run" ] || [ -L "$run" ]; then
  if [ -L "$run" ] || [ ! -d "$run" ] || [ -n "$(ls -A "$run" 2>/dev/null)" ]; then
    echo "run-demo: $run exists and holds no earlier demo run; it is left as it is: name a new directory" >&2
    exit 1
  fi
fi
mkdir -p "$run" || exit 1
: >"$run/.quorvane-demo"
cp -R "$demo/sample/." "$run/" || exit 1
# Git keeps no empty directories: these are the board's directories that
# start out empty.
mkdir -p "$c/WC/QWK" "$c/WC/DISP" "$c/FILES/UTILS" "$c/FILES/DOCS" \
  "$d/FILES/NODELIST" "$d/HOLD/NETFILES"
chmod +x "$c/WC/tomcat" "$c/WC/wcfile"

heading() {
  printf '\n==== %s ====\n' "$1"
}

# A DOS text file for the terminal: CR LF to LF, code page 437 to UTF-8.
show_text() {
  if [ -s "$1" ]; then
    if command -v iconv >/dev/null 2>&1; then
      tr -d '\r' <"$1" | iconv -f CP437 -t UTF-8
    else
      tr -d '\r' <"$1"
    fi
  else
    echo "(none)"
  fi
}

# The files under a drive, with their sizes, as DOS paths.
show_files() {
  (cd "$run" && find c d -type f | LC_ALL=C sort | while read -r file; do
    size=$(wc -c <"$file")
    dos=$(printf '%s' "$file" | sed -e 's|^c/|C:/|' -e 's|^d/|D:/|' -e 's|/|\\|g')
    printf '  %-36s %6s bytes\n' "$dos" "$size"
  done)
}

heading "The sample board before the run"
show_files

heading "The run (C:\\WC\\TIC: quorvane, then the batch job through qvcmd)"
(
  cd "$c/WC/TIC" &&
    QUORVANE_DRIVE_C="$c" QUORVANE_DRIVE_D="$d" COMSPEC="$build/qvcmd" \
      PATH="$build:$PATH" QUORVANE_NO_WAIT=1 QUORVANE_DISPLAY="$run/display" \
      "$build/quorvane"
)
status=$?
case $status in
0) meaning="normal end" ;;
1) meaning="a problem was reported; see the error log" ;;
2) meaning="a fatal error; see the error log" ;;
3) meaning="the host setup cannot serve a run" ;;
*) meaning="unexpected" ;;
esac
printf '\n(exit status %s: %s)\n' "$status" "$meaning"

heading "Error log C:\\WC\\TIC\\QUORVANE.ERR"
show_text "$c/WC/TIC/QUORVANE.ERR"

heading "Receipt log C:\\WC\\TIC\\QUORVANE.LOG"
show_text "$c/WC/TIC/QUORVANE.LOG"

heading "Bulletin C:\\WC\\DISP\\NEWFILES.BBS (with the BBS's @-codes)"
show_text "$c/WC/DISP/NEWFILES.BBS"

# The TOMCAT stand-in takes the packet into C:\WC\QWK\TAKEN\; one that no
# batch job took still waits in C:\WC\QWK\.
if [ -f "$c/WC/QWK/TAKEN/DEMOBBS.REP" ]; then
  packet="$c/WC/QWK/TAKEN/DEMOBBS.REP"
  heading "Reply packet C:\\WC\\QWK\\TAKEN\\DEMOBBS.REP (taken by TOMCAT out of C:\\WC\\QWK\\)"
else
  packet="$c/WC/QWK/DEMOBBS.REP"
  heading "Reply packet C:\\WC\\QWK\\DEMOBBS.REP"
fi
if [ -s "$packet" ] && command -v unzip >/dev/null 2>&1; then
  message="$run/DEMOBBS.MSG"
  unzip -p "$packet" DEMOBBS.MSG >"$message" 2>/dev/null
  unzip -l "$packet" | sed 's/^/  /'
  # field OFFSET LENGTH: the bytes of the message file at that offset.
  field() {
    dd if="$message" bs=1 skip="$1" count="$2" 2>/dev/null
  }
  # The header is block 1; offsets below are from the file's start.
  show_field() {
    printf '  %-28s [%s]\n' "$1" "$(field "$2" "$3")"
  }
  id=$(field 0 128 | sed 's/ *$//')
  printf '\n  BBS-ID block (128 bytes)     [%s] and %s spaces\n' "$id" $((128 - ${#id}))
  echo "  Message header (128 bytes):"
  show_field "status" 128 1
  show_field "conference (message no.)" 129 7
  show_field "date" 136 8
  show_field "time" 144 5
  show_field "to" 149 25
  show_field "from" 174 25
  show_field "subject" 199 25
  show_field "password" 224 12
  show_field "reference" 236 8
  show_field "blocks (header and text)" 244 6
  printf '  %-28s [%s]\n' "active flag (hex)" "$(field 250 1 | od -An -tx1 | tr -d ' ')"
  show_field "conference word" 251 2
  show_field "logical number" 253 2
  show_field "network tag" 255 1
  printf '  %-28s %s bytes\n' "message file" "$(wc -c <"$message")"
  echo "  Text (each 0xE3 shown as a line end):"
  tail -c +257 "$message" | LC_ALL=C tr '\343' '\n' |
    sed -e 's/ *$//' -e '${/^$/d;}' -e 's/^/  | /'
else
  echo "(none)"
fi

heading "Batch job C:\\WC\\QVNXYZ.BAT"
show_text "$c/WC/QVNXYZ.BAT"

heading "Scan list C:\\WC\\RUNLATER.TXT"
show_text "$c/WC/RUNLATER.TXT"

heading "Where every file is now"
show_files
printf '\n(the demo board is in %s; the next demo run there replaces it)\n' "$run"

exit "$status"

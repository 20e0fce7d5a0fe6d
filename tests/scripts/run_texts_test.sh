#!/usr/bin/env bash
# The run command names the journey's buttons as the app shows them in its language: each text it
# looks up is one of the app's own (a renamed button fails here), in German and English.
set -uo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
failed=0
check() { # LANGUAGE LC_ALL CONTEXT SOURCE EXPECTED
  local got
  got="$( (LANGUAGE="$1" LC_ALL="$2" quenlo_app_text "$3" "$4") 2>/dev/null)"
  if [ "$got" != "$5" ]; then
    echo "FAIL: LANGUAGE='$1' LC_ALL='$2' $3/'$4': got '$got', expected '$5'"
    failed=1
  fi
}
check de de_DE.UTF-8 SignIn Start Starten
check de de_DE.UTF-8 SignIn "Connect with X" "Mit X verbinden"
check de de_DE.UTF-8 SignIn Verify Prüfen
check de de_DE.UTF-8 SignIn Skip Überspringen
check de de_DE.UTF-8 Dashboard On Ein
check "" de_AT.UTF-8 Dashboard On Ein
check de:en C.UTF-8 SignIn Start Starten
check en C.UTF-8 SignIn Start Start
check "" C.UTF-8 Dashboard On On
check ja ja_JP.UTF-8 SignIn Start Start
[ "$(LANGUAGE=de quenlo_app_language)" = de ] || { echo "FAIL: LANGUAGE=de is not German"; failed=1; }
exit "$failed"

#!/usr/bin/env bash
# Runs a command-line tool on each case of a table and compares what it does
# with what the case expects.
# usage: run_cases.sh TOOL CASES [NAME=VALUE...]
#
# Each NAME=VALUE names a value that case lines write as ${NAME}, and puts it
# into the tool's environment. ${TMP} is a folder of the run's own, shared by
# its cases and removed at the end; a VALUE may use it (USER_DATA=${TMP}).
#
# A case is a block of lines, ended by a blank line; '#' starts a comment:
#   case    what the case shows
#   run     the tool's arguments, split at blanks (quotes are literal)
#   env     NAME=VALUE in the tool's environment for this case (any number)
#   setup   a shell command run in ${TMP} before the tool (any number)
#   in      a line of standard input (any number)
#   infile  a file whose text is standard input (through a pipe, as with in)
#   out     a line of the expected standard output (any number; all of it)
#   has     a text standard output must contain (any number), for long
#           outputs such as help; then out is not compared
#   err     a text standard error must contain (any number); without any,
#           standard error must be empty
#   absent  a path that must not exist after the run (any number)
#   check   a shell command run in ${TMP} after the tool, which must succeed
#           (any number): what the tool wrote, say
#   exit    the expected exit status (default 0)
set -eu
tool=$1 cases=$2
shift 2
TMP=$(mktemp -d "${TMPDIR:-/tmp}/cases.XXXXXX")
work=$(mktemp -d "${TMPDIR:-/tmp}/cases-work.XXXXXX")
trap 'rm -rf "$TMP" "$work"' EXIT
set -f # arguments hold * and ? as they are

names=(TMP)
declare -A values=([TMP]=$TMP)
# Replaces each ${NAME} of $1 with its value, into $expanded.
expand() {
  expanded=$1
  local name
  for name in "${names[@]}"; do expanded=${expanded//"\${$name}"/${values[$name]}}; done
}
for definition in "$@"; do
  name=${definition%%=*}
  expand "${definition#*=}"
  names+=("$name") values[$name]=$expanded
  export "$name=$expanded"
done

failures=0 ran=0
nl='
'
reset_case() {
  name='' args='' input='' expected='' has='' errs='' absent='' status=0 has_input=no
  case_env=() setups=() checks=()
}
reset_case

# Adds to problem each line of texts ($2) that file $1 lacks.
lacking() {
  local text
  while IFS= read -r text; do
    grep -qF -- "$text" "$1" || problem="${problem}$3 lacks: $text$nl"
  done <<<"${2%"$nl"}"
}

run_case() {
  [ -n "$name" ] || return 0
  ran=$((ran + 1))
  problem=''
  local setup
  for setup in "${setups[@]}"; do
    (cd "$TMP" && sh -c "$setup") >"$work/setup" 2>&1 || problem="${problem}setup failed: $setup: $(cat "$work/setup")$nl"
  done
  # shellcheck disable=SC2086 # split into the tool's arguments
  set -- $args
  if [ "$has_input" = yes ]; then
    printf '%s' "$input" | env "${case_env[@]}" "$tool" "$@" >"$work/out" 2>"$work/err" && code=0 || code=$?
  else
    env "${case_env[@]}" "$tool" "$@" </dev/null >"$work/out" 2>"$work/err" && code=0 || code=$?
  fi
  [ "$code" = "$status" ] || problem="${problem}exit status $code, expected $status$nl"
  if [ -n "$has" ]; then
    lacking "$work/out" "$has" "standard output"
  else
    printf '%s' "$expected" >"$work/expected"
    cmp -s "$work/out" "$work/expected" ||
      problem="${problem}standard output differs:$nl$(diff "$work/expected" "$work/out" || true)$nl"
  fi
  if [ -z "$errs" ]; then
    [ ! -s "$work/err" ] || problem="${problem}unexpected standard error$nl"
  else
    lacking "$work/err" "$errs" "standard error"
  fi
  local check
  for check in "${checks[@]}"; do
    (cd "$TMP" && sh -c "$check") >"$work/check" 2>&1 || problem="${problem}check failed: $check $(cat "$work/check")$nl"
  done
  local path
  while IFS= read -r path; do
    [ -z "$path" ] || [ ! -e "$path" ] || problem="${problem}$path exists$nl"
  done <<<"$absent"
  if [ -n "$problem" ]; then
    failures=$((failures + 1))
    printf 'FAIL %s\n  %s %s\n%s  standard error was:\n%s\n\n' "$name" "${tool##*/}" "$args" "$problem" "$(cat "$work/err")"
  fi
  reset_case
}

while IFS= read -r line || [ -n "$line" ]; do
  key=${line%% *}
  value=${line#"$key"}
  value=${value# }
  expand "$value"
  value=$expanded
  case $key in
    '') run_case ;;
    '#'*) ;;
    case) name=$value ;;
    run) args=$value ;;
    env) case_env+=("$value") ;;
    setup) setups+=("$value") ;;
    in) input="$input$value$nl" has_input=yes ;;
    infile) input="$input$(cat "$value")$nl" has_input=yes ;;
    out) expected="$expected$value$nl" ;;
    has) has="$has$value$nl" ;;
    err) errs="$errs$value$nl" ;;
    absent) absent="$absent$value$nl" ;;
    check) checks+=("$value") ;;
    exit) status=$value ;;
    *) echo "$cases: unknown line: $line" >&2; exit 2 ;;
  esac
done <"$cases"
run_case

echo "$ran case(s), $failures failed"
[ "$failures" -eq 0 ]

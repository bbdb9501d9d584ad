#!/bin/sh
# Imports every capture of a folder of captured routing tables, table by
# table, and prints per file and table the routes and next hops written and
# the lines skipped by reason, to set beside the counts the folder's README
# gives. Not a test: the captures are not part of the project.
#   check_captures.sh XEQHOST MODEL.json NODE FOLDER
set -u
xeqhost=$1 model=$2 node=$3 folder=$4
out=$(mktemp -d) || exit 2
trap 'rm -rf "$out"' EXIT

# The tables a capture holds, as the import reports them, one a line (a
# table's name may hold blanks).
tables() {
    "$xeqhost" import-routes --model "$model" --out "$out/probe.atv.xml" --vrf '?' "$node=$1" 2>&1 |
        sed -n 's/.*tables found: //p' | grep -o '"[^"]*"' | tr -d '"'
}

printf '%-40s %-14s %7s %9s  %s\n' file table routes "next hops" "skipped lines by reason"
for capture in "$folder"/*; do
    case $capture in *.md) continue ;; esac
    tables "$capture" | while IFS= read -r table; do
        if report=$("$xeqhost" import-routes --model "$model" --out "$out/t.atv.xml" --vrf "$table" \
            "$node=$capture" 2>&1); then
            routes=$(grep -c '^<IpRteEntry' "$out/t.atv.xml")
            hops=$(grep -c '^<IpNextHop' "$out/t.atv.xml")
            skipped=$(printf '%s\n' "$report" | sed -n 's/^  [0-9]* lines\{0,1\} skipped: *//p')
            printf '%-40s %-14s %7s %9s  %s\n' "$(basename "$capture")" "$table" "$routes" "$hops" "$skipped"
        else
            printf '%-40s %-14s refused: %s\n' "$(basename "$capture")" "$table" "$report"
        fi
    done
done

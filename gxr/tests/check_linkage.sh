#!/usr/bin/env bash
# check_linkage.sh OBJECT REQUIRED [ALLOWED]
#   REQUIRED: comma-separated libraries (without "lib" and ".so") the object
#             must need; ALLOWED: others it may need besides.
# The C and C++ run-time and the sanitizers' run-time are always allowed;
# any other library the object needs is a dependency nobody declared.
set -euo pipefail
object=$1
IFS=, read -r -a required <<<"$2"
IFS=, read -r -a allowed <<<"${3:-}"
runtime="c m stdc++ gcc_s pthread dl rt asan ubsan lsan"

needed=$(readelf -d "$object" | sed -n 's/.*(NEEDED).*\[lib\(.*\)\.so.*\]/\1/p' | sort -u)
status=0
for lib in $needed; do
  ok=no
  for a in $runtime "${required[@]}" "${allowed[@]}"; do [ "$lib" = "$a" ] && ok=yes; done
  if [ $ok = no ]; then echo "$(basename "$object") needs lib$lib, which it may not link"; status=1; fi
done
for r in "${required[@]}"; do
  grep -qx "$r" <<<"$needed" || { echo "$(basename "$object") does not need lib$r"; status=1; }
done
[ $status = 0 ] && echo "ok: $(basename "$object") needs" $needed
exit $status

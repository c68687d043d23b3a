#!/usr/bin/env bash
# Builds one release of the updater, alone, in a fresh build folder:
#   tools/release.sh --payload FILE --version X.XXXX [--company TEXT]
#                    [--sign-pkcs12 FILE --sign-password-file FILE] --out DIR
# writes DIR/update.exe and DIR/update.exe.sha256 (sha256sum's format), signed
# with osslsigncode (SHA-256) when a PKCS#12 file is given. LegalCopyright comes
# from $TERVALON_COPYRIGHT (empty when unset). Any failure exits non-zero with a
# message and leaves no update.exe in DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: tools/release.sh --payload FILE --version X.XXXX [--company TEXT]" >&2
  echo "                        [--sign-pkcs12 FILE --sign-password-file FILE] --out DIR" >&2
  exit 2
}
fail() { echo "release: $*" >&2; exit 1; }

payload="" version="" company="" pkcs12="" password_file="" out=""
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || { echo "release: $1 needs a value" >&2; usage; }
  case $1 in
    --payload) payload=$2 ;;
    --version) version=$2 ;;
    --company) company=$2 ;;
    --sign-pkcs12) pkcs12=$2 ;;
    --sign-password-file) password_file=$2 ;;
    --out) out=$2 ;;
    *) echo "release: unknown option $1" >&2; usage ;;
  esac
  shift 2
done
[ -n "$out" ] || { echo "release: --out DIR is required" >&2; usage; }

# Whatever happens next, DIR holds no update.exe but the one this run makes.
mkdir -p "$out" || fail "cannot create the output folder $out"
out=$(cd "$out" && pwd)
rm -f "$out/update.exe" "$out/update.exe.sha256"

[ -n "$payload" ] || { echo "release: --payload FILE is required" >&2; usage; }
[ -n "$version" ] || { echo "release: --version X.XXXX is required" >&2; usage; }
# Files given by relative paths are taken from here; the build runs elsewhere.
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
[ -f "$payload" ] || fail "payload $payload: no such file"
payload=$(absolute "$payload")
if [ -n "$pkcs12$password_file" ]; then
  [ -n "$pkcs12" ] && [ -n "$password_file" ] ||
    fail "signing needs both --sign-pkcs12 FILE and --sign-password-file FILE"
  [ -f "$pkcs12" ] || fail "PKCS#12 file $pkcs12: no such file"
  [ -f "$password_file" ] || fail "password file $password_file: no such file"
  pkcs12=$(absolute "$pkcs12") password_file=$(absolute "$password_file")
fi

"$root/tools/setup-deps.sh" || fail "the build tools cannot be installed (tools/setup-deps.sh)"

# A wrong password is found before the build, not after it.
if [ -n "$pkcs12" ] &&
   ! openssl pkcs12 -in "$pkcs12" -passin "file:$password_file" -noout >/dev/null 2>&1 &&
   ! openssl pkcs12 -legacy -in "$pkcs12" -passin "file:$password_file" -noout >/dev/null 2>&1; then
  fail "cannot open the PKCS#12 file $pkcs12 with the password in $password_file (wrong password?)"
fi

started=$SECONDS
work=$(mktemp -d "${TMPDIR:-/tmp}/tervalon-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/log

# Shows why a step failed: CMake's errors, the payload guard's verdict, or the log's end.
explain() {
  if grep -q '^CMake Error' "$log"; then
    sed -n '/^CMake Error/,/^-- Configuring incomplete/p' "$log" | grep -v '^-- Configuring incomplete' >&2
  elif grep -qE '^(error|warning): ' "$log"; then
    grep -E '^(error|warning): ' "$log" >&2
  else
    tail -n 30 "$log" >&2
  fi
}

echo "release: building update.exe $version with payload $payload" >&2
cd "$root"
cmake --preset win32 -B "$work/build" -DTERVALON_PAYLOAD="$payload" -DTERVALON_VERSION="$version" \
      -DTERVALON_COMPANY="$company" -DTERVALON_COPYRIGHT="${TERVALON_COPYRIGHT:-}" >"$log" 2>&1 ||
  { explain; fail "the build cannot be configured (see above)"; }
cmake --build "$work/build" --target tervalon_payload_guard >"$log" 2>&1 ||
  { explain; fail "the payload is refused (see above)"; }
grep -E '^warning: ' "$log" >&2 || true
cmake --build "$work/build" --target update -j2 >"$log" 2>&1 ||
  { explain; fail "the build failed (see above)"; }

staged=$work/update.exe
if [ -n "$pkcs12" ]; then
  osslsigncode sign -pkcs12 "$pkcs12" -readpass "$password_file" -h sha256 \
               -in "$work/build/dist/update.exe" -out "$staged" >"$log" 2>&1 ||
    { tail -n 5 "$log" >&2; fail "signing with $pkcs12 failed (see above)"; }
else
  cp "$work/build/dist/update.exe" "$staged"
fi

# The checksum first, then the executable, each under its final name in one step.
hash=$(sha256sum "$staged" | cut -d' ' -f1)
printf '%s  update.exe\n' "$hash" >"$out/.update.exe.sha256.partial"
cp "$staged" "$out/.update.exe.partial"
mv "$out/.update.exe.sha256.partial" "$out/update.exe.sha256"
mv "$out/.update.exe.partial" "$out/update.exe"

echo "release: $out/update.exe ($(stat -c %s "$out/update.exe") bytes, $([ -n "$pkcs12" ] && echo signed || echo unsigned)," \
     "sha256 $hash) in $((SECONDS - started)) s" >&2

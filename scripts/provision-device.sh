#!/usr/bin/env bash
# Writes the device settings the About page reads: a random six-digit access
# code and the public half of a fresh 1024-bit RSA cloud key pair.
#
#   scripts/provision-device.sh [--dir DIR] [--owner USER] [--print-code]
#                               [--force] [--private-key-out PATH]
#
#   --dir DIR               where to write (default /etc/orvek-shell):
#                           DIR/device.conf and DIR/cloud-public-key.pem
#   --owner USER            give the settings files (and DIR, when created
#                           here) to USER, the account the shell runs as
#   --print-code            print the access code on standard output
#   --force                 replace an existing DIR/device.conf
#   --private-key-out PATH  keep the private key in PATH; it does not belong
#                           on the device, so write it elsewhere (or leave
#                           the option out and the private key is discarded)
#
# Every file is created readable by its owner only (0600), DIR as 0700 when
# this script creates it. Messages go to standard error.
set -euo pipefail
umask 077

help_text() { sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; }
usage() { help_text >&2; exit 2; }
fail() { echo "provision-device: $*" >&2; exit 1; }

dir=/etc/orvek-shell
owner=
print_code=0
force=0
private_key_out=
while (($#)); do
  case "$1" in
    --dir) (($# >= 2)) || usage; dir=$2; shift ;;
    --owner) (($# >= 2)) || usage; owner=$2; shift ;;
    --print-code) print_code=1 ;;
    --force) force=1 ;;
    --private-key-out) (($# >= 2)) || usage; private_key_out=$2; shift ;;
    -h|--help) help_text; exit 0 ;;
    *) echo "provision-device: unknown argument: $1" >&2; usage ;;
  esac
  shift
done
[[ -n "$dir" ]] || fail "--dir needs a folder"

command -v openssl > /dev/null || fail "openssl is not installed (scripts/install-deps.sh installs it)"
if [[ -n "$owner" ]]; then
  id -u -- "$owner" > /dev/null 2>&1 || fail "no such user: $owner"
fi

conf="$dir/device.conf"
public_key="$dir/cloud-public-key.pem"
if [[ -e "$conf" && $force -eq 0 ]]; then
  fail "$conf exists; use --force to replace it"
fi
if [[ -n "$private_key_out" && -e "$private_key_out" && $force -eq 0 ]]; then
  fail "$private_key_out exists; use --force to replace it"
fi

created_dir=0
if [[ ! -d "$dir" ]]; then
  mkdir -p -m 0700 -- "$dir" || fail "cannot create $dir"
  created_dir=1
fi

# Written under temporary names in the same folder and then renamed, so a
# failure never leaves half a file behind.
tmp_conf=
tmp_key=
tmp_private=
cleanup() { rm -f -- ${tmp_conf:+"$tmp_conf"} ${tmp_key:+"$tmp_key"} ${tmp_private:+"$tmp_private"}; }
trap cleanup EXIT
tmp_conf=$(mktemp "$dir/.device.conf.XXXXXX") || fail "cannot write to $dir"
tmp_key=$(mktemp "$dir/.cloud-public-key.pem.XXXXXX") || fail "cannot write to $dir"

# Uniform over 000000-999999: 32 random bits, drawing again above the largest
# multiple of a million so that no code is likelier than another.
random_code() {
  local n
  while true; do
    n=$(od -An -N4 -tu4 /dev/urandom | tr -d ' \n')
    [[ "$n" =~ ^[0-9]+$ ]] || fail "cannot read /dev/urandom"
    if ((n < 4294000000)); then
      printf '%06d' $((n % 1000000))
      return
    fi
  done
}
code=$(random_code)

if [[ -n "$private_key_out" ]]; then
  tmp_private=$(mktemp "$(dirname -- "$private_key_out")/.cloud-private-key.XXXXXX") \
    || fail "cannot write to the folder of $private_key_out"
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out "$tmp_private" 2> /dev/null \
    || fail "openssl could not generate the key pair"
  openssl pkey -in "$tmp_private" -pubout -out "$tmp_key" || fail "openssl could not write the public key"
else
  # The private key only passes through the pipe and is never written.
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 2> /dev/null \
    | openssl pkey -pubout -out "$tmp_key" || fail "openssl could not generate the key pair"
fi

{
  echo "# Device settings of the Orvek shell, written by provision-device.sh."
  echo "access_code=$code"
  echo "cloud_public_key=cloud-public-key.pem"
} > "$tmp_conf"
chmod 0600 -- "$tmp_conf" "$tmp_key" ${tmp_private:+"$tmp_private"}

if [[ -n "$owner" ]]; then
  # Not the private key: it stays with whoever provisions the device.
  chown -- "$owner" "$tmp_conf" "$tmp_key" || fail "cannot give the files to $owner"
  if ((created_dir)); then chown -- "$owner" "$dir" || fail "cannot give $dir to $owner"; fi
fi

# The key first, so that device.conf never names a key that is not there.
mv -f -- "$tmp_key" "$public_key"
if [[ -n "$tmp_private" ]]; then
  mv -f -- "$tmp_private" "$private_key_out"
  echo "Private key written to $private_key_out; keep it off the device." >&2
fi
mv -f -- "$tmp_conf" "$conf"
echo "Device settings written to $conf and $public_key." >&2
if ((print_code)); then
  echo "$code"
fi

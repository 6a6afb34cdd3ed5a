#!/usr/bin/env bash
# Writes the device settings the About page reads: a random six-digit access
# code and the cloud's public key, which the page shows as a QR code. Run as
# root on the device (or with --dir into an image being built); another user
# can write settings for itself only (the demo).
#
#   scripts/provision-device.sh --owner USER --public-key FILE
#                               [--dir DIR] [--print-code] [--force]
#   scripts/provision-device.sh --owner USER --generate-key --private-key-out FILE
#                               [--dir DIR] [--print-code] [--force]
#
#   --owner USER            the account the shell runs as (orvek-shell): its
#                           group may read the settings, nobody but root may
#                           change them
#   --public-key FILE       the cloud's public key to install: one PEM
#                           "PUBLIC KEY" block holding a 1024-bit RSA key
#                           (X.509 SubjectPublicKeyInfo). The normal way.
#   --generate-key          make a new 1024-bit RSA key pair instead, for a
#                           cloud that has none yet; needs --private-key-out
#   --private-key-out FILE  where the new private key goes (0600, root's); it
#                           does not belong on the device
#   --dir DIR               where to write (default /etc/orvek-shell):
#                           DIR/device.conf and DIR/cloud-public-key.pem
#   --print-code            print the access code on standard output
#   --force                 replace an existing DIR/device.conf (and the
#                           private key file)
#
# DIR is root's with mode 0750 and the group of USER, its files root's with
# mode 0640 and the same group: the shell reads them and cannot change them.
# Folders made on the way to DIR are 0755, whatever the umask. Messages go to
# standard error.
set -euo pipefail
umask 077

help_text() { sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; }
usage() { help_text >&2; exit 2; }
fail() { echo "provision-device: $*" >&2; exit 1; }

dir=/etc/orvek-shell
owner=
public_key_in=
generate_key=0
print_code=0
force=0
private_key_out=
while (($#)); do
  case "$1" in
    --dir) (($# >= 2)) || usage; dir=$2; shift ;;
    --owner) (($# >= 2)) || usage; owner=$2; shift ;;
    --public-key) (($# >= 2)) || usage; public_key_in=$2; shift ;;
    --generate-key) generate_key=1 ;;
    --print-code) print_code=1 ;;
    --force) force=1 ;;
    --private-key-out) (($# >= 2)) || usage; private_key_out=$2; shift ;;
    -h|--help) help_text; exit 0 ;;
    *) echo "provision-device: unknown argument: $1" >&2; usage ;;
  esac
  shift
done
[[ -n "$dir" ]] || fail "--dir needs a folder"
[[ -n "$owner" ]] || fail "--owner USER is required: the account the shell runs as, whose group reads the settings"
if [[ -n "$public_key_in" ]] && ((generate_key)); then
  fail "--public-key and --generate-key exclude each other"
fi
if [[ -z "$public_key_in" ]] && ((!generate_key)); then
  fail "give the cloud's public key with --public-key FILE (or make a new pair with --generate-key --private-key-out FILE)"
fi
if ((generate_key)) && [[ -z "$private_key_out" ]]; then
  fail "--generate-key needs --private-key-out FILE: a key pair whose private half is thrown away is of no use"
fi
if [[ -n "$private_key_out" ]] && ((!generate_key)); then
  fail "--private-key-out goes with --generate-key only"
fi

command -v openssl > /dev/null || fail "openssl is not installed (scripts/install-deps.sh installs it)"
id -u -- "$owner" > /dev/null 2>&1 || fail "no such user: $owner"
group=$(id -gn -- "$owner") || fail "no group for $owner"
# root owns the settings. Without root (a demo, a test tree) they can only be
# the caller's own, for the caller's own use.
file_owner=root
if (($(id -u) != 0)); then
  [[ "$(id -u -- "$owner")" == "$(id -u)" ]] || fail "only root can write settings for $owner"
  file_owner=$(id -un)
fi

# The key given is checked before anything is written: exactly one PEM
# "PUBLIC KEY" block, an RSA key, 1024 bits.
check_public_key() {
  local file=$1 blocks
  [[ -f "$file" && -r "$file" ]] || fail "cannot read the public key $file"
  blocks=$(grep -c -- '^-----BEGIN ' "$file" || true)
  [[ "$blocks" == 1 ]] && grep -qx -- '-----BEGIN PUBLIC KEY-----' "$file" \
    || fail "$file is not one PEM \"PUBLIC KEY\" block (X.509 SubjectPublicKeyInfo)"
  openssl asn1parse -in "$file" 2> /dev/null | grep -q ':rsaEncryption' \
    || fail "$file is not an RSA public key"
  [[ "$(openssl pkey -pubin -in "$file" -noout -text_pub 2> /dev/null | head -n 1)" == *"(1024 bit)"* ]] \
    || fail "$file is not a 1024-bit RSA key"
}
if [[ -n "$public_key_in" ]]; then
  check_public_key "$public_key_in"
fi

conf="$dir/device.conf"
public_key="$dir/cloud-public-key.pem"
if [[ -e "$conf" && $force -eq 0 ]]; then
  fail "$conf exists; use --force to replace it"
fi
if [[ -n "$private_key_out" ]]; then
  [[ -e "$private_key_out" && $force -eq 0 ]] && fail "$private_key_out exists; use --force to replace it"
  private_dir=$(dirname -- "$private_key_out")
  [[ -d "$private_dir" ]] || fail "no folder $private_dir for $private_key_out"
  if [[ -d "$dir" && "$(realpath -- "$private_dir")" == "$(realpath -- "$dir")" ]]; then
    fail "the private key does not belong in $dir, where the shell reads"
  fi
fi

# Each folder made on the way gets 0755 (mkdir -p would give the parents
# 0700 under this umask); the settings folder itself is root's, 0750, for
# the shell's group.
make_folders() {
  local target=$1 path= part
  [[ "$target" == /* ]] || target="$PWD/$target"
  IFS=/ read -r -a parts <<< "${target#/}"
  for part in "${parts[@]}"; do
    [[ -z "$part" ]] && continue
    path="$path/$part"
    if [[ ! -d "$path" ]]; then
      mkdir -m 0755 -- "$path" || fail "cannot create $path"
    fi
  done
}
make_folders "$dir"
chown -- "$file_owner:$group" "$dir" || fail "cannot give $dir to $file_owner and the group $group"
chmod 0750 -- "$dir"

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

if [[ -n "$public_key_in" ]]; then
  # Written again by openssl: the key alone, in its plain PEM form.
  openssl pkey -pubin -in "$public_key_in" -pubout -out "$tmp_key" 2> /dev/null \
    || fail "openssl could not read $public_key_in"
else
  tmp_private=$(mktemp "$private_dir/.cloud-private-key.XXXXXX") \
    || fail "cannot write to the folder of $private_key_out"
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out "$tmp_private" 2> /dev/null \
    || fail "openssl could not generate the key pair"
  openssl pkey -in "$tmp_private" -pubout -out "$tmp_key" || fail "openssl could not write the public key"
  chmod 0600 -- "$tmp_private"
fi

{
  echo "# Device settings of the Orvek shell, written by provision-device.sh."
  echo "access_code=$code"
  echo "cloud_public_key=cloud-public-key.pem"
} > "$tmp_conf"
chown -- "$file_owner:$group" "$tmp_conf" "$tmp_key" || fail "cannot give the files to $file_owner and the group $group"
chmod 0640 -- "$tmp_conf" "$tmp_key"

# The key first, so that device.conf never names a key that is not there.
mv -f -- "$tmp_key" "$public_key"
if [[ -n "$tmp_private" ]]; then
  mv -f -- "$tmp_private" "$private_key_out"
  echo "Private key written to $private_key_out; keep it off the device." >&2
fi
mv -f -- "$tmp_conf" "$conf"
echo "Device settings written to $conf and $public_key, readable by the group $group." >&2
if ((print_code)); then
  echo "$code"
fi

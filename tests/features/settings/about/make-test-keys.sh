#!/bin/sh
# Makes the keys of the wrong kind that the cloud public key tests must
# refuse: fresh at build time, so that no private key is kept in the source
# tree, and before the tests run, so that the tests start no process.
#
#   make-test-keys.sh OUT_DIR
set -eu
out=${1:?usage: make-test-keys.sh OUT_DIR}
mkdir -p "$out.part"
cd "$out.part"
rsa() { # file, bits, more options
  file=$1 bits=$2
  shift 2
  openssl genpkey -algorithm RSA -pkeyopt "rsa_keygen_bits:$bits" -out "$file" "$@" 2> /dev/null
}
rsa private-1024.pem 1024
rsa private-2048.pem 2048
rsa private-512.pem 512
rsa private-exponent-3.pem 1024 -pkeyopt rsa_keygen_pubexp:3
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out private-ec.pem
for name in 2048 512 exponent-3 ec; do
  openssl pkey -in "private-$name.pem" -pubout -out "public-$name.pem"
done
openssl pkey -in private-1024.pem -traditional -out private-1024-traditional.pem
openssl req -x509 -new -key private-1024.pem -subj /CN=cloud -days 1 -out certificate.pem 2> /dev/null
rm -f private-2048.pem private-512.pem private-exponent-3.pem private-ec.pem
cd ..
rm -rf "$out"
mv "$out.part" "$out"

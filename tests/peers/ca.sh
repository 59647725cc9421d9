#!/bin/sh
# Makes a throw-away certificate authority and server certificates for loopback tests.
#   tests/peers/ca.sh DIR
# Writes into DIR (created when missing; existing files are kept, so several tests can share
# one DIR):
#   ca.pem               the test authority (point SSL_CERT_FILE at it)
#   server.pem/.key      signed by the authority, for localhost and 127.0.0.1
#   wronghost.pem/.key   signed by the authority, but only for wrong-host.invalid
#   unknown.pem/.key     for localhost and 127.0.0.1, signed by another authority nobody trusts
set -eu
dir=${1:?usage: ca.sh DIR}
mkdir -p "$dir"
cd "$dir"
[ -f server.pem ] && [ -f wronghost.pem ] && [ -f unknown.pem ] && exit 0

authority() {  # name
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tecora test authority $1" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$1.key" -out "$1.pem" 2>/dev/null
}

leaf() {  # name authority subjectAltName
  openssl req -newkey rsa:2048 -nodes -subj "/CN=$1" -keyout "$1.key" -out "$1.csr" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$3" >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -days 2 \
    -extfile "$1.ext" -out "$1.pem" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}

authority ca
authority rogue
leaf server ca "DNS:localhost,IP:127.0.0.1"
leaf wronghost ca "DNS:wrong-host.invalid"
leaf unknown rogue "DNS:localhost,IP:127.0.0.1"
rm -f rogue.key ./*.srl
chmod 600 ./*.key

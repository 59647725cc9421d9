#!/bin/sh
# Makes a throw-away certificate authority and server certificates for loopback tests.
#   tests/peers/ca.sh DIR
# Writes into DIR (created when missing; existing files are kept, so several tests can share
# one DIR):
#   ca.pem               the test authority (point SSL_CERT_FILE at it)
#   server.pem/.key      signed by the authority, for localhost and 127.0.0.1
#   wronghost.pem/.key   signed by the authority, but only for wrong-host.invalid
#   unknown.pem/.key     for localhost and 127.0.0.1, signed by another authority nobody trusts
#   expired.pem/.key     signed by the authority for localhost and 127.0.0.1, valid only in 2020
#   selfsigned.pem/.key  for localhost and 127.0.0.1, signed by its own key
set -eu
dir=${1:?usage: ca.sh DIR}
mkdir -p "$dir"
cd "$dir"
[ -f server.pem ] && [ -f wronghost.pem ] && [ -f unknown.pem ] && [ -f expired.pem ] &&
  [ -f selfsigned.pem ] && exit 0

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

# "openssl x509" cannot date a certificate in the past; "openssl ca" can.
expired() {
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout expired.key -out expired.csr 2>/dev/null
  mkdir -p expired.db
  : >expired.db/index
  echo 01 >expired.db/serial
  cat >expired.cnf <<CNF
[ca]
default_ca = test
[test]
database = expired.db/index
serial = expired.db/serial
new_certs_dir = expired.db
certificate = ca.pem
private_key = ca.key
default_md = sha256
policy = any
x509_extensions = leaf
[any]
commonName = supplied
[leaf]
subjectAltName = DNS:localhost,IP:127.0.0.1
basicConstraints = CA:FALSE
extendedKeyUsage = serverAuth
CNF
  openssl ca -batch -config expired.cnf -startdate 20200101000000Z -enddate 20200102000000Z \
    -in expired.csr -out expired.pem 2>/dev/null
  rm -rf expired.db expired.cnf expired.csr
}

authority ca
authority rogue
leaf server ca "DNS:localhost,IP:127.0.0.1"
leaf wronghost ca "DNS:wrong-host.invalid"
leaf unknown rogue "DNS:localhost,IP:127.0.0.1"
expired
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" -keyout selfsigned.key -out selfsigned.pem 2>/dev/null
rm -f rogue.key ./*.srl
chmod 600 ./*.key

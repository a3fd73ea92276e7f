# Sourced by the scripts that build libraries from Debian's source packages (build-*-deps.sh).
# apt-get source needs a deb-src entry. Where the machine has none, this adds one for the same
# archive and suites as its binary entries. Needs sudo_cmd set (empty as root).
ensure_source_entries() {
  if apt-get source --print-uris libogg >/dev/null 2>&1; then return; fi
  local list=/etc/apt/sources.list.d/brask-deb-src.sources
  echo "Adding $list for apt-get source"
  "${sudo_cmd[@]}" tee "$list" >/dev/null <<'SOURCES'
# Source packages, for the cross-built audio libraries (scripts/build-*-deps.sh).
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  "${sudo_cmd[@]}" apt-get update -qq
}

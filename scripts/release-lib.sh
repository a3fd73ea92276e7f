# What the release scripts share (sourced, from the top of the tree): the version and the time every
# packed file carries, and archives that hold the same bytes whenever their files are the same.
#   project_version     the version in CMake's project() (the one place it is written)
#   release_epoch       SOURCE_DATE_EPOCH, or else the time of the commit checked out, or else 0
#   pack_tar_gz PARENT FOLDER OUT   OUT.tar.gz of PARENT/FOLDER
#   pack_zip PARENT FOLDER OUT      OUT.zip of PARENT/FOLDER
# Archives: entries sorted by name, owner and group 0, modes rw-r--r-- (rwxr-xr-x for programs and
# folders), every time the release epoch, no host-dependent extra fields or compressor headers.

project_version() {
  sed -nE 's/^project\(brask VERSION ([0-9]+\.[0-9]+\.[0-9]+).*/\1/p' CMakeLists.txt
}

release_epoch() {
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
  elif git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git log -1 --format=%ct
  else
    echo 0
  fi
}

# Modes and times of everything under PARENT/FOLDER set as the archives carry them.
normalise_tree() {
  local epoch
  epoch=$(release_epoch)
  chmod -R u=rwX,go=rX "$1/$2"
  find "$1/$2" -exec touch -h -d "@$epoch" {} +
}

pack_tar_gz() {
  local out
  out="$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"
  normalise_tree "$1" "$2"
  (cd "$1" && LC_ALL=C tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
    --mtime="@$(release_epoch)" -cf - "$2" | gzip -n -9 > "$out")
}

pack_zip() {
  local out
  out="$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"
  normalise_tree "$1" "$2"
  rm -f "$out"
  # zip stores local times: UTC here, so that the machine's time zone does not show. -X leaves out
  # the owner and extended time fields, -D the folder entries.
  (cd "$1" && find "$2" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$out")
}

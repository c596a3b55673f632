#!/usr/bin/env bash
# Undoes the installs into one root that a build tree recorded
# (cmake/install_record.cmake): removes each file and link they put in place, then each
# folder they made that is empty by then, deepest first, then the record. A file the
# record does not name stays, and so does any folder that still holds something.
#
#   scripts/uninstall.sh RECORDS ROOT    (make uninstall: build/cli/install-records,
#                                         DESTDIR followed by PREFIX)
set -uo pipefail

records=$1
root=$2
record=""
for candidate in "$records"/*.txt; do
    if [ -f "$candidate" ] && [ "$(head -n 1 "$candidate")" = "root $root" ]; then
        record=$candidate
    fi
done
if [ -z "$record" ]; then
    echo "uninstall: no install under $root is recorded in $records; nothing removed" >&2
    exit 1
fi

status=0
while IFS= read -r path; do
    # A folder where a file was stays: it is not what was installed.
    if [ -L "$path" ] || [ -f "$path" ]; then
        if rm -f -- "$path"; then echo "-- Removing: $path"; else status=1; fi
    fi
done < <(sed -n 's/^file //p' "$record")
# Reverse byte order puts every folder before the folders that hold it.
while IFS= read -r path; do
    if [ -d "$path" ] && [ -z "$(ls -A -- "$path")" ]; then
        if rmdir -- "$path"; then echo "-- Removing: $path/"; else status=1; fi
    fi
done < <(sed -n 's/^folder //p' "$record" | LC_ALL=C sort -r)
# A record whose files could not all be removed is kept for the next attempt.
[ "$status" -ne 0 ] || rm -f -- "$record"
exit "$status"
